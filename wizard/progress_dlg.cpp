#include "wizard/progress_dlg.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trellion {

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
  m_progress->setValue(std::clamp(position, 0, kSteps));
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
