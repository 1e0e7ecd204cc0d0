// Files as the engine uses them: large-block reads and writes, errors as FileError.
//
//  - InputFile: an open file read in large blocks.
//  - OutputFile: a buffered writer on a file descriptor.
//  - ReplacingOutput: writes a new file beside its target and renames it over the target only when
//    complete, so a failure or a crash never leaves the target half-written.
//  - TempFile: a uniquely named scratch file in the temporary directory, removed when dropped.
//  - LineReader: reads a file back line by line (lines end at LF) through one block buffer.
#pragma once

#include "engine/big_buffer.h"
#include "engine/line_tally.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class InputFile {
public:
  // Opens `path` for reading; throws FileError.
  explicit InputFile(std::string path);
  // Adopts an open descriptor (not closed by this object when `owned` is false).
  InputFile(int fd, std::string name, bool owned);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file's size in bytes at opening (0 for a pipe).
  std::uint64_t size() const { return size_; }
  // Reads up to n bytes, fewer only at the end of the file; throws FileError.
  std::size_t read(char* buffer, std::size_t n);
  // True for a regular file (its size is known); false for a pipe or terminal.
  bool isRegular() const { return regular_; }
  // The bytes read so far.
  std::uint64_t bytesRead() const { return bytesRead_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

private:
  std::string path_;
  int fd_ = -1;
  bool owned_ = true;
  bool regular_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t bytesRead_ = 0;
};

// Thrown by an OutputFile writing to memory when the output would pass its limit.
struct OutputOverLimit {};

class OutputFile {
public:
  OutputFile() = default;
  // Writes to an open descriptor; `name` names it in errors. Takes ownership when `owned`.
  OutputFile(int fd, std::string name, bool owned, std::size_t bufferSize = 1 << 20);
  // Writes into `memory` (appended to; it must outlive the writer); `name` names it in errors.
  // A write that would take `memory` past `limit` bytes throws OutputOverLimit instead.
  OutputFile(std::string& memory, std::string name, std::size_t limit = SIZE_MAX);
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends bytes; throws FileError.
  void write(std::string_view bytes);
  // Writes out what is buffered; throws FileError.
  void flush();
  // Flushes, optionally fsyncs, and closes; throws FileError. Safe to call twice.
  void close(bool sync = false);
  // Closes the descriptor without writing what is buffered: 0, or the errno of a failed close.
  int closeDescriptor() noexcept;
  // Starts the disk writes of every `bytes` written as they come, so that a sync at the end waits
  // for the last of them only (a hint: failures are left to that sync).
  void startWritesEvery(std::size_t bytes) { writeBackEvery_ = bytes; }
  const std::string& name() const { return name_; }
  int fd() const { return fd_; }
  // Counts every byte written from now on into `tally` (null: no more); whoever writes text lines
  // counts their lines there too (WriteInForm).
  void countInto(LineTally* tally) { tally_ = tally; }
  LineTally* tally() const { return tally_; }

private:
  void put(const char* data, std::size_t n);
  void wrote(std::size_t n);

  int fd_ = -1;
  std::string* memory_ = nullptr; // the text written into instead of a descriptor
  std::size_t memoryLimit_ = SIZE_MAX;
  bool owned_ = false;
  std::string name_;
  std::unique_ptr<char[]> buffer_; // not value-initialised: every byte is written before it is read
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::size_t writeBackEvery_ = 0;  // 0: left to the system
  std::uint64_t written_ = 0;       // bytes written to the descriptor
  std::uint64_t writeBackFrom_ = 0; // the first byte whose disk write is not started
  LineTally* tally_ = nullptr;
};

// A new version of a file written beside it. commit() makes it the file at `target`; destroying an
// uncommitted one removes the temporary file and leaves the target as it was.
class ReplacingOutput {
public:
  // Creates the temporary file in the target's directory, writing through a buffer of
  // `bufferSize` bytes; throws FileError naming the target (ENOMEM when the file cannot be noted
  // for the interrupt cleanup: it is then removed at once).
  explicit ReplacingOutput(std::string target, std::size_t bufferSize = 256 << 10);
  ~ReplacingOutput();
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  OutputFile& file() { return file_; }
  // Flushes, fsyncs, gives the file the target's mode (or 0666 less the umask when new), renames
  // it over the target and fsyncs the directory (unless `syncFolder` is false: the caller then
  // syncs directory() itself). Throws FileError naming the target (after the rename when only the
  // directory's sync failed).
  void commit(bool syncFolder = true);
  // commit(), except that a file found at the target by then is never replaced: returns false and
  // leaves this version uncommitted (commit() may still replace the file, discard() drops it).
  // Atomic: two writers of the same new file cannot both succeed.
  bool commitIfAbsent(bool syncFolder = true);
  // The first half of a commit, for a caller that syncs many files at once: flushes and gives the
  // file its mode, leaving it open for syncWritten(). Throws FileError naming the target.
  void finishBytes();
  // Fsyncs and closes the file after finishBytes(); 0 or the errno of the failure, which the commit
  // then reports. Touches nothing but the descriptor: another thread may call it while the owner
  // waits.
  int syncWritten() noexcept;
  // The directory whose entry the commit changes.
  std::string directory() const;
  // Removes the temporary file now (idempotent).
  void discard();
  const std::string& target() const { return target_; }

private:
  void finishWriting();
  void syncDirectory();

  std::string target_;      // the path named in messages
  std::string destination_; // the file replaced: the target, or the file its symbolic link leads to
  std::string temp_;
  OutputFile file_;
  bool bytesFinished_ = false; // flushed and given its mode
  int syncError_ = -1;         // what syncWritten() gave; -1: not called
  bool written_ = false;       // flushed, synced and closed, ready to be renamed
  bool done_ = false;
};

// Fsyncs a directory, so that the renames in it last: 0, or the errno of a failed sync (none when
// the directory cannot be opened or its file system does not sync directories).
int SyncDirectory(const std::string& directory);

// A scratch file "SS......" in the temporary directory (TMPDIR or /tmp), removed when destroyed.
class TempFile {
public:
  // Creates the file; throws FileError naming "temporary file in <directory>" (ENOMEM when the
  // file cannot be noted for the interrupt cleanup: it is then removed at once).
  TempFile();
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // Removes the file now (idempotent).
  void remove();

private:
  std::string path_;
};

// The directory for scratch files: TMPDIR when set and not empty, otherwise /tmp. (Defined
// beside FileError, which names the scratch files in messages.)
std::string TemporaryDirectory();

// Reads a file line by line through one buffer. A line longer than the buffer grows it in place
// (its pages are moved, not copied), so reading a line of any length costs time in proportion to
// it and memory of about one copy of it.
class LineReader {
public:
  // Opens `path`; throws FileError. `blockSize` is the read size (lines may be longer).
  LineReader(const std::string& path, std::size_t blockSize);
  // The next line without its LF (a last line without LF counts); false at the end of the file.
  // The view is valid until the next call. Throws FileError.
  bool next(std::string_view& line);
  // Bytes consumed so far (line ends included).
  std::uint64_t consumed() const { return consumed_; }

private:
  bool fill();
  // Gives back the room a long line took.
  void shrink();

  InputFile file_;
  std::size_t blockSize_;
  BigBlock buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  std::uint64_t consumed_ = 0;
};

} // namespace trellion
