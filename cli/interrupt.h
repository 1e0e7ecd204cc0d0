// Interrupting a run: every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time signals, ...) removes the files the run has in
// the making (engine/temp_registry.h) and then end the process by the same signal, so that the shell
// sees the usual status (130 for Ctrl-C) and no partial output or scratch file is left.
#pragma once

namespace trellion {

// Installs the handlers and ignores SIGXFSZ (writes beyond the file-size limit then fail with
// EFBIG). Call once, before the first job starts.
void InstallInterruptCleanup();

// Ends the process as SIGPIPE does, after the same cleanup, when a reader of our output went away
// (a write failed with EPIPE on a thread where the signal was blocked). Returns only when SIGPIPE
// is ignored: the failed write is then an error like any other, for the caller to report.
void EndAsByBrokenPipe();

} // namespace trellion
