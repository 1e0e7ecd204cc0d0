// Every write, fsync and close of a run failing in turn, injected by strace: each failure ends the
// run with one message and leaves the previous output and the disk as they were.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace fault;

namespace {
const char* kOld = "the output of an earlier run\n";

struct Injection {
  const char* name;
  const char* syscall;
  const char* error;
  const char* when; // "" for the Nth call only, "+" for the Nth and every later one
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const Injection& i) {
  return out << i.name;
}

struct InjectedFailureTest : ::testing::TestWithParam<Injection> {
  TempDir dir;
  std::string tmp = dir.file("tmp");
  std::string output = dir.file("output/big.csv");
  std::string expected; // the output of a run that never failed

  void SetUp() override {
    if (!StraceWorks())
      GTEST_SKIP() << "strace cannot trace here (ptrace not permitted): fault injection not tested";
    fs::create_directories(tmp);
    // About 80 chunks of the smallest buffer: run files written on a second thread, then one merge.
    dir.write("in/big.csv", CsvLines(2600000, 7));
    ChildResult clean = RunChild(job({}));
    ASSERT_EQ(clean.status, 0) << clean.err;
    expected = TempDir::read(output);
    ASSERT_EQ(expected.size(), fs::file_size(dir.file("in/big.csv")));
    restoreOld();
  }

  void restoreOld() {
    dir.write("output/big.csv", kOld);
    ::chmod(output.c_str(), 0640);
  }

  ChildSpec job(std::vector<std::string> strace) {
    std::vector<std::string> args = {"-d",    ",",           "-k", "1AI",       "-S",
                                     "32000", "--overwrite", "-q", "in/big.csv"};
    std::vector<std::string> argv = strace;
    for (const std::string& a : Trellion(args))
      argv.push_back(a);
    return {argv, dir.path(), {"TMPDIR=" + tmp}};
  }

  std::vector<std::string> traced(const std::string& log, const std::string& inject) {
    std::vector<std::string> strace = {
        "strace", "-f", "-y", "-s", "4096", "-o", log, "-e", "trace=write,fsync,close"};
    if (!inject.empty())
      strace.insert(strace.end(), {"-e", "inject=" + inject});
    return strace;
  }
};
} // namespace

TEST_P(InjectedFailureTest, EachFailureEndsTheRunWithOneMessageAndNoLoss) {
  const Injection& injection = GetParam();
  if (kSanitized && std::string(injection.when) == "+")
    GTEST_SKIP() << "every later write failing fails the sanitizer runtime's own probe writes too";
  const std::string log = dir.file("strace.log");
  ChildResult plain = RunChild(job(traced(log, "")));
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::vector<Call> calls = CallsIn(log, injection.syscall);
  ASSERT_FALSE(calls.empty());
  restoreOld();

  const std::regex message("trellion: (output/big\\.csv|in/big\\.csv: temporary file in " + tmp +
                           "): " + injection.reason + "\n");
  for (const Call& call : calls) {
    // The loader's own calls come before main, and a failed close after reading loses nothing:
    // only the files the run writes matter.
    if (std::string(injection.syscall) == "close" && !call.afterWrite)
      continue;
    if (kSanitized && call.path.rfind("pipe:", 0) == 0)
      continue;
    SCOPED_TRACE("call " + std::to_string(call.position) + " on " + call.path);
    std::string spec = std::string(injection.syscall) + ":error=" + injection.error +
                       ":when=" + std::to_string(call.position) + injection.when;
    ChildResult r = RunChild(job(traced(log, spec)));
    // strace counts the calls for an injection thread by thread, so the Nth call of every thread
    // fails; under a sanitizer one of them may be the runtime's own probe, which then ends the
    // program whatever the run did. Such a number tells nothing about the run.
    if (kSanitized && InjectedIntoPipe(log)) {
      for (const std::string& name : Entries(tmp))
        fs::remove(tmp + "/" + name);
      for (const std::string& name : Entries(dir.file("output")))
        fs::remove(dir.file("output/" + name));
      restoreOld();
      continue;
    }
    // Standard error may itself be failed by the injection: take what the run tried to write.
    std::vector<std::string> messages = StderrWrites(log);
    std::string now = TempDir::read(output);
    const bool directorySync = call.path == dir.file("output");
    if (r.status == 0 && !directorySync) {
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_TRUE(now == expected) << "a run that succeeds wrote the whole output";
    } else {
      EXPECT_EQ(r.status, 1) << r.err;
      ASSERT_EQ(messages.size(), 1u) << r.err;
      if (directorySync)
        EXPECT_EQ(messages[0], "trellion: output: " + std::string(injection.reason) + "\n");
      else
        EXPECT_TRUE(std::regex_match(messages[0], message)) << messages[0];
      // Once renamed into place the new file stays written: the message says its folder's sync
      // failed.
      EXPECT_TRUE(now == (directorySync ? expected : std::string(kOld)))
          << "output of " << now.size() << " bytes";
      EXPECT_EQ(ModeOf(output), 0640u) << "a replaced file keeps its mode";
    }
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
    EXPECT_EQ(Entries(dir.file("output")), std::vector<std::string>{"big.csv"}) << "temporary output left";
    if (::testing::Test::HasFailure())
      return;
    restoreOld();
  }
  ChildResult again = RunChild(job({}));
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(TempDir::read(output) == expected) << "a clean rerun writes what a run that never failed wrote";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFailureTest,
    ::testing::Values(Injection{"WriteEnospc", "write", "ENOSPC", "", "No space left on device"},
                      Injection{"WriteEnospcFromThenOn", "write", "ENOSPC", "+", "No space left on device"},
                      Injection{"FsyncEio", "fsync", "EIO", "", "Input/output error"},
                      Injection{"CloseEio", "close", "EIO", "", "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });
