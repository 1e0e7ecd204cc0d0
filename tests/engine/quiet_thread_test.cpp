#include "engine/quiet_thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

using namespace trellion;

namespace {
// The signals whose handling must stay with the job's thread.
const std::pair<int, const char*> kSignals[] = {{SIGINT, "INT"},   {SIGTERM, "TERM"}, {SIGHUP, "HUP"},
                                                {SIGQUIT, "QUIT"}, {SIGPIPE, "PIPE"}, {SIGUSR1, "USR1"},
                                                {SIGALRM, "ALRM"}};

sigset_t currentMask() {
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

// Which of kSignals a mask blocks, as text ("INT TERM ...").
std::string blockedIn(const sigset_t& mask) {
  std::string text;
  for (const auto& [number, name] : kSignals)
    if (sigismember(&mask, number))
      text += std::string(name) + " ";
  return text;
}

// Sets the calling thread's mask to block SIGUSR2 alone for the test, and puts back the old one.
class CallerMask {
public:
  CallerMask() {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGUSR2);
    ::pthread_sigmask(SIG_SETMASK, &mask, &saved_);
  }
  ~CallerMask() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
  sigset_t saved_;
};

// A body whose copy into the new thread fails as a thread start can fail.
struct FailingStart {
  enum Kind { NoMemory, NoThread, Other } kind;
  FailingStart(Kind k) : kind(k) {}
  FailingStart(const FailingStart& other) : kind(other.kind) {
    if (kind == NoMemory)
      throw std::bad_alloc();
    if (kind == NoThread)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    throw std::runtime_error("copy failed");
  }
  void operator()() const {}
};
} // namespace

TEST(QuietThread, TheNewThreadBlocksEverySignalAndTheCallerKeepsItsMask) {
  CallerMask caller;
  const std::string before = blockedIn(currentMask());
  sigset_t inThread;
  sigemptyset(&inThread);
  std::thread thread = StartQuietThread([&inThread] { ::pthread_sigmask(SIG_SETMASK, nullptr, &inThread); });
  ASSERT_TRUE(thread.joinable());
  thread.join();
  EXPECT_EQ(blockedIn(inThread), "INT TERM HUP QUIT PIPE USR1 ALRM ");
  EXPECT_EQ(blockedIn(currentMask()), before);
  EXPECT_TRUE(sigismember(&inThread, SIGUSR2));
}

TEST(QuietThread, AFailedStartLeavesTheCallersMaskAsItWas) {
  struct Case {
    const char* name;
    FailingStart::Kind kind;
    bool passedOn; // the exception reaches the caller; otherwise an empty thread comes back
  };
  const Case cases[] = {
      {"no memory for the thread", FailingStart::NoMemory, false},
      {"no thread to be had", FailingStart::NoThread, false},
      {"another failure", FailingStart::Other, true},
  };
  CallerMask caller;
  const std::string before = blockedIn(currentMask());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailingStart body(c.kind);
    bool thrown = false;
    try {
      std::thread thread = StartQuietThread(body);
      EXPECT_FALSE(thread.joinable());
    } catch (...) {
      thrown = true;
    }
    EXPECT_EQ(thrown, c.passedOn);
    const sigset_t after = currentMask();
    EXPECT_EQ(blockedIn(after), before);
    EXPECT_TRUE(sigismember(&after, SIGUSR2));
  }
}
