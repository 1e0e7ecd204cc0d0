// The order of records: the comparison that the in-memory sort and the merge share.
#pragma once

#include "engine/keys.h"
#include "engine/lines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

// Compares records by a fixed key list. The keys must outlive the object; it does not change
// during a run. When `host` pumps events, every comparison lets it do so, and throws RunCancelled
// (cancel.h) once the user has asked to stop. The comparisons look at
// the keys only; callers break ties of usable keys with CompareLines (records in a buffer) or
// CompareLineBytes (line texts).
class RecordOrder {
public:
  RecordOrder(const std::vector<SortKey>& keys, Host* host);

  // True when the keys give an order (see KeysUsable); otherwise records keep their input order.
  bool usable() const { return usable_; }

  // Compares two records given their key texts (one per key, in key order) and, when not null, the
  // NumberKey of each of their N keys (at the key's place; other places are not read), so that
  // numbers are read once per line rather than per comparison.
  int compare(const std::string_view* a, const std::string_view* b, const std::uint64_t* numbersA = nullptr,
              const std::uint64_t* numbersB = nullptr) const;

  // Compares record a of list la with record b of list lb (the lists may be the same).
  int compare(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b) const;

  // Compares by the first key only (its direction applied).
  int compareFirst(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b) const;

  // Compares by the keys after the first only (for records whose first keys are equal), given the
  // texts of those keys and, when not null, the NumberKey of those that are N keys.
  int compareLaterKeys(const std::string_view* a, const std::string_view* b,
                       const std::uint64_t* numbersA = nullptr,
                       const std::uint64_t* numbersB = nullptr) const;

  std::size_t keyCount() const { return keys_.size(); }

  // Lets a host that pumps events handle them, for loops whose comparisons do not reach compare();
  // throws RunCancelled once the user has asked to stop.
  void pump() const;

private:
  int finish(int c, std::size_t j) const { return keys_[j].ascending ? c : -c; }
  // Key j of two records (its direction not applied), with their NumberKeys when known.
  int compareKey(std::size_t j, std::string_view a, std::string_view b, const std::uint64_t* na,
                 const std::uint64_t* nb) const;

  const std::vector<SortKey>& keys_;
  Host* pumpHost_; // null when the host does not pump
  bool usable_;
  bool caseSensitive_;
};

// Keeps, of lines given in sorted order, the first of each group whose keys all compare equal
// (the case rule of the first key, as the sort compares them). Keeps every line when the keys give
// no order.
class KeyGroupFilter {
public:
  KeyGroupFilter(const std::vector<SortKey>& keys, char delimiter);
  // True when `line` (without its line end) starts a group: its keys differ from those of the last
  // line kept.
  bool keep(std::string_view line);

private:
  // Finds the keys of `line` into `texts` and `numbers`.
  void findKeys(std::string_view line, std::vector<std::string_view>& texts,
                std::vector<std::uint64_t>& numbers);

  const std::vector<SortKey>& keys_;
  char delimiter_;
  RecordOrder order_;
  bool any_ = false;
  std::string last_; // the last line kept; lastTexts_ point into it
  std::vector<KeySpan> spans_;
  std::vector<std::string_view> texts_, lastTexts_;
  std::vector<std::uint64_t> numbers_, lastNumbers_;
};

// The last-resort order of two lines whose keys compare equal: their bytes as unsigned values, a
// line before the longer lines it begins.
inline int CompareLineBytes(std::string_view a, std::string_view b) {
  return a.compare(b);
}

// Sorts the records of `list` by `keys`; records whose keys all compare equal are ordered by the
// bytes of their lines as a last resort, so that the order is total: equal lines end up side by
// side and any way of cutting the input into chunks gives the same output. With no usable keys the
// list keeps its input order.
void SortLines(LineList& list, const std::vector<SortKey>& keys, Host* host);

} // namespace trellion
