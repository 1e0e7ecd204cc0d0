// The wizard sheet driven as a user drives it: pages, buttons, checks, settings, scripts, Finish.
#include "engine/parallel.h"
#include "engine/quiet_thread.h"
#include "engine/sort_job.h"
#include "gui/gui_test_support.h"
#include "script/job_script.h"
#include "wizard/data_exchange.h"
#include "wizard/file_name_combo.h"
#include "wizard/fin_page.h"
#include "wizard/progress_dlg.h"
#include "wizard/sort_sheet.h"
#include "wizard/start_page.h"
#include "wizard/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace trellion;
using namespace trellion::test;

namespace {

// A page with one field that refuses the text "bad", standing in for the pages in the middle.
class CheckedPage : public CWizardPage {
public:
  // Gives the field an object name and an accessible name, so it can be looked up by name like the
  // real pages' controls. The caption "Checked" appears in no caption list that the tests compare.
  CheckedPage() : CWizardPage("Checked") {
    edit = new QLineEdit(this);
    edit->setObjectName("checkedEdit");
    edit->setAccessibleName("Checked value");
  }
  // When saving, the text "bad" calls Fail with the message "bad value". backStoresAndValidates
  // expects exactly that one box, and the page stays active after both Back and Next. The method's
  // result is dx.ok(), so the sheet learns from it whether the page may be left.
  bool DoDataExchange(bool save) override {
    DataExchange dx(this, save);
    if (save && edit->text() == "bad")
      dx.Fail(edit, "bad value");
    dx.Text(edit, value);
    return dx.ok();
  }
  QLineEdit* edit;
  std::string value;
};

// Reads Settings/<key> from the same QSettings organisation and application scope that the sheet
// writes to. A key that is absent gives an invalid QVariant, which toString turns into an empty
// QString; finishRunsTheJobAndSavesTheSettings relies on this for "Last Script".
QString settingsValue(const QString& key) {
  QSettings settings("Brisbel", "Trellion");
  return settings.value("Settings/" + key).toString();
}

// Call this before openSheet, so the sheet starts from these values. Each key is written under the
// "Settings/" group, the same one that settingsValue reads.
void seedSettings(const QList<QPair<QString, QVariant>>& values) {
  QSettings settings("Brisbel", "Trellion");
  for (const auto& [key, value] : values)
    settings.setValue("Settings/" + key, value);
}

// Returns the item texts in index order, so a comparison checks both which recent names are
// present and how they are ordered.
QStringList comboItems(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  return items;
}

// Has `answerer` press Cancel in the run's progress window once it shows; `cancelled` says so.
void cancelAtProgress(ModalAnswerer& answerer, bool& cancelled) {
  // The lambda captures `cancelled` by reference, so the bool must outlive the whole run.
  // Returning false passes on any window that is not a progress window, and any progress window
  // after the first, without this hook touching it.
  answerer.onWindow = [&cancelled](QWidget* window) {
    auto* progress = qobject_cast<CProgressDlg*>(window);
    if (!progress || cancelled)
      return false;
    cancelled = true;
    // Pressing Cancel on the first progress window is meant to stop the run. The callers then
    // check that the sheet stays open and that nothing was left behind.
    QTest::mouseClick(Child<QPushButton>(progress, "cancelButton"), Qt::LeftButton);
    return true;
  };
}

} // namespace

// Each test gets fresh data and home folders from init, and usually opens a sheet trimmed to its
// first and last pages. It fills fields through Child lookups by object name and presses buttons
// with click, exactly as a user would. A ModalAnswerer records and answers the message boxes, and
// its onWindow hook acts inside dialogs that run modally.
class SheetTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;

  // Resolves a name inside the current test's data folder. cleanup resets `folders`, so a path is
  // only good within the test that built it.
  QString dataPath(const QString& name) const { return folders->dataPath(name); }

  // The sheet's flow is tested over the start and sort parameters pages alone; the preview pages
  // between them have tests of their own.
  static void keepStartAndFinish(CSortSheet* sheet) {
    // Removes index 1 over and over until two pages remain. The full sheet has five pages, so this
    // drops Column definition, Sort Column Definition and Output Definition, in that order, and
    // leaves File Parameters at index 0 and Sort Parameters at index 1.
    while (sheet->GetPageCount() > 2)
      sheet->RemovePage(1);
  }
  // The pages are trimmed before show, so the first showing already has two pages. The wait for
  // exposure comes before any focus or keyboard checks. A sheet that is never exposed only logs a
  // warning; the test's own checks then fail.
  std::unique_ptr<CSortSheet> openSheet() {
    auto sheet = std::make_unique<CSortSheet>();
    keepStartAndFinish(sheet.get());
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
      qWarning("sheet not exposed");
    return sheet;
  }
  // The default buffer (1000000), skip (0) and preview (5) lie inside the ranges that
  // startPageChecksInOrder checks: 32000 to 4294967295, 0 to 1000, and 5 to 50. With these
  // defaults, only the file name decides whether Next passes the start page's checks.
  static void setStartFields(CSortSheet* sheet, const QString& file, const QString& buffer = "1000000",
                             const QString& skip = "0", const QString& preview = "5") {
    Child<CFileNameCombo>(sheet, "fileNameCombo")->setEditText(file);
    Child<QLineEdit>(sheet, "bufferSizeEdit")->setText(buffer);
    Child<QLineEdit>(sheet, "skipEdit")->setText(skip);
    Child<QLineEdit>(sheet, "previewEdit")->setText(preview);
  }
  // Any QAbstractButton found by object name is clicked with the left button at its centre. This
  // covers push buttons and check boxes alike.
  static void click(QWidget* sheet, const char* button) {
    QTest::mouseClick(Child<QAbstractButton>(sheet, button), Qt::LeftButton);
  }
  // The middle pages' part of a job: comma-separated, sorted on column 2, columns swapped.
  static void setColumns(CSortSheet* sheet) {
    // These fields are set on the job directly because the middle pages were removed. With this
    // output format, the input line "a,1" becomes "1;a": column 2 first, then ";", then column 1.
    sheet->job().m_delimiterText = ",";
    sheet->job().m_delimiter = ",";
    sheet->job().m_sortFormat = "2AI;";
    sheet->job().m_outputFormat = "<<2>>;<<1>>";
  }

private Q_SLOTS:
  // Every test function gets new, empty folders, so files, output and settings left by one test
  // never reach the next.
  void init() { folders = std::make_unique<TestFolders>(); }
  void cleanup() { folders.reset(); }

  void pagesAndButtons() {
    {
      // The untrimmed sheet lives in its own scope, so it is destroyed before the trimmed one
      // opens. Its five captions fix the full page order.
      CSortSheet full;
      QStringList captions;
      for (int i = 0; i < full.GetPageCount(); ++i)
        captions << full.GetPage(i)->caption();
      QCOMPARE(captions, (QStringList{"Trellion - File Parameters", "Trellion - Column definition",
                                      "Trellion - Sort Column Definition", "Trellion - Output Definition",
                                      "Trellion - Sort Parameters"}));
    }
    auto sheet = openSheet();
    QCOMPARE(sheet->GetPageCount(), 2);
    QCOMPARE(sheet->windowTitle(), QString("Trellion - File Parameters"));
    QVERIFY(!Child<QPushButton>(sheet.get(), "backButton")->isEnabled());
    QVERIFY(Child<QPushButton>(sheet.get(), "nextButton")->isVisible());
    QVERIFY(!Child<QPushButton>(sheet.get(), "finishButton")->isVisible());
    QCOMPARE(sheet->focusWidget(), Child<CFileNameCombo>(sheet.get(), "fileNameCombo"));
    // WriteFile returns the path it wrote, and that path goes straight into the file name field.
    // The file exists, so Next passes the start page's checks.
    setStartFields(sheet.get(), WriteFile(dataPath("in/a.txt"), "x\n"));
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QCOMPARE(sheet->windowTitle(), QString("Trellion - Sort Parameters"));
    QVERIFY(Child<QPushButton>(sheet.get(), "backButton")->isEnabled());
    // On the last page Finish takes Next's place and is the default button. Return there therefore
    // presses Finish.
    QVERIFY(!Child<QPushButton>(sheet.get(), "nextButton")->isVisible());
    QVERIFY(Child<QPushButton>(sheet.get(), "finishButton")->isVisible());
    QVERIFY(Child<QPushButton>(sheet.get(), "finishButton")->isDefault());
    QCOMPARE(sheet->windowIcon().isNull(), false);
  }

  // Every control has a name, an accessible name, and labels lead to their fields.
  void controlsAreNamedAndLabelled() {
    auto sheet = openSheet();
    // Checks only the visible widgets that take Tab focus. A combo box's inner child is skipped,
    // because the combo itself is checked. isVisibleTo filters out the pages that are not shown,
    // so each page needs its own pass.
    auto checkPage = [&] {
      for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(sheet.get()) ||
            widget->parentWidget()->inherits("QComboBox"))
          continue;
        QVERIFY2(!widget->objectName().isEmpty(), widget->metaObject()->className());
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
      }
    };
    checkPage();
    // Switching pages directly, without Next, is enough for checkPage to see the last page's
    // controls.
    sheet->SetActivePage(1);
    checkPage();
    // Each label's buddy is the field that its mnemonic moves focus to.
    QCOMPARE(Child<QLabel>(sheet.get(), "fileNameLabel")->buddy(),
             Child<QWidget>(sheet.get(), "fileNameCombo"));
    QCOMPARE(Child<QLabel>(sheet.get(), "skipLabel")->buddy(), Child<QWidget>(sheet.get(), "skipEdit"));
    QCOMPARE(Child<QLabel>(sheet.get(), "previewLabel")->buddy(), Child<QWidget>(sheet.get(), "previewEdit"));
    QCOMPARE(Child<QLabel>(sheet.get(), "bufferSizeLabel")->buddy(),
             Child<QWidget>(sheet.get(), "bufferSizeEdit"));
    QCOMPARE(Child<QLabel>(sheet.get(), "outputPathLabel")->buddy(),
             Child<QWidget>(sheet.get(), "outputPathEdit"));
    QCOMPARE(Child<QCheckBox>(sheet.get(), "searchSubdirsCheck")->text(), QString("&Search Subdirectories"));
    QCOMPARE(Child<QCheckBox>(sheet.get(), "deleteDuplicatesCheck")->text(),
             QString("&Delete Duplicate Lines"));
  }

  // The wizard driven from the keyboard alone: mnemonics and the default button.
  void keyboardDrivesTheWizard() {
    auto sheet = openSheet();
    // Key clicks go to the active window, so the sheet must be active before the mnemonics are
    // sent.
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    QString input = WriteFile(dataPath("in/a.txt"), "x\n");
    QTest::keyClick(sheet.get(), Qt::Key_S, Qt::AltModifier);
    QVERIFY(Child<QCheckBox>(sheet.get(), "searchSubdirsCheck")->hasFocus());
    QTest::keyClick(sheet.get(), Qt::Key_F, Qt::AltModifier);
    QWidget* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    QVERIFY(combo->hasFocus());
    // The name is typed into the widget that now has focus, the combo's editor, so it reaches the
    // combo as user input.
    QTest::keyClicks(QApplication::focusWidget(), input);
    // A button's mnemonic clicks it a moment later, as a visible press.
    QTest::keyClick(sheet.get(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(sheet->GetActiveIndex(), 1);
    // Next stored the typed name in the job in core path form.
    QCOMPARE(sheet->job().m_fileSpec, PathToCore(input));
    QTest::keyClick(sheet.get(), Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(sheet->GetActiveIndex(), 0);
    // Enter presses the default button, Next.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(sheet->GetActiveIndex(), 1);
  }

  // Fill the pages, Next, Finish: the output file, its message, the settings.
  void finishRunsTheJobAndSavesTheSettings() {
    // The input holds a duplicate line "b,2". With Delete Duplicate Lines checked and setColumns'
    // format, the expected output is "1;a\n2;b\n3;c\n": the duplicate is dropped, the lines are
    // ordered on column 2 (1, 2, 3), and the columns are swapped.
    QString input = WriteFile(dataPath("in/a.csv"), "b,2\na,1\nb,2\nc,3\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), input);
    click(sheet.get(), "nextButton");
    // The output path defaults to output/ beside the input's folder: for data/in/a.csv it is
    // data/output/.
    QCOMPARE(Child<QLineEdit>(sheet.get(), "outputPathEdit")->text(), dataPath("output/"));
    setColumns(sheet.get());
    QTest::mouseClick(Child<QCheckBox>(sheet.get(), "deleteDuplicatesCheck"), Qt::LeftButton, {},
                      QPoint(4, 4));
    click(sheet.get(), "finishButton");
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    QVERIFY(!sheet->isVisible());
    QCOMPARE(answerer.texts(), QStringList{"Sorted file was written to :\n" + dataPath("output/a.csv")});
    QCOMPARE(answerer.boxes[0].title, QString("Trellion"));
    QCOMPARE(ReadFile(dataPath("output/a.csv")), std::string("1;a\n2;b\n3;c\n"));
    // A successful run gives exit status 0. unusableOutputPathIsReportedPerFileAndKeepsTheJob
    // shows that 1 follows a run that wrote nothing because of errors.
    QCOMPARE(sheet->exitStatus(), 0);
    // "File Processed" holds the name just run, and "Num Files Saved" holds 5 because nothing was
    // seeded. No recent name was added, so the list stores nothing at index 1.
    QCOMPARE(settingsValue("File Processed"), input);
    QCOMPARE(settingsValue("Num Files Saved"), QString("5"));
    QCOMPARE(settingsValue("Last Script"), QString());
    QVERIFY(!QSettings("Brisbel", "Trellion").contains("Settings/File Processed1"));
  }

  void startPageChecksInOrder_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("buffer");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Rows that fail on two fields show which check comes first. In "range before name", an empty
    // name with buffer 1000 still reports the buffer. In "buffer before skip", the buffer wins
    // over a bad skip. "buffer 2^32" is one past the largest accepted value, 4294967295.
    const QString range = "Please enter an integer between 32000 and 4294967295.";
    const char* positive = "Please enter a positive integer.";
    const char* skipRange = "Please enter an integer between 0 and 1000.";
    DataRow("empty name", "", "1000000", "0", "5", "Please enter (or drop) a file name", "fileNameCombo");
    DataRow("range before name", "", "1000", "0", "5", range, "bufferSizeEdit");
    DataRow("buffer 0", "a.txt", "0", "0", "5", range, "bufferSizeEdit");
    DataRow("buffer 2^40", "a.txt", "1099511627776", "0", "5", range, "bufferSizeEdit");
    DataRow("buffer 2^32", "a.txt", "4294967296", "0", "5", range, "bufferSizeEdit");
    DataRow("buffer text", "a.txt", "lots", "0", "5", positive, "bufferSizeEdit");
    DataRow("buffer negative", "a.txt", "-5", "0", "5", positive, "bufferSizeEdit");
    DataRow("skip text", "a.txt", "32000", "x", "5", "Please enter an integer.", "skipEdit");
    DataRow("skip 1001", "a.txt", "32000", "1001", "5", skipRange, "skipEdit");
    DataRow("skip -1", "a.txt", "32000000", "-1", "5", skipRange, "skipEdit");
    DataRow("preview 4", "a.txt", "32000", "1000", "4", "Please enter an integer between 5 and 50.",
            "previewEdit");
    DataRow("buffer before skip", "a.txt", "31999", "x", "4", range, "bufferSizeEdit");
    // "<data>" is replaced by the data folder's path in the test body. The check is then about an
    // existing directory given as the file name.
    DataRow("directory", "<data>", "32000", "0", "5", "<data> is a directory.", "fileNameCombo");
  }
  void startPageChecksInOrder() {
    QFETCH(QString, file);
    QFETCH(QString, buffer);
    QFETCH(QString, skip);
    QFETCH(QString, preview);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // The placeholder is replaced in both the file and the expected message, so the directory's
    // real path is matched.
    file.replace("<data>", folders->data.path());
    message.replace("<data>", folders->data.path());
    auto sheet = openSheet();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), file, buffer, skip, preview);
    click(sheet.get(), "nextButton");
    // Each row expects exactly one Warning box whose text starts with the row's message. The sheet
    // must stay on page 0, with focus moved to the field named in the row.
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes[0].text.startsWith(message), qPrintable(answerer.boxes[0].text));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(sheet->GetActiveIndex(), 0);
    QCOMPARE(sheet->focusWidget(), Child<QWidget>(sheet.get(), qPrintable(focus)));
  }

  void acceptedBoundsLeaveThePage() {
    auto sheet = openSheet();
    ModalAnswerer answerer;
    // The buffer takes what the command line takes.
    setStartFields(sheet.get(), "a.txt", " 4294967295 ", "1000", "50");
    click(sheet.get(), "nextButton");
    QVERIFY(answerer.boxes.isEmpty());
    QCOMPARE(sheet->GetActiveIndex(), 1);
    // 4294967295 is the largest unsigned 32-bit value, so the buffer size must hold it without
    // wrapping.
    QCOMPARE(sheet->job().m_bufferSize, 4294967295u);
    QCOMPARE(sheet->job().m_skipLines, 1000);
    QCOMPARE(sheet->job().m_previewLines, 50);
  }

  // Back stores and checks like Next; a failed check keeps the user on the page.
  void backStoresAndValidates() {
    // The sheet is built without openSheet so that a page can be inserted before the first show.
    // Index 1 puts it between the start page and the last page.
    auto sheet = std::make_unique<CSortSheet>();
    keepStartAndFinish(sheet.get());
    auto* page = new CheckedPage;
    sheet->InsertPage(1, page);
    sheet->show();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), "a.txt");
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->GetActivePage(), page);
    page->edit->setText("bad");
    // Back runs the same save and check as Next. The failed check shows "bad value" and keeps the
    // page.
    click(sheet.get(), "backButton");
    QCOMPARE(answerer.texts(), QStringList{"bad value"});
    QCOMPARE(sheet->GetActivePage(), page);
    click(sheet.get(), "nextButton");
    // The second failure adds a second box, and the page is still active.
    QCOMPARE(answerer.boxes.size(), 2);
    QCOMPARE(sheet->GetActivePage(), page);
    page->edit->setText("good");
    click(sheet.get(), "backButton");
    // With a good value, Back leaves for page 0, and the value was saved to the page on the way.
    QCOMPARE(sheet->GetActiveIndex(), 0);
    QCOMPARE(page->value, std::string("good"));
    // The last page stores on Back too.
    click(sheet.get(), "nextButton");
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->finPage()));
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->setText("typed/");
    // Back stores the typed output path in the job, and the next Next shows it again unchanged.
    click(sheet.get(), "backButton");
    QCOMPARE(sheet->job().m_outputPath, std::string("typed/"));
    click(sheet.get(), "nextButton");
    QCOMPARE(Child<QLineEdit>(sheet.get(), "outputPathEdit")->text(), QString("typed/"));
  }

  // A cleared output path gets its default again on the way back to the last page.
  void clearedOutputPathGetsTheDefault() {
    QString input = WriteFile(dataPath("in/a.txt"), "x\n");
    auto sheet = openSheet();
    setStartFields(sheet.get(), dataPath("in/*.txt"));
    click(sheet.get(), "nextButton");
    QCOMPARE(Child<QLineEdit>(sheet.get(), "outputPathEdit")->text(), dataPath("output/"));
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->clear();
    click(sheet.get(), "backButton");
    click(sheet.get(), "nextButton");
    QCOMPARE(Child<QLineEdit>(sheet.get(), "outputPathEdit")->text(), dataPath("output/"));
  }

  void cancelWritesNothing_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("start page") << 0;
    QTest::newRow("last page") << 1;
  }
  void cancelWritesNothing() {
    QFETCH(int, page);
    // Seeding makes sure a settings file exists, so its bytes can be captured before and compared
    // after Cancel.
    seedSettings({{"File Processed1", "seeded.txt"}});
    std::string before = ReadFile(folders->home.settingsFile());
    QString input = WriteFile(dataPath("in/a.csv"), "b\na\n");
    auto sheet = openSheet();
    setStartFields(sheet.get(), input);
    // The last-page case passes Next, which stores the fields in the job. Cancel must still leave
    // the settings byte-identical and write no output.
    if (page == 1)
      click(sheet.get(), "nextButton");
    click(sheet.get(), "cancelButton");
    QCOMPARE(sheet->result(), int(QDialog::Rejected));
    QCOMPARE(ReadFile(folders->home.settingsFile()), before);
    QVERIFY(!QFile::exists(dataPath("output/a.csv")));
  }

  // "Num Files Saved" 1 and the list b, a: only b is saved, and the next start shows it and the
  // name that was processed.
  void recentNamesAreSavedUpToTheCount() {
    // Only one recent name may be saved. b was added after a, so b is on top and is the one saved,
    // as File Processed1. c, the name processed, goes to "File Processed", and the next start
    // shows c on top.
    seedSettings({{"Num Files Saved", 1}});
    // In a folder of their own: the run writes beside it, in the data folder's output/.
    QString a = WriteFile(dataPath("in/a.txt"), "a\n"), b = WriteFile(dataPath("in/b.txt"), "b\n");
    QString c = WriteFile(dataPath("in/c.txt"), "c\n");
    {
      // The sheet is destroyed at the end of this block, before the second sheet reads the
      // settings back.
      auto sheet = openSheet();
      ModalAnswerer answerer;
      auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
      combo->AddRecent(a);
      combo->AddRecent(b);
      QCOMPARE(comboItems(combo), (QStringList{b, a}));
      setStartFields(sheet.get(), c);
      click(sheet.get(), "nextButton");
      click(sheet.get(), "finishButton");
      QCOMPARE(sheet->result(), int(QDialog::Accepted));
    }
    QCOMPARE(settingsValue("File Processed1"), b);
    QVERIFY(!QSettings("Brisbel", "Trellion").contains("Settings/File Processed2"));
    QCOMPARE(settingsValue("File Processed"), c);
    QCOMPARE(settingsValue("Num Files Saved"), QString("1"));
    auto sheet = openSheet();
    auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    QCOMPARE(comboItems(combo), (QStringList{c, b}));
    QCOMPARE(combo->currentText(), c);
    QCOMPARE(sheet->job().m_fileSpec, PathToCore(c));
  }

  // Eight names are saved when the count says 8, but a start restores the first five, sorted.
  void aStartRestoresFiveNames() {
    // names[0] is h.txt, and the names are added from h down to a, then z. Newest first, the list
    // is z, a, b, c, d, e, f, g, h. Saving 8 stores z through g, so File Processed8 is g
    // (names[1]) and h falls off.
    seedSettings({{"Num Files Saved", 8}});
    QStringList names;
    for (char letter : QByteArray("hgfedcba"))
      names << dataPath("in/" + QString(letter) + ".txt");
    {
      auto sheet = openSheet();
      ModalAnswerer answerer;
      // Only h.txt, the name that is run, needs to exist on disk.
      WriteFile(names[0], "x\n");
      auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
      for (const QString& name : names)
        combo->AddRecent(name);
      combo->AddRecent(dataPath("in/z.txt"));
      setStartFields(sheet.get(), names[0]);
      click(sheet.get(), "nextButton");
      click(sheet.get(), "finishButton");
    }
    QCOMPARE(settingsValue("File Processed8"), names[1]);
    QVERIFY(!QSettings("Brisbel", "Trellion").contains("Settings/File Processed9"));
    auto sheet = openSheet();
    auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    // Saved order z, a, b, c, d, ...: the first five come back alphabetically, the processed name on top.
    QCOMPARE(comboItems(combo),
             (QStringList{names[0], dataPath("in/a.txt"), dataPath("in/b.txt"), dataPath("in/c.txt"),
                          dataPath("in/d.txt"), dataPath("in/z.txt")}));
  }

  // The last processed name selects its entry even when the case differs.
  void lastNameSelectsItsEntryIgnoringCase() {
    // Byte order would put "/data/B.txt" before "/data/a.txt", so the expected a, B order shows
    // that the sort ignores case. Index 1 (B.txt) matches "/DATA/b.TXT" only when case is ignored,
    // and the job keeps the stored spelling.
    seedSettings({{"File Processed1", "/data/B.txt"},
                  {"File Processed2", "/data/a.txt"},
                  {"File Processed", "/DATA/b.TXT"}});
    auto sheet = openSheet();
    auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    QCOMPARE(comboItems(combo), (QStringList{"/data/a.txt", "/data/B.txt"}));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(sheet->job().m_fileSpec, std::string("/DATA/b.TXT"));
  }

  void fileNameComboTakesDroppedFiles() {
    CFileNameCombo combo;
    combo.show();
    QString first = WriteFile(dataPath("one.txt"), "1"), second = WriteFile(dataPath("two.txt"), "2");
    QString third = WriteFile(dataPath("three.txt"), "3");
    // This entry differs from the first dropped file only in case.
    combo.AddRecent(dataPath("ONE.TXT"));
    combo.AddRecent(dataPath("other.txt"));
    auto drop = [&](const QStringList& files) {
      QMimeData mime;
      QList<QUrl> urls;
      for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
      mime.setUrls(urls);
      // A drop reaches the widget that accepted the drag's entry.
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      // The drag enter is sent before the drop, because a drop only reaches a widget that accepted
      // the drag's entry.
      QApplication::sendEvent(&combo, &enter);
      QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&combo, &event);
    };
    // Only the first of several dropped files is taken. It replaces the entry that differed only
    // in case and goes on top.
    drop({first, second, third});
    QCOMPARE(comboItems(&combo), (QStringList{first, dataPath("other.txt")}));
    QCOMPARE(combo.currentText(), first);
    // Dropping a directory or a missing file leaves the list and the current text as they were.
    // Adding an empty name adds nothing.
    drop({folders->data.path()});
    drop({dataPath("missing.txt")});
    QCOMPARE(comboItems(&combo), (QStringList{first, dataPath("other.txt")}));
    combo.AddRecent("");
    QCOMPARE(combo.count(), 2);
  }

  // The Encoding choice goes to the job and back, and the previews show the file's characters.
  void encodingChoiceReachesTheJobAndThePreview() {
    // The file holds the single byte 0xEB, which is not valid UTF-8 on its own. With Windows-1252
    // chosen, the preview holds the two-byte UTF-8 sequence C3 AB in its place.
    WriteFile(dataPath("in/a.txt"), "Zo\xEB;1\n");
    auto sheet = openSheet();
    QCOMPARE(Child<QLabel>(sheet.get(), "encodingLabel")->buddy(),
             Child<QWidget>(sheet.get(), "encodingCombo"));
    auto* combo = Child<QComboBox>(sheet.get(), "encodingCombo");
    QCOMPARE(combo->currentText(), QString("Automatic"));
    setStartFields(sheet.get(), dataPath("in/a.txt"));
    combo->setCurrentIndex(combo->findText("Windows-1252"));
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_encoding, std::string("Windows-1252"));
    // The delimiter is sniffed from the same file, and ';' is found.
    QCOMPARE(sheet->SniffDelimiter(PathToCore(dataPath("in/a.txt"))), ';');
    QCOMPARE(sheet->job().m_previewText, std::string("Zo\xC3\xAB;1\n"));
    click(sheet.get(), "backButton");
    QCOMPARE(combo->currentText(), QString("Windows-1252"));
    // Index 0, "Automatic", is stored in the job as an empty encoding.
    combo->setCurrentIndex(0);
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_encoding, std::string());
  }

  // A new file specification empties a default output definition and the file set; the same one
  // keeps them.
  void changedSpecificationClearsWhatDependsOnIt() {
    WriteFile(dataPath("in/a.txt"), "x\n");
    WriteFile(dataPath("in/b.csv"), "y\n");
    auto sheet = openSheet();
    setStartFields(sheet.get(), dataPath("in/*.txt"));
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_fileSet.fileCount(), 1);
    // Setting the output format equal to the default marks it as a default definition. A change of
    // specification then empties it.
    sheet->job().m_outputFormat = sheet->job().m_defaultOutputFormat = "<<1>>";
    click(sheet.get(), "backButton");
    // Back and Next with the same specification keep the format and the one file already
    // enumerated.
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<1>>"));
    QCOMPARE(sheet->job().m_fileSet.fileCount(), 1);
    click(sheet.get(), "backButton");
    // A new pattern empties both the default output format and the file set.
    Child<CFileNameCombo>(sheet.get(), "fileNameCombo")->setEditText(dataPath("in/*.csv"));
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_outputFormat, std::string());
    QCOMPARE(sheet->job().m_fileSet.fileCount(), 0); // enumerated again by the run
    std::string base;
    // PrepareFileSet enumerates the new pattern and returns its count of one. rewind is needed
    // before nextFile can return that file, b.csv.
    QCOMPARE(sheet->job().PrepareFileSet(base, nullptr), 1);
    sheet->job().m_fileSet.rewind();
    QCOMPARE(QString::fromStdString(sheet->job().m_fileSet.nextFile()), dataPath("in/b.csv"));
  }

  void loadScriptFillsThePage() {
    // The script uses CRLF line ends; aLoadedValueIsCheckedOnLeaving uses plain LF, so both ends
    // are loaded.
    QString script =
        WriteFile(dataPath("jobs/job.tsc"),
                  "[Action]\r\nOutput format=<<1>>\r\nFile Name=" + dataPath("in/*.csv").toStdString() +
                      "\r\nSearch Subdirectories=1\r\nSkip Lines=3\r\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    QStringList filters;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog || dialog->objectName() != "loadScriptDialog")
        return false;
      filters = dialog->nameFilters();
      dialog->selectFile(script);
      // accept is queued, so it runs once the dialog's event loop is going, after the selection is
      // set.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    click(sheet.get(), "loadScriptButton");
    QCOMPARE(filters, (QStringList{"Script Files (*.tsc)", "All Files (*)"}));
    QVERIFY(answerer.boxes.isEmpty());
    QCOMPARE(sheet->job().m_lastScript, PathToCore(script));
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<1>>"));
    auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    QCOMPARE(combo->currentText(), dataPath("in/*.csv"));
    // The loaded file name also goes on top of the recent names.
    QCOMPARE(combo->itemText(0), dataPath("in/*.csv"));
    QCOMPARE(Child<QLineEdit>(sheet.get(), "skipEdit")->text(), QString("3"));
    QVERIFY(Child<QCheckBox>(sheet.get(), "searchSubdirsCheck")->isChecked());
    // The loaded name is the stored one: leaving the page keeps the script's output format.
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<1>>"));
  }

  // A value the page refuses, loaded from a script, is caught when the page is left.
  void aLoadedValueIsCheckedOnLeaving() {
    // The script's skip of 5000 is above the start page's limit of 1000. Loading puts it in the
    // field without a check; only Next refuses it.
    QString script =
        WriteFile(dataPath("job.tsc"), "[Action]\nOutput format=\nFile Name=a.txt\nSkip Lines=5000\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog)
        return false;
      dialog->selectFile(script);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    click(sheet.get(), "loadScriptButton");
    QCOMPARE(Child<QLineEdit>(sheet.get(), "skipEdit")->text(), QString("5000"));
    click(sheet.get(), "nextButton");
    QCOMPARE(answerer.texts(), QStringList{"Please enter an integer between 0 and 1000."});
    QCOMPARE(sheet->GetActiveIndex(), 0);
  }

  // "..." picks the input file: the same file as typed changes nothing; another one replaces the
  // specification, goes on top of the recent names and empties a default output definition.
  void browseForTheInput() {
    QString first = WriteFile(dataPath("in/first.csv"), "x\n");
    QString second = WriteFile(dataPath("in/second.csv"), "y\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    QString pick, openedIn;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog || dialog->objectName() != "browseDialog")
        return false;
      // The folder the dialog opens in is recorded, to show that it starts in the typed file's
      // folder.
      openedIn = dialog->directory().absolutePath();
      dialog->selectFile(pick);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    setStartFields(sheet.get(), first);
    click(sheet.get(), "nextButton");
    // Marks the output format as the default, so it can be seen whether a browse empties it.
    sheet->job().m_outputFormat = sheet->job().m_defaultOutputFormat = "<<1>>";
    click(sheet.get(), "backButton");
    pick = first;
    // Picking the same file as the one typed leaves the default output format in place.
    click(sheet.get(), "browseButton");
    QCOMPARE(openedIn, dataPath("in"));
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<1>>"));
    click(sheet.get(), "backButton");
    pick = second;
    // Picking another file replaces the specification, empties the default output format and puts
    // the new name above the old one.
    click(sheet.get(), "browseButton");
    QCOMPARE(sheet->job().m_fileSpec, PathToCore(second));
    QCOMPARE(sheet->job().m_outputFormat, std::string());
    QCOMPARE(comboItems(Child<CFileNameCombo>(sheet.get(), "fileNameCombo")), (QStringList{second, first}));
    QVERIFY(answerer.boxes.isEmpty());
  }

  void aScriptThatDoesNotLoadChangesNothing_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    DataRow("no section", "Output format=x\n", "no \"[Action]\" section");
    DataRow("empty", "", "the file is empty");
    DataRow("missing", "<missing>", "cannot be read");
  }
  void aScriptThatDoesNotLoadChangesNothing() {
    QFETCH(QString, content);
    QFETCH(QString, reason);
    QString script = dataPath("bad.tsc");
    // For the "<missing>" row no file is written, so the path names nothing on disk.
    if (content != "<missing>")
      WriteFile(script, content.toStdString());
    auto sheet = openSheet();
    ModalAnswerer answerer;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog)
        return false;
      // A missing file cannot be picked; the dialog's own check is bypassed to reach the load.
      if (content == "<missing>")
        dialog->setFileMode(QFileDialog::AnyFile);
      dialog->selectFile(script);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    setStartFields(sheet.get(), "kept.txt", "1000000", "7");
    click(sheet.get(), "loadScriptButton");
    // Exactly one box names the script and the reason. The fields keep their earlier values, yet
    // m_lastScript still points at the script that failed to load.
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes[0].text.startsWith("The script " + script + " could not be loaded: " + reason),
             qPrintable(answerer.boxes[0].text));
    QCOMPARE(Child<CFileNameCombo>(sheet.get(), "fileNameCombo")->currentText(), QString("kept.txt"));
    QCOMPARE(Child<QLineEdit>(sheet.get(), "skipEdit")->text(), QString("7"));
    QCOMPARE(sheet->job().m_lastScript, PathToCore(script));
  }

  // Save Script: filter, initial folder and name from the last script, the overwrite question, and
  // the same bytes as the core writes.
  void saveScriptWritesTheJob() {
    QString input = WriteFile(dataPath("in/a.csv"), "x\n");
    auto sheet = openSheet();
    // With a last script set, the save dialog starts in its folder with its name preselected. Both
    // folders are created so that they exist on disk for the dialog.
    sheet->job().m_lastScript = PathToCore(dataPath("jobs/last.tsc"));
    QDir().mkpath(dataPath("jobs"));
    ModalAnswerer answerer;
    QString target = dataPath("saved/job.tsc");
    QDir().mkpath(dataPath("saved"));
    QString startFolder, startName;
    QStringList filters;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog || dialog->objectName() != "saveScriptDialog")
        return false;
      startFolder = dialog->directory().absolutePath();
      startName = dialog->selectedFiles().value(0);
      filters = dialog->nameFilters();
      dialog->selectFile(target);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    setStartFields(sheet.get(), input, "1000000", "2");
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->setText(dataPath("elsewhere/"));
    click(sheet.get(), "saveScriptButton");
    QCOMPARE(startFolder, dataPath("jobs"));
    QCOMPARE(startName, dataPath("jobs/last.tsc"));
    QCOMPARE(filters, (QStringList{"Script Files (*.tsc)", "All Files (*)"}));
    // Saving a script also stores the typed output path in the job.
    QCOMPARE(sheet->job().m_outputPath, PathToCore(dataPath("elsewhere/")));
    SortJob same;
    // Only the JobFields part of the sheet's job is copied into a fresh SortJob. The core's
    // SaveScript output must then match the wizard's file byte for byte.
    static_cast<JobFields&>(same) = sheet->job();
    QVERIFY(SaveScript(same, PathToCore(dataPath("core.tsc"))).ok());
    QCOMPARE(ReadFile(target), ReadFile(dataPath("core.tsc")));
    // The output folder is kept, so that a /C run writes where the wizard did.
    QVERIFY(ReadFile(target).find("\r\nOutput Path=" + PathToCore(dataPath("elsewhere/")) + "\r\n") !=
            std::string::npos);
    // Saving a script leaves m_lastScript as it was.
    QCOMPARE(sheet->job().m_lastScript, PathToCore(dataPath("jobs/last.tsc")));
    // Saving over the file asks first.
    click(sheet.get(), "saveScriptButton");
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY2(answerer.boxes[0].text.contains("already exists"), qPrintable(answerer.boxes[0].text));
    QCOMPARE(ReadFile(target), ReadFile(dataPath("core.tsc")));
  }

  // The sheet's runs take the thread count the program was started with (TRELLION_PARALLEL):
  // one thread starts no other, more start some.
  void theRunsTakeTheThreadCountAskedFor() {
    // With one processor every run has one thread, so the two cases cannot be told apart.
    if (AvailableProcessors() < 2)
      QSKIP("one processor: every run has one thread");
    for (int i = 0; i < 12; ++i)
      WriteFile(dataPath(QString("in/f%1.csv").arg(i)), "b,2\na," + std::to_string(i) + "\n");
    for (unsigned threads : {1u, 2u}) {
      auto sheet = openSheet();
      // Sets the thread count the sheet's run will use, in place of the one the program was
      // started with.
      sheet->m_runThreads = RunThreads{threads};
      ModalAnswerer answerer;
      setStartFields(sheet.get(), dataPath("in/*.csv"));
      click(sheet.get(), "nextButton");
      setColumns(sheet.get());
      // The count of threads started is read before Finish. Afterwards it must have grown only for
      // more than one thread.
      const unsigned long before = QuietThreadsStarted();
      click(sheet.get(), "finishButton");
      QCOMPARE(answerer.summaries.size(), 1);
      QCOMPARE(answerer.summaries[0].written.size(), 12);
      QCOMPARE(QuietThreadsStarted() > before, threads > 1);
      // Removes the outputs so the next pass writes into an empty folder and meets no overwrite
      // question.
      QDir(dataPath("output")).removeRecursively();
    }
  }

  // While a run is in progress, neither Finish nor a second run starts, and the window stays.
  void aRunInProgressCannotStartAnother() {
    WriteFile(dataPath("in/a.csv"), "b,2\na,1\n");
    WriteFile(dataPath("in/b.csv"), "d,4\nc,3\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    // finished, ran and buttonsEnabled start at the opposite of the expected values, so the checks
    // pass only if the hook ran.
    bool finished = true, ran = true, closed = false, buttonsEnabled = true;
    // Tried while the run's progress window is up.
    answerer.onWindow = [&](QWidget* window) {
      if (!qobject_cast<CProgressDlg*>(window))
        return false;
      // Finish, a second RunJob and reject are all called while the run's progress window is up.
      // All are expected to refuse, with the sheet kept open and its Finish and Cancel buttons
      // disabled.
      finished = sheet->Finish();
      ran = sheet->RunJob();
      sheet->reject();
      closed = !sheet->isVisible();
      buttonsEnabled = Child<QPushButton>(sheet.get(), "finishButton")->isEnabled() ||
                       Child<QPushButton>(sheet.get(), "cancelButton")->isEnabled();
      return true;
    };
    setStartFields(sheet.get(), dataPath("in/*.csv"));
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    click(sheet.get(), "finishButton");
    QVERIFY(answerer.boxes.isEmpty());
    QCOMPARE(answerer.summaries.size(), 1);
    QCOMPARE(answerer.summaries[0].written,
             (QStringList{dataPath("output/a.csv"), dataPath("output/b.csv")}));
    QVERIFY(!finished);
    QVERIFY(!ran);
    QVERIFY(!closed);
    QVERIFY(!buttonsEnabled);
    // The run completes and the sheet is accepted despite the reject attempted during the run.
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
  }

  // A settings file that cannot be written is reported; the job still runs.
  void unwritableSettingsAreReported() {
    // A directory stands at the settings file's path, so writing the settings fails.
    QDir().mkpath(folders->home.settingsFile()); // a folder where the file should be
    QString input = WriteFile(dataPath("in/a.csv"), "x\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), input);
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    click(sheet.get(), "finishButton");
    // The settings failure is reported first, then the usual written-file message. The sheet is
    // still accepted.
    QCOMPARE(answerer.boxes.size(), 2);
    QVERIFY2(answerer.boxes[0].text.startsWith("The settings could not be saved to"),
             qPrintable(answerer.boxes[0].text));
    QVERIFY(answerer.boxes[1].text.startsWith("Sorted file was written to :"));
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
  }

  // An output folder that cannot be made is reported once per file, in the run's one summary.
  // A run that wrote nothing because of errors leaves the wizard open on its last page, the job
  // as it was, so that the output folder can be changed and the job run again.
  void unusableOutputPathIsReportedPerFileAndKeepsTheJob() {
    WriteFile(dataPath("in/a.csv"), "x\n");
    WriteFile(dataPath("in/b.csv"), "y\n");
    // "blocker" is a file, so no output folder can be made under it.
    WriteFile(dataPath("blocker"), "a file, not a folder");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), dataPath("in/*.csv"));
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->setText(dataPath("blocker/out"));
    click(sheet.get(), "finishButton");
    QVERIFY(answerer.boxes.isEmpty());
    QCOMPARE(answerer.summaries.size(), 1);
    QVERIFY(answerer.summaries[0].written.isEmpty());
    // One failure line per file, each naming the blocker. The summary's parent is the sheet.
    QCOMPARE(answerer.summaries[0].notWritten.size(), 2);
    for (const QString& line : answerer.summaries[0].notWritten) {
      // The message names the file that stands where a folder is needed.
      QVERIFY2(line.contains(dataPath("blocker")), qPrintable(line));
    }
    QCOMPARE(answerer.summaries[0].parent, sheet.get());
    // The sheet stays on its last page with the job unchanged and exit status 1.
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QCOMPARE(sheet->job().m_sortFormat, std::string("2AI;"));
    QCOMPARE(sheet->exitStatus(), 1);
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->setText(dataPath("out"));
    click(sheet.get(), "finishButton");
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    // The input line "x" has no column 2. With the format "<<2>>;<<1>>" it comes out as an empty
    // field, ";", then "x".
    QCOMPARE(ReadFile(dataPath("out/a.csv")), std::string(";x\n"));
    QCOMPARE(sheet->exitStatus(), 0);
  }

  // Without a sort key Finish asks whether the lines keep their input order: No stays, Yes runs,
  // and the question comes once.
  void finishWithoutASortKeyAsksOnce() {
    QString input = WriteFile(dataPath("in/a.csv"), "b\na\n");
    auto sheet = openSheet();
    ModalAnswerer answerer;
    setStartFields(sheet.get(), input);
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    sheet->job().m_sortFormat.clear();
    sheet->job().m_outputFormat = "<<1>>";
    // The first answer is No: the sheet stays open and no file is written. The second Finish asks
    // the same question again, then runs.
    answerer.answers << QMessageBox::No;
    click(sheet.get(), "finishButton");
    const QString question = "No sort column is given. Write the lines in their input order?";
    QCOMPARE(answerer.texts(), QStringList{question});
    QVERIFY(sheet->isVisible());
    QVERIFY(!QFile::exists(dataPath("output/a.csv")));
    click(sheet.get(), "finishButton");
    QCOMPARE(answerer.texts(),
             (QStringList{question, question, "Sorted file was written to :\n" + dataPath("output/a.csv")}));
    // With no sort key the lines keep their input order, "b" before "a".
    QCOMPARE(ReadFile(dataPath("output/a.csv")), std::string("b\na\n"));
  }

  // A cancelled run takes back the output folder it made for nothing.
  void cancelledRunLeavesNoNewFolder() {
    std::string lines;
    for (int i = 0; i < 60000; ++i)
      lines += std::to_string((i * 7919) % 60000) + "\n";
    QString input = WriteFile(dataPath("in/a.csv"), lines);
    auto sheet = openSheet();
    ModalAnswerer answerer;
    bool cancelled = false;
    cancelAtProgress(answerer, cancelled);
    // The buffer of 32000 is the start page's smallest accepted value, so sorting the 60000 lines
    // takes long enough for the cancel to arrive while the run is going.
    setStartFields(sheet.get(), input, "32000");
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    sheet->job().m_outputFormat = "<<1>>";
    // The output path is two levels that do not exist yet. After the cancel, even "new" must be
    // gone.
    Child<QLineEdit>(sheet.get(), "outputPathEdit")->setText(dataPath("new/out"));
    click(sheet.get(), "finishButton");
    QVERIFY(cancelled);
    QVERIFY(sheet->isVisible());
    QVERIFY(!QFileInfo::exists(dataPath("new")));
  }

  // Cancel in a run of several files stops it, and one window says so: no file's message before.
  void cancelledRunOfSeveralFilesSaysSoOnce() {
    std::string lines;
    for (int i = 0; i < 60000; ++i)
      lines += std::to_string((i * 7919) % 60000) + "\n";
    WriteFile(dataPath("in/a.csv"), lines);
    WriteFile(dataPath("in/b.csv"), lines);
    auto sheet = openSheet();
    ModalAnswerer answerer;
    bool cancelled = false;
    cancelAtProgress(answerer, cancelled);
    setStartFields(sheet.get(), dataPath("in/*.csv"), "32000");
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    sheet->job().m_outputFormat = "<<1>>";
    click(sheet.get(), "finishButton");
    QVERIFY(cancelled);
    QVERIFY(sheet->isVisible());
    // Nothing written: the plain message; something written: the summary, headed by it.
    QCOMPARE(answerer.boxes.size() + answerer.summaries.size(), 1);
    QString said = answerer.boxes.isEmpty() ? answerer.summaries[0].heading : answerer.boxes[0].text;
    QVERIFY2(said.startsWith("The run was cancelled. Files written before it stopped: "), qPrintable(said));
    QVERIFY(!QFileInfo::exists(dataPath("output/b.csv")));
  }

  void finishWithoutMatchingFilesStays() {
    QDir().mkpath(dataPath("in"));
    auto sheet = openSheet();
    ModalAnswerer answerer;
    // Only the folder exists, so the pattern matches nothing. Finish reports this and keeps the
    // last page usable.
    setStartFields(sheet.get(), dataPath("in/*.zzz"));
    click(sheet.get(), "nextButton");
    setColumns(sheet.get());
    click(sheet.get(), "finishButton");
    QCOMPARE(answerer.texts(), QStringList{"No files match '" + dataPath("in/*.zzz") + "'."});
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QVERIFY(Child<QPushButton>(sheet.get(), "finishButton")->isEnabled());
  }

  // A file name whose bytes are not UTF-8 goes back to the job unchanged.
  void fileNameBytesSurviveTheRoundTrip() {
    // The byte 0xE9 on its own is not valid UTF-8. The name is put in the job directly, and
    // showing page 0 loads it into the fields.
    std::string latin = folders->data.path().toStdString() + "/caf\xe9.txt";
    auto sheet = openSheet();
    sheet->job().m_fileSpec = latin;
    sheet->SetActivePage(0);
    // A valid buffer size lets Next pass, so the name is stored back into the job, where it must
    // equal the original bytes.
    Child<QLineEdit>(sheet.get(), "bufferSizeEdit")->setText("32000");
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->job().m_fileSpec, latin);
  }
};

// QTEST_MAIN creates the application object and runs each private slot as a test function. A slot
// with a _data twin runs once per data row.
QTEST_MAIN(SheetTest)
#include "sheet_test.moc"
