// The last stage of every output: records become output lines, duplicates are dropped, lines are
// written in order.
//
// Lines are gathered in batches. When the items keep no state between lines (no search and
// replace, whose counters count from line to line) and more than one thread may be used, helper
// threads format the batches side by side while the calling thread gathers the next ones; each
// formatted batch is written as soon as those before it are, by whichever helper formatted it last.
// The calling thread formats a batch itself only when the helpers fall behind. The output is the
// same as formatting line by line.
//
// A batch can also be a source of records that the thread formatting it produces there (a range of
// a merge), so that producing the records is shared out as well.
#pragma once

#include "engine/code_page.h"
#include "engine/encoding.h"
#include "engine/format.h"
#include "engine/work_pool.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class OutputFile;

struct OutputSettings {
  OutputItems* items = nullptr;
  char quote = '"';
  char delimiter = 0;
  std::string lineEnd = "\n";
  bool wholeLines = false;          // an empty format writes each record as read
  bool deleteDuplicates = false;    // drop a line equal to the last one written
  std::size_t batchBytes = 1 << 20; // records gathered before a batch is formatted
  unsigned threads = 1;             // threads that may format, the calling thread included
  WorkPool* pool = nullptr;         // where the helpers come from (none: the calling thread alone)
  TextForm form = TextForm::Bytes;  // the file's form: UTF-16 is converted as it is written
  const CodePage* codePage{};       // lines are formatted as the page's characters (code_page.h)
};

// The batch size for outputs of a file sorted with `budget` bytes of buffer by `threads` threads:
// the batches of all threads together stay a small share of the buffer.
std::size_t OutputBatchBytes(std::size_t budget, unsigned threads);

class OutputWriter {
public:
  OutputWriter(const OutputSettings& settings, OutputFile& out);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Adds one record (a line without its line end); the view need not outlive the call. Throws what
  // finish() throws, when writing an earlier batch failed.
  void add(std::string_view line);

  // Gives a line to the formatting of a source's batch.
  using Emit = std::function<void(std::string_view)>;
  // Produces a batch's records in order: called once, with what takes each record.
  using Source = std::function<void(const Emit&)>;
  // True when sources are formatted beside the calling thread (items that keep no state, helpers
  // running); otherwise addSource() produces and formats on the calling thread.
  bool sharesSources() const { return plainItems_ && !workers_.empty(); }
  // Adds the records that `source` produces, after those added before, as a batch of their own
  // that any thread may produce and format; what it refers to must live until finish(). Throws
  // what add() throws.
  void addSource(Source source);
  // Formats and writes what is left. Throws FileError from the output, and what formatting threw
  // (std::bad_alloc) on any thread.
  void finish();

private:
  struct Batch {
    std::string input;             // the records, back to back
    std::vector<std::size_t> ends; // where each record ends in `input` (a batch may pass 4 GiB)
    std::string output;            // the formatted lines, duplicates within the batch dropped
    std::string firstLine;         // the batch's first formatted line (duplicate check at writing)
    std::size_t lastStart = 0;     // where the last line of `output` starts
    Source source;                 // when set, produces the batch's records instead of `input`
    bool spilled = false;          // part of `output` went out while the batch was formatted
    enum State { Free, Queued, Formatting, Formatted } state = Free;
  };

  // Writes a line of a batch's size or more as soon as the lines before it are written, without
  // copying it into a batch; when the items copy their texts unchanged (and no duplicate is to be
  // dropped, no code page converts), without making its formatted form either.
  void addLong(std::string_view line);
  // Appends the output line of `line` to `into`.
  void formatLine(std::string_view line, LineRecord& record, std::string& into) const;
  // Formats the batch; `gathered`: the batch being gathered (the calling thread's own), otherwise
  // one of the ring's.
  void format(Batch& batch, LineRecord& record, std::string& scratch, bool gathered);
  // Writes what the batch has formatted so far, once every batch before it is out: its formatted
  // lines may not outgrow their share however much the format makes of a record. From then on
  // the batch's thread is the writer (writing_) until the batch is done.
  void spill(Batch& batch, bool gathered);
  // Formats the batch being gathered on the calling thread; a failure stops the helpers too.
  void formatGathered(Batch& batch);
  void write(Batch& batch);
  // Writes formatted lines whose last starts at `lastStart`; when duplicates are dropped, a
  // `firstLine` given (the text's first line) is dropped if it equals the last line written.
  void writeText(std::string_view text, const std::string* firstLine, std::size_t lastStart);
  void dispatch();
  void workerLoop();
  // With the lock held: writes the formatted batches at the head of the ring, unless another
  // thread is doing so.
  void writeReady(std::unique_lock<std::mutex>& lock);
  // With the lock held: rethrows what a helper threw, if anything.
  void rethrowWorkerFailure();

  OutputSettings settings_;
  const OutputItems* plainItems_ = nullptr; // the items when none searches: read by either thread
  OutputFile& out_;
  std::size_t columnsNeeded_ = 0;
  std::vector<Batch> batches_; // a ring: the one being gathered and those handed to the helpers
  std::size_t filling_ = 0;    // the batch being gathered
  LineRecord record_;
  std::string scratch_;
  std::string lastWritten_; // written by whichever thread writes
  std::string converted_;   // a batch in the file's form, by whichever thread writes
  bool anyWritten_ = false;

  std::vector<WorkPool::Handle> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;     // the helpers: work or stop
  std::condition_variable done_;     // the calling thread: a batch written, or a failure
  std::size_t head_ = 0;             // the oldest batch handed over
  std::size_t queued_ = 0;           // batches handed over and not yet written
  std::size_t unformatted_ = 0;      // of those, the ones no helper has taken yet
  bool writing_ = false;             // a thread is writing the head of the ring (or spilling)
  std::exception_ptr workerFailure_; // what a helper threw; the helpers then take no more batches
  bool failed_ = false;              // workerFailure_ is set
  bool stop_ = false;
};

} // namespace trellion
