// Support shared by the widget tests: settings, home and data folders in a temporary place, an
// answerer for modal dialogs, controls by name, data table rows, files, and pictures of windows.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <string>

namespace trellion::test {

// Points QSettings (user scope), HOME and the XDG folders at a fresh temporary folder for the
// life of the object, so that no test reads or writes the user's own.
class TemporaryHome {
public:
  TemporaryHome();
  QString path() const { return dir_.path(); }
  // The INI file QSettings("Brisbel", "Trellion") uses.
  QString settingsFile() const;

private:
  QTemporaryDir dir_;
};

// A temporary home and an empty data folder beside it, for one test function: a test class makes
// one in init() and drops it in cleanup().
struct TestFolders {
  TemporaryHome home;
  QTemporaryDir data;
  QString dataPath(const QString& name) const { return data.path() + '/' + name; }
};

// Answers the windows a test provokes, as they appear, also inside nested event loops. Every
// message box is recorded and answered: questions with the next of `answers` (Yes when none is
// left), other boxes with OK. A run's summary window is recorded and closed with OK. Any other new
// window is offered to `onWindow`, which returns true when it handled it.
class ModalAnswerer : public QObject {
  Q_OBJECT
public:
  struct Box {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QWidget* parent;
    bool cursorOverridden; // an override cursor was set while the box was open
  };

  // What a run's summary window showed.
  struct Summary {
    QString heading;
    QStringList written;
    QStringList notWritten;
    QWidget* parent;
  };

  ModalAnswerer();
  ~ModalAnswerer() override;

  QList<Box> boxes;
  QList<Summary> summaries;
  QList<QMessageBox::StandardButton> answers;
  std::function<bool(QWidget*)> onWindow;
  // Called when a message box has been recorded, before it is answered.
  std::function<void(const Box&)> onBox;
  // Called with a run's summary window when it has been recorded, before it is closed.
  std::function<void(QWidget*)> onSummary;

  QStringList texts() const;

private:
  void poll();
  void closeSummary(QWidget* window);

  QTimer timer_;
};

// The child of `parent` called `name`; the program stops when there is none.
template <typename T> T* Child(QWidget* parent, const char* name) {
  T* found = parent->findChild<T*>(name);
  if (!found)
    qFatal("no control %s", name);
  return found;
}

// Adds a row named `name` to a test function's data table, one value a column, so that a row of
// several texts stays on one line.
template <typename... Values> void DataRow(const char* name, const Values&... values) {
  (QTest::newRow(name) << ... << values);
}

// Writes `bytes` to `path` (creating folders); returns the path.
QString WriteFile(const QString& path, const std::string& bytes);
// The whole content of a file.
std::string ReadFile(const QString& path);
// Saves a picture of `widget` as <test output>/<name>.png and returns its path.
QString SavePicture(QWidget* widget, const QString& name);

} // namespace trellion::test
