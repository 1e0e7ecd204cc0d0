// Sort keys: the sort-format text, the digit-aware comparison, and record order.
//
// The sort format is one "%d%c%c;" per key: the 1-based column, 'A' or 'D' (direction), 'S' or
// 'I' (case sensitive or not), e.g. "2AI;1DS;", followed by 'N' (numeric) and 'Q' (without its
// quotes) for keys that have them ("3DIN;"). Reading is lenient: a key is any run of
// "0123456789AaDdIiSsNnQq", in any order after the column, everything else separates keys. The
// letters N and Q are written last, so that a reader that does not know them loses only them.
//
// Records compare key by key with CompareNatural (first key case sensitive) or
// CompareNaturalNoCase (otherwise): the first key's case rule applies to every key, each key's
// direction to itself. A Q key compares a field that starts and ends with '"' as the text between,
// a doubled quote read as one. An N key compares the decimal number at the field's start (after
// blanks: sign, digits, fraction, exponent; what follows is ignored) by its value; fields without
// a number come before all numbers, in the digit-aware order among themselves. With no keys, or any
// key on column 0 or below, nothing is sorted and a merge keeps the older lines first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

struct SortKey {
  int column = -1;       // 0-based; -1 when the format gives 0 or no number
  int ascending = 1;     // 1 ascending, 0 descending
  int caseSensitive = 0; // 1 case sensitive
  int numeric = 0;       // 1: compared by the number the field starts with ('N')
  int unquote = 0;       // 1: a quoted field compared without its quotes ('Q')

  // True when the key has a letter beyond direction and case: its texts need more than
  // CompareNatural.
  bool lettered() const { return (numeric | unquote) != 0; }
};

// Replaces `keys` with the keys of `text`; returns their number.
int ParseSortFormat(std::vector<SortKey>& keys, std::string_view text);

// The sort-format text of `keys`.
std::string GetSortFormat(const std::vector<SortKey>& keys);

// The list entries of the sort column page: "Column 3(C)" per key, followed by KeyLetterNotes.
std::vector<std::string> KeyListEntries(const std::vector<SortKey>& keys);

// What a key's letters beyond direction and case add to its list entry: " - numeric, ignoring
// quotes", " - numeric", ...; empty for a key without them.
std::string KeyLetterNotes(const SortKey& key);

// Digit-aware comparisons returning -1, 0 or 1: digit runs compare by value (2 before 10, 007 equal
// to 7, after a common '.' the digits compare again as a run), but only when both texts start with
// a digit; otherwise, and for what follows, bytes compare as unsigned values. The NoCase variant
// maps 'A'-'Z' onto 'a'-'z' in the byte comparison.
int CompareNatural(std::string_view a, std::string_view b);
int CompareNaturalNoCase(std::string_view a, std::string_view b);

// The text a Q key compares for `field`: the text between the quotes of a quoted field (its
// doubled quotes made single in `scratch` when it has any), otherwise the field itself.
std::string_view UnquotedKey(std::string_view field, std::string& scratch);

// Reads the number a field starts with, as an N key does: after spaces and TABs, an optional sign,
// digits with an optional '.' fraction (".5" and "5." count), an optional exponent. False when the
// field does not start with a number (infinity and NaN are text). Values too large for a double
// are infinite, too small zero.
bool ReadKeyNumber(std::string_view field, double& value);

// A number that orders N-key fields: 0 for a field without a number, otherwise above 0 and in the
// order of the values (equal values, -0 and 0 included, give equal numbers).
std::uint64_t NumberKey(std::string_view field);

// Compares the fields of key `key` of two records (its direction not applied), with the case rule
// `caseSensitive`: the whole comparison, N and Q included.
int CompareKeyFields(std::string_view a, std::string_view b, const SortKey& key, bool caseSensitive);

// True when `keys` give an order at all (not empty, every column 0 or above).
bool KeysUsable(const std::vector<SortKey>& keys);

} // namespace trellion
