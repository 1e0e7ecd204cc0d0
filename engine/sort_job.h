// A job and its run: every selected file sorted and reshaped into its own output file.
//
// SortJob is the job record plus the file set; the wizard's sheet inherits it and the command line
// fills one. Run() carries out the job through a Host: it asks before overwriting, reports each
// file written ("Sorted file was written to :") and each file error, and shows progress.
//
// How a run uses the machine. The calling thread alone talks to the host and creates, renames and
// removes files. Small files go to the workers of files in flight (one per thread of the run),
// each sorted in memory within its share of the buffer; a file that does not fit its share, or
// finds no descriptor free beside the others, is sorted alone on the calling thread when its turn
// comes, after the workers have ended: it then has the run's threads and open files to itself and
// plans its merges within what is left. A failure away from the calling thread comes back with
// its file and is reported as that file's error (a want of memory, a file error); whatever no file
// took ends the run with an error, never the process. A file that runs out of memory with more
// than one thread is sorted again on one, so that what can be sorted does not depend on the
// thread count.
#pragma once

#include "base/host.h"
#include "engine/job.h"
#include "fileset/fileset.h"

#include <string>

namespace trellion {

class Host;
class InputFile;
class OutputFile;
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

class SortJob : public JobFields {
public:
  // Runs the job held in the fields with `skipLines` lines skipped per file.
  RunSummary Run(Host& host, int skipLines);

  // Splits m_fileSpec into the base directory (returned in `base`, ending in '/', or empty) and
  // the masks, gives an empty m_outputPath its default ("output/" beside the input directory) and
  // enumerates m_fileSet when it is empty. Returns the number of files.
  int PrepareFileSet(std::string& base, Host* host);

  // The output path of `input`, a path of the file set below `base` (as PrepareFileSet gave it).
  std::string OutputPathOf(const std::string& input, const std::string& base) const;

  // Sorts one stream into another with this job's settings (filter mode): `in` may be a pipe.
  // Returns true when the output was written; errors go to the host. `counts`, when given, is set
  // to what was read and written (counted when m_countLines is set).
  bool RunFilter(Host& host, InputFile& in, OutputFile& out, FileCounts* counts = nullptr);

  FileSet m_fileSet;

private:
  void runFiles(Host& host, int skipLines, RunSummary& summary);
};

// Creates the missing directories above the file `path`. Returns 1, or 0 when one cannot be made.
int CreateOutputDirectories(const std::string& path);
// The same, saying which directory could not be made and why (errno).
int CreateOutputDirectories(const std::string& path, std::string& failedDirectory, int& error);

} // namespace trellion
