#include "engine/record_order.h"

#include "base/host.h"
#include "engine/cancel.h"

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

int RecordOrder::compareKey(std::size_t j, std::string_view a, std::string_view b, const std::uint64_t* na,
                            const std::uint64_t* nb) const {
  const SortKey& key = keys_[j];
  if (!key.lettered())
    return caseSensitive_ ? CompareNatural(a, b) : CompareNaturalNoCase(a, b);
  if (key.numeric && na && nb) {
    if (na[j] != nb[j])
      return na[j] < nb[j] ? -1 : 1;
    if (na[j] != 0)
      return 0;
  }
  return CompareKeyFields(a, b, key, caseSensitive_);
}

int RecordOrder::compare(const std::string_view* a, const std::string_view* b, const std::uint64_t* numbersA,
                         const std::uint64_t* numbersB) const {
  pump();
  const std::size_t n = keys_.size();
  for (std::size_t j = 0; j < n; ++j) {
    int c = compareKey(j, a[j], b[j], numbersA, numbersB);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

// The first key of two records whose prefixes are equal, for a key with letters.
static int compareFirstLettered(const LineList& la, const SortRecord& a, const LineList& lb,
                                const SortRecord& b, const SortKey& key, bool caseSensitive) {
  std::string_view ka = la.keyText(a, 0), kb = lb.keyText(b, 0);
  if (PrefixDecides(a.prefix, ka.size(), kb.size(), key))
    return 0;
  return CompareKeyFields(ka, kb, key, caseSensitive);
}

// The first key of two records: their prefixes decide unless they are equal.
template <bool CaseSensitive>
static inline int compareFirstKey(const LineList& la, const SortRecord& a, const LineList& lb,
                                  const SortRecord& b) {
  if (a.prefix != b.prefix)
    return a.prefix < b.prefix ? -1 : 1;
  if (const SortKey& key = (*la.keys)[0]; key.lettered())
    return compareFirstLettered(la, a, lb, b, key, CaseSensitive);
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
    c = compareKey(j, la.keyText(a, j), lb.keyText(b, j), nullptr, nullptr);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

int RecordOrder::compareLaterKeys(const std::string_view* a, const std::string_view* b,
                                  const std::uint64_t* numbersA, const std::uint64_t* numbersB) const {
  const std::size_t n = keys_.size();
  // The numbers are given from key 1 on: shifted by one, they stand at their key's place.
  const std::uint64_t* na = numbersA && numbersB ? numbersA - 1 : nullptr;
  const std::uint64_t* nb = numbersA && numbersB ? numbersB - 1 : nullptr;
  for (std::size_t j = 1; j < n; ++j) {
    int c = compareKey(j, a[j - 1], b[j - 1], na, nb);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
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

// A record being ordered by one of its later keys, with that key's text found once. Records that
// tie on it are ordered by the next key, found again for them only: however many keys there are,
// a record holds one key at a time.
struct KeyedRecord {
  std::uint64_t prefix;    // KeyPrefix of the key
  std::uint32_t keyStart;  // of the key from LineList::base
  std::uint32_t keyLength; //
  SortRecord record;
};

template <bool CaseSensitive>
static int compareKeyed(const LineList& list, const KeyedRecord& a, const KeyedRecord& b,
                        const SortKey& key) {
  if (a.prefix != b.prefix)
    return a.prefix < b.prefix ? -1 : 1;
  // As for the first key: equal prefixes of texts of at most 8 bytes that are not the digit-run
  // form are equal texts, and equal numbers are equal.
  if (PrefixDecides(a.prefix, a.keyLength, b.keyLength, key))
    return 0;
  std::string_view ka(list.base + a.keyStart, a.keyLength), kb(list.base + b.keyStart, b.keyLength);
  if (key.lettered())
    return CompareKeyFields(ka, kb, key, CaseSensitive);
  return CaseSensitive ? CompareNatural(ka, kb) : CompareNaturalNoCase(ka, kb);
}

// Orders records[begin..end), whose keys before key j all tie, by key j and the keys after it,
// then by their line bytes.
template <bool CaseSensitive>
static void orderFromKey(const LineList& list, const std::vector<SortKey>& keys, KeyedRecord* begin,
                         KeyedRecord* end, std::size_t j) {
  for (KeyedRecord* r = begin; r != end; ++r) {
    const std::string_view key = list.keyText(r->record, j);
    r->keyStart = key.empty() ? 0 : static_cast<std::uint32_t>(key.data() - list.base);
    r->keyLength = static_cast<std::uint32_t>(key.size());
    r->prefix = SortKeyPrefix(key, keys[j], CaseSensitive);
  }
  const bool ascending = keys[j].ascending != 0;
  const bool last = j + 1 == keys.size();
  std::sort(begin, end, [&](const KeyedRecord& a, const KeyedRecord& b) {
    const int c = compareKeyed<CaseSensitive>(list, a, b, keys[j]);
    if (c != 0)
      return ascending ? c < 0 : c > 0;
    return last && CompareLines(list, a.record, list, b.record) < 0;
  });
  if (last)
    return;
  for (KeyedRecord* tie = begin; tie != end;) {
    KeyedRecord* after = tie + 1;
    while (after != end && compareKeyed<CaseSensitive>(list, *tie, *after, keys[j]) == 0)
      ++after;
    if (after - tie > 1)
      orderFromKey<CaseSensitive>(list, keys, tie, after, j + 1);
    tie = after;
  }
}

// Orders the records that share their first key by the other keys. Sorting by the first key and
// then within its groups gives the order of all keys at once; a record's later keys are looked up
// only while it ties with others, one key at a time, and their prefixes settle most comparisons
// without touching the texts.
template <bool CaseSensitive>
static void sortGroupsByLaterKeys(LineList& list, const std::vector<SortKey>& sortKeys) {
  auto& records = list.records;
  std::vector<KeyedRecord> group;
  // Lines are asked for a little ahead, so that reading their keys does not wait on memory.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < kAhead; ++i)
    list.prefetchLine(i);
  for (std::size_t begin = 0; begin < records.size();) {
    std::size_t end = begin + 1;
    while (end < records.size() &&
           compareFirstKey<CaseSensitive>(list, records[begin], list, records[end]) == 0)
      list.prefetchLine(kAhead + end++);
    if (end - begin > 1) {
      group.resize(end - begin);
      for (std::size_t i = begin; i < end; ++i)
        group[i - begin].record = records[i];
      orderFromKey<CaseSensitive>(list, sortKeys, group.data(), group.data() + group.size(), 1);
      for (std::size_t i = begin; i < end; ++i)
        records[i] = group[i - begin].record;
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
    if (keys.size() > 1 && keys[0].caseSensitive)
      sortGroupsByLaterKeys<true>(list, keys);
    else if (keys.size() > 1)
      sortGroupsByLaterKeys<false>(list, keys);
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

KeyGroupFilter::KeyGroupFilter(const std::vector<SortKey>& keys, char delimiter)
    : keys_(keys), delimiter_(delimiter), order_(keys, nullptr), spans_(keys.size()), texts_(keys.size()),
      lastTexts_(keys.size()), numbers_(keys.size()), lastNumbers_(keys.size()) {}

void KeyGroupFilter::findKeys(std::string_view line, std::vector<std::string_view>& texts,
                              std::vector<std::uint64_t>& numbers) {
  FindKeys(line, delimiter_, keys_, spans_.data());
  for (std::size_t j = 0; j < keys_.size(); ++j) {
    texts[j] = line.substr(spans_[j].offset, spans_[j].length);
    if (keys_[j].numeric)
      numbers[j] = SortKeyPrefix(texts[j], keys_[j], keys_[0].caseSensitive != 0);
  }
}

bool KeyGroupFilter::keep(std::string_view line) {
  if (!order_.usable())
    return true;
  findKeys(line, texts_, numbers_);
  if (any_ && order_.compare(texts_.data(), lastTexts_.data(), numbers_.data(), lastNumbers_.data()) == 0)
    return false;
  last_.assign(line);
  for (std::size_t j = 0; j < keys_.size(); ++j)
    lastTexts_[j] = std::string_view(last_).substr(spans_[j].offset, spans_[j].length);
  lastNumbers_.swap(numbers_);
  any_ = true;
  return true;
}

} // namespace trellion
