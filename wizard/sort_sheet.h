// CSortSheet: the wizard, the program's only main window. It holds one job and runs it.
//
// The sheet shows the pages, moves between them and runs the job through its GUI host. The job
// itself is a JobDraft (job()): the record the run reads, with the wizard's own data about it and
// the key and item lists the pages edit. Pages are handed the draft and the sheet's WizardFrame
// side (buttons, listing, preview, run) and know nothing else of the sheet.
//
// Pages, in wizard order (addPages() is the one place that lists them):
//   CStartPage  file parameters
//   CDelimPage  column definition: the delimiter, with a preview of the first input file
//   CSortPage   sort columns
//   COutPage    output definition, with a preview of the output
//   CFinPage    sort parameters, Finish
// Further pages are added with AddPage or InsertPage before the sheet is shown.
//
// Moves: Back and Next both store and validate the current page (OnKillActive) and stay on it
// when that fails; Finish asks the current page (OnWizardFinish), which stores, saves the settings
// and runs the job, then closes the wizard. Cancel, Escape and the close box close it without
// running or saving. While a run is in progress or the input files are listed, the buttons and
// the page are disabled, and no move, Finish or closing the window does anything.
//
// Settings (wizard_settings.h) are read when the wizard is first shown and written on Finish only.
#pragma once

#include "wizard/gui_host.h"
#include "wizard/job_draft.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_settings.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QPushButton;
class QStackedWidget;

namespace trellion {

class CDelimPage;
class CFinPage;
class COutPage;
class CSortPage;
class CStartPage;

class CSortSheet : public QDialog, public WizardFrame {
  Q_OBJECT
public:
  explicit CSortSheet(QWidget* parent = nullptr);
  ~CSortSheet() override;

  // Pages. The sheet takes ownership; a page added later than another is shown after it.
  void AddPage(CWizardPage* page);
  void InsertPage(int index, CWizardPage* page);
  // Removes and deletes page `index` (not the active one); the accessors of the removed page
  // return null afterwards.
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CWizardPage* GetPage(int index) const { return m_pages.at(static_cast<std::size_t>(index)); }
  int GetActiveIndex() const { return m_active; }
  CWizardPage* GetActivePage() const;
  // Shows page `index` without storing the current one (sets the default buttons, then calls the
  // page's OnSetActive, which may change them).
  void SetActivePage(int index);
  // Enables Back and Next, or shows Finish in place of Next (WizardButtons flags).
  void SetWizardButtons(int flags) override;

  // The moves of the wizard's buttons; false when the move did not happen.
  bool Back();
  bool Next();
  bool Finish();

  // The job the wizard edits and runs.
  JobDraft& job() { return m_job; }
  const JobDraft& job() const { return m_job; }

  // Reads the start of `fileName` (after m_skipLines lines) into m_previewText, sets m_columnCount
  // and returns the delimiter guessed from it. A file that cannot be read is reported (its preview
  // and column count stay as they were) and a binary one too (the preview is emptied); both, and an
  // empty name (no file matched, also reported), return NUL.
  char SniffDelimiter(const std::string& fileName) override;

  // Runs the job through the GUI host: the progress window over the sheet when it is shown, the
  // sheet's controls disabled meanwhile. When no file matches, says so and returns false without
  // running; otherwise stores the summary and returns true. Refuses (false) while a run is going.
  // Cancel in the progress window stops the run (the file in progress leaves nothing behind); a
  // cancelled run, and a listing of the input files cancelled by the user, end with one message
  // saying how many files were written, the wizard enabled again, and exit status 1.
  bool RunJob(RunSummary* summary = nullptr) override;
  bool isRunning() const override { return m_running; }

  // Lists the input files into m_fileSet when it is empty (PrepareFileSet) with the wizard busy:
  // busy cursor, buttons and page disabled, a progress window with Cancel for a long listing.
  // Returns false when the user cancelled; the file set is then left empty, never half listed.
  bool ListFiles(std::string& base) override;
  bool isListing() const { return m_listing; }

  // Writes the settings; false (after a message) when the settings file cannot be written.
  bool SaveSettings() override;

  CStartPage* startPage() const { return m_startPage; }
  CDelimPage* delimPage() const { return m_delimPage; }
  CSortPage* sortPage() const { return m_sortPage; }
  COutPage* outPage() const { return m_outPage; }
  CFinPage* finPage() const { return m_finPage; }
  // The exit status of the program after the wizard: that of the last run, 0 when none ran.
  int exitStatus() const { return m_exitStatus; }

  CGuiHost m_host;         // what runs started from the sheet talk to
  RunThreads m_runThreads; // the threads its runs are asked to use

  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The wizard busy while the input files are listed (ListFiles), for the guard's lifetime.
  class ListingBusy;

  void addPages();
  void OnInitDialog();
  bool leavePage();
  bool moveTo(int index);
  void setRunning(bool running);
  bool endRun(RunSummary summary, RunSummary* out);
  // A run or a listing is going on: no move, Finish or closing.
  bool busy() const { return m_running || m_listing; }

  JobDraft m_job;
  WizardSettings m_settings;
  std::vector<CWizardPage*> m_pages;
  int m_active = -1;
  bool m_initialised = false;
  bool m_running = false;
  bool m_listing = false;
  bool m_listingCancelled = false; // a page's listing was cancelled while it became active
  int m_exitStatus = 0;
  int m_errorsBeforeRun = 0; // the host's file errors when the last run began

  CStartPage* m_startPage;
  CDelimPage* m_delimPage;
  CSortPage* m_sortPage;
  COutPage* m_outPage;
  CFinPage* m_finPage;
  QStackedWidget* m_stack;
  QWidget* m_buttonRow;
  QPushButton* m_back;
  QPushButton* m_next;
  QPushButton* m_finish;
  QPushButton* m_cancel;
};

} // namespace trellion
