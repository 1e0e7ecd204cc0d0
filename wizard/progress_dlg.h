// The progress window of a run: "Processing", a bar of 200 steps, and Cancel.
//
// Cancel (the button, Escape or the close box) emits cancelClicked(). A window that stops its work
// on Cancel (SetStopsOnCancel, as the GUI host's are) then stays open saying it is cancelling, with
// Cancel greyed, until the work closes it. Otherwise Cancel closes the window only and the work goes
// on without a progress display. The work learns that the window is gone through its closed flag,
// which the window sets to 1 the moment it closes, whoever closes it. Without a flag the window
// cannot be closed or cancelled by the user: Cancel is disabled and the close box does nothing.
//
// For a run of several files (ShowFiles) the window also says which file of how many is in work,
// with the share of the run done, and lists the files finished so far: each written file, and each
// file that failed with its message, so that a long run needs no answer until it ends.
//
// While it is open the window blocks its parent (window-modal), so the user can only watch or
// close it; the parent takes input again as soon as it closes.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace trellion {

class CProgressDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kSteps = 200;

  // Opens (not yet shown) over `parent`, which may be null, showing `text`. `closedFlag` may be null.
  CProgressDlg(const QString& text, int* closedFlag, QWidget* parent);
  ~CProgressDlg() override;

  // Sets the bar; positions beyond the range show as its end.
  void SetPosition(int position);
  int position() const;

  // Cancel asks the work to stop instead of closing the window.
  void SetStopsOnCancel(bool stops) { m_stopsOnCancel = stops; }
  // Shows a bar that moves without a known end (work of unknown length).
  void SetBusyBar();
  // True once the user has pressed Cancel in a window that stops its work.
  bool cancelling() const { return m_cancelling; }

  // Adds the file part for a run of `fileCount` files (before the window is shown).
  void ShowFiles(int fileCount);
  // The file in work: the `number`th of the run, named `name`.
  void SetCurrentFile(int number, const QString& name);
  // Adds a written output file, or a file that failed with its message, to the list.
  void AddWrittenFile(const QString& path);
  void AddFailedFile(const QString& text);

  // Closes the window from the run's side and sets the flag.
  void CloseFromRun();

  // True once closed by the user or the run.
  bool closed() const { return closed_; }

Q_SIGNALS:
  void cancelClicked();

protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

private:
  void closeWindow();
  void cancel();
  void showCounter();
  void addFile(const QString& text, bool failed);

  QLabel* m_message;
  QProgressBar* m_progress;
  QPushButton* m_cancel;
  QLabel* m_counter = nullptr;  // "File n of N (p %)", with the file part
  QLabel* m_fileName = nullptr; // the file in work, shortened in the middle to fit
  QListWidget* m_files = nullptr;
  int m_fileCount = 0;
  int m_fileNumber = 0;
  int* m_closedFlag;
  bool closed_ = false;
  bool m_stopsOnCancel = false;
  bool m_cancelling = false;
};

} // namespace trellion
