// The run report (--report): one JSON object per line, as JSON Lines. Each input the run took up
// gives one record when it is done, in the order the run finishes them (input order):
//   {"input": "...", "output": "...", "status": "written"|"skipped"|"failed", "message": "...",
//    "lines_read": N, "lines_written": N, "bytes_in": N, "bytes_out": N, "seconds": X}
// and the run ends with one record of totals:
//   {"total": true, "files": N, "written": N, "skipped": N, "failed": N, "lines_read": N,
//    "lines_written": N, "bytes_in": N, "bytes_out": N, "seconds": X, "exit_status": N}
// Lines count line ends (CR LF, CR or LF) and a last line without one. "seconds" is the time since
// the record before (the run's start for the first), so that the records add up to the run's time
// even when several files are sorted at once. Every record is flushed as it is written: a run that
// is interrupted leaves the records of the files it finished. Bytes of a path that are not UTF-8
// are written as \u00XX escapes of their byte values.
#pragma once

#include "base/host.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace trellion {

class RunReport {
public:
  explicit RunReport(std::ostream& out);

  // Writes the record of one input; `message` is what was said about it (empty when nothing).
  void file(const FileOutcome& outcome, const std::string& message);
  // Writes the totals with the run's exit status.
  void close(int exitStatus);

private:
  double lap();

  std::ostream& out_;
  std::chrono::steady_clock::time_point start_, last_;
  std::uint64_t files_ = 0, written_ = 0, skipped_ = 0, failed_ = 0;
  std::uint64_t linesRead_ = 0, linesWritten_ = 0, bytesIn_ = 0, bytesOut_ = 0;
};

// A JSON string literal of `text`, quotes included.
std::string JsonString(std::string_view text);

// The number of lines of the file `path` (0 when it cannot be read).
std::uint64_t CountLines(const std::string& path);

} // namespace trellion
