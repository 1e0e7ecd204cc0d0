/*
 * Implements the delimiter page. Loading lists the input files if needed, sniffs the first file's
 * delimiter, decides whether to take the guess and fills the preview grid. Storing reads the typed
 * delimiter, expands its escapes and allows at most one byte. m_visited, m_shownFile and
 * m_shownDelimiter record what the page last showed. A later visit uses them to tell a changed
 * input file from a delimiter set elsewhere. OnPreview stores first, then recounts the columns and
 * refills the grid with the stored delimiter.
 */
#include "wizard/delim_page.h"

#include "engine/preview.h"
#include "grid/grid_ctrl.h"
#include "match/escape.h"
#include "res/strings.h"
#include "wizard/data_exchange.h"
#include "wizard/job_draft.h"
#include "wizard/preview_grid.h"
#include "wizard/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace trellion {

CDelimPage::CDelimPage(QWidget* parent) : CWizardPage(Text(IDS_DELIM_PAGE_CAPTION), parent) {
  setObjectName("delimPage");
  m_delimiterEdit = new QLineEdit(this);
  m_delimiterEdit->setObjectName("delimiterEdit");
  m_delimiterEdit->setMaxLength(64);
  // The box is as wide as twelve '0' characters but takes up to 64, leaving room for escapes.
  m_delimiterEdit->setMaximumWidth(m_delimiterEdit->fontMetrics().horizontalAdvance(QString(12, '0')));
  QLabel* label = MakeLabel(IDS_DELIMITER_LABEL, "delimiterLabel", m_delimiterEdit, this);
  m_preview = new QPushButton(Text(IDS_PREVIEW_BUTTON), this);
  m_preview->setObjectName("previewButton");
  m_preview->setAccessibleName(AccessibleText(m_preview->text()));
  // Keeps Preview from becoming the default button when it takes focus.
  m_preview->setAutoDefault(false);
  m_grid = new CGridCtrl(0, 0, 0, 0, this);
  m_grid->setObjectName("previewGrid");
  m_grid->setAccessibleName(Text(IDS_INPUT_PREVIEW_NAME));
  m_grid->Options().editable = false;

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(m_delimiterEdit);
  row->addWidget(m_preview);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(m_grid, 1);

  setTabOrder(m_delimiterEdit, m_preview);
  setTabOrder(m_preview, m_grid);
  connect(m_preview, &QPushButton::clicked, this, &CDelimPage::OnPreview);
}

void CDelimPage::OnSetActive() {
  m_grid->show();
  CWizardPage::OnSetActive();
}

bool CDelimPage::DoDataExchange(bool save) {
  JobDraft& job = draft();
  DataExchange dx(this, save);
  if (!save) {
    // A failed grid setup or file listing ends loading before the job's delimiter is touched.
    if (!SetUpPreviewGrid(m_grid, job.m_previewLines))
      return false;
    std::string base;
    if (job.m_fileSet.fileCount() == 0 && !frame().ListFiles(base))
      return false;
    job.m_fileSet.rewind();
    std::string first = job.m_fileSet.nextFile();
    bool fileChanged = m_visited && first != m_shownFile;
    bool setElsewhere = m_visited && job.m_delimiter != m_shownDelimiter;
    // On the first visit neither flag can be true, so a guess is taken only for an empty
    // delimiter. On a later visit, a new first file with the delimiter still as last shown also
    // takes the guess. If the delimiter changed meanwhile, it is kept.
    bool guess = job.m_delimiter.empty() || (fileChanged && !setElsewhere);
    char d = frame().SniffDelimiter(first);
    // A zero from the sniffer means no guess, which is an empty delimiter.
    std::string guessed = d ? std::string(1, d) : std::string();
    if (guess && guessed != job.m_delimiter) {
      job.m_delimiter = guessed;
      // TAB and blank as escapes the field reads back: either would look like an empty box.
      job.m_delimiterText = d == '\t' ? std::string("\\t") : d == ' ' ? std::string("\\32") : guessed;
    } else if (!guess && !job.m_delimiter.empty()) {
      // When the delimiter is kept, the columns are still recounted over the current preview text.
      job.m_columnCount = CountColumns(job.m_previewText, job.m_delimiter[0], job.m_previewLines);
    }
    m_visited = true;
    m_shownFile = first;
    // This is what the next visit compares against.
    m_shownDelimiter = job.m_delimiter;
    FillPreviewGrid(m_grid, job.m_previewText, job.m_delimiter.empty() ? '\0' : job.m_delimiter[0],
                    job.m_columnCount, kQuote, job.m_previewLines, job.m_headerLines);
  }
  dx.Text(m_delimiterEdit, job.m_delimiterText);
  if (save && dx.ok()) {
    // The engine splits at one byte: a longer delimiter ("é" is two) would split inside characters.
    std::string delimiter = ExpandEscapes(job.m_delimiterText);
    // An empty expansion passes and stores an empty delimiter.
    if (delimiter.size() > 1) {
      dx.Fail(m_delimiterEdit, ToQt(FormatString(IDS_DELIMITER_ONE_BYTE, job.m_delimiterText)));
      return false;
    }
    job.m_delimiter = delimiter;
    // m_shownDelimiter follows the stored value, so the next visit does not take it for a
    // delimiter set elsewhere.
    m_shownDelimiter = job.m_delimiter;
  }
  return dx.ok();
}

void CDelimPage::OnPreview() {
  JobDraft& job = draft();
  // If storing failed, the message has already been shown and the field focused.
  if (!DoDataExchange(true))
    return;
  char d = job.m_delimiter.empty() ? '\0' : job.m_delimiter[0];
  job.m_columnCount = CountColumns(job.m_previewText, d, job.m_previewLines);
  FillPreviewGrid(m_grid, job.m_previewText, d, job.m_columnCount, kQuote, job.m_previewLines,
                  job.m_headerLines);
}

} // namespace trellion
