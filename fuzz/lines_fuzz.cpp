// Splitting a buffer into lines and columns, sorting the lines, and the key prefixes.
// Input: sort format LF delimiter byte, then the buffer (the rest). A format starting with '+' has
// the buffer's first line start with 70000 bytes more, so that its keys lie far into the line.
#include "engine/keys.h"
#include "engine/lines.h"
#include "engine/record_order.h"
#include "support/line_oracles/line_oracles.h"
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace trellion;
using trellion::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view format = in.field();
  const char delimiter = in.delimiter();
  // The buffer ends where the fuzzer's allocation ends, so any read past it is caught.
  std::string_view buffer = in.rest();
  std::unique_ptr<char[]> padded;
  if (!format.empty() && format[0] == '+') {
    constexpr std::size_t kPad = 70000;
    padded.reset(new char[kPad + buffer.size()]);
    std::fill_n(padded.get(), kPad, 'y');
    std::copy(buffer.begin(), buffer.end(), padded.get() + kPad);
    buffer = std::string_view(padded.get(), kPad + buffer.size());
  }

  std::vector<SortKey> keys;
  ParseSortFormat(keys, format);
  DetectLineEnd(buffer.data(), buffer.size());
  LineList list;
  SplitStatus status = SplitLinesQuiet(list, buffer.data(), buffer.size(), delimiter, keys);
  if (status != SplitStatus::Lines)
    return 0;
  FUZZ_CHECK(!list.records.empty());

  LineRecord record;
  std::string written, writtenFromLine;
  std::vector<KeySpan> spans(keys.size());
  for (const SortRecord& r : list.records) {
    std::string_view line = list.line(r);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    FUZZ_CHECK(line.find_first_not_of(" \t") != std::string_view::npos);
    SplitColumns(line, kQuote, delimiter, record);
    written.clear();
    writtenFromLine.clear();
    WriteRecord(written, record, delimiter, list.lineEnd);
    WriteRecordLine(writtenFromLine, line, kQuote, delimiter, list.lineEnd);
    FUZZ_CHECK(written == writtenFromLine);
    // Each key is its column's text, wherever it was found.
    if (!keys.empty())
      FindKeys(line, delimiter, keys, spans.data());
    for (std::size_t j = 0; j < keys.size(); ++j) {
      std::string_view expected = ColumnText(line, keys[j].column, kQuote, delimiter);
      FUZZ_CHECK(list.keyText(r, j) == expected);
      FUZZ_CHECK(line.substr(spans[j].offset, spans[j].length) == expected);
      if (keys[j].column >= 0)
        FUZZ_CHECK(expected == record.column(keys[j].column));
    }
  }

  SortLines(list, keys, nullptr);
  RecordOrder order(keys, nullptr);
  if (!order.usable())
    return 0;
  const bool caseSensitive = keys[0].caseSensitive != 0;
  auto compare = caseSensitive ? CompareNatural : CompareNaturalNoCase;
  for (std::size_t i = 1; i < list.records.size(); ++i) {
    const SortRecord& a = list.records[i - 1];
    const SortRecord& b = list.records[i];
    const int c = order.compare(list, a, list, b);
    FUZZ_CHECK(c <= 0);
    // Equal keys: the line bytes decide, so that equal lines are neighbours.
    if (c == 0)
      FUZZ_CHECK(list.line(a) <= list.line(b));
    // Wherever two prefixes differ, their order is the comparison's.
    std::string_view ka = list.keyText(a, 0), kb = list.keyText(b, 0);
    std::uint64_t pa = SortKeyPrefix(ka, keys[0], caseSensitive), pb = SortKeyPrefix(kb, keys[0], caseSensitive);
    FUZZ_CHECK(pa == a.prefix && pb == b.prefix);
    // A numeric or unquoted key's prefix orders what the field means, not its text.
    if (pa != pb && !keys[0].lettered())
      FUZZ_CHECK((pa < pb ? -1 : 1) == compare(ka, kb));
  }
  return 0;
}
