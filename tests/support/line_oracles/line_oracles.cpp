/*
 * Simple helpers over the engine's line code: a column read through a full split, a record joined
 * back into text, and a line split that tells a host when it fails.
 */
#include "support/line_oracles/line_oracles.h"

#include "base/host.h"
#include "res/strings.h"

namespace trellion {

std::string_view ColumnText(std::string_view line, int column, char quote, char delimiter) {
  LineRecord record;
  SplitColumns(line, quote, delimiter, record);
  // A negative column returns an empty view without indexing the record.
  return column >= 0 ? record.column(static_cast<std::size_t>(column)) : std::string_view();
}

void WriteRecord(std::string& out, const LineRecord& record, char delimiter, std::string_view lineEnd) {
  for (std::size_t i = 0; i < record.columnCount(); ++i) {
    if (i > 0)
      out.push_back(delimiter);
    out.append(record.column(i));
  }
  out.append(lineEnd);
}

bool SplitLines(LineList& list, const char* buffer, std::size_t length, char delimiter,
                const std::vector<SortKey>& keys, Host* host) {
  // Any status other than Lines counts as a failure; the message is shown only when a host is
  // given.
  if (SplitLinesQuiet(list, buffer, length, delimiter, keys) == SplitStatus::Lines)
    return true;
  if (host)
    host->message(LoadString(IDS_BINARY_FILE));
  return false;
}

} // namespace trellion
