// The /C<script> /F<files> command line, run through the built executable.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// A job script that swaps two comma-separated columns and sorts on the first output column.
std::string script(const std::string& fileName) {
  std::string s = "[Action]\r\nOutput format=<<2>>,<<1>>\r\n";
  if (!fileName.empty())
    s += "File Name=" + fileName + "\r\n";
  return s + "Search Subdirectories=0\r\nSort format=2AI;\r\nDelimiter=,\r\nSkip Lines=0\r\nDelete "
             "Duplicates=0\r\n";
}

const char* kInput = "ada,lisbon\nbram,Amsterdam\nli,boston\n";
const char* kSorted = "Amsterdam,bram\nboston,li\nlisbon,ada\n";

struct SwitchesTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    std::filesystem::create_directories(dir.file("my jobs"));
    std::filesystem::create_directories(dir.file("in dir"));
    dir.write("in dir/a.txt", kInput);
    dir.write("in dir/b.csv", "zed,zurich\n");
    dir.write("my jobs/daily job.tsc", script(""));
  }
};
} // namespace

TEST_F(SwitchesTest, QuotedScriptAndSpecWithBlanksRunTheJob) {
  // argv as a shell passes it for: trellion "/C.../my jobs/daily job.tsc" "/F.../in dir/*.txt"
  Outcome r = RunTrellion({{"/C" + dir.file("my jobs/daily job.tsc"), "/F" + dir.file("in dir/*.txt")}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/a.txt")), kSorted);
  EXPECT_FALSE(std::filesystem::exists(dir.file("output/b.csv")));
  EXPECT_EQ(r.out, "Sorted file was written to : " + dir.file("output/a.txt") + "\n");
  EXPECT_EQ(r.err, "");
}

// A script saved by the wizard names its input; /F, when given, processes other files with it.
TEST_F(SwitchesTest, FSpecWinsOverTheScriptFileNameAndLowerCaseSwitchesWork) {
  dir.write("named.tsc", script(dir.file("in dir/*.csv")));
  Outcome r = RunTrellion({{"/f" + dir.file("in dir/*.txt"), "/cnamed.tsc"}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/a.txt")), kSorted);
  EXPECT_FALSE(std::filesystem::exists(dir.file("output/b.csv")));
  r = RunTrellion({{"/Cnamed.tsc"}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/b.csv")), "zurich,zed\n");
}

// A script's "Output Path" is where /C and --script runs write; --output still decides.
TEST_F(SwitchesTest, TheScriptsOutputPathIsUsedUnlessOutputSaysOtherwise) {
  dir.write("kept.tsc", script("") + "Output Path=" + dir.file("kept out") + "\r\n");
  Outcome r = RunTrellion({{"/Ckept.tsc", "/F" + dir.file("in dir/a.txt")}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("kept out/a.txt")), kSorted);
  EXPECT_FALSE(std::filesystem::exists(dir.file("output")));
  r = RunTrellion({{"--script", "kept.tsc", "-q", "in dir/b.csv"}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("kept out/b.csv")), "zurich,zed\n");
  r = RunTrellion({{"--script", "kept.tsc", "-q", "-o", "given", "in dir/b.csv"}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("given/b.csv")), "zurich,zed\n");
}

// A script's "Header Lines" keep the header on top in /C runs; --header still decides.
TEST_F(SwitchesTest, TheScriptsHeaderLinesStayOnTop) {
  dir.write("header.tsc", script("") + "Header Lines=1\r\n");
  dir.write("in dir/h.txt", std::string("name,city\n") + kInput);
  Outcome r = RunTrellion({{"/Cheader.tsc", "/F" + dir.file("in dir/h.txt")}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/h.txt")), std::string("city,name\n") + kSorted);
  r = RunTrellion(
      {{"--script", "header.tsc", "--header", "0", "-q", "-o", "none", "in dir/h.txt"}, dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("none/h.txt")),
            std::string("Amsterdam,bram\nboston,li\ncity,name\nlisbon,ada\n"));
}

TEST_F(SwitchesTest, EscapedQuotesInAValueArePartOfTheSpec) {
  std::filesystem::create_directories(dir.file("q \"x\" dir"));
  dir.write("q \"x\" dir/c.txt", kInput);
  Outcome r = RunTrellion({{"/C" + dir.file("my jobs/daily job.tsc"), "/F" + dir.file("q \"x\" dir/c.txt")}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/c.txt")), kSorted);
}

TEST_F(SwitchesTest, JobsThatCannotStartFallBackToTheMissingWizard) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"/C", "my jobs/daily job.tsc"}, "no script given"}, // a blank after the letter: no value
      {{"/Cmissing.tsc", "/Fin dir/*.txt"}, "missing.tsc"},
      {{"/Cmy jobs/daily job.tsc"}, "no files to process"}, // neither /F nor a File Name
      {{"/Cmy jobs/daily job.tsc", "/F" + dir.file("in dir/*.none")}, "*.none"},
  };
  for (const Case& c : cases) {
    Outcome r = RunTrellion({c.args, dir.path()});
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  Outcome none = RunTrellion({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("wizard"), std::string::npos) << none.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("output")));
}

TEST_F(SwitchesTest, ExistingOutputIsKeptWithoutATerminal) {
  dir.write("output/a.txt", "mine\n");
  Outcome r = RunTrellion({{"/C" + dir.file("my jobs/daily job.tsc"), "/F" + dir.file("in dir/*.txt")}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(TempDir::read(dir.file("output/a.txt")), "mine\n");
  EXPECT_NE(r.err.find(dir.file("output/a.txt") + " exists"), std::string::npos) << r.err;
}

// The wizard lives in trellion-gui beside the executable; without it, a display gives a clear
// error rather than a silent exit or the console's message.
TEST(DesktopHandOver, AMissingDesktopProgramIsNamed) {
  TempDir dir;
  std::filesystem::copy_file(TRELLION_EXE, dir.file("trellion"));
  std::filesystem::permissions(dir.file("trellion"), std::filesystem::perms::owner_all);
  Outcome r = RunShell("DISPLAY=:1 ./trellion", dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot start the desktop program"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("trellion-gui"), std::string::npos) << r.err;
}
