// The job of a headless run: a script, then the options over it, then the defaults the command
// line adds (the file specification of FILES, the output format when none is given).
#pragma once

#include "app/options.h"
#include "engine/job.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// One directory's share of the input: the masks walked there and the files named in it.
struct InputGroup {
  // The file list whose walk yields the masks' files: the directory, '/', then the masks as
  // one ';' list ("data/*.csv;*.tsv"); the directory and '/' alone when only files are named.
  std::string fileSpec;
  // Files named by FILES, each meaning exactly itself whatever its name holds: the directory, '/',
  // the name; in the order given, each once.
  std::vector<std::string> files;

  // The group as one file list in the mask language, each named file a mask that matches
  // exactly its name (ExactNameMask): what a script saves, and what messages name.
  std::string spec() const;
};

// What BuildJob made of the options.
struct JobBuild {
  std::string error;                 // a usage error (without "trellion: "); empty when fine
  std::vector<std::string> warnings; // things worth saying that do not stop the run
  bool filter = false;               // the only input is "-": standard input to standard output
  // The input to run the job for, one group per directory of FILES (the job's own m_fileSpec holds
  // the first group's spec()); a single group of masks when the input comes from --files or the
  // script.
  std::vector<InputGroup> groups;
  bool ok() const { return error.empty(); }
};

// Loads options.script into `job` (when given), then lets every given option override its field.
// FILES become the file specifications (FileSpecsOfInputs); a specification without any '/' is
// taken relative to the current directory ("./" put before it).
// A list of files (--files-from) is read from its file, or from `in` when it is "-"; its names join
// FILES as named files (never masks).
JobBuild BuildJob(const RunnerOptions& options, JobFields& job, std::istream& in = std::cin);

// The groups that FILES stand for, one per directory in the order the directories first appear.
// An argument that names an existing file (not a directory) is that file; a directory given alone
// means every file in it ("dir/*.*", a group of its own); any other argument is a mask, and the
// masks of one directory become one ';' list below it ("data/*.csv;*.tsv"; a bare name is in ".").
// The names of `listed` (a file list) follow FILES, each a file whatever it is.
std::vector<InputGroup> GroupInputs(const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& listed = {});

// The spec() of each of GroupInputs(inputs).
std::vector<std::string> FileSpecsOfInputs(const std::vector<std::string>& inputs);

// `spec` with its directory part (up to its last '/') rid of repeated '/' and "." steps, so that
// "a//*.csv" and "a/./*.csv" are "a/*.csv", whose default output is "output/" beside a/, not in it.
// A file list whose masks carry directories of their own (a ';' before the last '/') is kept.
std::string NormalSpecDirectory(const std::string& spec);

// `path` with "." and "dir/.." steps and repeated '/' taken out, for telling whether two output
// paths name the same file.
std::string NormalPath(const std::string& path);

} // namespace trellion
