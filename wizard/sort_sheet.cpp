#include "wizard/sort_sheet.h"

#include "base/file_error.h"
#include "engine/preview.h"
#include "engine/run_status.h"
#include "res/strings.h"
#include "wizard/delim_page.h"
#include "wizard/file_name_combo.h"
#include "wizard/fin_page.h"
#include "wizard/out_page.h"
#include "wizard/sort_page.h"
#include "wizard/start_page.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace trellion {

namespace {
QPushButton* makeButton(int textId, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Text(textId), parent);
  button->setObjectName(name);
  button->setAccessibleName(Text(textId).remove('&').remove('<').remove('>').trimmed());
  return button;
}

// The first control of `page` that takes the focus with Tab.
QWidget* firstControl(QWidget* page) {
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(page) && (w->focusPolicy() & Qt::TabFocus))
      return w;
  }
  return nullptr;
}
} // namespace

CSortSheet::CSortSheet(QWidget* parent) : QDialog(parent) {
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

  addPages();
  SetWizardButtons(kNext);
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
  page->Attach(m_job, *this);
  m_stack->insertWidget(index, page);
  m_pages.insert(m_pages.begin() + index, page);
  if (m_active >= index)
    ++m_active;
}

void CSortSheet::RemovePage(int index) {
  Q_ASSERT_X(index >= 0 && index < GetPageCount() && index != m_active, "CSortSheet::RemovePage",
             "bad index");
  CWizardPage* page = GetPage(index);
  m_stack->removeWidget(page);
  m_pages.erase(m_pages.begin() + index);
  if (m_active > index)
    --m_active;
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
  setWindowTitle(page->caption());
  bool last = index + 1 == GetPageCount();
  SetWizardButtons((index > 0 ? kBack : 0) | (last ? kFinish : kNext));
  page->OnSetActive();
  if (QWidget* first = firstControl(page))
    first->setFocus(Qt::TabFocusReason);
}

bool CSortSheet::leavePage() {
  CWizardPage* page = GetActivePage();
  return !busy() && page && page->OnKillActive();
}

// Shows page `index`; when the page's listing of the input files is cancelled, the page that was
// left comes back.
bool CSortSheet::moveTo(int index) {
  int from = m_active;
  m_listingCancelled = false;
  SetActivePage(index);
  if (!m_listingCancelled)
    return true;
  m_listingCancelled = false;
  SetActivePage(from);
  return false;
}

bool CSortSheet::Back() {
  if (busy() || m_active <= 0 || !leavePage())
    return false;
  return moveTo(m_active - 1);
}

bool CSortSheet::Next() {
  if (busy() || m_active + 1 >= GetPageCount() || !leavePage())
    return false;
  return moveTo(m_active + 1);
}

bool CSortSheet::Finish() {
  CWizardPage* page = GetActivePage();
  if (busy() || !page || !page->OnWizardFinish())
    return false;
  accept();
  return true;
}

void CSortSheet::reject() {
  if (!busy())
    QDialog::reject();
}

void CSortSheet::closeEvent(QCloseEvent* event) {
  if (busy()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CSortSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
}

void CSortSheet::OnInitDialog() {
  m_settings.Load(m_job.m_lastScript, m_startPage->combo(), m_job.m_fileSpec);
  SetActivePage(0);
}

char CSortSheet::SniffDelimiter(const std::string& fileName) {
  QWidget* parent = isVisible() ? this : nullptr;
  if (fileName.empty()) {
    ShowMessage(parent, ToQt(FormatString(IDS_NO_FILES_MATCH_GUI, "'" + m_job.m_fileSpec + "'")),
                QMessageBox::Warning);
    return '\0';
  }
  std::string text;
  PreviewRead read;
  try {
    m_host.setBusy(true);
    read = ReadPreviewText(fileName, m_job.m_skipLines, text, m_job.m_encoding);
    m_host.setBusy(false);
  } catch (const FileError& error) {
    m_host.setBusy(false);
    ShowMessage(parent, ToQt(FormatString(IDS_FILE_ERROR, error.path)) + '\n' + ToQt(error.reason()),
                QMessageBox::Critical);
    return '\0';
  }
  m_job.m_previewText = std::move(text);
  if (read == PreviewRead::Binary) {
    m_job.m_columnCount = 0;
    ShowMessage(parent, Text(IDS_BINARY_FILE) + '\n' + ToQt(fileName), QMessageBox::Warning);
    return '\0';
  }
  char choice = GuessDelimiter(m_job.m_previewText);
  m_job.m_columnCount = GuessedColumnCount(m_job.m_previewText, choice, m_job.m_previewLines);
  return choice;
}

void CSortSheet::setRunning(bool running) {
  m_running = running;
  m_stack->setEnabled(!running);
  m_buttonRow->setEnabled(!running);
}

// Busy cursor, page and buttons disabled, no move, Finish or closing; afterwards the controls
// are enabled as they were and the focus goes back where it was.
class CSortSheet::ListingBusy {
public:
  explicit ListingBusy(CSortSheet& sheet)
      : m_sheet(sheet), m_focus(QApplication::focusWidget()), m_enabled(sheet.m_buttonRow->isEnabled()) {
    m_sheet.m_listing = true;
    m_sheet.m_stack->setEnabled(false);
    m_sheet.m_buttonRow->setEnabled(false);
    m_sheet.m_host.setBusy(true);
  }
  ~ListingBusy() {
    m_sheet.m_host.setBusy(false);
    m_sheet.m_stack->setEnabled(m_enabled);
    m_sheet.m_buttonRow->setEnabled(m_enabled);
    if (m_focus)
      m_focus->setFocus(Qt::OtherFocusReason);
    m_sheet.m_listing = false;
  }
  ListingBusy(const ListingBusy&) = delete;
  ListingBusy& operator=(const ListingBusy&) = delete;

private:
  CSortSheet& m_sheet;
  QPointer<QWidget> m_focus;
  bool m_enabled;
};

bool CSortSheet::ListFiles(std::string& base) {
  if (m_listing)
    return false;
  ListingBusy busy(*this);
  m_host.setOwner(isVisible() ? this : nullptr);
  m_host.beginListing();
  m_job.PrepareFileSet(base, &m_host);
  bool complete = m_host.endListing();
  if (!complete) {
    m_job.m_fileSet.clear();
    m_listingCancelled = true;
  }
  return complete;
}

bool CSortSheet::RunJob(RunSummary* out) {
  if (busy())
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
  if (m_job.m_fileSet.fileCount() == 0) {
    ShowMessage(m_host.owner(), ToQt(FormatString(IDS_NO_FILES_MATCH_GUI, "'" + m_job.m_fileSpec + "'")),
                QMessageBox::Warning);
    return false;
  }
  setRunning(true);
  // As on the command line, a folder made for outputs that never came (a cancel, errors) goes at
  // the run's end.
  summary = m_job.Run(m_host, m_runThreads);
  setRunning(false);
  return endRun(summary, out);
}

bool CSortSheet::endRun(RunSummary summary, RunSummary* out) {
  // Cancel pressed while the last file was being finished still makes a cancelled run.
  NoteLateCancel(summary, m_host);
  m_host.clearCancel();
  QString heading = summary.cancelled ? ToQt(FormatString(IDS_RUN_CANCELLED, summary.written)) : QString();
  // A run of several files says what it did in one window; a run of one file has said it already.
  if (!m_host.showRunSummary(heading, ToQt(m_job.m_outputPath)) && summary.cancelled)
    ShowMessage(m_host.owner(), heading, QMessageBox::Information);
  m_exitStatus = ExitStatusOf(summary, m_host.fileErrors() - m_errorsBeforeRun);
  if (out)
    *out = summary;
  return true;
}

bool CSortSheet::SaveSettings() {
  return m_settings.Save(m_job.m_lastScript, m_startPage->combo(), this);
}

} // namespace trellion
