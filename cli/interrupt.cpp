#include "cli/interrupt.h"

#include "engine/temp_registry.h"

#include <array>
#include <csignal>
#include <unistd.h>

namespace trellion {

static void onInterrupt(int signalNumber) {
  RemoveTrackedTemporaryFiles();
  // Leave a progress bar's line clean for the shell prompt.
  if (::isatty(STDERR_FILENO))
    (void)!::write(STDERR_FILENO, "\r\033[K", 4);
  std::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber); // delivered when this handler returns: the process ends by the signal
}

static constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};

void InstallInterruptCleanup() {
  // Beyond the file-size limit a write then fails with EFBIG, reported like any other write error,
  // instead of the process being killed with its partial files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals)
    sigaddset(&action.sa_mask, s); // one cleanup at a time
  for (int s : kSignals) {
    struct sigaction old {};
    // A signal ignored by whoever started us (nohup, a shell's background job) stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    ::sigaction(s, &action, nullptr);
  }
}

} // namespace trellion
