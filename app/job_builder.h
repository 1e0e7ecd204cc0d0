// The job of a headless run: a script, then the options over it, then the defaults the command
// line adds (the file specification of FILES, the output format when none is given).
#pragma once

#include "app/options.h"
#include "engine/job.h"

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// What BuildJob made of the options.
struct JobBuild {
  std::string error;                 // a usage error (without "trellion: "); empty when fine
  std::vector<std::string> warnings; // things worth saying that do not stop the run
  bool filter = false;               // the only input is "-": standard input to standard output
  bool ok() const { return error.empty(); }
};

// Loads options.script into `job` (when given), then lets every given option override its field.
// FILES become the file specification (FileSpecOfInputs); a specification without any '/' is
// taken relative to the current directory ("./" put before it).
JobBuild BuildJob(const RunnerOptions& options, JobFields& job);

// The file specification that FILES stand for: a single directory means every file in it
// ("dir/*.*"); otherwise the arguments must share one directory and their names become one ';'
// list below it ("data/a.csv;b.csv"). Sets `error` and returns empty when they do not.
std::string FileSpecOfInputs(const std::vector<std::string>& inputs, std::string& error);

} // namespace trellion
