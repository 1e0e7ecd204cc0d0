#include "wizard/file_name_combo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace trellion {

// The first dropped name when it is a local file, else empty.
static QString droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty())
    return {};
  QUrl first = data->urls().first();
  return first.isLocalFile() ? first.toLocalFile() : QString();
}

// True when `name` is a file the box takes: it exists and is not a directory.
static bool isFile(const QString& name) {
  QFileInfo info(name);
  return !name.isEmpty() && info.exists() && !info.isDir();
}

CFileNameCombo::CFileNameCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(24);
  // Drops go to the box rather than into its text field, which would paste the URL as text.
  lineEdit()->setAcceptDrops(false);
  setAcceptDrops(true);
}

void CFileNameCombo::AddRecent(const QString& name) {
  hidePopup();
  if (name.isEmpty())
    return;
  int existing = findText(name, Qt::MatchFixedString);
  if (existing >= 0)
    removeItem(existing);
  insertItem(0, name);
  setCurrentIndex(0);
  setEditText(name);
}

void CFileNameCombo::dragEnterEvent(QDragEnterEvent* event) {
  if (isFile(droppedFile(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CFileNameCombo::dragMoveEvent(QDragMoveEvent* event) {
  if (isFile(droppedFile(event->mimeData())))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CFileNameCombo::dropEvent(QDropEvent* event) {
  QString name = droppedFile(event->mimeData());
  if (name.isEmpty())
    return event->ignore();
  event->acceptProposedAction();
  if (isFile(name))
    AddRecent(name);
}

} // namespace trellion
