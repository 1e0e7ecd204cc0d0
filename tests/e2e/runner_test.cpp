// The GNU-style runner, run through the built executable on small fixture files.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {
// A header line and three records, two of which have a quoted first column that holds the
// delimiter.
const char* kPeople = "name,city\n\"Okafor, Ada\",Lisbon\nBram,amsterdam\n\"Chen, Li\",Boston\n";

// Each test gets a fresh directory that holds only in/people.csv.
struct RunnerTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    fs::create_directories(dir.file("in"));
    dir.write("in/people.csv", kPeople);
  }
  // The child runs in the temporary directory, so relative inputs and the default output/
  // directory stay inside it; an empty stdinPath gives /dev/null.
  Outcome run(std::vector<std::string> args, std::string stdinPath = {}) {
    return RunTrellion({std::move(args), dir.path(), std::move(stdinPath)});
  }
};
} // namespace

TEST_F(RunnerTest, OptionsAloneDescribeAJob) {
  // The expected order amsterdam, Boston, Lisbon shows that column 2 is compared without regard to
  // case; --skip 1 leaves the header out of the output.
  Outcome r = run({"-d", ",", "--skip", "1", "--sort", "2AI", "--format", "<<2>>: <<1>>", "in/people.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Sorted file was written to : output/people.csv\n");
  EXPECT_EQ(TempDir::read(dir.file("output/people.csv")),
            "amsterdam: Bram\nBoston: \"Chen, Li\"\nLisbon: \"Okafor, Ada\"\n");
}

TEST_F(RunnerTest, WithoutAFormatLinesKeepTheirColumns) {
  dir.write("in/ragged.csv", "b,2\na,1,x\n");
  Outcome r = run({"-d", ",", "-k", "1AS", "-o", "sorted", "-q", "in/ragged.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << "--quiet";
  // Every record keeps all of its columns, however many each line has.
  EXPECT_EQ(TempDir::read(dir.file("sorted/ragged.csv")), "a,1,x\nb,2\n");
  // With no -d the key is the whole line, so descending order puts "b,2" first.
  Outcome whole = run({"-k", "1DS", "--overwrite", "-q", "in/ragged.csv"});
  EXPECT_EQ(TempDir::read(dir.file("output/ragged.csv")), "b,2\na,1,x\n") << "no delimiter: the whole line";
}

TEST_F(RunnerTest, OptionsOverrideTheScript) {
  dir.write("job.tsc", "[Action]\r\nOutput format=<<1>>\r\nFile Name=in/none.csv\r\nSort format=1AI;\r\n"
                       "Delimiter=,\r\nSkip Lines=1\r\n");
  // The sort and the input named here replace the script's 1AI and in/none.csv, while the format,
  // delimiter and skip count still come from the script.
  Outcome r = run({"--script", "job.tsc", "--sort", "1DI", "--output", "out", "in/people.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The quote belongs to the column text, and '"' sorts before letters.
  EXPECT_EQ(TempDir::read(dir.file("out/people.csv")), "Bram\n\"Okafor, Ada\"\n\"Chen, Li\"\n");
}

TEST_F(RunnerTest, SavedScriptRunsAgainToTheSameOutput) {
  std::vector<std::string> job{"-d", ",", "--skip", "1", "-k", "2AI;1DS;", "-F", "<<2W-10F.>>|<<1>>", "-u"};
  std::vector<std::string> direct = job;
  direct.insert(direct.end(), {"-o", "direct", "in/people.csv"});
  ASSERT_EQ(run(direct).status, 0);

  std::vector<std::string> save = job;
  // --files names the input to store in the script, and the job itself is not run.
  save.insert(save.end(), {"--save-script", "saved.tsc", "--files", "in/people.csv"});
  Outcome saved = run(save);
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "Script was written to : saved.tsc\n");
  EXPECT_FALSE(fs::exists(dir.file("output"))) << "saving does not run the job";
  // The script is written with CRLF line ends; -u shows up as Delete Duplicates=1.
  EXPECT_EQ(
      TempDir::read(dir.file("saved.tsc")),
      "[Action]\r\nOutput format=<<2W-10F.>>|<<1>>\r\nFile Name=in/people.csv\r\nSearch Subdirectories=0\r\n"
      "Sort format=2AI;1DS;\r\nDelimiter=,\r\nSkip Lines=1\r\nDelete Duplicates=1\r\n");

  Outcome again = run({"--script", "saved.tsc", "-o", "again"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(TempDir::read(dir.file("again/people.csv")), TempDir::read(dir.file("direct/people.csv")));
  Outcome switches = RunTrellion({{"/Csaved.tsc"}, dir.path()});
  EXPECT_EQ(switches.status, 0) << switches.err;
  EXPECT_EQ(TempDir::read(dir.file("output/people.csv")), TempDir::read(dir.file("direct/people.csv")));
}

TEST_F(RunnerTest, FilterModeReadsStdinAndWritesStdout) {
  std::string expected = "Bram,amsterdam\n\"Chen, Li\",Boston\n\"Okafor, Ada\",Lisbon\n";
  // A lone "-" reads standard input, here redirected from the fixture file, and writes the result
  // to standard output.
  Outcome file = run({"-d", ",", "--skip", "1", "-k", "2AI", "-"}, dir.file("in/people.csv"));
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, expected);
  // The trailing cat makes standard output a pipe as well as standard input.
  Outcome pipe = RunShell("cat in/people.csv | \"$TRELLION\" -d , --skip 1 -k 2AI - | cat", dir.path());
  EXPECT_EQ(pipe.status, 0) << pipe.err;
  EXPECT_EQ(pipe.out, expected) << "a pipe is sampled for the default format and still sorted whole";
  EXPECT_FALSE(fs::exists(dir.file("output")));
}

// By default an existing output is kept, reported on standard error, and the run ends with status
// 1.
TEST_F(RunnerTest, ExistingOutputsFollowThePolicy) {
  dir.write("output/people.csv", "mine\n");
  std::vector<std::string> job{"-d", ",", "-k", "1AS", "-F", "<<1>>", "in/people.csv"};
  Outcome kept = run(job);
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("output/people.csv exists and was not overwritten"), std::string::npos) << kept.err;
  EXPECT_EQ(TempDir::read(dir.file("output/people.csv")), "mine\n");

  job.push_back("--no-clobber");
  EXPECT_EQ(run(job).status, 1);
  job.back() = "--overwrite";
  Outcome replaced = run(job);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(TempDir::read(dir.file("output/people.csv")), "mine\n");
}

TEST_F(RunnerTest, ExitStatusesForFailuresAndUsageErrors) {
  // The byte 0x01 marks the file as binary, a failure with status 1; every other case is a usage
  // error with status 2.
  dir.write("in/binary.dat", std::string("a\x01\n", 3));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* named;
  } cases[] = {
      {{"in/binary.dat"}, 1, "in/binary.dat: Cannot process binary files"},
      {{"in/*.none"}, 2, "in/*.none"},
      {{"--frobnicate"}, 2, "--frobnicate"},
      {{"--buffer-size", "10X", "in/people.csv"}, 2, "10X"},
      {{"--script", "nope.tsc"}, 2, "nope.tsc"},
      {{"in/people.csv", "other/x.csv"}, 2, "other/x.csv"},
      {{"-", "in/people.csv"}, 2, "'-'"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.named << "\n" << r.err;
    // Each message must name the argument that caused it.
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--buffer-size"), std::string::npos);
  EXPECT_EQ(run({"--version"}).status, 0);
}

TEST_F(RunnerTest, AnInterruptedRunLeavesNoTemporaryFile) {
  fs::create_directories(dir.file("tmp"));
  // The 32000-byte buffer forces temporary run files, and TMPDIR points them at a directory the
  // test can watch.
  Launch launch{
      {"-S", "32000", "-k", "1AS", "-F", "<<1>>", "-"}, dir.path(), {}, {"TMPDIR=" + dir.file("tmp")}};
  RunningTrellion child(launch);
  std::string lines;
  for (int i = 0; i < 20000; ++i)
    lines += std::to_string((i * 7919) % 20000) + "\n";
  child.write(lines); // more than the buffer: run files appear while the input stays open
  bool runFiles = false;
  // Polls for up to 1000 × 10 ms before giving up.
  for (int i = 0; i < 1000 && !runFiles; ++i) {
    runFiles = !fs::is_empty(dir.file("tmp"));
    if (!runFiles)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(runFiles) << "the run never wrote a run file";
  child.signal(SIGTERM);
  Outcome r = child.wait();
  // With SIGTERM (15) the expected status is 143; standard input is still open, so the sort cannot
  // have ended by itself first.
  EXPECT_EQ(r.status, 128 + SIGTERM);
  // The path in the message is read only when the check fails, so there is always an entry to
  // name.
  EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << fs::directory_iterator(dir.file("tmp"))->path();
}

TEST_F(RunnerTest, ParallelChangesNothingButTheThreads) {
  std::string lines;
  for (long i = 0; i < 60000; ++i)
    lines += "k" + std::to_string(i * 7919 % 13) + "," + std::to_string(i * 104729 % 60000) + "\r\n";
  dir.write("in/many.csv", lines);
  const std::vector<std::string> job = {"-d", ",", "-k", "1AS;2DI", "-F", "<<2>>;<<1>>", "-"};
  auto sorted = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), job.begin(), job.end());
    Outcome r = run(extra, dir.file("in/many.csv"));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string alone = sorted({"--parallel", "1"});
  // "<<2>>;<<1>>" is as long as the input's "k…,n", so equal sizes show that every line kept its
  // CRLF.
  ASSERT_EQ(alone.size(), lines.size());
  // Compared whole: a failure shows the sizes rather than a diff of 60000 lines.
  const std::vector<std::string> others[] = {
      {}, {"--parallel=3"}, {"-S", "64K", "--parallel", "1"}, {"-S", "64K", "--parallel", "8"}};
  for (const std::vector<std::string>& extra : others) {
    const std::string out = sorted(extra);
    EXPECT_TRUE(out == alone) << (extra.empty() ? "default" : extra.back()) << ": " << out.size()
                              << " bytes, not " << alone.size();
  }

  for (const char* bad : {"0", "-1", "many", "1.5"}) {
    Outcome r = run({"--parallel", bad, "-k", "1", "in/people.csv"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find(std::string("invalid --parallel '") + bad + "'"), std::string::npos) << r.err;
    // A bad thread count is refused before any output directory is created.
    EXPECT_FALSE(fs::exists(dir.file("output"))) << bad;
  }
}
