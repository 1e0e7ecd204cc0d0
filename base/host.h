// The platform port: everything the core asks of the user interface.
//
// The core never talks to a window, a terminal or a message box directly. It calls a Host, and
// each front end supplies one: the GUI host (Qt message boxes and the progress window), the console
// host (cli/), and RecordingHost (recording_host.h) for tests. Every call happens on the thread that
// runs the job. Optional calls have empty default implementations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trellion {

struct FileError;

// What one input's processing read and wrote. Kept only when the run is asked to count (a run
// report); lines end at CR LF, CR or LF, and a last line without a line end counts.
struct FileCounts {
  std::uint64_t linesRead = 0;    // every line of the input, skipped and header lines included
  std::uint64_t linesWritten = 0; // every line of the output, header lines included
  std::uint64_t bytesIn = 0;      // bytes read from the input
  std::uint64_t bytesOut = 0;     // bytes of the output, as written to disk
  double seconds = 0;             // the time spent on this input (files in flight overlap)
};

// How one input of a run ended, reported once per input that was taken up.
struct FileOutcome {
  enum class Status { Written, Skipped, Failed };
  std::string_view input;
  std::string_view output; // empty when the input never got as far as its output
  Status status = Status::Written;
  FileCounts counts; // what it read and wrote, when the run counts
};

class Host {
public:
  enum class Answer { Yes, No, Cancel };

  virtual ~Host();

  // Shows a message with an OK button and returns when the user has seen it.
  virtual void message(std::string_view text) = 0;

  // Asks a question with Yes, No and Cancel buttons (question icon).
  virtual Answer askYesNoCancel(std::string_view text) = 0;

  // Shows the standard file-error message: one message naming error.path and the reason.
  virtual void fileError(const FileError& error) = 0;

  // Opens the modeless progress window with the bar at 0 of 200 and `text` in it. While it is open,
  // closing it by the user must set *closedFlag to 1 (when closedFlag is not null) and hide it;
  // the core then makes no further progress call for the rest of the run.
  virtual void progressOpen(std::string_view text, int* closedFlag);

  // Moves the bar to `position` (0..200; larger values show as full).
  virtual void progressSetPosition(int position);

  // Closes the progress window from the core's side at the end of a run; sets the closed flag.
  virtual void progressClose();

  // A run is about to take up `fileCount` inputs (called once, before its progress window opens).
  // A host may then gather the run's messages into one summary instead of one message a file.
  virtual void runBegins(int fileCount);

  // The run is about to process the input `path`, or is done with its inputs (empty). A host that
  // shows messages without context (a console) names the input in the messages that follow.
  virtual void fileBegins(std::string_view path);

  // One input is done: written, skipped (its output was kept) or failed. Called after the file's
  // own messages, in input order; a file abandoned by a cancel has none. Does nothing by default.
  virtual void fileDone(const FileOutcome& outcome);

  // Shows or restores the busy cursor around a step that gives no progress of its own.
  virtual void setBusy(bool busy);

  // Lets the user interface handle pending events. Called very often (at every record comparison
  // of an in-memory sort), so it must be cheap when nothing is pending.
  virtual void pump();

  // True when pump() does something. Hot loops skip the call altogether when it is false.
  virtual bool pumpsEvents() const;

  // True once the user has asked to stop the run (the progress window's Cancel). The core asks
  // after it pumps: the file in progress is abandoned, leaving neither its output nor a temporary
  // file, and no further file is started. Files already written stay.
  virtual bool cancelRequested() const;
};

} // namespace trellion
