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
  IDS_NO_WIZARD = 3906,          // "the wizard needs a display, ..."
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
  IDS_BAD_SORT_KEY = 3960,        // "invalid sort key %s in --sort: ..."
  IDS_OPTION_REPEATED = 3961,     // "%s was given more than once"
  IDS_BAD_DELIMITER = 3962,       // "invalid delimiter %s: the delimiter is one byte ..."
  IDS_SAVE_NEEDS_FORMAT = 3963,   // "--save-script needs --format (or a script with a format): ..."
  IDS_SCRIPT_TOO_LARGE = 3964,    // "the file is larger than 1 MiB, which no job script is"
  IDS_SCRIPT_IS_INPUT = 3965,     // "%s is an input of the job; the script would replace it"
  IDS_SAME_OUTPUT = 3966,         // "%s would be written from two inputs: ..." (with --output)
  IDS_SAME_DEFAULT_OUTPUT = 3968, // the same, without --output
  IDS_FILL_TOO_WIDE = 3969,       // "invalid fill width in %s: ... at most %d characters"
  IDS_SAVE_ONE_DIRECTORY = 3967,  // "--save-script takes FILES in one directory ...: %s is in another"
  // Files named on the command line and the files a run writes (3970 up).
  IDS_NOT_REGULAR_INPUT = 3970,         // "not a regular file: only regular files are read"
  IDS_NOT_REGULAR_OUTPUT = 3971,        // "not a regular file: only a regular file is replaced"
  IDS_LEADING_LINES_OVERFLOW = 3972,    // "--skip and --header together come to more than %s lines"
  IDS_BAD_HEADER = 3940,                // "invalid --header %s: give a number of lines from 0 up"
  IDS_NO_MEMORY_FOR_LINE = 3941,        // "not enough memory to sort a line of %d bytes"
  IDS_NO_MEMORY = 3942,                 // "not enough memory to sort this file"
  IDS_NO_MEMORY_FOR_LONGER_LINE = 3943, // "not enough memory to sort a line of more than %d bytes"
  IDS_NOT_UTF16 = 3944,                 // "not valid UTF-16 at byte %d": a file marked as UTF-16
  IDS_BAD_ENCODING = 3945,              // "invalid --encoding %s: trellion --list-encodings names ..."
  IDS_BAD_PARALLEL = 3950,              // "invalid --parallel %s: give a number of threads from 1 up"
  IDS_BAD_PARALLEL_ENV = 3951,          // "warning: TRELLION_PARALLEL=%s ignored: ..."
  IDS_TEMPORARY_FILE = 3976,            // "temporary file in %s": a scratch file in messages
  // Lists of input files, the base directory and the run report (3980 up).
  IDS_LIST_HOLDS_NUL = 3980,      // "%s holds a NUL byte: give -0 ..."
  IDS_LIST_EMPTY_LINE = 3981,     // "%s has an empty line (line %d): ..."
  IDS_LIST_EMPTY_ENTRY = 3982,    // "%s has an empty name (name %d): ..."
  IDS_CANNOT_READ_LIST = 3983,    // "cannot read the file list %s"
  IDS_NUL_NEEDS_LIST = 3984,      // "-0 (--null) needs --files-from: ..."
  IDS_LIST_AND_FILTER = 3985,     // "--files-from - and '-' both read standard input: ..."
  IDS_NOT_BELOW_BASE = 3986,      // "%s is not below --base-dir %s"
  IDS_CANNOT_WRITE_REPORT = 3987, // "cannot write the report %s"
  IDS_REPORT_AND_FILTER = 3988,   // "--report - and '-' both write standard output: ..."

  // Texts of the desktop program.
  IDS_SHEET_CAPTION = 103,           // "Trellion": the wizard's caption
  IDS_ENTER_FILE_NAME = 2000,        // "Please enter (or drop) a file name"
  IDS_UNAVAILABLE = 2008,            // "Unavailable"
  IDS_DISK_KB_FREE = 2009,           // "%lu KB Free"
  IDS_PRESENT = 2011,                // "Present"
  IDS_MEMORY_KB_FREE = 2012,         // "%lu KB Free"
  IDS_SIZE_BYTES = 2145,             // "%ld bytes"
  IDS_SIZE_KB = 2146,                // "%.0lf KB"
  IDS_SIZE_MB = 2147,                // "%.2lf MB"
  IDS_SIZE_GB = 2148,                // "%.2lf GB"
  IDS_LINK_WEB = 2324,               // the about box's invitation to the web site
  IDS_LINK_MAIL = 2325,              // the about box's invitation to write
  IDS_PARSE_INT_RANGE = 61714,       // "Please enter an integer between %1 and %2."
  IDS_PARSE_INT = 4000,              // "Please enter an integer."
  IDS_PARSE_UINT = 4001,             // "Please enter a positive integer."
  IDS_START_PAGE_CAPTION = 4002,     // "Trellion - File Parameters"
  IDS_FIN_PAGE_CAPTION = 4003,       // "Trellion - Sort Parameters"
  IDS_ABOUT_CAPTION = 4004,          // "About Trellion"
  IDS_WIZARD_BACK = 4005,            // "< &Back"
  IDS_WIZARD_NEXT = 4006,            // "&Next >"
  IDS_WIZARD_FINISH = 4007,          // "&Finish"
  IDS_CANCEL = 4008,                 // "Cancel"
  IDS_LOAD_SCRIPT = 4009,            // "Load Script"
  IDS_FILE_NAME_LABEL = 4010,        // "&File Name:"
  IDS_BROWSE = 4011,                 // "..."
  IDS_SEARCH_SUBDIRS = 4012,         // "&Search Subdirectories"
  IDS_SKIP_LABEL = 4013,             // "Skip:"
  IDS_LINES_IN_FILE = 4014,          // "Lines in File"
  IDS_PREVIEW_LABEL = 4015,          // "Preview:"
  IDS_LINES = 4016,                  // "Lines"
  IDS_BUFFER_SIZE_LABEL = 4017,      // "Buffer File Size:"
  IDS_ABOUT_BUTTON = 4018,           // "&About"
  IDS_DELETE_DUPLICATES = 4019,      // "&Delete Duplicate Lines"
  IDS_OUTPUT_PATH_LABEL = 4020,      // "&Output Path:"
  IDS_SAVE_SCRIPT = 4021,            // "Save Script"
  IDS_MATCHING_FILE_NAMES = 4022,    // "Matching file names"
  IDS_AVAILABLE_MEMORY = 4023,       // "Available Memory:"
  IDS_MATH_COPROCESSOR = 4024,       // "Math Co-processor:"
  IDS_DISK_SPACE = 4025,             // "Disk Space:"
  IDS_SYSTEM_RESOURCES = 4026,       // "System Resources:"
  IDS_OK = 4027,                     // "OK"
  IDS_NOT_APPLICABLE = 4028,         // "N/A"
  IDS_LINK_OPEN = 4029,              // "&Open"
  IDS_LINK_COPY = 4030,              // "Copy Shor&tcut"
  IDS_LINK_FAVORITES = 4031,         // "Add to &Favorites"
  IDS_LINK_DESKTOP = 4032,           // "Add to &Desktop"
  IDS_PROGRESS_CAPTION = 4033,       // "Processing": the progress window's caption
  IDS_ABOUT_VERSION = 4034,          // "Trellion Version %s"
  IDS_FILE_ERROR = 4035,             // "An error occurred while accessing %s."
  IDS_SCRIPT_NOT_LOADED = 4036,      // "The script %s could not be loaded: "
  IDS_SCRIPT_NOT_SAVED = 4037,       // "The script %s could not be saved: "
  IDS_SETTINGS_NOT_SAVED = 4038,     // "The settings could not be saved to %s."
  IDS_NO_FILES_MATCH_GUI = 4039,     // "No files match %s."
  IDS_FILE_NAME_IS_DIRECTORY = 4040, // "%s is a directory. ..."
  IDS_SCRIPT_VALUES_IGNORED = 4041,  // "These values of the script were not used: "
  IDS_OPEN_TITLE = 4042,             // "Open"
  IDS_BROWSE_INPUT_NAME = 4043,      // accessible name of the input "..." button
  IDS_BROWSE_OUTPUT_NAME = 4044,     // accessible name of the output "..." button
  IDS_ICON_NAME = 4045,              // accessible name of the about box's icon
  IDS_PROGRESS_BAR_NAME = 4046,      // accessible name of the progress bar
  IDS_ABOUT_DESCRIPTION = 4047,      // one line saying what Trellion does
  IDS_WIZARD_PAGES_NAME = 4048,      // accessible name of the wizard's page area
  IDS_INVALID_COLUMN = 2002,         // "Invalid Column"
  IDS_DELIM_PAGE_CAPTION = 4050,     // "Trellion - Column definition"
  IDS_SORT_PAGE_CAPTION = 4051,      // "Trellion - Sort Column Definition"
  IDS_OUT_PAGE_CAPTION = 4052,       // "Trellion - Output Definition"
  IDS_DELIMITER_LABEL = 4053,        // "&Column delimiter:"
  IDS_PREVIEW_BUTTON = 4054,         // "&Preview"
  IDS_INPUT_PREVIEW_NAME = 4055,     // "Input preview"
  IDS_OUTPUT_PREVIEW_NAME = 4056,    // "Output preview"
  IDS_SORT_COLUMNS_LABEL = 4057,     // "&Sort Columns:"
  IDS_APPLY_KEY = 4058,              // "&Apply"
  IDS_ADD_KEY = 4059,                // "A&dd"
  IDS_REMOVE = 4060,                 // "&Remove"
  IDS_MOVE_UP = 4061,                // "Move &Up"
  IDS_MOVE_DOWN_KEY = 4062,          // "Mo&ve Down"
  IDS_COLUMN_NUMBER_LABEL = 4063,    // "Column number:"
  IDS_ASCENDING = 4064,              // "Ascend&ing"
  IDS_CASE_SENSITIVE = 4065,         // "&Case Sensitive"
  IDS_OUTPUT_ITEMS_LABEL = 4066,     // "&Output Items:"
  IDS_APPLY_ITEM = 4067,             // "Appl&y"
  IDS_ADD_ITEM = 4068,               // "&Add"
  IDS_MOVE_DOWN_ITEM = 4069,         // "Move &Down"
  IDS_DATA_TYPE_GROUP = 4070,        // " Data Type "
  IDS_COLUMN_RADIO = 4071,           // "&Column"
  IDS_TEXT_RADIO = 4072,             // "&Text"
  IDS_VALUE_LABEL = 4073,            // "&Value:"
  IDS_MODIFY_COLUMN = 4074,          // "&Modify Column"
  IDS_MODIFY_CAPTION = 4075,         // "Modify Column Contents"
  IDS_PRE_FILL = 4076,               // "&Pre-Fill"
  IDS_FILL_WIDTH_LABEL = 4077,       // "Fill to &Width:"
  IDS_FILL_WITH_LABEL = 4078,        // "&Fill With:"
  IDS_SEARCH_LABEL = 4079,           // "&Search for expression:"
  IDS_REPLACE_LABEL = 4080,          // "&Replace with:"
  IDS_CASE_SENSITIVE_SEARCH = 4081,  // "Case Sensitive Search"
  IDS_MODIFY_GROUP = 4082,           // " Modify Column "
  IDS_FILL_GROUP = 4083,             // " Fill Column "
  IDS_HELP = 4084,                   // "&Help"
  IDS_MODIFY_HELP_TITLE = 4085,      // "Modify Column Contents - Help"
  IDS_MODIFY_HELP = 4086,            // the help of the Modify Column Contents dialog
  IDS_OUT_OF_MEMORY = 4087,          // "Out of memory."
  IDS_SORT_KEYS_NAME = 4088,         // "Sort keys"
  IDS_OUTPUT_ITEMS_NAME = 4089,      // "Output items"
  IDS_ENCODING_LABEL = 4095,         // "&Encoding:"
  IDS_ENCODING_AUTOMATIC = 4096,     // "Automatic": the Encoding choice that lets a mark decide
  IDS_ABOUT_ENCODINGS = 4097,        // "Encodings: UTF-8, UTF-16 and %d code pages"

  // The wizard's run and listing (4200 up).
  IDS_CANCELLING = 4200,          // "Cancelling..."
  IDS_RUN_CANCELLED = 4201,       // "The run was cancelled. Files written before it stopped: %d"
  IDS_DELIMITER_ONE_BYTE = 4202,  // "The column delimiter must be one byte ...: %s"
  IDS_SEARCH_NOT_COMPILED = 4203, // "The search expression does not compile: ..."
  IDS_LINK_NOT_OPENED = 4204,     // "The link could not be opened:\n%1"
  IDS_PROGRESS_FILE_OF = 4205,    // "File %1 of %2 (%3%)": where a run of several files stands
  IDS_PROGRESS_FILES = 4206,      // "Files &done:": the progress window's list of finished files
  IDS_SUMMARY_WRITTEN = 4207,     // "&Sorted files written: %1"
  IDS_SUMMARY_NOT_WRITTEN = 4208, // "Files &not written: %1"
  IDS_OPEN_OUTPUT_FOLDER = 4209,  // "&Open Output Folder"
  IDS_FOLDER_NOT_OPENED = 4210,   // "The folder could not be opened:\n%1"

  // Keys that read numbers and quoted fields, and one line per key (4300 up).
  IDS_UNIQUE_KEY_NEEDS_KEYS = 4300,    // "--unique-key needs a sort key: ..."
  IDS_DUPLICATE_KEYS_NEED_KEYS = 4301, // "Delete Duplicate Keys needs a sort key ..."
  IDS_NUMERIC = 4302,                  // "Nu&meric"
  IDS_IGNORE_QUOTES = 4303,            // "Ignore &quotes"
  IDS_DELETE_DUPLICATE_KEYS = 4304,    // "Delete Duplicate &Keys"
  IDS_KEY_NUMERIC_NOTE = 4305,         // "numeric" (in a key list entry)
  IDS_KEY_UNQUOTE_NOTE = 4306,         // "ignoring quotes" (in a key list entry)
  // The wizard's keys, checks and previews (4360 up).
  IDS_KEY_ASCENDING = 4360,         // "ascending"
  IDS_KEY_DESCENDING = 4361,        // "descending"
  IDS_KEY_CASE_SENSITIVE = 4362,    // "case-sensitive"
  IDS_KEY_CASE_INSENSITIVE = 4363,  // "case-insensitive"
  IDS_COLUMN_RANGE = 4364,          // "Enter a column number from %1 to %2."
  IDS_COLUMN_BEYOND_PREVIEW = 4365, // "Column %1 is beyond the %2 columns ..."
  IDS_NO_SORT_KEY = 4366,           // "No sort column is given. ..."
  IDS_NO_MATCH_EMPTY = 4367,        // "no match: empty"
  IDS_REPLACE_ITEM_MISSING = 4368,  // "The replacement refers to item %1, ..."
  IDS_HEADER_LINES_LABEL = 4369,    // "&Header lines:"

};

// The text of a string id; an empty view for an unknown id.
std::string_view LoadString(int id);

// The text of `id` with the first "%d" replaced by `value`.
std::string FormatString(int id, long long value);

// The text of `id` with the first "%s" replaced by `value`.
std::string FormatString(int id, std::string_view value);

} // namespace trellion
