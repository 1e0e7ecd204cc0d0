// Texts between the core and Qt, the program's message boxes, and small helpers every window uses.
//
// The core keeps bytes: file names as the file system has them, other job texts as UTF-8. Qt keeps
// QString. Bytes show as UTF-8 when they are valid UTF-8 and byte by byte (Latin-1) otherwise, so
// nothing is dropped; a text the user left as it was shown goes back as its original bytes.
#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

class QAbstractScrollArea;
class QFileDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace trellion {

// The string table's text `id`.
QString Text(int id);

// Bytes of the core shown as text: UTF-8 when valid, one character per byte otherwise.
QString ToQt(std::string_view bytes);

// A job text typed or shown in a control, as the core's bytes (UTF-8).
std::string TextToCore(const QString& text);

// A file name from a control or a file dialog, as the file system's bytes.
std::string PathToCore(const QString& path);

// What a control's text stores: `previous` when the control still shows it as ToQt(previous)
// (so bytes that are not UTF-8 survive a round trip), otherwise the text's bytes.
std::string StoreText(const QString& shown, const std::string& previous);

// Centres `dialog` on the window of its parent (on its screen without one) and keeps it there while
// it is shown: when the window manager places or moves that window only after the dialog appeared,
// the dialog follows. Call it from the dialog's showEvent, once its size is settled.
void KeepCentred(QWidget* dialog);

// Shows a message box captioned "Trellion" with an OK button, parented to `parent`.
void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);

// Asks a Yes/No/Cancel question (question icon) captioned "Trellion"; returns the button pressed
// (Cancel when the box is closed).
QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& text);

// Asks a Yes/No question (question icon) captioned "Trellion"; No when the box is closed.
QMessageBox::StandardButton AskYesNo(QWidget* parent, const QString& text);

// The application icon (":/trellion.svg"), for every window and the about box.
QIcon AppIcon();

// The name filters of a file dialog from a filter text "Name|*.ext|Name|*.*||": one
// "Name (*.ext)" per pair; "*.*" becomes "*", which on Linux also matches names without a dot.
QStringList NameFilters(std::string_view filterText);

// The accessible name for a control text: without its '&' marker and a trailing ':'.
QString AccessibleText(const QString& text);

// A label with the text of `textId`, named `name`, that is the buddy of `field` (may be null): its
// mnemonic moves the focus to the field, and it gives the field its accessible name.
QLabel* MakeLabel(int textId, const char* name, QWidget* field, QWidget* parent);

// A push button with the text of `textId`, named `name`, that is not a default button (Return
// belongs to the wizard's Next and Finish).
QPushButton* MakeButton(int textId, const char* name, QWidget* parent);

// Keeps `list` at its end while it is there: after entries are added and after it is resized the
// newest entry stays in view. Once the user scrolls away from the end the list stays where it is,
// until it is at its end again.
void FollowListEnd(QAbstractScrollArea* list);

// Makes a file dialog wide and tall enough to show its Size, Type and Date columns whole.
void FitFileDialog(QFileDialog& dialog);

} // namespace trellion
