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
    Entry{IDS_NOT_OVERWRITTEN, "%s exists and was not overwritten (use --overwrite to replace it)"},
    Entry{IDS_NOT_CLOBBERED, "%s exists and was not overwritten"},
    Entry{IDS_OVERWRITE_PROMPT, " [y]es, [n]o, [c]ancel: "},
    Entry{IDS_NO_FILES_MATCH, "no files match %s"},
    Entry{IDS_CANNOT_LOAD_SCRIPT, "cannot load script %s"},
    Entry{IDS_NO_WIZARD, "the wizard is not available in this build; run a job with "
                         "/C<script> [/F<files>], or see 'trellion --help'"},
    Entry{IDS_NO_FILE_SPEC, "no files to process: give /F<files> or a script with a \"File Name\""},
    Entry{IDS_CANNOT_SAVE_SCRIPT, "cannot save script %s"},
    Entry{IDS_SCRIPT_SAVED, "Script was written to : %s"},
    Entry{IDS_BAD_BUFFER_SIZE, "invalid --buffer-size %s: give 32000 to 4294967295 bytes, optionally "
                               "with a K, M or G suffix (powers of 1024)"},
    Entry{IDS_NO_SCRIPT_GIVEN, "no script given: /C must be followed directly by the script path"},
    Entry{IDS_FILTER_ALONE, "'-' (standard input) must be the only input"},
    Entry{IDS_NO_INPUT, "no input: give FILES, --files, or a script with a \"File Name\""},
    Entry{IDS_FILES_AND_SPEC, "give either --files or FILES, not both"},
    Entry{IDS_FILTER_OUTPUT, "--output cannot be used with '-': the result goes to standard output"},
    Entry{IDS_SCRIPT_KEY_IGNORED, "warning: %s: value not used for the key "},
    Entry{IDS_BAD_SKIP, "invalid --skip %s: give a number of lines from 0 up"},
    Entry{IDS_OPTIONS_CONFLICT, "%s exclude each other"},
    Entry{IDS_USAGE_HINT, "Try 'trellion --help' for more information."},
    Entry{IDS_UNREPRESENTABLE, "cannot pass %s on the /C /F command line: a quoted value cannot end in '\\'"},
    Entry{IDS_BAD_SORT_KEY, "invalid sort key %s in --sort: give <column from 1>[A|D][S|I] per key, "
                            "separated by ';', e.g. 2AI;1DS"},
    Entry{IDS_OPTION_REPEATED, "%s was given more than once"},
    Entry{IDS_BAD_DELIMITER,
          "invalid delimiter %s: the delimiter is one byte (an ASCII character or an escape "
          "such as \\t)"},
    Entry{IDS_SAVE_NEEDS_FORMAT,
          "--save-script needs --format (or a script with a format): a script without one "
          "would write an empty line per record under /C"},
    Entry{IDS_SCRIPT_TOO_LARGE, "the file is larger than 1 MiB, which no job script is"},
    Entry{IDS_SCRIPT_IS_INPUT, "%s is an input of the job; the script would replace it"},
    Entry{IDS_SAME_OUTPUT, "%s would be written from two inputs: give them different names or no --output"},
    Entry{IDS_SAVE_ONE_DIRECTORY,
          "--save-script takes FILES in one directory (a script has one \"File Name\"): "
          "%s is in another"},
    Entry{IDS_BAD_HEADER, "invalid --header %s: give a number of lines from 0 up"},
    Entry{IDS_NO_MEMORY_FOR_LINE, "not enough memory to sort a line of %d bytes"},
    Entry{IDS_NO_MEMORY, "not enough memory to sort this file"},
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
