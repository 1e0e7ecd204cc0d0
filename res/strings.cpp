#include "res/strings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace trellion {

namespace {
struct Entry {
  int id;
  std::string_view text;
};

constexpr std::array kTable{
    Entry{IDS_SCRIPT_FILTER, "Script Files|*.tsc|All Files|*.*||"},
    Entry{IDS_COLUMN_N, "Column %d"},
    Entry{IDS_PROCESSING, "Processing"},
    Entry{IDS_SORTED_WRITTEN, "Sorted file was written to :\n"},
    Entry{IDS_OVERWRITE_QUESTION, "File %s exists\nWould you like to overwrite it?"},
    Entry{IDS_FILL_TEXT_REQUIRED, "Please enter a fill character or string"},
    Entry{IDS_SELECT_PATH, "Select Path"},
    Entry{IDS_BINARY_FILE, "Cannot process binary files"},
    Entry{IDS_APP_NAME, "Trellion"},
};

std::string replaceFirst(std::string_view text, std::string_view token, std::string_view value) {
  std::string out(text);
  auto at = out.find(token);
  if (at != std::string::npos)
    out.replace(at, token.size(), value);
  return out;
}
} // namespace

std::string_view LoadString(int id) {
  auto it = std::find_if(kTable.begin(), kTable.end(), [id](const Entry& e) { return e.id == id; });
  return it == kTable.end() ? std::string_view{} : it->text;
}

std::string FormatString(int id, long long value) {
  return replaceFirst(LoadString(id), "%d", std::to_string(value));
}

std::string FormatString(int id, std::string_view value) {
  return replaceFirst(LoadString(id), "%s", value);
}

} // namespace trellion
