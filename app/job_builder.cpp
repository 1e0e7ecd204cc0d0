#include "app/job_builder.h"

#include "engine/lines.h"
#include "fileset/file_mask.h"
#include "match/escape.h"
#include "res/strings.h"
#include "script/job_script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

static std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// The directory of a FILES argument ("." for a bare name) and its name.
static std::pair<std::string, std::string> splitInput(const std::string& input) {
  auto slash = input.rfind('/');
  if (slash == std::string::npos)
    return {".", input};
  return {slash == 0 ? std::string("/") : input.substr(0, slash), input.substr(slash + 1)};
}

// `dir` without repeated '/' and without "." steps ("a//b/." is "a/b"), so that the default output
// directory, "output/" beside it, is not taken to be inside it. A leading "./" is kept as typed;
// ".." steps are kept, since a link may stand before them.
static std::string normalDirectory(const std::string& dir) {
  bool absolute = !dir.empty() && dir[0] == '/';
  bool dotted = dir.rfind("./", 0) == 0;
  std::string parts;
  std::size_t at = 0;
  while (at <= dir.size()) {
    std::size_t slash = std::min(dir.find('/', at), dir.size());
    std::string_view part(dir.data() + at, slash - at);
    if (!part.empty() && part != ".")
      parts.append(parts.empty() ? "" : "/").append(part);
    at = slash + 1;
  }
  if (parts.empty())
    return absolute ? "/" : ".";
  return (absolute ? "/" : dotted ? "./" : "") + parts;
}

std::string NormalSpecDirectory(const std::string& spec) {
  auto cut = spec.rfind('/');
  auto semicolon = spec.find(';');
  if (cut == std::string::npos || (semicolon != std::string::npos && semicolon < cut))
    return spec; // no directory, or masks with directories of their own: taken as written
  std::string dir = normalDirectory(cut == 0 ? "/" : spec.substr(0, cut));
  return (dir == "/" ? dir : dir + "/") + spec.substr(cut + 1);
}

// The directory part of a group's file list: "dir/", or "/" for the root.
static std::string directoryPart(const std::string& dir) {
  return dir == "/" ? dir : dir + "/";
}

std::string InputGroup::spec() const {
  std::string text = fileSpec;
  bool first = text.back() == '/';
  for (const std::string& file : files) {
    if (!first)
      text += ';';
    first = false;
    text += ExactNameMask(file.substr(file.rfind('/') + 1));
  }
  return text;
}

// True when something that is not a directory exists at `input`, a dangling link included, so that
// it is reported by its name rather than read as a mask.
static bool namesFile(const std::string& input) {
  struct stat st {};
  return ::lstat(input.c_str(), &st) == 0;
}

std::vector<InputGroup> GroupInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> directories; // the groups' directories, in order of first appearance
  std::vector<InputGroup> groups;
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) {
      std::string dir = normalDirectory(input);
      directories.push_back({}); // a group of its own, never joined by a file
      groups.push_back({directoryPart(dir) + "*.*", {}});
      continue;
    }
    auto [typedDir, name] = splitInput(input);
    std::string dir = normalDirectory(typedDir);
    auto found = std::find(directories.begin(), directories.end(), dir);
    if (found == directories.end()) {
      directories.push_back(dir);
      groups.push_back({directoryPart(dir), {}});
      found = directories.end() - 1;
    }
    InputGroup& group = groups[static_cast<std::size_t>(found - directories.begin())];
    if (namesFile(input)) {
      std::string path = directoryPart(dir) + name;
      if (std::find(group.files.begin(), group.files.end(), path) == group.files.end())
        group.files.push_back(path);
      continue;
    }
    if (group.fileSpec.back() != '/')
      group.fileSpec += ';';
    group.fileSpec += name;
  }
  return groups;
}

std::vector<std::string> FileSpecsOfInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> specs;
  for (const InputGroup& group : GroupInputs(inputs))
    specs.push_back(group.spec());
  return specs;
}

std::string NormalPath(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

// A given option replaces the field (and so the script's value).
static void takeOver(const std::optional<std::string>& option, std::string& field) {
  if (option)
    field = *option;
}

JobBuild BuildJob(const RunnerOptions& o, JobFields& job) {
  JobBuild build;
  if (o.script) {
    ScriptLoadResult loaded = LoadScript(job, *o.script);
    if (!loaded.ok()) {
      build.error = FormatString(IDS_CANNOT_LOAD_SCRIPT, quoted(*o.script)) + ": " + loaded.message();
      return build;
    }
    for (const std::string& key : loaded.ignoredKeys)
      build.warnings.push_back(FormatString(IDS_SCRIPT_KEY_IGNORED, *o.script) + "\"" + key + "\"");
  }
  bool hasDash = std::find(o.inputs.begin(), o.inputs.end(), "-") != o.inputs.end();
  if (hasDash && o.inputs.size() > 1) {
    build.error = LoadString(IDS_FILTER_ALONE);
    return build;
  }
  build.filter = hasDash;
  if (o.files && !o.inputs.empty()) {
    build.error = LoadString(IDS_FILES_AND_SPEC);
    return build;
  }
  if (build.filter && o.output) {
    build.error = LoadString(IDS_FILTER_OUTPUT);
    return build;
  }
  takeOver(o.files, job.m_fileSpec);
  if (!o.inputs.empty() && !build.filter) {
    build.groups = GroupInputs(o.inputs);
    // A script holds one "File Name": FILES in several directories cannot be saved as one job.
    if (o.saveScript && build.groups.size() > 1) {
      build.error = FormatString(IDS_SAVE_ONE_DIRECTORY, quoted(build.groups[1].spec()));
      return build;
    }
    job.m_fileSpec = build.groups.front().spec();
  }
  if (!build.filter && !job.m_fileSpec.empty() && job.m_fileSpec.find('/') == std::string::npos)
    job.m_fileSpec = "./" + job.m_fileSpec;
  if (!build.filter)
    job.m_fileSpec = NormalSpecDirectory(job.m_fileSpec);
  if (build.groups.empty() && !job.m_fileSpec.empty())
    build.groups.push_back({job.m_fileSpec, {}});
  takeOver(o.output, job.m_outputPath);
  takeOver(o.sortFormat, job.m_sortFormat);
  takeOver(o.outputFormat, job.m_outputFormat);
  if (o.delimiter) {
    job.m_delimiterText = *o.delimiter;
    // A backslash at the end escapes nothing, and the expansion would drop it: -d '\' means the
    // backslash itself, as it does to cut and sort. Doubled, it stays one in a saved script too.
    std::size_t lastOther = job.m_delimiterText.find_last_not_of('\\');
    std::size_t trailing = job.m_delimiterText.size() - (lastOther == std::string::npos ? 0 : lastOther + 1);
    if (trailing % 2 == 1)
      job.m_delimiterText += '\\';
    job.m_delimiter = ExpandEscapes(job.m_delimiterText);
  }
  // The engine splits at one byte: a longer delimiter ("é" is two) would split inside characters.
  if (job.m_delimiter.size() > 1) {
    const std::string& typed = o.delimiter ? *o.delimiter : job.m_delimiterText;
    build.error = FormatString(IDS_BAD_DELIMITER, quoted(typed));
    return build;
  }
  takeOver(o.encoding, job.m_encoding);
  if (o.recursive)
    job.m_searchSubdirs = *o.recursive;
  if (o.skipLines)
    job.m_skipLines = *o.skipLines;
  if (o.headerLines)
    job.m_headerLines = *o.headerLines;
  // The leading lines of a file are counted in an int: skipped and kept ones together must fit.
  if (job.m_headerLines > 0 && job.m_skipLines > INT_MAX - job.m_headerLines) {
    build.error = FormatString(IDS_LEADING_LINES_OVERFLOW, std::to_string(INT_MAX));
    return build;
  }
  if (o.unique)
    job.m_deleteDuplicates = *o.unique;
  if (o.uniqueKey)
    job.m_deleteDuplicateKeys = *o.uniqueKey;
  // One line per key needs keys that give an order.
  std::vector<SortKey> keys;
  ParseSortFormat(keys, job.m_sortFormat);
  if (job.m_deleteDuplicateKeys && !KeysUsable(keys)) {
    build.error = LoadString(o.uniqueKey ? IDS_UNIQUE_KEY_NEEDS_KEYS : IDS_DUPLICATE_KEYS_NEED_KEYS);
    return build;
  }
  if (o.bufferSize)
    job.m_bufferSize = *o.bufferSize;
  if (!build.filter && !o.saveScript && job.m_fileSpec.empty())
    build.error = LoadString(IDS_NO_INPUT);
  return build;
}

} // namespace trellion
