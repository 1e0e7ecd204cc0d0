/*
 * Provides the shared support for the widget tests. TemporaryHome redirects HOME, the XDG folders
 * and the user-scope QSettings paths into a fresh temporary folder. ModalAnswerer polls the
 * top-level windows from a zero-interval timer, so it runs inside the nested event loops of modal
 * dialogs. It records each message box and run summary it finds, then clicks a button with a
 * queued call. A dynamic property marks the windows already handled. The file helpers create
 * folders as needed and report failure only through an empty result.
 */
#include "gui/gui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QWidget>

namespace trellion::test {

// Marks a window this answerer has dealt with (a freed window's address may come back).
static const char* const kAnswered = "answeredByTest";

// The variables are set for the whole process, and both QSettings formats are pointed at the same
// .config folder, so whichever format a QSettings object uses ends up inside the temporary home.
TemporaryHome::TemporaryHome() {
  QString home = dir_.path();
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
  qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + "/.config");
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + "/.config");
}

QString TemporaryHome::settingsFile() const {
  // Built by hand, and it must match the organization and application names the program gives
  // QSettings; building it does not create the file.
  return dir_.path() + "/.config/Brisbel/Trellion.conf";
}

ModalAnswerer::ModalAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
  // An interval of 0 fires whenever the event loop is idle, including a modal dialog's own exec
  // loop, which is what lets poll see a box while the code under test is blocked in it.
  timer_.start(0);
}

ModalAnswerer::~ModalAnswerer() = default;

QStringList ModalAnswerer::texts() const {
  QStringList all;
  for (const Box& box : boxes)
    all << box.text;
  return all;
}

void ModalAnswerer::poll() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible() || window->property(kAnswered).toBool())
      continue;
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      // Marked first because the click below is queued: the box stays visible until it is
      // processed, and a later poll must not record it twice.
      window->setProperty(kAnswered, true);
      Box seen{box->text(), box->windowTitle(), box->icon(), box->parentWidget(),
               QApplication::overrideCursor() != nullptr};
      boxes << seen;
      if (onBox)
        onBox(seen);
      QAbstractButton* button = nullptr;
      // A Yes button is what makes a box a question, and each question consumes one answer. If the
      // chosen answer is not on the box, button stays null and the first button is clicked
      // instead.
      if (box->button(QMessageBox::Yes)) {
        QMessageBox::StandardButton answer = answers.isEmpty() ? QMessageBox::Yes : answers.takeFirst();
        button = box->button(answer);
      } else {
        button = box->button(QMessageBox::Ok);
      }
      if (!button && !box->buttons().isEmpty())
        button = box->buttons().first();
      if (button)
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
      continue;
    }
    if (window->objectName() == "runSummary") {
      closeSummary(window);
      continue;
    }
    // When onWindow returns false the window stays unmarked and is offered again on the next poll.
    if (onWindow && onWindow(window))
      window->setProperty(kAnswered, true);
  }
}

void ModalAnswerer::closeSummary(QWidget* window) {
  window->setProperty(kAnswered, true);
  // A list that is missing gives an empty QStringList rather than failing.
  auto lines = [window](const char* name) {
    QStringList all;
    if (auto* list = window->findChild<QListWidget*>(name))
      for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
  };
  auto* heading = window->findChild<QLabel*>("summaryHeading");
  summaries << Summary{heading ? heading->text() : QString(), lines("summaryWritten"),
                       lines("summaryNotWritten"), window->parentWidget()};
  if (onSummary)
    onSummary(window);
  // Without an okButton the window stays open, but it is already marked and is never handled
  // again.
  if (auto* ok = window->findChild<QAbstractButton*>("okButton"))
    QMetaObject::invokeMethod(ok, &QAbstractButton::click, Qt::QueuedConnection);
}

QString WriteFile(const QString& path, const std::string& bytes) {
  // The parent folder is created first. A failed open is ignored and the path is still returned.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

std::string ReadFile(const QString& path) {
  QFile file(path);
  // An unreadable file gives an empty string, the same result as an empty file.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll().toStdString();
}

QString SavePicture(QWidget* widget, const QString& name) {
  // TRELLION_TEST_OUTPUT comes from the build. The result of save is ignored.
  QString folder = TRELLION_TEST_OUTPUT;
  QDir().mkpath(folder);
  QString path = folder + '/' + name + ".png";
  widget->grab().save(path);
  return path;
}

} // namespace trellion::test
