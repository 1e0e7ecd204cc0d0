#include "cli/interrupt.h"

#include "engine/temp_registry.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace trellion {

static void onInterrupt(int signalNumber) {
  RemoveTrackedTemporaryFiles();
  // Leave a progress bar's line clean for the shell prompt.
  if (::isatty(STDERR_FILENO))
    (void)!::write(STDERR_FILENO, "\r\033[K", 4);
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber); // delivered when this handler returns: the process ends by the signal
}

// Every signal whose default action ends the process, apart from SIGKILL and SIGSTOP, which
// cannot be caught, and SIGXFSZ, which is ignored.
static std::vector<int> endingSignals() {
  std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,  SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    signals.push_back(s);
  return signals;
}

void InstallInterruptCleanup() {
  // Beyond the file-size limit a write then fails with EFBIG, reported like any other write error,
  // instead of the process being killed with its partial files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<int> signals = endingSignals();
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : signals)
    sigaddset(&action.sa_mask, s); // one cleanup at a time
  for (int s : signals) {
    struct sigaction old {};
    // Only a signal left at its default: one ignored by whoever started us (nohup, a shell's
    // background job) stays ignored, and a handler already there (a sanitizer's) stays.
    if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)
      continue;
    ::sigaction(s, &action, nullptr);
  }
}

void EndAsByBrokenPipe() {
  // The write that failed may have run on a thread with every signal blocked; this thread takes
  // the signal (its handler, when installed, removes the files in the making first).
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
}

} // namespace trellion
