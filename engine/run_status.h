// What a finished run means, the same for the command line and the wizard.
#pragma once

namespace trellion {

class Host;
struct RunSummary;

// A cancel asked for while the run was ending, after its last check, still makes a cancelled run:
// marks `summary` cancelled when `host` holds such a request.
void NoteLateCancel(RunSummary& summary, const Host& host);

// The program's exit status after a run: 0 when it wrote every file (none skipped, failed or
// cancelled, the run not refused) and `errorsReported` is 0; 1 otherwise.
int ExitStatusOf(const RunSummary& summary, int errorsReported);

} // namespace trellion
