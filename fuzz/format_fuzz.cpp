// Output-format parsing and FormatLine on a record.
// Input: output format LF delimiter byte, then the record line (the rest).
#include "engine/format.h"
#include "fuzz/fuzz_input.h"

#include <string>

using namespace trellion;
using trellion::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view format = in.field();
  const char delimiter = in.delimiter();
  std::string_view line = in.rest();

  OutputItems items;
  ParseOutputFormat(items, format);
  ItemListEntries(items);
  // The printed text is not checked against the input: the notation has no escape, so a fill text
  // ending in '>' or a "<<0...>>" reference whose fill holds '<' cannot be written back as read.
  OutputItems reread;
  ParseOutputFormat(reread, GetOutputFormat(items));

  LineRecord full;
  SplitColumns(line, kQuote, delimiter, full);
  std::string out;
  FormatLine(out, items, full, "\r\n");

  // Splitting only the columns the format needs gives the same line.
  LineRecord partial;
  SplitColumns(line, kQuote, delimiter, partial, ColumnsNeeded(items));
  std::string outPartial;
  FormatLine(outPartial, items, partial, "\r\n");
  FUZZ_CHECK(out == outPartial);
  return 0;
}
