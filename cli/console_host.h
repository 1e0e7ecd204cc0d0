// The console host: a Host that runs a job in a terminal or a pipeline, without any display.
//
//  - "Sorted file was written to :" messages go to standard output, one line per file, the line
//    break of the message turned into a blank: "Sorted file was written to : output/a.csv".
//  - Every other message and every file error goes to standard error as one line prefixed
//    "trellion: ", and a message about the input being processed names it:
//    "trellion: in/data.bin: Cannot process binary files".
//  - The overwrite question is asked on the terminal when standard input is one (y, n or c);
//    otherwise the overwrite policy answers it: Always overwrites, Never and Ask skip the file
//    and say so on standard error.
//  - The progress bar is drawn on standard error, only when it is a terminal and only once the
//    work has gone on for a moment, and erased when the run ends.
//  - quiet silences the "written to" lines and the progress bar, never the errors.
//  - The pump does nothing: nothing else needs to run while a job works.
#pragma once

#include "base/file_error.h"
#include "base/host.h"
#include "base/overwrite_policy.h"

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace trellion {

class RunReport;

struct ConsoleOptions {
  OverwritePolicy overwrite = OverwritePolicy::Ask;
  bool quiet = false;
  // Whether a file skipped under Ask may suggest --overwrite (not on the /C /F command line).
  bool suggestOverwrite = true;
  // Whether "Sorted file was written to :" lines are written (not while the report takes stdout).
  bool writtenLines = true;
  // How long a run works before the progress bar appears.
  std::chrono::milliseconds progressDelay{700};
};

// The streams the host talks to and whether they are terminals.
struct ConsoleStreams {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  bool outIsTerminal = false; // a pipe gets the "written to" lines in English, for scripts
};

class ConsoleHost : public Host {
public:
  ConsoleHost(ConsoleStreams streams, ConsoleOptions options);

  void message(std::string_view text) override;
  Answer askYesNoCancel(std::string_view text) override;
  void fileError(const FileError& error) override;
  void fileBegins(std::string_view path) override;
  void progressOpen(std::string_view text, int* closedFlag) override;
  void progressSetPosition(int position) override;
  void progressClose() override;
  void fileDone(const FileOutcome& outcome) override;

  // Sends each input's outcome, with what was said about it, to `report` (null: nowhere).
  void setReport(RunReport* report) { report_ = report; }

  // A named input that could not be taken up, said at its turn in the input order: just before
  // the input `before` begins, or when the group of inputs ends (empty `before`).
  struct LateFailure {
    std::string input;
    std::string before;
    FileError error;
  };
  // The late failures of the group of inputs about to run.
  void expectLate(std::vector<LateFailure> failures) { late_ = std::move(failures); }
  // Says every late failure not said yet.
  void sayLate() { sayLateBefore({}, true); }

  // Number of files the policy skipped, and of errors reported, so far.
  int skippedByPolicy() const { return skipped_; }
  int errorsReported() const { return errors_; }
  // The errno of the first failed write of a "written to" line to standard output (0: none), for
  // the caller to report: a run whose lines were lost has not succeeded.
  int outputError() const { return outputError_; }
  // Notes a failure of the output stream after a write to it (see outputError()).
  void noteOutput();

  // Writes "trellion: <text>" on standard error (the line break of a message becomes a blank).
  void error(std::string_view text);

private:
  void eraseBar();
  void drawBar();
  // Says the late failures whose turn comes before `input` (all of them when `all`).
  void sayLateBefore(std::string_view input, bool all = false);

  ConsoleStreams io_;
  ConsoleOptions options_;
  std::string currentFile_; // the input being processed, named in messages
  std::string said_;        // what was said about the file being processed, for the report
  RunReport* report_ = nullptr;
  std::vector<LateFailure> late_;
  int skipped_ = 0;
  int errors_ = 0;
  int outputError_ = 0;
  // Progress bar state.
  bool progressOpen_ = false;
  bool barShown_ = false;
  int position_ = 0;
  int drawnPercent_ = -1;
  std::string progressText_;
  int* closedFlag_ = nullptr;
  std::chrono::steady_clock::time_point progressStart_;
};

// The path named by an overwrite question (string 3003), or the whole question when it is not one.
std::string PathOfOverwriteQuestion(std::string_view question);

// One line of the progress bar: "<text> [#####     ]  45%" for position 0..200.
std::string ProgressBarLine(std::string_view text, int position, int width = 40);

} // namespace trellion
