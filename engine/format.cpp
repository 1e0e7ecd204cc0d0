#include "engine/format.h"

#include "res/strings.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

namespace trellion {

// Reads a decimal number (with an optional '-' when `sign`) at text[i]; saturates at +-INT_MAX.
// Returns the index after it (i itself when there is no digit).
static std::size_t readNumber(std::string_view text, std::size_t i, bool sign, long long& value) {
  bool negative = false;
  std::size_t start = i;
  if (sign && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::size_t digits = i;
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = std::min<long long>(v * 10 + (text[i] - '0'), INT_MAX);
    ++i;
  }
  if (i == digits) {
    value = 0;
    return start;
  }
  value = negative ? -v : v;
  return i;
}

// Written after the third TAB of a column item whose search is case-sensitive.
static constexpr char kCaseSensitiveMark = 'C';

static std::unique_ptr<OutputItem> literalItem(std::string_view text) {
  auto item = std::make_unique<OutputItem>();
  item->column = -1;
  item->fillText = std::string(text);
  return item;
}

static std::unique_ptr<OutputItem> columnItem(std::string_view spec) {
  auto item = std::make_unique<OutputItem>();
  long long number = 0;
  std::size_t i = readNumber(spec, 0, false, number);
  item->column = static_cast<int>(number - 1);
  if (number == 0)
    item->column = -1;
  if (i < spec.size() && (spec[i] == 'W' || spec[i] == 'w')) {
    long long width = 0;
    std::size_t after = readNumber(spec, i + 1, true, width);
    if (after == i + 1)
      after = i + 1; // no number: width 0, and the character after 'W' is passed over below
    bool hasF = after < spec.size() && (spec[after] == 'F' || spec[after] == 'f');
    item->preFill = hasF && width < 0;
    item->fillWidth = static_cast<int>(hasF && width < 0 ? -width : width);
    std::string_view fill = after < spec.size() ? spec.substr(after + 1) : std::string_view();
    fill = fill.substr(0, fill.find('\t'));
    item->fillText = fill.empty() ? std::string(" ") : std::string(fill);
    i = after;
  }
  std::size_t t1 = spec.find('\t', i);
  std::size_t t2 = t1 == std::string_view::npos ? t1 : spec.find('\t', t1 + 1);
  std::size_t t3 = t2 == std::string_view::npos ? t2 : spec.find('\t', t2 + 1);
  if (t3 != std::string_view::npos) {
    item->searchText = std::string(spec.substr(t1 + 1, t2 - t1 - 1));
    item->replaceText = std::string(spec.substr(t2 + 1, t3 - t2 - 1));
    // A 'C' after the third TAB: case-sensitive search. Older formats have nothing there.
    item->caseSensitive = t3 + 1 < spec.size() && spec[t3 + 1] == kCaseSensitiveMark;
    item->prepare();
  }
  return item;
}

void ParseOutputFormat(OutputItems& items, std::string_view text) {
  items.clear();
  std::string_view rest = text;
  for (std::size_t open; (open = rest.find("<<")) != std::string_view::npos;) {
    if (open > 0)
      items.push_back(literalItem(rest.substr(0, open)));
    rest = rest.substr(open + 2);
    std::size_t close = rest.find(">>");
    if (close != std::string_view::npos) {
      items.push_back(columnItem(rest.substr(0, close)));
      rest = rest.substr(close + 2);
    }
  }
  if (!rest.empty())
    items.push_back(literalItem(rest));
}

std::string GetItemSpec(const OutputItem& item) {
  if (item.isLiteral())
    return item.fillText;
  std::string spec = "<<" + std::to_string(static_cast<long long>(item.column) + 1);
  if (!item.fillText.empty()) {
    spec += 'W';
    if (item.preFill)
      spec += '-';
    spec += std::to_string(item.fillWidth);
    spec += 'F';
    spec += item.fillText;
  }
  if (!item.searchText.empty()) {
    spec += '\t';
    spec += item.searchText;
    spec += '\t';
    spec += item.replaceText;
    spec += '\t';
    if (item.caseSensitive)
      spec += kCaseSensitiveMark;
  }
  spec += ">>";
  return spec;
}

std::string GetOutputFormat(const OutputItems& items) {
  std::string text;
  for (const auto& item : items)
    text += GetItemSpec(*item);
  return text;
}

// Appends bytes to a string whose capacity was reserved beforehand: no capacity check per piece.
static inline char* put(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// Appends the line for `record` in one pass over a reserved string when every item copies its text
// unchanged; false (nothing appended) when an item searches or fills.
static bool appendPlainLine(std::string& line, const OutputItems& items, const LineRecord& record,
                            std::string_view lineEnd) {
  std::size_t plain = lineEnd.size();
  for (const auto& p : items) {
    const OutputItem& item = *p;
    if (item.isLiteral())
      plain += item.fillText.size();
    else if (item.expression || item.fillWidth > 0)
      return false;
    else if (record.hasColumn(static_cast<std::size_t>(item.column)))
      plain += record.column(static_cast<std::size_t>(item.column)).size();
  }
  const std::size_t start = line.size();
  line.resize(start + plain);
  char* at = line.data() + start;
  for (const auto& p : items) {
    const OutputItem& item = *p;
    if (item.isLiteral())
      at = put(at, item.fillText);
    else if (record.hasColumn(static_cast<std::size_t>(item.column)))
      at = put(at, record.column(static_cast<std::size_t>(item.column)));
  }
  put(at, lineEnd);
  return true;
}

void FormatLine(std::string& line, OutputItems& items, const LineRecord& record, std::string_view lineEnd) {
  // Items that copy their text unchanged are gathered into one pass over a reserved string; an item
  // that searches or fills goes through apply().
  if (appendPlainLine(line, items, record, lineEnd))
    return;
  for (const auto& item : items) {
    if (item->isLiteral()) {
      item->apply(line, nullptr);
    } else if (record.hasColumn(static_cast<std::size_t>(item->column))) {
      std::string_view text = record.column(static_cast<std::size_t>(item->column));
      item->apply(line, &text);
    }
  }
  line.append(lineEnd);
}

void FormatLineWithoutSearch(std::string& line, const OutputItems& items, const LineRecord& record,
                             std::string_view lineEnd) {
  if (appendPlainLine(line, items, record, lineEnd))
    return;
  for (const auto& p : items) {
    const OutputItem& item = *p;
    assert(!item.expression && "an item that searches keeps state from line to line");
    if (item.isLiteral()) {
      item.applyWithoutSearch(line, nullptr);
    } else if (record.hasColumn(static_cast<std::size_t>(item.column))) {
      std::string_view text = record.column(static_cast<std::size_t>(item.column));
      item.applyWithoutSearch(line, &text);
    }
  }
  line.append(lineEnd);
}

std::size_t ColumnsNeeded(const OutputItems& items) {
  std::size_t needed = 0;
  for (const auto& item : items)
    if (!item->isLiteral())
      needed = std::max(needed, static_cast<std::size_t>(item->column) + 1);
  return needed;
}

std::vector<std::string> ItemListEntries(const OutputItems& items) {
  std::vector<std::string> entries;
  int position = 0;
  for (const auto& item : items) {
    if (item->isLiteral()) {
      entries.push_back(item->fillText);
      continue;
    }
    ++position;
    entries.push_back(FormatString(IDS_COLUMN_N, static_cast<long long>(item->column) + 1) + '(' +
                      ColumnLetterName(position) + ')');
  }
  return entries;
}

} // namespace trellion
