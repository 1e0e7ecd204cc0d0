/*
 * Starts the child processes that the fault tests run and reads back what they did. start() forks,
 * points the child's standard streams at /dev/null and two capture files, applies the spec's
 * directory, environment, umask and limits, then execs; finish() reaps the child and gathers its
 * status, captured text and peak resident set. RunChild calls both in one go, while Child holds
 * the pid between them so a test can sample or signal the process. The strace helpers read a log
 * line by line, using the quoted buffer and the path that -y puts in angle brackets.
 */
#include "fault_support.h"

#include "e2e/run_trellion.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fault {

namespace {
// The parent gets the pid back at once (-1 if fork failed). The child never returns from here: it
// becomes the program, or exits with 126 if it cannot enter the directory and 127 if exec fails.
int start(const ChildSpec& spec, const std::string& outPath, const std::string& errPath) {
  int pid = ::fork();
  if (pid != 0)
    return pid;
  // Standard input is /dev/null, so the child cannot block reading it; the capture files are
  // truncated and readable by the test's user alone.
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // Only the three standard streams go to the child: what the test runner holds open would
  // count against the child's limits on open files.
  ::close_range(3, ~0U, 0);
  if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0)
    ::_exit(126);
  // putenv keeps the pointer rather than a copy; the strings of spec stay in the child's memory
  // until exec replaces it.
  for (const std::string& e : spec.env)
    ::putenv(const_cast<char*>(e.c_str()));
  // LeakSanitizer cannot work in a traced process and fails it: under strace, leaks go unchecked.
  if (!spec.argv.empty() && spec.argv[0] == "strace") {
    // Appends to any ASAN_OPTIONS the test runs with, so the child keeps the test's other options.
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string value = options ? std::string(options) + ":detect_leaks=0" : "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", value.c_str(), 1);
  }
  // A negative field leaves the child as the test is. Each limit sets soft and hard values alike,
  // so the child cannot raise it again.
  if (spec.umask >= 0)
    ::umask(static_cast<mode_t>(spec.umask));
  if (spec.addressSpaceLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(spec.addressSpaceLimit), static_cast<rlim_t>(spec.addressSpaceLimit)};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (spec.fileSizeLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(spec.fileSizeLimit), static_cast<rlim_t>(spec.fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // execvp searches PATH, so argv[0] may be a bare name such as "strace"; exec needs the closing
  // null pointer.
  std::vector<char*> args;
  for (const std::string& a : spec.argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Retries while a signal interrupts the wait. A child killed by SIGKILL (9) gets status 137. The
// captures are read only after the child has ended, so they hold all it wrote.
ChildResult finish(int pid, const std::string& outPath, const std::string& errPath) {
  int raw = 0;
  rusage usage{};
  while (::wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
  }
  ChildResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = TempDir::read(outPath);
  r.err = TempDir::read(errPath);
  r.peakRssKb = usage.ru_maxrss;
  return r;
}

// The text of the first quoted string of an strace line, with its escapes undone.
std::string quotedText(const std::string& line) {
  std::string text;
  auto at = line.find('"');
  if (at == std::string::npos)
    return text;
  for (std::size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 >= line.size()) {
      text += line[i];
      continue;
    }
    char c = line[++i];
    switch (c) {
    case 'n':
      text += '\n';
      break;
    case 'r':
      text += '\r';
      break;
    case 't':
      text += '\t';
      break;
    case 'x':
      text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
      i += 2;
      break;
    default:
      text += c;
    }
  }
  return text;
}

// The path strace -y decoded for the first file descriptor after `at`.
std::string pathOf(const std::string& line, std::size_t at) {
  // Empty when the line has no '(' or the call is strace's "<unfinished ...>" half. From "12
  // write(2</dev/pts/0>, ..." it returns "/dev/pts/0".
  auto open = line.find('<', at);
  if (at == std::string::npos || open == std::string::npos || line.compare(open, 9, "<unfinish") == 0)
    return "";
  return line.substr(open + 1, line.find('>', open) - open - 1);
}

std::vector<std::string> logLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(TempDir::read(log));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}
} // namespace

std::vector<std::string> Trellion(const std::vector<std::string>& args) {
  std::vector<std::string> argv{TRELLION_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

ChildResult RunChild(const ChildSpec& spec) {
  std::string out = NextCapturePath(".out"), err = NextCapturePath(".err");
  return finish(start(spec, out, err), out, err);
}

// The capture paths are set in the initializer list, so they exist before start() opens them in
// the body.
Child::Child(const ChildSpec& spec) : outPath_(NextCapturePath(".out")), errPath_(NextCapturePath(".err")) {
  pid_ = start(spec, outPath_, errPath_);
}

// A child not yet waited for is killed and reaped, so it neither outlives the test nor stays a
// zombie; wait() sets pid_ to -1, so a finished child is left alone.
Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Child::signal(int signalNumber) {
  ::kill(pid_, signalNumber);
}

ChildResult Child::wait() {
  ChildResult r = finish(pid_, outPath_, errPath_);
  pid_ = -1;
  return r;
}

// The static local probes strace once per test process, on the first call.
bool StraceWorks() {
  static const bool works = RunChild({{"strace", "-f", "-o", "/dev/null", "true"}}).status == 0;
  return works;
}

// Matches "write(2<" when -y decoded the descriptor and "write(2," when it did not.
std::vector<std::string> StderrWrites(const std::string& log) {
  std::vector<std::string> texts;
  for (const std::string& line : logLines(log))
    if (line.find(" write(2<") != std::string::npos || line.find(" write(2,") != std::string::npos)
      texts.push_back(quotedText(line));
  return texts;
}

// Keeps the paths written since their last close. afterWrite is read before a close clears its
// path, so a close right after a write reports true. "resumed>" lines are the second half of a
// split call and are skipped, so each call is counted once.
std::vector<Call> CallsIn(const std::string& log, const std::string& syscall) {
  std::vector<Call> calls;
  std::set<std::string> written;
  const std::string name = " " + syscall + "(";
  for (const std::string& line : logLines(log)) {
    std::string path = pathOf(line, line.find('('));
    if (line.find(" write(") != std::string::npos)
      written.insert(path);
    auto at = line.find(name);
    if (at == std::string::npos || line.find("resumed>") != std::string::npos)
      continue;
    Call call{static_cast<int>(calls.size()) + 1, path, written.count(path) > 0};
    if (line.find(" close(") != std::string::npos)
      written.erase(path);
    calls.push_back(call);
  }
  return calls;
}

// rfind with position 0 tests a prefix: the path begins with "pipe:".
bool InjectedIntoPipe(const std::string& log) {
  for (const std::string& line : logLines(log))
    if (line.find("(INJECTED)") != std::string::npos && pathOf(line, line.find('(')).rfind("pipe:", 0) == 0)
      return true;
  return false;
}

int FirstThreadCalls(const std::string& log, const std::string& syscall) {
  const std::vector<std::string> lines = logLines(log);
  if (lines.empty())
    return 0;
  // The space belongs to the prefix, so "4711 " does not also match lines of pid 47110.
  const std::string first = lines[0].substr(0, lines[0].find(' ') + 1); // "<pid> "
  const std::string name = " " + syscall + "(";
  int calls = 0;
  for (const std::string& line : lines)
    if (line.rfind(first, 0) == 0 && line.find(name) != std::string::npos &&
        line.find("resumed>") == std::string::npos)
      ++calls;
  return calls;
}

// The first column is a random number below 10^8 followed by the six-digit 100000+i, so no two
// lines share it while i stays below 900000. Text grows past `bytes` by less than one line.
std::string CsvLines(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  for (unsigned i = 0; text.size() < bytes; ++i) {
    text += std::to_string(random() % 100000000) + std::to_string(100000 + i) + ",";
    for (int j = 0; j < 8; ++j)
      text += static_cast<char>('a' + random() % 26);
    text += "," + std::to_string(i) + "\n";
  }
  return text;
}

// The error_code form turns a missing or unreadable directory into an empty list instead of an
// exception.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A failed stat leaves st zeroed and gives 0; the mask drops the file type and keeps permission,
// setuid, setgid and sticky bits.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

} // namespace fault
