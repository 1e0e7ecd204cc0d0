/*
 * Implements the Host interface for a terminal or pipeline. The "written to" message goes to
 * standard output, and every other message and file error goes to standard error as one prefixed
 * line, counted as an error. When a report is set, what is said about the current file is gathered
 * and handed over as each file is done. Failures queued with expectLate are held back until
 * fileBegins or fileDone reaches the input they precede, or until sayLate is called. The progress
 * bar is drawn on standard error only after a delay, and any later line written there erases the
 * bar first.
 */
#include "cli/console_host.h"

#include "base/file_error.h"
#include "cli/interrupt.h"
#include "cli/run_report.h"
#include "res/strings.h"
#include "res/translations.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <utility>

namespace trellion {

// A message on one console line: its line breaks become blanks.
static std::string oneLine(std::string_view text) {
  // Only '\n' is replaced; other control characters pass through.
  std::string line(text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

// substr clamps its length, so text shorter than the prefix compares unequal.
static bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Splits the loaded pattern at "%s" and returns what lies between the matching prefix and suffix.
// For example, the pattern "Overwrite %s?" and the question "Overwrite out.csv?" give "out.csv"; a
// question that does not match comes back whole.
std::string PathOfOverwriteQuestion(std::string_view question) {
  std::string_view pattern = LoadString(IDS_OVERWRITE_QUESTION);
  auto at = pattern.find("%s");
  std::string_view before = pattern.substr(0, at), after = pattern.substr(at + 2);
  if (question.size() >= before.size() + after.size() && startsWith(question, before) &&
      question.substr(question.size() - after.size()) == after)
    return std::string(question.substr(before.size(), question.size() - before.size() - after.size()));
  return std::string(question);
}

// The position 0..200 is clamped. With width 40, position 90 gives 18 '#' characters, 22 blanks
// and " 45%", padded to three digits; 200 fills the bar and shows 100%.
std::string ProgressBarLine(std::string_view text, int position, int width) {
  int clamped = std::clamp(position, 0, 200);
  int filled = clamped * width / 200;
  int percent = clamped / 2;
  std::string line(text);
  line += " [";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(width - filled), ' ');
  line += "] ";
  std::string number = std::to_string(percent);
  line.append(3 - number.size(), ' ');
  line += number;
  line += '%';
  return line;
}

ConsoleHost::ConsoleHost(ConsoleStreams streams, ConsoleOptions options) : io_(streams), options_(options) {}

// Erasing the bar first keeps the message off the bar's line. Messages are joined by "; " for the
// report only when one is set.
void ConsoleHost::error(std::string_view text) {
  eraseBar();
  if (report_)
    said_ += (said_.empty() ? "" : "; ") + oneLine(text);
  // One write per message: it is not torn apart by a failing stream or by other writers.
  io_.err << "trellion: " + oneLine(text) + '\n' << std::flush;
}

// A text beginning with the localized "written to" string is that line. Any other text counts as
// an error and is prefixed with the current input's name when there is one.
void ConsoleHost::message(std::string_view text) {
  std::string_view written = LoadString(IDS_SORTED_WRITTEN);
  if (startsWith(text, written)) {
    if (options_.quiet || !options_.writtenLines)
      return;
    eraseBar();
    // Scripts read this line from a pipe: there it is the English text whatever the language.
    std::string line(io_.outIsTerminal ? written : LoadSourceString(IDS_SORTED_WRITTEN));
    line += text.substr(written.size());
    // Cleared so noteOutput can tell whether this write set errno; otherwise EIO is recorded.
    errno = 0;
    io_.out << oneLine(line) << '\n' << std::flush;
    noteOutput();
    return;
  }
  ++errors_;
  error(currentFile_.empty() ? std::string(text) : currentFile_ + ": " + std::string(text));
}

void ConsoleHost::noteOutput() {
  // The first failure is kept: the stream writes nothing more once it has failed.
  if (!io_.out && outputError_ == 0)
    outputError_ = errno != 0 ? errno : EIO;
}

void ConsoleHost::fileBegins(std::string_view path) {
  sayLateBefore(path);
  currentFile_ = path;
}

// Matching failures are taken out of late_ before being said. The fileDone call for each can then
// say only the failures queued before that input, and none is said twice. The current file name is
// set aside meanwhile and restored afterwards.
void ConsoleHost::sayLateBefore(std::string_view input, bool all) {
  if (late_.empty() || (input.empty() && !all))
    return;
  std::vector<LateFailure> now;
  for (auto it = late_.begin(); it != late_.end();) {
    if (all || it->before == input) {
      now.push_back(std::move(*it));
      it = late_.erase(it);
    } else {
      ++it;
    }
  }
  const std::string current = std::exchange(currentFile_, {});
  for (const LateFailure& failure : now) {
    fileError(failure.error);
    fileDone({failure.input, {}, FileOutcome::Status::Failed, {}});
  }
  currentFile_ = current;
}

// Always answers Yes without asking. Ask on a terminal repeats the prompt until the reply's first
// non-blank letter, folded to lower case by `| 0x20`, is y, n or c. Every other case counts a
// skip, reports it and answers No.
Host::Answer ConsoleHost::askYesNoCancel(std::string_view text) {
  if (options_.overwrite == OverwritePolicy::Always)
    return Answer::Yes;
  if (options_.overwrite == OverwritePolicy::Ask && io_.inIsTerminal) {
    eraseBar();
    for (;;) {
      io_.err << oneLine(text) << LoadString(IDS_OVERWRITE_PROMPT) << std::flush;
      std::string reply;
      if (!std::getline(io_.in, reply))
        return Answer::Cancel; // end of input: stop rather than guess
      auto first = reply.find_first_not_of(" \t");
      char c = first == std::string::npos ? '\0' : static_cast<char>(reply[first] | 0x20);
      if (c == 'y')
        return Answer::Yes;
      if (c == 'n')
        return Answer::No;
      if (c == 'c')
        return Answer::Cancel;
    }
  }
  ++skipped_;
  bool suggest = options_.overwrite == OverwritePolicy::Ask && options_.suggestOverwrite;
  int id = suggest ? IDS_NOT_OVERWRITTEN : IDS_NOT_CLOBBERED;
  error(FormatString(id, PathOfOverwriteQuestion(text)));
  return Answer::No;
}

void ConsoleHost::fileError(const FileError& fileError) {
  // The reader of our output stopped early (`| head`): end quietly, as a filter does.
  if (fileError.error == EPIPE)
    EndAsByBrokenPipe();
  ++errors_;
  error(fileError.text());
}

// The text gathered for this file goes to the report and is then cleared for the next file.
void ConsoleHost::fileDone(const FileOutcome& outcome) {
  sayLateBefore(outcome.input); // a file skipped before it began
  if (report_)
    report_->file(outcome, said_);
  said_.clear();
}

// Resets the bar's state; nothing is drawn until a position is set after the delay.
void ConsoleHost::progressOpen(std::string_view text, int* closedFlag) {
  progressOpen_ = true;
  barShown_ = false;
  position_ = 0;
  drawnPercent_ = -1;
  progressText_ = text;
  closedFlag_ = closedFlag;
  progressStart_ = std::chrono::steady_clock::now();
}

void ConsoleHost::progressSetPosition(int position) {
  // The position is stored even when nothing is drawn, so the first drawing after the delay shows
  // the latest value. The delay applies only until the bar first appears.
  position_ = position;
  if (!progressOpen_ || options_.quiet || !io_.errIsTerminal)
    return;
  if (!barShown_ && std::chrono::steady_clock::now() - progressStart_ < options_.progressDelay)
    return;
  drawBar();
}

void ConsoleHost::progressClose() {
  eraseBar();
  progressOpen_ = false;
  // The flag is set once and then dropped, so a later close does not write through it.
  if (closedFlag_)
    *closedFlag_ = 1;
  closedFlag_ = nullptr;
}

void ConsoleHost::drawBar() {
  // Only the percentage decides whether to redraw; '\r' redraws over the same line.
  int percent = std::clamp(position_, 0, 200) / 2;
  if (barShown_ && percent == drawnPercent_)
    return; // redraw only when the figure changes: a run sets the position very often
  io_.err << '\r' << ProgressBarLine(progressText_, position_) << std::flush;
  barShown_ = true;
  drawnPercent_ = percent;
}

void ConsoleHost::eraseBar() {
  if (!barShown_)
    return;
  // Returns to the start of the line and clears it to the end with the ANSI erase-line sequence.
  io_.err << "\r\033[K" << std::flush;
  barShown_ = false;
  drawnPercent_ = -1;
}

} // namespace trellion
