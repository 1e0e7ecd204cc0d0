#include "wizard/ui_text.h"

#include "res/strings.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace trellion {

QString Text(int id) {
  std::string_view text = LoadString(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToQt(std::string_view bytes) {
  QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(view);
  if (!utf8.hasError())
    return text;
  return QString::fromLatin1(view);
}

std::string TextToCore(const QString& text) {
  return text.toStdString();
}

std::string PathToCore(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

std::string StoreText(const QString& shown, const std::string& previous) {
  if (shown == ToQt(previous))
    return previous;
  return TextToCore(shown);
}

namespace {
// Watches the window a dialog is centred on and centres the dialog again when that window moves or
// changes its size while the dialog is shown.
class CentreKeeper : public QObject {
public:
  explicit CentreKeeper(QWidget* dialog) : QObject(dialog), dialog_(dialog) { setObjectName("centreKeeper"); }
  void watch(QWidget* over) {
    if (over == over_)
      return;
    if (over_)
      over_->removeEventFilter(this);
    over_ = over;
    if (over_)
      over_->installEventFilter(this);
  }
  // Centres the dialog's client area on the window's. The frames are left out: while the window
  // manager is still framing a window, Qt may take its frame for a 1 x 1 square at its corner.
  void centre() {
    QRect over;
    if (over_ && over_->isVisible())
      over = over_->geometry();
    else if (QScreen* shown = dialog_->screen())
      over = shown->availableGeometry();
    if (over.isEmpty())
      return;
    QRect client = dialog_->geometry();
    client.moveCenter(over.center());
    // move() places the frame; the frame stands this far above and left of the client area.
    QPoint frame = client.topLeft() - (dialog_->geometry().topLeft() - dialog_->pos());
    if (frame != dialog_->pos())
      dialog_->move(frame);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == over_ && dialog_->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
      centre();
    return false;
  }

private:
  QWidget* dialog_;
  QPointer<QWidget> over_;
};

// A message box centred on the window it belongs to. The box settles its size only as it is shown,
// after the dialog placed it for the size it had before, which put longer texts off-centre; so it
// is placed again once its size is known, before it appears.
class CentredMessageBox : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    KeepCentred(this);
  }
};
} // namespace

void KeepCentred(QWidget* dialog) {
  auto* keeper = dialog->findChild<CentreKeeper*>("centreKeeper", Qt::FindDirectChildrenOnly);
  if (!keeper)
    keeper = new CentreKeeper(dialog);
  QWidget* owner = dialog->parentWidget();
  keeper->watch(owner && owner->window()->isVisible() ? owner->window() : nullptr);
  keeper->centre();
}

static QMessageBox* makeBox(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  auto* box = new CentredMessageBox(icon, Text(IDS_APP_NAME), text, QMessageBox::NoButton, parent);
  box->setObjectName("messageBox");
  return box;
}

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QPointer<QMessageBox> box = makeBox(parent, text, icon);
  box->addButton(QMessageBox::Ok);
  box->exec();
  delete box.data(); // the parent may have gone while the box was open
}

QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text) {
  QPointer<QMessageBox> box = makeBox(parent, text, QMessageBox::Question);
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::Cancel);
  box->exec();
  if (!box)
    return QMessageBox::Cancel;
  QAbstractButton* clicked = box->clickedButton();
  QMessageBox::StandardButton answer = clicked ? box->standardButton(clicked) : QMessageBox::Cancel;
  delete box.data();
  return answer;
}

QMessageBox::StandardButton AskYesNo(QWidget* parent, const QString& text) {
  QPointer<QMessageBox> box = makeBox(parent, text, QMessageBox::Question);
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(QMessageBox::Yes);
  box->setEscapeButton(QMessageBox::No);
  box->exec();
  if (!box)
    return QMessageBox::No;
  QAbstractButton* clicked = box->clickedButton();
  QMessageBox::StandardButton answer = clicked ? box->standardButton(clicked) : QMessageBox::No;
  delete box.data();
  return answer;
}

} // namespace trellion

// The icon lives in a static library's resources, which the linker keeps only when referenced.
static void initResources() {
  Q_INIT_RESOURCE(trellion);
}

namespace trellion {

QIcon AppIcon() {
  static bool loaded = (initResources(), true);
  (void)loaded;
  return QIcon(":/trellion.svg");
}

} // namespace trellion

namespace trellion {

QStringList NameFilters(std::string_view filterText) {
  QStringList parts = ToQt(filterText).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty())
      break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QStringList each = patterns.split(' ', Qt::SkipEmptyParts);
    for (QString& pattern : each) {
      if (pattern == "*.*")
        pattern = "*";
    }
    filters << QString("%1 (%2)").arg(parts[i], each.join(' '));
  }
  return filters;
}

QString AccessibleText(const QString& text) {
  QString plain;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    plain += text[i];
  }
  return plain.endsWith(':') ? plain.chopped(1) : plain;
}

QLabel* MakeLabel(int textId, const char* name, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(Text(textId), parent);
  label->setObjectName(name);
  if (field) {
    label->setBuddy(field);
    field->setAccessibleName(AccessibleText(label->text()));
  }
  return label;
}

QPushButton* MakeButton(int textId, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Text(textId), parent);
  button->setObjectName(name);
  button->setAccessibleName(AccessibleText(button->text()));
  button->setAutoDefault(false);
  return button;
}

void FitFileDialog(QFileDialog& dialog) {
  QFontMetrics metrics(dialog.font());
  dialog.resize(std::max(dialog.width(), metrics.averageCharWidth() * 130),
                std::max(dialog.height(), metrics.height() * 30));
}

void FollowListEnd(QAbstractScrollArea* list) {
  QScrollBar* bar = list->verticalScrollBar();
  // Whether the list is at its end; a new range (entries added, a new size) keeps it there.
  auto atEnd = std::make_shared<bool>(bar->value() == bar->maximum());
  QObject::connect(bar, &QScrollBar::valueChanged, list,
                   [bar, atEnd](int value) { *atEnd = value == bar->maximum(); });
  QObject::connect(bar, &QScrollBar::rangeChanged, list, [bar, atEnd](int, int maximum) {
    if (*atEnd)
      bar->setValue(maximum);
  });
}

} // namespace trellion
