#include "wizard/gui_host.h"

#include "base/file_error.h"
#include "res/strings.h"
#include "wizard/progress_dlg.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QCursor>

#include <ctime>

namespace trellion {

static long long coarseMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

CGuiHost::CGuiHost(QWidget* owner) : owner_(owner) {}

CGuiHost::~CGuiHost() {
  while (busy_ > 0)
    setBusy(false);
  delete progress_.data();
}

CProgressDlg* CGuiHost::progressWindow() const {
  return progress_ && !progress_->closed() ? progress_.data() : nullptr;
}

QWidget* CGuiHost::messageParent() const {
  if (CProgressDlg* window = progressWindow())
    return window;
  return owner_;
}

template <typename F> auto CGuiHost::withArrowCursor(F show) {
  if (busy_ > 0)
    QApplication::restoreOverrideCursor();
  auto result = show();
  if (busy_ > 0)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  return result;
}

void CGuiHost::fileBegins(std::string_view path) {
  input_ = path;
}

void CGuiHost::message(std::string_view text) {
  // A message about the input in progress ("Cannot process binary files") names it.
  QString shown = ToQt(text);
  if (!input_.empty())
    shown += '\n' + ToQt(input_);
  withArrowCursor([&] {
    ShowMessage(messageParent(), shown, QMessageBox::Information);
    return 0;
  });
}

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
  ++fileErrors_;
  QString text = ToQt(FormatString(IDS_FILE_ERROR, error.path)) + '\n' + ToQt(error.reason());
  withArrowCursor([&] {
    ShowMessage(messageParent(), text, QMessageBox::Critical);
    return 0;
  });
}

void CGuiHost::openProgress(std::string_view text, int* closedFlag) {
  delete progress_.data();
  progress_ = new CProgressDlg(ToQt(text), closedFlag, owner_.data());
  progress_->SetStopsOnCancel(true);
  QObject::connect(progress_, &CProgressDlg::cancelClicked, [this] { requestCancel(); });
  ++progressWindowsOpened_;
  progress_->show();
  progress_->raise();
}

void CGuiHost::progressOpen(std::string_view text, int* closedFlag) {
  if (!listing_)
    clearCancel();
  openProgress(text, closedFlag);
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
    if (busy_++ == 0)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  if (busy_ > 0 && --busy_ == 0)
    QApplication::restoreOverrideCursor();
}

void CGuiHost::pump() {
  long long now = coarseMilliseconds();
  if (now - lastPump_ < pumpInterval_)
    return;
  lastPump_ = now;
  if (listing_ && !listingWindow_ && now - listingStart_ >= listingDelay_) {
    openProgress(LoadString(IDS_MATCHING_FILE_NAMES), &listingClosed_);
    progress_->SetBusyBar();
    listingWindow_ = true;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void CGuiHost::beginListing() {
  clearCancel();
  listing_ = true;
  listingClosed_ = 0;
  listingStart_ = coarseMilliseconds();
}

bool CGuiHost::endListing() {
  listing_ = false;
  if (listingWindow_)
    delete progress_.data();
  listingWindow_ = false;
  bool complete = !cancelRequested_;
  clearCancel();
  return complete;
}

} // namespace trellion
