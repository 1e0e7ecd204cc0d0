// The exit statuses of both programs, the command line and the desktop program. --help, the
// manual page and the README list the same ones.
#pragma once

#include <csignal>

namespace trellion {

enum ExitStatus : int {
  kExitWritten = 0,    // every selected file was written (or help, version, a saved script)
  kExitNotWritten = 1, // a file was skipped or failed, or the run was cancelled
  kExitUsage = 2,      // a bad option or value, no file matched, a script that cannot be loaded
  // Ended by a signal, the shell reports 128 + its number: these are not returned but raised again
  // once the files in the making are removed.
  kExitInterrupted = 128 + SIGINT, // 130, Ctrl-C
  kExitTerminated = 128 + SIGTERM, // 143
  kExitBrokenPipe = 128 + SIGPIPE, // 141, a reader of the output went away
};

} // namespace trellion
