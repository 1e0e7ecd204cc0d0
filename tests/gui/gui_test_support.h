// Support shared by the widget tests: settings and home folders in a temporary place, an answerer
// for modal dialogs, files, and pictures of windows.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>

class QWidget;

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

// Answers the windows a test provokes, as they appear, also inside nested event loops. Every
// message box is recorded and answered: questions with the next of `answers` (Yes when none is
// left), other boxes with OK. Any other new window is offered to `onWindow`, which returns true
// when it handled it.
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

  ModalAnswerer();
  ~ModalAnswerer() override;

  QList<Box> boxes;
  QList<QMessageBox::StandardButton> answers;
  std::function<bool(QWidget*)> onWindow;
  // Called when a message box has been recorded, before it is answered.
  std::function<void(const Box&)> onBox;

  QStringList texts() const;

private:
  void poll();

  QTimer timer_;
};

// Writes `bytes` to `path` (creating folders); returns the path.
QString WriteFile(const QString& path, const std::string& bytes);
// The whole content of a file.
std::string ReadFile(const QString& path);
// Saves a picture of `widget` as <test output>/<name>.png and returns its path.
QString SavePicture(QWidget* widget, const QString& name);

} // namespace trellion::test
