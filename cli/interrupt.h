// Interrupting a run: every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time signals, ...) removes the files the run has in
// the making (engine/temp_registry.h) and then end the process by the same signal, so that the shell
// sees the usual status (130 for Ctrl-C) and no partial output or scratch file is left.
#pragma once

namespace trellion {

// A note the cleanup writes before the process ends by `signalNumber` (the run report's totals);
// it may only make async-signal-safe calls. Null: none.
using InterruptNote = void (*)(int signalNumber);
void SetInterruptNote(InterruptNote note);

// Installs the handlers and ignores SIGXFSZ (writes beyond the file-size limit then fail with
// EFBIG). Call once, before the first job starts.
void InstallInterruptCleanup();

// For a program that starts threads it does not control (the desktop program: Qt starts its own).
// Call after InstallInterruptCleanup, before any other thread exists. Blocks the asynchronous
// signals that the cleanup handles (one ignored stays ignored; the faults a thread raises itself
// keep their handler) in the calling thread, so that every thread started later inherits the
// block, and returns a descriptor that becomes readable when one of them is pending. The main
// loop watches it and calls EndByPendingSignal: the cleanup then runs on the main thread between
// two steps of its work, never while it creates or renames a file. -1 when no descriptor is to be
// had: the handlers then stay as they are.
int InterruptsThroughDescriptor();

// Takes the signal pending on `descriptor`, removes the files in the making and ends the process
// by that signal. Returns when none is pending.
void EndByPendingSignal(int descriptor);

// Ends the process as SIGPIPE does, after the same cleanup, when a reader of our output went away
// (a write failed with EPIPE on a thread where the signal was blocked). Returns only when SIGPIPE
// is ignored: the failed write is then an error like any other, for the caller to report.
void EndAsByBrokenPipe();

} // namespace trellion
