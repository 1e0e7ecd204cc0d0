// A Host for tests: records every call, answers questions from a script of answers.
#pragma once

#include "base/host.h"

#include <deque>
#include <string>
#include <vector>

namespace trellion {

class RecordingHost : public Host {
public:
  // One recorded call: kind is "message", "ask", "fileError", "progressOpen", "progressClose"
  // or "busy"; text is the message, the question, or the file error's path.
  struct Event {
    std::string kind;
    std::string text;
  };

  void message(std::string_view text) override;
  Answer askYesNoCancel(std::string_view text) override;
  void fileError(const FileError& error) override;
  void progressOpen(std::string_view text, int* closedFlag) override;
  void progressSetPosition(int position) override;
  void progressClose() override;
  void setBusy(bool busy) override;
  void pump() override;
  bool pumpsEvents() const override { return countPumps; }

  // Simulates the user closing the progress window (sets the core's closed flag).
  void userClosesProgress();

  // Texts of the recorded events of one kind, in order.
  std::vector<std::string> texts(const std::string& kind) const;

  std::vector<Event> events;
  std::deque<Answer> answers; // answers to questions in order; Yes when empty
  std::vector<int> positions; // every bar position set
  int* closedFlag = nullptr;  // the flag passed to progressOpen
  bool progressOpenNow = false;
  bool countPumps = false; // make pumpsEvents() true so hot loops call pump()
  long long pumps = 0;
  long long progressPumps = 0;      // pumps while the progress window was open
  int closeProgressAfterPumps = -1; // when >= 0, the user closes the window at that pump of
                                    // those made while it is open
};

} // namespace trellion
