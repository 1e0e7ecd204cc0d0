// What a run of several files did, in one window at its end: how many sorted files were written
// and which, the files not written with their messages, and a button that opens the output folder
// in the desktop's file manager. Captioned "Trellion" like the program's messages, centred on its
// owner; OK (Return or Escape) closes it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;

namespace trellion {

// The outcome of a run as the summary shows it.
struct RunReport {
  QString heading;        // said first when not empty ("The run was cancelled. ...")
  QStringList written;    // the output files written, in input order
  QStringList notWritten; // one line per file not written, or other trouble, with its message
  QString outputFolder;   // the folder the button opens
};

class CRunSummaryDlg : public QDialog {
  Q_OBJECT
public:
  CRunSummaryDlg(const RunReport& report, QWidget* parent);

  // Opens the output folder in the desktop's file manager; says so when that cannot be done.
  void OnOpenOutputFolder();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QString m_outputFolder;
  bool m_following = false; // the lists follow their ends (from the first show on)
};

} // namespace trellion
