/*
 * Implements the desktop side of the host port on the GUI thread: message boxes, the progress
 * window, the wait cursor and event pumping. When runBegins gets more than one file it sets
 * runFiles_, and from then on messages, file errors and skipped outputs become entries in
 * troubles_, sorted by input number, while written outputs go to written_. showRunSummary then
 * resets runFiles_ and shows everything in one window; while runFiles_ is 0, each message shows as
 * it comes. progress_ owns at most one window at a time, and beginListing/endListing let pump()
 * open a delayed window of its own for the listing.
 */
#include "wizard/gui_host.h"

#include "base/file_error.h"
#include "res/strings.h"
#include "wizard/progress_dlg.h"
#include "wizard/run_summary_dlg.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <ctime>

namespace trellion {

// Monotonic, so changes to the wall clock cannot stall or rush pump(); for example, 2 s and
// 500000000 ns give 2500.
static long long coarseMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

CGuiHost::CGuiHost(QWidget* owner) : owner_(owner) {}

// setBusy pushed one override cursor for the first nesting, so lowering busy_ to zero pops it
// exactly once; delete on a null QPointer does nothing if the owner already deleted the window.
CGuiHost::~CGuiHost() {
  while (busy_ > 0)
    setBusy(false);
  delete progress_.data();
}

// A window the user closed counts as absent, so later progress calls are counted as stray instead
// of reaching it.
CProgressDlg* CGuiHost::progressWindow() const {
  return progress_ && !progress_->closed() ? progress_.data() : nullptr;
}

QWidget* CGuiHost::messageParent() const {
  if (CProgressDlg* window = progressWindow())
    return window;
  return owner_;
}

// Exactly one wait cursor is pushed while busy_ is above zero, so one restore shows the arrow and
// one set brings the wait cursor back; the result of show (a button or an exec code) passes
// through.
template <typename F> auto CGuiHost::withArrowCursor(F show) {
  if (busy_ > 0)
    QApplication::restoreOverrideCursor();
  auto result = show();
  if (busy_ > 0)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  return result;
}

void CGuiHost::runBegins(int fileCount) {
  // One file, or none, gives 0, which makes every message show at once; 3 gives 3.
  runFiles_ = fileCount > 1 ? fileCount : 0;
  inputsTaken_ = 0;
  inputNumbers_.clear();
  written_.clear();
  troubles_.clear();
  troubleFiles_.clear();
}

void CGuiHost::noteInput(std::string_view path) {
  // The number is taken before the increment, so the first input gets 1; an empty or repeated path
  // is neither counted nor shown again.
  if (path.empty() || !inputNumbers_.emplace(path, inputsTaken_ + 1).second)
    return;
  ++inputsTaken_;
  if (CProgressDlg* window = progressWindow())
    window->SetCurrentFile(inputsTaken_, ToQt(path));
}

int CGuiHost::inputNumber(std::string_view path) const {
  auto found = inputNumbers_.find(path);
  // An unknown path gets the highest number handed out so far (0 before any).
  return found != inputNumbers_.end() ? found->second : inputsTaken_;
}

void CGuiHost::fileBegins(std::string_view path) {
  // Kept in one-file runs as well, so message() and fileError() can name the input.
  input_ = path;
  if (runFiles_ > 0)
    noteInput(path);
}

void CGuiHost::fileDone(const FileOutcome& outcome) {
  if (runFiles_ == 0)
    return;
  // Counts the input here too in case fileBegins did not; noteInput ignores repeats.
  noteInput(outcome.input);
  if (outcome.status == FileOutcome::Status::Written) {
    written_ << ToQt(outcome.output);
    if (CProgressDlg* window = progressWindow())
      window->AddWrittenFile(written_.back());
  } else if (outcome.status == FileOutcome::Status::Skipped) {
    noteTrouble(ToQt(FormatString(IDS_NOT_CLOBBERED, outcome.output)), outcome.input);
  }
}

void CGuiHost::noteTrouble(const QString& line, std::string_view input) {
  // Newlines become spaces so that each trouble is one line of the list.
  QString shown = QString(line).replace('\n', ' ');
  // The summary lists the troubles in the order of the files, whenever their reports come; the
  // progress window's list shows them as they come.
  const int file = inputNumber(input);
  // For example, with troubleFiles_ [1,3,3] a trouble of file 2 gets index 1, giving [1,2,3,3]; a
  // further trouble of file 3 goes after the earlier ones. troubles_ is inserted at the index
  // first because inserting into troubleFiles_ invalidates `at`.
  const auto at = std::upper_bound(troubleFiles_.begin(), troubleFiles_.end(), file);
  troubles_.insert(at - troubleFiles_.begin(), shown);
  troubleFiles_.insert(at, file);
  if (CProgressDlg* window = progressWindow())
    window->AddFailedFile(shown);
}

bool CGuiHost::showRunSummary(const QString& heading, const QString& outputFolder) {
  if (runFiles_ == 0)
    return false;
  // Reset first, so later messages show at once and a second call returns false.
  runFiles_ = 0;
  QWidget* parent = messageParent();
  // With an empty heading and one file written, the text is IDS_SORTED_WRITTEN followed by its
  // path; a heading with nothing written shows the heading alone.
  if (troubles_.isEmpty() && written_.size() <= 1 && (heading.isEmpty() || written_.isEmpty())) {
    // Nothing a plain message cannot say: the one file written, or the heading alone.
    QString text = heading.isEmpty() ? Text(IDS_SORTED_WRITTEN) + written_.value(0) : heading;
    if (!text.isEmpty())
      withArrowCursor([&] {
        ShowMessage(parent, text, QMessageBox::Information);
        return 0;
      });
    return true;
  }
  CRunSummaryDlg dialog({heading, written_, troubles_, outputFolder}, parent);
  withArrowCursor([&] { return dialog.exec(); });
  return true;
}

void CGuiHost::message(std::string_view text) {
  QString shown = ToQt(text);
  // Written outputs are already listed by fileDone, so a message starting with the
  // IDS_SORTED_WRITTEN text is dropped here.
  if (runFiles_ > 0) {
    // The list says which files were written; anything else is trouble worth keeping.
    if (!text.starts_with(LoadString(IDS_SORTED_WRITTEN)))
      noteTrouble(input_.empty() ? shown : ToQt(input_) + ": " + shown, input_);
    return;
  }
  // A message about the input in progress ("Cannot process binary files") names it.
  if (!input_.empty())
    shown += '\n' + ToQt(input_);
  withArrowCursor([&] {
    ShowMessage(messageParent(), shown, QMessageBox::Information);
    return 0;
  });
}

// Any other button, including closing the box, maps to Cancel.
Host::Answer CGuiHost::askYesNoCancel(std::string_view text) {
  QMessageBox::StandardButton answer =
      withArrowCursor([&] { return AskYesNoCancel(messageParent(), ToQt(text)); });
  if (answer == QMessageBox::Yes)
    return Answer::Yes;
  if (answer == QMessageBox::No)
    return Answer::No;
  return Answer::Cancel;
}

void CGuiHost::fileError(const FileError& error) {
  // Counted whether the error is shown or only gathered.
  ++fileErrors_;
  QString text = ToQt(FormatString(IDS_FILE_ERROR, error.path)) + '\n' + ToQt(error.reason());
  if (runFiles_ > 0) {
    noteTrouble(text, input_);
    return;
  }
  withArrowCursor([&] {
    ShowMessage(messageParent(), text, QMessageBox::Critical);
    return 0;
  });
}

void CGuiHost::openProgress(std::string_view text, int* closedFlag) {
  // A previous window, for example the listing's, is deleted before the new one replaces it.
  delete progress_.data();
  progress_ = new CProgressDlg(ToQt(text), closedFlag, owner_.data());
  progress_->SetStopsOnCancel(true);
  // The file list appears only for a run of several files, not in the listing's own window.
  if (runFiles_ > 0 && !listing_)
    progress_->ShowFiles(runFiles_);
  QObject::connect(progress_, &CProgressDlg::cancelClicked, [this] { requestCancel(); });
  ++progressWindowsOpened_;
  progress_->show();
  progress_->raise();
}

void CGuiHost::progressOpen(std::string_view text, int* closedFlag) {
  // Cancel is cleared for a new run but kept during a listing, so a cancel made there still
  // reaches endListing.
  if (!listing_)
    clearCancel();
  openProgress(text, closedFlag);
  // Zeroing lastPump_ makes the next pump run at once, so the new window paints.
  lastPump_ = 0;
  pump();
}

void CGuiHost::progressSetPosition(int position) {
  CProgressDlg* window = progressWindow();
  if (!window) {
    ++strayProgressCalls_;
    return;
  }
  window->SetPosition(position);
}

void CGuiHost::progressClose() {
  if (CProgressDlg* window = progressWindow())
    window->CloseFromRun();
  else
    ++strayProgressCalls_;
}

void CGuiHost::setBusy(bool busy) {
  if (busy) {
    // Only the outer call pushes the cursor and only the last matching false call pops it; a false
    // call at zero is ignored.
    if (busy_++ == 0)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  if (busy_ > 0 && --busy_ == 0)
    QApplication::restoreOverrideCursor();
}

void CGuiHost::pump() {
  long long now = coarseMilliseconds();
  // With a 15 ms interval and the last pass at 1000, a call at 1010 returns and a call at 1015
  // handles events.
  if (now - lastPump_ < pumpInterval_)
    return;
  lastPump_ = now;
  // The first pump at least listingDelay_ after beginListing opens the listing window, once, with
  // listingClosed_ as its closed flag.
  if (listing_ && !listingWindow_ && now - listingStart_ >= listingDelay_) {
    openProgress(LoadString(IDS_MATCHING_FILE_NAMES), &listingClosed_);
    progress_->SetBusyBar();
    listingWindow_ = true;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CGuiHost::beginListing() {
  clearCancel();
  // Messages during a listing show at once rather than being gathered.
  runFiles_ = 0;
  listing_ = true;
  listingClosed_ = 0;
  listingStart_ = coarseMilliseconds();
}

bool CGuiHost::endListing() {
  listing_ = false;
  // Only the listing's own window is deleted; otherwise a run's window stays.
  if (listingWindow_)
    delete progress_.data();
  listingWindow_ = false;
  // Read before clearCancel resets the flag.
  bool complete = !cancelRequested_;
  clearCancel();
  return complete;
}

} // namespace trellion
