/*
 * Counts each file's result in a RunSummary and reports it to the host, asks the overwrite
 * question, and turns a finished summary into the program's exit status.
 */
#include "engine/run_status.h"

#include "base/exit_status.h"
#include "base/host.h"
#include "engine/sort_engine.h"
#include "res/strings.h"

namespace trellion {

bool NoteFileResult(RunSummary& summary, Host& host, FileResult result, const std::string& input,
                    const std::string& output, const FileCounts& counts) {
  // Written, Skipped and Failed each raise one counter. Cancelled returns before fileDone, so the
  // host hears nothing of an abandoned file.
  switch (result) {
  case FileResult::Written:
    ++summary.written;
    host.message(std::string(LoadString(IDS_SORTED_WRITTEN)) + output);
    break;
  case FileResult::Skipped:
    ++summary.skipped;
    break;
  case FileResult::Failed:
    ++summary.failed;
    break;
  case FileResult::Cancelled:
    summary.cancelled = true;
    return false;
  }
  using Status = FileOutcome::Status;
  // Only Written, Skipped or Failed get here, so the last branch stands for Failed alone.
  Status status = result == FileResult::Written   ? Status::Written
                  : result == FileResult::Skipped ? Status::Skipped
                                                  : Status::Failed;
  host.fileDone({input, output, status, counts});
  // This is false only when an earlier file already set cancelled.
  return !summary.cancelled;
}

Host::Answer AskReplace(Host& host, const std::string& output) {
  return host.askYesNoCancel(FormatString(IDS_OVERWRITE_QUESTION, output));
}

void NoteLateCancel(RunSummary& summary, const Host& host) {
  // Only ever sets the flag: a cancel already noted is never cleared.
  summary.cancelled = summary.cancelled || host.cancelRequested();
}

int ExitStatusOf(const RunSummary& summary, int errorsReported) {
  bool clean = summary.skipped == 0 && summary.failed == 0 && !summary.cancelled && !summary.refused &&
               errorsReported == 0;
  return clean ? kExitWritten : kExitNotWritten;
}

} // namespace trellion
