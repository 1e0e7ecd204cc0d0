#include "app/runner.h"

#include "app/command_line_args.h"
#include "app/job_builder.h"
#include "base/file_error.h"
#include "cli/console_host.h"
#include "engine/fileio.h"
#include "engine/output_dirs.h"
#include "engine/parallel.h"
#include "engine/sort_job.h"
#include "res/strings.h"
#include "res/translations.h"
#include "script/job_script.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace trellion {

static std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

static ConsoleHost makeHost(ConsoleOptions options) {
  ConsoleStreams streams{std::cout,
                         std::cerr,
                         std::cin,
                         ::isatty(STDIN_FILENO) == 1,
                         ::isatty(STDERR_FILENO) == 1,
                         ::isatty(STDOUT_FILENO) == 1};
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

// The exit status of a run that wrote lines to standard output: a line lost (a full disk, a closed
// terminal) fails the run like any other write, however its files went.
static int withOutputChecked(ConsoleHost& host, int status) {
  errno = 0;
  std::cout.flush();
  host.noteOutput();
  if (host.outputError() == 0)
    return status;
  host.fileError(FileError("standard output", host.outputError(), "write"));
  return std::max(status, 1);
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

// One group of inputs: the job for one directory of FILES, its file set enumerated.
struct Group {
  SortJob job;
  std::string base;
};

// Adds the files that `group` names to the file set of `job`, after the masks' files and without
// repeating one of them. A named file that is not a regular file is reported by its name.
static void addNamedFiles(const InputGroup& group, SortJob& job, ConsoleHost& host, RunSummary& summary) {
  std::set<std::string> taken;
  job.m_fileSet.rewind();
  for (std::string input = job.m_fileSet.nextFile(); !input.empty(); input = job.m_fileSet.nextFile())
    taken.insert(input);
  for (const std::string& file : group.files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      host.fileError(FileError(file, errno, "stat"));
      ++summary.failed;
    } else if (!S_ISREG(st.st_mode)) {
      host.fileError(FileError(file, "open", std::string(LoadString(IDS_NOT_REGULAR_INPUT))));
      ++summary.failed;
    } else if (taken.insert(file).second) {
      job.m_fileSet.add(file, static_cast<std::uint64_t>(st.st_size));
    }
  }
}

// Where a file lands: the deepest directory of its path that exists, by identity (so that no
// spelling, link or mount point can hide that two paths meet), and the rest of the path below it.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::string rest;
  bool operator<(const Place& other) const {
    return std::tie(device, inode, rest) < std::tie(other.device, other.inode, other.rest);
  }
};

static Place placeOf(const std::string& path) {
  std::string at = path;
  std::string rest;
  for (;;) {
    auto slash = at.rfind('/');
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
    rest = rest.empty() ? name : name + "/" + rest;
    struct stat st {};
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return {st.st_dev, st.st_ino, NormalPath(rest)};
    if (parent == "." || parent == "/")
      return {0, 0, NormalPath(path)};
    at = parent;
  }
}

// Runs the job once per group (one per directory of FILES), with one exit status. Every group is
// enumerated first, so that a group that matches nothing, or two inputs that would be written to
// the same output, stop the run before any file is written.
static int runFiles(const SortJob& job, const std::vector<InputGroup>& inputGroups, ConsoleHost& host) {
  std::vector<std::unique_ptr<Group>> groups;
  std::map<Place, std::pair<std::string, std::string>> outputs; // where an output lands -> input, output
  RunSummary total;
  // No group's walk reads what another group writes (a recursive walk of data/ would read the
  // data/output/ of data/sub/ from an earlier run).
  std::vector<std::string> outputDirectories;
  if (inputGroups.size() > 1) {
    for (const InputGroup& inputGroup : inputGroups) {
      SortJob probe; // the directory part alone: its output directory, without a walk
      static_cast<JobFields&>(probe) = job;
      probe.m_fileSpec = inputGroup.fileSpec.substr(0, inputGroup.fileSpec.rfind('/') + 1);
      std::string base;
      probe.PrepareFileSet(base, nullptr);
      outputDirectories.push_back(probe.m_outputPath);
    }
  }
  for (const InputGroup& inputGroup : inputGroups) {
    auto group = std::make_unique<Group>();
    static_cast<JobFields&>(group->job) = job;
    group->job.m_fileSpec = inputGroup.fileSpec;
    group->job.m_fileSet.excludeDirectories(outputDirectories);
    group->job.PrepareFileSet(group->base, &host);
    addNamedFiles(inputGroup, group->job, host, total);
    if (group->job.m_fileSet.fileCount() == 0) {
      if (!inputGroup.files.empty())
        continue; // every file it named was reported
      return usageError(host, FormatString(IDS_NO_FILES_MATCH, quoted(inputGroup.spec())));
    }
    group->job.m_fileSet.rewind();
    for (std::string input = group->job.m_fileSet.nextFile(); !input.empty();
         input = group->job.m_fileSet.nextFile()) {
      const std::string output = group->job.OutputPathOf(input, group->base);
      auto [first, added] = outputs.emplace(placeOf(output), std::pair{input, output});
      if (!added)
        return usageError(host, FormatString(IDS_SAME_OUTPUT, quoted(first->second.second)) + " (" +
                                    quoted(first->second.first) + ", " + quoted(input) + " to " +
                                    quoted(output) + ")");
    }
    groups.push_back(std::move(group));
  }
  for (const std::unique_ptr<Group>& group : groups) {
    RunSummary summary = group->job.Run(host, group->job.m_skipLines);
    total.written += summary.written;
    total.skipped += summary.skipped;
    total.failed += summary.failed;
    total.refused = total.refused || summary.refused;
    if (summary.cancelled) {
      total.cancelled = true;
      break;
    }
  }
  RemoveEmptyOutputDirectories();
  return withOutputChecked(host, ExitStatusOf(total, host.errorsReported()));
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
  } catch (const std::bad_alloc&) {
    // What the run could not allocate before or after the input's own sort (the output buffer).
    host.error(LoadString(IDS_NO_MEMORY));
    return 1;
  }
}

// True when `path` names the same file as an input the job would read.
static bool isInputOf(SortJob& job, const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0 || job.m_fileSpec.empty())
    return false;
  std::string base;
  job.PrepareFileSet(base, nullptr);
  job.m_fileSet.rewind();
  for (std::string input = job.m_fileSet.nextFile(); !input.empty(); input = job.m_fileSet.nextFile()) {
    struct stat st {};
    if (::stat(input.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
      return true;
  }
  return false;
}

// Saves the job as a script. The script file is an output like any other: an existing one is
// replaced only when the user or the overwrite policy says so, and never when it is an input.
static int saveScript(const SortJob& job, ConsoleHost& host, const std::string& path, bool quiet) {
  // Without a format the command line writes whole lines, which no script can say: under /C an
  // empty "Output format" writes an empty line per record.
  if (job.m_outputFormat.empty())
    return usageError(host, LoadString(IDS_SAVE_NEEDS_FORMAT));
  SortJob inputs;
  static_cast<JobFields&>(inputs) = job;
  if (isInputOf(inputs, path))
    return usageError(host, FormatString(IDS_SCRIPT_IS_INPUT, quoted(path)));
  auto mayReplace = [&host, &path] {
    // The host says why under its policy; an answer No or Cancel needs no message.
    return host.askYesNoCancel(FormatString(IDS_OVERWRITE_QUESTION, path)) == Host::Answer::Yes;
  };
  struct stat st {};
  bool existed = ::lstat(path.c_str(), &st) == 0;
  if (existed && !mayReplace())
    return 1;
  // A script that appears while this one is written (another run saving the same new file) is
  // asked about in turn, never replaced unasked.
  ScriptSaveResult saved = SaveScript(job, path, existed);
  if (saved.error == ScriptError::Exists) {
    if (!mayReplace())
      return 1;
    saved = SaveScript(job, path);
  }
  if (!saved.ok()) {
    host.error(FormatString(IDS_CANNOT_SAVE_SCRIPT, quoted(path)) + ": " + saved.message());
    return 1;
  }
  if (quiet)
    return 0;
  // Like the "written to" lines: English into a pipe, for scripts.
  std::string line(::isatty(STDOUT_FILENO) == 1 ? LoadString(IDS_SCRIPT_SAVED)
                                                : LoadSourceString(IDS_SCRIPT_SAVED));
  errno = 0;
  std::cout << line.replace(line.find("%s"), 2, path) << '\n';
  host.noteOutput();
  return withOutputChecked(host, 0);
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
  if (options.parallel)
    SetParallel(*options.parallel);
  // Without a format, records are written as they were read.
  job.m_wholeLines = job.m_outputFormat.empty();
  if (options.saveScript)
    return saveScript(job, host, *options.saveScript, options.quiet);
  if (build.filter)
    return runFilter(job, host);
  return runFiles(job, build.groups, host);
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
  job.m_fileSpec = NormalSpecDirectory(job.m_fileSpec);
  if (job.m_fileSpec.empty())
    return commandLineError(host, std::string(LoadString(IDS_NO_FILE_SPEC)) + noWizard);
  std::string base;
  if (job.PrepareFileSet(base, &host) == 0)
    return commandLineError(host, FormatString(IDS_NO_FILES_MATCH, quoted(job.m_fileSpec)));
  RunSummary summary = job.Run(host, job.m_skipLines);
  RemoveEmptyOutputDirectories();
  return withOutputChecked(host, ExitStatusOf(summary, host.errorsReported()));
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
