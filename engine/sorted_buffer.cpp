#include "engine/sorted_buffer.h"

#include "engine/task_group.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

namespace trellion {

SortedBuffer::SortedBuffer(const std::vector<SortKey>& keys, char delimiter, Host* host, unsigned threads,
                           WorkPool* pool)
    : keys_(keys), delimiter_(delimiter), host_(host), threads_(std::max(1u, threads)), pool_(pool),
      order_(keys, nullptr) {}

std::size_t SortedBuffer::size() const {
  std::size_t n = 0;
  for (std::size_t p = 0; p < used_; ++p)
    n += parts_[p].records.size();
  return n;
}

// The index just after the first line end at or after `from`, or `length` when there is none.
static std::size_t cutAfterLineEnd(const char* buffer, std::size_t from, std::size_t length) {
  for (std::size_t i = FindLineEndOrBinary(buffer, from, length); i < length;
       i = FindLineEndOrBinary(buffer, i + 1, length))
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
  // Only line ends count: the scan goes from one to the next (or to a binary byte, passed over).
  for (std::size_t i = length > 1 ? FindLineEndOrBinary(buffer, 1, length) : length; i < length;
       i = FindLineEndOrBinary(buffer, i + 1, length)) {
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

void SortedBuffer::cutAt(std::size_t splitter, std::size_t at, bool wholeGroups, Range& range) const {
  const LineList& ls = parts_[splitter];
  const SortRecord& split = ls.records[at];
  for (std::size_t p = 0; p < used_; ++p) {
    if (p == splitter && !wholeGroups) {
      range.to[p] = at;
      continue;
    }
    // The merge's order: keys, then line bytes, then the part; without the line bytes and the part
    // for whole groups, so that the cut falls after the splitter's group.
    const LineList& lp = parts_[p];
    auto comesFirst = [&](const SortRecord& r) {
      int c = order_.compare(lp, r, ls, split);
      if (wholeGroups)
        return c <= 0;
      if (c == 0)
        c = CompareLines(lp, r, ls, split);
      return c != 0 ? c < 0 : p < splitter;
    };
    const auto first = lp.records.begin();
    range.to[p] = static_cast<std::size_t>(
        std::partition_point(first + range.from[p], lp.records.end(), comesFirst) - first);
  }
}

SplitStatus SortedBuffer::build(const char* buffer, std::size_t length) {
  for (LineList& part : parts_)
    part.records.clear();
  // Parts of at least half the threshold, one per thread; each is cut after a line end.
  std::size_t parts = 1;
  if (length >= kParallelThreshold)
    parts = std::min<std::size_t>(threads_, length / (kParallelThreshold / 2));
  std::vector<std::size_t> cuts{0};
  for (std::size_t p = 1; p < parts; ++p) {
    const std::size_t cut = cutAfterLineEnd(buffer, std::max(cuts.back(), length / parts * p), length);
    if (cut >= length)
      break;
    cuts.push_back(cut);
  }
  cuts.push_back(length);
  used_ = cuts.size() - 1;
  if (parts_.size() < used_)
    parts_.resize(used_);

  std::vector<SplitStatus> status(used_, SplitStatus::NoLines);
  auto sortPart = [&](std::size_t p) {
    status[p] = splitAndSort(parts_[p], buffer + cuts[p], cuts[p + 1] - cuts[p], delimiter_, keys_,
                             p == 0 ? host_ : nullptr);
  };
  // The calling thread sorts the first part (and gives the host its turns) while the others sort
  // the rest; a part that finds no thread is sorted here afterwards.
  TaskGroup others(pool_);
  for (std::size_t p = 1; p < used_; ++p)
    others.run([&sortPart, p] { sortPart(p); });
  sortPart(0);
  others.wait();

  bool lines = false;
  for (SplitStatus s : status) {
    if (s == SplitStatus::Binary)
      return SplitStatus::Binary;
    lines = lines || s == SplitStatus::Lines;
  }
  return lines ? SplitStatus::Lines : SplitStatus::NoLines;
}

} // namespace trellion
