// Helpers of the fault tests: running the built trellion under limits, signals and strace, making
// test data, and looking for what a run left on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fault {

// True in a build with AddressSanitizer: its shadow memory makes peak memory say nothing about the
// program, and its runtime makes system calls of its own (a probe write to a pipe).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

// A child process to start: argv[0] is a path (see Trellion() and Strace()).
struct ChildSpec {
  std::vector<std::string> argv;
  std::string cwd;                     // empty: the test's own
  std::vector<std::string> env;        // extra NAME=value entries
  int umask = -1;                      // the child's umask; -1 keeps the test's
  std::int64_t fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes; -1: unlimited
  std::int64_t addressSpaceLimit = -1; // RLIMIT_AS in bytes (what `ulimit -v` sets); -1: unlimited
};

// What a child did.
struct ChildResult {
  int status = -1; // exit status, or 128 + signal number
  std::string out;
  std::string err;
  long peakRssKb = 0; // the child's own peak resident set
};

// The command line of the built trellion with `args`.
std::vector<std::string> Trellion(const std::vector<std::string>& args);

// Runs the child to its end.
ChildResult RunChild(const ChildSpec& spec);

// A started child that the test can signal.
class Child {
public:
  explicit Child(const ChildSpec& spec);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  void signal(int signalNumber);
  int pid() const { return pid_; }
  // Waits for the end.
  ChildResult wait();

private:
  int pid_ = -1;
  std::string outPath_, errPath_;
};

// True when strace can trace a child here (ptrace may be forbidden in a container).
bool StraceWorks();

// The texts the traced process tried to write to its standard error, one per write call, from an
// strace log made with -f -y -s 4096.
std::vector<std::string> StderrWrites(const std::string& log);

// One system call in an strace log: its 1-based position among the calls of its name (what
// strace's when= counts) and the path of its file descriptor (decoded by -y; empty for none).
struct Call {
  int position = 0;
  std::string path;
  bool afterWrite = false; // a write on the same path came since its previous close
};

// The calls of `syscall` in the log, in order.
std::vector<Call> CallsIn(const std::string& log, const std::string& syscall);

// True when an injected failure in the log hit a write to a pipe: the sanitizer runtime probes
// memory that way, and cannot bear the write failing.
bool InjectedIntoPipe(const std::string& log);

// How many calls of `syscall` the first thread of a `strace -f` log made. strace counts the calls
// for an injection thread by thread, so the Nth call of the first thread is sure to come.
int FirstThreadCalls(const std::string& log, const std::string& syscall);

// Lines "<unique number>,<letters>,<n>" sorted by their first column as text comparisons see them;
// `bytes` is about the size. Deterministic for a seed.
std::string CsvLines(std::size_t bytes, unsigned seed);

// The names in a directory, sorted ("" for a missing directory gives none).
std::vector<std::string> Entries(const std::string& dir);

// The permission bits of a file.
unsigned ModeOf(const std::string& path);

} // namespace fault
