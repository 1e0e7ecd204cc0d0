// The wizard does what it shows: no job taken from a half-listed file set, values the user or a
// script set survive the page moves, and a run can be cancelled.
#include "engine/sort_job.h"
#include "grid/grid_ctrl.h"
#include "gui/gui_test_support.h"
#include "match/column_modify.h"
#include "wizard/delim_page.h"
#include "wizard/file_name_combo.h"
#include "wizard/fin_page.h"
#include "wizard/gui_app.h"
#include "wizard/gui_host.h"
#include "wizard/modify_column_dlg.h"
#include "wizard/out_page.h"
#include "wizard/progress_dlg.h"
#include "wizard/sort_page.h"
#include "wizard/sort_sheet.h"
#include "wizard/ui_text.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace trellion;
using namespace trellion::test;

class TrustTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;
  QString dataPath(const QString& name) const { return folders->dataPath(name); }

  static void click(QWidget* parent, const char* button) {
    QTest::mouseClick(Child<QAbstractButton>(parent, button), Qt::LeftButton);
  }

  static void next(CSortSheet* sheet) { click(sheet, "nextButton"); }
  static void back(CSortSheet* sheet) { click(sheet, "backButton"); }

  // A shown sheet on its first page.
  static std::unique_ptr<CSortSheet> openSheet() {
    auto sheet = std::make_unique<CSortSheet>();
    sheet->resize(760, 560);
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
      qWarning("sheet not exposed");
    return sheet;
  }
  static void typeFileName(CSortSheet* sheet, const QString& name) {
    Child<CFileNameCombo>(sheet, "fileNameCombo")->setEditText(name);
  }
  static QStringList listItems(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
      items << list->item(i)->text();
    return items;
  }

  // `count` comma-separated files spread over a few folders below in/.
  void writeTree(int count) {
    for (int i = 0; i < count; ++i)
      WriteFile(dataPath(QString("in/d%1/f%2.csv").arg(i % 7).arg(i, 4, 10, QChar('0'))),
                "b,2\na," + std::to_string(i) + "\n");
  }

  // A shown sheet on its first page, set to the files of writeTree and its subfolders, its host
  // pumping at every call so that events reach the walk at each entry.
  std::unique_ptr<CSortSheet> openOnTree() {
    auto sheet = std::make_unique<CSortSheet>();
    sheet->resize(760, 560);
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
      qWarning("sheet not exposed");
    Child<CFileNameCombo>(sheet.get(), "fileNameCombo")->setEditText(dataPath("in/*.csv"));
    Child<QCheckBox>(sheet.get(), "searchSubdirsCheck")->setChecked(true);
    sheet->m_host.setPumpInterval(0);
    return sheet;
  }

private Q_SLOTS:
  void init() { folders = std::make_unique<TestFolders>(); }
  void cleanup() { folders.reset(); }

  // Next, Back, Finish and Escape pressed while the input files are listed do nothing: the wizard
  // is busy (wait cursor, buttons disabled), and the column page shows the whole set, guessed.
  void clicksDuringTheListingAreIgnored() {
    writeTree(300);
    auto sheet = openOnTree();
    ModalAnswerer answerer;
    bool inside = false, busy = false, buttonsOff = false;
    QTimer::singleShot(0, sheet.get(), [&] {
      inside = sheet->isListing();
      busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      buttonsOff = !Child<QPushButton>(sheet.get(), "nextButton")->isEnabled() &&
                   !Child<QPushButton>(sheet.get(), "backButton")->isEnabled();
      for (int i = 0; i < 3; ++i)
        click(sheet.get(), "nextButton");
      QVERIFY(!sheet->Next());
      QVERIFY(!sheet->Back());
      QVERIFY(!sheet->Finish());
      QTest::keyClick(sheet.get(), Qt::Key_Escape);
    });
    click(sheet.get(), "nextButton");
    QVERIFY(inside);
    QVERIFY(busy);
    QVERIFY(buttonsOff);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QCOMPARE(sheet->m_fileSet.fileCount(), 300);
    QCOMPARE(sheet->m_delimiter, std::string(","));
    QCOMPARE(Child<QLineEdit>(sheet.get(), "delimiterEdit")->text(), QString(","));
    QVERIFY(Child<QPushButton>(sheet.get(), "nextButton")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(answerer.boxes.isEmpty());
  }

  // A long listing shows "Matching file names" with Cancel; Cancel stops it, the set stays empty
  // (never half listed) and the wizard stays on the page it was leaving, with nothing to say.
  void aLongListingCanBeCancelled() {
    writeTree(200);
    auto sheet = openOnTree();
    sheet->m_host.setListingDelay(0);
    ModalAnswerer answerer;
    QString shown;
    bool clicked = false;
    answerer.onWindow = [&](QWidget* window) {
      auto* progress = qobject_cast<CProgressDlg*>(window);
      if (!progress || clicked)
        return false;
      clicked = true;
      shown = Child<QLabel>(progress, "progressText")->text();
      click(progress, "cancelButton");
      return true;
    };
    click(sheet.get(), "nextButton");
    QTRY_VERIFY(!sheet->isListing());
    QVERIFY(clicked);
    QCOMPARE(shown, QString("Matching file names"));
    QCOMPARE(sheet->GetActiveIndex(), 0);
    QCOMPARE(sheet->m_fileSet.fileCount(), 0);
    QVERIFY(answerer.boxes.isEmpty());
    QVERIFY(!sheet->m_host.progressWindow());
    QVERIFY(Child<QPushButton>(sheet.get(), "nextButton")->isEnabled());

    // The next try lists the whole set.
    answerer.onWindow = nullptr;
    click(sheet.get(), "nextButton");
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QCOMPARE(sheet->m_fileSet.fileCount(), 200);
  }

  // A run whose listing is cancelled does not start: a cancelled run with no output.
  void aRunNeverStartsOnAHalfListedSet() {
    writeTree(200);
    auto sheet = openOnTree();
    sheet->m_fileSpec = PathToCore(dataPath("in/*.csv"));
    sheet->m_searchSubdirs = 1;
    sheet->m_delimiterText = sheet->m_delimiter = ",";
    sheet->m_outputFormat = "<<1>>";
    sheet->m_outputPath = PathToCore(dataPath("out/"));
    sheet->m_host.setListingDelay(0);
    ModalAnswerer answerer;
    answerer.onWindow = [&](QWidget* window) {
      auto* progress = qobject_cast<CProgressDlg*>(window);
      if (!progress)
        return false;
      click(progress, "cancelButton");
      return true;
    };
    RunSummary summary;
    QVERIFY(sheet->RunJob(&summary));
    QVERIFY(summary.cancelled);
    QCOMPARE(summary.written, 0);
    QCOMPARE(sheet->exitStatus(), 1);
    QCOMPARE(sheet->m_fileSet.fileCount(), 0);
    QVERIFY(!QFileInfo::exists(dataPath("out")));
    QVERIFY(!sheet->isRunning());
  }

  // A script without a "File Name" loaded first, the input typed after: the output page shows the
  // script's format, not a default. The same holds for a format edited on the output page, while
  // a default definition is rebuilt for the new input.
  void aScriptsOrEditedFormatSurvivesANewInput() {
    QString two = WriteFile(dataPath("in/two.csv"), "a,b\nc,d\n");
    QString three = WriteFile(dataPath("in/three.csv"), "a,b,c\n");
    QString script =
        WriteFile(dataPath("job.tsc"), "[Action]\r\nOutput format=<<2>>-<<1>>\r\nDelimiter=,\r\n");
    auto sheet = openSheet();
    QVERIFY(sheet->LoadScript(PathToCore(script)).ok());
    typeFileName(sheet.get(), two);
    for (int i = 0; i < 3; ++i)
      next(sheet.get());
    QCOMPARE(sheet->GetActiveIndex(), 3);
    QCOMPARE(sheet->m_outputFormat, std::string("<<2>>-<<1>>"));
    QCOMPARE(listItems(sheet->outPage()->itemList()), (QStringList{"Column 2(A)", "-", "Column 1(B)"}));

    // Back to the start with a default definition: a new input rebuilds it.
    sheet = openSheet();
    typeFileName(sheet.get(), two);
    for (int i = 0; i < 3; ++i)
      next(sheet.get());
    QCOMPARE(sheet->m_outputFormat, std::string("<<1>>,<<2>>"));
    for (int i = 0; i < 3; ++i)
      back(sheet.get());
    typeFileName(sheet.get(), three);
    for (int i = 0; i < 3; ++i)
      next(sheet.get());
    QCOMPARE(sheet->m_outputFormat, std::string("<<1>>,<<2>>,<<3>>"));

    // An edit on the output page stays through a change of input.
    Child<QRadioButton>(sheet->outPage(), "textRadio")->setChecked(true);
    Child<QLineEdit>(sheet->outPage(), "valueEdit")->setText("!");
    click(sheet->outPage(), "addButton");
    for (int i = 0; i < 3; ++i)
      back(sheet.get());
    typeFileName(sheet.get(), two);
    for (int i = 0; i < 3; ++i)
      next(sheet.get());
    QCOMPARE(sheet->m_outputFormat, std::string("<<1>>,<<2>>,<<3>>!"));
  }

  // The delimiter is guessed when there is none or the first input file changed; a delimiter the
  // user typed or a script gave stays through the page moves.
  void theDelimiterIsGuessedOnlyWhenThereIsCause() {
    QString commas = WriteFile(dataPath("in/commas.txt"), "a,b;c\nd,e;f\n");
    QString semis = WriteFile(dataPath("in/semis.txt"), "a;b;c\nd;e;f\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), commas);
    next(sheet.get());
    auto* edit = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    QCOMPARE(edit->text(), QString(","));
    edit->setText(";");
    next(sheet.get());
    back(sheet.get());
    QCOMPARE(edit->text(), QString(";"));
    QCOMPARE(sheet->m_delimiter, std::string(";"));
    QCOMPARE(sheet->m_columnCount, 2);

    // Another first input file: guessed again.
    back(sheet.get());
    typeFileName(sheet.get(), semis);
    next(sheet.get());
    QCOMPARE(sheet->m_delimiter, std::string(";"));
    back(sheet.get());
    typeFileName(sheet.get(), commas);
    next(sheet.get());
    QCOMPARE(edit->text(), QString(","));

    // A script's delimiter, the input chosen after loading it: kept.
    sheet = openSheet();
    QString script = WriteFile(dataPath("job.tsc"), "[Action]\r\nOutput format=<<1>>\r\nDelimiter=;\r\n");
    QVERIFY(sheet->LoadScript(PathToCore(script)).ok());
    typeFileName(sheet.get(), commas);
    next(sheet.get());
    edit = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    QCOMPARE(edit->text(), QString(";"));
    next(sheet.get());
    back(sheet.get());
    QCOMPARE(sheet->m_delimiter, std::string(";"));
  }

  // The run's Cancel: one closing message with the number of files written, the wizard enabled
  // and still open, exit status 1. The files the run wrote are there; no other output is.
  void cancelStopsTheRunAndSaysSo() {
    for (int i = 0; i < 3; ++i)
      WriteFile(dataPath(QString("in/f%1.csv").arg(i)), "b,2\na,1\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), dataPath("in/*.csv"));
    for (int i = 0; i < 4; ++i)
      next(sheet.get());
    QCOMPARE(sheet->GetActiveIndex(), 4);
    ModalAnswerer answerer;
    bool clicked = false;
    answerer.onWindow = [&](QWidget* window) {
      auto* progress = qobject_cast<CProgressDlg*>(window);
      if (!progress || clicked)
        return false;
      clicked = true;
      click(progress, "cancelButton");
      return true;
    };
    click(sheet.get(), "finishButton");
    QVERIFY(clicked);
    QVERIFY(sheet->isVisible());
    QVERIFY(!sheet->isRunning());
    QVERIFY(Child<QPushButton>(sheet.get(), "finishButton")->isEnabled());
    QVERIFY(sheet->finPage()->isEnabled());
    QCOMPARE(sheet->exitStatus(), 1);
    int written = static_cast<int>(QDir(dataPath("output")).entryList(QDir::Files).size());
    QStringList texts = answerer.texts();
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts.last(),
             QString("The run was cancelled. Files written before it stopped: %1").arg(written));
    QCOMPARE(texts.filter("cancelled").size(), 1);
    QCOMPARE(texts.filter("Sorted file was written").size(), written);
    QVERIFY(!sheet->m_host.cancelRequested());
  }

  // A run the core reports as cancelled (Cancel to "overwrite?") ends the same way; a /C run with
  // a display that was cancelled ends with status 1.
  void aCancelledCommandLineRunEndsWithStatus1() {
    WriteFile(dataPath("in/a.csv"), "b\na\n");
    WriteFile(dataPath("in/b.csv"), "d\nc\n");
    WriteFile(dataPath("output/a.csv"), "old\n");
    QString script = WriteFile(dataPath("job.tsc"), "[Action]\r\nOutput format=<<1>>\r\nFile Name=" +
                                                        dataPath("in/*.csv").toStdString() + "\r\n");
    CSortSheet sheet;
    ModalAnswerer answerer;
    answerer.answers = {QMessageBox::Cancel};
    StartRequest request;
    request.commandLine = true;
    request.scriptPath = PathToCore(script);
    int status = -1;
    QVERIFY(RunCommandLineJob(sheet, request, status));
    QCOMPARE(status, 1);
    QCOMPARE(answerer.texts().last(), QString("The run was cancelled. Files written before it stopped: 0"));
    QCOMPARE(ReadFile(dataPath("output/a.csv")), std::string("old\n"));
    QVERIFY(!QFileInfo::exists(dataPath("output/b.csv")));
  }

  // The column page refuses a delimiter of more than one byte, as the command line does.
  void aMultiByteDelimiterIsRefused() {
    QString input = WriteFile(dataPath("in.txt"), "a,b\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    next(sheet.get());
    ModalAnswerer answerer;
    auto* edit = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    edit->setText(QString::fromUtf8("\xc3\xa9"));
    next(sheet.get());
    QCOMPARE(answerer.texts(),
             QStringList{QString::fromUtf8("The column delimiter must be one byte (an ASCII "
                                           "character or an escape such as \\t): \xc3\xa9")});
    QCOMPARE(sheet->GetActiveIndex(), 1);
    QCOMPARE(sheet->m_delimiter, std::string(","));
    click(sheet->delimPage(), "previewButton");
    QCOMPARE(answerer.boxes.size(), 2);
    edit->setText("\\t");
    next(sheet.get());
    QCOMPARE(sheet->GetActiveIndex(), 2);
    QCOMPARE(sheet->m_delimiter, std::string("\t"));
  }

  // A search expression that does not compile is named on OK, and the dialog stays.
  void aSearchThatDoesNotCompileIsRefused() {
    OutputItem item(0, 0, "");
    CModifyColumnDlg dialog(&item, nullptr);
    dialog.show();
    ModalAnswerer answerer;
    Child<QLineEdit>(&dialog, "searchEdit")->setText("x[abc");
    click(&dialog, "okButton");
    QCOMPARE(
        answerer.texts(),
        QStringList{
            "The search expression does not compile: \"[abc\" has an opening bracket without its close."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(item.searchText, std::string());
    Child<QLineEdit>(&dialog, "searchEdit")->setText("x[abc]");
    click(&dialog, "okButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(item.expression);
  }

  // Column headings go on past ZZ: in the grid, the key list and the item list.
  void headingsGoOnPastZZ() {
    QStringList cells;
    for (int i = 1; i <= 2000; ++i)
      cells << QString::number(i);
    QString input = WriteFile(dataPath("wide.csv"), (cells.join(',') + "\n").toStdString());
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    next(sheet.get());
    CGridCtrl* grid = sheet->delimPage()->grid();
    QCOMPARE(ToQt(grid->GetItemText(0, 702)), QString("ZZ"));
    QCOMPARE(ToQt(grid->GetItemText(0, 703)), QString("AAA"));
    QCOMPARE(ToQt(grid->GetItemText(0, 2000)), QString("BXX"));
    next(sheet.get());
    Child<QLineEdit>(sheet->sortPage(), "columnEdit")->setText("703");
    click(sheet->sortPage(), "addButton");
    QCOMPARE(listItems(sheet->sortPage()->keyList()),
             QStringList{"Column 703(AAA) - descending, case-insensitive"});
    next(sheet.get());
    // Column items alternate with the delimiter's text items.
    QCOMPARE(sheet->outPage()->itemList()->item(2 * 702)->text(), QString("Column 703(AAA)"));
  }

  // A very long field does not push the other columns out of sight: automatic sizing stops at
  // the width the grid shows, and the title tip shows the rest.
  void aLongFieldLeavesEveryColumnOnScreen() {
    QString input = WriteFile(dataPath("long.csv"), "a," + std::string(3000, 'x') + ",c\nd,e,f\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    next(sheet.get());
    CGridCtrl* grid = sheet->delimPage()->grid();
    int shown = grid->viewport()->width();
    QVERIFY(shown > 100);
    for (int col = 1; col < grid->GetColumnCount(); ++col)
      QVERIFY2(grid->GetColumnWidth(col) <= shown, qPrintable(QString::number(col)));
    QVERIFY(grid->GetColumnWidth(1) < shown / 2); // short columns keep their own width
    QVERIFY(grid->GetColumnWidth(2) > shown / 2); // the long one as wide as the grid shows
  }

  // TAB and blank show as escapes the fields read back: the TAB text item in the list and the
  // Value field, a guessed blank delimiter in its box.
  void tabAndBlankAreVisible() {
    QString blanks = WriteFile(dataPath("blanks.txt"), "a b c d e f g\nh i j k l m n\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), blanks);
    next(sheet.get());
    auto* delimiter = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    QCOMPARE(delimiter->text(), QString("\\32"));
    QCOMPARE(sheet->m_delimiter, std::string(" "));
    next(sheet.get());
    QCOMPARE(sheet->m_delimiter, std::string(" ")); // read back
    next(sheet.get());
    COutPage* out = sheet->outPage();
    Child<QRadioButton>(out, "textRadio")->setChecked(true);
    Child<QLineEdit>(out, "valueEdit")->setText("\\t");
    click(out, "addButton");
    int last = out->itemList()->count() - 1;
    QCOMPARE(out->itemList()->item(last)->text(), QString("\\t"));
    QCOMPARE(Child<QLineEdit>(out, "valueEdit")->text(), QString("\\t"));
    QCOMPARE(sheet->m_workEngine.m_outputItems.back()->fillText, std::string("\t"));
    next(sheet.get());
    QVERIFY(QString::fromStdString(sheet->m_outputFormat).endsWith(">>\t"));
  }

  // A binary first file: the message names it, and the grid shows nothing, not a column of row
  // numbers.
  void aBinaryFileIsNamedAndLeavesAnEmptyGrid() {
    QString input = WriteFile(dataPath("bin.txt"), std::string("a,b\n\x01\x02\x03", 7));
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    ModalAnswerer answerer;
    next(sheet.get());
    QCOMPARE(answerer.texts(), QStringList{"Cannot process binary files\n" + input});
    QCOMPARE(sheet->delimPage()->grid()->GetColumnCount(), 0);
    // A good preview afterwards has its row numbers again.
    Child<QLineEdit>(sheet->delimPage(), "delimiterEdit")->setText(",");
    sheet->m_previewText = "a,b\n";
    click(sheet->delimPage(), "previewButton");
    CGridCtrl* grid = sheet->delimPage()->grid();
    QCOMPARE(grid->GetColumnCount(), 3);
    QCOMPARE(grid->GetFixedColumnCount(), 1);
    QCOMPARE(ToQt(grid->GetItemText(1, 0)), QString("01"));
  }

  // A binary input during a run: its message names it.
  void aBinaryInputOfARunIsNamed() {
    QString input = WriteFile(dataPath("in/bin.txt"), std::string("a,b\n\x01\x02\x03", 7));
    CGuiHost host;
    ModalAnswerer answerer;
    SortJob job;
    job.m_fileSpec = PathToCore(input);
    job.m_outputFormat = "<<1>>";
    job.Run(host);
    QVERIFY(!answerer.texts().filter("Cannot process binary files\n" + input).isEmpty());
  }

  // After "Invalid Column" on changing the entry, the controls show the entry now selected and
  // every button acts on it; on both pages.
  void listsDoNotStickAfterARefusedValue() {
    QString input = WriteFile(dataPath("in.csv"), "a,b,c\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    next(sheet.get());
    next(sheet.get());
    CSortPage* sort = sheet->sortPage();
    auto* column = Child<QLineEdit>(sort, "columnEdit");
    for (const char* n : {"2", "3"}) {
      column->setText(n);
      click(sort, "addButton");
    }
    ModalAnswerer answerer;
    column->setText("0");
    QListWidget* keys = sort->keyList();
    QTest::mouseClick(keys->viewport(), Qt::LeftButton, {}, keys->visualItemRect(keys->item(0)).center());
    QCOMPARE(answerer.texts(), QStringList{"Invalid Column\nEnter a column number from 1 to 2147483647."});
    QCOMPARE(keys->currentRow(), 0);
    QCOMPARE(column->text(), QString("2"));
    column->setText("99");
    click(sort, "applyButton");
    QCOMPARE(listItems(keys), (QStringList{"Column 99(CU) - descending, case-insensitive",
                                           "Column 3(C) - descending, case-insensitive"}));
    click(sort, "removeButton");
    QCOMPARE(listItems(keys), QStringList{"Column 3(C) - descending, case-insensitive"});

    next(sheet.get());
    COutPage* out = sheet->outPage();
    QListWidget* items = out->itemList();
    auto* value = Child<QLineEdit>(out, "valueEdit");
    items->setCurrentRow(4); // Column 3; the items between the columns are the commas
    value->setText("0");
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(items->item(0)).center());
    QCOMPARE(answerer.texts().size(), 2);
    QVERIFY(answerer.texts().last().startsWith("Invalid Column\nEnter a column number from 1 to "));
    QCOMPARE(items->currentRow(), 0);
    QCOMPARE(value->text(), QString("1"));
    value->setText("3");
    click(out, "applyButton");
    QCOMPARE(listItems(items).first(), QString("Column 3(A)"));
    click(out, "removeButton");
    QCOMPARE(listItems(items), (QStringList{",", "Column 2(A)", ",", "Column 3(B)"}));
  }

  // Tab and Shift+Tab leave a preview grid for the next and previous control; arrows move inside.
  void tabLeavesAPreviewGrid() {
    QStringList cells;
    for (int i = 1; i <= 300; ++i)
      cells << QString::number(i);
    QString input = WriteFile(dataPath("wide.csv"), (cells.join(',') + "\n").toStdString());
    auto sheet = openSheet();
    sheet->activateWindow();
    typeFileName(sheet.get(), input);
    next(sheet.get());
    CGridCtrl* grid = sheet->delimPage()->grid();
    grid->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(grid->hasFocus());
    grid->SetCurrentCell(GridCellPos(1, 1));
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(1, 2));
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QWidget>(sheet->delimPage(), "previewButton"));
  }

  // "/C /path/job.tsc" as one argument: the blanks after the switch are not part of the path.
  void aBlankAfterSlashCIsIgnored() {
    WriteFile(dataPath("in/a.csv"), "b\na\n");
    QString script =
        WriteFile(dataPath("job.tsc"), "[Action]\r\nOutput format=<<1>>\r\nSort format=1AS;\r\nFile Name=" +
                                           dataPath("in/*.csv").toStdString() + "\r\n");
    CSortSheet sheet;
    ModalAnswerer answerer;
    StartRequest request;
    request.commandLine = true;
    request.scriptPath = " " + PathToCore(script); // what /C" <path>" reads as
    int status = -1;
    QVERIFY(RunCommandLineJob(sheet, request, status));
    QCOMPARE(status, 0);
    QCOMPARE(ReadFile(dataPath("output/a.csv")), std::string("a\nb\n"));
  }

  // The file-name box is called by its label whatever name it holds; the name is its value.
  void theFileNameBoxKeepsItsLabelAsItsName() {
    auto sheet = openSheet();
    auto* combo = Child<CFileNameCombo>(sheet.get(), "fileNameCombo");
    combo->AddRecent(dataPath("recent.csv"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QString("File Name"));
    QCOMPARE(accessible->text(QAccessible::Value), dataPath("recent.csv"));
    QCOMPARE(accessible->role(), QAccessible::ComboBox);
    typeFileName(sheet.get(), "typed.txt");
    QCOMPARE(accessible->text(QAccessible::Name), QString("File Name"));
    QCOMPARE(accessible->text(QAccessible::Value), QString("typed.txt"));
  }

  // "Case Sensitive Search" in Modify Column works: the preview and the format carry it.
  void aCaseSensitiveSearchInTheWizard() {
    QString input = WriteFile(dataPath("in.csv"), "1,alpha\n2,Alpha\n");
    auto sheet = openSheet();
    typeFileName(sheet.get(), input);
    for (int i = 0; i < 3; ++i)
      next(sheet.get());
    COutPage* out = sheet->outPage();
    out->itemList()->setCurrentRow(2); // column 2, after the comma
    ModalAnswerer answerer;
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<CModifyColumnDlg*>(window);
      if (!dialog)
        return false;
      Child<QLineEdit>(dialog, "searchEdit")->setText("al");
      Child<QLineEdit>(dialog, "replaceEdit")->setText("XY");
      Child<QCheckBox>(dialog, "caseSensitiveSearchCheck")->setChecked(true);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    click(out, "modifyColumnButton");
    QTRY_VERIFY(out->previewText().find("XYpha") != std::string::npos);
    QCOMPARE(out->previewText(), std::string("1,XYpha\n2,\n"));
    next(sheet.get());
    QCOMPARE(sheet->m_outputFormat, std::string("<<1>>,<<2\tal\tXY\tC>>"));
  }

  // One job, three ways: built in the wizard from a loaded script, run by /C, and by the options
  // form, with a TAB delimiter and a case-sensitive search: the same bytes.
  void aWizardJobMatchesTheCommandLine() {
    QString input = WriteFile(dataPath("in/data.tsv"), "b\tAlpha\na\talpha\nc\tALPHA\nd\tvalpha\n");
    QString script = WriteFile(dataPath("job.tsc"), "[Action]\r\nOutput format=<<2\tal\tXY\tC>>-<<1>>\r\n"
                                                    "Sort format=1AS;\r\nDelimiter=\\t\r\n");
    QString output = dataPath("output/data.tsv");
    auto sheet = openSheet();
    QVERIFY(sheet->LoadScript(PathToCore(script)).ok());
    typeFileName(sheet.get(), input);
    for (int i = 0; i < 4; ++i)
      next(sheet.get());
    QCOMPARE(sheet->m_delimiter, std::string("\t"));
    ModalAnswerer answerer;
    click(sheet.get(), "finishButton");
    QCOMPARE(sheet->exitStatus(), 0);
    std::string wizard = ReadFile(output);
    QCOMPARE(wizard, std::string("XYpha-a\n-b\n-c\nvXYpha-d\n"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(name);
    environment.insert("HOME", folders->home.path());
    environment.insert("XDG_CONFIG_HOME", folders->home.path() + "/.config");
    auto run = [&](const QStringList& arguments) {
      QFile::remove(output);
      QProcess trellion;
      trellion.setProcessEnvironment(environment);
      trellion.start(TRELLION_EXE, arguments);
      if (!trellion.waitForFinished(60000) || trellion.exitCode() != 0)
        qWarning() << trellion.readAllStandardError();
      return ReadFile(output);
    };
    QCOMPARE(run({"/C" + script, "/F" + input}), wizard);
    QCOMPARE(run({"--script", script, "--files", input, "--output", dataPath("output"), "--overwrite"}),
             wizard);
  }
};

QTEST_MAIN(TrustTest)
#include "trust_test.moc"
