#include "wizard/progress_dlg.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace trellion {

namespace {
// A label for a path of any length: shortened in the middle to its width, the whole path in its
// tooltip, so that a deep path neither widens the window nor loses its file name.
class ElidedLabel : public QLabel {
public:
  using QLabel::QLabel;
  void setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    elide();
  }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    elide();
  }

private:
  void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width())); }
  QString full_;
};
} // namespace

CProgressDlg::CProgressDlg(const QString& text, int* closedFlag, QWidget* parent)
    : QDialog(parent), m_closedFlag(closedFlag) {
  setObjectName("progressDialog");
  setWindowTitle(Text(IDS_PROGRESS_CAPTION));
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) &
                 ~Qt::WindowContextHelpButtonHint);
  if (parent)
    setWindowModality(Qt::WindowModal);

  m_message = new QLabel(Text(IDS_MATCHING_FILE_NAMES), this);
  m_message->setObjectName("progressText");
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setText(text);

  m_progress = new QProgressBar(this);
  m_progress->setObjectName("progressBar");
  m_progress->setAccessibleName(Text(IDS_PROGRESS_BAR_NAME));
  m_progress->setRange(0, kSteps);
  m_progress->setValue(0);
  m_progress->setTextVisible(false);
  m_progress->setMinimumWidth(m_message->fontMetrics().averageCharWidth() * 40);

  m_cancel = new QPushButton(Text(IDS_CANCEL), this);
  m_cancel->setObjectName("cancelButton");
  m_cancel->setAccessibleName(Text(IDS_CANCEL));
  m_cancel->setAutoDefault(false);
  m_cancel->setEnabled(m_closedFlag != nullptr);
  connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_cancel);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(m_message);
  layout->addSpacing(6);
  layout->addWidget(m_progress);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  layout->addStretch();
  setMinimumSize(sizeHint());
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetPosition(int position) {
  if (m_progress->maximum() == 0)
    return;
  int before = m_progress->value();
  m_progress->setValue(std::clamp(position, 0, kSteps));
  if (m_counter && m_progress->value() / 2 != before / 2)
    showCounter();
}

void CProgressDlg::ShowFiles(int fileCount) {
  if (m_files)
    return;
  m_fileCount = fileCount;
  auto* box = static_cast<QVBoxLayout*>(layout());
  int at = box->indexOf(m_progress) + 1;
  m_counter = new QLabel(this);
  m_counter->setObjectName("progressCounter");
  auto* name = new ElidedLabel(this);
  name->setObjectName("progressFile");
  name->setTextFormat(Qt::PlainText);
  m_fileName = name;
  m_files = new QListWidget(this);
  m_files->setObjectName("progressFiles");
  m_files->setSelectionMode(QAbstractItemView::SingleSelection);
  m_files->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_files->setTextElideMode(Qt::ElideNone);
  const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  m_files->setIconSize({small, small});
  const int lines = std::max(m_files->fontMetrics().lineSpacing(), small);
  m_files->setMinimumHeight(lines * 4 + m_files->horizontalScrollBar()->sizeHint().height() +
                            2 * m_files->frameWidth());
  // The list follows the newest file, also when the window is resized, unless the user has
  // scrolled up to read an older one.
  FollowListEnd(m_files);
  QLabel* label = MakeLabel(IDS_PROGRESS_FILES, "progressFilesLabel", m_files, this);
  box->insertWidget(at++, m_counter);
  box->insertWidget(at++, m_fileName);
  box->insertSpacing(at++, 6);
  box->insertWidget(at++, label);
  box->insertWidget(at++, m_files, 1);
  // The list is where the space goes; the stretches around the bar only centre the small window.
  for (int i = box->count() - 1; i >= 0; --i)
    if (QLayoutItem* item = box->itemAt(i); item->spacerItem() && item->expandingDirections())
      delete box->takeAt(i);
  m_progress->setMinimumWidth(m_message->fontMetrics().averageCharWidth() * 60);
  m_cancel->setFocus();
  showCounter();
  setMinimumSize(sizeHint());
  // Room for a usual path and a dozen files; longer paths scroll, and the window can grow.
  resize(std::max(minimumWidth(), m_message->fontMetrics().averageCharWidth() * 90),
         minimumHeight() + lines * 8);
}

void CProgressDlg::SetCurrentFile(int number, const QString& name) {
  if (!m_files)
    return;
  m_fileNumber = number;
  static_cast<ElidedLabel*>(m_fileName)->setFullText(name);
  showCounter();
}

void CProgressDlg::showCounter() {
  m_counter->setText(Text(IDS_PROGRESS_FILE_OF)
                         .arg(std::max(m_fileNumber, 1))
                         .arg(m_fileCount)
                         .arg(m_progress->value() * 100 / kSteps));
}

void CProgressDlg::AddWrittenFile(const QString& path) {
  addFile(path, false);
}

void CProgressDlg::AddFailedFile(const QString& text) {
  addFile(text, true);
}

void CProgressDlg::addFile(const QString& text, bool failed) {
  if (!m_files)
    return;
  auto* item = new QListWidgetItem(text, m_files);
  item->setToolTip(text);
  if (failed)
    item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
}

void CProgressDlg::SetBusyBar() {
  m_progress->setRange(0, 0);
}

int CProgressDlg::position() const {
  return m_progress->value();
}

void CProgressDlg::closeWindow() {
  if (closed_)
    return;
  closed_ = true;
  // Set before control returns to the run, which checks it after every pump.
  // The flag is the run's; it is not touched again once the window is closed.
  if (m_closedFlag)
    *m_closedFlag = 1;
  hide();
}

void CProgressDlg::CloseFromRun() {
  closeWindow();
}

void CProgressDlg::cancel() {
  if (!m_closedFlag || closed_ || m_cancelling)
    return;
  if (!m_stopsOnCancel) {
    closeWindow();
    Q_EMIT cancelClicked();
    return;
  }
  m_cancelling = true;
  m_message->setText(Text(IDS_CANCELLING));
  m_cancel->setEnabled(false);
  Q_EMIT cancelClicked();
}

void CProgressDlg::reject() {
  cancel();
}

void CProgressDlg::closeEvent(QCloseEvent* event) {
  event->ignore();
  cancel();
  if (closed_)
    event->accept();
}

} // namespace trellion
