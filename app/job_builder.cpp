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

std::string FileSpecOfInputs(const std::vector<std::string>& inputs, std::string& error) {
  if (inputs.size() == 1) {
    std::error_code ec;
    if (std::filesystem::is_directory(inputs[0], ec)) {
      std::string dir = inputs[0];
      while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
      return dir + (dir == "/" ? "" : "/") + "*.*";
    }
  }
  std::string directory, names;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    auto slash = input.rfind('/');
    std::string dir = slash == std::string::npos ? "." : input.substr(0, slash);
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    if (i == 0)
      directory = dir;
    else if (dir != directory) {
      error = FormatString(IDS_FILES_ONE_DIRECTORY, quoted(input));
      return {};
    }
    if (!names.empty())
      names += ';';
    names += name;
  }
  return directory + "/" + names;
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
    job.m_fileSpec = FileSpecOfInputs(o.inputs, build.error);
    if (!build.ok())
      return build;
  }
  if (!build.filter && !job.m_fileSpec.empty() && job.m_fileSpec.find('/') == std::string::npos)
    job.m_fileSpec = "./" + job.m_fileSpec;
  takeOver(o.output, job.m_outputPath);
  takeOver(o.sortFormat, job.m_sortFormat);
  takeOver(o.outputFormat, job.m_outputFormat);
  if (o.delimiter) {
    job.m_delimiterText = *o.delimiter;
    job.m_delimiter = ExpandEscapes(job.m_delimiterText);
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
