// Job scripts: a job record saved as a profile file, and loaded back.
//
// A script is one "[Action]" section with seven keys, written in this order with CR LF after every
// line: "Output format", "File Name", "Search Subdirectories", "Sort format", "Delimiter",
// "Skip Lines", "Delete Duplicates". The buffer size and the output path are not part of it.
//
// Loading needs the "[Action]" section and its "Output format" line; every other key is optional
// and a missing key, or an integer that does not convert, leaves its field as it was. Values are
// not range-checked here: the wizard pages check them, a command-line run uses them as loaded.
//
// Values longer than ProfileSection::kMaxValueLength (1023) are refused rather than cut: loading a
// script that holds one fails as a whole and changes nothing, and saving a job that has one fails
// before the file is touched, so every script saved loads back to the same job.
#pragma once

#include <string>
#include <vector>

#include "engine/job.h"

namespace trellion {

// Why a script could not be loaded or saved.
enum class ScriptError {
  None,
  CannotRead,       // the file cannot be opened or read (osError)
  Empty,            // the file is empty
  TooLarge,         // the file is larger than ProfileFile::kMaxFileSize (1 MiB)
  NoAction,         // no "[Action]" section
  NoOutputFormat,   // "[Action]" has no "Output format" line with '='
  ValueTooLong,     // the value of `key` is longer than 1023 characters
  LineBreakInValue, // the value of `key` holds a line break, which a script line cannot carry
  CannotWrite,      // the file cannot be written (osError); an existing file is left as it was
  Exists,           // saving without replacing, and a file appeared at the path meanwhile
};

// The outcome of LoadScript.
struct ScriptLoadResult {
  ScriptError error = ScriptError::None;
  int osError = 0; // errno for CannotRead
  std::string key; // the key that ValueTooLong names
  // Set when the script's "File Name" replaced a different file specification: whoever keeps a
  // file set enumerated for the old specification must clear it.
  bool fileSpecChanged = false;
  // Keys present with a value that was not taken (an integer that does not convert, or a line
  // without '='), in script order. Their fields kept their values; a front end may warn about them.
  std::vector<std::string> ignoredKeys;

  bool ok() const { return error == ScriptError::None; }
  // One line saying what went wrong, without the path ("no \"[Action]\" section").
  std::string message() const;
};

// The outcome of SaveScript.
struct ScriptSaveResult {
  ScriptError error = ScriptError::None;
  int osError = 0;    // errno for CannotWrite
  std::string reason; // why CannotWrite, in words (what no errno says: "not a regular file ...")
  std::string key;    // the key that ValueTooLong or LineBreakInValue names

  bool ok() const { return error == ScriptError::None; }
  // One line saying what went wrong, without the path.
  std::string message() const;
};

// The script keys, in the order a script is written.
inline constexpr const char* kScriptSection = "Action";
inline constexpr const char* kKeyOutputFormat = "Output format";
inline constexpr const char* kKeyFileName = "File Name";
inline constexpr const char* kKeySearchSubdirs = "Search Subdirectories";
inline constexpr const char* kKeySortFormat = "Sort format";
inline constexpr const char* kKeyDelimiter = "Delimiter";
inline constexpr const char* kKeySkipLines = "Skip Lines";
inline constexpr const char* kKeyDeleteDuplicates = "Delete Duplicates";
// Written only for a job that names an encoding: without it a script means what it always meant.
inline constexpr const char* kKeyEncoding = "Encoding";
// Written only when set (absent means 0), so that the scripts of other jobs stay as they were.
inline constexpr const char* kKeyDeleteDuplicateKeys = "Delete Duplicate Keys";

// Loads the script at `path` into `job`. On failure `job` is unchanged. On success the output
// format, and each optional key present and valid, replace their fields; "File Name" only when
// not empty; m_delimiter is always recomputed from m_delimiterText.
ScriptLoadResult LoadScript(JobFields& job, const std::string& path);

// Saves `job` as a script at `path`, replacing any file there (an existing file is not read), or,
// unless `replace`, failing with Exists when a file is there by the time the script is complete
// (two saves of one new script cannot both succeed). Repeated saves of the same job give
// identical bytes.
ScriptSaveResult SaveScript(const JobFields& job, const std::string& path, bool replace = true);

} // namespace trellion
