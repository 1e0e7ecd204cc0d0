#include "engine/sorted_buffer.h"

#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace trellion {

SortedBuffer::SortedBuffer(const std::vector<SortKey>& keys, char delimiter, Host* host)
    : keys_(keys), delimiter_(delimiter), host_(host), order_(keys, nullptr) {}

// The index just after the first line end at or after `from`, or `length` when there is none.
static std::size_t cutAfterLineEnd(const char* buffer, std::size_t from, std::size_t length) {
  for (std::size_t i = from; i < length; ++i)
    if (buffer[i] == '\n' || buffer[i] == '\r')
      return i + 1;
  return length;
}

// An upper bound of the number of lines in buffer[0..length): its CR and LF bytes plus one.
static std::size_t countLineEnds(const char* buffer, std::size_t length) {
  std::size_t n = 1;
  for (const char *p = buffer, *end = buffer + length; p < end; ++p)
    n += (*p == '\n') | (*p == '\r');
  return n;
}

// Splits and sorts one part; reserves the records first so that growing never copies them.
static SplitStatus splitAndSort(LineList& list, const char* buffer, std::size_t length, char delimiter,
                                const std::vector<SortKey>& keys, Host* host) {
  const std::size_t most = countLineEnds(buffer, length);
  if (most > list.records.capacity()) {
    // The records of the previous buffer are gone: release their array before taking a larger
    // one, so that the two are never held at once.
    std::vector<SortRecord>().swap(list.records);
    list.records.reserve(most);
  }
  SplitStatus status = SplitLinesQuiet(list, buffer, length, delimiter, keys);
  if (status == SplitStatus::Lines)
    SortLines(list, keys, host);
  return status;
}

SplitStatus SortedBuffer::build(const char* buffer, std::size_t length) {
  for (LineList& part : parts_)
    part.records.clear();
  lineEnd_ = DetectLineEnd(buffer, length);
  std::size_t cut = length;
  if (length >= kParallelThreshold && std::thread::hardware_concurrency() >= 2)
    cut = cutAfterLineEnd(buffer, length / 2, length);

  SplitStatus second = SplitStatus::NoLines;
  std::thread worker;
  if (cut < length) {
    // The worker starts with every signal blocked, so that signals (and their cleanup) are handled
    // on the calling thread alone.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    worker = std::thread(
        [&] { second = splitAndSort(parts_[1], buffer + cut, length - cut, delimiter_, keys_, nullptr); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  SplitStatus first = splitAndSort(parts_[0], buffer, cut, delimiter_, keys_, host_);
  if (worker.joinable())
    worker.join();

  if (first == SplitStatus::Binary || second == SplitStatus::Binary)
    return SplitStatus::Binary;
  if (first == SplitStatus::NoLines && second == SplitStatus::NoLines)
    return SplitStatus::NoLines;
  return SplitStatus::Lines;
}

} // namespace trellion
