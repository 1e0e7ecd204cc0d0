#include "engine/run_status.h"

#include "base/exit_status.h"
#include "base/host.h"
#include "engine/sort_job.h"

namespace trellion {

void NoteLateCancel(RunSummary& summary, const Host& host) {
  summary.cancelled = summary.cancelled || host.cancelRequested();
}

int ExitStatusOf(const RunSummary& summary, int errorsReported) {
  bool clean = summary.skipped == 0 && summary.failed == 0 && !summary.cancelled && !summary.refused &&
               errorsReported == 0;
  return clean ? kExitWritten : kExitNotWritten;
}

} // namespace trellion
