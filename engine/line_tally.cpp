#include "engine/line_tally.h"

#include <algorithm>
#include <cstring>

namespace trellion {

void LineTally::add(std::string_view text) {
  if (text.empty())
    return;
  // Every CR and every LF ends a line, except an LF right after a CR.
  const auto crs = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\r'));
  ends_ += crs + static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  if (afterCr_ && text.front() == '\n')
    --ends_;
  if (crs > 0) {
    const char* end = text.data() + text.size();
    for (const char* cr = text.data(); (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr)));) {
      if (++cr < end && *cr == '\n')
        --ends_;
    }
  }
  afterCr_ = text.back() == '\r';
  open_ = text.back() != '\r' && text.back() != '\n';
}

} // namespace trellion
