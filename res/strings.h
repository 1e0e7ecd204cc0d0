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

  // Texts of the command line and the console (3901 up).
  IDS_NOT_OVERWRITTEN = 3901,    // "%s exists and was not overwritten (use --overwrite to replace it)"
  IDS_NOT_CLOBBERED = 3902,      // "%s exists and was not overwritten"
  IDS_OVERWRITE_PROMPT = 3903,   // " [y]es, [n]o, [c]ancel: "
  IDS_NO_FILES_MATCH = 3904,     // "no files match %s"
  IDS_CANNOT_LOAD_SCRIPT = 3905, // "cannot load script %s"
  IDS_NO_WIZARD = 3906,          // "the wizard is not available in this build; ..."
  IDS_NO_FILE_SPEC = 3907,       // "no files to process: give /F<files> or a script with a \"File Name\""
  IDS_CANNOT_SAVE_SCRIPT = 3908, // "cannot save script %s"
  IDS_SCRIPT_SAVED = 3909,       // "Script was written to : %s"
  IDS_BAD_BUFFER_SIZE = 3910,    // "invalid --buffer-size %s: ..."
  IDS_NO_SCRIPT_GIVEN = 3911,    // "no script given: /C must be followed directly by the script path"
  IDS_FILTER_ALONE = 3913,       // "'-' (standard input) must be the only input"
  IDS_NO_INPUT = 3914,           // "no input: give FILES, --files, or a script with a \"File Name\""
  IDS_FILES_AND_SPEC = 3915,     // "give either --files or FILES, not both"
  IDS_FILTER_OUTPUT = 3916,      // "--output cannot be used with '-': the result goes to standard output"
  IDS_SCRIPT_KEY_IGNORED = 3918, // "warning: %s: value not used for key "
  IDS_BAD_SKIP = 3919,           // "invalid --skip %s: give a number of lines from 0 up"
  IDS_USAGE_HINT = 3920,         // "Try 'trellion --help' for more information."
  IDS_UNREPRESENTABLE = 3921,    // "cannot pass %s on the /C /F command line: ..."
  IDS_OPTIONS_CONFLICT = 3922,   // "%s exclude each other"
  // Checks of the command line, the script file and the file set (3960 up).
  IDS_BAD_SORT_KEY = 3960,       // "invalid sort key %s in --sort: ..."
  IDS_OPTION_REPEATED = 3961,    // "%s was given more than once"
  IDS_BAD_DELIMITER = 3962,      // "invalid delimiter %s: the delimiter is one byte ..."
  IDS_SAVE_NEEDS_FORMAT = 3963,  // "--save-script needs --format (or a script with a format): ..."
  IDS_SCRIPT_TOO_LARGE = 3964,   // "the file is larger than 1 MiB, which no job script is"
  IDS_SCRIPT_IS_INPUT = 3965,    // "%s is an input of the job; the script would replace it"
  IDS_SAME_OUTPUT = 3966,        // "%s would be written from two inputs: ..."
  IDS_SAVE_ONE_DIRECTORY = 3967, // "--save-script takes FILES in one directory ...: %s is in another"
  IDS_BAD_HEADER = 3940,         // "invalid --header %s: give a number of lines from 0 up"
  IDS_NO_MEMORY_FOR_LINE = 3941, // "not enough memory to sort a line of %d bytes"
  IDS_NO_MEMORY = 3942,          // "not enough memory to sort this file"
};

// The text of a string id; an empty view for an unknown id.
std::string_view LoadString(int id);

// The text of `id` with the first "%d" replaced by `value`.
std::string FormatString(int id, long long value);

// The text of `id` with the first "%s" replaced by `value`.
std::string FormatString(int id, std::string_view value);

} // namespace trellion
