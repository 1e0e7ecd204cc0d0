// The last stage of every output: records become output lines, duplicates are dropped, lines are
// written in order.
//
// Lines are gathered in batches. When the items keep no state between lines (no search and
// replace, whose counters count from line to line), every other batch is formatted on a second
// thread while the calling thread gathers and formats the next one; batches are written in their
// order, so the output is the same as formatting line by line.
#pragma once

#include "engine/format.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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
};

class OutputWriter {
public:
  OutputWriter(const OutputSettings& settings, OutputFile& out);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Adds one record (a line without its line end); the view need not outlive the call.
  void add(std::string_view line);
  // Formats and writes what is left. Throws FileError from the output, and what formatting threw
  // (std::bad_alloc) on either thread.
  void finish();
  // True when a second thread formats.
  bool parallel() const { return worker_.joinable(); }

private:
  struct Batch {
    std::string input;             // the records, back to back
    std::vector<std::size_t> ends; // where each record ends in `input` (a batch may pass 4 GiB)
    std::string output;            // the formatted lines, duplicates within the batch dropped
    std::string firstLine;         // the batch's first formatted line (duplicate check at writing)
    std::size_t lastStart = 0;     // where the last line of `output` starts
  };

  void format(Batch& batch, LineRecord& record, std::string& scratch) const;
  void write(Batch& batch);
  void dispatch();
  void writeWorkerBatch();
  void workerLoop();

  OutputSettings settings_;
  OutputFile& out_;
  std::size_t columnsNeeded_ = 0;
  Batch batches_[2];
  Batch* filling_ = &batches_[0];
  Batch* spare_ = &batches_[1];
  Batch* atWorker_ = nullptr;
  LineRecord record_;
  std::string scratch_;
  std::string lastWritten_;
  bool anyWritten_ = false;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  Batch* workerTask_ = nullptr;      // set by the caller, cleared by the worker when formatted
  std::exception_ptr workerFailure_; // what formatting workerTask_ threw, for the caller
  bool stop_ = false;
};

} // namespace trellion
