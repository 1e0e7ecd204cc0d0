#include "engine/output_writer.h"

#include "engine/fileio.h"
#include "engine/quiet_thread.h"

#include <exception>
#include <utility>

namespace trellion {

// True when formatting a line depends on nothing but the line.
static bool stateless(const OutputSettings& settings) {
  for (const auto& item : *settings.items)
    if (item->expression)
      return false;
  return true;
}

OutputWriter::OutputWriter(const OutputSettings& settings, OutputFile& out) : settings_(settings), out_(out) {
  columnsNeeded_ = ColumnsNeeded(*settings_.items);
  if (stateless(settings_))
    plainItems_ = settings_.items;
  // Without a second thread (none to be had) the calling thread formats and writes.
  if (plainItems_ && std::thread::hardware_concurrency() >= 2)
    worker_ = StartQuietThread([this] { workerLoop(); });
}

OutputWriter::~OutputWriter() {
  if (!worker_.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void OutputWriter::workerLoop() {
  LineRecord record;
  std::string scratch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (queued_ > 0 && !failed_); });
    if (stop_)
      return; // batches still queued are dropped: the output is being abandoned
    Batch& batch = batches_[head_];
    lock.unlock();
    // An exception (a write error, out of memory) must not end the thread: it goes to the caller.
    std::exception_ptr failure;
    try {
      if (!batch.formatted)
        format(batch, record, scratch);
      write(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure) {
      workerFailure_ = failure;
      failed_ = true;
    } else {
      head_ = (head_ + 1) % kBatches;
      --queued_;
    }
    done_.notify_all();
  }
}

// Gives back the room a long line left in `text` once it is more than a few batches' worth, so
// that memory after several long lines is that of the longest, not of all of them.
static void releaseLongLine(std::string& text, std::size_t batchBytes) {
  if (text.capacity() > 4 * batchBytes && text.size() <= batchBytes)
    std::string(text).swap(text);
}

void OutputWriter::rethrowWorkerFailure() {
  if (workerFailure_)
    std::rethrow_exception(workerFailure_);
}

void OutputWriter::format(Batch& batch, LineRecord& record, std::string& scratch) const {
  batch.output.clear();
  batch.firstLine.clear();
  std::size_t lastStart = 0, lastLength = 0;
  bool first = true;
  std::size_t begin = 0;
  for (std::size_t end : batch.ends) {
    std::string_view line(batch.input.data() + begin, end - begin);
    begin = end;
    scratch.clear();
    if (settings_.wholeLines && settings_.items->empty()) {
      // Whole lines are written exactly as read: only the line end may change.
      scratch.append(line);
      scratch.append(settings_.lineEnd);
    } else {
      SplitColumns(line, settings_.quote, settings_.delimiter, record, columnsNeeded_);
      // Only items that search keep state between lines, and those are formatted on this thread.
      if (plainItems_)
        FormatLineWithoutSearch(scratch, *plainItems_, record, settings_.lineEnd);
      else
        FormatLine(scratch, *settings_.items, record, settings_.lineEnd);
    }
    if (first) {
      batch.firstLine = scratch;
      first = false;
    } else if (settings_.deleteDuplicates &&
               std::string_view(batch.output.data() + lastStart, lastLength) == scratch) {
      continue;
    }
    lastStart = batch.output.size();
    lastLength = scratch.size();
    batch.output += scratch;
  }
  batch.lastStart = lastStart;
  scratch.clear();
  releaseLongLine(scratch, settings_.batchBytes);
}

void OutputWriter::write(Batch& batch) {
  std::string_view text = batch.output;
  if (settings_.deleteDuplicates && anyWritten_ && batch.firstLine == lastWritten_)
    text.remove_prefix(batch.firstLine.size());
  if (!batch.output.empty()) {
    if (settings_.deleteDuplicates)
      lastWritten_.assign(batch.output, batch.lastStart, std::string::npos);
    anyWritten_ = true;
  }
  out_.write(text);
  batch.input.clear();
  batch.ends.clear();
  batch.output.clear();
  batch.firstLine.clear();
  for (std::string* text : {&batch.input, &batch.output, &batch.firstLine})
    releaseLongLine(*text, settings_.batchBytes);
  releaseLongLine(lastWritten_, settings_.batchBytes);
  batch.formatted = false;
}

void OutputWriter::add(std::string_view line) {
  Batch& batch = batches_[filling_];
  batch.input.append(line);
  batch.ends.push_back(batch.input.size());
  if (batch.input.size() >= settings_.batchBytes)
    dispatch();
}

// Hands the full batch to the second thread, formatted here first when that thread is two batches
// behind, and waits for a free batch to gather into. Without a second thread: formats and writes.
void OutputWriter::dispatch() {
  Batch& batch = batches_[filling_];
  if (batch.ends.empty())
    return;
  if (!worker_.joinable()) {
    format(batch, record_, scratch_);
    write(batch);
    return;
  }
  bool behind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rethrowWorkerFailure();
    behind = queued_ >= kBatches - 1;
  }
  if (behind) {
    format(batch, record_, scratch_);
    batch.formatted = true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ++queued_;
  wake_.notify_all();
  done_.wait(lock, [this] { return queued_ < kBatches || failed_; });
  rethrowWorkerFailure();
  filling_ = (head_ + queued_) % kBatches;
}

void OutputWriter::finish() {
  dispatch();
  if (!worker_.joinable())
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return queued_ == 0 || failed_; });
  rethrowWorkerFailure();
}

} // namespace trellion
