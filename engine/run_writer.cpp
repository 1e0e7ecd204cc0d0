/*
 * Writes sorted runs into existing temporary files, either on the calling thread or through a ring
 * of fixed-size blocks that a pool worker writes in order. For each file the caller calls begin,
 * writes lines, then end, and calls finish once at the close. handOver queues the filled block and
 * waits while all blocks are queued. The worker stores its failure, which the caller's next
 * handOver or finish rethrows. RunSink opens its file on first use.
 */
#include "engine/run_writer.h"

#include "base/file_error.h"
#include "engine/sorted_buffer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace trellion {

void writeRun(OutputFile& out, const SortedBuffer& sorted) {
  sorted.forEach([&](std::string_view text) {
    out.write(text);
    out.write("\n");
  });
}

RunWriter::RunWriter(WorkPool* pool, unsigned threads) {
  // With fewer than two threads worker_ stays unjoinable, and every block is then written by
  // process on this thread.
  if (threads >= 2)
    worker_ = StartTask(pool, [this] { loop(); });
}

RunWriter::~RunWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that loop's wait predicate sees it; loop then returns without writing
    // the blocks still queued.
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

void RunWriter::begin(const std::string& path) {
  Block& block = blocks_[filling_];
  block.path = path;
  block.opens = true;
}

void RunWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    Block& block = blocks_[filling_];
    if (!block.data)
      block.data.reset(new char[kBlockSize]);
    const std::size_t n = std::min(bytes.size(), kBlockSize - block.used);
    std::memcpy(block.data.get() + block.used, bytes.data(), n);
    block.used += n;
    bytes.remove_prefix(n);
    if (block.used == kBlockSize)
      handOver(false);
  }
}

void RunWriter::finish() {
  if (!worker_.joinable())
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.notify_all();
  // Wakes the worker in case a block was queued without a notify, since handOver notifies only for
  // two queued blocks or a closing one.
  done_.wait(lock, [this] { return queued_ == 0 || failure_; });
  if (failure_)
    std::rethrow_exception(failure_);
}

void RunWriter::handOver(bool closes) {
  Block& block = blocks_[filling_];
  block.closes = closes;
  if (!worker_.joinable()) {
    process(block);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (failure_)
    std::rethrow_exception(failure_);
  ++queued_;
  // Woken for two blocks at a time (or a file's last): half the wake-ups, as many writes.
  if (queued_ >= 2 || closes)
    wake_.notify_all();
  // Waits while all four blocks are queued. For example, with head_ 1 and queued_ 3 after the
  // wait, filling_ becomes (1+3)%4 = 0, the slot after the newest queued block.
  done_.wait(lock, [this] { return queued_ < kBlocks || failure_; });
  if (failure_)
    std::rethrow_exception(failure_);
  filling_ = (head_ + queued_) % kBlocks;
}

void RunWriter::process(Block& block) {
  if (block.opens) {
    block.opens = false;
    // Never created here: the file exists, and one removed by the interrupt handler in the
    // meantime must stay removed.
    int fd = ::open(block.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
      throw FileError(block.path, errno, "open");
    file_ = OutputFile(fd, block.path, true, 0); // unbuffered: the blocks are the buffer
  }
  // Resetting used lets this block be filled again once the worker moves past it.
  std::size_t used = std::exchange(block.used, 0);
  file_.write(std::string_view(block.data.get(), used));
  if (block.closes)
    file_.close(false);
}

void RunWriter::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (queued_ > 0 && !failure_); });
    if (stop_)
      return;
    Block& block = blocks_[head_];
    // Writes without the lock so that the caller can fill and queue other blocks meanwhile.
    lock.unlock();
    std::exception_ptr failure;
    try {
      process(block);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure)
      failure_ = failure;
    head_ = (head_ + 1) % kBlocks;
    --queued_;
    done_.notify_all();
  }
}

OutputFile& RunSink::open() {
  // Opened on the first call only; later calls return the same file.
  if (!open_) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | (create_ ? O_CREAT : 0), 0600);
    if (fd < 0)
      throw FileError(path_, errno, "open");
    file_ = OutputFile(fd, path_, true, kRunWriteBlock);
    open_ = true;
  }
  return file_;
}

} // namespace trellion
