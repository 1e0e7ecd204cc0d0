#include "engine/record_order.h"

#include "engine/host.h"

#include <algorithm>

namespace trellion {

RecordOrder::RecordOrder(const std::vector<SortKey>& keys, Host* host)
    : keys_(keys), pumpHost_(host && host->pumpsEvents() ? host : nullptr), usable_(KeysUsable(keys)),
      caseSensitive_(!keys.empty() && keys[0].caseSensitive) {}

int RecordOrder::compare(const std::string_view* a, const std::string_view* b) const {
  if (pumpHost_)
    pumpHost_->pump();
  const std::size_t n = keys_.size();
  for (std::size_t j = 0; j < n; ++j) {
    int c = caseSensitive_ ? CompareNatural(a[j], b[j]) : CompareNaturalNoCase(a[j], b[j]);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

int RecordOrder::compare(const LineList& list, const SortRecord& a, const SortRecord& b) const {
  if (pumpHost_)
    pumpHost_->pump();
  const std::size_t n = keys_.size();
  for (std::size_t j = 0; j < n; ++j) {
    std::string_view ka = list.keyText(a, j), kb = list.keyText(b, j);
    int c = caseSensitive_ ? CompareNatural(ka, kb) : CompareNaturalNoCase(ka, kb);
    if (c != 0 || j + 1 == n)
      return finish(c, j);
  }
  return 0;
}

int RecordOrder::compareForMerge(const std::string_view* a, const std::string_view* b) const {
  return usable_ ? compare(a, b) : -1;
}

void SortLines(LineList& list, const std::vector<SortKey>& keys, Host* host) {
  RecordOrder order(keys, host);
  if (!order.usable())
    return;
  std::sort(list.records.begin(), list.records.end(),
            [&](const SortRecord& a, const SortRecord& b) { return order.compare(list, a, b) < 0; });
}

} // namespace trellion
