/*
 * Runs the built trellion executable, or /bin/sh, as a child process whose standard input is a
 * named file, /dev/null or a pipe, and whose standard output and error go to numbered files in one
 * scratch directory that every call shares. spawn forks and redirects, and collect waits for the
 * child and reads both captures into an Outcome. RunTrellion and RunShell run a child to the end
 * in one call. RunningTrellion keeps the pipe's write end, so a test can feed input and send
 * signals before it calls wait.
 */
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// One scratch directory for the captured streams of every child of this test process.
const std::string& captureDir() {
  static TempDir dir;
  return dir.path();
}

// A normal exit gives its exit code; a child killed by a signal gives 128 plus the signal number,
// so SIGTERM (15) gives 143.
int statusOf(int raw) {
  if (WIFEXITED(raw))
    return WEXITSTATUS(raw);
  return 128 + WTERMSIG(raw);
}

// Forks a child with the given stdin and captures; returns its pid.
int spawn(const std::vector<std::string>& argv, const Launch& launch, int stdinFd, const std::string& outPath,
          const std::string& errPath) {
  int pid = ::fork();
  if (pid != 0)
    return pid;
  // Only the child reaches this point, since fork returned 0 to it; the parent never holds the
  // capture files open.
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(stdinFd, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // Only the three standard streams go to the child: what the test runner holds open would
  // count against the child's limits on open files.
  ::close_range(3, ~0U, 0);
  // A failed chdir exits with 126 and a failed execv with 127, so the test sees the failure as the
  // child's status.
  if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0)
    ::_exit(126);
  for (const std::string& e : launch.env)
    ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

std::vector<std::string> trellionArgv(const Launch& launch) {
  std::vector<std::string> argv{TRELLION_EXE};
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  return argv;
}

Outcome collect(int pid, const std::string& outPath, const std::string& errPath) {
  int raw = 0;
  // waitpid is retried only while a signal interrupts it.
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return {statusOf(raw), TempDir::read(outPath), TempDir::read(errPath)};
}
} // namespace

std::string NextCapturePath(const char* what) {
  static int n = 0;
  return captureDir() + "/" + std::to_string(++n) + what;
}

static Outcome runArgv(const std::vector<std::string>& argv, const Launch& launch) {
  std::string in = launch.stdinPath.empty() ? "/dev/null" : launch.stdinPath;
  // The parent closes its copy right after the fork; the child keeps it as its standard input.
  int fd = ::open(in.c_str(), O_RDONLY);
  std::string out = NextCapturePath(".out"), err = NextCapturePath(".err");
  int pid = spawn(argv, launch, fd, out, err);
  ::close(fd);
  return collect(pid, out, err);
}

Outcome RunTrellion(const Launch& launch) {
  return runArgv(trellionArgv(launch), launch);
}

// Each path relative to root maps to the file's bytes, or to "<dir>" for a directory, so two trees
// compare with ==.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string bytes = "<dir>";
    if (!entry.is_directory()) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    tree[std::filesystem::relative(entry.path(), root).string()] = bytes;
  }
  return tree;
}

Outcome RunShell(const std::string& command, const std::string& cwd) {
  Launch launch;
  launch.cwd = cwd;
  // Shell commands can reach the executable through $TRELLION.
  launch.env = {std::string("TRELLION=") + TRELLION_EXE};
  return runArgv({"/bin/sh", "-c", command}, launch);
}

RunningTrellion::RunningTrellion(const Launch& launch)
    : outPath_(NextCapturePath(".out")), errPath_(NextCapturePath(".err")) {
  int fds[2];
  if (::pipe(fds) != 0)
    std::abort();
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  pid_ = spawn(trellionArgv(launch), launch, fds[0], outPath_, errPath_);
  ::close(fds[0]);
  stdinFd_ = fds[1];
}

// If wait was not called, pid_ is still set, so the child is killed and reaped here.
RunningTrellion::~RunningTrellion() {
  if (stdinFd_ >= 0)
    ::close(stdinFd_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void RunningTrellion::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(stdinFd_, bytes.data() + done, bytes.size() - done);
    // A write that fails or writes nothing ends the loop silently; a partial write resumes from
    // done.
    if (n <= 0)
      return;
    done += static_cast<std::size_t>(n);
  }
}

void RunningTrellion::signal(int signalNumber) {
  ::kill(pid_, signalNumber);
}

Outcome RunningTrellion::wait() {
  Outcome outcome = collect(pid_, outPath_, errPath_);
  // Clearing pid_ keeps the destructor from killing or reaping a child that has already been
  // collected.
  pid_ = -1;
  return outcome;
}
