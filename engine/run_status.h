// What a run did and what it means, the same for the command line and the wizard: the summary
// of a run's files, the one place that notes a file's result and the one overwrite question.
#pragma once

#include "base/host.h"

#include <string>

namespace trellion {

enum class FileResult;

// What a run did, for callers that need an exit status.
struct RunSummary {
  int written = 0;        // files written
  int skipped = 0;        // files not overwritten (answer No)
  int failed = 0;         // files not written because of an error or binary content
  bool cancelled = false; // the user answered Cancel, or asked the run to stop (Host::cancelRequested):
                          // the file in progress was abandoned and later files were not processed
  bool refused = false;   // a run was already in progress; nothing was done
};

// Counts a file's result in `summary` and reports a written file ("Sorted file was written to :").
// False when the run stops (the file was cancelled).
// Tells the host how the file ended (Host::fileDone), with what it read and wrote.
bool NoteFileResult(RunSummary& summary, Host& host, FileResult result, const std::string& input,
                    const std::string& output, const FileCounts& counts);

// Asks whether the existing file `output` may be replaced (the overwrite question).
Host::Answer AskReplace(Host& host, const std::string& output);

// A cancel asked for while the run was ending, after its last check, still makes a cancelled run:
// marks `summary` cancelled when `host` holds such a request.
void NoteLateCancel(RunSummary& summary, const Host& host);

// The program's exit status after a run: 0 when it wrote every file (none skipped, failed or
// cancelled, the run not refused) and `errorsReported` is 0; 1 otherwise.
int ExitStatusOf(const RunSummary& summary, int errorsReported);

} // namespace trellion
