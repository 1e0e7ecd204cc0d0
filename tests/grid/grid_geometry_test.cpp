// Where cells lie in the viewport: the top-left scroll cell, visible ranges, cell rectangles,
// hit-testing at the edges, and the scroll bar ranges, on a table of uneven sizes.
#include "grid/grid_geometry.h"

#include <QStandardPaths>
#include <QtTest>

using namespace trellion;

// Registers GridCellPos with the meta-type system, so that it can be a QTest data column read with
// QFETCH.
Q_DECLARE_METATYPE(GridCellPos)

namespace {

// Columns 30 (fixed), 40, 50, 60, 70; rows 20 (fixed), 25, 25, 30, 35, 40: a non-fixed area of
// 220 x 155 pixels.
void MakeTable(CGridModel& model) {
  model.SetRowCount(6);
  model.SetColumnCount(5);
  model.SetFixedRowCount(1);
  model.SetFixedColumnCount(1);
  // With these sizes, columns start at x 0, 30, 70, 120, 180 and end at 250, and rows start at y
  // 0, 20, 45, 70, 100, 135 and end at 175. The worked numbers below come from these.
  const int widths[] = {30, 40, 50, 60, 70};
  const int heights[] = {20, 25, 25, 30, 35, 40};
  for (int c = 0; c < 5; ++c)
    model.SetColumnWidth(c, widths[c]);
  for (int r = 0; r < 6; ++r)
    model.SetRowHeight(r, heights[r]);
}

} // namespace

// One model is built once, in initTestCase, and shared by every test. Each test makes a
// CGridGeometry from it with a scroll offset in pixels of the non-fixed area and a client size.
class GridGeometryTest : public QObject {
  Q_OBJECT
  CGridModel model;

private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    MakeTable(model);
  }

  // The top-left cell is the first one whose start is at or after the scroll. Non-fixed columns
  // start at 0, 40, 90, 150 and rows at 0, 25, 50, 80, 115. So a scroll of 10 gives (2, 2), a
  // scroll of exactly (40, 25) also gives (2, 2), and (41, 26) gives (3, 3). Scrolls past the end
  // stop at the last row and column; negative scrolls stop at the first.
  void topLeftScrollCell_data() {
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<GridCellPos>("topLeft");
    QTest::newRow("no scroll") << QPoint(0, 0) << GridCellPos(1, 1);
    QTest::newRow("inside the first row and column") << QPoint(10, 10) << GridCellPos(2, 2);
    QTest::newRow("exactly at a start") << QPoint(40, 25) << GridCellPos(2, 2);
    QTest::newRow("one past a start") << QPoint(41, 26) << GridCellPos(3, 3);
    QTest::newRow("far beyond: the last ones") << QPoint(100000, 100000) << GridCellPos(5, 4);
    QTest::newRow("negative") << QPoint(-5, -5) << GridCellPos(1, 1);
  }
  void topLeftScrollCell() {
    QFETCH(QPoint, scroll);
    QFETCH(GridCellPos, topLeft);
    QCOMPARE(CGridGeometry(model, scroll, QSize(150, 100)).GetTopLeftScrollCell(), topLeft);
  }

  void visibleAndUnobstructedRanges() {
    CGridGeometry geometry(model, QPoint(0, 0), QSize(150, 100));
    QRect covered;
    // In a 150 x 100 client column 3 spans x 120 to 179 and is cut, but still counts as visible.
    // The covered rectangle is clipped to the client.
    QCOMPARE(geometry.GetVisibleScrollRange(&covered), GridCellSpan(1, 1, 3, 3));
    QCOMPARE(covered, QRect(0, 0, 150, 100));
    // Column 3 is cut by the right edge; row 3 ends exactly at the bottom.
    QCOMPARE(geometry.GetUnobstructedScrollRange(), GridCellSpan(1, 1, 3, 2));
    // In a 1000 x 1000 client every cell is shown and whole; the covered rectangle is the 250 x
    // 175 table, not the client.
    CGridGeometry wide(model, QPoint(0, 0), QSize(1000, 1000));
    QCOMPARE(wide.GetVisibleScrollRange(&covered), GridCellSpan(1, 1, 5, 4));
    QCOMPARE(covered, QRect(0, 0, 250, 175));
    QCOMPARE(wide.GetUnobstructedScrollRange(), GridCellSpan(1, 1, 5, 4));
  }

  void cellBounds() {
    CGridGeometry geometry(model, QPoint(0, 0), QSize(150, 100));
    QRect rect;
    QVERIFY(geometry.GetCellBounds(0, 0, &rect));
    QCOMPARE(rect, QRect(0, 0, 30, 20));
    QVERIFY(geometry.GetCellBounds(1, 1, &rect));
    QCOMPARE(rect, QRect(30, 20, 40, 25));
    // (1, 1) spans x 30 to 69.
    QCOMPARE(rect.right(), 69); // the grid line's pixel column
    QVERIFY(geometry.GetCellBounds(3, 2, &rect));
    QCOMPARE(rect, QRect(70, 70, 50, 30));
    // Column 4 starts at x 180, right of the 150-pixel client, yet its bounds are still given.
    QVERIFY(geometry.GetCellBounds(0, 4, &rect));
    QCOMPARE(rect, QRect(180, 0, 70, 20));
    QVERIFY(!geometry.GetCellBounds(6, 0, &rect));
    QVERIFY(!geometry.GetCellBounds(0, -1, &rect));

    // With a scroll of (10, 10) the top-left cell is (2, 2). Row 1 and column 1 have no bounds
    // then, even in the fixed row or column, and (2, 2) is drawn right after the fixed cells at
    // (30, 20).
    CGridGeometry scrolled(model, QPoint(10, 10), QSize(150, 100));
    QVERIFY(!scrolled.GetCellBounds(1, 1, &rect));
    QVERIFY(!scrolled.GetCellBounds(0, 1, &rect));
    QVERIFY(!scrolled.GetCellBounds(1, 0, &rect));
    QVERIFY(scrolled.GetCellBounds(2, 2, &rect));
    QCOMPARE(rect, QRect(30, 20, 50, 25));
    QVERIFY(scrolled.GetCellBounds(2, 0, &rect));
    QCOMPARE(rect, QRect(0, 20, 30, 25));
    QVERIFY(scrolled.GetCellBounds(0, 0, &rect));
    QCOMPARE(rect, QRect(0, 0, 30, 20));
  }

  // Row 4 starts at y 100, exactly the client height, so it counts as not shown. With a vertical
  // scroll of 30 the top row is row 3 (rows start at 0, 25, 50), so row 1 is hidden.
  void cellShown() {
    CGridGeometry geometry(model, QPoint(0, 0), QSize(150, 100));
    QVERIFY(geometry.IsCellShown(1, 3));  // partly
    QVERIFY(!geometry.IsCellShown(1, 4)); // starts right of the edge
    QVERIFY(geometry.IsCellShown(3, 1));
    QVERIFY(!geometry.IsCellShown(4, 1)); // starts at the bottom edge
    QVERIFY(!geometry.IsCellShown(-1, 1));
    QVERIFY(!CGridGeometry(model, QPoint(0, 30), QSize(150, 100)).IsCellShown(1, 1));
  }

  // Points are in client coordinates. A point in a fixed row or column, when fixed cells are not
  // allowed, gives -1 only for that coordinate. The rows expect a point right of the last column
  // to get column 4, while a point below the last row gets row -1.
  void cellFromPoint_data() {
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("allowFixed");
    QTest::addColumn<GridCellPos>("cell");
    const QPoint none(0, 0);
    QTest::newRow("corner") << none << QPoint(0, 0) << true << GridCellPos(0, 0);
    QTest::newRow("corner's last pixel") << none << QPoint(29, 19) << true << GridCellPos(0, 0);
    QTest::newRow("first cell") << none << QPoint(30, 20) << true << GridCellPos(1, 1);
    QTest::newRow("first cell's last pixel") << none << QPoint(69, 44) << true << GridCellPos(1, 1);
    QTest::newRow("next cell") << none << QPoint(70, 45) << true << GridCellPos(2, 2);
    QTest::newRow("fixed, not allowed") << none << QPoint(10, 10) << false << GridCellPos(-1, -1);
    QTest::newRow("fixed column, not allowed") << none << QPoint(10, 50) << false << GridCellPos(2, -1);
    QTest::newRow("left of the grid") << none << QPoint(-1, 50) << true << GridCellPos(2, -1);
    QTest::newRow("above the grid") << none << QPoint(50, -1) << true << GridCellPos(-1, 1);
    QTest::newRow("right of the last column") << none << QPoint(1000, 50) << true << GridCellPos(2, 4);
    QTest::newRow("below the last row") << none << QPoint(50, 1000) << true << GridCellPos(-1, 1);
    QTest::newRow("last cell's last pixel") << none << QPoint(249, 174) << true << GridCellPos(5, 4);
    QTest::newRow("just past the last cell") << none << QPoint(250, 175) << true << GridCellPos(-1, 4);
    // Scrolled by (10, 10), the first pixel after the fixed area belongs to (2, 2), and the header
    // row above it reports column 2.
    QTest::newRow("scrolled inside a row") << QPoint(10, 10) << QPoint(30, 20) << true << GridCellPos(2, 2);
    QTest::newRow("scrolled, header row") << QPoint(10, 10) << QPoint(30, 5) << true << GridCellPos(0, 2);
  }
  void cellFromPoint() {
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, point);
    QFETCH(bool, allowFixed);
    QFETCH(GridCellPos, cell);
    QCOMPARE(CGridGeometry(model, scroll, QSize(150, 100)).GetCellFromPoint(point, allowFixed), cell);
  }

  // hMax and vMax are the non-fixed sizes less one (220 - 1, 155 - 1). The bar maxima are the
  // whole table less the client: 250 - 150 = 100 and 175 - 100 = 75. A table that fits, even
  // exactly, gives ranges of 0. A client of 40 or less wide holds the fixed column and less than
  // the 40 pixels of column 1, so no ranges are given, as for a zero or negative size.
  void scrollRanges_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("has");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<int>("hBar");
    QTest::addColumn<int>("vBar");
    QTest::newRow("smaller than the table") << QSize(150, 100) << true << 219 << 154 << 100 << 75;
    QTest::newRow("everything fits") << QSize(400, 300) << true << 0 << 0 << 0 << 0;
    QTest::newRow("exactly fits") << QSize(250, 175) << true << 0 << 0 << 0 << 0;
    QTest::newRow("one pixel short") << QSize(249, 174) << true << 219 << 154 << 1 << 1;
    QTest::newRow("only the fixed column") << QSize(30, 300) << false << 0 << 0 << 0 << 0;
    QTest::newRow("no whole cell") << QSize(40, 300) << false << 0 << 0 << 0 << 0;
    QTest::newRow("zero size") << QSize(0, 0) << false << 0 << 0 << 0 << 0;
    QTest::newRow("negative size") << QSize(-5, -5) << false << 0 << 0 << 0 << 0;
  }
  // QTEST compares against the named column of the current row, so hMax to vBar need no QFETCH;
  // they are read only when ranges exist.
  void scrollRanges() {
    QFETCH(QSize, client);
    QFETCH(bool, has);
    std::optional<GridScrollRanges> ranges = CGridGeometry(model, QPoint(0, 0), client).GetScrollRanges();
    QCOMPARE(ranges.has_value(), has);
    if (!has)
      return;
    QTEST(ranges->horizontalMax, "hMax");
    QTEST(ranges->verticalMax, "vMax");
    QTEST(ranges->HorizontalBarMax(), "hBar");
    QTEST(ranges->VerticalBarMax(), "vBar");
  }

  // Scrolled to the bars' ends, the last row and column are shown whole.
  void barMaximumShowsTheLastCellWhole() {
    // (100, 75) are the bar maxima found above for this 150 x 100 client.
    CGridGeometry geometry(model, QPoint(100, 75), QSize(150, 100));
    QCOMPARE(geometry.GetUnobstructedScrollRange().maxRow, 5);
    QCOMPARE(geometry.GetUnobstructedScrollRange().maxCol, 4);
  }

  // An empty model has no cell at any point, no scroll ranges and no shown cell. A model with only
  // fixed rows and columns has no valid scrollable range and no scroll ranges.
  void emptyAndAllFixedTables() {
    CGridModel empty;
    CGridGeometry geometry(empty, QPoint(0, 0), QSize(100, 100));
    QCOMPARE(geometry.GetCellFromPoint(QPoint(5, 5), true), GridCellPos(-1, -1));
    QVERIFY(!geometry.GetScrollRanges());
    QVERIFY(!geometry.IsCellShown(0, 0));
    CGridModel fixedOnly;
    fixedOnly.SetRowCount(2);
    fixedOnly.SetColumnCount(2);
    fixedOnly.SetFixedRowCount(2);
    fixedOnly.SetFixedColumnCount(2);
    CGridGeometry all(fixedOnly, QPoint(0, 0), QSize(100, 100));
    QVERIFY(!fixedOnly.IsValid(all.GetVisibleScrollRange()));
    QVERIFY(!all.GetScrollRanges());
  }

  // Sizes whose sums overflow an int still give ordered, non-overflowing rectangles.
  void hugeSizesSaturate() {
    CGridModel big;
    big.SetRowCount(3);
    big.SetColumnCount(3);
    // Three widths and heights of INT_MAX would overflow an int when summed; the rectangles must
    // stay ordered and end at or below INT_MAX.
    for (int i = 0; i < 3; ++i) {
      big.SetColumnWidth(i, INT_MAX);
      big.SetRowHeight(i, INT_MAX);
    }
    CGridGeometry geometry(big, QPoint(0, 0), QSize(100, 100));
    QRect rect;
    QVERIFY(geometry.GetCellBounds(2, 2, &rect));
    // Computed in 64 bits so that the check itself cannot overflow.
    QVERIFY(rect.left() >= 0 && rect.left() + qint64(rect.width()) <= INT_MAX);
    QCOMPARE(geometry.GetCellFromPoint(QPoint(50, 50), true), GridCellPos(0, 0));
    QVERIFY(geometry.GetScrollRanges().has_value());
  }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class in this file.
QTEST_MAIN(GridGeometryTest)
#include "grid_geometry_test.moc"
