#include "engine/lines.h"

#include "engine/host.h"
#include "res/strings.h"

#include <array>
#include <cstring>

namespace trellion {

std::string ColumnLetterName(int number) {
  if (number <= 0 || number > 677)
    return {};
  if (number <= 26)
    return std::string(1, static_cast<char>('A' + number - 1));
  int m = number - 1;
  return {static_cast<char>(64 + m / 26), static_cast<char>(65 + m % 26)};
}

void SplitColumns(std::string_view line, char quote, char delimiter, LineRecord& record) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  record.line = line.data();
  record.bounds.clear();
  bool quoted = false;
  std::uint32_t start = 0;
  const std::uint32_t n = static_cast<std::uint32_t>(line.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    char c = line[i];
    if (c == quote) {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      record.bounds.push_back(start);
      record.bounds.push_back(i);
      start = i + 1;
    }
  }
  if (start < n) {
    record.bounds.push_back(start);
    record.bounds.push_back(n);
  }
}

// Finds column `column` of a line (no final CR): offset and length. A missing column is empty.
static KeySpan findColumn(std::string_view line, int column, char quote, char delimiter) {
  if (column < 0)
    return {};
  const char* p = line.data();
  const std::uint32_t n = static_cast<std::uint32_t>(line.size());
  std::uint32_t start = 0;
  int index = 0;
  bool quoted = false;
  for (std::uint32_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c == quote) {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      if (index == column)
        return {start, i - start};
      ++index;
      start = i + 1;
    }
  }
  if (index == column)
    return {start, n - start};
  return {};
}

std::string_view ColumnText(std::string_view line, int column, char quote, char delimiter) {
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  KeySpan s = findColumn(line, column, quote, delimiter);
  return line.substr(s.offset, s.length);
}

void WriteRecord(std::string& out, const LineRecord& record, char delimiter, std::string_view lineEnd) {
  for (std::size_t i = 0; i < record.columnCount(); ++i) {
    if (i > 0)
      out.push_back(delimiter);
    out.append(record.column(i));
  }
  out.append(lineEnd);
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

static void appendLine(LineList& list, const char* line, std::size_t length, char delimiter,
                       const std::vector<SortKey>& keys) {
  std::string_view view(line, length);
  SortRecord r{line, static_cast<std::uint32_t>(length), 0, 0,
               static_cast<std::uint32_t>(list.keySpans.size())};
  if (!keys.empty()) {
    KeySpan first = findColumn(view, keys[0].column, kQuote, delimiter);
    r.keyOffset = first.offset;
    r.keyLength = first.length;
    for (std::size_t j = 1; j < keys.size(); ++j)
      list.keySpans.push_back(findColumn(view, keys[j].column, kQuote, delimiter));
  }
  list.records.push_back(r);
}

static std::string lineEndAt(const unsigned char* bytes, std::size_t i, std::size_t length) {
  bool pairWithLf = i + 1 < length && bytes[i + 1] == '\n';
  return pairWithLf ? std::string("\r\n") : std::string(1, static_cast<char>(bytes[i]));
}

std::string DetectLineEnd(const char* buffer, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i)
    if (bytes[i] == '\n' || bytes[i] == '\r')
      return lineEndAt(bytes, i, length);
  return "\r\n";
}

SplitStatus SplitLinesQuiet(LineList& list, const char* buffer, std::size_t length, char delimiter,
                            const std::vector<SortKey>& keys) {
  list.lineEnd = "\r\n";
  list.keysPerLine = keys.size();
  const std::size_t before = list.records.size();
  bool endSeen = false;
  bool blank = true;
  std::size_t lineStart = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i) {
    switch (kClasses[bytes[i]]) {
    case kText:
      blank = false;
      break;
    case kBlank:
      break;
    case kLineEnd:
      if (!endSeen) {
        list.lineEnd = lineEndAt(bytes, i, length);
        endSeen = true;
      }
      if (!blank)
        appendLine(list, buffer + lineStart, i - lineStart, delimiter, keys);
      blank = true;
      lineStart = i + 1;
      break;
    case kBinary:
      return SplitStatus::Binary;
    }
  }
  if (!blank && lineStart < length)
    appendLine(list, buffer + lineStart, length - lineStart, delimiter, keys);
  return list.records.size() > before ? SplitStatus::Lines : SplitStatus::NoLines;
}

bool SplitLines(LineList& list, const char* buffer, std::size_t length, char delimiter,
                const std::vector<SortKey>& keys, Host* host) {
  if (SplitLinesQuiet(list, buffer, length, delimiter, keys) == SplitStatus::Lines)
    return true;
  if (host)
    host->message(LoadString(IDS_BINARY_FILE));
  return false;
}

} // namespace trellion
