// Where an output goes: the sink interface and its two kinds for finished outputs.
//
// A sink is opened when there is something to write and committed when the output is complete.
// ReplacingSink writes beside the target and replaces it only then, so an unfinished output never
// takes the place of an earlier one; StreamSink writes straight to a file already open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace trellion {

class OutputFile;
class ReplacingOutput;

// Where an output goes: opened when there is something to write, committed when complete.
class OutputSink {
public:
  virtual ~OutputSink();
  // The file to write to; throws FileError.
  virtual OutputFile& open() = 0;
  // Makes the written output final; throws FileError.
  virtual void commit() = 0;
};

// An output that replaces the file at a path when committed (see ReplacingOutput).
class ReplacingSink : public OutputSink {
public:
  // `mayReplace`, when given, is asked at commit() if a file has appeared at the path since the run
  // found none there (another run writing the same output): the new version replaces it only on
  // true; otherwise it is dropped and commit() throws OutputNotReplaced.
  explicit ReplacingSink(std::string path, std::function<bool()> mayReplace = {});
  ~ReplacingSink() override;
  OutputFile& open() override;
  // Replaces the target, then syncs its directory: a failed sync leaves the output in place and is
  // only noted (folderSyncError()), for the caller to report naming the directory.
  void commit() override;
  // The errno of the directory's failed sync after commit(); 0 when it was synced.
  int folderSyncError() const { return folderSyncError_; }
  // The directory whose entry the commit changed.
  std::string directory() const;

private:
  std::string path_;
  int folderSyncError_ = 0;
  std::function<bool()> mayReplace_;
  std::unique_ptr<ReplacingOutput> output_;
};

// Thrown by ReplacingSink::commit() when the file that appeared at its path was kept.
struct OutputNotReplaced {};

// An output kept in memory, for a file sorted away from the thread that writes the files.
class MemorySink : public OutputSink {
public:
  // Appends the output to `bytes`, which must outlive the sink; `name` names it in errors. An output
  // that would pass `limit` bytes throws OutputOverLimit.
  MemorySink(std::string& bytes, std::string name, std::size_t limit = SIZE_MAX);
  ~MemorySink() override;
  OutputFile& open() override;
  void commit() override;
  // True once the output is complete.
  bool committed() const { return committed_; }

private:
  std::unique_ptr<OutputFile> file_;
  bool committed_ = false;
};

// An output written straight to an open file (standard output in filter mode).
class StreamSink : public OutputSink {
public:
  explicit StreamSink(OutputFile& file) : file_(file) {}
  OutputFile& open() override { return file_; }
  void commit() override;

private:
  OutputFile& file_;
};

} // namespace trellion
