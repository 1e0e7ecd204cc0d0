// Plain, slow forms of what the engine does quickly with lines: the oracles that the tests and the
// lines fuzz target check the engine's fast paths against. Never part of the program.
#pragma once

#include "engine/lines.h"

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

// The text of one column of a line (0-based; empty for a column the line lacks), taken from a full
// SplitColumns of the line.
std::string_view ColumnText(std::string_view line, int column, char quote, char delimiter);

// Appends a record's columns joined by the delimiter, then `lineEnd`.
void WriteRecord(std::string& out, const LineRecord& record, char delimiter, std::string_view lineEnd);

// SplitLinesQuiet that shows "Cannot process binary files" through `host` (when not null) for a
// buffer without lines or with binary content, and returns whether lines were kept.
bool SplitLines(LineList& list, const char* buffer, std::size_t length, char delimiter,
                const std::vector<SortKey>& keys, Host* host);

} // namespace trellion
