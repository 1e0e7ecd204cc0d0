#include "wizard/file_name_combo.h"

#include <QAccessibleWidget>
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

namespace {
// On Linux Qt names an editable combo box after its text, so a screen reader announced a recent
// file name where the label "File Name" belongs. The box keeps its label as its name and gives its
// text as its value.
class FileNameComboAccessible : public QAccessibleWidget {
public:
  explicit FileNameComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    auto* combo = static_cast<QComboBox*>(widget());
    if (t == QAccessible::Value)
      return combo->currentText();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }
  void doAction(const QString& name) override {
    if (name == showMenuAction())
      static_cast<QComboBox*>(widget())->showPopup();
    else
      QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* fileNameComboFactory(const QString& className, QObject* object) {
  if (object && object->isWidgetType() &&
      className == QLatin1String(CFileNameCombo::staticMetaObject.className()))
    return new FileNameComboAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}
} // namespace

CFileNameCombo::CFileNameCombo(QWidget* parent) : QComboBox(parent) {
  static bool factoryInstalled = false;
  if (!factoryInstalled) {
    factoryInstalled = true;
    QAccessible::installFactory(fileNameComboFactory);
  }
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
