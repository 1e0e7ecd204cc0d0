/*
 * Records every host call as an Event, answers questions from the answers queue, and can play a
 * user closing the progress window after a set number of pumps.
 */
#include "base/recording_host.h"

#include "base/file_error.h"

namespace trellion {

void RecordingHost::message(std::string_view text) {
  events.push_back({"message", std::string(text)});
}

Host::Answer RecordingHost::askYesNoCancel(std::string_view text) {
  events.push_back({"ask", std::string(text)});
  // An empty script answers Yes, so tests that never set answers go ahead.
  if (answers.empty())
    return Answer::Yes;
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void RecordingHost::fileError(const FileError& error) {
  events.push_back({"fileError", error.path});
}

void RecordingHost::progressOpen(std::string_view text, int* flag) {
  events.push_back({"progressOpen", std::string(text)});
  closedFlag = flag;
  progressOpenNow = true;
}

void RecordingHost::progressSetPosition(int position) {
  positions.push_back(position);
}

void RecordingHost::progressClose() {
  events.push_back({"progressClose", {}});
  progressOpenNow = false;
  // This also sets the closed flag, as the Host contract asks when the core closes the window.
  if (closedFlag)
    *closedFlag = 1;
}

void RecordingHost::setBusy(bool busy) {
  events.push_back({"busy", busy ? "on" : "off"});
}

void RecordingHost::pump() {
  // Only pumps made while the window is open are counted; with 2, the third such pump closes it,
  // because of the post-increment.
  if (progressOpenNow && closeProgressAfterPumps >= 0 && progressPumps++ == closeProgressAfterPumps)
    userClosesProgress();
  ++pumps;
}

void RecordingHost::userClosesProgress() {
  // Once closed, or with no flag, this returns early, so a second close records no extra event.
  if (!progressOpenNow || !closedFlag)
    return;
  progressOpenNow = false;
  *closedFlag = 1;
  events.push_back({"userClosedProgress", {}});
}

std::vector<std::string> RecordingHost::texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const Event& e : events)
    if (e.kind == kind)
      out.push_back(e.text);
  return out;
}

} // namespace trellion
