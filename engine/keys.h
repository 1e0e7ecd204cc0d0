// Sort keys: the sort-format text, the digit-aware comparison, and record order.
//
// The sort format is one "%d%c%c;" per key: the 1-based column, 'A' or 'D' (direction), 'S' or
// 'I' (case sensitive or not), e.g. "2AI;1DS;". Reading is lenient: a key is any run of
// "0123456789AaDdIiSs", everything else separates keys.
//
// Records compare key by key with CompareNatural (first key case sensitive) or
// CompareNaturalNoCase (otherwise): the first key's case rule applies to every key, each key's
// direction to itself. With no keys, or any key on column 0 or below, nothing is sorted and a merge
// keeps the older lines first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

struct SortKey {
  int column = -1;       // 0-based; -1 when the format gives 0 or no number
  int ascending = 1;     // 1 ascending, 0 descending
  int caseSensitive = 0; // 1 case sensitive
};

// Replaces `keys` with the keys of `text`; returns their number.
int ParseSortFormat(std::vector<SortKey>& keys, std::string_view text);

// The sort-format text of `keys`.
std::string GetSortFormat(const std::vector<SortKey>& keys);

// The sort column page's entry for `key`: its column, direction and case rule,
// "Column 3(C) - descending, case-insensitive" (translated). Every word of an entry comes from here.
std::string KeyListEntry(const SortKey& key);

// KeyListEntry of every key, in order.
std::vector<std::string> KeyListEntries(const std::vector<SortKey>& keys);

// Digit-aware comparisons returning -1, 0 or 1: digit runs compare by value (2 before 10, 007 equal
// to 7, after a common '.' the digits compare again as a run), but only when both texts start with
// a digit; otherwise, and for what follows, bytes compare as unsigned values. The NoCase variant
// maps 'A'-'Z' onto 'a'-'z' in the byte comparison.
int CompareNatural(std::string_view a, std::string_view b);
int CompareNaturalNoCase(std::string_view a, std::string_view b);

// True when `keys` give an order at all (not empty, every column 0 or above).
bool KeysUsable(const std::vector<SortKey>& keys);

} // namespace trellion
