// The column definition, sort column and output definition pages, driven as a user drives them.
#include "engine/preview.h"
#include "grid/grid_ctrl.h"
#include "gui/gui_test_support.h"
#include "wizard/delim_page.h"
#include "wizard/file_name_combo.h"
#include "wizard/fin_page.h"
#include "wizard/modify_column_dlg.h"
#include "wizard/out_page.h"
#include "wizard/sort_page.h"
#include "wizard/sort_sheet.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace trellion;
using namespace trellion::test;

namespace {
// Returns the list rows' texts, top to bottom.
QStringList listItems(QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i)
    items << list->item(i)->text();
  return items;
}

// The grid's row as texts, from column 1 on.
QStringList gridRow(CGridCtrl* grid, int row) {
  // Column 0 holds the row labels ("01" for the first data row) and row 0 holds the column titles
  // ("A"), as guessesTheDelimiter checks.
  QStringList cells;
  for (int col = 1; col < grid->GetColumnCount(); ++col)
    cells << ToQt(grid->GetItemText(row, col));
  return cells;
}
} // namespace

class PagesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;

  QString dataPath(const QString& name) const { return folders->dataPath(name); }

  // Clicks a button; near its left end, where a check box or radio button has its box.
  static void click(QWidget* parent, const char* button) {
    // The button is found by object name. A push button is clicked at its centre; any other button
    // is clicked 6 pixels from its left edge, halfway down.
    auto* b = Child<QAbstractButton>(parent, button);
    QPoint at = b->inherits("QPushButton") ? b->rect().center() : QPoint(6, b->height() / 2);
    QTest::mouseClick(b, Qt::LeftButton, {}, at);
  }
  // Navigation goes through the sheet's own Next and Back buttons, so whatever a page does on
  // leaving runs as it would for a user.
  static void next(CSortSheet* sheet) { click(sheet, "nextButton"); }
  static void back(CSortSheet* sheet) { click(sheet, "backButton"); }

  // A shown sheet on the column definition page for `file` (a name or a mask).
  std::unique_ptr<CSortSheet> openAt(const QString& file, int skip = 0) {
    auto sheet = std::make_unique<CSortSheet>();
    sheet->resize(760, 560);
    sheet->show();
    if (!QTest::qWaitForWindowExposed(sheet.get()))
      qWarning("sheet not exposed");
    Child<CFileNameCombo>(sheet.get(), "fileNameCombo")->setEditText(file);
    Child<QLineEdit>(sheet.get(), "skipEdit")->setText(QString::number(skip));
    next(sheet.get());
    return sheet;
  }

  // Every label with a field and every button or box shown in `window` has a mnemonic of its
  // own: none missing, none shared. OK (Return), Cancel (Escape) and the "..." buttons have none.
  static void checkMnemonics(QWidget* window, const QString& where) {
    QMap<QString, QString> taken;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (!widget->isVisible())
        continue;
      QString text;
      if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
        text = label->text();
      else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text = button->text();
      else
        continue;
      if (text == "OK" || text == "Cancel" || text == "...")
        continue;
      QString key = QKeySequence::mnemonic(text).toString();
      QVERIFY2(!key.isEmpty(), qPrintable(where + ": no mnemonic in \"" + text + "\""));
      QVERIFY2(!taken.contains(key),
               qPrintable(where + ": " + key + " in \"" + text + "\" and \"" + taken.value(key) + "\""));
      taken.insert(key, text);
    }
  }

private Q_SLOTS:
  void init() { folders = std::make_unique<TestFolders>(); }
  void cleanup() { folders.reset(); }

  // Each row gives the file bytes, the delimiter the page shows in its edit, and the start of the
  // first grid row.
  void guessesTheDelimiter_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("firstRow");
    // The header line has two commas against one semicolon, and the data line two commas, so ','
    // wins.
    QTest::newRow("commas over semicolons")
        << QByteArray("name,age;x,city\nbo,3,paris\n") << "," << QStringList{"name", "age;x", "city"};
    // The tab delimiter is shown escaped, as a backslash and t.
    QTest::newRow("tab") << QByteArray("a\tb\tc\n1\t2\t3\n") << "\\t" << QStringList{"a", "b", "c"};
    // A single space in a single line is still taken as the delimiter, and it is shown in its
    // escaped numeric form.
    QTest::newRow("few blanks") << QByteArray("averyveryverylongword anotherveryverylongword\n") << "\\32"
                                << QStringList{"averyveryverylongword"};
    // The comma inside quotes does not split the field, and the quotes stay in the cell.
    QTest::newRow("quoted field") << QByteArray("\"a,b\",c\n") << "," << QStringList{"\"a,b\"", "c"};
    // The second value is written in single bytes rather than UTF-8, yet it must show the same
    // characters as the UTF-8 spelling in the first value.
    QTest::newRow("utf-8 and other bytes")
        << QByteArray("caf\xc3\xa9,\xe9t\xe9\n") << ","
        << QStringList{QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9")};
  }
  void guessesTheDelimiter() {
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(QStringList, firstRow);
    auto sheet = openAt(WriteFile(dataPath("in.txt"), content.toStdString()));
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->delimPage()));
    QCOMPARE(sheet->windowTitle(), QString("Trellion - Column definition"));
    QCOMPARE(Child<QLineEdit>(sheet->delimPage(), "delimiterEdit")->text(), shown);
    CGridCtrl* grid = sheet->delimPage()->grid();
    QCOMPARE(grid->accessibleName(), QString("Input preview"));
    QCOMPARE(gridRow(grid, 1).mid(0, firstRow.size()), firstRow);
    // The grid has six rows for each data row here, whether the file has one input line or two.
    QCOMPARE(grid->GetRowCount(), 6);
    QCOMPARE(ToQt(grid->GetItemText(1, 0)), QString("01"));
    QCOMPARE(ToQt(grid->GetItemText(0, 1)), QString("A"));
  }

  // ";" typed and previewed splits on ';'; coming back keeps it.
  void typedDelimiterAndTheGuessOnReturn() {
    // The file has both ',' and ';'. Typing ';' and pressing Preview re-splits it into two columns
    // and updates the job's column count before Next stores the delimiter.
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b;c\nd,e;f\n"));
    auto* edit = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    edit->setText(";");
    click(sheet->delimPage(), "previewButton");
    QCOMPARE(gridRow(sheet->delimPage()->grid(), 1), (QStringList{"a,b", "c"}));
    QCOMPARE(sheet->job().m_columnCount, 2);
    next(sheet.get());
    QCOMPARE(sheet->job().m_delimiter, std::string(";"));
    // Going back keeps the typed delimiter in the edit, the job and the preview instead of
    // guessing again.
    back(sheet.get());
    QCOMPARE(edit->text(), QString(";"));
    QCOMPARE(sheet->job().m_delimiter, std::string(";"));
    QCOMPARE(gridRow(sheet->delimPage()->grid(), 1), (QStringList{"a,b", "c"}));
  }

  // 680 comma-separated values give 681 grid columns, one of them for the row labels. Titles count
  // in letters: 26 single letters, then AA at 27; ZA is 26 × 26 + 1 = 677 and ZB is 678.
  void columnHeadings() {
    QStringList cells;
    for (int i = 1; i <= 680; ++i)
      cells << QString::number(i);
    auto sheet = openAt(WriteFile(dataPath("in.txt"), (cells.join(',') + "\n").toStdString()));
    CGridCtrl* grid = sheet->delimPage()->grid();
    QCOMPARE(grid->GetColumnCount(), 681);
    QCOMPARE(ToQt(grid->GetItemText(0, 27)), QString("AA"));
    QCOMPARE(ToQt(grid->GetItemText(0, 677)), QString("ZA"));
    QCOMPARE(ToQt(grid->GetItemText(0, 678)), QString("ZB"));
  }

  // With a header line the titles of every preview name the columns beside their letters.
  void headerLinesNameTheColumns() {
    // The sheet is opened by hand rather than with openAt so that the header count can be set
    // before Next.
    auto sheet = std::make_unique<CSortSheet>();
    sheet->resize(760, 560);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    Child<CFileNameCombo>(sheet.get(), "fileNameCombo")
        ->setEditText(WriteFile(dataPath("in.txt"), "name,price\npear,3\n"));
    // With one header line its values become the titles "A: name" and "B: price", on the column
    // definition, sort and output previews alike.
    Child<QLineEdit>(sheet.get(), "headerEdit")->setText("1");
    next(sheet.get());
    QCOMPARE(sheet->job().m_headerLines, 1);
    const QStringList titles{"A: name", "B: price"};
    QCOMPARE(gridRow(sheet->delimPage()->grid(), 0), titles);
    next(sheet.get());
    QCOMPARE(gridRow(sheet->sortPage()->grid(), 0), titles);
    next(sheet.get());
    QCOMPARE(gridRow(sheet->outPage()->grid(), 0), titles);
  }

  // Inputs that must not stall or break the page: each gives its message or an empty preview.
  void hostileInputs_data() {
    // Each row gives a file name or mask, its bytes, the start of the one expected message box
    // (empty for none), and the column count the job must end with.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("columns");
    // A mask that matches nothing has no file written; the page reports it and stays.
    QTest::newRow("no file") << "none/*.txt" << QByteArray() << "No files match" << 0;
    // The 7-byte array holds control bytes after the first line, so the file is refused as binary.
    QTest::newRow("binary") << "bin.txt" << QByteArray("a,b\n\x01\x02\x03", 7)
                            << "Cannot process binary files" << 0;
    QTest::newRow("empty") << "empty.txt" << QByteArray() << "" << 0;
    // A 10 MB line with no delimiter and no line end is one column, and the preview text must
    // still fit within kPreviewBytes.
    QTest::newRow("10 MB line") << "long.txt" << QByteArray(10 << 20, 'x') << "" << 1;
    // 9999 commas and then a line end give 10000 columns.
    QTest::newRow("10,000 columns") << "wide.txt" << QByteArray(9999, ',').append('\n') << "" << 10000;
  }
  void hostileInputs() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(int, columns);
    // Names containing '*' are masks, so no file is written for them.
    if (!name.contains('*'))
      WriteFile(dataPath(name), content.toStdString());
    ModalAnswerer answerer;
    auto sheet = openAt(dataPath(name));
    // Whatever the input, the sheet must remain on the column definition page after Next.
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->delimPage()));
    QCOMPARE(answerer.boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
      QVERIFY2(answerer.boxes[0].text.startsWith(message), qPrintable(answerer.boxes[0].text));
    QCOMPARE(sheet->job().m_columnCount, columns);
    QVERIFY(sheet->job().m_previewText.size() <= kPreviewBytes);
    // The page stays usable: an empty and a non-ASCII delimiter preview, and the next pages show.
    auto* edit = Child<QLineEdit>(sheet->delimPage(), "delimiterEdit");
    // Pressing Preview first with an empty delimiter and then with a two-byte UTF-8 one must
    // neither stall nor break the page.
    for (const QString& typed : {QString(), QString::fromUtf8("\xc3\xa9")}) {
      edit->setText(typed);
      click(sheet->delimPage(), "previewButton");
    }
    edit->setText(";"); // the two-byte delimiter was refused
    // Two more Next presses must reach the output definition page even when no columns were read.
    next(sheet.get());
    next(sheet.get());
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->outPage()));
  }

  // The sort page starts with column 0, descending and case-insensitive. Adding column 0 is
  // refused with the range message and adds nothing. Each key then reads as its column, A or D,
  // then I, so column 2 descending followed by column 1 ascending gives "2DI;1AI;".
  void sortKeys() {
    ModalAnswerer answerer;
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b,c\n"));
    next(sheet.get());
    CSortPage* page = sheet->sortPage();
    QCOMPARE(sheet->windowTitle(), QString("Trellion - Sort Column Definition"));
    auto* column = Child<QLineEdit>(page, "columnEdit");
    auto* ascending = Child<QCheckBox>(page, "ascendingCheck");
    QCOMPARE(column->text(), QString("0"));
    QVERIFY(!ascending->isChecked());
    QVERIFY(!Child<QCheckBox>(page, "caseSensitiveCheck")->isChecked());
    click(page, "addButton");
    QCOMPARE(answerer.texts(), QStringList{"Invalid Column\nEnter a column number from 1 to 2147483647."});
    QCOMPARE(page->keyList()->count(), 0);
    column->setText("2");
    click(page, "addButton");
    column->setText("1");
    ascending->setChecked(true);
    click(page, "addButton");
    QCOMPARE(listItems(page->keyList()), (QStringList{"Column 2(B) - descending, case-insensitive",
                                                      "Column 1(A) - ascending, case-insensitive"}));
    QCOMPARE(sheet->job().m_sortFormat, std::string("2DI;1AI;"));
    // The ends: Move Down on the last and Move Up on the first change nothing.
    click(page, "moveDownButton");
    QCOMPARE(sheet->job().m_sortFormat, std::string("2DI;1AI;"));
    // Selecting a row fills the fields with that key's values.
    page->keyList()->setCurrentRow(0);
    QCOMPARE(column->text(), QString("2"));
    click(page, "moveUpButton");
    QCOMPARE(sheet->job().m_sortFormat, std::string("2DI;1AI;"));
    // Move Down takes the values shown; a new value is applied to the key shown before.
    column->setText("3");
    page->keyList()->setCurrentRow(1);
    QCOMPARE(listItems(page->keyList()), (QStringList{"Column 3(C) - descending, case-insensitive",
                                                      "Column 1(A) - ascending, case-insensitive"}));
    click(page, "moveUpButton");
    QCOMPARE(listItems(page->keyList()), (QStringList{"Column 1(A) - ascending, case-insensitive",
                                                      "Column 3(C) - descending, case-insensitive"}));
    QCOMPARE(page->keyList()->currentRow(), 0);
    // Apply with column 0 gives the second message and leaves the keys as they were.
    column->setText("0");
    click(page, "applyButton");
    QCOMPARE(answerer.texts().size(), 2);
    next(sheet.get()); // leaving checks nothing and applies nothing
    QCOMPARE(sheet->job().m_sortFormat, std::string("1AI;3DI;"));
    back(sheet.get());
    // Two Remove clicks starting from row 1 leave no keys and an empty sort format.
    page->keyList()->setCurrentRow(1);
    click(page, "removeButton");
    click(page, "removeButton");
    QCOMPARE(page->keyList()->count(), 0);
    QCOMPARE(sheet->job().m_sortFormat, std::string());
    // The sort page's grid is the input preview, showing the file's one line.
    QCOMPARE(page->grid()->accessibleName(), QString("Input preview"));
    QCOMPARE(gridRow(page->grid(), 1), (QStringList{"a", "b", "c"}));
  }

  // Numeric and Ignore quotes belong to the key shown; Delete Duplicate Keys to the job, and it
  // needs a key that orders before the page can be left.
  void sortKeyLettersAndOneLinePerKey() {
    // Next with Delete Duplicate Keys checked and no key is refused with a message, and the sheet
    // stays on the page. Numeric adds N and Ignore quotes adds Q after the case letter, giving
    // "3DIN;1DIQ;".
    ModalAnswerer answerer;
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b,c\n"));
    next(sheet.get());
    CSortPage* page = sheet->sortPage();
    auto* column = Child<QLineEdit>(page, "columnEdit");
    auto* numeric = Child<QCheckBox>(page, "numericCheck");
    auto* quotes = Child<QCheckBox>(page, "ignoreQuotesCheck");
    auto* uniqueKey = Child<QCheckBox>(page, "deleteDuplicateKeysCheck");
    QVERIFY(!numeric->isChecked() && !quotes->isChecked() && !uniqueKey->isChecked());
    uniqueKey->setChecked(true);
    next(sheet.get());
    QCOMPARE(answerer.texts(),
             QStringList{
                 "Delete Duplicate Keys needs at least one sort key, and every key on a column from 1 up."});
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(page));
    column->setText("3");
    numeric->setChecked(true);
    click(page, "addButton");
    column->setText("1");
    numeric->setChecked(false);
    quotes->setChecked(true);
    click(page, "addButton");
    QCOMPARE(listItems(page->keyList()),
             (QStringList{"Column 3(C) - descending, case-insensitive, numeric",
                          "Column 1(A) - descending, case-insensitive, ignoring quotes"}));
    QCOMPARE(sheet->job().m_sortFormat, std::string("3DIN;1DIQ;"));
    // Selecting row 0 loads its check boxes, and Apply writes the added Q into that key only.
    page->keyList()->setCurrentRow(0);
    QVERIFY(numeric->isChecked() && !quotes->isChecked());
    quotes->setChecked(true);
    click(page, "applyButton");
    QCOMPARE(sheet->job().m_sortFormat, std::string("3DINQ;1DIQ;"));
    // With keys present, Next passes; the job records the setting as 1 and no new message appears.
    next(sheet.get());
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->outPage()));
    QCOMPARE(sheet->job().m_deleteDuplicateKeys, 1);
    QCOMPARE(answerer.texts().size(), 1);
  }

  // Return in the column number adds the key (and stays on the page); a column the preview does
  // not show is taken with a word; a click on a preview column fills in its number; number fields
  // take digits only as they are typed.
  void columnNumberReturnClickAndLimits() {
    // Add is the default button, so Return in the column field adds the key and the sheet stays at
    // index 2, the sort page. The field takes only the digit of the typed "2x".
    ModalAnswerer answerer;
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b,c\n"));
    next(sheet.get());
    CSortPage* page = sheet->sortPage();
    auto* column = Child<QLineEdit>(page, "columnEdit");
    column->setFocus();
    QTRY_VERIFY(column->hasFocus());
    QVERIFY(Child<QPushButton>(page, "addButton")->isDefault());
    column->clear();
    QTest::keyClicks(column, "2x");
    QCOMPARE(column->text(), QString("2"));
    QTest::keyClick(column, Qt::Key_Return);
    QCOMPARE(sheet->GetActiveIndex(), 2);
    QCOMPARE(listItems(page->keyList()), QStringList{"Column 2(B) - descending, case-insensitive"});
    QVERIFY(answerer.boxes.isEmpty());
    // Keypad Enter adds too. Column 9, beyond the preview's 3 columns, is still added, after an
    // informational box.
    column->setText("9");
    QTest::keyClick(column, Qt::Key_Enter);
    QCOMPARE(sheet->job().m_sortFormat, std::string("2DI;9DI;"));
    QCOMPARE(answerer.texts(),
             QStringList{"Column 9 is beyond the 3 columns the preview shows. The key is "
                         "added all the same: later lines or files may have more columns."});
    // A click in grid cell (1, 3), the third data column, must put 3 in the column field.
    CGridCtrl* grid = page->grid();
    QRect cell;
    QVERIFY(grid->GetCellBounds(1, 3, &cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(column->text(), QString("3"));
  }

  // A search that finds nothing empties the value: the output preview shows where, on red with a tip.
  void blankedValuesShowInThePreview() {
    // The first line's first value contains letters a to z and is not blanked. The expectations
    // show the second line's value has none, so the search +[a-z] finds nothing and that output
    // cell is empty.
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "Zo\xC3\xAB,1\n\xE6\x9D\x8E \xE6\x98\x8E,2\n"));
    // The format is set on the job before the pages are reached, so the output page builds its
    // items from it.
    sheet->job().m_outputFormat = "<<1\t+[a-z]\t%1>\t>>,<<2>>";
    next(sheet.get());
    next(sheet.get());
    COutPage* page = sheet->outPage();
    CGridCtrl* grid = page->grid();
    QCOMPARE(gridRow(grid, 2), (QStringList{"", "2"}));
    QVERIFY(page->IsBlankedCell(2, 1));
    QVERIFY(!page->IsBlankedCell(1, 1));
    QVERIFY(!page->IsBlankedCell(2, 2));
    // The blanked cell's background is the page's blanked colour, while the same column in row 1
    // is not.
    GridItemInfo info;
    info.row = 2;
    info.col = 1;
    info.mask = GIM_BKCOLOR;
    QVERIFY(grid->GetItem(info));
    QCOMPARE(info.backColor, COutPage::kBlankedCellColor);
    info.row = 1;
    QVERIFY(grid->GetItem(info));
    QVERIFY(info.backColor != COutPage::kBlankedCellColor);
    QRect cell;
    QVERIFY(grid->GetCellBounds(2, 1, &cell));
    // A tooltip event sent to the viewport at the cell's centre must bring up the explanation
    // text.
    QHelpEvent tip(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &tip);
    QTRY_COMPARE(QToolTip::text(), QString("no match: empty"));
    SavePicture(sheet.get(), "page_output_blanked");
  }

  // A replacement that names an item the search does not have is refused, naming both.
  void modifyColumnRefusesAMissingItem() {
    OutputItem item(0, 0, "");
    CModifyColumnDlg dialog(&item, nullptr);
    dialog.show();
    ModalAnswerer answerer;
    // The search "+[a-z]-?" has two countable items, so %5 in the replacement is refused. The
    // dialog stays open with focus back on the replacement field, and "%2 %1" is then accepted.
    Child<QLineEdit>(&dialog, "searchEdit")->setText("+[a-z]-?");
    Child<QLineEdit>(&dialog, "replaceEdit")->setText("%2 %5");
    click(&dialog, "okButton");
    QCOMPARE(answerer.texts(), QStringList{"The replacement refers to item 5, but the search counts only 2 "
                                           "items (?, runs, classes and groups)."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), Child<QLineEdit>(&dialog, "replaceEdit"));
    Child<QLineEdit>(&dialog, "replaceEdit")->setText("%2 %1");
    click(&dialog, "okButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }

  // A three-column file gets a default format of its three columns separated by commas. Each comma
  // is a text item in the list, and the letter in parentheses is the output column the item fills.
  void outputItems() {
    ModalAnswerer answerer;
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b,c\nd,e,f\n"));
    next(sheet.get());
    next(sheet.get());
    COutPage* page = sheet->outPage();
    QCOMPARE(sheet->windowTitle(), QString("Trellion - Output Definition"));
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<1>>,<<2>>,<<3>>"));
    QCOMPARE(listItems(page->itemList()),
             (QStringList{"Column 1(A)", ",", "Column 2(B)", ",", "Column 3(C)"}));
    QCOMPARE(page->grid()->accessibleName(), QString("Output preview"));
    // A text item "-" added and moved to the top; the column items keep their letters.
    click(page, "textRadio");
    Child<QLineEdit>(page, "valueEdit")->setText("-");
    click(page, "addButton");
    QVERIFY2(answerer.boxes.isEmpty(), qPrintable(answerer.texts().join('|')));
    QCOMPARE(page->itemList()->count(), 6);
    // Five Move Up clicks bring the new last item to the top. "-" has no comma after it, so it
    // joins the first output column as "-a".
    for (int i = 0; i < 5; ++i)
      click(page, "moveUpButton");
    QCOMPARE(listItems(page->itemList()),
             (QStringList{"-", "Column 1(A)", ",", "Column 2(B)", ",", "Column 3(C)"}));
    QCOMPARE(page->previewText(), std::string("-a,b,c\n-d,e,f\n"));
    QCOMPARE(gridRow(page->grid(), 1), (QStringList{"-a", "b", "c"}));
    // Modify Column on a text item does nothing.
    click(page, "modifyColumnButton");
    QVERIFY(answerer.boxes.isEmpty());
    // Four items: column 5 is refused, 4 is taken even with three input columns.
    page->itemList()->setCurrentRow(2);
    click(page, "removeButton");
    page->itemList()->setCurrentRow(3);
    click(page, "removeButton");
    QCOMPARE(page->itemList()->count(), 4);
    click(page, "columnRadio");
    // The column number is bounded by the item count, 4, not by the three input columns. 5 is
    // refused, and 4 is applied to the last item, which keeps letter C as the third output column.
    Child<QLineEdit>(page, "valueEdit")->setText("5");
    click(page, "applyButton");
    QCOMPARE(answerer.texts(), QStringList{"Invalid Column\nEnter a column number from 1 to 4."});
    Child<QLineEdit>(page, "valueEdit")->setText("4");
    click(page, "applyButton");
    QCOMPARE(listItems(page->itemList()).last(), QString("Column 4(C)"));
    // Leaving the page writes the format without separators, and the single refusal is still the
    // only box.
    next(sheet.get());
    QCOMPARE(sheet->job().m_outputFormat, std::string("-<<1>><<2>><<4>>"));
    QCOMPARE(answerer.boxes.size(), 1);
  }

  // Each row gives the width and fill texts, and the one message expected on OK, which is empty
  // when the dialog must accept.
  void modifyColumnChecks_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("message");
    QTest::newRow("width without fill") << "10"
                                        << ""
                                        << "Please enter a fill character or string";
    QTest::newRow("no width, no fill") << "0"
                                       << ""
                                       << "";
    QTest::newRow("not a number") << "x"
                                  << "*"
                                  << "Please enter an integer.";
    QTest::newRow("width and fill") << "6"
                                    << "*"
                                    << "";
    QTest::newRow("negative width") << "-5"
                                    << "F."
                                    << "Please enter an integer between 0 and 2147483647.";
  }
  void modifyColumnChecks() {
    QFETCH(QString, width);
    QFETCH(QString, fill);
    QFETCH(QString, message);
    OutputItem item(0, 0, "");
    CModifyColumnDlg dialog(&item, nullptr);
    dialog.show();
    ModalAnswerer answerer;
    Child<QLineEdit>(&dialog, "fillWidthEdit")->setText(width);
    Child<QLineEdit>(&dialog, "fillWithEdit")->setText(fill);
    Child<QLineEdit>(&dialog, "searchEdit")->setText("b");
    Child<QLineEdit>(&dialog, "replaceEdit")->setText("B");
    click(&dialog, "okButton");
    // On acceptance the item takes the width and search text and gets a compiled expression. On
    // refusal the item's search text is left untouched.
    if (message.isEmpty()) {
      QVERIFY(answerer.boxes.isEmpty());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(item.fillWidth, width.toInt());
      QCOMPARE(item.searchText, std::string("b"));
      QVERIFY(item.expression);
    } else {
      QCOMPARE(answerer.texts(), QStringList{message});
      QVERIFY(dialog.isVisible());
      QCOMPARE(item.searchText, std::string());
    }
  }

  void modifyColumnHelp() {
    OutputItem item(0, 0, "");
    CModifyColumnDlg dialog(&item, nullptr);
    dialog.show();
    // Help opens a child dialog named modifyColumnHelp while the Modify Column dialog stays open.
    // Its text must carry the format examples and the empty-on-no-match rule.
    click(&dialog, "helpButton");
    auto* help = dialog.findChild<QDialog*>("modifyColumnHelp");
    QVERIFY(help && help->isVisible());
    QString text = Child<QTextBrowser>(help, "helpText")->toPlainText();
    QVERIFY(text.contains("%3.%2.%1"));
    QVERIFY(text.contains("**07.03.2024"));
    QVERIFY(text.contains("A value in which the search finds nothing becomes empty."));
    SavePicture(help, "modify_column_help");
  }

  // A whole job through the five pages: header skipped, quotes, CR LF; a column modified; the
  // output preview is the run's output for the same lines.
  void wholeJobThroughTheWizard() {
    ModalAnswerer answerer;
    // The file has a header line skipped through openAt's skip count, a quoted field holding a
    // comma, a quoted plain field, and CR LF line ends.
    QString input =
        WriteFile(dataPath("in/people.csv"),
                  "name,city,age\r\n\"Smith, J\",Paris,7\r\nAdams,\"Oslo\",12\r\nBrown,Rome,3\r\n");
    auto sheet = openAt(input, 1);
    SavePicture(sheet.get(), "page_column_definition");
    next(sheet.get());
    CSortPage* sortPage = sheet->sortPage();
    // The job has one key, column 3 ascending.
    Child<QLineEdit>(sortPage, "columnEdit")->setText("3");
    Child<QCheckBox>(sortPage, "ascendingCheck")->setChecked(true);
    click(sortPage, "addButton");
    SavePicture(sheet.get(), "page_sort_columns");
    next(sheet.get());
    COutPage* outPage = sheet->outPage();
    // Column 3 filled on the left with zeros to 3, then moved before the name with a comma.
    outPage->itemList()->setCurrentRow(4);
    // Answers the Modify Column dialog when it opens: width 3, fill 0, filled on the left. The
    // accept is queued so it runs once the dialog's own loop is going, and returning false leaves
    // other windows to the answerer.
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<CModifyColumnDlg*>(window);
      if (!dialog)
        return false;
      SavePicture(dialog, "modify_column_dialog");
      Child<QLineEdit>(dialog, "fillWidthEdit")->setText("3");
      Child<QLineEdit>(dialog, "fillWithEdit")->setText("0");
      Child<QCheckBox>(dialog, "preFillCheck")->setChecked(true);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      return true;
    };
    click(outPage, "modifyColumnButton");
    // Four Move Up clicks bring Column 3 to the top. The ',' now at row 4 then needs three clicks
    // to sit after it, giving Column 3, ',', Column 1, ',', Column 2.
    for (int i = 0; i < 4; ++i)
      click(outPage, "moveUpButton");
    outPage->itemList()->setCurrentRow(4);
    for (int i = 0; i < 3; ++i)
      click(outPage, "moveUpButton");
    // Zero fill to width 3 turns 7, 12 and 3 into 007, 012 and 003, and the quotes stay as read.
    QCOMPARE(outPage->previewText(),
             std::string("007,\"Smith, J\",Paris\n012,Adams,\"Oslo\"\n003,Brown,Rome\n"));
    SavePicture(sheet.get(), "page_output_definition");
    next(sheet.get());
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<3W-3F0>>,<<1>>,<<2>>"));
    QCOMPARE(sheet->GetActivePage(), static_cast<CWizardPage*>(sheet->finPage()));
    // Finish runs the job; the written file keeps CR LF line ends and is in sorted order.
    click(sheet.get(), "finishButton");
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    std::string written = ReadFile(dataPath("output/people.csv"));
    QCOMPARE(written, std::string("003,Brown,Rome\r\n007,\"Smith, J\",Paris\r\n012,Adams,\"Oslo\"\r\n"));
    // The preview's lines are the run's lines.
    QStringList previewLines = ToQt(outPage->previewText()).split('\n', Qt::SkipEmptyParts);
    QStringList runLines = ToQt(written).split("\r\n", Qt::SkipEmptyParts);
    previewLines.sort();
    runLines.sort();
    QCOMPARE(previewLines, runLines);
  }

  // A script loaded on the first page reaches the later pages; its format stays for a new input.
  void scriptAndNewInput() {
    // The script names the input, the sort key 2AS and ';' as the delimiter.
    QString input = WriteFile(dataPath("in/a.csv"), "x;y\n");
    QString script = WriteFile(dataPath("job.tsc"),
                               "[Action]\r\nOutput format=<<2>>-<<1>>\r\nFile Name=" + input.toStdString() +
                                   "\r\nSort format=2AS;\r\nDelimiter=;\r\n");
    auto sheet = std::make_unique<CSortSheet>();
    sheet->show();
    // LoadScript fills the job directly, and SetActivePage(0) then lets the pages read it through
    // Next.
    QVERIFY(sheet->job().LoadScript(PathToCore(script)).ok());
    sheet->SetActivePage(0);
    next(sheet.get());
    next(sheet.get());
    QCOMPARE(listItems(sheet->sortPage()->keyList()), QStringList{"Column 2(B) - ascending, case-sensitive"});
    next(sheet.get());
    // The output list follows the script's format: column 2 fills output column A, "-" is a text
    // item, and column 1 fills B.
    QCOMPARE(listItems(sheet->outPage()->itemList()), (QStringList{"Column 2(A)", "-", "Column 1(B)"}));
    QCOMPARE(sheet->outPage()->previewText(), std::string("y-x\n"));
    // Three Back clicks return to the first page so a new file can be chosen.
    for (int i = 0; i < 3; ++i)
      back(sheet.get());
    Child<CFileNameCombo>(sheet.get(), "fileNameCombo")
        ->setEditText(WriteFile(dataPath("in/b.csv"), "p;q;r\n"));
    next(sheet.get());
    // A format that came from a script is not the default for the old input, so the new file keeps
    // it and the preview uses columns 2 and 1 of "p;q;r".
    QCOMPARE(sheet->job().m_outputFormat, std::string("<<2>>-<<1>>"));
    next(sheet.get());
    next(sheet.get());
    QCOMPARE(sheet->outPage()->previewText(), std::string("q-p\n"));
  }

  // Every control of the three pages has a name, an accessible name and a label leading to it.
  void controlsAreNamedAndLabelled() {
    // Skips widgets without Tab focus and those whose parent is a scroll area. Every other widget
    // needs an object name and an accessible name.
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b\n"));
    for (CWizardPage* page :
         {static_cast<CWizardPage*>(sheet->delimPage()), static_cast<CWizardPage*>(sheet->sortPage()),
          static_cast<CWizardPage*>(sheet->outPage())}) {
      for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) ||
            widget->parentWidget()->inherits("QAbstractScrollArea"))
          continue;
        QVERIFY2(!widget->objectName().isEmpty(), widget->metaObject()->className());
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
      }
    }
    // Three labels must lead to their fields through buddies.
    QCOMPARE(Child<QLabel>(sheet->delimPage(), "delimiterLabel")->buddy(),
             Child<QWidget>(sheet->delimPage(), "delimiterEdit"));
    QCOMPARE(Child<QLabel>(sheet->sortPage(), "sortColumnsLabel")->buddy(), sheet->sortPage()->keyList());
    QCOMPARE(Child<QLabel>(sheet->outPage(), "valueLabel")->buddy(),
             Child<QWidget>(sheet->outPage(), "valueEdit"));
  }
  void everyPageHasItsOwnMnemonics() {
    // Makes each of the five pages active in turn and checks its visible labels and buttons, then
    // does the same for the Modify Column dialog with a default item.
    auto sheet = openAt(WriteFile(dataPath("in.txt"), "a,b\n"));
    for (int page = 0; page < 5; ++page) {
      sheet->SetActivePage(page);
      QCOMPARE(sheet->GetActiveIndex(), page);
      checkMnemonics(sheet.get(), sheet->windowTitle());
    }
    OutputItem item;
    CModifyColumnDlg dialog(&item, sheet.get());
    dialog.show();
    checkMnemonics(&dialog, dialog.windowTitle());
  }
};

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
