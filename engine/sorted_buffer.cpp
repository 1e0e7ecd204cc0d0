#include "engine/sorted_buffer.h"

#include <csignal>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <system_error>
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

// A lower bound of the number of lines kept from buffer[0..length): the line ends that follow a
// byte other than a line end, space or TAB (each ends a line with text), plus the last line. Blank
// lines, which are dropped, reserve nothing.
static std::size_t countTextLineEnds(const char* buffer, std::size_t length) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  std::size_t n = 1;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = b[i], p = b[i - 1];
    const bool end = (c == '\n') | (c == '\r');
    const bool text = (p != '\n') & (p != '\r') & (p != ' ') & (p != '\t');
    n += end & text;
  }
  return n;
}

// Splits and sorts one part. The records are reserved for the lines that surely are kept, so
// that growing seldom copies them, and never for more: memory follows the lines kept, not the
// line ends (a buffer of blank lines needs almost none).
static SplitStatus splitAndSort(LineList& list, const char* buffer, std::size_t length, char delimiter,
                                const std::vector<SortKey>& keys, Host* host) {
  const std::size_t most = countTextLineEnds(buffer, length);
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
  std::exception_ptr secondFailed;
  auto sortSecond = [&] {
    try {
      second = splitAndSort(parts_[1], buffer + cut, length - cut, delimiter_, keys_, nullptr);
    } catch (...) {
      secondFailed = std::current_exception();
    }
  };
  std::thread worker;
  if (cut < length) {
    // The worker starts with every signal blocked, so that signals (and their cleanup) are handled
    // on the calling thread alone.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
      worker = std::thread(sortSecond);
    } catch (const std::system_error&) {
      // No thread to be had: the calling thread sorts the second part too, below.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  SplitStatus first;
  try {
    first = splitAndSort(parts_[0], buffer, cut, delimiter_, keys_, host_);
  } catch (...) {
    if (worker.joinable())
      worker.join();
    throw;
  }
  if (worker.joinable())
    worker.join();
  else if (cut < length)
    sortSecond();
  if (secondFailed)
    std::rethrow_exception(secondFailed);

  if (first == SplitStatus::Binary || second == SplitStatus::Binary)
    return SplitStatus::Binary;
  if (first == SplitStatus::NoLines && second == SplitStatus::NoLines)
    return SplitStatus::NoLines;
  return SplitStatus::Lines;
}

} // namespace trellion
