#include "engine/sorted_buffer.h"

#include "engine/quiet_thread.h"

#include <cstring>
#include <exception>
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

// How many sort records to reserve for buffer[0..length). Two counts are taken in one pass: the
// line ends after text (a lower bound of the lines kept) and the line ends after anything but a
// line end (an upper bound that leaves out empty lines, but counts lines of only spaces and TABs,
// which are dropped too). The upper bound is taken when it is close to the lower one, so that
// growing never copies the records; otherwise the lower one, and the records grow as they come.
// Either way memory follows the lines kept, not the line ends.
static std::size_t recordsToReserve(const char* buffer, std::size_t length) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer);
  std::size_t afterText = 1, afterAny = 1; // the last line may have no line end
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = b[i], p = b[i - 1];
    const bool end = (c == '\n') | (c == '\r');
    const bool notEnd = (p != '\n') & (p != '\r');
    afterAny += end & notEnd;
    afterText += end & notEnd & (p != ' ') & (p != '\t');
  }
  return afterAny - afterText <= afterText / 4 ? afterAny : afterText;
}

// Splits and sorts one part.
static SplitStatus splitAndSort(LineList& list, const char* buffer, std::size_t length, char delimiter,
                                const std::vector<SortKey>& keys, Host* host) {
  const std::size_t most = recordsToReserve(buffer, length);
  if (most > list.records.capacity()) {
    // The records of the previous buffer are gone: release their array before taking a larger
    // one, so that the two are never held at once.
    SortRecords().swap(list.records);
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
  // Without a second thread (none to be had) the calling thread sorts the second part too, below.
  std::thread worker;
  if (cut < length)
    worker = StartQuietThread(sortSecond);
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
