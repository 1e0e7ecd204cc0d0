// A buffer's lines split and sorted, on as many threads as the engine may use.
//
// A large buffer is cut at line ends into parts of about equal size; each part is split and sorted
// on its own thread (the calling thread takes the first part and alone pumps the host), and the
// parts are merged as they are read. Records whose keys compare equal come out in the order of
// their line bytes (see SortLines), and identical lines in the order of their parts, so the order
// does not depend on where or how often the buffer was cut.
//
// The merge itself can be shared out: cutRanges() cuts the sorted parts into ranges of the merged
// order (a record of each part at a splitter found by binary search, with the merge's own
// comparison), and each range is merged by forEachIn() on its own thread; the ranges one after the
// other give the same lines as forEach().
#pragma once

#include "engine/lines.h"
#include "engine/loser_tree.h"
#include "engine/record_order.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;
class WorkPool;

class SortedBuffer {
public:
  // Buffers below this many bytes are sorted on the calling thread alone; larger ones in parts of
  // at least half of it.
  static constexpr std::size_t kParallelThreshold = 256 << 10;

  // Sorts in up to `threads` parts: the calling thread's and tasks of `pool` (without a pool, all
  // on the calling thread; 1: one part, no task).
  SortedBuffer(const std::vector<SortKey>& keys, char delimiter, Host* host, unsigned threads = 1,
               WorkPool* pool = nullptr);

  // Splits and sorts buffer[0..length) (which must outlive the object). Shows nothing: says
  // whether lines were found, binary content, or no line. Throws std::bad_alloc from any thread
  // (the others are joined first).
  SplitStatus build(const char* buffer, std::size_t length);

  // The number of lines kept.
  std::size_t size() const;
  // The number of parts the last build() sorted separately.
  std::size_t parts() const { return used_; }

  // Calls emit(line) for every line in sorted order.
  template <class Emit> void forEach(Emit&& emit) const;

  // True when the lines have an order that ranges can be cut from (usable keys).
  bool rangesUsable() const { return order_.usable(); }

  // A stretch of the merged order: records [from[p], to[p]) of each part p.
  struct Range {
    std::vector<std::size_t> from, to;
  };

  // Cuts the merged order into consecutive ranges of about `records` records each (a range that
  // cannot be cut finer may be longer) and calls take(range) for each, in order. With `wholeGroups`
  // records whose keys compare equal always share a range.
  template <class Take> void cutRanges(std::size_t records, bool wholeGroups, Take&& take) const;

  // Calls emit(line) for every line of `range` in sorted order; may run on any thread, beside
  // other calls.
  template <class Emit> void forEachIn(const Range& range, Emit&& emit) const;

private:
  // Sets to[p], for every part p, to the end of the records that come before record `at` of part
  // `splitter` (or, with `wholeGroups`, whose keys do not come after its keys), from from[p] on.
  void cutAt(std::size_t splitter, std::size_t at, bool wholeGroups, Range& range) const;

  // How many records ahead the merge asks for lines.
  static constexpr std::size_t kAhead = 12;

  // The texts of the keys after the first of record r, and the NumberKey of those that are N keys.
  void fillLaterKeys(const LineList& list, const SortRecord& r, std::vector<std::string_view>& out,
                     std::vector<std::uint64_t>& numbers) const {
    for (std::size_t k = 0; k < out.size(); ++k) {
      out[k] = list.keyText(r, k + 1);
      if (keys_[k + 1].numeric)
        numbers[k] = SortKeyPrefix(out[k], keys_[k + 1], keys_[0].caseSensitive != 0);
    }
  }

  const std::vector<SortKey>& keys_;
  char delimiter_;
  Host* host_;
  unsigned threads_;
  WorkPool* pool_;
  RecordOrder order_;
  std::vector<LineList> parts_; // kept from buffer to buffer, so that their records are reused
  std::size_t used_ = 0;        // parts of the current buffer
};

template <class Emit> void SortedBuffer::forEach(Emit&& emit) const {
  const std::size_t k = used_;
  if (k == 1 || !order_.usable()) {
    // One part is in order already; without usable keys the parts follow each other.
    for (std::size_t p = 0; p < k; ++p) {
      const LineList& list = parts_[p];
      for (std::size_t i = 0, n = list.records.size(); i < n; ++i) {
        list.prefetchLine(i + kAhead);
        emit(list.line(list.records[i]));
      }
    }
    return;
  }
  Range whole;
  whole.from.assign(k, 0);
  for (std::size_t p = 0; p < k; ++p)
    whole.to.push_back(parts_[p].records.size());
  forEachIn(whole, emit);
}

template <class Take> void SortedBuffer::cutRanges(std::size_t records, bool wholeGroups, Take&& take) const {
  const std::size_t k = used_;
  records = std::max<std::size_t>(records, 1);
  Range range;
  range.from.assign(k, 0);
  range.to.resize(k);
  for (;;) {
    std::size_t left = 0, s = 0;
    for (std::size_t p = 0; p < k; ++p) {
      const std::size_t rest = parts_[p].records.size() - range.from[p];
      left += rest;
      if (rest > parts_[s].records.size() - range.from[s])
        s = p;
    }
    if (left == 0)
      return;
    std::size_t got = 0;
    const std::size_t rest = parts_[s].records.size() - range.from[s];
    if (left > 2 * records && rest >= 2) {
      // The splitter is taken from the part with the most left, at that part's share of a range;
      // when the others bring too many records with it, from the one that brought the most, halfway.
      std::size_t at = range.from[s] + std::clamp<std::size_t>(records * rest / left, 1, rest - 1);
      for (int tries = 0; tries < 8; ++tries) {
        cutAt(s, at, wholeGroups, range);
        std::size_t most = 0;
        got = 0;
        for (std::size_t p = 0; p < k; ++p) {
          got += range.to[p] - range.from[p];
          if (range.to[p] - range.from[p] > range.to[most] - range.from[most])
            most = p;
        }
        const std::size_t largest = range.to[most] - range.from[most];
        if (got <= 2 * records || largest < 2)
          break;
        s = most;
        at = range.from[most] + largest / 2;
      }
    }
    if (got == 0) // the last range, or no splitter that leaves records before it
      for (std::size_t p = 0; p < k; ++p)
        range.to[p] = parts_[p].records.size();
    take(static_cast<const Range&>(range));
    range.from = range.to;
  }
}

template <class Emit> void SortedBuffer::forEachIn(const Range& range, Emit&& emit) const {
  const std::size_t k = used_;
  const std::vector<std::size_t>& end = range.to;
  std::vector<std::size_t> at = range.from;
  if (k == 1) {
    const LineList& list = parts_[0];
    for (std::size_t i = at[0]; i < end[0]; ++i) {
      list.prefetchLine(i + kAhead);
      emit(list.line(list.records[i]));
    }
    return;
  }
  // The parts' heads meet in a tree of losers: each emitted line costs one match per level.
  // The later keys of a part's head are looked up once, when first keys tie.
  const std::size_t later = keys_.size() - 1;
  std::vector<std::vector<std::string_view>> laterKeys(k, std::vector<std::string_view>(later));
  std::vector<std::vector<std::uint64_t>> laterNumbers(k, std::vector<std::uint64_t>(later));
  std::vector<std::size_t> known(k, SIZE_MAX);
  auto before = [&](std::size_t a, std::size_t b) {
    const LineList& la = parts_[a];
    const LineList& lb = parts_[b];
    const bool liveA = at[a] < end[a], liveB = at[b] < end[b];
    if (!liveA || !liveB)
      return liveA;
    const SortRecord& ra = la.records[at[a]];
    const SortRecord& rb = lb.records[at[b]];
    int c = order_.compareFirst(la, ra, lb, rb);
    if (c == 0 && later > 0) {
      if (known[a] != at[a])
        fillLaterKeys(la, ra, laterKeys[a], laterNumbers[a]), known[a] = at[a];
      if (known[b] != at[b])
        fillLaterKeys(lb, rb, laterKeys[b], laterNumbers[b]), known[b] = at[b];
      c = order_.compareLaterKeys(laterKeys[a].data(), laterKeys[b].data(), laterNumbers[a].data(),
                                  laterNumbers[b].data());
    }
    if (c == 0)
      c = CompareLines(la, ra, lb, rb);
    return c != 0 ? c < 0 : a < b;
  };
  for (std::size_t p = 0; p < k; ++p)
    for (std::size_t i = 0; i < kAhead; ++i)
      parts_[p].prefetchLine(at[p] + i);
  LoserTree tree(k, before);
  for (;;) {
    const std::size_t s = tree.winner();
    const LineList& list = parts_[s];
    if (at[s] >= end[s])
      return;
    list.prefetchLine(at[s] + kAhead);
    emit(list.line(list.records[at[s]++]));
    tree.replay(before);
  }
}

} // namespace trellion
