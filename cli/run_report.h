// The run report (--report): one JSON object per line, as JSON Lines. Each input the run took up
// gives one record when it is done, in input order:
//   {"input": "...", "output": "...", "status": "written"|"skipped"|"failed", "message": "...",
//    "lines_read": N, "lines_written": N, "bytes_in": N, "bytes_out": N, "seconds": X}
// and the run ends with one record of totals:
//   {"total": true, "files": N, "written": N, "skipped": N, "failed": N, "lines_read": N,
//    "lines_written": N, "bytes_in": N, "bytes_out": N, "seconds": X, "exit_status": N}
// The counts are what the run itself read and wrote (lines end at CR LF, CR or LF, and a last line
// without one counts); a file's "seconds" is the time spent on it (files sorted at once overlap),
// the totals' the run's. Every record is written as it is made, in one write: a run that is
// interrupted by a signal leaves the records of the files it finished and the totals so far, with
// the status the signal gives (128 + its number). Bytes of a path that are not UTF-8 are written as
// \u00XX escapes of their byte values.
#pragma once

#include "base/host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <time.h>

namespace trellion {

class RunReport {
public:
  // Writes to the open descriptor `fd` (not closed here); `name` names it in errors. The totals
  // are written by the interrupt cleanup too, until close().
  RunReport(int fd, std::string name);
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Writes the record of one input; `message` is what was said about it (empty when nothing).
  void file(const FileOutcome& outcome, const std::string& message);
  // Writes the totals with the run's exit status.
  void close(int exitStatus);

  // The errno of the first write that failed (0: none).
  int error() const { return error_; }
  const std::string& name() const { return name_; }

private:
  void put(std::string_view line);
  // Prepares the totals so far for a signal to write.
  void prepareInterrupted();
  std::string totals() const;

  int fd_;
  std::string name_;
  int error_ = 0;
  bool closed_ = false;
  timespec start_{};
  std::uint64_t files_ = 0, written_ = 0, skipped_ = 0, failed_ = 0;
  std::uint64_t linesRead_ = 0, linesWritten_ = 0, bytesIn_ = 0, bytesOut_ = 0;
};

// A JSON string literal of `text`, quotes included.
std::string JsonString(std::string_view text);

} // namespace trellion
