// The desktop program in German: the string table's texts from the catalogue, and Qt's own texts
// (message-box buttons, the file dialog) from Qt's translation of the same language.
#include "gui/gui_test_support.h"
#include "res/strings.h"
#include "res/translations.h"
#include "wizard/qt_translations.h"
#include "wizard/sort_sheet.h"
#include "wizard/ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

using namespace trellion;

class TranslationsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Loading an empty catalogue path and language gives the English string table, and
  // InstallQtTranslations then reports that it installed nothing.
  void englishInstallsNoQtTranslation() {
    LoadCatalogue("", "");
    QVERIFY(!InstallQtTranslations(*QCoreApplication::instance()));
    QCOMPARE(Text(IDS_START_PAGE_CAPTION), QString("Trellion - File Parameters"));
  }

  void germanTextsAndQtsOwnButtons() {
    std::string catalogue =
        (std::filesystem::path(TRELLION_EXE).parent_path() / "locale/de/LC_MESSAGES/trellion.mo").string();
    // The failure message is the catalogue path, so a failed load names the file that was looked
    // for next to the executable.
    QVERIFY2(LoadCatalogue(catalogue, "de"), catalogue.c_str());
    QCOMPARE(Text(IDS_START_PAGE_CAPTION), QString("Trellion - Dateiparameter"));
    QCOMPARE(Text(IDS_WIZARD_BACK), QString("< &Zurück"));
    {
      // Of the Encoding choice, only Automatic is a word; the encodings keep their names.
      test::TemporaryHome home;
      // The sheet is built inside this block under a temporary home, and both are destroyed at its
      // closing brace.
      CSortSheet sheet;
      auto* encoding = test::Child<QComboBox>(&sheet, "encodingCombo");
      QCOMPARE(encoding->itemText(0), QString("Automatisch"));
      // findData finds the entry by its data rather than its position, so this checks the
      // Windows-1252 entry's own text.
      QCOMPARE(encoding->itemText(encoding->findData("Windows-1252")), QString("Windows-1252"));
    }
    // Without Qt's German file the rest is skipped rather than failed, after the string-table
    // checks above have already run.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
      QSKIP("Qt's German translation is not installed (qt6-translations-l10n; scripts/install-deps.sh)");
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));

    QMessageBox box(QMessageBox::Question, Text(IDS_APP_NAME), "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("&Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QString("&Nein"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("Abbrechen"));

    QFileDialog dialog(nullptr, Text(IDS_OPEN_TITLE));
    // With the non-native dialog, its buttons are Qt widgets that findChild can reach and that
    // Qt's translation labels.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
    QCOMPARE(dialog.windowTitle(), QString("Öffnen"));
    // Goes back to the empty catalogue, as the English test loads, so the process ends with
    // English texts.
    LoadCatalogue("", "");
  }
};

// QTEST_MAIN creates the application object that QCoreApplication::instance() returns in both
// tests.
QTEST_MAIN(TranslationsTest)
#include "translations_test.moc"
