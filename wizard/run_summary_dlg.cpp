#include "wizard/run_summary_dlg.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace trellion {

// A list of file lines under its label, scrolling both ways; each line's tooltip shows it whole.
static QListWidget* addList(QVBoxLayout* layout, int labelId, const char* labelName, const char* name,
                            const QStringList& lines, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setTextElideMode(Qt::ElideNone);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  for (const QString& line : lines)
    (new QListWidgetItem(line, list))->setToolTip(line);
  // The arrow keys start on the first line; nothing shows as chosen before they do.
  if (!lines.isEmpty())
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
  // Tall enough for a few lines and the scroll bar under them, without growing with a long run.
  list->setMinimumHeight(list->fontMetrics().lineSpacing() *
                             static_cast<int>(std::min<qsizetype>(lines.size(), 4)) +
                         list->horizontalScrollBar()->sizeHint().height() + 2 * list->frameWidth() + 4);
  QLabel* label = MakeLabel(labelId, labelName, list, parent);
  label->setText(label->text().arg(lines.size()));
  list->setAccessibleName(AccessibleText(label->text()));
  layout->addWidget(label);
  layout->addWidget(list, static_cast<int>(std::min<qsizetype>(lines.size(), 10)) + 1);
  return list;
}

CRunSummaryDlg::CRunSummaryDlg(const RunReport& report, QWidget* parent)
    : QDialog(parent), m_outputFolder(report.outputFolder) {
  setObjectName("runSummary");
  setWindowTitle(Text(IDS_APP_NAME));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);

  bool trouble = !report.notWritten.isEmpty();
  if (!report.heading.isEmpty() || trouble) {
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName("summaryIcon");
    QStyle::StandardPixmap kind = trouble ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(kind, nullptr, this).pixmap(size, size));
    top->addWidget(icon, 0, Qt::AlignTop);
    if (!report.heading.isEmpty()) {
      auto* heading = new QLabel(report.heading, this);
      heading->setObjectName("summaryHeading");
      heading->setWordWrap(true);
      top->addWidget(heading, 1);
    } else {
      top->addStretch();
    }
    layout->addLayout(top);
  }

  QListWidget* written =
      addList(layout, IDS_SUMMARY_WRITTEN, "summaryWrittenLabel", "summaryWritten", report.written, this);
  if (trouble)
    addList(layout, IDS_SUMMARY_NOT_WRITTEN, "summaryNotWrittenLabel", "summaryNotWritten", report.notWritten,
            this);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setObjectName("summaryButtons");
  QPushButton* open = MakeButton(IDS_OPEN_OUTPUT_FOLDER, "openOutputFolder", this);
  open->setEnabled(!m_outputFolder.isEmpty());
  buttons->addButton(open, QDialogButtonBox::ActionRole);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setText(Text(IDS_OK));
  ok->setObjectName("okButton");
  ok->setDefault(true);
  layout->addWidget(buttons);
  connect(open, &QPushButton::clicked, this, &CRunSummaryDlg::OnOpenOutputFolder);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  written->setMinimumWidth(written->fontMetrics().averageCharWidth() * 50);
  ok->setFocus();
  // Room for a usual path; longer ones scroll, and the window can grow.
  resize(std::max(sizeHint().width(), fontMetrics().averageCharWidth() * 90), sizeHint().height());
}

void CRunSummaryDlg::OnOpenOutputFolder() {
  QString folder = QFileInfo(m_outputFolder).absoluteFilePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
    ShowMessage(this, Text(IDS_FOLDER_NOT_OPENED).arg(folder), QMessageBox::Warning);
}

void CRunSummaryDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  KeepCentred(this);
  if (m_following)
    return;
  m_following = true;
  // A list shown whole from the start keeps its last line in view when the window is made smaller;
  // one that starts at its top stays there until the user scrolls to its end.
  for (QListWidget* list : findChildren<QListWidget*>()) {
    list->doItemsLayout();
    FollowListEnd(list);
  }
}

} // namespace trellion
