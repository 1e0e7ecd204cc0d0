/*
 * Runs the wizard as a dialog: a stack of pages over a row of Back, Next, Finish and Cancel
 * buttons, with m_active indexing both m_pages and the stack. Moving on asks the active page's
 * OnKillActive, shows the new page and calls its OnSetActive; when the file listing is cancelled
 * during that call, the page that was left comes back. While files are listed or a job runs
 * (m_listing, m_running), navigation, Cancel and closing are refused. The dialog also holds the
 * job's preview text, delimiter guess, file set and run, and reads its settings on the first show
 * and writes them in SaveSettings.
 */
#include "wizard/sort_sheet.h"

#include "engine/output_dirs.h"
#include "engine/run_status.h"

#include "base/file_error.h"
#include "engine/preview.h"
#include "res/strings.h"
#include "wizard/delim_page.h"
#include "wizard/file_name_combo.h"
#include "wizard/fin_page.h"
#include "wizard/out_page.h"
#include "wizard/sort_page.h"
#include "wizard/start_page.h"
#include "wizard/ui_text.h"
#include "wizard/wizard_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace trellion {

namespace {
// The settings store, its group and its keys; each recent name is stored under its entry with 1,
// 2, ... appended, the current one under the bare entry.
const char* const kCompany = "Brisbel";
const char* const kApplication = "Trellion";
const char* const kSection = "Settings";
const char* const kLastScript = "Last Script";
const char* const kFileProcessed = "File Processed";
const char* const kNumFilesSaved = "Num Files Saved";

QPushButton* makeButton(int textId, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Text(textId), parent);
  button->setObjectName(name);
  // The accessible name drops mnemonic marks and angle brackets, so a text such as "&Next >" gives
  // "Next".
  button->setAccessibleName(Text(textId).remove('&').remove('<').remove('>').trimmed());
  return button;
}

// The first control of `page` that takes the focus with Tab.
QWidget* firstControl(QWidget* page) {
  // Walks the focus chain from the page until it comes round to the page again; the chain runs
  // outside the page too, hence the ancestor test. Returns nullptr when nothing on the page takes
  // Tab.
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}
} // namespace

CSortSheet::CSortSheet(QWidget* parent) : QDialog(parent), m_workEngine(m_host, RunSettings()) {
  setObjectName("sortSheet");
  setWindowTitle(Text(IDS_SHEET_CAPTION));
  setWindowIcon(AppIcon());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  m_stack = new QStackedWidget(this);
  m_stack->setObjectName("pages");
  m_stack->setAccessibleName(Text(IDS_WIZARD_PAGES_NAME));

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  m_buttonRow = new QWidget(this);
  m_buttonRow->setObjectName("wizardButtons");
  m_back = makeButton(IDS_WIZARD_BACK, "backButton", m_buttonRow);
  m_next = makeButton(IDS_WIZARD_NEXT, "nextButton", m_buttonRow);
  m_finish = makeButton(IDS_WIZARD_FINISH, "finishButton", m_buttonRow);
  m_cancel = makeButton(IDS_CANCEL, "cancelButton", m_buttonRow);
  connect(m_back, &QPushButton::clicked, this, [this] { Back(); });
  connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
  connect(m_finish, &QPushButton::clicked, this, [this] { Finish(); });
  connect(m_cancel, &QPushButton::clicked, this, &CSortSheet::reject);

  auto* buttons = new QHBoxLayout(m_buttonRow);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch();
  buttons->addWidget(m_back);
  buttons->addWidget(m_next);
  buttons->addWidget(m_finish);
  buttons->addSpacing(8);
  buttons->addWidget(m_cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_stack, 1);
  layout->addWidget(line);
  layout->addWidget(m_buttonRow);

  // No page is active until the first show, when OnInitDialog shows page 0.
  addPages();
  SetWizardButtons(kNext);
  // At least 560 by 380, larger when the pages need it.
  resize(sizeHint().expandedTo(QSize(560, 380)));
}

CSortSheet::~CSortSheet() = default;

// The pages in wizard order.
void CSortSheet::addPages() {
  m_startPage = new CStartPage;
  m_delimPage = new CDelimPage;
  m_sortPage = new CSortPage;
  m_outPage = new COutPage;
  m_finPage = new CFinPage;
  AddPage(m_startPage);
  AddPage(m_delimPage);
  AddPage(m_sortPage);
  AddPage(m_outPage);
  AddPage(m_finPage);
}

void CSortSheet::AddPage(CWizardPage* page) {
  InsertPage(GetPageCount(), page);
}

void CSortSheet::InsertPage(int index, CWizardPage* page) {
  Q_ASSERT_X(index >= 0 && index <= GetPageCount(), "CSortSheet::InsertPage", "index out of range");
  // The page reaches the sheet through this pointer.
  page->m_sheet = this;
  m_stack->insertWidget(index, page);
  m_pages.insert(m_pages.begin() + index, page);
  // Keeps m_active on the same page: with page 2 active, inserting at 1 makes it 3.
  if (m_active >= index)
    ++m_active;
}

void CSortSheet::RemovePage(int index) {
  // The active page cannot be removed.
  Q_ASSERT_X(index >= 0 && index < GetPageCount() && index != m_active, "CSortSheet::RemovePage",
             "bad index");
  CWizardPage* page = GetPage(index);
  m_stack->removeWidget(page);
  m_pages.erase(m_pages.begin() + index);
  if (m_active > index)
    --m_active;
  // The typed pointer of the removed page is cleared before the page is deleted.
  if (page == m_startPage)
    m_startPage = nullptr;
  if (page == m_delimPage)
    m_delimPage = nullptr;
  if (page == m_sortPage)
    m_sortPage = nullptr;
  if (page == m_outPage)
    m_outPage = nullptr;
  if (page == m_finPage)
    m_finPage = nullptr;
  delete page;
}

CWizardPage* CSortSheet::GetActivePage() const {
  return m_active >= 0 ? GetPage(m_active) : nullptr;
}

void CSortSheet::SetWizardButtons(int flags) {
  // kDisabledFinish shows Finish in Next's place but disabled; the shown forward button is also
  // the default for Return.
  bool finish = flags & (kFinish | kDisabledFinish);
  m_back->setEnabled(flags & kBack);
  m_next->setVisible(!finish);
  m_next->setEnabled(flags & kNext);
  m_finish->setVisible(finish);
  m_finish->setEnabled(flags & kFinish);
  QPushButton* forward = finish ? m_finish : m_next;
  m_next->setDefault(forward == m_next);
  m_finish->setDefault(forward == m_finish);
}

void CSortSheet::SetActivePage(int index) {
  m_active = index;
  CWizardPage* page = GetPage(index);
  m_stack->setCurrentWidget(page);
  // The window takes the page's caption as its title.
  setWindowTitle(page->caption());
  bool last = index + 1 == GetPageCount();
  // The first page has no Back; the last has Finish instead of Next. Showing a page this way never
  // asks the page being left.
  SetWizardButtons((index > 0 ? kBack : 0) | (last ? kFinish : kNext));
  // The page fills its controls before the focus goes to its first Tab control.
  page->OnSetActive();
  if (QWidget* first = firstControl(page))
    first->setFocus(Qt::TabFocusReason);
}

bool CSortSheet::leavePage() {
  CWizardPage* page = GetActivePage();
  // False during a run or listing, with no active page, or when the page refuses to be left.
  return !m_running && !m_listing && page && page->OnKillActive();
}

// Shows page `index`; when the page's listing of the input files is cancelled, the page that was
// left comes back.
bool CSortSheet::moveTo(int index) {
  int from = m_active;
  // ListFiles sets the flag when the new page's OnSetActive starts a listing that is cancelled;
  // the page left is then shown again without being asked to leave.
  m_listingCancelled = false;
  SetActivePage(index);
  if (!m_listingCancelled)
    return true;
  m_listingCancelled = false;
  SetActivePage(from);
  return false;
}

bool CSortSheet::Back() {
  if (m_running || m_listing || m_active <= 0 || !leavePage())
    return false;
  return moveTo(m_active - 1);
}

bool CSortSheet::Next() {
  if (m_running || m_listing || m_active + 1 >= GetPageCount() || !leavePage())
    return false;
  return moveTo(m_active + 1);
}

bool CSortSheet::Finish() {
  CWizardPage* page = GetActivePage();
  // The page decides in OnWizardFinish whether the wizard may close.
  if (m_running || m_listing || !page || !page->OnWizardFinish())
    return false;
  accept();
  return true;
}

void CSortSheet::reject() {
  // Escape and Cancel do nothing while files are listed or a job runs.
  if (!m_running && !m_listing)
    QDialog::reject();
}

void CSortSheet::closeEvent(QCloseEvent* event) {
  if (m_running || m_listing) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CSortSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Settings are read only on the first show, once the start page's combo exists.
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
}

void CSortSheet::OnInitDialog() {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(kSection);
  // The stored script path, with the current one as the default.
  m_lastScript = PathToCore(settings.value(kLastScript, ToQt(m_lastScript)).toString());
  LoadRecentFiles(kSection, kFileProcessed, m_startPage->combo(), m_fileSpec);
  bool ok = false;
  // The count changes only when the stored value reads as a number.
  int count = settings.value(kNumFilesSaved, m_recentCount).toInt(&ok);
  if (ok)
    m_recentCount = count;
  SetActivePage(0);
}

ScriptLoadResult CSortSheet::LoadScript(const std::string& path) {
  ScriptLoadResult result = trellion::LoadScript(*this, path);
  // A changed file specification empties the file set so it is listed again.
  if (result.fileSpecChanged)
    m_fileSet.clear();
  if (result.ok())
    m_defaultOutputFormat.clear();
  return result;
}

char CSortSheet::SniffDelimiter(const std::string& fileName) {
  // Messages have no owner while the sheet is hidden.
  QWidget* parent = isVisible() ? this : nullptr;
  if (fileName.empty()) {
    ShowMessage(parent, ToQt(FormatString(IDS_NO_FILES_MATCH_GUI, "'" + m_fileSpec + "'")),
                QMessageBox::Warning);
    return '\0';
  }
  std::string text;
  PreviewRead read;
  try {
    // The busy state ends on both the normal path and the error path.
    m_host.setBusy(true);
    read = ReadPreviewText(fileName, m_skipLines, text, m_encoding);
    m_host.setBusy(false);
  } catch (const FileError& error) {
    m_host.setBusy(false);
    ShowMessage(parent, ToQt(FormatString(IDS_FILE_ERROR, error.path)) + '\n' + ToQt(error.reason()),
                QMessageBox::Critical);
    return '\0';
  }
  // The text is kept even when the file proves binary; only the column count is zeroed then.
  m_previewText = std::move(text);
  if (read == PreviewRead::Binary) {
    m_columnCount = 0;
    ShowMessage(parent, Text(IDS_BINARY_FILE) + '\n' + ToQt(fileName), QMessageBox::Warning);
    return '\0';
  }
  // On success the guessed delimiter is returned and m_columnCount set; every failure returns
  // '\0'.
  char choice = GuessDelimiter(m_previewText);
  m_columnCount = GuessedColumnCount(m_previewText, choice, m_previewLines);
  return choice;
}

void CSortSheet::setRunning(bool running) {
  m_running = running;
  m_stack->setEnabled(!running);
  m_buttonRow->setEnabled(!running);
}

bool CSortSheet::ListFiles(std::string& base) {
  // A listing already under way refuses a second one.
  if (m_listing)
    return false;
  m_listing = true;
  QPointer<QWidget> focus = QApplication::focusWidget();
  // The pages and buttons get back the button row's earlier state, so a listing during a run
  // leaves both disabled.
  bool enabled = m_buttonRow->isEnabled();
  m_stack->setEnabled(false);
  m_buttonRow->setEnabled(false);
  m_host.setOwner(isVisible() ? this : nullptr);
  m_host.beginListing();
  m_host.setBusy(true);
  PrepareFileSet(base, &m_host);
  m_host.setBusy(false);
  bool complete = m_host.endListing();
  // A cancelled listing empties the file set and sets the flag moveTo checks.
  if (!complete) {
    m_fileSet.clear();
    m_listingCancelled = true;
  }
  m_stack->setEnabled(enabled);
  m_buttonRow->setEnabled(enabled);
  // The QPointer is null when the focused widget was deleted during the listing.
  if (focus)
    focus->setFocus(Qt::OtherFocusReason);
  m_listing = false;
  return complete;
}

bool CSortSheet::RunJob(RunSummary* out) {
  if (m_running || m_listing)
    return false;
  RunSummary summary;
  // The wizard stays open after a run that wrote nothing: each run counts its own errors.
  m_errorsBeforeRun = m_host.fileErrors();
  std::string base;
  if (!ListFiles(base)) {
    // Cancelled while the files were listed: a cancelled run that wrote nothing.
    summary.cancelled = true;
    return endRun(summary, out);
  }
  m_host.setOwner(isVisible() ? this : nullptr);
  // No file matched: the warning is shown and false returned without endRun, so m_exitStatus keeps
  // its earlier value.
  if (m_fileSet.fileCount() == 0) {
    ShowMessage(m_host.owner(), ToQt(FormatString(IDS_NO_FILES_MATCH_GUI, "'" + m_fileSpec + "'")),
                QMessageBox::Warning);
    return false;
  }
  // Pages and buttons stay disabled for the whole run.
  setRunning(true);
  // As on the command line, a folder made for outputs that never came (a cancel, errors) goes at
  // the run's end.
  summary = Run(m_host, m_runThreads);
  setRunning(false);
  return endRun(summary, out);
}

bool CSortSheet::endRun(RunSummary summary, RunSummary* out) {
  // Cancel pressed while the last file was being finished still makes a cancelled run.
  NoteLateCancel(summary, m_host);
  m_host.clearCancel();
  // The heading names how many files were written before the cancel; a finished run has none.
  QString heading = summary.cancelled ? ToQt(FormatString(IDS_RUN_CANCELLED, summary.written)) : QString();
  // A run of several files says what it did in one window; a run of one file has said it already.
  if (!m_host.showRunSummary(heading, ToQt(m_outputPath)) && summary.cancelled)
    ShowMessage(m_host.owner(), heading, QMessageBox::Information);
  // Only this run's errors count toward the exit status.
  m_exitStatus = ExitStatusOf(summary, m_host.fileErrors() - m_errorsBeforeRun);
  if (out)
    *out = summary;
  return true;
}

void CSortSheet::LoadRecentFiles(const QString& section, const QString& entry, CFileNameCombo* combo,
                                 std::string& fileSpec) {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(section);
  combo->clear();
  QStringList names;
  // Reads entries 1 to m_recentCount; empty or missing ones are skipped.
  for (int i = 1; i <= m_recentCount; ++i) {
    QString name = settings.value(entry + QString::number(i)).toString();
    if (!name.isEmpty())
      names << name;
  }
  // The box keeps its list in alphabetical order, ignoring case; only AddRecent puts a name on top.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case keep a fixed order: "ABC" comes before "abc".
    return c != 0 ? c < 0 : a < b;
  });
  combo->addItems(names);
  QString last = settings.value(entry).toString();
  if (last.isEmpty())
    return;
  // MatchFixedString finds the current name ignoring case; a name not in the list goes on top.
  int at = combo->findText(last, Qt::MatchFixedString);
  if (at < 0) {
    combo->insertItem(0, last);
    at = 0;
  }
  combo->setCurrentIndex(at);
  // A file specification already set is kept.
  if (fileSpec.empty())
    fileSpec = PathToCore(last);
}

// Writes the first `count` names of the box and its text (group already chosen).
static void writeRecentFiles(QSettings& settings, const QString& entry, CFileNameCombo* combo, int count) {
  // Names are numbered from 1 in the box's order; the box's current text goes under the bare
  // entry.
  int n = std::min(count, combo->count());
  for (int i = 0; i < n; ++i)
    settings.setValue(entry + QString::number(i + 1), combo->itemText(i));
  settings.setValue(entry, combo->currentText());
}

void CSortSheet::SaveRecentFiles(const QString& section, const QString& entry, CFileNameCombo* combo) {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(section);
  writeRecentFiles(settings, entry, combo, m_recentCount);
}

bool CSortSheet::SaveSettings() {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(kSection);
  settings.setValue(kLastScript, ToQt(m_lastScript));
  writeRecentFiles(settings, kFileProcessed, m_startPage->combo(), m_recentCount);
  settings.setValue(kNumFilesSaved, m_recentCount);
  // sync writes the store now, so status reports a failure to write it.
  settings.sync();
  if (settings.status() == QSettings::NoError)
    return true;
  // The message names the settings file in place of "%s".
  ShowMessage(this, Text(IDS_SETTINGS_NOT_SAVED).replace("%s", settings.fileName()), QMessageBox::Warning);
  return false;
}

} // namespace trellion
