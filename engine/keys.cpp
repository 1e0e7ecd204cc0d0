/*
 * Reads and writes the sort-format text, builds the sort page's list entries, and compares the
 * fields of one key. ParseSortFormat cuts the text into runs of key characters and readKey turns
 * each run into a SortKey; GetSortFormat writes keys back in the form ParseSortFormat reads.
 * CompareKeyFields is the field comparison: Q keys are unquoted first, N keys are ordered by
 * NumberKey (built on ReadKeyNumber), and what is still undecided goes to compareNatural, which
 * ends in comparePlain. UnquotedKey may return a view into its scratch string, so that view lasts
 * only until the scratch changes.
 */
#include "engine/keys.h"

#include "engine/lines.h"
#include "res/strings.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace trellion {

static bool isKeyChar(char c) {
  switch (c) {
  case 'A':
  case 'a':
  case 'D':
  case 'd':
  case 'I':
  case 'i':
  case 'S':
  case 's':
  case 'N':
  case 'n':
  case 'Q':
  case 'q':
    return true;
  default:
    return c >= '0' && c <= '9';
  }
}

static bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads one key from a run of key characters. Numbers saturate so that garbage stays harmless.
static SortKey readKey(std::string_view run) {
  long long number = 0;
  std::size_t i = 0;
  // Digits saturate at INT_MAX, so "99999999999" gives column INT_MAX - 1 instead of overflowing
  // int.
  for (; i < run.size() && isDigit(run[i]); ++i)
    number = std::min<long long>(number * 10 + (run[i] - '0'), INT_MAX);
  SortKey key;
  // A missing or zero number leaves column -1, which KeysUsable rejects; "3" becomes column 2.
  key.column = number > 0 ? static_cast<int>(number - 1) : -1;
  // A digit ends the letters and the rest of the run is ignored: "2A3D" gives one key, column 1
  // ascending. 'A', 'I' and repeats change nothing, so "2DA" is descending.
  for (; i < run.size() && !isDigit(run[i]); ++i) {
    if (run[i] == 'D' || run[i] == 'd')
      key.ascending = 0;
    else if (run[i] == 'S' || run[i] == 's')
      key.caseSensitive = 1;
    else if (run[i] == 'N' || run[i] == 'n')
      key.numeric = 1;
    else if (run[i] == 'Q' || run[i] == 'q')
      key.unquote = 1;
  }
  return key;
}

int ParseSortFormat(std::vector<SortKey>& keys, std::string_view text) {
  keys.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    while (i < text.size() && isKeyChar(text[i]))
      ++i;
    if (i > start)
      keys.push_back(readKey(text.substr(start, i - start)));
    while (i < text.size() && !isKeyChar(text[i]))
      ++i;
  }
  return static_cast<int>(keys.size());
}

std::string GetSortFormat(const std::vector<SortKey>& keys) {
  std::string out;
  for (const SortKey& k : keys) {
    // Widened before adding 1; an unset column (-1) is written as "0", which reads back as -1.
    out += std::to_string(static_cast<long long>(k.column) + 1);
    out += k.ascending ? 'A' : 'D';
    out += k.caseSensitive ? 'S' : 'I';
    if (k.numeric)
      out += 'N';
    if (k.unquote)
      out += 'Q';
    out += ';';
  }
  return out;
}

std::string KeyLetterNotes(const SortKey& key) {
  std::string notes;
  for (auto [set, id] :
       {std::pair{key.numeric, IDS_KEY_NUMERIC_NOTE}, std::pair{key.unquote, IDS_KEY_UNQUOTE_NOTE}}) {
    if (!set)
      continue;
    // " - " goes before the first note and ", " before each later one.
    notes += notes.empty() ? " - " : ", ";
    notes += LoadString(id);
  }
  return notes;
}

std::vector<std::string> KeyListEntries(const std::vector<SortKey>& keys) {
  std::vector<std::string> entries;
  for (const SortKey& k : keys) {
    long long number = static_cast<long long>(k.column) + 1;
    entries.push_back(FormatString(IDS_COLUMN_N, number) + '(' + ColumnLetterName(static_cast<int>(number)) +
                      ')' + KeyLetterNotes(k));
  }
  return entries;
}

bool KeysUsable(const std::vector<SortKey>& keys) {
  if (keys.empty())
    return false;
  // A single negative column turns sorting off for all keys.
  for (const SortKey& k : keys)
    if (k.column < 0)
      return false;
  return true;
}

static inline unsigned char same(unsigned char c) {
  return c;
}
static inline unsigned char lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Byte-wise comparison of a[i..] and b[j..]; a text that ends first is smaller.
template <unsigned char (*Map)(unsigned char)>
static int comparePlain(const unsigned char* a, std::size_t an, const unsigned char* b, std::size_t bn) {
  std::size_t n = an < bn ? an : bn;
  // Bytes that are equal are equal under either mapping: pass over equal words first.
  std::size_t k = 0;
  // The loop breaks at the first differing word, leaving k at its start for the byte loop to find
  // the exact byte.
  for (std::uint64_t x, y; k + 8 <= n; k += 8) {
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y)
      break;
  }
  for (; k < n; ++k) {
    unsigned char ca = Map(a[k]), cb = Map(b[k]);
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  // With an equal common part the shorter text is smaller: "ab" before "abc".
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

template <unsigned char (*Map)(unsigned char)>
static int compareNatural(std::string_view as, std::string_view bs) {
  auto a = reinterpret_cast<const unsigned char*>(as.data());
  auto b = reinterpret_cast<const unsigned char*>(bs.data());
  std::size_t an = as.size(), bn = bs.size();
  // Natural order only when both start with a digit: "x10" and "x9" compare bytewise, so "x10"
  // comes first.
  if (an == 0 || bn == 0 || !isDigit(a[0]) || !isDigit(b[0]))
    return comparePlain<Map>(a, an, b, bn);
  std::size_t i = 0, j = 0;
  // Leading zeros are skipped, so "007" and "7" reach the same digits.
  while (i < an && a[i] == '0')
    ++i;
  while (j < bn && b[j] == '0')
    ++j;
  int r = 0;
  while (i < an && j < bn) {
    unsigned char ca = a[i], cb = b[j];
    if (isDigit(ca)) {
      if (!isDigit(cb))
        return 1;
      if (r == 0 && ca != cb)
        r = ca > cb ? 1 : -1;
      ++i, ++j;
    } else if (ca == '.' && cb == '.') {
      if (r != 0)
        return r;
      ++i, ++j;
    } else {
      if (isDigit(cb))
        return -1;
      if (r != 0)
        return r;
      break;
    }
  }
  if (i < an && isDigit(a[i]))
    return 1;
  if (j < bn && isDigit(b[j]))
    return -1;
  if (r != 0)
    return r;
  // Equal runs leave the rest to a plain comparison: "7a" and "007b" compare "a" with "b".
  return comparePlain<Map>(a + i, an - i, b + j, bn - j);
}

int CompareNatural(std::string_view a, std::string_view b) {
  return compareNatural<same>(a, b);
}
int CompareNaturalNoCase(std::string_view a, std::string_view b) {
  return compareNatural<lower>(a, b);
}

std::string_view UnquotedKey(std::string_view field, std::string& scratch) {
  // A lone '"' or a field quoted at one end only is compared as it is.
  if (field.size() < 2 || field.front() != '"' || field.back() != '"')
    return field;
  std::string_view inner = field.substr(1, field.size() - 2);
  std::size_t pair = inner.find("\"\"");
  // Without a doubled quote the inner view is returned and nothing is copied.
  if (pair == std::string_view::npos)
    return inner;
  scratch.assign(inner, 0, pair);
  // The second quote of each pair is skipped: "a""b" between quotes yields a"b.
  for (std::size_t i = pair; i < inner.size(); ++i) {
    scratch += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"')
      ++i;
  }
  return scratch;
}

bool ReadKeyNumber(std::string_view s, double& value) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && (s[i] == ' ' || s[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-'))
    negative = s[i++] == '-';
  const std::size_t start = i;
  while (i < n && isDigit(s[i]))
    ++i;
  const std::size_t whole = i - start;
  std::size_t fraction = 0;
  // The dot is taken only when a digit stands on either side, so "." alone fails and "5." is 5.
  if (i < n && s[i] == '.') {
    while (i + 1 + fraction < n && isDigit(s[i + 1 + fraction]))
      ++fraction;
    if (whole + fraction > 0)
      i += 1 + fraction;
  }
  if (whole + fraction == 0)
    return false;
  long long exponent = 0;
  // An exponent needs a digit: in "2e" or "2e+" the 'e' stays unread and the number is 2. Its
  // value saturates at 2^40, which is enough for the range test below.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    const bool down = j < n && s[j] == '-';
    if (j < n && (s[j] == '+' || s[j] == '-'))
      ++j;
    const std::size_t digits = j;
    for (; j < n && isDigit(s[j]); ++j)
      exponent = std::min<long long>(exponent * 10 + (s[j] - '0'), 1LL << 40);
    if (j > digits) {
      i = j;
      exponent = down ? -exponent : exponent;
    } else {
      exponent = 0;
    }
  }
  double v = 0;
  // The text parsed starts after the sign; the sign is applied afterwards.
  auto [end, error] = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Beyond a double: infinite when the first significant digit stands above the units, zero
    // when below.
    long long place = static_cast<long long>(whole);
    // place is the power of the first significant digit: "0.01e400" gives -1 + 400 > 0, infinity;
    // "1e-400" gives 1 - 400, zero.
    for (std::size_t k = start; k < i && (s[k] == '0' || s[k] == '.'); ++k)
      place -= s[k] == '0';
    v = place + exponent > 0 ? HUGE_VAL : 0.0;
  } else if (error != std::errc() || end != s.data() + i) {
    return false;
  }
  value = negative ? -v : v;
  if (value == 0)
    value = 0.0; // -0 is 0
  return true;
}

std::uint64_t NumberKey(std::string_view field) {
  double value;
  if (!ReadKeyNumber(field, value))
    return 0;
  // IEEE doubles order as integers once negative ones are turned over and positive ones lifted
  // above them; the smallest, -infinity, is still above 0.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // For example 1.0 gets its top bit set, while -1.0 is inverted to a value below every positive
  // one.
  return bits >> 63 ? ~bits : bits | (1ULL << 63);
}

int CompareKeyFields(std::string_view a, std::string_view b, const SortKey& key, bool caseSensitive) {
  if (key.unquote) {
    // Each field has its own scratch, since both may need copying, and thread_local keeps threads
    // from sharing them.
    thread_local std::string scratchA, scratchB;
    a = UnquotedKey(a, scratchA);
    b = UnquotedKey(b, scratchB);
  }
  if (key.numeric) {
    const std::uint64_t na = NumberKey(a), nb = NumberKey(b);
    if (na != nb)
      return na < nb ? -1 : 1;
    // Equal nonzero keys are equal ("5" and "5.0x"); two fields without a number fall through to
    // the digit-aware order.
    if (na != 0)
      return 0;
  }
  return caseSensitive ? CompareNatural(a, b) : CompareNaturalNoCase(a, b);
}

} // namespace trellion
