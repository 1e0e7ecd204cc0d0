// One allocation of a run failing, swept over every allocation the run makes, with one thread and
// with several; and standard output failing in every mode that writes to it. A failure ends the
// file it hit (named in the message) or the run, never the process: no abort, nothing left behind,
// the other files written, status 1.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace fault;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
constexpr bool kThreadSanitized = __has_feature(thread_sanitizer);
#else
constexpr bool kThreadSanitized = false;
#endif

// Every file below `root` whose name says it is a file in the making.
std::vector<std::string> Litter(const std::string& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename().string().find(".trellion-") != std::string::npos)
      found.push_back(it->path().string());
  return found;
}

struct AllocationFailureTest : ::testing::Test {
  TempDir dir;
  std::string tmp = dir.file("tmp");
  std::vector<std::string> inputs;
  std::vector<std::string> expected; // each output of a run without failures

  void SetUp() override {
    if (kSanitized || kThreadSanitized)
      GTEST_SKIP() << "a sanitizer replaces the allocator that the test replaces";
    fs::create_directories(tmp);
    // Small files that go several at a time, and one larger than the buffer: sorted through run
    // files, alone, between them.
    for (int i = 0; i < 5; ++i)
      inputs.push_back(dir.write("in/f" + std::to_string(i) + ".csv", CsvLines(3000 + 700 * i, i + 1)));
    inputs.insert(inputs.begin() + 3, dir.write("in/f2big.csv", CsvLines(150000, 9)));
    ChildResult clean = RunChild(job(1, {}));
    ASSERT_EQ(clean.status, 0) << clean.err;
    for (const std::string& input : inputs)
      expected.push_back(TempDir::read(outputOf(input)));
  }

  std::string outputOf(const std::string& input) const {
    return dir.file("out/" + fs::path(input).filename().string());
  }

  ChildSpec job(unsigned threads, std::vector<std::string> env) {
    env.push_back("TMPDIR=" + tmp);
    return {Trellion({"-d", ",", "-k", "1AI", "-S", "32000", "--parallel", std::to_string(threads),
                      "--output", "out", "--overwrite", "in/*.csv"}),
            dir.path(), env};
  }

  // The allocations of at least `smallest` bytes in a run without failures.
  long countAllocations(unsigned threads, long smallest) {
    const std::string countFile = dir.file("count");
    ChildResult r = RunChild(
        job(threads, {"LD_PRELOAD=" FAILING_ALLOC_LIBRARY, "TRELLION_FAIL_MIN=" + std::to_string(smallest),
                      "TRELLION_ALLOC_COUNT=" + countFile}));
    EXPECT_EQ(r.status, 0) << r.err;
    return std::stol(TempDir::read(countFile));
  }

  void runFailing(unsigned threads, long smallest, long n) {
    SCOPED_TRACE("--parallel " + std::to_string(threads) + ", allocation " + std::to_string(n) + " of " +
                 std::to_string(smallest) + " bytes or more");
    fs::remove_all(dir.file("out"));
    ChildResult r = RunChild(
        job(threads, {"LD_PRELOAD=" FAILING_ALLOC_LIBRARY, "TRELLION_FAIL_MIN=" + std::to_string(smallest),
                      "TRELLION_FAIL_ALLOC=" + std::to_string(n)}));
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << "\n" << r.err;
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left behind";
    EXPECT_EQ(Litter(dir.path()), std::vector<std::string>{}) << "temporary outputs left behind";
    bool inputNamed = false;
    for (const std::string& input : inputs)
      inputNamed = inputNamed || r.err.find(fs::path(input).filename().string()) != std::string::npos;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string output = outputOf(inputs[i]);
      if (fs::exists(output)) {
        EXPECT_EQ(TempDir::read(output), expected[i]) << output;
        continue;
      }
      // A file not written is a failure, said of that file; or the run stopped as a whole, before
      // or between files, with a message of its own.
      EXPECT_EQ(r.status, 1) << output << " missing after a success";
      const std::string name = fs::path(inputs[i]).filename().string();
      EXPECT_TRUE(r.err.find(name) != std::string::npos || (!inputNamed && !r.err.empty()))
          << output << " missing without a word about it:\n"
          << r.err;
    }
    if (r.status == 1) {
      EXPECT_NE(r.err, "");
    }
  }
};

} // namespace

TEST_F(AllocationFailureTest, EveryLargeAllocationFailingEndsOneFileOrTheRunCleanly) {
  // The buffers: every one of them in turn.
  for (unsigned threads : {1u, 2u}) {
    const long total = countAllocations(threads, 4096);
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total + 2; ++n)
      runFailing(threads, 4096, n);
  }
}

TEST_F(AllocationFailureTest, SmallAllocationsFailingEndOneFileOrTheRunCleanly) {
  // Names, lists and records: a sample spread over the whole run.
  for (unsigned threads : {1u, 2u}) {
    const long total = countAllocations(threads, 1);
    ASSERT_GT(total, 0);
    const long step = std::max(1L, total / 150);
    for (long n = 1; n <= total; n += step)
      runFailing(threads, 1, n);
  }
}

namespace {

struct StandardOutputFailureTest : ::testing::Test {
  TempDir dir;

  void SetUp() override {
    for (int i = 0; i < 40; ++i)
      dir.write("in/f" + std::to_string(100 + i) + ".csv", CsvLines(300, i + 1));
  }

  // trellion with `args`, its standard output going to `target`.
  ChildResult run(const std::string& args, const std::string& target) {
    return RunChild({{"/bin/sh", "-c", "exec \"$0\" " + args + " > " + target, TRELLION_EXE}, dir.path()});
  }
};

} // namespace

TEST_F(StandardOutputFailureTest, AFullStandardOutputFailsEveryMode) {
  struct Case {
    const char* name;
    std::string args;
  };
  const Case cases[] = {
      {"files", "-d , -k 1AI --overwrite 'in/*.csv'"},
      {"save script", "-d , -k 1AI -F '<<1>>' --save-script x.tsc --overwrite 'in/*.csv'"},
      {"filter", "-d , -k 1AI - < in/f100.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = run(c.args, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output: No space left on device"), std::string::npos) << r.err;
  }
  // The files themselves were written: only the lines about them were lost.
  EXPECT_EQ(Entries(dir.file("output")).size(), 40u);
}

TEST_F(StandardOutputFailureTest, OneFailedWriteToStandardOutputFailsTheRun) {
  if (!StraceWorks())
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted): fault injection not tested";
  // Each "written to" line goes out in a write of its own; the third of them fails. A leak
  // checker cannot run under ptrace, so a sanitized build runs this one without it.
  ChildResult r = RunChild({{"/bin/sh", "-c",
                             "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec strace -f -o /dev/null -P lines.txt -e trace=write -e "
                             "inject=write:error=ENOSPC:when=3 \"$0\" -d , -k 1AI --overwrite 'in/*.csv' "
                             "> lines.txt",
                             TRELLION_EXE},
                            dir.path()});
  EXPECT_EQ(r.status, 1);
  std::string err = std::regex_replace(r.err, std::regex("^strace: .*\n"), "");
  EXPECT_EQ(err, "trellion: standard output: No space left on device\n");
  EXPECT_EQ(Entries(dir.file("output")).size(), 40u);
}

namespace {

// The most threads the process `pid` had at once while it ran, sampled until it ended.
int PeakThreads(int pid) {
  int peak = 0;
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (;;) {
    std::string state = TempDir::read(stat);
    auto close = state.rfind(')');
    if (state.empty() || close == std::string::npos || close + 2 >= state.size() || state[close + 2] == 'Z')
      return peak;
    std::error_code ec;
    int now = 0;
    for (auto it = fs::directory_iterator(tasks, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      ++now;
    peak = std::max(peak, now);
  }
}

} // namespace

// A large file among small ones, each of them at its turn: the file sorted alone and the files in
// flight never add their threads up. A sampled peak can only be lower than the true one.
TEST(RunThreadsTest, ARunNeverHasMoreThreadsThanItsCountBesideTheCallingThread) {
  TempDir dir;
  fs::create_directories(dir.file("tmp"));
  dir.write("in/a.csv", CsvLines(3000000, 5));
  for (int i = 0; i < 30; ++i)
    dir.write("in/s" + std::to_string(100 + i) + ".csv", CsvLines(2000, i + 1));
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("--parallel ") + threads);
    fs::remove_all(dir.file("output"));
    Child child({Trellion({"-d", ",", "-k", "1AI", "-S", "32000", "-q", "--parallel", threads, "in/*.csv"}),
                 dir.path(),
                 {"TMPDIR=" + dir.file("tmp")}});
    const int peak = PeakThreads(child.pid());
    ChildResult r = child.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    // --parallel never goes beyond the processors the program may run on.
    const int allowed =
        std::min<int>(std::stoi(threads), static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_LE(peak, allowed + (allowed > 1 ? 1 : 0));
  }
}
