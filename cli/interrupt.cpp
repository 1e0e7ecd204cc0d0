#include "cli/interrupt.h"

#include "engine/temp_registry.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace trellion {

static std::atomic<InterruptNote> interruptNote{nullptr};

void SetInterruptNote(InterruptNote note) {
  interruptNote = note;
}

static void onInterrupt(int signalNumber) {
  RemoveTrackedTemporaryFiles();
  if (InterruptNote note = interruptNote.exchange(nullptr))
    note(signalNumber);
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

// True for a signal that a fault raises on the thread that caused it: blocked, it would end the
// process without the cleanup.
static bool raisedByAFault(int signalNumber) {
  switch (signalNumber) {
  case SIGILL:
  case SIGTRAP:
  case SIGABRT:
  case SIGBUS:
  case SIGFPE:
  case SIGSEGV:
  case SIGSYS:
    return true;
  default:
    return false;
  }
}

static bool handledByTheCleanup(int signalNumber) {
  struct sigaction current {};
  return ::sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == onInterrupt;
}

int InterruptsThroughDescriptor() {
  sigset_t taken;
  sigemptyset(&taken);
  for (int s : endingSignals())
    if (!raisedByAFault(s) && handledByTheCleanup(s))
      sigaddset(&taken, s);
  const int descriptor = ::signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
  if (descriptor < 0)
    return -1;
  ::pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  return descriptor;
}

void EndByPendingSignal(int descriptor) {
  signalfd_siginfo info{};
  if (::read(descriptor, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
    return;
  const int signalNumber = static_cast<int>(info.ssi_signo);
  RemoveTrackedTemporaryFiles();
  if (InterruptNote note = interruptNote.exchange(nullptr))
    note(signalNumber);
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber); // pending: the signal is blocked here
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signalNumber);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr); // delivered now: the process ends by it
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
