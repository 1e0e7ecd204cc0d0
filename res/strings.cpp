/*
 * Holds the program's English texts in one table keyed by resource id, and looks them up,
 * translates them and fills in one value. LoadSourceString finds the English text by scanning the
 * table. LoadString passes that text, with its id written as a decimal string, to Translate.
 * FormatString loads the text and replaces the first %d or %s in the result. StringTable hands out
 * the whole table in order; make_pot writes it as the translators' template with the same decimal
 * id as each entry's context, so the template's contexts and the ones LoadString asks for are
 * built the same way.
 */
#include "res/strings.h"

#include "res/translations.h"

#include <algorithm>
#include <array>
#include <utility>

namespace trellion {

namespace {
// One row of the table: a resource id and the English text shown for it. Some texts carry
// printf-like markers (%s, %d, %lu, %.2lf), and some carry numbered markers (%1, %2). Only the
// first %d or %s is filled by FormatString.
struct Entry {
  // Compared with the caller's id by LoadSourceString; the first row with an equal id is the one
  // used.
  int id;
  // Views of string literals, which live as long as the program, so a view handed out from here
  // never dangles.
  std::string_view text;
};

// The element type and count are deduced from the Entry rows, so adding a row needs no size
// change. The order of rows is the order StringTable and the template follow; lookups do not
// depend on it, except that a repeated id would resolve to its first row.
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
    Entry{IDS_NO_WIZARD, "the wizard needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set; "
                         "run a job with /C<script> [/F<files>], or see 'trellion --help'"},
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
    Entry{IDS_BAD_SORT_KEY, "invalid sort key %s in --sort: give <column from 1>[A|D][S|I][N][Q] per key, "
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
    Entry{IDS_SAME_OUTPUT, "%s would be written from two inputs: give them different names, or keep their "
                           "folders below --output with --base-dir DIR (a folder above both)"},
    Entry{IDS_FILL_TOO_WIDE, "invalid fill width in %s: a value is filled to at most %d characters"},
    Entry{IDS_SAME_DEFAULT_OUTPUT, "%s would be written from two inputs: give them different names, or keep "
                                   "their folders with --base-dir DIR (a folder above both)"},
    Entry{IDS_SAVE_ONE_DIRECTORY,
          "--save-script takes FILES in one directory (a script has one \"File Name\"): "
          "%s is in another"},
    Entry{IDS_NOT_REGULAR_INPUT, "not a regular file: only regular files are read"},
    Entry{IDS_NOT_REGULAR_OUTPUT, "not a regular file: only a regular file is replaced"},
    Entry{IDS_LEADING_LINES_OVERFLOW, "--skip and --header together come to more than %s lines"},
    Entry{IDS_TEMPORARY_FILE, "temporary file in %s"},
    Entry{IDS_LIST_HOLDS_NUL, "%s holds a NUL byte: give -0 for a list of names separated by NUL bytes"},
    Entry{IDS_LIST_EMPTY_LINE, "%s has an empty line (line %d): give one file name on every line"},
    Entry{IDS_LIST_EMPTY_ENTRY, "%s has an empty name (name %d): give one file name between NUL bytes"},
    Entry{IDS_CANNOT_READ_LIST, "cannot read the file list %s"},
    Entry{IDS_NUL_NEEDS_LIST, "-0 (--null) needs --files-from: it says how the list is separated"},
    Entry{IDS_LIST_AND_FILTER, "--files-from - and '-' both read standard input: give one of them"},
    Entry{IDS_NOT_BELOW_BASE, "%s is not below --base-dir %s"},
    Entry{IDS_CANNOT_WRITE_REPORT, "cannot write the report %s"},
    Entry{IDS_REPORT_AND_FILTER,
          "--report - and '-' both write standard output: give the report a file name"},
    Entry{IDS_BAD_HEADER, "invalid --header %s: give a number of lines from 0 up"},
    Entry{IDS_NO_MEMORY_FOR_LINE, "not enough memory to sort a line of %d bytes"},
    Entry{IDS_NO_MEMORY, "not enough memory to sort this file"},
    Entry{IDS_NO_MEMORY_FOR_LONGER_LINE, "not enough memory to sort a line of more than %d bytes"},
    Entry{IDS_NOT_UTF16, "not valid UTF-16 at byte %d"},
    Entry{IDS_BAD_ENCODING, "invalid --encoding %s: trellion --list-encodings names the encodings known"},
    Entry{IDS_BAD_PARALLEL, "invalid --parallel %s: give a number of threads from 1 up"},
    Entry{IDS_BAD_PARALLEL_ENV, "warning: TRELLION_PARALLEL=%s ignored: give a number of threads from 1 up"},

    Entry{IDS_SHEET_CAPTION, "Trellion"},
    Entry{IDS_ENTER_FILE_NAME, "Please enter (or drop) a file name"},
    Entry{IDS_UNAVAILABLE, "Unavailable"},
    Entry{IDS_DISK_KB_FREE, "%lu KB Free"},
    Entry{IDS_PRESENT, "Present"},
    Entry{IDS_MEMORY_KB_FREE, "%lu KB Free"},
    Entry{IDS_SIZE_BYTES, "%ld bytes"},
    Entry{IDS_SIZE_KB, "%.0lf KB"},
    Entry{IDS_SIZE_MB, "%.2lf MB"},
    Entry{IDS_SIZE_GB, "%.2lf GB"},
    Entry{IDS_LINK_WEB, "Visit the Brisbel web site for news about Trellion"},
    Entry{IDS_LINK_MAIL, "Write to Brisbel for more information"},
    Entry{IDS_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    Entry{IDS_PARSE_INT, "Please enter an integer."},
    Entry{IDS_PARSE_UINT, "Please enter a positive integer."},
    Entry{IDS_START_PAGE_CAPTION, "Trellion - File Parameters"},
    Entry{IDS_FIN_PAGE_CAPTION, "Trellion - Sort Parameters"},
    Entry{IDS_ABOUT_CAPTION, "About Trellion"},
    Entry{IDS_WIZARD_BACK, "< &Back"},
    Entry{IDS_WIZARD_NEXT, "&Next >"},
    Entry{IDS_WIZARD_FINISH, "&Finish"},
    Entry{IDS_CANCEL, "Cancel"},
    Entry{IDS_LOAD_SCRIPT, "&Load Script"},
    Entry{IDS_FILE_NAME_LABEL, "&File Name:"},
    Entry{IDS_BROWSE, "..."},
    Entry{IDS_SEARCH_SUBDIRS, "&Search Subdirectories"},
    Entry{IDS_SKIP_LABEL, "S&kip:"},
    Entry{IDS_LINES_IN_FILE, "Lines in File"},
    Entry{IDS_PREVIEW_LABEL, "P&review:"},
    Entry{IDS_LINES, "Lines"},
    Entry{IDS_BUFFER_SIZE_LABEL, "B&uffer File Size:"},
    Entry{IDS_ABOUT_BUTTON, "&About"},
    Entry{IDS_ENCODING_LABEL, "&Encoding:"},
    Entry{IDS_ENCODING_AUTOMATIC, "Automatic"},
    Entry{IDS_ABOUT_ENCODINGS, "Encodings: UTF-8, UTF-16 and %d code pages"},
    Entry{IDS_DELETE_DUPLICATES, "&Delete Duplicate Lines"},
    Entry{IDS_OUTPUT_PATH_LABEL, "&Output Path:"},
    Entry{IDS_SAVE_SCRIPT, "&Save Script"},
    Entry{IDS_MATCHING_FILE_NAMES, "Matching file names"},
    Entry{IDS_AVAILABLE_MEMORY, "Available Memory:"},
    Entry{IDS_MATH_COPROCESSOR, "Math Co-processor:"},
    Entry{IDS_DISK_SPACE, "Disk Space:"},
    Entry{IDS_SYSTEM_RESOURCES, "System Resources:"},
    Entry{IDS_OK, "OK"},
    Entry{IDS_NOT_APPLICABLE, "N/A"},
    Entry{IDS_LINK_OPEN, "&Open"},
    Entry{IDS_LINK_COPY, "Copy Shor&tcut"},
    Entry{IDS_LINK_FAVORITES, "Add to &Favorites"},
    Entry{IDS_LINK_DESKTOP, "Add to &Desktop"},
    Entry{IDS_PROGRESS_CAPTION, "Processing"},
    Entry{IDS_ABOUT_VERSION, "Trellion Version %s"},
    Entry{IDS_FILE_ERROR, "An error occurred while accessing %s."},
    Entry{IDS_SCRIPT_NOT_LOADED, "The script %s could not be loaded: "},
    Entry{IDS_SCRIPT_NOT_SAVED, "The script %s could not be saved: "},
    Entry{IDS_SETTINGS_NOT_SAVED, "The settings could not be saved to %s."},
    Entry{IDS_NO_FILES_MATCH_GUI, "No files match %s."},
    Entry{IDS_FILE_NAME_IS_DIRECTORY, "%s is a directory.\nAdd a file name or a mask to it, such as /*.txt."},
    Entry{IDS_SCRIPT_VALUES_IGNORED, "These values of the script were not used: "},
    Entry{IDS_OPEN_TITLE, "Open"},
    Entry{IDS_BROWSE_INPUT_NAME, "Browse for the input file"},
    Entry{IDS_BROWSE_OUTPUT_NAME, "Browse for the output folder"},
    Entry{IDS_ICON_NAME, "Trellion icon"},
    Entry{IDS_PROGRESS_BAR_NAME, "Progress of the run"},
    Entry{IDS_ABOUT_DESCRIPTION, "Sorts and reshapes text files by columns."},
    Entry{IDS_WIZARD_PAGES_NAME, "Wizard page"},
    Entry{IDS_INVALID_COLUMN, "Invalid Column"},
    Entry{IDS_DELIM_PAGE_CAPTION, "Trellion - Column definition"},
    Entry{IDS_SORT_PAGE_CAPTION, "Trellion - Sort Column Definition"},
    Entry{IDS_OUT_PAGE_CAPTION, "Trellion - Output Definition"},
    Entry{IDS_DELIMITER_LABEL, "&Column delimiter:"},
    Entry{IDS_PREVIEW_BUTTON, "&Preview"},
    Entry{IDS_INPUT_PREVIEW_NAME, "Input preview"},
    Entry{IDS_OUTPUT_PREVIEW_NAME, "Output preview"},
    Entry{IDS_SORT_COLUMNS_LABEL, "&Sort Columns:"},
    Entry{IDS_APPLY_KEY, "&Apply"},
    Entry{IDS_ADD_KEY, "A&dd"},
    Entry{IDS_REMOVE, "&Remove"},
    Entry{IDS_MOVE_UP, "Move &Up"},
    Entry{IDS_MOVE_DOWN_KEY, "Mo&ve Down"},
    Entry{IDS_COLUMN_NUMBER_LABEL, "Co&lumn number:"},
    Entry{IDS_ASCENDING, "Ascend&ing"},
    Entry{IDS_CASE_SENSITIVE, "&Case Sensitive"},
    Entry{IDS_OUTPUT_ITEMS_LABEL, "&Output Items:"},
    Entry{IDS_APPLY_ITEM, "Appl&y"},
    Entry{IDS_ADD_ITEM, "&Add"},
    Entry{IDS_MOVE_DOWN_ITEM, "Move &Down"},
    Entry{IDS_DATA_TYPE_GROUP, " Data Type "},
    Entry{IDS_COLUMN_RADIO, "&Column"},
    Entry{IDS_TEXT_RADIO, "&Text"},
    Entry{IDS_VALUE_LABEL, "&Value:"},
    Entry{IDS_MODIFY_COLUMN, "&Modify Column"},
    Entry{IDS_MODIFY_CAPTION, "Modify Column Contents"},
    Entry{IDS_PRE_FILL, "&Pre-Fill"},
    Entry{IDS_FILL_WIDTH_LABEL, "Fill to &Width:"},
    Entry{IDS_FILL_WITH_LABEL, "&Fill With:"},
    Entry{IDS_SEARCH_LABEL, "&Search for expression:"},
    Entry{IDS_REPLACE_LABEL, "&Replace with:"},
    Entry{IDS_CASE_SENSITIVE_SEARCH, "&Case Sensitive Search"},
    Entry{IDS_MODIFY_GROUP, " Modify Column "},
    Entry{IDS_FILL_GROUP, " Fill Column "},
    Entry{IDS_HELP, "&Help"},
    Entry{IDS_MODIFY_HELP_TITLE, "Modify Column Contents - Help"},
    Entry{IDS_MODIFY_HELP,
          "<h3>Modify Column Contents</h3>"
          "<p>Every match of the search expression in the column's value is replaced by the "
          "replacement text. Then the value is filled to the width with the fill text: on the "
          "right, or on the left with <b>Pre-Fill</b>. A value already that wide stays as it is.</p>"
          "<h4>Search expression</h4>"
          "<p>A count stands <i>before</i> what it repeats. Letters compare without regard to case, "
          "unless <b>Case Sensitive Search</b> is ticked: then <tt>ab</tt> finds ab but not AB. In the "
          "output format the box is written as a <tt>C</tt> after the TAB that ends the replacement: "
          "<tt>&lt;&lt;1&lt;TAB&gt;ab&lt;TAB&gt;X&lt;TAB&gt;C&gt;&gt;</tt>; without it the search "
          "ignores case.</p>"
          "<table cellspacing='4'>"
          "<tr><td><tt>abc</tt></td><td>the text abc</td></tr>"
          "<tr><td><tt>?</tt></td><td>any one character</td></tr>"
          "<tr><td><tt>*</tt> &nbsp; <tt>+</tt></td><td>any characters: none or more, one or more</td></tr>"
          "<tr><td><tt>+3</tt> &nbsp; <tt>+2-4</tt> &nbsp; <tt>+2+</tt></td>"
          "<td>exactly 3, 2 to 4, at least 2 characters</td></tr>"
          "<tr><td><tt>[a-z_]</tt></td><td>one character of the class</td></tr>"
          "<tr><td><tt>+3[0-9]</tt> &nbsp; <tt>*[ ]</tt></td><td>a count before a class: three digits, a run "
          "of blanks</td></tr>"
          "<tr><td><tt>(ab|cd)</tt></td><td>one of the texts ab, cd</td></tr>"
          "<tr><td><tt>!</tt></td><td>what follows must not come next</td></tr>"
          "<tr><td><tt>^</tt> &nbsp; <tt>$</tt></td><td>a line break</td></tr>"
          "<tr><td><tt>\\t</tt> &nbsp; <tt>\\*</tt></td><td>a TAB; a backslash makes a special character "
          "plain</td></tr>"
          "</table>"
          "<p><b>Accents and other alphabets.</b> In a value written in UTF-8, <tt>?</tt> and a class "
          "take one character, counts count characters, a class may hold any letters and ranges of "
          "them (<tt>[&agrave;-&yuml;]</tt>), <tt>&eacute;</tt> matches <tt>&Eacute;</tt>, and "
          "<tt>%1&gt;</tt> and <tt>%1&lt;</tt> change the case of every letter. A letter without a "
          "single-letter upper or lower case, such as <tt>&szlig;</tt>, stays as it is. A value that is "
          "not valid UTF-8 is searched byte by byte. Sorting is not affected: sort keys compare bytes "
          "and ignore only the case of A to Z.</p>"
          "<table cellspacing='4'>"
          "<tr><td>Search <tt>+</tt>, replace with <tt>%1&gt;</tt>:</td>"
          "<td><tt>Zo&euml; Andr&eacute;</tt> becomes <tt>ZO&Euml; ANDR&Eacute;</tt>, "
          "<tt>&#1048;&#1074;&#1072;&#1085;</tt> becomes <tt>&#1048;&#1042;&#1040;&#1053;</tt></td></tr>"
          "</table>"
          "<p><b>A value in which the search finds nothing becomes empty.</b> Search "
          "<tt>+[a-z&agrave;-&yuml;]</tt> with <tt>%1&gt;</tt> upper-cases <tt>Zo&euml;</tt> but empties "
          "<tt>&#931;&#959;&#966;&#943;&#945;</tt>, which holds none of those letters. The output page's "
          "preview shows "
          "such values on red.</p>"
          "<h4>Replacement text</h4>"
          "<table cellspacing='4'>"
          "<tr><td><tt>%1</tt> .. <tt>%9</tt></td><td>the text of the 1st to 9th counted item of the "
          "search (<tt>?</tt>, runs, classes and groups; plain text is not counted)</td></tr>"
          "<tr><td><tt>%1&gt;</tt> &nbsp; <tt>%1&lt;</tt></td><td>the item in upper or lower case; "
          "on a class of digits, a counter going up or down from the first number found</td></tr>"
          "<tr><td><tt>\\%</tt></td><td>a percent sign</td></tr>"
          "</table>"
          "<p>An empty replacement deletes what matches.</p>"
          "<h4>Example</h4>"
          "<p>A column holds dates such as <tt>2024-03-07</tt>. Search for "
          "<tt>+4[0-9]-+2[0-9]-+2[0-9]</tt> and replace with <tt>%3.%2.%1</tt>: the output shows "
          "<tt>07.03.2024</tt>. With Fill to Width 12, Fill With <tt>*</tt> and Pre-Fill it shows "
          "<tt>**07.03.2024</tt>.</p>"},
    Entry{IDS_OUT_OF_MEMORY, "Out of memory."},
    Entry{IDS_SORT_KEYS_NAME, "Sort keys"},
    Entry{IDS_OUTPUT_ITEMS_NAME, "Output items"},
    Entry{IDS_CANCELLING, "Cancelling..."},
    Entry{IDS_DELIMITER_ONE_BYTE,
          "The column delimiter must be one byte (an ASCII character or an escape such as \\t): %s"},
    Entry{IDS_SEARCH_NOT_COMPILED,
          "The search expression does not compile: \"%s\" has an opening bracket without its close."},
    Entry{IDS_LINK_NOT_OPENED, "The link could not be opened:\n%1"},
    Entry{IDS_PROGRESS_FILE_OF, "File %1 of %2 (%3%)"},
    Entry{IDS_PROGRESS_FILES, "Files &done:"},
    Entry{IDS_SUMMARY_WRITTEN, "&Sorted files written: %1"},
    Entry{IDS_SUMMARY_NOT_WRITTEN, "Files &not written: %1"},
    Entry{IDS_OPEN_OUTPUT_FOLDER, "&Open Output Folder"},
    Entry{IDS_FOLDER_NOT_OPENED, "The folder could not be opened:\n%1"},
    Entry{IDS_RUN_CANCELLED, "The run was cancelled. Files written before it stopped: %d"},
    Entry{IDS_UNIQUE_KEY_NEEDS_KEYS, "--unique-key needs a sort key: give --sort with columns from 1"},
    Entry{IDS_DUPLICATE_KEYS_NEED_KEYS,
          "Delete Duplicate Keys needs at least one sort key, and every key on a column from 1 up."},
    Entry{IDS_NUMERIC, "Nu&meric"},
    Entry{IDS_IGNORE_QUOTES, "Ignore &quotes"},
    Entry{IDS_DELETE_DUPLICATE_KEYS, "Delete Duplicate &Keys"},
    Entry{IDS_KEY_NUMERIC_NOTE, "numeric"},
    Entry{IDS_KEY_UNQUOTE_NOTE, "ignoring quotes"},
    Entry{IDS_KEY_ASCENDING, "ascending"},
    Entry{IDS_KEY_DESCENDING, "descending"},
    Entry{IDS_KEY_CASE_SENSITIVE, "case-sensitive"},
    Entry{IDS_KEY_CASE_INSENSITIVE, "case-insensitive"},
    Entry{IDS_COLUMN_RANGE, "Enter a column number from %1 to %2."},
    Entry{IDS_COLUMN_BEYOND_PREVIEW,
          "Column %1 is beyond the %2 columns the preview shows. The key is added all the same: "
          "later lines or files may have more columns."},
    Entry{IDS_NO_SORT_KEY, "No sort column is given. Write the lines in their input order?"},
    Entry{IDS_NO_MATCH_EMPTY, "no match: empty"},
    Entry{IDS_HEADER_LINES_LABEL, "&Header lines:"},
    Entry{IDS_REPLACE_ITEM_MISSING,
          "The replacement refers to item %1, but the search counts only %2 items (?, runs, classes "
          "and groups)."},

    Entry{IDS_APP_NAME, "Trellion"},
};

// Copies text and swaps only the first occurrence of token for value; later occurrences stay. For
// example, the text "Column %d" with token "%d" and value "3" gives "Column 3".
std::string replaceFirst(std::string_view text, std::string_view token, std::string_view value) {
  std::string out(text);
  // A single find call means a value that itself contains the token is never rescanned.
  auto at = out.find(token);
  // When the token is absent (a %lu or %1 text, or a translation that dropped the marker), the
  // copy comes back unchanged.
  if (at != std::string::npos)
    out.replace(at, token.size(), value);
  return out;
}
} // namespace

// Linear scan over the whole table on every call, costing one comparison per row until the id is
// found. Returns the untranslated English text, the same text make_pot writes as msgid.
std::string_view LoadSourceString(int id) {
  auto it = std::find_if(kTable.begin(), kTable.end(), [id](const Entry& e) { return e.id == id; });
  // An id with no row yields an empty view. No row's text is empty, so empty means unknown here.
  return it == kTable.end() ? std::string_view{} : it->text;
}

// Looks up the English text, then lets Translate choose what is shown, keyed by the id's decimal
// form. That key matches the msgctxt make_pot writes, because both use std::to_string of the same
// id.
std::string_view LoadString(int id) {
  std::string_view english = LoadSourceString(id);
  // An unknown id returns empty without calling Translate, so callers such as FormatString also
  // get an empty result for it.
  if (english.empty())
    return english;
  // The context is the id, not the English text, so two rows with equal English (the two "%lu KB
  // Free" rows) can be translated differently.
  return Translate(std::to_string(id), english);
}

// Copies every row, in table order, into id/text pairs. The views still point at the literals, so
// the pairs stay valid after the vector is gone.
std::vector<std::pair<int, std::string_view>> StringTable() {
  std::vector<std::pair<int, std::string_view>> table;
  // Table order is kept, so the template's entries follow the rows above one for one.
  for (const Entry& entry : kTable)
    table.emplace_back(entry.id, entry.text);
  return table;
}

// Fills the first "%d" of the translated text with the decimal value. For example,
// IDS_RUN_CANCELLED with 4 gives "The run was cancelled. Files written before it stopped: 4". A
// text whose marker is %lu, %ld or %1 has no "%d" and comes back unfilled.
std::string FormatString(int id, long long value) {
  // The marker is searched in the translated text, so a translation must keep "%d" for the number
  // to appear.
  return replaceFirst(LoadString(id), "%d", std::to_string(value));
}

// Fills the first "%s" with value as given, with no quoting. In IDS_FILL_TOO_WIDE the "%s" is
// filled and the later "%d" stays as written, because each FormatString call fills one marker of a
// freshly loaded text.
std::string FormatString(int id, std::string_view value) {
  // An empty value removes the marker, leaving the text around it, for example "no files match "
  // from IDS_NO_FILES_MATCH.
  return replaceFirst(LoadString(id), "%s", value);
}

} // namespace trellion
