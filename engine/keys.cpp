#include "engine/keys.h"

#include "engine/lines.h"
#include "res/strings.h"

#include <climits>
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
  for (; i < run.size() && isDigit(run[i]); ++i)
    number = std::min<long long>(number * 10 + (run[i] - '0'), INT_MAX);
  SortKey key;
  key.column = number > 0 ? static_cast<int>(number - 1) : -1;
  for (; i < run.size() && !isDigit(run[i]); ++i) {
    if (run[i] == 'D' || run[i] == 'd')
      key.ascending = 0;
    else if (run[i] == 'S' || run[i] == 's')
      key.caseSensitive = 1;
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
    out += std::to_string(static_cast<long long>(k.column) + 1);
    out += k.ascending ? 'A' : 'D';
    out += k.caseSensitive ? 'S' : 'I';
    out += ';';
  }
  return out;
}

std::string KeyListEntry(const SortKey& key) {
  long long number = static_cast<long long>(key.column) + 1;
  std::string entry =
      FormatString(IDS_COLUMN_N, number) + '(' + ColumnLetterName(static_cast<int>(number)) + ')';
  entry += " - ";
  entry += LoadString(key.ascending ? IDS_KEY_ASCENDING : IDS_KEY_DESCENDING);
  entry += ", ";
  entry += LoadString(key.caseSensitive ? IDS_KEY_CASE_SENSITIVE : IDS_KEY_CASE_INSENSITIVE);
  return entry;
}

std::vector<std::string> KeyListEntries(const std::vector<SortKey>& keys) {
  std::vector<std::string> entries;
  for (const SortKey& k : keys)
    entries.push_back(KeyListEntry(k));
  return entries;
}

bool KeysUsable(const std::vector<SortKey>& keys) {
  if (keys.empty())
    return false;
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
  return an == bn ? 0 : (an < bn ? -1 : 1);
}

template <unsigned char (*Map)(unsigned char)>
static int compareNatural(std::string_view as, std::string_view bs) {
  auto a = reinterpret_cast<const unsigned char*>(as.data());
  auto b = reinterpret_cast<const unsigned char*>(bs.data());
  std::size_t an = as.size(), bn = bs.size();
  if (an == 0 || bn == 0 || !isDigit(a[0]) || !isDigit(b[0]))
    return comparePlain<Map>(a, an, b, bn);
  std::size_t i = 0, j = 0;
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
  return comparePlain<Map>(a + i, an - i, b + j, bn - j);
}

int CompareNatural(std::string_view a, std::string_view b) {
  return compareNatural<same>(a, b);
}
int CompareNaturalNoCase(std::string_view a, std::string_view b) {
  return compareNatural<lower>(a, b);
}

} // namespace trellion
