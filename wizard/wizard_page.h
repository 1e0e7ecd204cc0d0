// A page of the wizard: its controls, its caption, and its one data exchange.
//
// A page keeps no job data of its own: it reads and writes the sheet's fields (sheet()). The sheet
// calls, around each move:
//   OnSetActive()    the page becomes the current one (default: fill the controls from the job);
//   OnKillActive()   the user leaves it with Back or Next (default: store and validate; false
//                    keeps the user on the page);
//   OnWizardFinish() Finish on this page (default: OnKillActive()); true closes the wizard.
#pragma once

#include <QString>
#include <QWidget>

namespace trellion {

class CSortSheet;

class CWizardPage : public QWidget {
  Q_OBJECT
public:
  explicit CWizardPage(const QString& caption, QWidget* parent = nullptr);

  // The window title while the page is shown ("Trellion - File Parameters").
  QString caption() const { return m_caption; }
  // The sheet the page was added to (null before).
  CSortSheet* sheet() const { return m_sheet; }

  // Fills the controls from the job (save false), or stores them and validates (save true).
  // Returns false when a check failed; the check has shown its message and focused its control.
  virtual bool DoDataExchange(bool save) = 0;

  virtual void OnSetActive();
  virtual bool OnKillActive();
  virtual bool OnWizardFinish();

private:
  friend class CSortSheet;
  CSortSheet* m_sheet = nullptr;
  QString m_caption;
};

} // namespace trellion
