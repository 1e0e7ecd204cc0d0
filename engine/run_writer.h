// Writing run files: the sorted lines of one chunk, each exactly as read and ended by LF.
//
// While a large file is sorted, RunWriter writes each chunk's run on a second thread so that reading
// and sorting the next chunk overlaps the writing; RunSink writes the run that a merge pass makes.
// Run files are TempFiles, created and removed on the calling thread only (the interrupt cleanup
// runs there): the writers here open them, never create them off that thread.
#pragma once

#include "engine/fileio.h"
#include "engine/output_sink.h"
#include "engine/work_pool.h"

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace trellion {

class SortedBuffer;

// The write block of run files.
constexpr std::size_t kRunWriteBlock = 64 << 10;

// Writes plain records (a run file) through a buffered file: each line exactly as read, then LF.
void writeRun(OutputFile& out, const SortedBuffer& sorted);

// Writes run files on a second thread: the calling thread fills blocks and hands them over, the
// second thread writes them in order, so that reading and sorting the next chunk overlaps writing
// this one. Without a second thread the calling thread writes each block as it fills. The first
// error is thrown by the next call that hands over or waits; the blocks after it are dropped.
class RunWriter {
public:
  // Writes on a worker of `pool` when `threads` is at least 2 and one is to be had.
  RunWriter(WorkPool* pool, unsigned threads);
  // Stops the second thread; what it has not written yet is dropped.
  ~RunWriter();
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // Starts writing the run file at `path` (an existing TempFile), from its beginning.
  void begin(const std::string& path);
  // Writes `bytes` to the current run file.
  void write(std::string_view bytes);
  // Writes a line and LF.
  void writeLine(std::string_view line) {
    Block& block = blocks_[filling_];
    if (block.data && line.size() < kBlockSize - block.used) {
      std::memcpy(block.data.get() + block.used, line.data(), line.size());
      block.used += line.size();
      block.data[block.used++] = '\n'; // the check above leaves room for it
      return;
    }
    write(line);
    write("\n");
  }
  // Ends the run file: what is left is written and the file closed.
  void end() { handOver(true); }
  // Waits until every run file is written and closed.
  void finish();

private:
  static constexpr std::size_t kBlocks = 4, kBlockSize = 32 << 10;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t used = 0;
    std::string path;    // the file this block begins, when `opens`
    bool opens = false;  // the first block of a file
    bool closes = false; // the last block of a file
  };

  // Hands the block being filled to the thread that writes (or writes it, without one).
  void handOver(bool closes);
  // Writes one block on the thread that writes.
  void process(Block& block);
  // The second thread: writes the blocks handed over, in order, until stopped.
  void loop();

  Block blocks_[kBlocks];
  std::size_t filling_ = 0; // the block being filled by the calling thread
  OutputFile file_;         // the run file being written, on the thread that writes
  WorkPool::Handle worker_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::size_t head_ = 0;   // the oldest block handed over
  std::size_t queued_ = 0; // blocks handed over and not yet written
  std::exception_ptr failure_;
  bool stop_ = false;
};

// A sink that writes a run file, created unless `create` is false. Off the calling thread it must be
// false (the file is a TempFile's): a file that the interrupt handler removed meanwhile must not
// come back.
class RunSink : public OutputSink {
public:
  explicit RunSink(const std::string& path, bool create = true) : path_(path), create_(create) {}
  OutputFile& open() override;
  void commit() override { file_.close(false); }

private:
  std::string path_;
  bool create_;
  OutputFile file_;
  bool open_ = false;
};

} // namespace trellion
