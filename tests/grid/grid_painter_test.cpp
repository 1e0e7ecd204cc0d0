// Painting on an image, pixel by pixel: background strips, header frames (plain and focus style),
// the focus outline, selection colours, drop highlight, grid lines on the last pixel of each cell,
// and that only the cells meeting the clip rectangle are drawn.
#include "grid/grid_painter.h"
#include "grid/win_mapping.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>
#include <set>

using namespace trellion;

namespace {

// The sentinel is a colour that no paint option uses, so any pixel still showing it was never
// painted.
const QColor kSentinel(1, 2, 3);
const QColor kYellow(255, 255, 224);
const QColor kGray(100, 100, 100);
const QColor kFixedBack(200, 200, 200);
const QColor kRed(255, 0, 0);
const QColor kText(0, 0, 128);
const QColor kFixedText(0, 96, 0);

// Only the Active group is set. Each frame and selection role gets its own colour, so a pixel
// shows which role painted it.
QPalette TestPalette() {
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::Light, QColor(250, 250, 250));
  palette.setColor(QPalette::Active, QPalette::Midlight, QColor(230, 230, 230));
  palette.setColor(QPalette::Active, QPalette::Dark, QColor(150, 150, 150));
  palette.setColor(QPalette::Active, QPalette::Shadow, QColor(40, 40, 40));
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0, 80, 200));
  palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(255, 255, 255));
  return palette;
}

// From the checks below: kYellow fills cell backgrounds, kGray the area past the cells, kFixedBack
// the header backgrounds, kRed the grid lines, kText the cell text and kFixedText the header text.
GridPaintOptions TestOptions() {
  GridPaintOptions options;
  options.colors = GridColors{ToColorRef(kText),      ToColorRef(kYellow),    ToColorRef(kGray),
                              ToColorRef(kFixedText), ToColorRef(kFixedBack), ToColorRef(kRed)};
  options.palette = TestPalette();
  return options;
}

// Columns 30 (fixed), 40, 50; rows 20 (fixed), 25, 30: cells cover 120 x 75 pixels.
void SmallTable(CGridModel& model) {
  // The sizes below are pixel counts. Columns span x 0..29, 30..69 and 70..119. Rows span y 0..19,
  // 20..44 and 45..74.
  model.SetFont(ToLogFont(QGuiApplication::font()));
  model.SetRowCount(3);
  model.SetColumnCount(3);
  model.SetFixedRowCount(1);
  model.SetFixedColumnCount(1);
  const int widths[] = {30, 40, 50};
  const int heights[] = {20, 25, 30};
  for (int i = 0; i < 3; ++i) {
    model.SetColumnWidth(i, widths[i]);
    model.SetRowHeight(i, heights[i]);
  }
}

// The view is scrolled to the origin. A default (null) clip means the whole image is repainted.
QImage Paint(const CGridModel& model, QSize client, const GridPaintOptions& options, QRect clip = QRect()) {
  QImage image(client, QImage::Format_RGB32);
  image.fill(kSentinel);
  CGridGeometry geometry(model, QPoint(0, 0), client);
  CGridPainter painter(model, geometry, options);
  QPainter p(&image);
  painter.PaintAll(p, clip.isNull() ? image.rect() : clip);
  return image;
}

// Pixels of `image` inside `area` close to `color`.
int CountNear(const QImage& image, const QRect& area, const QColor& color) {
  int count = 0;
  // QRect's right() and bottom() are inclusive, hence the <= bounds.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
              std::abs(c.blue() - color.blue()) <
          90)
        ++count;
    }
  }
  return count;
}

// Records which cells a paint draws.
class RecordingDrawer : public GridCellDrawer {
public:
  explicit RecordingDrawer(CGridPainter& inner) : m_inner(inner) {}
  void PaintHeaderCell(QPainter& p, int row, int col, QRect rect, bool erase) override {
    headers.insert({row, col});
    m_inner.PaintHeaderCell(p, row, col, rect, erase);
  }
  void PaintCell(QPainter& p, int row, int col, QRect rect, bool erase) override {
    cells.insert({row, col});
    m_inner.PaintCell(p, row, col, rect, erase);
  }
  std::set<std::pair<int, int>> headers;
  std::set<std::pair<int, int>> cells;

private:
  // Held by reference, so the painter must outlive the drawer.
  CGridPainter& m_inner;
};

using CellSet = std::set<std::pair<int, int>>;

} // namespace

// The alias is needed because the comma inside std::pair would split the macro's argument.
Q_DECLARE_METATYPE(CellSet)

class GridPainterTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Cell (1,1) spans x 30..69 and y 20..44. Its last column (69) and last row (44) carry the red
  // grid lines. Past x 120 = 30 + 40 + 50 and y 75 = 20 + 25 + 30 everything is kGray. The final
  // check shows every pixel was painted.
  void backgroundAndGridLines() {
    CGridModel model;
    SmallTable(model);
    QImage image = Paint(model, QSize(150, 100), TestOptions());
    QCOMPARE(image.pixelColor(50, 30), kYellow); // inside cell (1,1)
    QCOMPARE(image.pixelColor(68, 30), kYellow); // its last pixel but one
    QCOMPARE(image.pixelColor(69, 30), kRed);    // its last pixel column: the vertical line
    QCOMPARE(image.pixelColor(50, 43), kYellow);
    QCOMPARE(image.pixelColor(50, 44), kRed);   // its last pixel row: the horizontal line
    QCOMPARE(image.pixelColor(119, 74), kRed);  // last pixel of the last cell
    QCOMPARE(image.pixelColor(120, 50), kGray); // right of the grid
    QCOMPARE(image.pixelColor(149, 0), kGray);
    QCOMPARE(image.pixelColor(50, 75), kGray); // below the grid
    QCOMPARE(image.pixelColor(5, 99), kGray);
    QCOMPARE(image.pixelColor(15, 30), kFixedBack); // inside a header cell
    // Header cells get frames, not grid lines.
    QCOMPARE(CountNear(image, QRect(0, 0, 120, 20), kRed), 0);
    QCOMPARE(CountNear(image, QRect(0, 0, 30, 75), kRed), 0);
    QCOMPARE(CountNear(image, image.rect(), kSentinel), 0);
  }

  // The two pixels checked are the vertical (69,30) and horizontal (50,44) grid lines of cell
  // (1,1).
  void gridLineModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("none") << int(GRIDLINES_NONE) << false << false;
    QTest::newRow("horizontal") << int(GRIDLINES_HORZ) << false << true;
    QTest::newRow("vertical") << int(GRIDLINES_VERT) << true << false;
    QTest::newRow("both") << int(GRIDLINES_BOTH) << true << true;
  }
  void gridLineModes() {
    QFETCH(int, mode);
    QFETCH(bool, vertical);
    QFETCH(bool, horizontal);
    CGridModel model;
    SmallTable(model);
    GridPaintOptions options = TestOptions();
    options.gridLines = mode;
    QImage image = Paint(model, QSize(150, 100), options);
    QCOMPARE(image.pixelColor(69, 30) == kRed, vertical);
    QCOMPARE(image.pixelColor(50, 44) == kRed, horizontal);
  }

  // The plain header frame draws Light along the top and left and Shadow along the right and
  // bottom. The bottom line starts at x 1, so pixel (0,44) keeps the background.
  void plainHeaderFrame() {
    CGridModel model;
    SmallTable(model);
    QImage image = Paint(model, QSize(150, 100), TestOptions());
    const QColor lit(250, 250, 250);
    const QColor shade(40, 40, 40);
    // Header (1,0) covers x 0..29, y 20..44.
    QCOMPARE(image.pixelColor(0, 20), lit);
    QCOMPARE(image.pixelColor(15, 20), lit);
    QCOMPARE(image.pixelColor(0, 43), lit);
    QCOMPARE(image.pixelColor(29, 20), shade);
    QCOMPARE(image.pixelColor(29, 44), shade);
    QCOMPARE(image.pixelColor(1, 44), shade);
    QCOMPARE(image.pixelColor(0, 44), kFixedBack); // the corner no line reaches
    QCOMPARE(image.pixelColor(15, 30), kFixedBack);
  }

  // The selected cell (1,1) is filled with Highlight up to its grid lines. The focus cell (2,2) is
  // also selected but keeps the normal background. It gets a one-pixel black outline at x 70..118
  // and y 45..73, inside its grid lines. The drop target gets the same outline on an unselected
  // cell.
  void focusSelectionAndDropHighlight() {
    CGridModel model;
    SmallTable(model);
    model.SetItemState(1, 1, GCS_SELECTED);
    model.SetItemState(2, 2, GCS_SELECTED);
    model.SetFocusCell(GridCellPos(2, 2));
    model.SetItemState(1, 2, GCS_DROPHIGHLIGHT);
    QImage image = Paint(model, QSize(150, 100), TestOptions());
    const QColor highlight(0, 80, 200);
    // Selected cell (1,1): highlight up to its grid lines.
    QCOMPARE(image.pixelColor(50, 30), highlight);
    QCOMPARE(image.pixelColor(68, 43), highlight);
    QCOMPARE(image.pixelColor(69, 30), kRed);
    // Focus cell (2,2), x 70..119, y 45..74: a black outline inside its grid lines, normal
    // background although it is selected.
    QCOMPARE(image.pixelColor(70, 45), QColor(Qt::black));
    QCOMPARE(image.pixelColor(118, 60), QColor(Qt::black));
    QCOMPARE(image.pixelColor(90, 73), QColor(Qt::black));
    QCOMPARE(image.pixelColor(70, 73), QColor(Qt::black));
    QCOMPARE(image.pixelColor(119, 60), kRed);
    QCOMPARE(image.pixelColor(90, 74), kRed);
    QCOMPARE(image.pixelColor(90, 60), kYellow);
    QCOMPARE(image.pixelColor(71, 46), kYellow);
    // Drop target (1,2), x 70..119, y 20..44: outline on a normal cell.
    QCOMPARE(image.pixelColor(70, 20), QColor(Qt::black));
    QCOMPARE(image.pixelColor(118, 43), QColor(Qt::black));
    QCOMPARE(image.pixelColor(90, 30), kYellow);
  }

  // Headers in the focus row or column get a double edge: Midlight on the outer top and left,
  // Shadow on the outer right and bottom, and Light and Dark one pixel in. The bottom Shadow
  // reaches the left end, (70,19), below the Midlight at (70,18).
  void focusHeadersGetARaisedEdge() {
    CGridModel model;
    SmallTable(model);
    model.SetFocusCell(GridCellPos(2, 2));
    QImage image = Paint(model, QSize(150, 100), TestOptions());
    // Header (0,2), x 70..119, y 0..19: outer edge Midlight/Shadow, inner Light/Dark.
    QCOMPARE(image.pixelColor(70, 0), QColor(230, 230, 230));
    QCOMPARE(image.pixelColor(70, 18), QColor(230, 230, 230));
    QCOMPARE(image.pixelColor(119, 0), QColor(40, 40, 40));
    QCOMPARE(image.pixelColor(119, 19), QColor(40, 40, 40));
    QCOMPARE(image.pixelColor(70, 19), QColor(40, 40, 40));
    QCOMPARE(image.pixelColor(71, 1), QColor(250, 250, 250));
    QCOMPARE(image.pixelColor(118, 18), QColor(150, 150, 150));
    QCOMPARE(image.pixelColor(95, 10), kFixedBack);
    // Header (0,1) is in neither the focus row nor its column: a plain frame.
    QCOMPARE(image.pixelColor(30, 0), QColor(250, 250, 250));
    QCOMPARE(image.pixelColor(69, 19), QColor(40, 40, 40));
    QCOMPARE(image.pixelColor(30, 19), kFixedBack);
    // Row header (2,0), y 45..74, is in the focus row.
    QCOMPARE(image.pixelColor(0, 45), QColor(230, 230, 230));
    QCOMPARE(image.pixelColor(29, 74), QColor(40, 40, 40));
  }

  // Columns 1 and 2 become 80 px wide, at x 30..109 and 110..189. Only header (0,2) is in the
  // focus column. Counting dark-green pixels inside each header shows the semi-bold text leaves
  // more ink.
  void focusHeadersAreSemiBold() {
    CGridModel model;
    SmallTable(model);
    model.SetColumnWidth(1, 80);
    model.SetColumnWidth(2, 80);
    model.SetItemText(0, 1, "WWWW");
    model.SetItemText(0, 2, "WWWW");
    model.SetFocusCell(GridCellPos(1, 2));
    QImage image = Paint(model, QSize(250, 100), TestOptions());
    int plain = CountNear(image, QRect(32, 2, 76, 16), kFixedText);
    int focus = CountNear(image, QRect(112, 2, 76, 16), kFixedText);
    QVERIFY2(plain > 10, "header text is drawn");
    QVERIFY2(focus > plain, qPrintable(QString("semi-bold %1 vs plain %2").arg(focus).arg(plain)));
  }

  // With 80 px columns: selected (1,1) draws HighlightedText white and no kText, and plain (1,2)
  // draws kText. Cell (2,1) uses its own green background and red text, set through SetItem.
  void textColours() {
    CGridModel model;
    SmallTable(model);
    model.SetColumnWidth(1, 80);
    model.SetColumnWidth(2, 80);
    model.SetItemText(1, 1, "MMMM");
    model.SetItemText(1, 2, "MMMM");
    model.SetItemText(2, 1, "MMMM");
    model.SetItemState(1, 1, GCS_SELECTED);
    GridItemInfo info;
    info.row = 2;
    info.col = 1;
    info.mask = GIM_FGCOLOR | GIM_BKCOLOR;
    info.textColor = RGBColor(200, 0, 0);
    info.backColor = RGBColor(0, 200, 0);
    model.SetItem(info);
    QImage image = Paint(model, QSize(250, 100), TestOptions());
    QVERIFY(CountNear(image, QRect(31, 21, 76, 22), QColor(255, 255, 255)) > 10);
    QCOMPARE(CountNear(image, QRect(31, 21, 76, 22), kText), 0);
    QVERIFY(CountNear(image, QRect(111, 21, 76, 22), kText) > 10);
    QCOMPARE(image.pixelColor(32, 47), QColor(0, 200, 0));
    QVERIFY(CountNear(image, QRect(31, 46, 76, 27), QColor(200, 0, 0)) > 10);
  }

  // Bytes that are not UTF-8 still leave ink; a megabyte text paints like any other.
  void invalidAndHugeTextsAreDrawn() {
    // The counted areas are the interiors of (1,1) at x 31..67, y 21..42, and of (2,2) at x
    // 71..117, y 46..72, just inside the grid lines.
    CGridModel model;
    SmallTable(model);
    model.SetItemText(1, 1, std::string("\xFF\xFE\xE9", 3));
    model.SetItemText(2, 2, std::string(1 << 20, 'x'));
    model.SetItemFormat(2, 2, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    QImage image = Paint(model, QSize(150, 100), TestOptions());
    QVERIFY(CountNear(image, QRect(31, 21, 37, 22), kText) > 5);
    QVERIFY(CountNear(image, QRect(71, 46, 47, 27), kText) > 5);
  }

  // Cell (3,3) spans x 120..159 and y 60..79. A 1 x 1 clip on its last pixel draws only that cell,
  // while a 2 x 2 clip there touches four cells. The corner header (0,0) is recorded in every
  // case, even when the clip misses it. The row-header clip at y 105 falls in row 5 (y 100..119).
  void onlyCellsInTheClipAreDrawn_data() {
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<CellSet>("cells");
    QTest::addColumn<CellSet>("headers");
    // 10 columns of 40 (the first fixed), 20 rows of 20 (the first fixed); cell (r, c) lies at
    // x = 40c, y = 20r.
    QTest::newRow("one cell") << QRect(120, 60, 40, 20) << CellSet{{3, 3}} << CellSet{{0, 0}};
    QTest::newRow("its last pixel") << QRect(159, 79, 1, 1) << CellSet{{3, 3}} << CellSet{{0, 0}};
    QTest::newRow("a corner of four")
        << QRect(159, 79, 2, 2) << CellSet{{3, 3}, {3, 4}, {4, 3}, {4, 4}} << CellSet{{0, 0}};
    QTest::newRow("a row header") << QRect(10, 105, 5, 5) << CellSet{} << CellSet{{0, 0}, {5, 0}};
    QTest::newRow("a column header") << QRect(200, 0, 40, 20) << CellSet{} << CellSet{{0, 0}, {0, 5}};
  }
  void onlyCellsInTheClipAreDrawn() {
    QFETCH(QRect, clip);
    CGridModel model;
    model.SetRowCount(20);
    model.SetColumnCount(10);
    model.SetFixedRowCount(1);
    model.SetFixedColumnCount(1);
    for (int c = 0; c < 10; ++c)
      model.SetColumnWidth(c, 40);
    for (int r = 0; r < 20; ++r)
      model.SetRowHeight(r, 20);
    QImage image(400, 400, QImage::Format_RGB32);
    GridPaintOptions options = TestOptions();
    CGridGeometry geometry(model, QPoint(0, 0), image.size());
    CGridPainter painter(model, geometry, options);
    RecordingDrawer drawer(painter);
    QPainter p(&image);
    // This PaintAll overload sends each cell through the given drawer, so the recorder sees
    // exactly which cells are painted.
    painter.PaintAll(p, clip, drawer);
    QTEST(drawer.cells, "cells");
    QTEST(drawer.headers, "headers");
  }

  // A small clip on a large table draws a handful of cells.
  void largeTableSmallClip() {
    CGridModel model;
    model.SetFont(ToLogFont(QGuiApplication::font()));
    model.SetColumnCount(200);
    model.SetRowCount(10000);
    model.SetFixedRowCount(1);
    model.SetFixedColumnCount(1);
    QImage image(800, 600, QImage::Format_RGB32);
    GridPaintOptions options = TestOptions();
    // The view is scrolled far into the table. A 10 x 10 clip may touch at most a 2 x 2 block of
    // cells, and only one header is recorded.
    CGridGeometry geometry(model, QPoint(5000, 50000), image.size());
    CGridPainter painter(model, geometry, options);
    RecordingDrawer drawer(painter);
    QPainter p(&image);
    painter.PaintAll(p, QRect(300, 300, 10, 10), drawer);
    QVERIFY(!drawer.cells.empty());
    QVERIFY(drawer.cells.size() <= 4);
    QCOMPARE(drawer.headers.size(), size_t(1));
  }

  void redrawOffPaintsOnlyTheBackground() {
    CGridModel model;
    SmallTable(model);
    model.SetItemState(1, 1, GCS_SELECTED);
    GridPaintOptions options = TestOptions();
    // With redraw off, the selected cell (1,1) shows the plain background, with no selection fill.
    options.redraw = false;
    QImage image = Paint(model, QSize(150, 100), options);
    QCOMPARE(image.pixelColor(50, 30), kYellow);
  }

  void emptyAndTinyClients() {
    CGridModel model;
    SmallTable(model);
    // A 31 x 21 client is one pixel larger each way than header (0,0). Even such tiny clients must
    // be painted in full.
    for (QSize size : {QSize(1, 1), QSize(2, 3), QSize(31, 21)}) {
      QImage image = Paint(model, size, TestOptions());
      QCOMPARE(CountNear(image, image.rect(), kSentinel), 0);
    }
    CGridModel empty;
    // A model with no rows or columns paints the whole client in the outside colour.
    QImage image = Paint(empty, QSize(20, 20), TestOptions());
    QCOMPARE(image.pixelColor(10, 10), kGray);
  }
};

// The moc include supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(GridPainterTest)
#include "grid_painter_test.moc"
