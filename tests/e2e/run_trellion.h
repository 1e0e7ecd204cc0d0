// Runs the built trellion as a child process and collects what it did.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Outcome {
  int status = -1; // exit status, or 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

struct Launch {
  std::vector<std::string> args;
  std::string cwd;              // working directory; empty: the test's own
  std::string stdinPath;        // file for standard input; empty: /dev/null
  std::vector<std::string> env; // extra NAME=value entries
};

// A fresh path for a captured output stream of a child; `what` is its suffix (".out", ".err").
std::string NextCapturePath(const char* what);

// Runs trellion to its end.
Outcome RunTrellion(const Launch& launch);

// Every entry below `root` by its path relative to it: a file's bytes, or "<dir>".
std::map<std::string, std::string> TreeOf(const std::string& root);

// Runs a shell command line (for pipelines) to its end.
Outcome RunShell(const std::string& command, const std::string& cwd);

// A started trellion whose standard input is a pipe the test writes to.
class RunningTrellion {
public:
  explicit RunningTrellion(const Launch& launch);
  ~RunningTrellion();
  void write(const std::string& bytes);
  void signal(int signalNumber);
  // Waits for the end; returns the outcome.
  Outcome wait();

private:
  int pid_ = -1;
  int stdinFd_ = -1;
  std::string outPath_, errPath_;
};
