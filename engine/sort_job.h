// A job and its run: every selected file sorted and reshaped into its own output file.
//
// SortJob is the job record plus the file set; the wizard's sheet inherits it and the command line
// fills one. Run() carries out the job through a Host: it asks before overwriting, reports each
// file written ("Sorted file was written to :") and each file error, and shows progress.
//
// How a run uses the machine. Run() builds the run's settings once (run_settings.h): the job's
// fields, the thread count and the buffer size, the keys parsed, and the run's pool of workers
// (work_pool.h); every engine of the run reads them and none changes them. Everything done beside
// the calling thread is a task of that one pool, so the run never has more threads than it was
// given beside the calling thread, whatever its steps. The calling thread alone talks to the host
// and creates, renames and removes files.
//
// Small files go to files in flight (one task per thread), each sorted in memory within its share
// of the buffer; files in flight hands them back in order (FilesInFlight::next), and Run() notes
// each result, so that the summary and "Sorted file was written to :" have one place. A file that
// does not fit its share, or finds no descriptor free beside the others, is handed back to be
// sorted alone on the calling thread, with the workers paused: it then has the run's threads and
// open files to itself and plans its merges within what is left.
//
// Within one file, a step's parallel work is a group of tasks (task_group.h) whose first failure
// comes back to the thread that waits for them; the output writer and the run writer keep a ring of
// batches served by tasks of the pool.
//
// The memory is the buffer's: files in flight share it, and a file's output that would outgrow its
// share sends the file to be sorted alone; the output writer's batches hold about their size of
// formatted lines whatever the format (a batch that grows further is written out as it is
// formatted, in its turn).
//
// A failure away from the calling thread comes back with its file and is reported as that file's
// error (a want of memory, a file error); whatever no file took ends the run with an error, never
// the process. A file that runs out of memory with more than one thread is sorted again on one, so
// that what can be sorted does not depend on the thread count. Directories made for outputs that
// were never written are removed at the run's end.
#pragma once

#include "base/host.h"
#include "engine/job.h"
#include "engine/parallel.h"
#include "engine/run_settings.h"
#include "engine/run_status.h"
#include "fileset/fileset.h"

#include <string>
#include <vector>

namespace trellion {

class Host;
class InputFile;
class OutputFile;
enum class FileResult;

class SortJob : public JobFields {
public:
  // Runs the job held in the fields. Directories made for outputs that were not written (a file
  // failed, the run was cancelled) are removed again at the end.
  RunSummary Run(Host& host, RunThreads threads = {});

  // Splits m_fileSpec into the base directory (returned in `base`, ending in '/', or empty) and
  // the masks, gives an empty m_outputPath its default ("output/" beside the input directory) and
  // enumerates m_fileSet when it is empty. Returns the number of files.
  int PrepareFileSet(std::string& base, Host* host);

  // The output path of `input`, a path of the file set below `base` (as PrepareFileSet gave it).
  std::string OutputPathOf(const std::string& input, const std::string& base) const;

  // Sorts one stream into another with this job's settings (filter mode): `in` may be a pipe.
  // Returns true when the output was written; errors go to the host. `counts`, when given, is set
  // to what was read and written (counted when m_countLines is set).
  bool RunFilter(Host& host, InputFile& in, OutputFile& out, RunThreads threads = {},
                 FileCounts* counts = nullptr);

  FileSet m_fileSet;

private:
  void runFiles(Host& host, const RunSettings& settings, RunSummary& summary,
                std::vector<std::string>& madeDirs);
};

} // namespace trellion
