#include "engine/record_order.h"

#include "engine/cancel.h"
#include "engine/host.h"

#include <algorithm>

namespace trellion {

RecordOrder::RecordOrder(const std::vector<SortKey>& keys, Host* host)
    : keys_(keys), pumpHost_(host && host->pumpsEvents() ? host : nullptr), usable_(KeysUsable(keys)),
      caseSensitive_(!keys.empty() && keys[0].caseSensitive) {}

void RecordOrder::pump() const {
  if (pumpHost_) {
    pumpHost_->pump();
    ThrowIfCancelled(*pumpHost_);
  }
}

int RecordOrder::compare(const std::string_view* a, const std::string_view* b) const {
  pump();
  const std::size_t n = keys_.size();
  for (std::size_t j = 0; j < n; ++j) {
    int c = caseSensitive_ ? CompareNatural(a[j], b[j]) : CompareNaturalNoCase(a[j], b[j]);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

// The first key of two records: their prefixes decide unless they are equal.
template <bool CaseSensitive>
static inline int compareFirstKey(const LineList& la, const SortRecord& a, const LineList& lb,
                                  const SortRecord& b) {
  if (a.prefix != b.prefix)
    return a.prefix < b.prefix ? -1 : 1;
  // Equal prefixes of two texts of at most 8 bytes are equal texts (keys hold no NUL byte), unless
  // the prefix is the digit-run form.
  if (a.keyLength <= 8 && b.keyLength <= 8 && a.keyOffset != SortRecord::kFarKey &&
      b.keyOffset != SortRecord::kFarKey && (a.prefix >> 56) != '0')
    return 0;
  std::string_view ka = la.keyText(a, 0), kb = lb.keyText(b, 0);
  return CaseSensitive ? CompareNatural(ka, kb) : CompareNaturalNoCase(ka, kb);
}

int RecordOrder::compareFirst(const LineList& la, const SortRecord& a, const LineList& lb,
                              const SortRecord& b) const {
  int c = caseSensitive_ ? compareFirstKey<true>(la, a, lb, b) : compareFirstKey<false>(la, a, lb, b);
  return finish(c, 0);
}

int RecordOrder::compare(const LineList& la, const SortRecord& a, const LineList& lb,
                         const SortRecord& b) const {
  pump();
  int c = caseSensitive_ ? compareFirstKey<true>(la, a, lb, b) : compareFirstKey<false>(la, a, lb, b);
  const std::size_t n = keys_.size();
  if (c != 0 || n == 1)
    return finish(c, 0);
  for (std::size_t j = 1; j < n; ++j) {
    std::string_view ka = la.keyText(a, j), kb = lb.keyText(b, j);
    c = caseSensitive_ ? CompareNatural(ka, kb) : CompareNaturalNoCase(ka, kb);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

int RecordOrder::compareLaterKeys(const std::string_view* a, const std::string_view* b) const {
  const std::size_t n = keys_.size();
  for (std::size_t j = 1; j < n; ++j) {
    int c = caseSensitive_ ? CompareNatural(a[j - 1], b[j - 1]) : CompareNaturalNoCase(a[j - 1], b[j - 1]);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

int RecordOrder::compareForMerge(const std::string_view* a, const std::string_view* b) const {
  return usable_ ? compare(a, b) : -1;
}

template <bool CaseSensitive, bool Ascending> static void sortOneKey(LineList& list) {
  std::sort(list.records.begin(), list.records.end(), [&list](const SortRecord& a, const SortRecord& b) {
    int c = compareFirstKey<CaseSensitive>(list, a, list, b);
    return Ascending ? c < 0 : c > 0;
  });
}

static void sortByFirstKey(LineList& list, const SortKey& key) {
  const bool cs = key.caseSensitive != 0, asc = key.ascending != 0;
  if (cs)
    asc ? sortOneKey<true, true>(list) : sortOneKey<true, false>(list);
  else
    asc ? sortOneKey<false, true>(list) : sortOneKey<false, false>(list);
}

// The first 8 bytes of a record's line, big-endian, zeros past its end: heads that differ order
// their lines as CompareLines does (no line holds a byte below 0x09).
static std::uint64_t lineHead(const LineList& list, const SortRecord& r) {
  const auto* p = reinterpret_cast<const unsigned char*>(list.base + r.offset);
  const std::size_t n = static_cast<std::size_t>(list.end - (list.base + r.offset));
  std::uint64_t head = 0;
  std::size_t k = 0;
  for (; k < 8 && k < n && p[k] != '\n' && p[k] != '\r'; ++k)
    head = head << 8 | p[k];
  return k == 0 ? 0 : head << (8 * (8 - k));
}

// Orders each run of records sorted by one key whose keys compare equal by their line bytes (the
// last resort). The runs are found from the records alone (prefixes settle most neighbours); the
// lines of a run are then asked for together and their heads taken once, so that whole lines are
// read again only where heads are equal. Records whose keys differ cost one comparison of
// neighbours.
template <bool CaseSensitive> static void sortTiesByLine(LineList& list) {
  auto& records = list.records;
  struct Tie {
    std::uint64_t head;
    SortRecord record;
  };
  std::vector<Tie> ties;
  // Lines are asked for a little ahead, so that reading the heads of a run does not wait on memory.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < kAhead; ++i)
    list.prefetchLine(i);
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin + 1;
    while (end < records.size() &&
           compareFirstKey<CaseSensitive>(list, records[begin], list, records[end]) == 0)
      list.prefetchLine(kAhead + end++);
    list.prefetchLine(kAhead + end);
    if (end - begin > 1) {
      ties.clear();
      for (std::size_t i = begin; i < end; ++i)
        ties.push_back({lineHead(list, records[i]), records[i]});
      std::sort(ties.begin(), ties.end(), [&list](const Tie& a, const Tie& b) {
        if (a.head != b.head)
          return a.head < b.head;
        return CompareLines(list, a.record, list, b.record) < 0;
      });
      for (std::size_t i = begin; i < end; ++i)
        records[i] = ties[i - begin].record;
    }
    begin = end;
  }
}

// Orders the records that share their first key by the other keys. Sorting by the first key and
// then within its groups gives the order of all keys at once; each record's later keys are looked
// up once per group instead of at every comparison, and the second key's prefix settles most
// comparisons without touching the texts.
static void sortGroupsByLaterKeys(LineList& list, const RecordOrder& order,
                                  const std::vector<SortKey>& sortKeys) {
  auto& records = list.records;
  const bool caseSensitive = sortKeys[0].caseSensitive != 0;
  const bool secondAscending = sortKeys[1].ascending != 0;
  auto sameFirstKey = [&](const SortRecord& a, const SortRecord& b) {
    return caseSensitive ? compareFirstKey<true>(list, a, list, b) == 0
                         : compareFirstKey<false>(list, a, list, b) == 0;
  };
  struct Entry {
    std::uint64_t prefix; // KeyPrefix of the second key
    std::uint32_t position;
  };
  const std::size_t later = sortKeys.size() - 1;
  std::vector<std::string_view> keys; // the later keys of a group, `later` per record
  std::vector<Entry> entries;         // the group's records in their new order
  std::vector<SortRecord> sorted;
  // Lines are asked for a little ahead, so that reading their keys does not wait on memory.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < kAhead; ++i)
    list.prefetchLine(i);
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin + 1;
    while (end < records.size() && sameFirstKey(records[begin], records[end]))
      list.prefetchLine(kAhead + end++);
    const std::size_t m = end - begin;
    if (m > 1) {
      keys.resize(m * later);
      entries.resize(m);
      for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < later; ++j)
          keys[i * later + j] = list.keyText(records[begin + i], j + 1);
        entries[i] = {KeyPrefix(keys[i * later], caseSensitive), static_cast<std::uint32_t>(i)};
      }
      std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
          return (a.prefix < b.prefix) == secondAscending;
        int c = order.compareLaterKeys(&keys[a.position * later], &keys[b.position * later]);
        if (c != 0)
          return c < 0;
        return CompareLines(list, records[begin + a.position], list, records[begin + b.position]) < 0;
      });
      sorted.resize(m);
      for (std::size_t i = 0; i < m; ++i)
        sorted[i] = records[begin + entries[i].position];
      std::copy(sorted.begin(), sorted.end(), records.begin() + begin);
    }
    begin = end;
  }
}

void SortLines(LineList& list, const std::vector<SortKey>& keys, Host* host) {
  RecordOrder order(keys, host);
  if (!order.usable())
    return;
  const bool pumps = host && host->pumpsEvents();
  if (!pumps) {
    sortByFirstKey(list, keys[0]);
    if (keys.size() > 1)
      sortGroupsByLaterKeys(list, order, keys);
    else if (keys[0].caseSensitive)
      sortTiesByLine<true>(list);
    else
      sortTiesByLine<false>(list);
    return;
  }
  std::sort(list.records.begin(), list.records.end(), [&](const SortRecord& a, const SortRecord& b) {
    int c = order.compare(list, a, list, b);
    return c != 0 ? c < 0 : CompareLines(list, a, list, b) < 0;
  });
}

} // namespace trellion
