// The GUI host: the desktop program's side of the platform port (base/host.h).
//
//  - Messages and the overwrite question are message boxes captioned "Trellion", parented to the
//    progress window while it is open and to the owner (the wizard) otherwise; a file error is one
//    message naming the file and the reason; a message that comes while an input is processed
//    names the input.
//  - The progress window is a CProgressDlg over the owner, following the closed-flag protocol: once
//    the user has closed it, the run makes no further progress call for the rest of the run.
//  - The busy cursor is the application's wait cursor; it gives way to the arrow while a message
//    box is open.
//  - pump() lets Qt handle pending events at most every kPumpIntervalMs milliseconds. It reads a
//    coarse clock and returns at once otherwise, so the run can call it at every comparison.
//  - Cancel in the progress window asks the core to stop (cancelRequested()); the window stays,
//    saying so, until the run or the listing closes it.
//  - A run of several files (runBegins with more than one) asks nothing it need not: the files
//    written and the file errors and messages go into the progress window's list as they come,
//    and showRunSummary() shows them in one window at the end. Only the overwrite question is
//    still asked as it comes. A run of one file shows each message as it comes.
//  - While the input files are listed (beginListing .. endListing), a listing that takes longer
//    than the listing delay gets a progress window of its own ("Matching file names", Cancel).
//
// The run stays on the GUI thread; the windows paint and Cancel works through the pump.
#pragma once

#include "base/host.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>

namespace trellion {

class CProgressDlg;

class CGuiHost : public Host {
public:
  static constexpr long long kPumpIntervalMs = 15;

  explicit CGuiHost(QWidget* owner = nullptr);
  ~CGuiHost() override;

  // The window that owns the progress window and the messages (null: none).
  void setOwner(QWidget* owner) { owner_ = owner; }
  QWidget* owner() const { return owner_; }

  void runBegins(int fileCount) override;
  void fileBegins(std::string_view path) override;
  void fileDone(const FileOutcome& outcome) override;
  void message(std::string_view text) override;
  Answer askYesNoCancel(std::string_view text) override;
  void fileError(const FileError& error) override;
  void progressOpen(std::string_view text, int* closedFlag) override;
  void progressSetPosition(int position) override;
  void progressClose() override;
  void setBusy(bool busy) override;
  void pump() override;
  bool pumpsEvents() const override { return true; }
  bool cancelRequested() const override { return cancelRequested_; }

  // The user's request to stop what runs now; cleared when a run or a listing begins.
  void requestCancel() { cancelRequested_ = true; }
  void clearCancel() { cancelRequested_ = false; }

  // Brackets the listing of the input files. endListing closes the listing's progress window, if
  // one was opened, and returns false when the user cancelled the listing.
  void beginListing();
  bool endListing();
  // How long a listing runs before its progress window opens (milliseconds).
  void setListingDelay(long long ms) { listingDelay_ = ms; }
  // The least time between two event passes of pump() (milliseconds).
  void setPumpInterval(long long ms) { pumpInterval_ = ms; }

  // Ends a run of several files with one window saying what it did, headed by `heading` (may be
  // empty); its button opens `outputFolder`. Exactly one file written and nothing else to say gives
  // the message a run of one file gives. False, showing nothing, after a run of one file, whose
  // messages were shown as they came.
  bool showRunSummary(const QString& heading, const QString& outputFolder);
  // The outputs written and the lines of trouble gathered so far in a run of several files, the
  // troubles in the order of their files.
  const QStringList& writtenFiles() const { return written_; }
  const QStringList& troubles() const { return troubles_; }

  // The progress window while it is open, else null.
  CProgressDlg* progressWindow() const;
  // File errors shown so far.
  int fileErrors() const { return fileErrors_; }
  // Progress calls that came while no window was open; the closed-flag protocol keeps this at 0.
  int strayProgressCalls() const { return strayProgressCalls_; }
  // Progress windows opened so far.
  int progressWindowsOpened() const { return progressWindowsOpened_; }

private:
  QWidget* messageParent() const;
  void openProgress(std::string_view text, int* closedFlag);
  // Shows a message box with the busy cursor lifted.
  template <typename F> auto withArrowCursor(F show);
  // Notes the trouble of `input` (empty: of none) in a run of several files (the list and the
  // summary).
  void noteTrouble(const QString& line, std::string_view input);
  // Counts the input `path` as taken up, once, and shows it in the progress window.
  void noteInput(std::string_view path);
  // The place of `path` among the inputs taken up (1 for the first); an input not taken up counts
  // as coming after the last one.
  int inputNumber(std::string_view path) const;

  QPointer<QWidget> owner_;
  std::string input_;               // the input the run works on, named in its messages
  QPointer<CProgressDlg> progress_; // owned; QPointer because the owner may delete it first
  int busy_ = 0;
  long long lastPump_ = 0;
  long long pumpInterval_ = kPumpIntervalMs;
  bool cancelRequested_ = false;
  bool listing_ = false;
  bool listingWindow_ = false; // progress_ is the listing's window
  long long listingStart_ = 0;
  long long listingDelay_ = 400;
  int listingClosed_ = 0; // the listing window's closed flag
  int fileErrors_ = 0;
  int runFiles_ = 0;    // inputs of a run of several files; 0 while messages show as they come
  int inputsTaken_ = 0; // of them, taken up so far
  std::map<std::string, int, std::less<>> inputNumbers_; // the inputs counted, numbered
  QStringList written_;
  QStringList troubles_;    // in the order of the files
  QList<int> troubleFiles_; // the number of the input of each trouble
  int strayProgressCalls_ = 0;
  int progressWindowsOpened_ = 0;
};

} // namespace trellion
