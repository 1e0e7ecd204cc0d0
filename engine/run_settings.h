// What a run does with every file, fixed when the run starts.
//
// Built once from the job, the run's thread count and its buffer size, with the sort keys parsed
// once; every engine of the run reads the same settings and none changes them. (Each engine
// compiles the output items for itself: a search and replace keeps scratch state from line to
// line.)
#pragma once

#include "engine/job.h"
#include "engine/keys.h"
#include "engine/work_pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trellion {

struct RunSettings {
  RunSettings() = default;
  // The settings of `job` for a run on `threads` threads (at least 1), with the run's pool.
  RunSettings(const JobFields& job, unsigned threads);

  std::vector<SortKey> keys;
  std::string outputFormat;                                 // the output items' text
  std::uint32_t bufferSize = JobFields::kDefaultBufferSize; // bounds the run's memory
  unsigned threads = 1;                                     // 1: the calling thread alone
  std::shared_ptr<WorkPool> pool; // the run's workers beside the calling thread (work_pool.h)
  std::size_t mergeFanIn = 256;   // the most runs merged at once (fewer when descriptors are short)
  int skipLines = 0;              // lines dropped at the start of each file
  int headerLines = 0;            // lines after those written first, formatted but not sorted
  char delimiter = 0;
  char quote = '"';
  bool deleteDuplicates = false;    // drop an output line equal to the one before it
  bool deleteDuplicateKeys = false; // of lines whose keys compare equal, write the first only
  bool wholeLines = false;          // an empty format writes each record as read
  bool countLines = false;          // count what each file reads and writes
  std::string encoding;             // the encoding asked for by name; empty: automatic
};

} // namespace trellion
