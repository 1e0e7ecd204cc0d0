// A page of the wizard: its controls, its caption, and its one data exchange.
//
// A page keeps no job data of its own: it reads and writes the job the wizard edits (draft()), and
// asks the wizard around it (frame()) only for what a page cannot do alone: its buttons, the
// listing of the input files, the preview of the first one and the run. The wizard calls, around
// each move:
//   OnSetActive()    the page becomes the current one (default: fill the controls from the job);
//   OnKillActive()   the user leaves it with Back or Next (default: store and validate; false
//                    keeps the user on the page);
//   OnWizardFinish() Finish on this page (default: OnKillActive()); true closes the wizard.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

namespace trellion {

class JobDraft;
struct RunSummary;

// What a page may ask of the wizard it is shown in.
class WizardFrame {
public:
  // Wizard buttons for SetWizardButtons; Finish takes the place of Next.
  enum WizardButtons { kBack = 1, kNext = 2, kFinish = 4, kDisabledFinish = 8 };

  // Enables Back and Next, or shows Finish in place of Next (WizardButtons flags).
  virtual void SetWizardButtons(int flags) = 0;
  // Lists the input files into the job's file set when it is empty, the wizard busy meanwhile;
  // false when the user cancelled (the file set is then left empty).
  virtual bool ListFiles(std::string& base) = 0;
  // Reads the start of `fileName` into the job's preview and returns the delimiter guessed from it
  // (NUL when there is none, the problem reported).
  virtual char SniffDelimiter(const std::string& fileName) = 0;
  // Runs the job; false when it did not run.
  virtual bool RunJob(RunSummary* summary = nullptr) = 0;
  virtual bool isRunning() const = 0;
  // Writes the wizard's settings; false (reported) when they cannot be written.
  virtual bool SaveSettings() = 0;

protected:
  ~WizardFrame() = default;
};

class CWizardPage : public QWidget {
  Q_OBJECT
public:
  explicit CWizardPage(const QString& caption, QWidget* parent = nullptr);

  // The window title while the page is shown ("Trellion - File Parameters").
  QString caption() const { return m_caption; }
  // Called by the wizard the page is added to, before the page is shown.
  void Attach(JobDraft& job, WizardFrame& frame);

  // Fills the controls from the job (save false), or stores them and validates (save true).
  // Returns false when a check failed; the check has shown its message and focused its control.
  virtual bool DoDataExchange(bool save) = 0;

  virtual void OnSetActive();
  virtual bool OnKillActive();
  virtual bool OnWizardFinish();

protected:
  JobDraft& draft() const { return *m_job; }
  WizardFrame& frame() const { return *m_frame; }

private:
  JobDraft* m_job = nullptr;
  WizardFrame* m_frame = nullptr;
  QString m_caption;
};

} // namespace trellion
