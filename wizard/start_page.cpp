/*
 * Builds the first wizard page and moves its values between its controls and the job draft.
 * DoDataExchange fills the controls when given false, and when given true stores them and then
 * checks the file name, but only if every field stored. The file name goes through
 * exchangeFileSpec. Browse stores one chosen file in the draft and the recent names. Load Script
 * loads a whole job into the draft and then refills every control from it.
 */
#include "wizard/start_page.h"

#include "engine/encoding.h"
#include "res/strings.h"
#include "wizard/about_dlg.h"
#include "wizard/data_exchange.h"
#include "wizard/file_name_combo.h"
#include "wizard/job_draft.h"
#include "wizard/ui_text.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trellion {

namespace {
// Both the skip and the header edits accept 0 to this many lines.
constexpr int kMaxSkipLines = 1000;
// The sheet's default preview count, 5, is the lowest value accepted here.
constexpr int kMinPreviewLines = 5;
constexpr int kMaxPreviewLines = 50;

// Sizes the edit to show eleven zeros plus two average characters of margin, caps typing at 20
// characters and keeps its height fixed.
QLineEdit* makeNumberEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(20);
  int width = edit->fontMetrics().horizontalAdvance(QString(11, '0'));
  edit->setMinimumWidth(width + 2 * edit->fontMetrics().averageCharWidth());
  edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return edit;
}

// True only when the path exists and is a directory, so a name that does not exist, such as a
// pattern, passes this check.
bool isDirectory(const std::string& spec) {
  return QFileInfo(ToQt(spec)).isDir();
}
} // namespace

CStartPage::CStartPage(QWidget* parent) : CWizardPage(Text(IDS_START_PAGE_CAPTION), parent) {
  setObjectName("startPage");

  m_loadScript = MakeButton(IDS_LOAD_SCRIPT, "loadScriptButton", this);
  m_fileName = new CFileNameCombo(this);
  m_fileName->setObjectName("fileNameCombo");
  QLabel* fileLabel = MakeLabel(IDS_FILE_NAME_LABEL, "fileNameLabel", m_fileName, this);
  m_browse = new QToolButton(this);
  m_browse->setText(Text(IDS_BROWSE));
  m_browse->setObjectName("browseButton");
  m_browse->setAccessibleName(Text(IDS_BROWSE_INPUT_NAME));
  m_browse->setToolTip(Text(IDS_BROWSE_INPUT_NAME));
  m_browse->setFocusPolicy(Qt::StrongFocus);
  m_browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  m_searchSubdirs = new QCheckBox(Text(IDS_SEARCH_SUBDIRS), this);
  m_searchSubdirs->setObjectName("searchSubdirsCheck");
  m_searchSubdirs->setAccessibleName(AccessibleText(m_searchSubdirs->text()));

  m_skip = makeNumberEdit("skipEdit", this);
  m_header = makeNumberEdit("headerEdit", this);
  m_preview = makeNumberEdit("previewEdit", this);
  m_bufferSize = makeNumberEdit("bufferSizeEdit", this);
  QLabel* skipLabel = MakeLabel(IDS_SKIP_LABEL, "skipLabel", m_skip, this);
  // Unit labels get a null field, so they are no buddy and give no control its accessible name.
  QLabel* skipUnit = MakeLabel(IDS_LINES_IN_FILE, "skipUnitLabel", nullptr, this);
  QLabel* headerLabel = MakeLabel(IDS_HEADER_LINES_LABEL, "headerLabel", m_header, this);
  QLabel* headerUnit = MakeLabel(IDS_LINES, "headerUnitLabel", nullptr, this);
  QLabel* previewLabel = MakeLabel(IDS_PREVIEW_LABEL, "previewLabel", m_preview, this);
  QLabel* previewUnit = MakeLabel(IDS_LINES, "previewUnitLabel", nullptr, this);
  QLabel* bufferLabel = MakeLabel(IDS_BUFFER_SIZE_LABEL, "bufferSizeLabel", m_bufferSize, this);
  m_encoding = new QComboBox(this);
  m_encoding->setObjectName("encodingCombo");
  // Each item holds the name a job stores; only Automatic is a word to translate, the others are
  // the encodings' own names.
  for (const std::string& name : KnownEncodings())
    m_encoding->addItem(
        ChoiceOf(name) == EncodingChoice::Automatic ? Text(IDS_ENCODING_AUTOMATIC) : ToQt(name), ToQt(name));
  QLabel* encodingLabel = MakeLabel(IDS_ENCODING_LABEL, "encodingLabel", m_encoding, this);
  m_about = MakeButton(IDS_ABOUT_BUTTON, "aboutButton", this);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(m_fileName, 1);
  fileRow->addWidget(m_browse);

  auto* numbers = new QGridLayout;
  numbers->addWidget(skipLabel, 0, 0);
  numbers->addWidget(m_skip, 0, 1);
  numbers->addWidget(skipUnit, 0, 2);
  numbers->addWidget(headerLabel, 1, 0);
  numbers->addWidget(m_header, 1, 1);
  numbers->addWidget(headerUnit, 1, 2);
  numbers->addWidget(previewLabel, 2, 0);
  numbers->addWidget(m_preview, 2, 1);
  numbers->addWidget(previewUnit, 2, 2);
  numbers->addWidget(bufferLabel, 3, 0);
  numbers->addWidget(m_bufferSize, 3, 1);
  numbers->addWidget(encodingLabel, 4, 0);
  numbers->addWidget(m_encoding, 4, 1, 1, 2);
  numbers->setColumnStretch(3, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_loadScript);
  bottom->addStretch();
  bottom->addWidget(m_about);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileLabel);
  layout->addLayout(fileRow);
  layout->addWidget(m_searchSubdirs);
  layout->addSpacing(12);
  layout->addLayout(numbers);
  layout->addStretch();
  layout->addLayout(bottom);

  // The tab order follows the layout from the file name down to About, not the order the widgets
  // were created in (Load Script came first).
  setTabOrder(m_fileName, m_browse);
  setTabOrder(m_browse, m_searchSubdirs);
  setTabOrder(m_searchSubdirs, m_skip);
  setTabOrder(m_skip, m_header);
  setTabOrder(m_header, m_preview);
  setTabOrder(m_preview, m_bufferSize);
  setTabOrder(m_bufferSize, m_encoding);
  setTabOrder(m_encoding, m_loadScript);
  setTabOrder(m_loadScript, m_about);

  connect(m_browse, &QToolButton::clicked, this, &CStartPage::OnBrowse);
  connect(m_loadScript, &QPushButton::clicked, this, &CStartPage::OnLoadScript);
  connect(m_about, &QPushButton::clicked, this, &CStartPage::OnAbout);
}

// Saving goes through StoreText, so a name shown unchanged keeps the draft's original bytes even
// when they are not UTF-8.
void CStartPage::exchangeFileSpec(bool save) {
  JobDraft& job = draft();
  if (save) {
    job.SetFileSpec(StoreText(m_fileName->currentText(), job.m_fileSpec));
    return;
  }
  // Only an entry that is exactly the job's specification is selected: a longer recent name that
  // merely begins with it must not stand in for it.
  QString shown = ToQt(job.m_fileSpec);
  int at = shown.isEmpty() ? -1 : m_fileName->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (at >= 0)
    m_fileName->setCurrentIndex(at);
  // This comes after the index is set, since selecting an entry replaces the edit text; it puts
  // back the draft's exact text, and an empty specification clears the box.
  m_fileName->setEditText(shown);
}

// Example: a preview count of 60 is outside 5 to 50, so dx reports a failure and the file name is
// never checked.
bool CStartPage::DoDataExchange(bool save) {
  JobDraft& job = draft();
  DataExchange dx(this, save);
  dx.Check(m_searchSubdirs, job.m_searchSubdirs);
  exchangeFileSpec(save);
  dx.Number(m_bufferSize, job.m_bufferSize, JobFields::kMinBufferSize, JobFields::kMaxBufferSize);
  dx.Number(m_skip, job.m_skipLines, 0, kMaxSkipLines);
  dx.Number(m_header, job.m_headerLines, 0, kMaxSkipLines);
  dx.Number(m_preview, job.m_previewLines, kMinPreviewLines, kMaxPreviewLines);
  // The first entry stores an empty encoding and any other entry stores its item data. When
  // loading, a name findData cannot match (-1) falls back to the first entry through std::max.
  if (save)
    job.m_encoding = m_encoding->currentIndex() > 0 ? TextToCore(m_encoding->currentData().toString()) : "";
  else
    m_encoding->setCurrentIndex(std::max(0, m_encoding->findData(ToQt(KnownEncodingName(job.m_encoding)))));
  // Loading ends here, and so does a save in which a field already failed.
  if (!save || !dx.ok())
    return dx.ok();
  // The check runs on the stored draft value: empty first, then an existing directory, whose
  // message has %s replaced by the name.
  if (job.m_fileSpec.empty())
    dx.Fail(m_fileName, Text(IDS_ENTER_FILE_NAME));
  else if (isDirectory(job.m_fileSpec))
    dx.Fail(m_fileName, Text(IDS_FILE_NAME_IS_DIRECTORY).replace("%s", ToQt(job.m_fileSpec)));
  return dx.ok();
}

// Splits the specification at its last '/' into the folder the dialog opens in and the name it
// preselects. For example, /data/in/a.csv opens /data/in/ with a.csv selected, and a name with no
// slash is preselected whole in the dialog's default folder.
void CStartPage::OnBrowse() {
  JobDraft& job = draft();
  QString start = ToQt(job.m_fileSpec);
  QString directory, name = start;
  if (qsizetype slash = start.lastIndexOf('/'); slash >= 0) {
    directory = start.left(slash + 1);
    name = start.mid(slash + 1);
  }
  QFileDialog dialog(this, Text(IDS_OPEN_TITLE), directory);
  dialog.setObjectName("browseDialog");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  FitFileDialog(dialog);
  if (!name.isEmpty())
    dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  QString chosen = dialog.selectedFiles().first();
  // The path is stored as file system bytes, and the same text joins the recent names.
  draft().SetFileSpec(PathToCore(chosen));
  m_fileName->AddRecent(chosen);
}

void CStartPage::OnLoadScript() {
  JobDraft& job = draft();
  QFileDialog dialog(this, AccessibleText(Text(IDS_LOAD_SCRIPT)));
  dialog.setObjectName("loadScriptDialog");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  FitFileDialog(dialog);
  dialog.setNameFilters(NameFilters(LoadString(IDS_SCRIPT_FILTER)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  QString path = dialog.selectedFiles().first();
  // The path is recorded as the last script before loading, so it stays recorded even when the
  // load fails and the draft is otherwise unchanged.
  job.m_lastScript = PathToCore(path);
  ScriptLoadResult loaded = job.LoadScript(job.m_lastScript);
  if (!loaded.ok()) {
    ShowMessage(this, Text(IDS_SCRIPT_NOT_LOADED).replace("%s", path) + ToQt(loaded.message()),
                QMessageBox::Warning);
    return;
  }
  // Only after a successful load does the loaded specification join the recent names and every
  // control get refilled, so the script replaces whatever was typed on the page.
  m_fileName->AddRecent(ToQt(job.m_fileSpec));
  DoDataExchange(false);
  // Ignored keys are reported after the controls are refilled, each one quoted and joined with
  // commas, e.g. "A", "B".
  if (!loaded.ignoredKeys.empty()) {
    QStringList keys;
    for (const std::string& key : loaded.ignoredKeys)
      keys << '"' + ToQt(key) + '"';
    ShowMessage(this, Text(IDS_SCRIPT_VALUES_IGNORED) + keys.join(", "), QMessageBox::Warning);
  }
}

void CStartPage::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

} // namespace trellion
