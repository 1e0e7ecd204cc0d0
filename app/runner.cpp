#include "app/runner.h"

#include "app/command_line_args.h"
#include "app/job_builder.h"
#include "app/option_checks.h"
#include "base/exit_status.h"
#include "base/file_error.h"
#include "cli/console_host.h"
#include "cli/run_report.h"
#include "engine/fileio.h"
#include "engine/parallel.h"
#include "engine/quiet_thread.h"
#include "engine/run_status.h"
#include "engine/sort_job.h"
#include "res/strings.h"
#include "res/translations.h"
#include "script/job_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace trellion {

static std::string inQuotes(const std::string& text) {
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
  return kExitUsage;
}

// A /C /F command line that cannot run: there are no options to hint at.
static int commandLineError(ConsoleHost& host, std::string_view text) {
  host.error(text);
  return kExitUsage;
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
  return std::max(status, static_cast<int>(kExitNotWritten));
}

int RunWizard() {
  std::cerr << "trellion: " << LoadString(IDS_NO_WIZARD) << '\n';
  return kExitUsage;
}

// A descriptor closed when it goes.
class FileDescriptor {
public:
  FileDescriptor() = default;
  ~FileDescriptor() { reset(-1); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  void reset(int fd) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// Ends the report with the run's totals; a report that could not be written fails the run.
static int withReportClosed(ConsoleHost& host, RunReport* report, int status) {
  if (!report)
    return status;
  report->close(status);
  if (report->error() == 0)
    return status;
  host.fileError(FileError(report->name(), report->error(), "write"));
  return std::max(status, static_cast<int>(kExitNotWritten));
}

// One group of inputs: the job for one directory of FILES, its file set enumerated.
struct Group {
  SortJob job;
  std::string base;
  std::vector<ConsoleHost::LateFailure> late; // named files that are not there, said at their turn
};

// Adds the files that `group` names to the file set of `job`, after the masks' files and without
// repeating one of them. A named file that is not a regular file is reported by its name, in its
// place among the others.
static void addNamedFiles(const InputGroup& group, Group& into, RunSummary& summary) {
  SortJob& job = into.job;
  std::set<std::string> taken;
  job.m_fileSet.rewind();
  for (std::string input = job.m_fileSet.nextFile(); !input.empty(); input = job.m_fileSet.nextFile())
    taken.insert(input);
  std::size_t unplaced = 0; // the failures that wait for the next file added
  for (const std::string& file : group.files) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      into.late.push_back({file, {}, FileError(file, errno, "stat")});
      ++summary.failed;
    } else if (!S_ISREG(st.st_mode)) {
      into.late.push_back(
          {file, {}, FileError(file, "open", std::string(LoadString(IDS_NOT_REGULAR_INPUT)))});
      ++summary.failed;
    } else if (taken.insert(file).second) {
      job.m_fileSet.add(file, static_cast<std::uint64_t>(st.st_size));
      for (; unplaced < into.late.size(); ++unplaced)
        into.late[unplaced].before = file;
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

// True when `a` and `b` are one file (by device and inode); `size` is then its size.
static bool sameFile(const std::string& a, const std::string& b, std::uint64_t& size) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
    return false;
  size = static_cast<std::uint64_t>(sb.st_size);
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The default output directory of a job reading the directory `directory` ("dir/").
static std::string defaultOutputOf(const SortJob& job, const std::string& directory) {
  SortJob probe; // the directory part alone: its output directory, without a walk
  static_cast<JobFields&>(probe) = job;
  probe.m_fileSpec = directory;
  std::string base;
  probe.PrepareFileSet(base, nullptr);
  return probe.m_outputPath;
}

// The directory part of a group's file list: "dir/".
static std::string directoryOf(const InputGroup& group) {
  return group.fileSpec.substr(0, group.fileSpec.rfind('/') + 1);
}

// `directory` as a path below `baseDir` ("" for baseDir itself, else ending in '/'), compared as
// absolute paths without "." and ".." steps; empty when it is not below it.
static std::optional<std::string> folderBelow(const std::string& directory, const std::string& baseDir) {
  auto clean = [](const std::string& path) {
    std::filesystem::path p = std::filesystem::absolute(path).lexically_normal();
    return p.has_filename() || p == p.root_path() ? p : p.parent_path();
  };
  std::filesystem::path below = clean(directory).lexically_relative(clean(baseDir));
  if (below.empty() || *below.begin() == "..")
    return std::nullopt;
  return below == "." ? std::string() : below.string() + "/";
}

// Runs the job once per group (one per directory of FILES), with one exit status. Every group is
// enumerated first, so that a group that matches nothing, or two inputs that would be written to
// the same output, stop the run before any file is written. With a base directory every group
// writes below the output directory at its own place below the base, so that any split of the
// inputs into runs writes the same tree.
static int runFiles(const SortJob& job, const std::vector<InputGroup>& inputGroups, ConsoleHost& host,
                    const std::optional<std::string>& baseDir, RunThreads threads, RunReport* report) {
  const bool outputGiven = !job.m_outputPath.empty();
  std::vector<std::unique_ptr<Group>> groups;
  std::map<Place, std::pair<std::string, std::string>> outputs; // where an output lands -> input, output
  RunSummary total;
  // Each group's output directory; empty: the default PrepareFileSet gives it.
  std::vector<std::string> groupOutputs(inputGroups.size());
  // No group's walk reads what another group writes (a recursive walk of data/ would read the
  // data/output/ of data/sub/ from an earlier run).
  std::vector<std::string> outputDirectories;
  if (baseDir) {
    std::string root =
        outputGiven ? job.m_outputPath : defaultOutputOf(job, NormalSpecDirectory(*baseDir + "/"));
    if (!root.empty() && root.back() != '/')
      root += '/';
    outputDirectories.push_back(root);
    for (std::size_t i = 0; i < inputGroups.size(); ++i) {
      std::optional<std::string> below = folderBelow(directoryOf(inputGroups[i]), *baseDir);
      if (!below) {
        std::string text = FormatString(IDS_NOT_BELOW_BASE, inQuotes(inputGroups[i].spec()));
        return usageError(host, text.replace(text.find("%s"), 2, inQuotes(*baseDir)));
      }
      groupOutputs[i] = root + *below;
      outputDirectories.push_back(groupOutputs[i]);
    }
  } else if (inputGroups.size() > 1) {
    for (const InputGroup& inputGroup : inputGroups)
      outputDirectories.push_back(defaultOutputOf(job, directoryOf(inputGroup)));
  }
  for (std::size_t i = 0; i < inputGroups.size(); ++i) {
    const InputGroup& inputGroup = inputGroups[i];
    auto group = std::make_unique<Group>();
    static_cast<JobFields&>(group->job) = job;
    group->job.m_fileSpec = inputGroup.fileSpec;
    if (!groupOutputs[i].empty())
      group->job.m_outputPath = groupOutputs[i];
    group->job.m_fileSet.excludeDirectories(outputDirectories);
    group->job.PrepareFileSet(group->base, &host);
    addNamedFiles(inputGroup, *group, total);
    if (group->job.m_fileSet.fileCount() == 0) {
      if (!inputGroup.files.empty()) {
        groups.push_back(std::move(group)); // every file it named is said at its turn
        continue;
      }
      return usageError(host, FormatString(IDS_NO_FILES_MATCH, inQuotes(inputGroup.spec())));
    }
    // The same file named twice, however spelled, is one input; two files for one output clash.
    std::vector<std::string> repeated;
    std::uint64_t repeatedBytes = 0;
    group->job.m_fileSet.rewind();
    for (std::string input = group->job.m_fileSet.nextFile(); !input.empty();
         input = group->job.m_fileSet.nextFile()) {
      const std::string output = group->job.OutputPathOf(input, group->base);
      auto [first, added] = outputs.emplace(placeOf(output), std::pair{input, output});
      if (added)
        continue;
      if (std::uint64_t size = 0; sameFile(first->second.first, input, size)) {
        repeated.push_back(input);
        repeatedBytes += size;
        continue;
      }
      return usageError(host, FormatString(outputGiven ? IDS_SAME_OUTPUT : IDS_SAME_DEFAULT_OUTPUT,
                                           inQuotes(first->second.second)) +
                                  " (" + inQuotes(first->second.first) + ", " + inQuotes(input) + " to " +
                                  inQuotes(output) + ")");
    }
    group->job.m_fileSet.remove(repeated, repeatedBytes);
    if (group->job.m_fileSet.fileCount() > 0 || !group->late.empty())
      groups.push_back(std::move(group));
  }
  for (const std::unique_ptr<Group>& group : groups) {
    host.expectLate(std::move(group->late));
    RunSummary summary;
    if (group->job.m_fileSet.fileCount() > 0)
      summary = group->job.Run(host, threads);
    if (!summary.cancelled)
      host.sayLate();
    total.written += summary.written;
    total.skipped += summary.skipped;
    total.failed += summary.failed;
    total.refused = total.refused || summary.refused;
    if (summary.cancelled) {
      total.cancelled = true;
      break;
    }
  }
  return withReportClosed(host, report, withOutputChecked(host, ExitStatusOf(total, host.errorsReported())));
}

static int runFilter(SortJob& job, ConsoleHost& host, RunThreads threads, RunReport* report) {
  FileCounts counts;
  bool written = false;
  try {
    InputFile in(STDIN_FILENO, "standard input", false);
    OutputFile out(STDOUT_FILENO, "standard output", false);
    written = job.RunFilter(host, in, out, threads, &counts);
    out.close();
  } catch (const FileError& error) {
    host.fileError(error);
    written = false;
  } catch (const std::bad_alloc&) {
    // What the run could not allocate before or after the input's own sort (the output buffer).
    host.error(LoadString(IDS_NO_MEMORY));
    written = false;
  }
  const int status = written && host.errorsReported() == 0 ? kExitWritten : kExitNotWritten;
  if (report)
    host.fileDone({"-", "-",
                   status == kExitWritten ? FileOutcome::Status::Written : FileOutcome::Status::Failed,
                   counts});
  return withReportClosed(host, report, status);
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
    return usageError(host, FormatString(IDS_SCRIPT_IS_INPUT, inQuotes(path)));
  auto mayReplace = [&host, &path] {
    // The host says why under its policy; an answer No or Cancel needs no message.
    return AskReplace(host, path) == Host::Answer::Yes;
  };
  struct stat st {};
  bool existed = ::lstat(path.c_str(), &st) == 0;
  if (existed && !mayReplace())
    return kExitNotWritten;
  // A script that appears while this one is written (another run saving the same new file) is
  // asked about in turn, never replaced unasked.
  ScriptSaveResult saved = SaveScript(job, path, existed);
  if (saved.error == ScriptError::Exists) {
    if (!mayReplace())
      return kExitNotWritten;
    saved = SaveScript(job, path);
  }
  if (!saved.ok()) {
    host.error(FormatString(IDS_CANNOT_SAVE_SCRIPT, inQuotes(path)) + ": " + saved.message());
    return kExitNotWritten;
  }
  if (quiet)
    return kExitWritten;
  // Like the "written to" lines: English into a pipe, for scripts.
  std::string line(::isatty(STDOUT_FILENO) == 1 ? LoadString(IDS_SCRIPT_SAVED)
                                                : LoadSourceString(IDS_SCRIPT_SAVED));
  errno = 0;
  std::cout << line.replace(line.find("%s"), 2, path) << '\n';
  host.noteOutput();
  return withOutputChecked(host, kExitWritten);
}

int RunHeadless(const RunnerOptions& options) {
  ConsoleOptions console;
  console.overwrite = options.overwrite;
  console.quiet = options.quiet;
  console.writtenLines = options.report != "-";
  ConsoleHost host = makeHost(console);
  SortJob job;
  JobBuild build = BuildJob(options, job);
  for (const std::string& warning : build.warnings)
    host.error(warning);
  if (!build.ok())
    return usageError(host, build.error);
  const RunThreads threads{options.parallel.value_or(0)};
  // Without a format, records are written as they were read.
  job.m_wholeLines = job.m_outputFormat.empty();
  if (options.saveScript)
    return saveScript(job, host, *options.saveScript, options.quiet);
  if (build.filter && options.report == "-")
    return usageError(host, LoadString(IDS_REPORT_AND_FILTER));
  // The report goes where it is asked to, never between the progress bar's lines; on standard
  // output it stands in for the "written to" lines.
  FileDescriptor reportFile;
  std::unique_ptr<RunReport> report;
  if (options.report) {
    // A signal from here on waits until the report is ready to take its totals.
    SignalsBlocked held;
    int fd = STDOUT_FILENO;
    if (*options.report != "-") {
      reportFile.reset(::open(options.report->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
      if (!reportFile)
        return usageError(host, FormatString(IDS_CANNOT_WRITE_REPORT, inQuotes(*options.report)) + ": " +
                                    std::strerror(errno));
      fd = reportFile.get();
    }
    std::cout.flush(); // nothing written before goes after a record
    report = std::make_unique<RunReport>(fd, *options.report == "-" ? "standard output" : *options.report);
    host.setReport(report.get());
    job.m_countLines = 1;
  }
  if (build.filter)
    return runFilter(job, host, threads, report.get());
  return runFiles(job, build.groups, host, options.baseDir, threads, report.get());
}

int RunOptions(const std::vector<std::string>& args) {
  OptionsParse parsed = ParseRunnerOptions(args);
  std::cout << parsed.out;
  std::cerr << parsed.err;
  if (!parsed.run)
    return parsed.exitStatus;
  return RunHeadless(parsed.options);
}

int RunCommandLine(std::string_view commandLine, RunThreads threads) {
  ConsoleOptions console;
  console.suggestOverwrite = false;
  ConsoleHost host = makeHost(console);
  CommandLineArgs args(commandLine);
  SortJob job;
  std::string noWizard = "; " + std::string(LoadString(IDS_NO_WIZARD));
  if (args.m_scriptPath.empty())
    return commandLineError(host, std::string(LoadString(IDS_NO_SCRIPT_GIVEN)) + noWizard);
  ScriptLoadResult loaded = LoadScript(job, args.m_scriptPath);
  if (!loaded.ok())
    return commandLineError(host, FormatString(IDS_CANNOT_LOAD_SCRIPT, inQuotes(args.m_scriptPath)) + ": " +
                                      loaded.message() + noWizard);
  if (std::string wide = OverlongFill(job.m_outputFormat); !wide.empty())
    return commandLineError(host, OverlongFillMessage(wide));
  // /F, when given, wins over the script's "File Name", as FILES do over --script.
  if (!args.m_fileSpec.empty() || loaded.fileSpecChanged)
    job.m_fileSet.clear();
  if (!args.m_fileSpec.empty())
    job.m_fileSpec = args.m_fileSpec;
  job.m_fileSpec = NormalSpecDirectory(job.m_fileSpec);
  if (job.m_fileSpec.empty())
    return commandLineError(host, std::string(LoadString(IDS_NO_FILE_SPEC)) + noWizard);
  std::string base;
  if (job.PrepareFileSet(base, &host) == 0)
    return commandLineError(host, FormatString(IDS_NO_FILES_MATCH, inQuotes(job.m_fileSpec)));
  RunSummary summary = job.Run(host, threads);
  return withOutputChecked(host, ExitStatusOf(summary, host.errorsReported()));
}

int RunSwitches(const std::vector<std::string>& args, RunThreads threads) {
  JoinedCommandLine joined = JoinCommandLine(args);
  if (!joined.ok()) {
    std::cerr << "trellion: " << FormatString(IDS_UNREPRESENTABLE, inQuotes(joined.unrepresentable)) << '\n';
    return kExitUsage;
  }
  return RunCommandLine(joined.text, threads);
}

} // namespace trellion
