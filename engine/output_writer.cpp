#include "engine/output_writer.h"

#include "engine/fileio.h"
#include "engine/parallel.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace trellion {

// True when formatting a line depends on nothing but the line.
static bool stateless(const OutputSettings& settings) {
  for (const auto& item : *settings.items)
    if (item->expression)
      return false;
  return true;
}

// The batches of a writer whose items keep no state: one per helper formatting, one being
// gathered, and one more so that the calling thread rarely waits.
static std::size_t batchesFor(unsigned threads) {
  return threads >= 2 ? std::min(threads, kMaxParallel) + 1 : 1;
}

std::size_t OutputBatchBytes(std::size_t budget, unsigned threads) {
  // Together about three sixteenths of the buffer and at most 3 MiB, however many threads share
  // them: more threads make the batches smaller, not more memory.
  const std::size_t together = std::min<std::size_t>(budget * 3 / 16, 3 << 20);
  return std::clamp<std::size_t>(together / batchesFor(threads), 8 << 10, 1 << 20);
}

OutputWriter::OutputWriter(const OutputSettings& settings, OutputFile& out) : settings_(settings), out_(out) {
  columnsNeeded_ = ColumnsNeeded(*settings_.items);
  if (stateless(settings_))
    plainItems_ = settings_.items;
  const std::size_t batches = plainItems_ ? batchesFor(settings_.threads) : 1;
  batches_.resize(batches);
  // Without helpers (none to be had) the calling thread formats and writes. Room for them first: a
  // started thread is never dropped joinable by a failed push_back.
  workers_.reserve(batches > 2 ? batches - 2 : 0);
  for (std::size_t i = 0; i + 2 < batches; ++i) {
    WorkPool::Handle helper = StartTask(settings_.pool, [this] { workerLoop(); });
    if (!helper.joinable())
      break;
    workers_.push_back(std::move(helper));
  }
}

OutputWriter::~OutputWriter() {
  if (workers_.empty())
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  done_.notify_all(); // a helper waiting for its batch's turn to spill
  for (WorkPool::Handle& helper : workers_)
    helper.join();
}

namespace {
// Thrown out of a batch's formatting when its output is abandoned meanwhile (another thread's
// failure, or the writer's end): the failure that caused it is the one passed on.
struct Abandoned {};
} // namespace

void OutputWriter::workerLoop() {
  LineRecord record;
  std::string scratch;
  const std::size_t ring = batches_.size();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] {
      return stop_ || (!failed_ && (unformatted_ > 0 ||
                                    (!writing_ && queued_ > 0 && batches_[head_].state == Batch::Formatted)));
    });
    if (stop_)
      return; // batches still queued are dropped: the output is being abandoned
    if (unformatted_ > 0) {
      std::size_t i = head_;
      while (batches_[i].state != Batch::Queued)
        i = (i + 1) % ring;
      Batch& batch = batches_[i];
      batch.state = Batch::Formatting;
      --unformatted_;
      lock.unlock();
      // An exception (out of memory) must not end the thread: it goes to the caller.
      std::exception_ptr failure;
      bool abandoned = false;
      try {
        format(batch, record, scratch, false);
      } catch (const Abandoned&) {
        abandoned = true;
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (batch.spilled)
        writing_ = false; // this thread was the writer since the batch spilled
      if (failure || abandoned) {
        if (!workerFailure_ && failure)
          workerFailure_ = failure;
        failed_ = failed_ || failure;
        done_.notify_all();
        continue;
      }
      batch.state = Batch::Formatted;
    }
    writeReady(lock);
  }
}

void OutputWriter::writeReady(std::unique_lock<std::mutex>& lock) {
  // Nothing more is written once the output is being abandoned.
  while (!stop_ && !writing_ && !failed_ && queued_ > 0 && batches_[head_].state == Batch::Formatted) {
    Batch& batch = batches_[head_];
    writing_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      write(batch);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    writing_ = false;
    if (failure) {
      workerFailure_ = failure;
      failed_ = true;
    } else {
      batch.state = Batch::Free;
      head_ = (head_ + 1) % batches_.size();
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

void OutputWriter::formatLine(std::string_view line, LineRecord& record, std::string& into) const {
  if (settings_.wholeLines && settings_.items->empty()) {
    // Whole lines are written exactly as read: only the line end may change.
    into.append(line);
    into.append(settings_.lineEnd);
    return;
  }
  FormatInCodePage(settings_.codePage, line, into, [&](std::string_view text, std::string& formatted) {
    SplitColumns(text, settings_.quote, settings_.delimiter, record, columnsNeeded_);
    // Only items that search keep state between lines, and those are formatted on this thread.
    if (plainItems_)
      FormatLineWithoutSearch(formatted, *plainItems_, record, settings_.lineEnd);
    else
      FormatLine(formatted, *settings_.items, record, settings_.lineEnd);
  });
}

void OutputWriter::format(Batch& batch, LineRecord& record, std::string& scratch, bool gathered) {
  batch.output.clear();
  batch.firstLine.clear();
  batch.spilled = false;
  std::size_t lastStart = 0, lastLength = 0;
  bool first = true;
  // A format may make many times its record of each line: past this much the formatted lines go
  // out before the batch is done, so that a batch holds about its size whatever the format.
  const std::size_t most = 2 * settings_.batchBytes;
  auto formatOne = [&](std::string_view line) {
    scratch.clear();
    formatLine(line, record, scratch);
    if (first) {
      batch.firstLine = scratch;
      first = false;
    } else if (settings_.deleteDuplicates) {
      // The line before it is in the batch, or the last one written when the batch spilled.
      const std::string_view previous = batch.output.empty()
                                            ? std::string_view(lastWritten_)
                                            : std::string_view(batch.output.data() + lastStart, lastLength);
      if (previous == scratch)
        return;
    }
    lastStart = batch.output.size();
    lastLength = scratch.size();
    batch.output += scratch;
    if (batch.output.size() >= most) {
      batch.lastStart = lastStart;
      spill(batch, gathered);
      lastStart = lastLength = 0;
    }
  };
  if (batch.source) {
    batch.source(formatOne);
  } else {
    std::size_t begin = 0;
    for (std::size_t end : batch.ends) {
      formatOne(std::string_view(batch.input.data() + begin, end - begin));
      begin = end;
    }
  }
  batch.lastStart = lastStart;
  scratch.clear();
  releaseLongLine(scratch, settings_.batchBytes);
}

void OutputWriter::spill(Batch& batch, bool gathered) {
  if (!batch.spilled) {
    if (!workers_.empty()) {
      // Its turn comes once the batches before it are written: for the one being gathered, all
      // those handed over; for one of the ring, those before it in the ring.
      const std::size_t at = static_cast<std::size_t>(&batch - batches_.data());
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        if (stop_ || failed_)
          throw Abandoned{};
        if (!writing_ && (gathered ? queued_ == 0 : head_ == at))
          break;
        // The batches before it that are formatted may be waiting for this very thread (the
        // helper that would write them): it writes them itself.
        if (!writing_ && queued_ > 0 && batches_[head_].state == Batch::Formatted)
          writeReady(lock);
        else
          done_.wait(lock);
      }
      writing_ = true;
    }
    batch.spilled = true;
    writeText(batch.output, &batch.firstLine, batch.lastStart);
  } else {
    writeText(batch.output, nullptr, batch.lastStart);
  }
  batch.output.clear();
  releaseLongLine(batch.output, settings_.batchBytes);
}

void OutputWriter::writeText(std::string_view text, const std::string* firstLine, std::size_t lastStart) {
  if (text.empty())
    return;
  std::string_view out = text;
  if (settings_.deleteDuplicates) {
    if (firstLine && anyWritten_ && *firstLine == lastWritten_)
      out.remove_prefix(firstLine->size());
    lastWritten_.assign(text.substr(lastStart));
  }
  anyWritten_ = true;
  WriteInForm(out_, settings_.form, out, converted_);
}

void OutputWriter::write(Batch& batch) {
  // What a spilled batch kept was compared with the lines written before it as it was formatted.
  writeText(batch.output, batch.spilled ? nullptr : &batch.firstLine, batch.lastStart);
  batch.input.clear();
  batch.ends.clear();
  batch.source = nullptr;
  batch.output.clear();
  batch.firstLine.clear();
  batch.spilled = false;
  for (std::string* text : {&batch.input, &batch.output, &batch.firstLine})
    releaseLongLine(*text, settings_.batchBytes);
  releaseLongLine(lastWritten_, settings_.batchBytes);
  releaseLongLine(converted_, settings_.batchBytes);
}

void OutputWriter::add(std::string_view line) {
  if (line.size() >= settings_.batchBytes) {
    addLong(line);
    return;
  }
  Batch& batch = batches_[filling_];
  batch.input.append(line);
  batch.ends.push_back(batch.input.size());
  if (batch.input.size() >= settings_.batchBytes)
    dispatch();
}

// True when every item copies its text unchanged (a literal, or a column neither searched nor filled).
static bool copiesOnly(const OutputItems& items) {
  for (const auto& item : items)
    if (!item->isLiteral() && (item->expression || item->fillWidth > 0))
      return false;
  return true;
}

void OutputWriter::addLong(std::string_view line) {
  finish(); // the lines before it are written first
  const bool wholeLine = settings_.wholeLines && settings_.items->empty();
  if (!settings_.deleteDuplicates && !settings_.codePage && (wholeLine || copiesOnly(*settings_.items))) {
    // Written in pieces straight from the line: the pieces of the formatted line, in order.
    auto put = [this](std::string_view piece) { WriteInForm(out_, settings_.form, piece, converted_); };
    if (wholeLine) {
      put(line);
    } else {
      SplitColumns(line, settings_.quote, settings_.delimiter, record_, columnsNeeded_);
      for (const auto& item : *settings_.items) {
        if (item->isLiteral())
          put(item->fillText);
        else if (record_.hasColumn(static_cast<std::size_t>(item->column)))
          put(record_.column(static_cast<std::size_t>(item->column)));
      }
    }
    put(settings_.lineEnd);
    anyWritten_ = true;
    releaseLongLine(converted_, settings_.batchBytes);
    return;
  }
  // Formatted once, on this thread (no helper formats meanwhile), then compared and written.
  scratch_.clear();
  formatLine(line, record_, scratch_);
  if (!settings_.deleteDuplicates || !anyWritten_ || scratch_ != lastWritten_) {
    WriteInForm(out_, settings_.form, scratch_, converted_);
    anyWritten_ = true;
    if (settings_.deleteDuplicates)
      lastWritten_.swap(scratch_); // the line it is compared with, kept without another copy
  }
  scratch_.clear();
  releaseLongLine(scratch_, settings_.batchBytes);
  releaseLongLine(converted_, settings_.batchBytes);
}

void OutputWriter::addSource(Source source) {
  dispatch(); // the records added before come first
  batches_[filling_].source = std::move(source);
  dispatch();
}

// Hands the full batch to the helpers, formatted here first when they are all behind, and waits
// for a free batch to gather into. Without helpers: formats and writes.
void OutputWriter::dispatch() {
  Batch& batch = batches_[filling_];
  if (batch.ends.empty() && !batch.source)
    return;
  if (workers_.empty()) {
    format(batch, record_, scratch_, true);
    write(batch);
    return;
  }
  const std::size_t ring = batches_.size();
  bool behind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rethrowWorkerFailure();
    behind = queued_ >= ring - 1;
  }
  if (behind)
    formatGathered(batch);
  std::unique_lock<std::mutex> lock(mutex_);
  batch.state = behind ? Batch::Formatted : Batch::Queued;
  unformatted_ += behind ? 0 : 1;
  ++queued_;
  if (batch.spilled) {
    // This thread has been the writer since the batch spilled: it is the ring's head, and what is
    // left of it goes out now.
    writing_ = false;
    writeReady(lock);
  }
  wake_.notify_one(); // one batch: waking every helper would only send the others back to sleep
  done_.wait(lock, [this, ring] { return queued_ < ring || failed_; });
  rethrowWorkerFailure();
  filling_ = (head_ + queued_) % ring;
}

void OutputWriter::formatGathered(Batch& batch) {
  try {
    format(batch, record_, scratch_, true);
  } catch (const Abandoned&) {
    std::lock_guard<std::mutex> lock(mutex_);
    rethrowWorkerFailure();
    throw std::logic_error("output writer abandoned without a failure");
  } catch (...) {
    // The output is given up: the helpers stop, and whatever waits hears of this failure.
    std::lock_guard<std::mutex> lock(mutex_);
    if (batch.spilled)
      writing_ = false;
    if (!workerFailure_)
      workerFailure_ = std::current_exception();
    failed_ = true;
    done_.notify_all();
    throw;
  }
}

void OutputWriter::finish() {
  dispatch();
  if (workers_.empty())
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return queued_ == 0 || failed_; });
  rethrowWorkerFailure();
}

} // namespace trellion
