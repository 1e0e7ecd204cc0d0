// The grid widget as a user sees it: scroll bars and scrolling, repainting only what changed,
// system colour and setting changes, tiny windows, and a grabbed picture of a preview grid.
#include "grid/grid_ctrl.h"
#include "grid/gridtest_support.h"
#include "grid/win_mapping.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QtTest>
#include <set>

using namespace trellion;

// Registers GridCellPos with Qt's meta-type system, which QTest::addColumn and QFETCH need so that
// scrollIntoView_data can carry cells as test data.
Q_DECLARE_METATYPE(GridCellPos)

namespace {

using gridtest::Fill;
using gridtest::PicturePath;
using gridtest::ShowWithViewport;

// The preview pages' look: one header row A, B, C..., one numbered column, light yellow cells.
void FillLikeAPreview(CGridCtrl& grid, const std::vector<std::vector<std::string>>& lines) {
  grid.Options().rowSelectMode = false;
  grid.Options().dragDrop = true;
  grid.SetTextBkColor(0x00E0FFFF);
  // The column count is the longest line's length, so ragged lines still get a header letter for
  // every column they reach, and shorter lines leave their trailing cells unset. For example,
  // previewPicture's six lines of three fields give 7 rows and 4 columns.
  size_t columns = 0;
  for (const auto& line : lines)
    columns = std::max(columns, line.size());
  // Row 0 and column 0 are the fixed header row and column, so field c of line r-1 lands at cell
  // (r, c+1).
  grid.SetRowCount(int(lines.size()) + 1);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetColumnCount(int(columns) + 1);
  const std::uint32_t cellFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  for (size_t c = 1; c <= columns; ++c) {
    // Header letters count up from 'A' in column 1, so column 3 is headed "C".
    grid.SetItemText(0, int(c), std::string(1, char('A' + c - 1)));
    grid.SetItemFormat(0, int(c), DT_WORDBREAK);
  }
  for (size_t r = 1; r <= lines.size(); ++r) {
    char number[8];
    // Row numbers are zero-padded to two digits: row 1 reads "01" and row 12 reads "12".
    std::snprintf(number, sizeof number, "%02d", int(r));
    grid.SetItemText(int(r), 0, number);
    grid.SetItemFormat(int(r), 0, cellFormat);
    for (size_t c = 0; c < lines[r - 1].size(); ++c) {
      grid.SetItemText(int(r), int(c) + 1, lines[r - 1][c]);
      grid.SetItemFormat(int(r), int(c) + 1, cellFormat);
    }
  }
  // AutoSize runs last so that widths and heights are measured from the final texts and formats.
  grid.AutoSize();
}

// What the window shows of the grid's viewport (the backing store, not a fresh paint); a null
// image when the platform cannot grab.
QImage Shown(CGridCtrl& grid) {
  // Pending events are processed first so that queued repaints have reached the window before the
  // grab.
  QApplication::processEvents();
  // grabWindow takes an offset inside the whole top-level window, so the viewport's top-left
  // corner is mapped into window coordinates.
  QPoint origin = grid.viewport()->mapTo(grid.window(), QPoint(0, 0));
  QScreen* screen = grid.windowHandle()->screen();
  return screen
      ->grabWindow(grid.window()->winId(), origin.x(), origin.y(), grid.viewport()->width(),
                   grid.viewport()->height())
      .toImage();
}

// True when the window shows what a fresh paint of the viewport draws.
bool ShowsAFreshPaint(CGridCtrl& grid) {
  QImage shown = Shown(grid);
  // grab() paints the viewport afresh into a pixmap. Converting it to the grabbed image's format
  // matters because QImage equality also compares formats, so equal pixels stored in different
  // formats would still differ.
  QImage fresh = grid.viewport()->grab().toImage().convertToFormat(shown.format());
  return shown == fresh;
}

// Records the cells painted, to show that a repaint draws only what it must.
class RecordingGrid : public CGridCtrl {
public:
  void PaintCell(QPainter& p, int row, int col, QRect rect, bool erase) override {
    // Records the cell, then delegates, so the cell is still painted normally.
    painted.insert({row, col});
    CGridCtrl::PaintCell(p, row, col, rect, erase);
  }
  QSize MeasureCell(int row, int col) const override {
    // A default-constructed, invalid fixedExtent falls back to the base measure. A valid one
    // replaces the measure of every cell, so the test can predict exact widths and heights.
    return fixedExtent.isValid() ? fixedExtent : CGridCtrl::MeasureCell(row, col);
  }
  std::set<std::pair<int, int>> painted;
  QSize fixedExtent;
};

} // namespace

class GridCtrlTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Test mode points QStandardPaths at test-only locations, so the pictures these tests save stay
  // out of the user's own folders.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void constructionDefaults() {
    // The arguments read as rows, columns, fixed rows and fixed columns, as the checks below
    // confirm.
    CGridCtrl grid(4, 3, 1, 1);
    QCOMPARE(grid.objectName(), QString("TrellionGrid"));
    QCOMPARE(grid.GetRowCount(), 4);
    QCOMPARE(grid.GetColumnCount(), 3);
    QCOMPARE(grid.GetFixedRowCount(), 1);
    QCOMPARE(grid.GetFixedColumnCount(), 1);
    const QPalette& palette = grid.palette();
    // Each default colour is taken from the widget's palette through the GetSysColor mapping.
    QCOMPARE(grid.GetColors().textBack, GetSysColor(palette, SysColor::Window));
    QCOMPARE(grid.GetColors().back, GetSysColor(palette, SysColor::ButtonShadow));
    QCOMPARE(grid.GetColors().fixedBack, GetSysColor(palette, SysColor::ButtonFace));
    QCOMPARE(grid.GetColors().text, GetSysColor(palette, SysColor::WindowText));
    QCOMPARE(grid.GetColors().gridLines, ColorRef(0));
    QCOMPARE(grid.GetGridLines(), int(GRIDLINES_BOTH));
    QVERIFY(grid.Options().editable && !grid.Options().dragDrop && !grid.Options().rowSelectMode);
    QCOMPARE(grid.Options().resizeRange, 3);
    QCOMPARE(grid.Options().sortColumn, -1);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos());
    QVERIFY(grid.Model().GetMargin() > 0);
    QCOMPARE(grid.GetColumnWidth(2), grid.Model().GetDefaultColumnWidth());
    QCOMPARE(grid.GetWheelLines(), QApplication::wheelScrollLines());
  }

  void scrollBarsFollowTheTable() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    // Non-fixed area 1000 x 1000; beside the fixed parts 250 x 180 show.
    QCOMPARE(grid.GetVScrollMax(), 999);
    QCOMPARE(grid.GetHScrollMax(), 999);
    // The 50 data rows are 20 pixels high and the 20 data columns 50 wide. The header row is 20
    // high and the header column 50 wide, leaving 180 of 200 and 250 of 300. GetVScrollMax is the
    // extent minus one (999), while the bar's maximum is the extent minus the page: 1000 - 180 =
    // 820.
    QCOMPARE(grid.verticalScrollBar()->maximum(), 1000 - 180);
    QCOMPARE(grid.horizontalScrollBar()->maximum(), 1000 - 250);
    QCOMPARE(grid.verticalScrollBar()->pageStep(), 180);
    // With 5 rows, the 4 data rows are 80 pixels high, less than the 180 shown, so both maxima
    // drop to 0.
    QVERIFY(grid.SetRowCount(5));
    QCOMPARE(grid.GetVScrollMax(), 0);
    QCOMPARE(grid.verticalScrollBar()->maximum(), 0);
    // No non-fixed rows: nothing to scroll.
    QVERIFY(grid.SetRowCount(1));
    // The horizontal bar goes to 0 as well, even though the 20 columns are still 1000 pixels wide.
    QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
  }

  void scrolling_data() {
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // A line step adds one row (20) or one column (50) to the current position without snapping to
    // a boundary, so from 30 it lands on 50. Page steps move by the visible extent, 180 or 250.
    // Every move is clamped between 0 and the bar maximum, 820 or 750, so a page up from 100 gives
    // 0.
    QTest::newRow("line down") << false << int(SB_LINEDOWN) << 0 << 20;
    QTest::newRow("line down from inside a row") << false << int(SB_LINEDOWN) << 30 << 50;
    QTest::newRow("line up") << false << int(SB_LINEUP) << 40 << 20;
    QTest::newRow("line up at the top") << false << int(SB_LINEUP) << 0 << 0;
    QTest::newRow("page down") << false << int(SB_PAGEDOWN) << 0 << 180;
    QTest::newRow("page up") << false << int(SB_PAGEUP) << 100 << 0;
    QTest::newRow("bottom") << false << int(SB_BOTTOM) << 0 << 820;
    QTest::newRow("top") << false << int(SB_TOP) << 500 << 0;
    QTest::newRow("line down at the bottom") << false << int(SB_LINEDOWN) << 820 << 820;
    QTest::newRow("line right") << true << int(SB_LINEDOWN) << 0 << 50;
    QTest::newRow("line left") << true << int(SB_LINEUP) << 100 << 50;
    QTest::newRow("page right") << true << int(SB_PAGEDOWN) << 0 << 250;
    QTest::newRow("right end") << true << int(SB_BOTTOM) << 0 << 750;
    QTest::newRow("left end") << true << int(SB_TOP) << 300 << 0;
  }
  void scrolling() {
    QFETCH(bool, horizontal);
    QFETCH(int, code);
    QFETCH(int, start);
    QFETCH(int, expected);
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    QScrollBar* bar = horizontal ? grid.horizontalScrollBar() : grid.verticalScrollBar();
    // The start position is set straight on the bar; the handler then receives a scroll code,
    // carried as an int in the data table and cast back here.
    bar->setValue(start);
    if (horizontal)
      grid.OnHScroll(GridScrollCode(code));
    else
      grid.OnVScroll(GridScrollCode(code));
    QCOMPARE(bar->value(), expected);
  }

  void thumbAndBarActions() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    grid.OnVScroll(SB_THUMBTRACK, 35);
    QCOMPARE(grid.GetTopLeftScrollCell().row, 3); // rows start at 0, 20, 40: the first at or past 35
    grid.verticalScrollBar()->setValue(0);
    // triggerAction goes through the bar's own action handling, which shows that bar clicks reach
    // the same one-row and one-column steps as OnVScroll and OnHScroll.
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(grid.verticalScrollBar()->value(), 20);
    grid.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(grid.horizontalScrollBar()->value(), 50);
    grid.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // At the bottom, row 50, the last row, is both the last unobstructed row and the last visible
    // one.
    QCOMPARE(grid.GetUnobstructedScrollRange().maxRow, 50);
    QCOMPARE(grid.GetVisibleScrollRange().maxRow, 50);
  }

  void scrollIntoView_data() {
    QTest::addColumn<GridCellPos>("cell");
    QTest::newRow("last cell") << GridCellPos(50, 20);
    QTest::newRow("middle") << GridCellPos(25, 11);
    QTest::newRow("first cell") << GridCellPos(1, 1);
  }
  void scrollIntoView() {
    QFETCH(GridCellPos, cell);
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    // Both bars start at 400, so the first cell has to scroll back and the last cell has to scroll
    // forward.
    grid.horizontalScrollBar()->setValue(400);
    grid.verticalScrollBar()->setValue(400);
    grid.ScrollIntoView(cell.row, cell.col);
    QRect rect;
    QVERIFY(grid.GetCellBounds(cell.row, cell.col, &rect));
    // The whole cell rectangle must lie inside the viewport; on failure, its position and size are
    // printed.
    QVERIFY2(
        grid.viewport()->rect().contains(rect),
        qPrintable(QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
  }

  // Line steps shift the pixels already drawn; what the window shows must equal a fresh paint.
  void scrolledPictureMatchesAFreshPaint() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    // A focus cell is set so that its outline, too, has to land correctly in the shifted pixels.
    grid.SetCurrentCell(GridCellPos(3, 3));
    if (Shown(grid).isNull())
      QSKIP("this platform cannot grab its window");
    // Down, down, up, down nets two rows (40 pixels) vertically; the horizontal steps below net
    // one column (50 pixels).
    for (GridScrollCode code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP, SB_LINEDOWN})
      grid.OnVScroll(code);
    for (GridScrollCode code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP})
      grid.OnHScroll(code);
    QVERIFY(ShowsAFreshPaint(grid));
    // Positions inside a row or column: the picture moves by whole rows and columns.
    grid.OnVScroll(SB_THUMBTRACK, 55);
    QVERIFY(ShowsAFreshPaint(grid));
    // 75 lies inside the column that spans 50 to 100.
    grid.OnHScroll(SB_THUMBTRACK, 75);
    QVERIFY(ShowsAFreshPaint(grid));
    grid.OnHScroll(SB_LINEDOWN);
    QVERIFY(ShowsAFreshPaint(grid));
    grid.OnHScroll(SB_PAGEDOWN);
    QVERIFY(ShowsAFreshPaint(grid));
  }

  // Moving the focus repaints the old and new cells and the headers of their rows and columns.
  void focusChangesRepaintCellsAndHeaders() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 20, 10);
    if (Shown(grid).isNull())
      QSKIP("this platform cannot grab its window");
    for (GridCellPos cell :
         {GridCellPos(3, 3), GridCellPos(3, 4), GridCellPos(5, 4), GridCellPos(2, 1), GridCellPos()}) {
      grid.SetCurrentCell(cell);
      QCOMPARE(grid.GetCurrentCell(), cell);
      QVERIFY(ShowsAFreshPaint(grid));
    }
    grid.SetCurrentCell(GridCellPos(0, 3)); // a header cannot have the focus
    QCOMPARE(grid.GetCurrentCell(), GridCellPos());
  }

  void repaintDrawsOnlyTheCell() {
    RecordingGrid grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 20, 10);
    // QTRY_VERIFY waits for the first paint after showing; clearing afterwards means only later
    // paints are recorded.
    QTRY_VERIFY(!grid.painted.empty());
    grid.painted.clear();
    // RepaintCell paints synchronously, so right after the call painted holds exactly (3, 2)
    // without running the event loop.
    QVERIFY(grid.RepaintCell(3, 2));
    QCOMPARE(grid.painted, (std::set<std::pair<int, int>>{{3, 2}}));
    grid.painted.clear();
    // InvalidateCell only schedules a repaint, so QTRY_VERIFY spins the event loop until that
    // paint arrives.
    QVERIFY(grid.InvalidateCell(GridCellPos(4, 4)));
    QTRY_VERIFY(!grid.painted.empty());
    QCOMPARE(grid.painted, (std::set<std::pair<int, int>>{{4, 4}}));
    // Cell (19, 9) lies beyond the 300 x 200 viewport, so nothing is painted and the call returns
    // false.
    QVERIFY(!grid.RepaintCell(19, 9)); // not shown
    QVERIFY(!grid.InvalidateCell(GridCellPos(-1, 0)));
    // While redraw is off, RepaintCell refuses even a visible cell; redraw is switched back on
    // afterwards.
    grid.SetRedraw(false);
    QVERIFY(!grid.RepaintCell(3, 2));
    grid.SetRedraw(true);
  }

  // A grid that supplies its texts itself is painted with them.
  void paintingReadsTheOverridableText() {
    class Computed : public CGridCtrl {
    public:
      std::string GetItemText(int row, int col) const override {
        return IsValid(row, col) ? "computed" : std::string();
      }
    };
    Computed grid;
    Fill(grid, 3, 3);
    // The stored text is emptied, so any ink in the cell can only come from the overridden
    // GetItemText.
    grid.SetItemText(1, 1, "");
    // The grid is never shown: it is resized and grabbed offscreen.
    grid.resize(200, 100);
    QImage view = grid.viewport()->grab().toImage();
    QRect cell;
    QVERIFY(grid.GetCellBounds(1, 1, &cell));
    int ink = 0;
    // The loops stop short of right() and bottom(), so the grid line on the cell's last pixel
    // column and row is not counted. Pixels with a gray level under 100 count as text ink.
    for (int y = cell.top(); y < cell.bottom(); ++y)
      for (int x = cell.left(); x < cell.right(); ++x)
        ink += qGray(view.pixel(x, y)) < 100;
    QVERIFY(ink > 5);
  }

  void autoSizeUsesTheOverridableMeasure() {
    RecordingGrid grid;
    Fill(grid, 3, 3);
    grid.fixedExtent = QSize(17, 9);
    grid.AutoSize();
    QCOMPARE(grid.GetColumnWidth(2), 17);
    QCOMPARE(grid.GetRowHeight(1), 9);
    grid.fixedExtent = QSize(40, 12);
    // Only column 1 is resized to 40; column 2 keeps the 17 from the earlier AutoSize.
    QVERIFY(grid.AutoSizeColumn(1));
    QCOMPARE(grid.GetColumnWidth(1), 40);
    QCOMPARE(grid.GetColumnWidth(2), 17);
    // Filling with 51 rows gives a last row of 50, so Fill(grid, 3, 3) leaves rows 0 to 2. Row 3
    // does not exist, and AutoSizeRow returns false.
    QVERIFY(!grid.AutoSizeRow(3));
  }

  void systemColoursFollowUnlessTheProgramSetThem() {
    CGridCtrl grid;
    // The program sets the text background before the palette changes.
    grid.SetTextBkColor(0x00E0FFFF);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    palette.setColor(QPalette::Button, QColor(40, 50, 60));
    palette.setColor(QPalette::Text, QColor(70, 80, 90));
    grid.setPalette(palette);
    // Base changed, but textBack keeps the program's value. The fixed background follows Button,
    // and both text colours follow Text.
    QCOMPARE(grid.GetColors().textBack, ColorRef(0x00E0FFFF));
    QCOMPARE(grid.GetColors().fixedBack, RGBColor(40, 50, 60));
    QCOMPARE(grid.GetColors().text, RGBColor(70, 80, 90));
    QCOMPARE(grid.GetColors().fixedText, RGBColor(70, 80, 90));
  }

  void wheelLinesFollowTheSettings() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    int saved = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(4);
    QEvent themeChange(QEvent::ThemeChange);
    // After the application setting changes, a ThemeChange event is what makes the grid read it
    // again.
    QApplication::sendEvent(&grid, &themeChange);
    QCOMPARE(grid.GetWheelLines(), 4);
    QPoint at(100, 100);
    // An angle delta of -120 is one notch downward; at 4 lines per notch, the top row moves from 1
    // to 5.
    QWheelEvent down(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    QCOMPARE(grid.GetTopLeftScrollCell().row, 5);
    // Half notches add up.
    QWheelEvent half(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &half);
    // +60 is half a notch upward, which is 2 lines, so the top row goes from 5 to 3.
    QCOMPARE(grid.GetTopLeftScrollCell().row, 3);
    // Restores the application-wide setting so later tests see the original value.
    QApplication::setWheelScrollLines(saved);
  }

  void fontChangesResizeTheDefaults() {
    CGridCtrl grid;
    int margin = grid.Model().GetMargin();
    QFont big = grid.font();
    big.setPixelSize(40);
    grid.setFont(big);
    QVERIFY(grid.Model().GetMargin() > margin);
    // The grid font reports a 40-pixel size as height -40; setting height -8 maps back to pixel
    // size 8.
    QCOMPARE(grid.GetGridFont().height, -40);
    LogFont small = grid.GetGridFont();
    small.height = -8;
    grid.SetGridFont(small);
    QCOMPARE(grid.font().pixelSize(), 8);
  }

  // Zero-sized and tiny windows paint, hit-test and scroll without harm; the bars stay as they
  // were when no cell fits.
  void tinyWindows() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(300, 200));
    Fill(grid, 51, 21);
    // The bar is scrolled to 100, and its maximum recorded, while the viewport still has its full
    // size.
    grid.verticalScrollBar()->setValue(100);
    int barMax = grid.verticalScrollBar()->maximum();
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(5, 60), QSize(60, 5), QSize(55, 25)}) {
      grid.viewport()->resize(size);
      grid.UpdateScrollBars();
      QCOMPARE(grid.verticalScrollBar()->maximum(), barMax);
      QImage picture = grid.viewport()->grab().toImage();
      // Grabbing an empty viewport yields a null image, while the other sizes give real pictures.
      QCOMPARE(picture.isNull(), size.isEmpty());
      // The results are ignored: these calls only have to return without harm at each size.
      grid.GetCellFromPoint(QPoint(3, 3));
      grid.OnVScroll(SB_PAGEDOWN);
      grid.OnHScroll(SB_LINEDOWN);
      grid.ScrollIntoView(50, 20);
    }
  }

  void previewPicture() {
    CGridCtrl grid;
    ShowWithViewport(grid, QSize(420, 200));
    FillLikeAPreview(grid, {{"Name", "City", "Amount"},
                            {"Smith", "Paris", "10"},
                            {"M\xC3\xBCller", "K\xF6ln", "2"},
                            {"Nguyen", "a city with a long name", "300"},
                            {"Lee", "Oslo", "-4"},
                            {"Okafor", "", "55"}});
    grid.SetColumnWidth(2, 90); // cut the long name: it ends in an ellipsis
    grid.UpdateScrollBars();
    grid.SetCurrentCell(GridCellPos(2, 2));
    // Rows 4 and 5, columns 1 to 3, are selected. The focus cell gets the selected flag through an
    // OR, so the focus state set by SetCurrentCell is kept.
    for (int r = 4; r <= 5; ++r) {
      for (int c = 1; c <= 3; ++c)
        grid.SetItemState(r, c, GCS_SELECTED);
    }
    grid.SetItemState(2, 2, grid.GetItemState(2, 2) | GCS_SELECTED);
    // The whole widget, frame and bars included, is saved for inspection by eye.
    QImage picture = grid.grab().toImage();
    QVERIFY(picture.save(PicturePath("grid_preview.png")));
    // The top-left corner four times as large, to check frames and lines by eye.
    QVERIFY(picture.copy(0, 0, 150, 80).scaled(600, 320).save(PicturePath("grid_preview_corner_x4.png")));

    // The viewport is grabbed so that cell bounds, which are in viewport coordinates, index pixels
    // directly.
    QImage view = grid.viewport()->grab().toImage();
    auto at = [&](QPoint p) { return view.pixelColor(p).rgb(); };
    QRect cell;
    // A plain data cell: light yellow, black grid line on its last pixel column and row.
    QVERIFY(grid.GetCellBounds(6, 2, &cell)); // empty cell
    QCOMPARE(at(cell.center()), QColor(255, 255, 224).rgb());
    QCOMPARE(at(QPoint(cell.right(), cell.center().y())), QColor(Qt::black).rgb());
    QCOMPARE(at(QPoint(cell.center().x(), cell.bottom())), QColor(Qt::black).rgb());
    // The selected block in the highlight colour.
    QVERIFY(grid.GetCellBounds(5, 2, &cell));
    // Offset by one pixel to step inside the cell's outline.
    QCOMPARE(at(cell.topLeft() + QPoint(1, 1)),
             grid.palette().color(QPalette::Active, QPalette::Highlight).rgb());
    // The focus cell, also selected: outlined in black on light yellow.
    QVERIFY(grid.GetCellBounds(2, 2, &cell));
    QCOMPARE(at(cell.topLeft()), QColor(Qt::black).rgb());
    // Although the focus cell is selected, its inside shows the text background, not the highlight
    // colour.
    QCOMPARE(at(cell.topLeft() + QPoint(1, 1)), QColor(255, 255, 224).rgb());
    // A header outside the focus row and column has the lit/shaded frame.
    QVERIFY(grid.GetCellBounds(0, 1, &cell));
    QCOMPARE(at(cell.topLeft()), grid.palette().color(QPalette::Active, QPalette::Light).rgb());
    QCOMPARE(at(cell.bottomRight()), grid.palette().color(QPalette::Active, QPalette::Shadow).rgb());
    // The focus column's header has the raised edge.
    QVERIFY(grid.GetCellBounds(0, 2, &cell));
    QCOMPARE(at(cell.topLeft()), grid.palette().color(QPalette::Active, QPalette::Midlight).rgb());
  }
};

QTEST_MAIN(GridCtrlTest)
#include "grid_ctrl_test.moc"
