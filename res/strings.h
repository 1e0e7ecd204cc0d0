// The string table: every text the user sees, by number.
//
// Numbers below 60000 are the program's established string ids; texts the program added on Linux
// (the command line, the console) use ids from 3900 up.
#pragma once

#include <string>
#include <string_view>

namespace trellion {

enum StringId : int {
  IDS_COLUMN_N = 3000,           // "Column %d"
  IDS_PROCESSING = 3001,         // "Processing"
  IDS_SORTED_WRITTEN = 3002,     // "Sorted file was written to :\n"
  IDS_OVERWRITE_QUESTION = 3003, // "File %s exists\nWould you like to overwrite it?"
  IDS_FILL_TEXT_REQUIRED = 3004, // "Please enter a fill character or string"
  IDS_SELECT_PATH = 3016,        // "Select Path"
  IDS_SCRIPT_FILTER = 2149,      // "Script Files|*.tsc|All Files|*.*||"
  IDS_BINARY_FILE = 3900,        // "Cannot process binary files"
  IDS_APP_NAME = 57344,          // "Trellion": caption of every message box
};

// The text of a string id; an empty view for an unknown id.
std::string_view LoadString(int id);

// The text of `id` with the first "%d" replaced by `value`.
std::string FormatString(int id, long long value);

// The text of `id` with the first "%s" replaced by `value`.
std::string FormatString(int id, std::string_view value);

} // namespace trellion
