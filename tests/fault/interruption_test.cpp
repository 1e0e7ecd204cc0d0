// Runs ended at seeded random points: by SIGKILL (every output holds its old or its complete new
// content, with the right mode) and by SIGINT or SIGTERM (nothing partial and no run file left).
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <poll.h>
#include <random>
#include <regex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace fault;

namespace {
const char* kOld = "the output of an earlier run\n";
const int kUmask = 026;

// One output path of the job: its mode before the run (0 when it does not exist yet).
struct Output {
  std::string name;
  unsigned oldMode;
};
const Output kOutputs[] = {{"big.csv", 0600}, {"new.csv", 0}, {"small.csv", 0664}};

// A point to stop a run: the Nth call of a syscall (strace), or a delay after the start.
struct StopPoint {
  std::string syscall;
  int n = 0;
  int delayUs = 0;
  std::string describe() const {
    return syscall.empty() ? "after " + std::to_string(delayUs) + " us" : syscall + " #" + std::to_string(n);
  }
};

struct InterruptionTest : ::testing::Test {
  TempDir dir;
  std::string tmp = dir.file("tmp");
  std::map<std::string, std::string> expected; // output name -> content of a run never stopped
  std::map<std::string, int> callCounts;       // syscall -> calls in a run never stopped
  std::mt19937 random{20240611};

  void SetUp() override {
    fs::create_directories(tmp);
    dir.write("in/big.csv", CsvLines(2600000, 11)); // sorted through run files and a merge pass
    dir.write("in/small.csv", CsvLines(3000, 12));
    dir.write("in/new.csv", CsvLines(3000, 13));
    ChildSpec clean = job({"-o", "clean"}, {});
    ChildResult r = RunChild(clean);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Output& o : kOutputs)
      expected[o.name] = TempDir::read(dir.file("clean/" + o.name));
    ASSERT_EQ(expected["big.csv"].size(), fs::file_size(dir.file("in/big.csv")));
    reset();
  }

  ChildSpec job(std::vector<std::string> extra, std::vector<std::string> before) {
    std::vector<std::string> args = {"-d", ",", "-k", "1AI", "-S", "32000", "--overwrite", "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("in/*.csv");
    std::vector<std::string> argv = before;
    for (const std::string& a : Trellion(args))
      argv.push_back(a);
    ChildSpec spec{argv, dir.path(), {"TMPDIR=" + tmp}};
    spec.umask = kUmask;
    return spec;
  }

  // Puts back the outputs as they were before the run.
  void reset() {
    fs::remove_all(dir.file("output"));
    for (const Output& o : kOutputs) {
      if (!o.oldMode)
        continue;
      dir.write("output/" + o.name, kOld);
      ::chmod(dir.file("output/" + o.name).c_str(), o.oldMode);
    }
    for (const std::string& name : Entries(tmp))
      fs::remove(tmp + "/" + name);
  }

  std::vector<StopPoint> stopPoints(int traced, int timed, int cleanRunUs) {
    if (StraceWorks() && callCounts.empty()) {
      std::string log = dir.file("count.log");
      const std::vector<std::string> syscalls = {"write", "fsync", "rename", "close", "openat", "unlink"};
      ChildResult r = RunChild(
          job({}, {"strace", "-f", "-o", log, "-e", "trace=write,fsync,rename,close,openat,unlink"}));
      EXPECT_EQ(r.status, 0) << r.err;
      for (const std::string& s : syscalls)
        callCounts[s] = FirstThreadCalls(log, s);
      reset();
    }
    std::vector<StopPoint> points;
    for (int i = 0; i < traced && !callCounts.empty(); ++i) {
      auto it = std::next(callCounts.begin(), static_cast<long>(random() % callCounts.size()));
      if (it->second > 0)
        points.push_back({it->first, static_cast<int>(1 + random() % it->second), 0});
    }
    for (int i = 0; i < timed; ++i)
      points.push_back({"", 0, static_cast<int>(random() % cleanRunUs)});
    return points;
  }

  ChildResult stopAt(const StopPoint& point, int signalNumber) {
    if (!point.syscall.empty()) {
      std::string inject = "inject=" + point.syscall + ":signal=" + sigabbrev_np(signalNumber) +
                           ":when=" + std::to_string(point.n);
      return RunChild(
          job({}, {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + point.syscall, "-e", inject}));
    }
    Child child(job({}, {}));
    std::this_thread::sleep_for(std::chrono::microseconds(point.delayUs));
    child.signal(signalNumber);
    return child.wait();
  }

  // Each output holds its old content or the complete new one, with the mode that goes with it.
  void expectWholeOutputs() {
    for (const Output& o : kOutputs) {
      std::string path = dir.file("output/" + o.name);
      bool exists = fs::exists(path);
      std::string now = exists ? TempDir::read(path) : "";
      if (exists && now == expected[o.name]) {
        unsigned mode = o.oldMode ? o.oldMode : 0666 & ~kUmask;
        EXPECT_EQ(ModeOf(path), mode) << o.name;
        continue;
      }
      EXPECT_EQ(exists, o.oldMode != 0) << o.name;
      EXPECT_TRUE(!exists || now == kOld) << o.name << " partial: " << now.size() << " bytes";
      if (exists) {
        EXPECT_EQ(ModeOf(path), o.oldMode) << o.name;
      }
    }
  }

  // A clean run after the stopped one writes every output as a run never stopped does.
  void expectCleanRerun() {
    ChildResult r = RunChild(job({}, {}));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const Output& o : kOutputs)
      EXPECT_TRUE(TempDir::read(dir.file("output/" + o.name)) == expected[o.name]) << o.name;
  }

  std::vector<std::string> temporaryOutputs() {
    std::vector<std::string> names;
    for (const std::string& name : Entries(dir.file("output")))
      if (name != "big.csv" && name != "new.csv" && name != "small.csv")
        names.push_back(name);
    return names;
  }
};
} // namespace

TEST_F(InterruptionTest, KillLeavesEveryOutputOldOrComplete) {
  for (const StopPoint& point : stopPoints(24, 12, 150000)) {
    SCOPED_TRACE(point.describe());
    ChildResult r = stopAt(point, SIGKILL);
    EXPECT_TRUE(r.status == 128 + SIGKILL || (point.syscall.empty() && r.status == 0)) << r.status << r.err;
    expectWholeOutputs();
    // A killed run cannot clean up. What it leaves has names no other file has, so it is plain to
    // see what to delete: the next run leaves such files alone, as they may belong to a live run.
    for (const std::string& name : temporaryOutputs())
      EXPECT_TRUE(std::regex_match(name, std::regex("\\.(big|new|small)\\.csv\\.trellion-[A-Za-z0-9]{6}")))
          << name;
    for (const std::string& name : Entries(tmp))
      EXPECT_TRUE(std::regex_match(name, std::regex("SS[A-Za-z0-9]{6}"))) << name;
    expectCleanRerun();
    if (HasFailure())
      return;
    reset();
  }
}

TEST_F(InterruptionTest, InterruptAndTerminateLeaveNothingPartialAndNoRunFile) {
  for (int signalNumber : {SIGINT, SIGTERM}) {
    for (const StopPoint& point : stopPoints(10, 6, 150000)) {
      SCOPED_TRACE(std::string(sigabbrev_np(signalNumber)) + " " + point.describe());
      ChildResult r = stopAt(point, signalNumber);
      EXPECT_TRUE(r.status == 128 + signalNumber || (point.syscall.empty() && r.status == 0))
          << r.status << r.err;
      EXPECT_EQ(r.err, "");
      expectWholeOutputs();
      EXPECT_EQ(temporaryOutputs(), std::vector<std::string>{}) << "partial output left";
      EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
      if (HasFailure())
        return;
      reset();
    }
  }
}

// Any signal whose default action ends the process cleans up as SIGINT does, not only the usual ones.
TEST_F(InterruptionTest, EveryEndingSignalLeavesNothingPartialAndNoRunFile) {
  for (int signalNumber : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 3}) {
    for (const StopPoint& point : stopPoints(0, 2, 150000)) {
      SCOPED_TRACE(std::to_string(signalNumber) + " " + point.describe());
      ChildResult r = stopAt(point, signalNumber);
      EXPECT_TRUE(r.status == 128 + signalNumber || r.status == 0) << r.status << r.err;
      expectWholeOutputs();
      EXPECT_EQ(temporaryOutputs(), std::vector<std::string>{}) << "partial output left";
      EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
      if (HasFailure())
        return;
      reset();
    }
  }
}

TEST_F(InterruptionTest, OutputOverItsInputIsReplacedOnlyByACompleteResult) {
  const std::string input = TempDir::read(dir.file("in/big.csv"));
  const std::vector<std::string> args = {"-d",          ",",  "-k", "1AI", "-S",        "32000",
                                         "--overwrite", "-q", "-o", "in",  "in/big.csv"};
  const ChildSpec overInput{Trellion(args), dir.path(), {"TMPDIR=" + tmp}};
  for (const StopPoint& point : stopPoints(12, 6, 150000)) {
    SCOPED_TRACE(point.describe());
    ChildSpec spec = overInput;
    std::unique_ptr<Child> timed;
    ChildResult r;
    if (point.syscall.empty()) {
      Child child(spec);
      std::this_thread::sleep_for(std::chrono::microseconds(point.delayUs));
      child.signal(SIGKILL);
      r = child.wait();
    } else {
      spec.argv.insert(spec.argv.begin(),
                       {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + point.syscall, "-e",
                        "inject=" + point.syscall + ":error=ENOSPC:when=" + std::to_string(point.n)});
      r = RunChild(spec);
    }
    std::string now = TempDir::read(dir.file("in/big.csv"));
    EXPECT_TRUE(now == input || now == expected["big.csv"]) << "partial input: " << now.size() << " bytes";
    dir.write("in/big.csv", input);
    for (const std::string& name : Entries(dir.file("in")))
      if (name != "big.csv" && name != "small.csv" && name != "new.csv")
        fs::remove(dir.file("in/" + name));
    for (const std::string& name : Entries(tmp))
      fs::remove(tmp + "/" + name);
  }
  ChildResult r = RunChild(overInput);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(TempDir::read(dir.file("in/big.csv")) == expected["big.csv"]);
}

namespace {
// The signals blocked by each thread of a process, from /proc: thread id -> mask (bit n - 1 for
// signal n).
std::map<std::string, std::uint64_t> blockedByThread(int pid) {
  std::map<std::string, std::uint64_t> masks;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& tid : Entries(tasks)) {
    std::string status = TempDir::read(tasks + "/" + tid + "/status");
    auto at = status.find("SigBlk:");
    if (at != std::string::npos) // a thread that ended meanwhile has none
      masks[tid] = std::stoull(status.substr(at + 7), nullptr, 16);
  }
  return masks;
}
} // namespace

// The desktop program takes the ending signals on its main thread only: every thread, Qt's own
// included, has them blocked, and SIGTERM in the middle of a /C run still removes every run file
// and temporary output.
TEST(DesktopInterruption, SignalsAreTakenByTheMainThreadAndStillCleanUp) {
  TempDir dir;
  const std::string tmp = dir.file("tmp");
  fs::create_directories(tmp);
  const std::string input = CsvLines(6000000, 21); // several chunks of the default buffer
  dir.write("in/big.csv", input);
  const std::string script = dir.write(
      "job.tsc", "[Action]\r\nOutput format=<<1>>,<<2>>,<<3>>\r\nFile Name=" + dir.file("in/big.csv") +
                     "\r\nSort format=1AI;\r\nDelimiter=,\r\n");
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, tmp.c_str(), IN_CREATE), 0);
  fs::create_directories(dir.file("runtime"));
  fs::permissions(dir.file("runtime"), fs::perms::owner_all);
  Child child({Trellion({"/C" + script}),
               dir.path(),
               {"TMPDIR=" + tmp, "QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + dir.file("config"),
                "XDG_RUNTIME_DIR=" + dir.file("runtime"), "HOME=" + dir.file("home")}});
  // The first run file shows that the run is under way.
  bool runFileMade = false;
  while (!runFileMade) {
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 120000), 1) << "no run file was made";
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    ASSERT_GT(n, 0);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      runFileMade = runFileMade || (event->len > 0 && std::string(event->name).rfind("SS", 0) == 0);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);

  const std::map<std::string, std::uint64_t> masks = blockedByThread(child.pid());
  ASSERT_FALSE(masks.empty());
  for (const auto& [tid, mask] : masks)
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1})
      EXPECT_TRUE(mask >> (s - 1) & 1) << "thread " << tid << " of " << masks.size() << " takes signal " << s;

  child.signal(SIGTERM);
  ChildResult r = child.wait();
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
  // The output is either not there or complete: no temporary output beside it.
  for (const std::string& name : Entries(dir.file("output"))) {
    EXPECT_EQ(name, "big.csv");
    EXPECT_EQ(fs::file_size(dir.file("output/" + name)), input.size());
  }
}
