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
  // The file specifications to run the job for, one per directory of FILES (the job's own
  // m_fileSpec holds the first); a single one when the input comes from --files or the script.
  std::vector<std::string> fileSpecs;
  bool ok() const { return error.empty(); }
};

// Loads options.script into `job` (when given), then lets every given option override its field.
// FILES become the file specifications (FileSpecsOfInputs); a specification without any '/' is
// taken relative to the current directory ("./" put before it).
JobBuild BuildJob(const RunnerOptions& options, JobFields& job);

// The file specifications that FILES stand for, one per directory in the order the directories
// first appear: a directory given alone means every file in it ("dir/*.*"), and the files of one
// directory become one ';' list of names below it ("data/a.csv;b.csv"; a bare name is in ".").
std::vector<std::string> FileSpecsOfInputs(const std::vector<std::string>& inputs);

// `path` with "." and "dir/.." steps and repeated '/' taken out, for telling whether two output
// paths name the same file.
std::string NormalPath(const std::string& path);

} // namespace trellion
