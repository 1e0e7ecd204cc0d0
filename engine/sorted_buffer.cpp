#include "engine/sorted_buffer.h"

#include <cstring>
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
    worker = std::thread([&] {
      second = SplitLinesQuiet(parts_[1], buffer + cut, length - cut, delimiter_, keys_);
      if (second == SplitStatus::Lines)
        SortLines(parts_[1], keys_, nullptr);
    });
  }
  SplitStatus first = SplitLinesQuiet(parts_[0], buffer, cut, delimiter_, keys_);
  if (first == SplitStatus::Lines)
    SortLines(parts_[0], keys_, host_);
  if (worker.joinable())
    worker.join();

  if (first == SplitStatus::Binary || second == SplitStatus::Binary)
    return SplitStatus::Binary;
  if (first == SplitStatus::NoLines && second == SplitStatus::NoLines)
    return SplitStatus::NoLines;
  return SplitStatus::Lines;
}

} // namespace trellion
