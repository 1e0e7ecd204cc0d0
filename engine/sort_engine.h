// The engine of one run: sorting one file in memory or through temporary runs, and writing it out.
//
// A file that fits the buffer is split, sorted and formatted in one step (SortBuffer). A larger
// file is cut into chunks of the buffer size at their last line end; each chunk is sorted into a
// run file (written on a second thread while the next chunk is read and sorted), and the runs are
// merged k-way while the final pass formats the output. Up to the fan-in runs (256) are merged at
// once, each through a small read block; more runs are first merged in groups of 64, one group per
// thread at a time. Every step uses at most the settings' threads: sorting a buffer in parts, writing
// runs, merging groups and formatting the output; with 1 nothing runs beside the calling thread,
// and the number never changes the bytes written. Run files carry each line exactly as read.
// Records whose keys compare equal are ordered by their line bytes, so the output is the same
// whatever the buffer size; with no usable keys the input order is kept: the same order as
// merging each new run into the ones before it, two at a time.
//
// The leading lines of a file (skipped ones, then header lines written first) end at CR, LF or CR
// LF like any line. The output's line end is the file's first one (LF when it has none).
//
// The output goes to a temporary file beside the target and replaces it only when complete. A file
// error or a want of memory ends the file (reported once through the host); binary content refuses
// the whole file; a file without a line to sort gives an empty output. Run files live in the
// temporary directory and are removed whatever happens.
#pragma once

#include "base/host.h"
#include "engine/chunk_reader.h"
#include "engine/code_page.h"
#include "engine/format.h"
#include "engine/job.h"
#include "engine/keys.h"
#include "engine/output_sink.h"
#include "engine/parallel.h"
#include "engine/run_settings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trellion {

class Host;
class InputFile;
struct FileError;
class OutputFile;
class Progress;
class SortedBuffer;
class TempFile;

// The result of processing one file. Cancelled: the user asked to stop the run; the file was
// abandoned, leaving nothing of its own behind.
enum class FileResult { Written, Skipped, Failed, Cancelled };

class CSortEngine {
public:
  // An engine of the run with `settings`, reporting to `host`; compiles the output items.
  CSortEngine(Host& host, const RunSettings& settings);
  ~CSortEngine();

  // Sorts `input` into `output`, saying why nothing was written. Errors, binary content and a want
  // of memory are reported, and end this file only. The directories made for the output are
  // appended to `madeDirs` when given.
  FileResult Process(const std::string& input, const std::string& output, Progress* progress,
                     std::vector<std::string>* madeDirs = nullptr);
  // Sorts `input` into `bytes` in memory, reporting to the host as Process does, for a file sorted
  // in one piece (one of several files in flight). Returns false, having reported nothing, when the
  // file is not a regular file of at most `largest` bytes, turns out larger than the buffer, makes
  // an output of more than `largest` bytes, or cannot be opened for want of a descriptor; otherwise
  // true, with `result` set.
  bool ProcessInMemory(const std::string& input, std::string& bytes, std::uint64_t largest,
                       Progress* progress, FileResult& result);
  // The same over an open input and a sink.
  FileResult ProcessStream(InputFile& input, OutputSink& sink, Progress* progress);

  // What the last file processed read and wrote, when the run counts lines.
  const FileCounts& counts() const { return counts_; }
  const RunSettings& settings() const { return settings_; }

  // Sorts buffer[0..length) into the sink, formatted after the header lines (duplicates dropped
  // when the settings say so), leaving the commit to the caller. Returns 1 when written (empty when
  // the buffer holds no line), 0 for binary content (the message is shown).
  int SortBuffer(OutputSink& sink, const char* buffer, std::size_t length);

  int m_progressClosed = 1;

private:
  FileResult processStream(InputFile& input, OutputSink& sink, Progress* progress);
  FileResult sortLargeFile(OutputSink& sink, ChunkReader& reader, Progress* progress);
  // Writes the lines of `sorted` (made of `length` bytes) into the sink, formatted after the
  // header lines, leaving the commit to the caller. `shareRanges`: ranges of the merge may be formatted side
  // by side (each line is then copied into a batch, so not for a buffer that holds a line longer than a
  // batch).
  void writeSorted(OutputSink& sink, const SortedBuffer& sorted, std::size_t length, bool shareRanges);
  // Writes the file's byte-order mark and the kept header lines, formatted with the current items
  // and line end.
  void writeHeader(OutputFile& out);
  // `error`, naming `input` too when it is about scratch files (which only the input explains).
  static FileError aboutThisInput(const FileError& error, const std::string& input);
  // Reports that the file could not be sorted for want of memory.
  void reportNoMemory();
  // The same, or only notes it when a retry on one thread is to come (Process).
  void noMemory();
  // Merges the runs into the formatted output, after passes that merge groups of them while they
  // are too many for one merge; removes the runs.
  void mergeToOutput(std::vector<TempFile>& runs, OutputSink& sink, Progress* progress,
                     std::uint64_t deferredProgress);
  // How outputs are written with the current items and line end.
  struct OutputSettings outputSettings(bool deleteDuplicates);

  Host& host_;
  const RunSettings settings_;
  unsigned threads_; // the settings' threads, or 1 for a file tried again on one
  // The run's pool when this engine shares its work out (threads_ of 2 or more), otherwise none.
  WorkPool* pool() const { return threads_ >= 2 ? settings_.pool.get() : nullptr; }
  OutputItems outputItems_;             // compiled once; a search keeps scratch state
  std::string lineEnd_ = "\n";          // the line end of the current output
  std::vector<std::string> header_;     // the header lines of the current file, without line ends
  std::string fileLineEnd_;             // the first line end of the file's leading lines; empty: none
  LongestLine longestLine_;             // the longest line read on past a chunk in the current file
  TextForm fileForm_ = TextForm::Bytes; // the form the current file is read and written in
  std::string fileMark_;                // its mark, written again at the output's start
  EncodingChoice encoding_ = EncodingChoice::Automatic;
  std::unique_ptr<CodePage> codePage_; // the job's code page, when it names one
  bool inMemoryOnly_ = false;          // a file larger than the buffer is refused (ProcessInMemory)
  bool deferNoMemory_ = false;         // a want of memory is only noted: the file is tried again
  bool noMemoryDeferred_ = false;      // noted so
  FileCounts counts_;
  LineTally readTally_, writeTally_; // of the file being processed
};

} // namespace trellion
