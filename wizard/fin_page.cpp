/*
 * Implements the last page. It exchanges the output path and the delete-duplicates flag, lets the
 * user pick the output folder or save the job as a script, and runs the job on Finish. Each action
 * that uses the job first stores the page, through DoDataExchange or StoreText, so typed text
 * reaches the job first. OnWizardFinish returning false keeps the wizard open.
 */
#include "wizard/fin_page.h"

#include "res/strings.h"
#include "wizard/data_exchange.h"
#include "wizard/directory_dialog.h"
#include "wizard/job_draft.h"
#include "wizard/ui_text.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trellion {

CFinPage::CFinPage(QWidget* parent) : CWizardPage(Text(IDS_FIN_PAGE_CAPTION), parent) {
  setObjectName("finPage");
  m_deleteDuplicates = new QCheckBox(Text(IDS_DELETE_DUPLICATES), this);
  m_deleteDuplicates->setObjectName("deleteDuplicatesCheck");
  m_deleteDuplicates->setAccessibleName(AccessibleText(m_deleteDuplicates->text()));
  m_outputPath = new QLineEdit(this);
  m_outputPath->setObjectName("outputPathEdit");
  QLabel* pathLabel = MakeLabel(IDS_OUTPUT_PATH_LABEL, "outputPathLabel", m_outputPath, this);
  m_browse = new QToolButton(this);
  m_browse->setText(Text(IDS_BROWSE));
  m_browse->setObjectName("browseOutputButton");
  m_browse->setAccessibleName(Text(IDS_BROWSE_OUTPUT_NAME));
  m_browse->setToolTip(Text(IDS_BROWSE_OUTPUT_NAME));
  // The tool button takes focus both by Tab and by click.
  m_browse->setFocusPolicy(Qt::StrongFocus);
  m_browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  m_saveScript = MakeButton(IDS_SAVE_SCRIPT, "saveScriptButton", this);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(m_outputPath, 1);
  pathRow->addWidget(m_browse);
  auto* scriptRow = new QHBoxLayout;
  scriptRow->addWidget(m_saveScript);
  scriptRow->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_deleteDuplicates);
  layout->addSpacing(12);
  layout->addWidget(pathLabel);
  layout->addLayout(pathRow);
  layout->addStretch();
  layout->addLayout(scriptRow);

  setTabOrder(m_deleteDuplicates, m_outputPath);
  setTabOrder(m_outputPath, m_browse);
  setTabOrder(m_browse, m_saveScript);

  connect(m_browse, &QToolButton::clicked, this, &CFinPage::OnBrowseOutput);
  connect(m_saveScript, &QPushButton::clicked, this, &CFinPage::OnSaveScript);
}

bool CFinPage::DoDataExchange(bool save) {
  JobDraft& job = draft();
  DataExchange dx(this, save);
  // Text cannot fail, so the check box is always exchanged too.
  dx.Text(m_outputPath, job.m_outputPath);
  dx.Check(m_deleteDuplicates, job.m_deleteDuplicates);
  return dx.ok();
}

void CFinPage::OnSetActive() {
  JobDraft& job = draft();
  std::string base;
  // If listing fails, the page returns without activating and the Finish buttons are not set.
  if (job.m_outputPath.empty() && !frame().ListFiles(base))
    return;
  frame().SetWizardButtons(WizardFrame::kBack | WizardFrame::kFinish);
  CWizardPage::OnSetActive();
}

bool CFinPage::OnWizardFinish() {
  JobDraft& job = draft();
  // Finish is blocked while a run is in progress or when storing failed.
  if (frame().isRunning() || !DoDataExchange(true))
    return false;
  // Without a sort key the run only reshapes; asked once, so that a missing key is no surprise.
  if (job.m_sortFormat.empty() && !job.m_inputOrderConfirmed) {
    // Declining returns false without setting the flag, so the question comes back on the next
    // Finish.
    if (AskYesNo(this, Text(IDS_NO_SORT_KEY)) != QMessageBox::Yes)
      return false;
    job.m_inputOrderConfirmed = true;
  }
  // Settings are saved before the run, so a failing run still keeps them.
  frame().SaveSettings();
  RunSummary summary;
  // A cancelled run, or one stopped before it wrote anything (its output folder cannot be made,
  // no file matches), leaves the wizard open, so the job can be changed and run again.
  if (!frame().RunJob(&summary) || summary.cancelled)
    return false;
  // The wizard stays open only when nothing was written or skipped and something failed. Written
  // 0, skipped 0, failed 3 stays open; written 0, skipped 1, failed 2 closes.
  return !(summary.written == 0 && summary.skipped == 0 && summary.failed > 0);
}

void CFinPage::OnBrowseOutput() {
  JobDraft& job = draft();
  // Typed text is stored first, so the picker starts from what the field shows.
  job.m_outputPath = StoreText(m_outputPath->text(), job.m_outputPath);
  CDirectoryDialog dialog(this);
  dialog.SetPath(ToQt(job.m_outputPath));
  if (dialog.DoModal() != CDirectoryDialog::kOk)
    return;
  // The chosen path is converted for the job and then shown back in the field.
  job.m_outputPath = PathToCore(dialog.GetPath());
  m_outputPath->setText(ToQt(job.m_outputPath));
}

void CFinPage::OnSaveScript() {
  JobDraft& job = draft();
  if (!DoDataExchange(true))
    return;
  QFileDialog dialog(this, AccessibleText(Text(IDS_SAVE_SCRIPT)));
  dialog.setObjectName("saveScriptDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  FitFileDialog(dialog);
  dialog.setNameFilters(NameFilters(LoadString(IDS_SCRIPT_FILTER)));
  // The "tsc" suffix is appended when the chosen name has none.
  dialog.setDefaultSuffix("tsc");
  if (!job.m_lastScript.empty()) {
    QString last = ToQt(job.m_lastScript);
    qsizetype slash = last.lastIndexOf('/');
    // For "/x/y.tsc" the folder is "/x" and "y.tsc" is preselected. For "/y.tsc" the folder is
    // "/". With no slash, the whole name is selected and the folder is left alone.
    if (slash >= 0)
      dialog.setDirectory(slash == 0 ? QString("/") : last.left(slash));
    dialog.selectFile(last.mid(slash + 1));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  QString path = dialog.selectedFiles().first();
  // On failure, the message shows the path in place of %s, followed by the save's own reason.
  ScriptSaveResult saved = SaveScript(job, PathToCore(path));
  if (!saved.ok())
    ShowMessage(this, Text(IDS_SCRIPT_NOT_SAVED).replace("%s", path) + ToQt(saved.message()),
                QMessageBox::Warning);
}

} // namespace trellion
