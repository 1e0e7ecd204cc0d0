/*
 * Replaces each non-overlapping match of a compiled expression in one value. The unmatched
 * stretches between matches are copied through, and each match's replacement is appended.
 */
#include "support/reference_match/search_replace.h"

#include <algorithm>

namespace trellion::reference {

SearchReplace::~SearchReplace() = default;

int SearchReplace::replaceAll(std::string_view text, std::string& out) {
  if (searchText.empty() || !expression) {
    out.assign(text);
    return searchText.empty() ? 1 : 0;
  }
  out.clear();
  // Only the first INT32_MAX/2 bytes are searched, so int positions stay in range.
  const auto length = static_cast<int>(std::min<std::size_t>(text.size(), INT32_MAX / 2));
  int lineStart = -1;
  int lineCount = 0;
  int count = 0;
  int pos = 0;
  int copied = 0;
  while (pos < length) {
    int r = expression->search(text.substr(pos, length - pos), length, pos, lineStart, lineCount);
    if (r < 0)
      break;
    int end = pos + r;
    // The start is end minus matchedLength, kept between copied and end: end 10, length 4 and
    // copied 8 give 8.
    int start = std::clamp(end - expression->matchedLength(), copied, end);
    out.append(text.substr(copied, start - copied));
    expression->appendReplacement(out);
    ++count;
    copied = end;
    // An empty match at pos would be found again there: search on from the next byte.
    pos = std::max(end, pos + 1);
  }
  // With no match, `out` stays empty.
  if (count > 0)
    out.append(text.substr(copied, length - copied));
  return count;
}

} // namespace trellion::reference
