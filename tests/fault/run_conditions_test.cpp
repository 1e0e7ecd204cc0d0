// Runs under adverse conditions: a file-size limit, a full or missing temporary directory, inputs
// that cannot be read or vanish, an output directory that cannot be made. Each ends with one message
// naming the file, the other files processed, earlier outputs intact and nothing left behind.
#include "fault_support.h"

#include "e2e/run_trellion.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using namespace fault;

namespace {
const char* kOld = "the output of an earlier run\n";
const char* kSmall = "b,2\na,1\n";
const char* kSmallSorted = "a,1\nb,2\n";

struct RunConditionsTest : ::testing::Test {
  TempDir dir;
  std::string tmp = dir.file("tmp");

  void SetUp() override {
    fs::create_directories(tmp);
    dir.write("output/big.csv", kOld);
  }

  ChildSpec job(std::vector<std::string> files, std::vector<std::string> before = {},
                std::string buffer = "32000") {
    std::vector<std::string> args = {"-d", ",", "-k", "1AI", "-S", buffer, "--overwrite"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<std::string> argv = before;
    for (const std::string& a : Trellion(args))
      argv.push_back(a);
    return {argv, dir.path(), {"TMPDIR=" + tmp}};
  }

  void expectNoLitter(const std::vector<std::string>& outputs) {
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
    EXPECT_EQ(Entries(dir.file("output")), outputs) << "temporary output left";
  }
};
} // namespace

TEST_F(RunConditionsTest, OutputBeyondTheFileSizeLimitIsReportedAndTheOldOutputKept) {
  dir.write("in/big.csv", CsvLines(200000, 1)); // fits the buffer: sorted in memory
  dir.write("in/small.csv", kSmall);
  ChildSpec spec = job({"in/big.csv", "in/small.csv"}, {}, "1M");
  spec.fileSizeLimit = 64 << 10;
  ChildResult r = RunChild(spec);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trellion: output/big.csv: File too large\n");
  EXPECT_EQ(r.out, "Sorted file was written to : output/small.csv\n");
  EXPECT_EQ(TempDir::read(dir.file("output/big.csv")), kOld);
  EXPECT_EQ(TempDir::read(dir.file("output/small.csv")), kSmallSorted);
  expectNoLitter({"big.csv", "small.csv"});
}

TEST_F(RunConditionsTest, TemporaryDirectoryUnusableDuringALargeSort) {
  dir.write("in/big.csv", CsvLines(2600000, 2));
  dir.write("in/small.csv", kSmall);
  struct Case {
    const char* name;
    std::string tmpdir;
    std::int64_t fileSizeLimit;
    std::string message; // a regular expression
  };
  dir.write("not-a-dir", "");
  // Named by where they are, after the input they stopped: a run file's own name means nothing to
  // the user.
  const Case cases[] = {
      {"TMPDIR is a file", dir.file("not-a-dir"), -1,
       "temporary file in " + dir.file("not-a-dir") + ": Not a directory"},
      {"TMPDIR is missing", dir.file("missing"), -1,
       "temporary file in " + dir.file("missing") + ": No such file or directory"},
      // Below the size of one run: the runs are merged at once, so no larger file is written before
      // the output.
      {"run files beyond the file-size limit", tmp, 16 << 10,
       "temporary file in " + tmp + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildSpec spec = job({"in/big.csv", "in/small.csv"});
    spec.env = {"TMPDIR=" + c.tmpdir};
    spec.fileSizeLimit = c.fileSizeLimit;
    ChildResult r = RunChild(spec);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("trellion: in/big\\.csv: " + c.message + "\n"))) << r.err;
    EXPECT_EQ(r.out, "Sorted file was written to : output/small.csv\n");
    EXPECT_EQ(TempDir::read(dir.file("output/big.csv")), kOld);
    expectNoLitter({"big.csv", "small.csv"});
    EXPECT_EQ(TempDir::read(dir.file("not-a-dir")), "");
  }
}

TEST_F(RunConditionsTest, FullTemporaryFileSystemDuringALargeSort) {
  // A small tmpfs as TMPDIR, mounted in a mount namespace of the run's own so nothing outlives it.
  if (RunChild({{"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", tmp}}).status != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: the full temporary file system is not tested";
  dir.write("in/big.csv", CsvLines(2600000, 3));
  const std::string script = "mount -t tmpfs -o size=512k tmpfs \"$TMPDIR\" || exit 99; \"$@\"; status=$?; "
                             "ls -A \"$TMPDIR\" >left.txt; exit $status";
  ChildResult r = RunChild(job({"in/big.csv"}, {"unshare", "-m", "sh", "-c", script, "sh"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "trellion: in/big.csv: temporary file in " + tmp + ": No space left on device\n");
  EXPECT_EQ(TempDir::read(dir.file("left.txt")), "") << "run files left";
  EXPECT_EQ(TempDir::read(dir.file("output/big.csv")), kOld);
  EXPECT_EQ(Entries(dir.file("output")), std::vector<std::string>{"big.csv"});
}

// Under a low limit of open files every file is written at every thread count: files in flight
// never hold so many outputs open that a file sorted alone, or the next one, finds none free.
TEST_F(RunConditionsTest, ManyFilesUnderALowLimitOfOpenFilesAreAllWritten) {
  struct Case {
    const char* name;
    int limit;
    std::size_t bigBytes; // 0: none
    int smallFiles;
  };
  const Case cases[] = {
      {"a large file among small ones", 20, 9000000, 60},
      {"many tiny files", 8, 0, 200},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir.file("in"));
    std::vector<std::string> names;
    if (c.bigBytes > 0) {
      dir.write("in/f000.csv", CsvLines(c.bigBytes, 11));
      names.push_back("f000.csv");
    }
    for (int i = 1; i <= c.smallFiles; ++i) {
      std::string name = "f" + std::to_string(1000 + i) + ".csv";
      dir.write("in/" + name, i % 2 ? kSmall : kSmallSorted);
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const char* threads : {"1", "2", "3", "8"}) {
      SCOPED_TRACE(std::string(c.name) + ", --parallel " + threads);
      fs::remove_all(dir.file("output"));
      const std::string nofile = "--nofile=" + std::to_string(c.limit) + ":" + std::to_string(c.limit);
      ChildSpec spec = job({"-q", "--parallel", threads, "in/*.csv"}, {"prlimit", nofile});
      ChildResult r = RunChild(spec);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Entries(dir.file("output")), names);
      EXPECT_EQ(TempDir::read(dir.file("output/f1001.csv")), kSmallSorted);
      EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
    }
  }
}

TEST_F(RunConditionsTest, UnreadableOrVanishingInputIsNamedAndTheOthersAreProcessed) {
  if (!StraceWorks())
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted)";
  dir.write("in/a.csv", kSmall);
  dir.write("in/c.csv", kSmall);
  struct Case {
    const char* name;
    std::string inject;
    std::string reason;
  };
  // Enumeration lists b.csv; the failure comes when the run opens or reads it.
  const Case cases[] = {
      {"deleted after enumeration", "openat:error=ENOENT", "No such file or directory"},
      {"unreadable", "openat:error=EACCES", "Permission denied"},
      {"read error", "read:error=EIO", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("in/b.csv", std::string(kSmall) + CsvLines(100000, 4)); // large: read in several blocks
    fs::remove_all(dir.file("output"));
    ChildResult r = RunChild(job({"in/*.csv"}, {"strace", "-f", "-o", "/dev/null", "-P", "in/b.csv", "-e",
                                                "trace=openat,read", "-e", "inject=" + c.inject}));
    EXPECT_EQ(r.status, 1);
    // strace's own note on how it resolved the -P path comes first.
    std::string err = std::regex_replace(r.err, std::regex("^strace: .*\n"), "");
    EXPECT_EQ(err, "trellion: in/b.csv: " + c.reason + "\n");
    EXPECT_EQ(r.out,
              "Sorted file was written to : output/a.csv\nSorted file was written to : output/c.csv\n");
    EXPECT_EQ(TempDir::read(dir.file("output/c.csv")), kSmallSorted);
    expectNoLitter({"a.csv", "c.csv"});
  }
}

TEST_F(RunConditionsTest, OutputDirectoryBlockedByAFileIsNamedAndTheOthersAreProcessed) {
  dir.write("in/a.csv", kSmall);
  dir.write("in/sub/b.csv", kSmall);
  dir.write("in/sub/deeper/c.csv", kSmall);
  dir.write("output/sub", "a file in the way\n");
  ChildResult r = RunChild(job({"-r", "in/*.csv"}));
  EXPECT_EQ(r.status, 1);
  // Each message names the file that stands where a folder should be, not what lies below it.
  EXPECT_EQ(r.err, "trellion: output/sub: Not a directory\ntrellion: output/sub: Not a directory\n");
  EXPECT_EQ(r.out, "Sorted file was written to : output/a.csv\n");
  EXPECT_EQ(TempDir::read(dir.file("output/a.csv")), kSmallSorted);
  EXPECT_EQ(TempDir::read(dir.file("output/sub")), "a file in the way\n");
  expectNoLitter({"a.csv", "big.csv", "sub"});
}

TEST_F(RunConditionsTest, AReaderThatStopsEarlyEndsTheFilterQuietly) {
  // Written in batches by a second thread, whether sorted in memory or through run files.
  dir.write("in/large.csv", CsvLines(3000000, 6));
  struct Case {
    const char* name;
    const char* input;
    const char* buffer;
    bool pipeIgnored; // SIGPIPE ignored by whoever started us
  };
  const Case cases[] = {
      {"in memory", "in/large.csv", "8M", false},
      {"through run files", "in/large.csv", "1M", false},
      {"through run files, small buffer", "in/large.csv", "32000", false},
      {"in memory, SIGPIPE ignored", "in/large.csv", "8M", true},
      {"through run files, SIGPIPE ignored", "in/large.csv", "1M", true},
  };
  // The shell passes on our disposition of SIGPIPE: the default, whatever started the test.
  std::signal(SIGPIPE, SIG_DFL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir.file("err.txt"));
    fs::remove(dir.file("status.txt"));
    std::string command = std::string(c.pipeIgnored ? "trap '' PIPE; " : "") +
                          "{ TMPDIR=tmp \"$TRELLION\" -d , -k 1AS -S " + c.buffer + " - <" + c.input +
                          " 2>err.txt; echo $? >status.txt; } | head -c 10";
    Outcome r = RunShell(command, dir.path());
    EXPECT_EQ(r.out.size(), 10u);
    std::string status = TempDir::read(dir.file("status.txt"));
    std::string err = TempDir::read(dir.file("err.txt"));
    if (c.pipeIgnored) {
      // As for any other filter: the failed write is an error.
      EXPECT_EQ(status, "1\n");
      EXPECT_EQ(err, "trellion: standard output: Broken pipe\n");
    } else {
      EXPECT_EQ(status, std::to_string(128 + SIGPIPE) + "\n") << err;
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
  }
}

// Under a low limit of open files the merge takes fewer runs at a time, over more passes, and
// gives the same bytes, down to the standard three, the input, the output and two runs; below
// that, one message names the input and the temporary directory, and the earlier output stays.
TEST_F(RunConditionsTest, LowLimitsOfOpenFilesGiveTheSameOutput) {
  dir.write("in/big.csv", CsvLines(5000000, 6)); // about 160 runs at the smallest buffer
  ChildResult unlimited = RunChild(job({"in/big.csv"}));
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  const std::string whole = TempDir::read(dir.file("output/big.csv"));
  ASSERT_GT(whole.size(), 4000000u);
  for (int limit : {128, 32, 20, 7}) {
    SCOPED_TRACE(limit);
    fs::remove(dir.file("output/big.csv"));
    const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
    ChildResult r = RunChild(job({"in/big.csv"}, {"prlimit", nofile}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(TempDir::read(dir.file("output/big.csv")) == whole) << "output differs";
    expectNoLitter({"big.csv"});
  }
  ChildResult tooFew = RunChild(job({"in/big.csv"}, {"prlimit", "--nofile=6:6"}));
  EXPECT_EQ(tooFew.status, 1);
  EXPECT_EQ(tooFew.err, "trellion: in/big.csv: temporary file in " + tmp + ": Too many open files\n");
  EXPECT_TRUE(TempDir::read(dir.file("output/big.csv")) == whole) << "the earlier output was changed";
  expectNoLitter({"big.csv"});
}
