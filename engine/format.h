// Output formatting: the output-format text, its items, and the building of one output line.
//
// The format mixes literal text with column references between "<<" and ">>":
//   <<3>>                    column 3 unchanged
//   <<2W-8F0>>               column 2 filled on the left with '0' to at least 8 characters
//   <<1W12F.>>               column 1 filled on the right with dots
//   <<4<TAB>x<TAB>y<TAB>>>   column 4 with every match of the pattern x replaced by y
//   <<4<TAB>x<TAB>y<TAB>C>>  the same, matching letters case-sensitively (no C: ignoring case)
// There is no escape: literal text cannot hold "<<", and a reference ends at the first ">>".
#pragma once

#include "engine/lines.h"
#include "match/column_modify.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

using OutputItems = std::vector<std::unique_ptr<OutputItem>>;

// Replaces `items` with the items of `text` (compiling their search texts).
void ParseOutputFormat(OutputItems& items, std::string_view text);

// The output-format text of `items`.
std::string GetOutputFormat(const OutputItems& items);

// The notation of one item: its text for a literal item, "<<...>>" for a column item.
std::string GetItemSpec(const OutputItem& item);

// Appends one output line for `record` to `line`: every item in order (a column the record lacks
// contributes nothing), then `lineEnd`.
void FormatLine(std::string& line, OutputItems& items, const LineRecord& record, std::string_view lineEnd);
// FormatLine for items without a search and replace (none keeps state between lines): reads the items
// only, so several threads may format with the same ones.
void FormatLineWithoutSearch(std::string& line, const OutputItems& items, const LineRecord& record,
                             std::string_view lineEnd);

// How many leading columns a line must be split into for `items` (the highest column used + 1).
std::size_t ColumnsNeeded(const OutputItems& items);

// The list entries of the output definition page: a literal item's text, or "Column 3(A)" for a
// column item (input column, then the letter of its place among the column items).
std::vector<std::string> ItemListEntries(const OutputItems& items);

} // namespace trellion
