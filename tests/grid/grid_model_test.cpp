// The grid model on its own, without a window: counts, items, sizes, automatic sizing, selection
// bookkeeping and sorting.
#include "grid/cell_text.h"
#include "grid/grid_model.h"
#include "grid/win_mapping.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtTest>
#include <climits>
#include <random>

using namespace trellion;

// Registers GridCellPos with Qt's meta-type system so QTest data columns can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(GridCellPos)

namespace {

// A model of `rows` x `cols` whose cell (r, c) holds "r,c".
void Fill(CGridModel& model, int rows, int cols) {
  // Rows are set before columns. A failed QVERIFY here returns only from Fill, so the calling test
  // goes on and its own checks report what is wrong.
  QVERIFY(model.SetRowCount(rows));
  QVERIFY(model.SetColumnCount(cols));
  // Each cell gets a text naming its own position, so later checks can tell where a text came from
  // after resizing or failed calls.
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      model.SetItemText(r, c, std::to_string(r) + "," + std::to_string(c));
  }
}

} // namespace

class GridModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Test mode points the standard locations at test folders, so nothing the model stores lands in
  // the user's real ones.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Without a font the margin is 0 and the default row height 30. Once a font is set, the margin
  // becomes the advance of one space. A row is one line plus any positive leading plus two
  // margins: a 4 px space, 16 px line and 1 px leading give 16 + 1 + 8 = 25. A column is twelve
  // average characters plus two margins.
  void fontSetsMarginAndDefaultSizes() {
    CGridModel model;
    QCOMPARE(model.GetMargin(), 0);
    QCOMPARE(model.GetDefaultRowHeight(), 30);
    LogFont font = ToLogFont(QGuiApplication::font());
    // As fontsPerCell shows, a negative height becomes a pixel size of its magnitude, here 13 px.
    font.height = -13;
    model.SetFont(font);
    // The font is converted the same way the model converts it, so the metrics match what the
    // model measures.
    QFontMetrics metrics(ToQFont(font, QGuiApplication::font()));
    int margin = metrics.horizontalAdvance(' ');
    QVERIFY(margin > 0);
    QCOMPARE(model.GetMargin(), margin);
    // A negative leading is taken as 0, so it never shrinks the row.
    QCOMPARE(model.GetDefaultRowHeight(), metrics.height() + std::max(0, metrics.leading()) + 2 * margin);
    QCOMPARE(model.GetDefaultColumnWidth(), 12 * metrics.averageCharWidth() + 2 * margin);
  }

  // Growing the table copies each column's format from the row above. The right-aligned format in
  // column 1 reaches new row 3, while column 0 keeps format 0. New rows take the default height,
  // and a new column takes the default width, format 0 and empty texts.
  void newRowsAndColumnsTakeDefaultsAndTheFormatAbove() {
    CGridModel model;
    model.SetFont(ToLogFont(QGuiApplication::font()));
    QVERIFY(model.SetColumnCount(2));
    QVERIFY(model.SetRowCount(1));
    model.SetItemFormat(0, 1, DT_RIGHT | DT_SINGLELINE);
    QVERIFY(model.SetRowCount(4));
    QCOMPARE(model.GetItemFormat(3, 1), DT_RIGHT | DT_SINGLELINE);
    QCOMPARE(model.GetItemFormat(3, 0), 0u);
    QCOMPARE(model.GetRowHeight(3), model.GetDefaultRowHeight());
    QVERIFY(model.SetColumnCount(3));
    QCOMPARE(model.GetColumnWidth(2), model.GetDefaultColumnWidth());
    QCOMPARE(model.GetItemFormat(2, 2), 0u);
    QCOMPARE(model.GetItemText(3, 2), std::string());
  }

  // Each case gives the requested counts and the counts the model must end with. A refused request
  // leaves the earlier 3. In the last case 32768 rows of 3 columns are accepted, but 2048 columns
  // would make 32768 × 2048 = 67,108,864 cells, and the column count stays 3.
  void countsBadInput_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("expectRows");
    QTest::addColumn<int>("expectCols");
    QTest::newRow("negative rows") << -1 << 3 << 3 << 3;
    QTest::newRow("negative columns") << 3 << -5 << 3 << 3;
    QTest::newRow("INT_MIN") << INT_MIN << INT_MIN << 3 << 3;
    // INT_MAX rows are refused while the valid 4 columns are still applied, so one refusal does
    // not block the other call.
    QTest::newRow("INT_MAX rows") << INT_MAX << 4 << 3 << 4;
    QTest::newRow("INT_MAX columns") << 4 << INT_MAX << 4 << 3;
    QTest::newRow("too many cells") << (1 << 15) << (1 << 11) << (1 << 15) << 3;
  }
  // A setter must report success exactly when its value took effect. Cell (2,2) survives in every
  // case because no case leaves fewer than 3 rows and 3 columns. Fixed counts reject a negative
  // value and one beyond any sensible size, and the fixed count stays 0.
  void countsBadInput() {
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, expectRows);
    QFETCH(int, expectCols);
    CGridModel model;
    Fill(model, 3, 3);
    QCOMPARE(model.SetRowCount(rows), rows == expectRows);
    QCOMPARE(model.SetColumnCount(cols), cols == expectCols);
    QCOMPARE(model.GetRowCount(), expectRows);
    QCOMPARE(model.GetColumnCount(), expectCols);
    QCOMPARE(model.GetItemText(2, 2), std::string("2,2"));
    QVERIFY(!model.SetFixedRowCount(-1));
    QVERIFY(!model.SetFixedColumnCount(INT_MAX));
    QCOMPARE(model.GetFixedColumnCount(), 0);
  }

  // Fixed counts are tied to the table. Cutting the table to 2 rows pulls 3 fixed rows down to 2.
  // Asking for 8 fixed columns on a 5-column table grows the table to 8 columns. Setting 0 columns
  // brings the fixed count back to 0.
  void fixedCountsFollowTheTable() {
    CGridModel model;
    Fill(model, 5, 5);
    QVERIFY(model.SetFixedRowCount(3));
    QVERIFY(model.SetRowCount(2));
    QCOMPARE(model.GetFixedRowCount(), 2);
    QVERIFY(model.SetFixedColumnCount(8));
    QCOMPARE(model.GetColumnCount(), 8);
    QCOMPARE(model.GetFixedColumnCount(), 8);
    QVERIFY(model.SetColumnCount(0));
    QCOMPARE(model.GetFixedColumnCount(), 0);
  }

  // Focus is held both as the focus position and as a GCS_FOCUSED state flag on the cell. Removing
  // row 3 clears the focus to the empty GridCellPos(). Making columns 0 and 1 fixed does the same
  // for cell (2,1), and it also removes the cell's focus flag.
  void focusIsClearedWhenItsCellGoesOrBecomesFixed() {
    CGridModel model;
    Fill(model, 5, 5);
    model.SetFocusCell(GridCellPos(3, 3));
    QCOMPARE(model.GetItemState(3, 3), GCS_FOCUSED);
    QVERIFY(model.SetRowCount(4));
    QCOMPARE(model.GetFocusCell(), GridCellPos(3, 3));
    QVERIFY(model.SetRowCount(3));
    QCOMPARE(model.GetFocusCell(), GridCellPos());
    model.SetFocusCell(GridCellPos(2, 1));
    QVERIFY(model.SetFixedColumnCount(2));
    QCOMPARE(model.GetFocusCell(), GridCellPos());
    QCOMPARE(model.GetItemState(2, 1), 0u);
  }

  // Positions just outside a 3 x 2 table on each side, plus INT_MIN and INT_MAX, so bounds checks
  // are tested for off-by-one errors and for overflow.
  void positionsOutsideGiveNeutralValues_data() {
    QTest::addColumn<GridCellPos>("cell");
    QTest::newRow("row -1") << GridCellPos(-1, 0);
    QTest::newRow("column -1") << GridCellPos(0, -1);
    QTest::newRow("row = count") << GridCellPos(3, 0);
    QTest::newRow("column = count") << GridCellPos(0, 2);
    QTest::newRow("extremes") << GridCellPos(INT_MIN, INT_MAX);
  }
  // On a position outside the table, every setter returns false and leaves the model alone. Every
  // getter returns a neutral value: empty text, state 0, format 0, image -1, no font, an empty
  // size, no selection, and no focus.
  void positionsOutsideGiveNeutralValues() {
    QFETCH(GridCellPos, cell);
    CGridModel model;
    Fill(model, 3, 2);
    QVERIFY(!model.SetItemText(cell.row, cell.col, "x"));
    QCOMPARE(model.GetItemText(cell.row, cell.col), std::string());
    QVERIFY(!model.SetItemState(cell.row, cell.col, GCS_SELECTED));
    QCOMPARE(model.GetItemState(cell.row, cell.col), 0u);
    QCOMPARE(model.GetItemFormat(cell.row, cell.col), 0u);
    QCOMPARE(model.GetItemImage(cell.row, cell.col), -1);
    QVERIFY(model.GetItemFont(cell.row, cell.col) == nullptr);
    QVERIFY(!model.SetItemFont(cell.row, cell.col, LogFont{}));
    GridItemInfo info;
    info.row = cell.row;
    info.col = cell.col;
    info.mask = GIM_TEXT | GIM_STATE;
    QVERIFY(!model.SetItem(info));
    QVERIFY(!model.GetItem(info));
    QVERIFY(model.MeasureCell(cell.row, cell.col).isEmpty());
    QVERIFY(model.GetSelectedCells().empty());
    model.SetFocusCell(cell);
    QCOMPARE(model.GetFocusCell(), GridCellPos());
  }

  // SetItem writes only the fields named in the mask, so the text "ignored" never reaches the
  // cell. A full read returns defaults for fields never set: CLR_DEFAULT text colour, image -1,
  // and the model's font when the cell has none of its own.
  void itemsTransferOnlyTheMaskedFields() {
    CGridModel model;
    Fill(model, 2, 2);
    GridItemInfo info;
    info.row = 1;
    info.col = 1;
    info.mask = GIM_FORMAT | GIM_BKCOLOR | GIM_PARAM;
    info.text = "ignored";
    info.format = DT_CENTER;
    info.backColor = RGBColor(1, 2, 3);
    info.param = 77;
    QVERIFY(model.SetItem(info));
    QCOMPARE(model.GetItemText(1, 1), std::string("1,1"));
    GridItemInfo read;
    read.row = 1;
    read.col = 1;
    read.mask = GIM_TEXT | GIM_FORMAT | GIM_BKCOLOR | GIM_FGCOLOR | GIM_PARAM | GIM_IMAGE | GIM_FONT;
    QVERIFY(model.GetItem(read));
    QCOMPARE(read.text, std::string("1,1"));
    QCOMPARE(read.format, DT_CENTER);
    QCOMPARE(read.backColor, RGBColor(1, 2, 3));
    QCOMPARE(read.textColor, CLR_DEFAULT);
    QCOMPARE(read.param, 77u);
    QCOMPARE(read.image, -1);
    QVERIFY(read.font == model.GetLogFont());
  }

  // SetItemState updates the state flags and the selected-cell map together. SetItem with
  // GIM_STATE changes only the flags, so (1,1) reads as selected while the map stays empty. The
  // selected span is the bounding box of the map, given as (min row, min col, max row, max col):
  // (2,0) and (0,2) give (0,0,2,2). With nothing selected on this 3 x 3 table the span is the
  // inverted (3,3,-1,-1), which IsValid rejects.
  void setItemStateKeepsTheSelectedMapInStepAndSetItemDoesNot() {
    CGridModel model;
    Fill(model, 3, 3);
    GridItemInfo info;
    info.row = 1;
    info.col = 1;
    info.mask = GIM_STATE;
    info.state = GCS_SELECTED;
    QVERIFY(model.SetItem(info));
    QCOMPARE(model.GetItemState(1, 1), GCS_SELECTED);
    QVERIFY(model.GetSelectedCells().empty());
    QVERIFY(model.SetItemState(2, 0, GCS_SELECTED | GCS_READONLY));
    QVERIFY(model.SetItemState(0, 2, GCS_SELECTED));
    QCOMPARE(model.GetSelectedCells().size(), size_t(2));
    QCOMPARE(model.GetSelectedSpan(), GridCellSpan(0, 0, 2, 2));
    // Dropping GCS_SELECTED while keeping GCS_READONLY removes the cell from the map and leaves
    // the other flag in place.
    QVERIFY(model.SetItemState(2, 0, GCS_READONLY));
    QCOMPARE(model.GetSelectedCells().size(), size_t(1));
    // ClearCell empties the text and also removes the cell from the selection.
    model.ClearCell(0, 2);
    QVERIFY(model.GetSelectedCells().empty());
    QCOMPARE(model.GetItemText(0, 2), std::string());
    QCOMPARE(model.GetSelectedSpan(), GridCellSpan(3, 3, -1, -1));
    QVERIFY(!model.IsValid(model.GetSelectedSpan()));
  }

  // Rows 0 and 65536 once shared a key; both must be selectable at once.
  void selectedCellsFarApartNeverCollide() {
    CGridModel model;
    QVERIFY(model.SetColumnCount(2));
    // Gives 65538 rows, so row index 65537 exists and rows 0 and 65536 can be selected together.
    QVERIFY(model.SetRowCount(65537 + 1));
    QVERIFY(model.SetItemState(0, 0, GCS_SELECTED));
    QVERIFY(model.SetItemState(65536, 0, GCS_SELECTED));
    QVERIFY(model.SetItemState(1, 1, GCS_SELECTED));
    QVERIFY(model.SetItemState(65537, 1, GCS_SELECTED));
    QCOMPARE(model.GetSelectedCells().size(), size_t(4));
    QCOMPARE(model.GetSelectedSpan(), GridCellSpan(0, 0, 65537, 1));
    // If (0,0) and (65536,0) shared a key, deselecting (0,0) would also drop (65536,0), leaving 2
    // entries instead of 3.
    QVERIFY(model.SetItemState(0, 0, 0));
    QCOMPARE(model.GetSelectedCells().size(), size_t(3));
    QVERIFY(model.GetSelectedCells().count(CGridModel::CellKey(65536, 0)));
    // ClearSelectedCells returns the positions it deselected and also resets their state flags.
    std::vector<GridCellPos> cleared = model.ClearSelectedCells();
    QCOMPARE(cleared.size(), size_t(3));
    QCOMPARE(model.GetItemState(65536, 0), 0u);
  }

  // Heights are 10, 11, 12 and widths 100, 200, 300. The fixed height is row 0 = 10, and the fixed
  // width is columns 0 and 1 = 300. The totals are 33 and 600. A negative width and a row past the
  // end are refused, and getters give -1 outside. Two INT_MAX widths plus 200 would overflow, so
  // the total width stops at INT_MAX. An empty model gives 0.
  void sizes() {
    CGridModel model;
    Fill(model, 3, 3);
    QVERIFY(model.SetFixedRowCount(1));
    QVERIFY(model.SetFixedColumnCount(2));
    for (int i = 0; i < 3; ++i) {
      QVERIFY(model.SetRowHeight(i, 10 + i));
      QVERIFY(model.SetColumnWidth(i, 100 * (i + 1)));
    }
    QCOMPARE(model.GetFixedRowHeight(), 10);
    QCOMPARE(model.GetFixedColumnWidth(), 300);
    QCOMPARE(model.GetTotalHeight(), 33);
    QCOMPARE(model.GetTotalWidth(), 600);
    QVERIFY(!model.SetColumnWidth(1, -1));
    QCOMPARE(model.GetColumnWidth(1), 200);
    QVERIFY(!model.SetRowHeight(3, 5));
    QCOMPARE(model.GetRowHeight(-1), -1);
    QCOMPARE(model.GetColumnWidth(3), -1);
    QVERIFY(model.SetColumnWidth(0, INT_MAX));
    QVERIFY(model.SetColumnWidth(2, INT_MAX));
    QCOMPARE(model.GetTotalWidth(), INT_MAX);
    CGridModel empty;
    QCOMPARE(empty.GetTotalWidth(), 0);
    QCOMPARE(empty.GetFixedRowHeight(), 0);
  }

  // AutoSize asks the given function for each cell's size and makes every column as wide as its
  // widest cell. Cells in the fixed row are measured semi-bold, so "Header" in row 0 comes out
  // wider than the same text in row 1. Each measured width is the text advance plus four margins.
  void autoSizeTakesTheWidestTextAndHeaderCellsMeasureSemiBold() {
    CGridModel model;
    model.SetFont(ToLogFont(QGuiApplication::font()));
    QVERIFY(model.SetRowCount(3));
    QVERIFY(model.SetColumnCount(2));
    QVERIFY(model.SetFixedRowCount(1));
    model.SetItemText(0, 1, "Header");
    model.SetItemText(1, 1, "Header");
    model.SetItemText(2, 1, "a much longer text");
    model.AutoSize([&](int r, int c) { return model.MeasureCell(r, c); });
    int margin = model.GetMargin();
    const QFontMetrics normal(model.GetFont());
    QFont semiBold = model.GetFont();
    semiBold.setWeight(QFont::DemiBold);
    const QFontMetrics bold(semiBold);
    QCOMPARE(model.MeasureCell(1, 1).width(), normal.horizontalAdvance("Header") + 4 * margin);
    QCOMPARE(model.MeasureCell(0, 1).width(), bold.horizontalAdvance("Header") + 4 * margin);
    QCOMPARE(model.GetColumnWidth(1), normal.horizontalAdvance("a much longer text") + 4 * margin);
    // An empty column is as wide as its margins; every row as high as a line and its margins.
    QCOMPARE(model.GetColumnWidth(0), 4 * margin);
    QCOMPARE(model.GetRowHeight(2), normal.height() + 2 * margin);
    // The column is shrunk to 1 px first, so the check shows AutoSizeColumn really sets the width
    // again.
    QVERIFY(model.SetColumnWidth(1, 1));
    QVERIFY(model.AutoSizeColumn(1, [&](int r, int c) { return model.MeasureCell(r, c); }));
    QCOMPARE(model.GetColumnWidth(1), normal.horizontalAdvance("a much longer text") + 4 * margin);
    // Column 2 and row -1 lie outside the table, so both autosize calls return false.
    QVERIFY(!model.AutoSizeColumn(2, [&](int r, int c) { return model.MeasureCell(r, c); }));
    QVERIFY(!model.AutoSizeRow(-1, [&](int r, int c) { return model.MeasureCell(r, c); }));
  }

  // Plain texts are measured from a table of advances; it must agree with laying the text out.
  void plainTextsMeasureAsLaidOut() {
    CGridModel model;
    model.SetFont(ToLogFont(QGuiApplication::font()));
    QVERIFY(model.SetRowCount(2));
    QVERIFY(model.SetColumnCount(1));
    QVERIFY(model.SetFixedRowCount(1));
    // The fixed texts include letter pairs that fonts often kern, an "ffi" that may form a
    // ligature, leading and trailing spaces, and punctuation.
    QStringList texts = {"AVATAR To WAVE", "office fifty ffi", "  spaced  ", "1234567890.,;:!?",
                         "~`@#$%^&*()_+-=[]{}|\\'\"<>/"};
    // A fixed seed of 7 keeps the 40 random texts the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
      QString text;
      // Each random text is 1 to 30 characters, each from 0x20 to 0x20 + 94, the printable ASCII
      // range.
      for (int n = int(random() % 30) + 1; n > 0; --n)
        text += QChar(char16_t(0x20 + random() % 95));
      texts << text;
    }
    const int margin = model.GetMargin();
    for (const QString& text : texts) {
      for (int row = 0; row < 2; ++row) {
        model.SetItemText(row, 0, text.toStdString());
        // The last argument is true only for fixed row 0, so each text is checked both in the
        // header font and in the plain font.
        int laidOut = QFontMetrics(model.GetItemQFont(row, 0, row == 0)).horizontalAdvance(text);
        QCOMPARE(model.MeasureCell(row, 0).width() - 4 * margin, laidOut);
      }
    }
  }

  // With no rows there is no cell to measure, and every column ends at width 0.
  void autoSizeWithoutRowsLeavesColumnsZeroWide() {
    CGridModel model;
    QVERIFY(model.SetColumnCount(3));
    model.AutoSize([&](int r, int c) { return model.MeasureCell(r, c); });
    for (int c = 0; c < 3; ++c)
      QCOMPARE(model.GetColumnWidth(c), 0);
  }

  // A text of 1 << 20 = 1,048,576 bytes with one invalid byte is stored byte for byte. Its width
  // is large but still below INT_MAX.
  void megabyteAndInvalidTextsAreKeptAndMeasured() {
    CGridModel model;
    Fill(model, 2, 2);
    std::string huge(1 << 20, 'x');
    huge[5] = char(0xFF);
    QVERIFY(model.SetItemText(1, 1, huge));
    QCOMPARE(model.GetItemText(1, 1), huge);
    QSize extent = model.MeasureCell(1, 1);
    QVERIFY(extent.width() > 1000);
    QVERIFY(extent.width() < INT_MAX);
    // A short invalid text still measures wider than its four margins, so it takes some room.
    model.SetItemText(0, 0, std::string("\xC3\x28\x80", 3));
    QVERIFY(model.MeasureCell(0, 0).width() > 4 * model.GetMargin());
  }

  // A cell with its own font reports that font, and other cells report the model's font. The
  // conversion turns a height of -40 into a 40 px pixel size and keeps the italic flag. A later
  // SetFont replaces the cell's own font too: (1,0) then reports `other`.
  void fontsPerCell() {
    CGridModel model;
    Fill(model, 2, 2);
    LogFont big = model.GetLogFont();
    big.height = -40;
    big.italic = true;
    QVERIFY(model.SetItemFont(1, 0, big));
    QVERIFY(*model.GetItemFont(1, 0) == big);
    QVERIFY(*model.GetItemFont(1, 1) == model.GetLogFont());
    QCOMPARE(model.GetItemQFont(1, 0).pixelSize(), 40);
    QVERIFY(model.GetItemQFont(1, 0).italic());
    LogFont other = model.GetLogFont();
    other.height = -9;
    model.SetFont(other);
    QVERIFY(*model.GetItemFont(1, 0) == other);
  }

  // The sort compares bytes, so "B" (0x42) < "a" < "b" < the two-byte text whose first byte is
  // 0xC3. Fixed row 0 "head" stays in place. The two "b" rows keep their original order 1 then 5
  // in both directions. Heights move with their rows: "B" carries 13 from row 3 to row 1. Sorting
  // clears the selection, the focus and their state flags.
  void sortRowsByTextMovesWholeRowsByteWise() {
    CGridModel model;
    QVERIFY(model.SetColumnCount(2));
    QVERIFY(model.SetRowCount(6));
    QVERIFY(model.SetFixedRowCount(1));
    const char* texts[] = {"head", "b", "\xC3\xA9", "B", "a", "b"};
    for (int r = 0; r < 6; ++r) {
      model.SetItemText(r, 0, texts[r]);
      model.SetItemText(r, 1, std::to_string(r));
      model.SetRowHeight(r, 10 + r);
    }
    model.SetItemState(2, 1, GCS_SELECTED);
    model.SetFocusCell(GridCellPos(3, 1));
    QVERIFY(model.SortRowsByText(0, true));
    QStringList order;
    for (int r = 0; r < 6; ++r)
      order << QString::fromStdString(model.GetItemText(r, 0) + "/" + model.GetItemText(r, 1));
    QCOMPARE(order, QStringList({"head/0", "B/3", "a/4", "b/1", "b/5", "\xC3\xA9/2"}));
    QCOMPARE(model.GetRowHeight(1), 13);
    QCOMPARE(model.GetRowHeight(5), 12);
    QVERIFY(model.GetSelectedCells().empty());
    QCOMPARE(model.GetFocusCell(), GridCellPos());
    for (int r = 0; r < 6; ++r)
      QCOMPARE(model.GetItemState(r, 1), 0u);
    // In descending order the two "b" rows still come 1 before 5, in rows 2 and 3, so equal keys
    // keep their order.
    QVERIFY(model.SortRowsByText(0, false));
    QCOMPARE(model.GetItemText(1, 0), std::string("\xC3\xA9"));
    QCOMPARE(model.GetItemText(2, 1), std::string("1"));
    QCOMPARE(model.GetItemText(3, 1), std::string("5"));
    QCOMPARE(model.GetItemText(5, 0), std::string("B"));
    QCOMPARE(model.GetItemText(0, 0), std::string("head"));
  }

  // Column 2 (equal to the count) and -1 are refused. With one fixed row out of two, only one row
  // is left to sort, and that is refused too. None of the refused sorts touches the selection.
  void sortRowsByTextRefusesBadColumnsAndShortTables() {
    CGridModel model;
    Fill(model, 2, 2);
    model.SetItemState(0, 0, GCS_SELECTED);
    QVERIFY(!model.SortRowsByText(2, true));
    QVERIFY(!model.SortRowsByText(-1, true));
    QVERIFY(model.SetFixedRowCount(1));
    QVERIFY(!model.SortRowsByText(0, true));
    QCOMPARE(model.GetSelectedCells().size(), size_t(1));
  }

  // Sorted, reversed and all-equal columns of many rows: a recursive or quadratic sort would
  // overflow the stack or never finish here.
  void sortRowsByTextOnLargeOrderedAndEqualColumns() {
    // Keys are zero-padded to eight digits, so byte order matches numeric order. Column 1 holds
    // one value for every row.
    const int rows = 300000;
    CGridModel model;
    QVERIFY(model.SetColumnCount(2));
    QVERIFY(model.SetRowCount(rows));
    for (int r = 0; r < rows; ++r) {
      char key[16];
      // Eight digits plus the terminating NUL fit in 16 bytes.
      std::snprintf(key, sizeof key, "%08d", r);
      model.SetItemText(r, 0, key);
      model.SetItemText(r, 1, "same");
    }
    // The rows start ascending, so this sorts already-ordered input into its reverse and puts
    // "00299999" first.
    QVERIFY(model.SortRowsByText(0, false));
    QCOMPARE(model.GetItemText(0, 0), std::string("00299999"));
    QVERIFY(model.SortRowsByText(0, true));
    QCOMPARE(model.GetItemText(rows - 1, 0), std::string("00299999"));
    // Every key in column 1 is equal, so the ascending order from the last sort stays as it is.
    QVERIFY(model.SortRowsByText(1, true));
    QCOMPARE(model.GetItemText(0, 0), std::string("00000000"));
    QCOMPARE(model.GetItemText(rows - 1, 0), std::string("00299999"));
  }
};

// QTEST_MAIN builds the application object and runs each private slot as a test. The moc include
// is needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(GridModelTest)
#include "grid_model_test.moc"
