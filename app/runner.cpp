#include "app/runner.h"

#include "app/command_line_args.h"
#include "app/job_builder.h"
#include "cli/console_host.h"
#include "engine/file_error.h"
#include "engine/fileio.h"
#include "engine/sort_job.h"
#include "res/strings.h"
#include "script/job_script.h"

#include <fcntl.h>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

static std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

static ConsoleHost makeHost(ConsoleOptions options) {
  ConsoleStreams streams{std::cout, std::cerr, std::cin, ::isatty(STDIN_FILENO) == 1,
                         ::isatty(STDERR_FILENO) == 1};
  return ConsoleHost(streams, options);
}

static int usageError(ConsoleHost& host, std::string_view text) {
  host.error(text);
  std::cerr << LoadString(IDS_USAGE_HINT) << '\n';
  return 2;
}

// A /C /F command line that cannot run: there are no options to hint at.
static int commandLineError(ConsoleHost& host, std::string_view text) {
  host.error(text);
  return 2;
}

int RunWizard() {
  std::cerr << "trellion: " << LoadString(IDS_NO_WIZARD) << '\n';
  return 2;
}

int ExitStatusOf(const RunSummary& summary, int errorsReported) {
  bool clean = summary.skipped == 0 && summary.failed == 0 && !summary.cancelled && !summary.refused &&
               errorsReported == 0;
  return clean ? 0 : 1;
}

static int runFiles(SortJob& job, ConsoleHost& host) {
  std::string base;
  if (job.PrepareFileSet(base, &host) == 0)
    return usageError(host, FormatString(IDS_NO_FILES_MATCH, quoted(job.m_fileSpec)));
  RunSummary summary = job.Run(host, job.m_skipLines);
  return ExitStatusOf(summary, host.errorsReported());
}

static int runFilter(SortJob& job, ConsoleHost& host) {
  try {
    InputFile in(STDIN_FILENO, "standard input", false);
    OutputFile out(STDOUT_FILENO, "standard output", false);
    bool written = job.RunFilter(host, in, out);
    out.close();
    return written && host.errorsReported() == 0 ? 0 : 1;
  } catch (const FileError& error) {
    host.fileError(error);
    return 1;
  }
}

static int saveScript(SortJob& job, ConsoleHost& host, const std::string& path, bool quiet) {
  ScriptSaveResult saved = SaveScript(job, path);
  if (!saved.ok()) {
    host.error(FormatString(IDS_CANNOT_SAVE_SCRIPT, quoted(path)) + ": " + saved.message());
    return 1;
  }
  if (!quiet)
    std::cout << FormatString(IDS_SCRIPT_SAVED, path) << '\n';
  return 0;
}

int RunHeadless(const RunnerOptions& options) {
  ConsoleOptions console;
  console.overwrite = options.overwrite;
  console.quiet = options.quiet;
  ConsoleHost host = makeHost(console);
  SortJob job;
  JobBuild build = BuildJob(options, job);
  for (const std::string& warning : build.warnings)
    host.error(warning);
  if (!build.ok())
    return usageError(host, build.error);
  // Without a format, records are written as they were read.
  job.m_wholeLines = job.m_outputFormat.empty();
  if (options.saveScript)
    return saveScript(job, host, *options.saveScript, options.quiet);
  if (build.filter)
    return runFilter(job, host);
  return runFiles(job, host);
}

int RunOptions(const std::vector<std::string>& args) {
  OptionsParse parsed = ParseRunnerOptions(args);
  std::cout << parsed.out;
  std::cerr << parsed.err;
  if (!parsed.run)
    return parsed.exitStatus;
  return RunHeadless(parsed.options);
}

int RunCommandLine(std::string_view commandLine) {
  ConsoleOptions console;
  console.suggestOverwrite = false;
  ConsoleHost host = makeHost(console);
  CommandLineArgs args(commandLine);
  SortJob job;
  if (!args.m_fileSpec.empty())
    job.m_fileSpec = args.m_fileSpec;
  std::string noWizard = "; " + std::string(LoadString(IDS_NO_WIZARD));
  if (args.m_scriptPath.empty())
    return commandLineError(host, std::string(LoadString(IDS_NO_SCRIPT_GIVEN)) + noWizard);
  ScriptLoadResult loaded = LoadScript(job, args.m_scriptPath);
  if (!loaded.ok())
    return commandLineError(host, FormatString(IDS_CANNOT_LOAD_SCRIPT, quoted(args.m_scriptPath)) + ": " +
                                      loaded.message() + noWizard);
  if (loaded.fileSpecChanged)
    job.m_fileSet.clear();
  if (job.m_fileSpec.empty())
    return commandLineError(host, std::string(LoadString(IDS_NO_FILE_SPEC)) + noWizard);
  std::string base;
  if (job.PrepareFileSet(base, &host) == 0)
    return commandLineError(host, FormatString(IDS_NO_FILES_MATCH, quoted(job.m_fileSpec)));
  RunSummary summary = job.Run(host, job.m_skipLines);
  return ExitStatusOf(summary, host.errorsReported());
}

int RunSwitches(const std::vector<std::string>& args) {
  JoinedCommandLine joined = JoinCommandLine(args);
  if (!joined.ok()) {
    std::cerr << "trellion: " << FormatString(IDS_UNREPRESENTABLE, quoted(joined.unrepresentable)) << '\n';
    return 2;
  }
  return RunCommandLine(joined.text);
}

} // namespace trellion
