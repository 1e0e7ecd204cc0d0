// FILES on the command line: a file named is read exactly, whatever its name holds, and each output
// lands where it is said to, once.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
struct NamedInputsTest : ::testing::Test {
  TempDir dir;
  Outcome run(std::vector<std::string> args) { return RunTrellion({std::move(args), dir.path(), {}}); }
  bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Every file below `folder`, relative to it, sorted.
  std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> found;
    if (!fs::exists(dir.file(folder)))
      return found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.file(folder)))
      if (!entry.is_directory())
        found.push_back(fs::relative(entry.path(), dir.file(folder)).string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

// Two lines that name the file they came from, in reverse order.
std::string linesOf(const std::string& name) {
  return "2 " + name + "\n1 " + name + "\n";
}
std::string sortedLinesOf(const std::string& name) {
  return "1 " + name + "\n2 " + name + "\n";
}
} // namespace

TEST_F(NamedInputsTest, ANamedFileIsThatFileWhateverItsNameHolds) {
  // Names that the mask language reads otherwise: an exclusion, a list, an extension, a wildcard.
  const std::vector<std::string> names = {"a.csv", "~a.csv", "b.csv", "x;b.csv",    "x",
                                          ".csv",  "*.csv",  "q?",    "back\\slash"};
  std::vector<std::string> args = {"-k", "1", "-q"};
  for (const std::string& name : names) {
    dir.write("d/" + name, linesOf(name));
    args.push_back("d/" + name);
  }
  dir.write("d/other.csv", linesOf("other.csv")); // named by no argument, matched by several as masks
  Outcome r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files("output"), expected);
  for (const std::string& name : names)
    EXPECT_EQ(TempDir::read(dir.file("output/" + name)), sortedLinesOf(name)) << name;

  dir.write("e/log", linesOf("log"));
  dir.write("e/app.log", linesOf("app.log"));
  Outcome log = run({"-k", "1", "-q", "-o", "logs", "e/log"});
  EXPECT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(files("logs"), std::vector<std::string>{"log"}) << "not *.log";
}

TEST_F(NamedInputsTest, NamedFilesJoinTheMasksOfTheirDirectory) {
  dir.write("d/a.csv", linesOf("a.csv"));
  dir.write("d/b.txt", linesOf("b.txt"));
  dir.write("d/c.txt", linesOf("c.txt"));
  dir.write("d/sub/a.csv", linesOf("sub/a.csv"));
  // A mask is still a mask; an exclusion among the masks does not drop a file that is named; a
  // named file is taken once however often it is named or matched; and -r walks the masks' way
  // only: the named d/a.csv does not bring d/sub/a.csv along.
  Outcome r = run({"-k", "1", "-q", "-r", "d/*.txt", "d/a.csv", "d/~*.csv", "d/~c.txt", "d/a.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files("output"), (std::vector<std::string>{"a.csv", "b.txt"}));

  // A named file that is not a regular file is reported by its name; the others are written.
  ASSERT_EQ(::mkfifo(dir.file("d/pipe").c_str(), 0600), 0);
  fs::create_symlink("nowhere", dir.file("d/dangling"));
  Outcome special = run({"-k", "1", "-q", "-o", "out", "d/pipe", "d/dangling", "d/a.csv"});
  EXPECT_EQ(special.status, 1);
  EXPECT_TRUE(has(special.err, "trellion: d/pipe: not a regular file")) << special.err;
  EXPECT_TRUE(has(special.err, "trellion: d/dangling: No such file or directory")) << special.err;
  EXPECT_EQ(files("out"), std::vector<std::string>{"a.csv"});
}

TEST_F(NamedInputsTest, ASavedScriptTakesExactlyTheNamedFiles) {
  for (const std::string& name : {"x", "~a.csv", "x;b.csv", "a.csv", "b.csv", "x.x"})
    dir.write("d/" + name, linesOf(name));
  Outcome saved =
      run({"-k", "1", "-F", "<<1>>", "-q", "--save-script", "job.tsc", "d/x", "d/~a.csv", "d/x;b.csv"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  Outcome again = run({"--script", "job.tsc", "-q"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(files("output"), (std::vector<std::string>{"x", "x;b.csv", "~a.csv"}));
}

TEST_F(NamedInputsTest, OutputsThatLandOnOneFileAreRefusedHoweverTheyAreSpelled) {
  dir.write("a/x.csv", linesOf("a"));
  dir.write("b/x.csv", linesOf("b"));
  dir.write("p/in/x.csv", linesOf("p"));
  fs::create_directories(dir.file("output"));
  fs::create_directory_symlink("../output", dir.file("p/output")); // p/in's default output is output/
  struct Case {
    std::vector<std::string> inputs;
  } cases[] = {
      {{"a/x.csv", dir.file("b/x.csv")}}, // output/x.csv and /tmp/.../output/x.csv
      {{"a/x.csv", "p/in/x.csv"}},        // output/x.csv and p/output/x.csv, a link to it
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-k", "1", "--overwrite"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << c.inputs[1] << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "would be written from two inputs")) << r.err;
    EXPECT_EQ(files("output"), std::vector<std::string>{}) << "refused before anything runs";
  }
  // One name in two output folders is no clash.
  dir.write("a/sub/x.csv", linesOf("a/sub"));
  Outcome apart = run({"-k", "1", "-q", "a/x.csv", "a/sub/x.csv"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(TempDir::read(dir.file("output/x.csv")), sortedLinesOf("a"));
  EXPECT_EQ(TempDir::read(dir.file("a/output/x.csv")), sortedLinesOf("a/sub"));
}

TEST_F(NamedInputsTest, NoGroupReadsTheOutputOfAnother) {
  dir.write("data/a.csv", linesOf("a"));
  dir.write("data/sub/b.csv", linesOf("b"));
  // data/ (recursive) writes output/; data/sub/ writes data/output/, inside the first one's walk.
  std::vector<std::string> job = {"-r", "-k", "1", "-q", "--overwrite", "data/*.csv", "data/sub/*.csv"};
  for (int round = 1; round <= 2; ++round) {
    Outcome r = run(job);
    EXPECT_EQ(r.status, 0) << "round " << round << "\n" << r.err;
    EXPECT_EQ(files("output"), (std::vector<std::string>{"a.csv", "sub/b.csv"})) << "round " << round;
    EXPECT_EQ(files("data/output"), std::vector<std::string>{"b.csv"}) << "round " << round;
  }
}

TEST_F(NamedInputsTest, AFileThatFailsLeavesNoEmptyOutputFolder) {
  dir.write("in/ok.csv", linesOf("ok"));
  dir.write("in/sub/deeper/binary.dat", std::string("a\x01\n", 3));
  fs::create_directories(dir.file("out/kept")); // empty, but not made by the run
  Outcome r = run({"-r", "-k", "1", "-q", "-o", "out", "in/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "in/sub/deeper/binary.dat: Cannot process binary files")) << r.err;
  EXPECT_TRUE(fs::exists(dir.file("out/kept")));
  EXPECT_FALSE(fs::exists(dir.file("out/sub"))) << "out/sub/deeper/ was made for nothing";
  EXPECT_EQ(TempDir::read(dir.file("out/ok.csv")), sortedLinesOf("ok"));

  Outcome only = run({"-r", "-k", "1", "-q", "-o", "new/out", "in/sub/"});
  EXPECT_EQ(only.status, 1);
  EXPECT_FALSE(fs::exists(dir.file("new"))) << "no output at all: no folder either";
  // /C runs clean up as well.
  dir.write("job.tsc",
            "[Action]\r\nOutput format=<<1>>\r\nFile Name=in/sub/*.dat\r\nSearch Subdirectories=1\r\n");
  Outcome switches = run({"/Cjob.tsc"});
  EXPECT_EQ(switches.status, 1);
  EXPECT_FALSE(fs::exists(dir.file("in/output"))) << switches.err;
}

TEST_F(NamedInputsTest, TheDefaultOutputIsBesideTheInputFolderHoweverItIsSpelled) {
  dir.write("a/x.csv", linesOf("x"));
  dir.write("a/y.csv", linesOf("y"));
  dir.write("b/x.csv", linesOf("b"));
  struct Case {
    std::vector<std::string> args;
    const char* written; // the output, relative to the test's folder
  } cases[] = {
      {{"a//x.csv"}, "output/x.csv"},
      {{"a/./x.csv"}, "output/x.csv"},
      {{"./a/./y.csv"}, "output/y.csv"},
      {{"a//"}, "output/x.csv"},
      {{"a/."}, "output/x.csv"},
      {{"--files", "a//*.csv"}, "output/y.csv"},
      {{"--files", "a/./x.csv"}, "output/x.csv"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir.file("output"));
    std::vector<std::string> args = {"-k", "1", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << c.args.back() << "\n" << r.err;
    EXPECT_TRUE(fs::exists(dir.file(c.written))) << c.args.back();
    EXPECT_FALSE(fs::exists(dir.file("a/output"))) << c.args.back() << ": inside the input folder";
  }
  // Spelled either way, a/x.csv and b/x.csv both write output/x.csv.
  Outcome clash = run({"-k", "1", "a//x.csv", "./b/x.csv"});
  EXPECT_EQ(clash.status, 2) << clash.err;
  EXPECT_TRUE(has(clash.err, "would be written from two inputs")) << clash.err;
}

TEST_F(NamedInputsTest, TheSameFileNamedTwiceIsOneInputHoweverItIsSpelled) {
  dir.write("a/x.csv", linesOf("x"));
  fs::create_directory_symlink("a", dir.file("alink"));
  const std::string absolute = dir.file("a/x.csv");
  const std::vector<std::vector<std::string>> spellings = {
      {"a/x.csv", "a/x.csv"}, {"a/x.csv", "a/./x.csv"},   {"a/x.csv", "a//x.csv"}, {"a/x.csv", "a/*.csv"},
      {"a/x.csv", absolute},  {"a/x.csv", "alink/x.csv"}, {"a", "a/x.csv"},        {absolute, "a"},
  };
  for (const std::vector<std::string>& inputs : spellings) {
    fs::remove_all(dir.file("output"));
    std::vector<std::string> args = {"-k", "1"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << inputs[0] << " " << inputs[1] << "\n" << r.err;
    const std::string written = "Sorted file was written to : ";
    EXPECT_EQ(r.out.find(written), r.out.rfind(written)) << "written once: " << r.out;
    EXPECT_TRUE(r.out.size() > 13 && r.out.substr(r.out.size() - 13) == "output/x.csv\n") << r.out;
    EXPECT_EQ(TempDir::read(dir.file("output/x.csv")), sortedLinesOf("x"));
  }
}

TEST_F(NamedInputsTest, AClashSaysWhatToDoInTheCaseAtHand) {
  dir.write("a/x.csv", linesOf("a"));
  dir.write("b/x.csv", linesOf("b"));
  Outcome byDefault = run({"-k", "1", "a/x.csv", "b/x.csv"});
  EXPECT_EQ(byDefault.status, 2);
  EXPECT_TRUE(has(byDefault.err, "or keep their folders with --base-dir DIR")) << byDefault.err;
  EXPECT_FALSE(has(byDefault.err, "no --output")) << byDefault.err;
  Outcome given = run({"-k", "1", "-o", "out", "a/x.csv", "b/x.csv"});
  EXPECT_EQ(given.status, 2);
  EXPECT_TRUE(has(given.err, "keep their folders below --output with --base-dir DIR")) << given.err;
}

TEST_F(NamedInputsTest, AFileWhereTheOutputFolderShouldBeIsNamed) {
  dir.write("in/f.csv", linesOf("f"));
  dir.write("in/sub/g.csv", linesOf("g"));
  dir.write("output", "a file, not a folder\n");
  Outcome r = run({"-r", "-k", "1", "--parallel", "1", "in/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "trellion: output: Not a directory")) << r.err;
  EXPECT_FALSE(has(r.err, "output/f.csv")) << r.err;
  EXPECT_FALSE(has(r.err, "output/sub")) << r.err;
  Outcome inFlight = run({"-r", "-k", "1", "--parallel", "4", "in/"});
  EXPECT_EQ(inFlight.err, r.err) << "files in flight say the same";
  EXPECT_EQ(TempDir::read(dir.file("output")), "a file, not a folder\n");
}
