#include "engine/output_writer.h"

#include "engine/fileio.h"

#include <csignal>
#include <exception>
#include <pthread.h>
#include <system_error>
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
  if (stateless(settings_) && std::thread::hardware_concurrency() >= 2) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
      worker_ = std::thread([this] { workerLoop(); });
    } catch (const std::system_error&) {
      // No thread to be had (memory or process limits): format on the calling thread.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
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
    wake_.wait(lock, [this] { return stop_ || workerTask_ != nullptr; });
    if (workerTask_ == nullptr)
      return;
    Batch* task = workerTask_;
    lock.unlock();
    // An exception (out of memory) must not end the thread: it is handed to the caller.
    std::exception_ptr failure;
    try {
      format(*task, record, scratch);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    workerFailure_ = failure;
    workerTask_ = nullptr;
    wake_.notify_all();
  }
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
}

void OutputWriter::add(std::string_view line) {
  filling_->input.append(line);
  filling_->ends.push_back(filling_->input.size());
  if (filling_->input.size() >= settings_.batchBytes)
    dispatch();
}

// Hands the full batch to the worker when it is free; otherwise formats it here and writes the
// worker's batch, then this one.
void OutputWriter::dispatch() {
  Batch* batch = filling_;
  if (batch->ends.empty())
    return;
  if (worker_.joinable() && atWorker_ == nullptr) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      workerTask_ = batch;
    }
    wake_.notify_all();
    atWorker_ = batch;
    filling_ = spare_;
    spare_ = nullptr;
    return;
  }
  format(*batch, record_, scratch_);
  writeWorkerBatch();
  write(*batch);
}

void OutputWriter::finish() {
  dispatch();
  writeWorkerBatch();
}

// Waits for the batch the worker formats, if any, and writes it.
void OutputWriter::writeWorkerBatch() {
  if (!atWorker_)
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return workerTask_ == nullptr; });
  std::exception_ptr failure = std::exchange(workerFailure_, nullptr);
  lock.unlock();
  Batch* batch = atWorker_;
  spare_ = atWorker_;
  atWorker_ = nullptr;
  if (failure)
    std::rethrow_exception(failure);
  write(*batch);
}

} // namespace trellion
