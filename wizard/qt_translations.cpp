/*
 * Loads Qt's own translations for the application's translation language from Qt's translations
 * directory and installs them; returns false when no language is set or no file loads.
 */
#include "wizard/qt_translations.h"

#include "res/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace trellion {

bool InstallQtTranslations(QCoreApplication& app) {
  const std::string& language = TranslationLanguage();
  if (language.empty())
    return false;
  // Parented to the application, which then owns it.
  auto* qt = new QTranslator(&app);
  QLocale locale(QString::fromStdString(language));
  if (!qt->load(locale, "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete qt;
    return false;
  }
  return QCoreApplication::installTranslator(qt);
}

} // namespace trellion
