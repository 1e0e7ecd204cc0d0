// Qt's own texts (the buttons of message boxes, the file dialogs, the edit menus) in the language
// of the program's catalogue, so that a window never mixes two languages.
#pragma once

class QCoreApplication;

namespace trellion {

// Installs Qt's translation for the language LoadTranslations() chose (qt6-translations-l10n);
// nothing when the program is English or Qt has no translation for it. Returns whether one was
// installed.
bool InstallQtTranslations(QCoreApplication& app);

} // namespace trellion
