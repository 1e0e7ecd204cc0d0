// The order of records: the comparison that the in-memory sort and the merge share.
#pragma once

#include "engine/keys.h"
#include "engine/lines.h"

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

  // Compares two records given their key texts (one per key, in key order).
  int compare(const std::string_view* a, const std::string_view* b) const;

  // Compares record a of list la with record b of list lb (the lists may be the same).
  int compare(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b) const;

  // Compares by the first key only (its direction applied).
  int compareFirst(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b) const;

  // Compares by the keys after the first only (for records whose first keys are equal), given the
  // texts of those keys.
  int compareLaterKeys(const std::string_view* a, const std::string_view* b) const;

  std::size_t keyCount() const { return keys_.size(); }

  // Lets a host that pumps events handle them, for loops whose comparisons do not reach compare();
  // throws RunCancelled once the user has asked to stop.
  void pump() const;

private:
  int finish(int c, std::size_t j) const { return keys_[j].ascending ? c : -c; }

  const std::vector<SortKey>& keys_;
  Host* pumpHost_; // null when the host does not pump
  bool usable_;
  bool caseSensitive_;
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
