#include "app/job_builder.h"

#include "engine/lines.h"
#include "match/escape.h"
#include "res/strings.h"
#include "script/job_script.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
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

std::vector<std::string> FileSpecsOfInputs(const std::vector<std::string>& inputs) {
  std::vector<std::string> directories; // the groups' directories, in order of first appearance
  std::vector<std::string> specs;
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(input, ec)) {
      std::string dir = input;
      while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
      directories.push_back({}); // a group of its own, never joined by a file
      specs.push_back(dir + (dir == "/" ? "" : "/") + "*.*");
      continue;
    }
    auto [dir, name] = splitInput(input);
    auto group = std::find(directories.begin(), directories.end(), dir);
    if (group == directories.end()) {
      directories.push_back(dir);
      specs.push_back(dir + (dir == "/" ? "" : "/") + name);
    } else {
      specs[static_cast<std::size_t>(group - directories.begin())] += ";" + name;
    }
  }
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
    build.fileSpecs = FileSpecsOfInputs(o.inputs);
    // A script holds one "File Name": FILES in several directories cannot be saved as one job.
    if (o.saveScript && build.fileSpecs.size() > 1) {
      const std::string& other = build.fileSpecs[1];
      build.error = FormatString(IDS_SAVE_ONE_DIRECTORY, quoted(other));
      return build;
    }
    job.m_fileSpec = build.fileSpecs.front();
  }
  if (!build.filter && !job.m_fileSpec.empty() && job.m_fileSpec.find('/') == std::string::npos)
    job.m_fileSpec = "./" + job.m_fileSpec;
  if (build.fileSpecs.empty() && !job.m_fileSpec.empty())
    build.fileSpecs.push_back(job.m_fileSpec);
  takeOver(o.output, job.m_outputPath);
  takeOver(o.sortFormat, job.m_sortFormat);
  takeOver(o.outputFormat, job.m_outputFormat);
  if (o.delimiter) {
    job.m_delimiterText = *o.delimiter;
    job.m_delimiter = ExpandEscapes(job.m_delimiterText);
  }
  // The engine splits at one byte: a longer delimiter ("é" is two) would split inside characters.
  if (job.m_delimiter.size() > 1) {
    const std::string& typed = job.m_delimiterText;
    build.error = FormatString(IDS_BAD_DELIMITER, quoted(typed));
    return build;
  }
  if (o.recursive)
    job.m_searchSubdirs = *o.recursive;
  if (o.skipLines)
    job.m_skipLines = *o.skipLines;
  if (o.headerLines)
    job.m_headerLines = *o.headerLines;
  if (o.unique)
    job.m_deleteDuplicates = *o.unique;
  if (o.bufferSize)
    job.m_bufferSize = *o.bufferSize;
  if (!build.filter && !o.saveScript && job.m_fileSpec.empty())
    build.error = LoadString(IDS_NO_INPUT);
  return build;
}

} // namespace trellion
