#include "engine/lines.h"

#include <array>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace trellion {

std::string ColumnLetterName(int number) {
  std::string name;
  // Bijective base 26: A..Z, AA..ZZ, AAA.., as spreadsheets name their columns.
  for (unsigned n = number > 0 ? static_cast<unsigned>(number) : 0; n > 0; n = (n - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

// The index of the next delimiter outside quotes in line[i..n), or n; `quoted` carries the quoting
// from one call to the next. Jumps from delimiter to delimiter, counting the quotes between.
static std::size_t nextDelimiter(const char* line, std::size_t i, std::size_t n, char quote, char delimiter,
                                 bool& quoted) {
  while (i < n) {
    const auto* d = static_cast<const char*>(std::memchr(line + i, delimiter, n - i));
    const char* stop = d ? d : line + n;
    for (const char* q = line + i; (q = static_cast<const char*>(std::memchr(q, quote, stop - q))) != nullptr;
         ++q)
      quoted = !quoted;
    if (!d)
      return n;
    // A delimiter that is the quote character toggles quoting instead of splitting.
    if (!quoted && delimiter != quote)
      return static_cast<std::size_t>(d - line);
    if (delimiter == quote)
      quoted = !quoted;
    i = static_cast<std::size_t>(d - line) + 1;
  }
  return n;
}

void SplitColumns(std::string_view line, char quote, char delimiter, LineRecord& record,
                  std::size_t maxColumns) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  record.line = line.data();
  record.bounds.clear();
  bool quoted = false;
  std::size_t start = 0;
  const std::size_t n = line.size();
  for (;;) {
    std::size_t d = nextDelimiter(line.data(), start, n, quote, delimiter, quoted);
    if (d >= n)
      break;
    record.bounds.push_back(static_cast<std::uint32_t>(start));
    record.bounds.push_back(static_cast<std::uint32_t>(d));
    start = d + 1;
    if (record.bounds.size() >= 2 * maxColumns)
      return;
  }
  if (start < n) {
    record.bounds.push_back(static_cast<std::uint32_t>(start));
    record.bounds.push_back(static_cast<std::uint32_t>(n));
  }
}

// Finds column `column` of a line (no final CR): offset and length. A missing column is empty.
static KeySpan findColumn(std::string_view line, int column, char quote, char delimiter) {
  if (column < 0)
    return {};
  const std::size_t n = line.size();
  std::size_t start = 0;
  bool quoted = false;
  for (int index = 0;; ++index) {
    std::size_t d = nextDelimiter(line.data(), start, n, quote, delimiter, quoted);
    if (index == column)
      return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(d - start)};
    if (d >= n)
      return {};
    start = d + 1;
  }
}

// True when the line's last byte is a delimiter outside quotes (its empty last column is dropped).
static bool endsWithOpenDelimiter(std::string_view line, char quote, char delimiter) {
  if (line.empty() || line.back() != delimiter || delimiter == quote)
    return false;
  std::size_t quotes = 0;
  for (const char *p = line.data(), *end = p + line.size() - 1;
       (p = static_cast<const char*>(std::memchr(p, quote, end - p))) != nullptr; ++p)
    ++quotes;
  return quotes % 2 == 0;
}

void WriteRecordLine(std::string& out, std::string_view line, char quote, char delimiter,
                     std::string_view lineEnd) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  if (endsWithOpenDelimiter(line, quote, delimiter))
    line.remove_suffix(1);
  out.append(line);
  out.append(lineEnd);
}

void FindKeys(std::string_view line, char delimiter, const std::vector<SortKey>& keys, KeySpan* spans) {
  for (std::size_t j = 0; j < keys.size(); ++j)
    spans[j] = findColumn(line, keys[j].column, kQuote, delimiter);
}

namespace {
enum ByteClass : unsigned char { kText, kLineEnd, kBlank, kBinary };

constexpr std::array<unsigned char, 256> makeClasses() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b <= 8; ++b)
    t[b] = kBinary;
  t['\n'] = kLineEnd;
  t['\r'] = kLineEnd;
  t[' '] = kBlank;
  t['\t'] = kBlank;
  return t;
}
constexpr std::array<unsigned char, 256> kClasses = makeClasses();
} // namespace

std::uint64_t KeyPrefix(std::string_view key, bool caseSensitive) {
  const std::size_t n = key.size();
  std::uint64_t p = 0;
  if (n > 0 && key[0] >= '0' && key[0] <= '9') {
    // '0', then the length of the leading digit run without its zeros, then its first 6 digits:
    // digit runs compare by length first, then digit by digit. A run too long to count leaves the
    // decision to the full comparison.
    std::size_t i = 0;
    while (i < n && key[i] == '0')
      ++i;
    std::size_t run = 0;
    while (i + run < n && key[i + run] >= '0' && key[i + run] <= '9')
      ++run;
    p = static_cast<std::uint64_t>('0') << 56;
    if (run >= 255)
      return p | (0xFFULL << 48);
    p |= static_cast<std::uint64_t>(run) << 48;
    for (std::size_t k = 0; k < 6 && k < run; ++k)
      p |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[i + k])) << (40 - 8 * k);
    return p;
  }
  if (std::endian::native == std::endian::little && caseSensitive && n >= 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, key.data(), 8);
    return __builtin_bswap64(bytes); // the loop below, in one step
  }
  for (std::size_t i = 0; i < n && i < 8; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    if (!caseSensitive && c >= 'A' && c <= 'Z')
      c += 'a' - 'A';
    p |= static_cast<std::uint64_t>(c) << (56 - 8 * i);
  }
  return p;
}

std::uint64_t LetteredKeyPrefix(std::string_view field, const SortKey& key, bool caseSensitive) {
  thread_local std::string scratch;
  if (key.unquote)
    field = UnquotedKey(field, scratch);
  return key.numeric ? NumberKey(field) : KeyPrefix(field, caseSensitive);
}

static void appendLine(LineList& list, const char* line, std::size_t length, char delimiter,
                       const std::vector<SortKey>& keys) {
  SortRecord r{0, static_cast<std::uint32_t>(line - list.base), 0, 0};
  if (!keys.empty()) {
    KeySpan first = findColumn(std::string_view(line, length), keys[0].column, kQuote, delimiter);
    bool near = first.offset < SortRecord::kFarKey && first.length <= 0xFFFF;
    r.keyOffset = near ? static_cast<std::uint16_t>(first.offset) : SortRecord::kFarKey;
    r.keyLength = near ? static_cast<std::uint16_t>(first.length) : 0;
    r.prefix = SortKeyPrefix(std::string_view(line + first.offset, first.length), keys[0],
                             keys[0].caseSensitive != 0);
  }
  list.records.push_back(r);
}

// The line end that starts at bytes[i] (a CR or LF): CR LF for a CR followed by LF, else the byte.
static std::string lineEndAt(const unsigned char* bytes, std::size_t i, std::size_t length) {
  bool pair = bytes[i] == '\r' && i + 1 < length && bytes[i + 1] == '\n';
  return pair ? std::string("\r\n") : std::string(1, static_cast<char>(bytes[i]));
}

// The index of the first byte below 0x0E (line ends, binary bytes, TAB, VT, FF) in [i, length).
static std::size_t nextControl(const unsigned char* bytes, std::size_t i, std::size_t length) {
#ifdef __SSE2__
  // Sixteen bytes at a time: a byte is below 0x0E when its minimum with 0x0D is itself.
  const __m128i thirteen = _mm_set1_epi8(0x0D);
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, thirteen), x));
    if (below != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(below)));
  }
#endif
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  while (i + 8 <= length) {
    std::uint64_t x;
    std::memcpy(&x, bytes + i, 8);
    std::uint64_t below = (x - ones * 0x0E) & ~x & highs;
    if (below)
      return i + static_cast<std::size_t>(__builtin_ctzll(below) >> 3);
    i += 8;
  }
  while (i < length && bytes[i] >= 0x0E)
    ++i;
  return i;
}

std::size_t FindLineEndOrBinary(const char* text, std::size_t from, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = nextControl(bytes, from, length); i < length; i = nextControl(bytes, i + 1, length))
    if (bytes[i] <= 8 || bytes[i] == '\n' || bytes[i] == '\r')
      return i;
  return length;
}

std::string DetectLineEnd(const char* buffer, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (std::size_t i = FindLineEndOrBinary(buffer, 0, length); i < length;
       i = FindLineEndOrBinary(buffer, i + 1, length))
    if (bytes[i] == '\n' || bytes[i] == '\r')
      return lineEndAt(bytes, i, length);
  return "\n";
}

std::string_view LineList::line(const SortRecord& r) const {
  const auto* start = reinterpret_cast<const unsigned char*>(base + r.offset);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  std::size_t n = static_cast<std::size_t>(stop - start);
  std::size_t i = 0;
  for (;;) {
    i = nextControl(start, i, n);
    if (i >= n || start[i] == '\n' || start[i] == '\r')
      return {base + r.offset, i};
    ++i;
  }
}

int CompareLines(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b) {
  const auto* p = reinterpret_cast<const unsigned char*>(la.base + a.offset);
  const auto* q = reinterpret_cast<const unsigned char*>(lb.base + b.offset);
  const std::size_t np = static_cast<std::size_t>(la.end - (la.base + a.offset));
  const std::size_t nq = static_cast<std::size_t>(lb.end - (lb.base + b.offset));
  // Lines with equal keys mostly differ early (in another column): byte by byte is enough. A line
  // ends at CR, LF or the end of its buffer; its end sorts before every byte.
  for (std::size_t i = 0;; ++i) {
    const int x = i < np && p[i] != '\n' && p[i] != '\r' ? p[i] : -1;
    const int y = i < nq && q[i] != '\n' && q[i] != '\r' ? q[i] : -1;
    if (x != y)
      return x < y ? -1 : 1;
    if (x < 0)
      return 0;
  }
}

namespace {
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
constexpr std::uint64_t kQuotes = kOnes * static_cast<unsigned char>(kQuote);
constexpr std::uint64_t kLfs = kOnes * '\n';
constexpr std::uint64_t kCrs = kOnes * '\r';

// Nonzero when a byte of x equals the byte repeated in `pattern`; its lowest set bit lies in the
// first such byte.
inline std::uint64_t hasByte(std::uint64_t x, std::uint64_t pattern) {
  std::uint64_t y = x ^ pattern;
  return (y - kOnes) & ~y & kHighs;
}
} // namespace

std::string_view LineList::columnOf(const SortRecord& r, int column) const {
  const char* start = base + r.offset;
  if (column < 0)
    return {start, 0};
  if (delimiter == kQuote) {
    // Every delimiter is a quote as well: the line is one column.
    std::string_view text = line(r);
    return column == 0 ? text : std::string_view(start, 0);
  }
  // Walks the line only as far as the column's end, which is usually well before the line's.
  const std::size_t n = static_cast<std::size_t>(end - start);
  std::size_t from = 0;
  bool quoted = false;
  int index = 0;
  const std::uint64_t delimiters = kOnes * static_cast<unsigned char>(delimiter);
  for (std::size_t i = 0;; ++i) {
    // Ordinary bytes are passed over a word at a time.
    for (std::uint64_t x; i + 8 <= n; i += 8) {
      std::memcpy(&x, start + i, 8);
      std::uint64_t found =
          hasByte(x, delimiters) | hasByte(x, kQuotes) | hasByte(x, kLfs) | hasByte(x, kCrs);
      if (found) {
        i += static_cast<std::size_t>(__builtin_ctzll(found) >> 3);
        break;
      }
    }
    const char c = i < n ? start[i] : '\n';
    if (c == '\n' || c == '\r')
      return index == column ? std::string_view(start + from, i - from) : std::string_view(start, 0);
    if (c == kQuote) {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      if (index == column)
        return {start + from, i - from};
      ++index;
      from = i + 1;
    }
  }
}

SplitStatus SplitLinesQuiet(LineList& list, const char* buffer, std::size_t length, char delimiter,
                            const std::vector<SortKey>& keys) {
  list.lineEnd = "\n";
  list.base = buffer;
  list.end = buffer + length;
  list.keys = &keys;
  list.delimiter = delimiter;
  const std::size_t before = list.records.size();
  bool endSeen = false;
  bool blank = true;
  std::size_t lineStart = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < length;) {
    unsigned char cls = kClasses[bytes[i]];
    if (cls == kText) {
      // Once a line has text, only its end and binary bytes matter: skip ahead a word at a time.
      blank = false;
      i = nextControl(bytes, i + 1, length);
      continue;
    }
    if (cls == kLineEnd) {
      if (!endSeen) {
        list.lineEnd = lineEndAt(bytes, i, length);
        endSeen = true;
      }
      if (!blank)
        appendLine(list, buffer + lineStart, i - lineStart, delimiter, keys);
      blank = true;
      lineStart = i + 1;
    } else if (cls == kBinary) {
      return SplitStatus::Binary;
    }
    ++i;
  }
  if (!blank && lineStart < length)
    appendLine(list, buffer + lineStart, length - lineStart, delimiter, keys);
  return list.records.size() > before ? SplitStatus::Lines : SplitStatus::NoLines;
}

} // namespace trellion
