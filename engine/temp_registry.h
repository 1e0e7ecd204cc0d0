// Files that exist only while a run needs them, kept in a table that a signal handler can read.
//
// Temporary outputs (written beside their target, then renamed over it) and run files are
// tracked from creation until they are renamed or removed. When the process is interrupted
// (SIGINT, SIGTERM, ...), the front end's handler calls RemoveTrackedTemporaryFiles so that no
// partial output or scratch file outlives the process. The table grows with the number of files (a
// large sort keeps one run file per chunk). Any thread may track and forget files; the handler
// reads the table without taking a lock.
#pragma once

namespace trellion {

// Notes `path` as a file to remove when the process is interrupted. False when memory is exhausted.
bool TrackTemporaryFile(const char* path) noexcept;

// Forgets `path` (after it was removed, or renamed into place).
void UntrackTemporaryFile(const char* path) noexcept;

// Removes every tracked file. Async-signal-safe: uses only atomics and unlink().
void RemoveTrackedTemporaryFiles() noexcept;

} // namespace trellion
