/*
 * Converts between a JobFields record and the "[Action]" section of a ProfileFile. LoadScript
 * reads the file, requires an "Output format" line, and checks every known key's length before it
 * touches any field. It then copies each key through loadString or loadInt, which record keys that
 * are present but not taken in ignoredKeys. SaveScript validates the string values, builds a fresh
 * file in a fixed key order with optional keys only when set, and writes it. Both results turn
 * their ScriptError, errno and key into one line through describe().
 */
#include "script/job_script.h"

#include <cerrno>
#include <cstring>

#include "engine/encoding.h"
#include "engine/keys.h"
#include "match/escape.h"
#include "res/strings.h"
#include "script/profile_file.h"

namespace trellion {

// Every key LoadScript reads; each one is length-checked before any job field changes.
static const char* const kAllKeys[] = {
    kKeyOutputFormat, kKeyFileName,   kKeySearchSubdirs,    kKeySortFormat,
    kKeyDelimiter,    kKeySkipLines,  kKeyDeleteDuplicates, kKeyDeleteDuplicateKeys,
    kKeyEncoding,     kKeyOutputPath, kKeyHeaderLines};

// osError matters only for CannotRead and CannotWrite, and for CannotWrite an errno of 0 falls
// back to EIO's text. TooLarge uses the translated string table; the other messages are fixed
// English.
static std::string describe(ScriptError error, int osError, const std::string& key) {
  switch (error) {
  case ScriptError::None:
    return {};
  case ScriptError::CannotRead:
    return std::string("cannot be read: ") + std::strerror(osError);
  case ScriptError::Empty:
    return "the file is empty";
  case ScriptError::TooLarge:
    return std::string(LoadString(IDS_SCRIPT_TOO_LARGE));
  case ScriptError::NoAction:
    return "no \"[Action]\" section";
  case ScriptError::NoOutputFormat:
    return "no \"Output format\" line in its \"[Action]\" section";
  case ScriptError::ValueTooLong:
    return "the value of \"" + key + "\" is longer than " + std::to_string(ProfileSection::kMaxValueLength) +
           " characters";
  case ScriptError::LineBreakInValue:
    return "the value of \"" + key + "\" holds a line break";
  case ScriptError::Exists:
    return std::strerror(EEXIST);
  case ScriptError::CannotWrite:
    return std::string("cannot be written: ") + std::strerror(osError ? osError : EIO);
  }
  // Reached only for a value outside the enum.
  return {};
}

std::string ScriptLoadResult::message() const {
  return describe(error, osError, key);
}

std::string ScriptSaveResult::message() const {
  // The writer's reason in words, when there is one, replaces the errno text.
  if (error == ScriptError::CannotWrite && !reason.empty())
    return "cannot be written: " + reason;
  return describe(error, osError, key);
}

// The value part of a key's line, or null when the line is absent or has no '='.
static const char* valueStart(const ProfileSection& section, const char* key, std::size_t& length) {
  const std::string* line = section.FindLine(key);
  if (!line)
    return nullptr;
  std::size_t eq = line->find('=');
  if (eq == std::string::npos)
    return nullptr;
  // The number of characters after '='; "Delimiter=," has eq 9 and size 11, so length is 1.
  length = line->size() - eq - 1;
  return line->data() + eq + 1;
}

static void loadString(const ProfileSection& action, const char* key, std::string& field,
                       ScriptLoadResult& result) {
  // GetString fails for an absent line, a line without '=', or an over-long value. FindLine
  // separates these cases, so only a present line is reported as ignored.
  if (!action.GetString(key, field) && action.FindLine(key))
    result.ignoredKeys.push_back(key);
}

static void loadInt(const ProfileSection& action, const char* key, int& field, ScriptLoadResult& result) {
  // Text that does not convert wholly to an int leaves the field as it was and is reported as
  // ignored.
  if (!action.GetInt(key, field) && action.FindLine(key))
    result.ignoredKeys.push_back(key);
}

ScriptLoadResult LoadScript(JobFields& job, const std::string& path) {
  ScriptLoadResult result;
  ProfileFile file;
  if (!file.Read(path)) {
    // A failed Read with errno 0 means the file was empty; EFBIG is refined to TooLarge below.
    result.error = file.lastError() ? ScriptError::CannotRead : ScriptError::Empty;
    if (file.lastError() == EFBIG)
      result.error = ScriptError::TooLarge;
    result.osError = file.lastError();
    return result;
  }
  const ProfileSection* action = file.FindSection(kScriptSection);
  if (!action) {
    result.error = ScriptError::NoAction;
    return result;
  }
  std::size_t length = 0;
  // A line without '=' counts as a missing output format.
  if (!valueStart(*action, kKeyOutputFormat, length)) {
    result.error = ScriptError::NoOutputFormat;
    return result;
  }
  // Refuse an over-long value before touching the job, so a refused script changes nothing.
  for (const char* key : kAllKeys) {
    // Checking lengths without copying values means a refused script leaves the job unchanged.
    if (valueStart(*action, key, length) && length > ProfileSection::kMaxValueLength) {
      result.error = ScriptError::ValueTooLong;
      result.key = key;
      return result;
    }
  }

  // Already known to be present and short enough, so this read succeeds.
  action->GetString(kKeyOutputFormat, job.m_outputFormat);
  // An empty "File Name" keeps the file specification already there (one given on the command line).
  std::string fileSpec;
  loadString(*action, kKeyFileName, fileSpec, result);
  if (!fileSpec.empty()) {
    // Set only when the spec differs; reloading the same spec reports no change.
    result.fileSpecChanged = fileSpec != job.m_fileSpec;
    job.m_fileSpec = std::move(fileSpec);
  }
  loadInt(*action, kKeySearchSubdirs, job.m_searchSubdirs, result);
  loadString(*action, kKeySortFormat, job.m_sortFormat, result);
  loadString(*action, kKeyDelimiter, job.m_delimiterText, result);
  // Recomputed on every load, even when the script has no Delimiter line.
  job.m_delimiter = ExpandEscapes(job.m_delimiterText);
  loadInt(*action, kKeySkipLines, job.m_skipLines, result);
  loadInt(*action, kKeyDeleteDuplicates, job.m_deleteDuplicates, result);
  std::string encoding;
  loadString(*action, kKeyEncoding, encoding, result);
  const std::string known = KnownEncodingName(encoding);
  if (known.empty())
    result.ignoredKeys.push_back(kKeyEncoding);
  // An unrecognised name leaves known empty, so m_encoding is empty just as for "Automatic".
  job.m_encoding = known == "Automatic" ? "" : known;
  // Reset before loading, so a script without this key means 0, unlike the other integers, which
  // keep their value.
  job.m_deleteDuplicateKeys = 0;
  loadInt(*action, kKeyDeleteDuplicateKeys, job.m_deleteDuplicateKeys, result);
  std::string outputPath;
  loadString(*action, kKeyOutputPath, outputPath, result);
  if (!outputPath.empty())
    job.m_outputPath = std::move(outputPath);
  loadInt(*action, kKeyHeaderLines, job.m_headerLines, result);
  return result;
}

// The sort format as a script keeps it. An older program ends a key at a letter it does not know,
// so N and Q go after a key's other letters ("3NDS" is written "3DSN;"): that program then loses
// only them. A format without them is written exactly as the job holds it.
static std::string scriptSortFormat(const std::string& format) {
  std::vector<SortKey> keys;
  ParseSortFormat(keys, format);
  for (const SortKey& key : keys)
    if (key.lettered())
      return GetSortFormat(keys);
  // Only when some parsed key is lettered() is the format rebuilt; otherwise the original text is
  // returned unchanged.
  return format;
}

ScriptSaveResult SaveScript(const JobFields& job, const std::string& path, bool replace) {
  ScriptSaveResult result;
  const std::string sortFormat = scriptSortFormat(job.m_sortFormat);
  // Holds references, valid only while job and sortFormat live, which covers this function.
  struct Text {
    const char* key;
    const std::string& value;
  };
  const Text strings[] = {{kKeyOutputFormat, job.m_outputFormat},
                          {kKeyFileName, job.m_fileSpec},
                          {kKeySortFormat, sortFormat},
                          {kKeyDelimiter, job.m_delimiterText},
                          {kKeyOutputPath, job.m_outputPath}};
  for (const Text& text : strings) {
    // The length check comes first, so a value failing both checks reports ValueTooLong. The first
    // failing value in array order is named, and nothing is written.
    if (text.value.size() > ProfileSection::kMaxValueLength)
      result.error = ScriptError::ValueTooLong;
    else if (text.value.find_first_of("\r\n") != std::string::npos) // CR alone also ends a line
      result.error = ScriptError::LineBreakInValue;
    if (!result.ok()) {
      result.key = text.key;
      return result;
    }
  }

  // A new, empty container: an existing file is not read, so anything else it held is lost on
  // replacement.
  ProfileFile file;
  file.setFileName(path);
  ProfileSection* action = file.FindSection(kScriptSection, true);
  // Each Set appends a new line, so this call order is the key order in the file.
  action->SetString(kKeyOutputFormat, job.m_outputFormat);
  action->SetString(kKeyFileName, job.m_fileSpec);
  action->SetInt(kKeySearchSubdirs, job.m_searchSubdirs);
  action->SetString(kKeySortFormat, sortFormat);
  action->SetString(kKeyDelimiter, job.m_delimiterText);
  action->SetInt(kKeySkipLines, job.m_skipLines);
  action->SetInt(kKeyDeleteDuplicates, job.m_deleteDuplicates);
  if (!job.m_encoding.empty())
    action->SetString(kKeyEncoding, job.m_encoding);
  if (job.m_deleteDuplicateKeys)
    action->SetInt(kKeyDeleteDuplicateKeys, job.m_deleteDuplicateKeys);
  if (!job.m_outputPath.empty())
    action->SetString(kKeyOutputPath, job.m_outputPath);
  // Zero or negative header lines are not written.
  if (job.m_headerLines > 0)
    action->SetInt(kKeyHeaderLines, job.m_headerLines);
  if (!file.Write(replace)) {
    // Exists only when not replacing and the file appeared; every other failure is CannotWrite.
    result.error = !replace && file.lastError() == EEXIST ? ScriptError::Exists : ScriptError::CannotWrite;
    result.osError = file.lastError();
    result.reason = file.lastReason();
  }
  return result;
}

} // namespace trellion
