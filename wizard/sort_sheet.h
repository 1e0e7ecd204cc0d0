// CSortSheet: the wizard, the program's only main window. It holds one job and runs it.
//
// The sheet is the job record (it inherits SortJob, the same class the command line runs), the
// pages, the work engine the pages edit the keys and output items in, and the GUI host the run
// talks to. Pages reach all of it through CWizardPage::sheet().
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
// Settings: QSettings("Brisbel", "Trellion"), group "Settings": "Last Script", "File Processed",
// "File Processed1".. (the recent names, most recent first) and "Num Files Saved". They are read
// when the wizard is first shown and written on Finish only.
#pragma once

#include "engine/sort_engine.h"
#include "engine/sort_job.h"
#include "script/job_script.h"
#include "wizard/gui_host.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QPushButton;
class QStackedWidget;

namespace trellion {

class CFileNameCombo;
class CDelimPage;
class CFinPage;
class COutPage;
class CSortPage;
class CStartPage;
class CWizardPage;

class CSortSheet : public QDialog, public SortJob {
  Q_OBJECT
public:
  // Wizard buttons for SetWizardButtons; Finish takes the place of Next.
  enum WizardButtons { kBack = 1, kNext = 2, kFinish = 4, kDisabledFinish = 8 };

  static constexpr int kDefaultRecentCount = 5;
  static constexpr int kDefaultPreviewLines = 5;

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
  // Enables Back and Next, or shows Finish in place of Next (kWizardButtons flags).
  void SetWizardButtons(int flags);

  // The moves of the wizard's buttons; false when the move did not happen.
  bool Back();
  bool Next();
  bool Finish();

  // Loads the script at `path` into the job; the file set is cleared when the script changed the
  // file specification. The job is unchanged on failure.
  ScriptLoadResult LoadScript(const std::string& path);

  // Reads the start of `fileName` (after m_skipLines lines) into m_previewText, sets m_columnCount
  // and returns the delimiter guessed from it. A file that cannot be read is reported (its preview
  // and column count stay as they were) and a binary one too (the preview is emptied); both, and an
  // empty name (no file matched, also reported), return NUL.
  char SniffDelimiter(const std::string& fileName);

  // Runs the job through the GUI host: the progress window over the sheet when it is shown, the
  // sheet's controls disabled meanwhile. When no file matches, says so and returns false without
  // running; otherwise stores the summary and returns true. Refuses (false) while a run is going.
  // Cancel in the progress window stops the run (the file in progress leaves nothing behind); a
  // cancelled run, and a listing of the input files cancelled by the user, end with one message
  // saying how many files were written, the wizard enabled again, and exit status 1.
  bool RunJob(RunSummary* summary = nullptr);
  bool isRunning() const { return m_running; }

  // Lists the input files into m_fileSet when it is empty (PrepareFileSet) with the wizard busy:
  // busy cursor, buttons and page disabled, a progress window with Cancel for a long listing.
  // Returns false when the user cancelled; the file set is then left empty, never half listed.
  bool ListFiles(std::string& base);
  bool isListing() const { return m_listing; }

  // Settings (group "Settings"). LoadRecentFiles fills `combo` from "<entry>1".."<entry>5" and
  // "<entry>", and sets `fileSpec` to the most recent name when it is empty; SaveRecentFiles writes
  // the first m_recentCount names and the box's text. SaveSettings writes all four values and
  // returns false (after a message) when the settings file cannot be written.
  void LoadRecentFiles(const QString& section, const QString& entry, CFileNameCombo* combo,
                       std::string& fileSpec);
  void SaveRecentFiles(const QString& section, const QString& entry, CFileNameCombo* combo);
  bool SaveSettings();

  CStartPage* startPage() const { return m_startPage; }
  CDelimPage* delimPage() const { return m_delimPage; }
  CSortPage* sortPage() const { return m_sortPage; }
  COutPage* outPage() const { return m_outPage; }
  CFinPage* finPage() const { return m_finPage; }
  // The exit status of the program after the wizard: that of the last run, 0 when none ran.
  int exitStatus() const { return m_exitStatus; }

  // Job data beyond the job record (SortJob); see the pages for who edits what.
  std::string m_lastScript;                  // full path of the last script loaded with Load Script
  int m_previewLines = kDefaultPreviewLines; // lines shown in the preview grids, 5 to 50
  int m_columnCount = 0;                     // columns found in m_previewText
  std::string m_previewText;                 // the start of the first input file, for previews
  // The default output definition the output page last built for the input; a new input rebuilds
  // the format only while it is still this default (a script's or an edited format stays).
  std::string m_defaultOutputFormat;
  int m_recentCount = kDefaultRecentCount; // recent input names kept ("Num Files Saved")
  bool m_inputOrderConfirmed = false;      // the user chose to run without a sort key
  CGuiHost m_host;                         // what runs started from the sheet talk to
  RunThreads m_runThreads;                 // the threads its runs are asked to use
  CSortEngine m_workEngine;                // the parsed sort keys and output items being edited

  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void addPages();
  void OnInitDialog();
  bool leavePage();
  bool moveTo(int index);
  void setRunning(bool running);
  bool endRun(RunSummary summary, RunSummary* out);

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
