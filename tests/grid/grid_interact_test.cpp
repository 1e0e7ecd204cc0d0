// The grid under the mouse and the keyboard: focus, selection by clicks, drags and keys, header
// clicks, notifications, resizing rows and columns, auto-scrolling and the wheel.
#include "grid/grid_ctrl.h"
#include "grid/gridtest_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace trellion;
using namespace gridtest;

namespace {

// Records the notifications a grid sends, as "code row col".
struct NotifyLog {
  QStringList entries;
  // Uses the grid as the connection's context object, so the connection ends with the grid.
  // Entries are kept in the order the signals arrive.
  explicit NotifyLog(CGridCtrl& grid) {
    QObject::connect(&grid, &CGridCtrl::gridNotify, &grid, [this](const GridNotify& n) {
      entries << QStringLiteral("%1 %2 %3").arg(n.code).arg(n.row).arg(n.col);
    });
  }
};

// Builds an expected entry in the same "code row col" format that NotifyLog records.
QString Entry(int code, int row, int col) {
  return QStringLiteral("%1 %2 %3").arg(code).arg(row).arg(col);
}

} // namespace

// Each test fills a fresh grid, shows it, and drives it with clicks and keys on the viewport or
// the grid. Fill gives cells the text "row:col" and one fixed row and column, as the Block ranges
// starting at 1 show.
class GridInteractTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // With no click yet there is no current cell, so none of these keys may move, select, scroll,
  // clear or edit anything. The default GridCellPos is also what the grid reports after its focus
  // is cleared.
  void keysBeforeAnyFocusDoNothing() {
    CGridCtrl grid;
    Fill(grid, 10, 6);
    Show(grid, QSize(300, 200));
    const int keys[] = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_Up,  Qt::Key_Down,  Qt::Key_PageUp,
                        Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End, Qt::Key_Delete};
    for (int key : keys)
      QTest::keyClick(&grid, Qt::Key(key));
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos());
    QVERIFY(SelectedCells(grid).isEmpty());
    QCOMPARE(grid.GetScrollPos(), QPoint(0, 0));
    QCOMPARE(Text(grid, 1, 1), std::string("1:1"));
    QVERIFY(!grid.GetEditor());
  }

  void aClickFocusesAndSelectsWithNotifications() {
    CGridCtrl grid;
    Fill(grid, 10, 6);
    Show(grid, QSize(300, 200));
    NotifyLog log(grid);
    QSignalSpy focus(&grid, &CGridCtrl::focusCellChanged);
    QSignalSpy selection(&grid, &CGridCtrl::selectionChanged);
    QSignalSpy clicked(&grid, &CGridCtrl::clicked);
    Click(grid, 2, 3);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(2, 3));
    QCOMPARE(SelectedCells(grid), Block(2, 3, 2, 3));
    // The first click sends only GRIDN_ENTERCELL. The next one sends GRIDN_CELLCHANGING for the
    // old cell and then GRIDN_ENTERCELL for the new one.
    QCOMPARE(log.entries, QStringList{Entry(GRIDN_ENTERCELL, 2, 3)});
    QCOMPARE(focus.last(), (QList<QVariant>{2, 3}));
    // The selection may be reported more than once for a single click, so only "at least once" is
    // checked.
    QVERIFY(selection.count() >= 1);
    // QTRY: the clicked signal may come only after the event loop runs.
    QTRY_COMPARE(clicked.count(), 1);
    log.entries.clear();
    Click(grid, 4, 1);
    QCOMPARE(log.entries, (QStringList{Entry(GRIDN_CELLCHANGING, 2, 3), Entry(GRIDN_ENTERCELL, 4, 1)}));
    QCOMPARE(SelectedCells(grid), Block(4, 1, 4, 1));
  }

  void clickingTheFocusCellAgainEditsOnRelease() {
    CGridCtrl grid;
    Fill(grid, 10, 6);
    Show(grid, QSize(300, 200));
    NotifyLog log(grid);
    Click(grid, 2, 2);
    QVERIFY(!grid.GetEditor());
    // A press on the cell that already has the focus only arms a pending edit; the editor opens on
    // release.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 2, 2));
    QCOMPARE(grid.GetMouseMode(), GM_PENDING_EDIT);
    QVERIFY(!grid.GetEditor());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 2, 2));
    QVERIFY(grid.GetEditor());
    QCOMPARE(grid.GetEditor()->text(), QStringLiteral("2:2"));
    // The caret sits at the end of the text, and a mouse-started editor does not end on arrows.
    QCOMPARE(grid.GetEditor()->cursorPosition(), 3);
    QVERIFY(!grid.GetEditor()->ExitsOnArrows());
    // GRIDN_CELLCHANGING is sent even though the click stays on the same cell.
    QVERIFY(log.entries.contains(Entry(GRIDN_CELLCHANGING, 2, 2)));
  }

  void doubleClickOnAnUnfocusedCellEdits() {
    CGridCtrl grid;
    Fill(grid, 10, 6);
    Show(grid, QSize(300, 200));
    // A double click opens the editor on an unfocused cell; QTRY allows the editor to be opened
    // later.
    DoubleClick(grid.viewport(), At(grid, 3, 1));
    QTRY_VERIFY(grid.GetEditor());
    QCOMPARE(grid.GetEditor()->Row(), 3);
    QCOMPARE(grid.GetEditor()->Column(), 1);
  }

  void headerPressesAndDrags() {
    CGridCtrl grid;
    Fill(grid, 8, 6);
    Show(grid, QSize(400, 300));
    // The corner selects every non-fixed cell and focuses the first one.
    Click(grid, 0, 0);
    QCOMPARE(SelectedCells(grid), Block(1, 1, 7, 5));
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(1, 1));
    // Along the header row: whole columns.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 0, 2));
    QCOMPARE(grid.GetMouseMode(), GM_SELECT_COLUMNS);
    QTest::mouseMove(grid.viewport(), At(grid, 0, 4));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 0, 4));
    QCOMPARE(SelectedCells(grid), Block(1, 2, 7, 4));
    QCOMPARE(grid.GetMouseMode(), GM_IDLE);
    // Down the header column: whole rows.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 5, 0));
    QTest::mouseMove(grid.viewport(), At(grid, 3, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 3, 0));
    QCOMPARE(SelectedCells(grid), Block(3, 1, 5, 5));
  }

  void dragOverCellsSelectsTheBlockAndMovesTheFocus() {
    CGridCtrl grid;
    Fill(grid, 8, 6);
    Show(grid, QSize(400, 300));
    // The block spans only the pressed cell and the cell last under the pointer; passing over (2,
    // 3) leaves no trace. The focus follows the pointer.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 4, 4));
    QTest::mouseMove(grid.viewport(), At(grid, 2, 3));
    QTest::mouseMove(grid.viewport(), At(grid, 3, 2));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 3, 2));
    QCOMPARE(SelectedCells(grid), Block(3, 2, 4, 4));
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(3, 2));
  }

  void shiftAndCtrlClicks() {
    CGridCtrl grid;
    Fill(grid, 8, 6);
    Show(grid, QSize(400, 300));
    Click(grid, 1, 1);
    // Shift extends a block from the anchor (1, 1), Ctrl adds one cell to it, and a plain click
    // replaces everything.
    Click(grid, 3, 2, Qt::ShiftModifier);
    QCOMPARE(SelectedCells(grid), Block(1, 1, 3, 2));
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(3, 2));
    Click(grid, 5, 4, Qt::ControlModifier);
    QStringList expected = Block(1, 1, 3, 2);
    expected << QStringLiteral("5:4");
    QCOMPARE(SelectedCells(grid), expected);
    // A plain click forgets all that.
    Click(grid, 6, 5);
    QCOMPARE(SelectedCells(grid), Block(6, 5, 6, 5));
  }

  void keysMoveSelectAndWrap_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<GridCellPos>("focus");
    QTest::addColumn<QStringList>("selected");
    // Starting from a click on (2, 2) of an 8 x 6 grid.
    QTest::newRow("right, down") << QList<int>{Qt::Key_Right, Qt::Key_Down} << QList<int>{0, 0}
                                 << GridCellPos(3, 3) << Block(3, 3, 3, 3);
    QTest::newRow("shift extends from the anchor")
        << QList<int>{Qt::Key_Right, Qt::Key_Down}
        << QList<int>{int(Qt::ShiftModifier), int(Qt::ShiftModifier)} << GridCellPos(3, 3)
        << Block(2, 2, 3, 3);
    QTest::newRow("left stops at the headers")
        << QList<int>{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left} << QList<int>{0, 0, 0} << GridCellPos(2, 1)
        << Block(2, 1, 2, 1);
    // Four Tabs from (2, 2) go to (2, 3), (2, 4), (2, 5) and then wrap to (3, 1), the first
    // non-fixed column of the next row.
    QTest::newRow("tab wraps to the next row")
        << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << QList<int>{0, 0, 0, 0}
        << GridCellPos(3, 1) << Block(3, 1, 3, 1);
    // Backtab from (2, 2) goes to (2, 1), then wraps to (1, 5). With Shift the block runs from the
    // anchor (2, 2) to there: rows 1 to 2, columns 2 to 5.
    QTest::newRow("shift tab wraps back") << QList<int>{Qt::Key_Backtab, Qt::Key_Backtab}
                                          << QList<int>{int(Qt::ShiftModifier), int(Qt::ShiftModifier)}
                                          << GridCellPos(1, 5) << Block(1, 2, 2, 5);
    // End alone goes to the last row, 7, and keeps the column.
    QTest::newRow("home and end") << QList<int>{Qt::Key_End} << QList<int>{0} << GridCellPos(7, 2)
                                  << Block(7, 2, 7, 2);
    // Ctrl+A selects every non-fixed cell and leaves the focus where it was.
    QTest::newRow("ctrl a") << QList<int>{Qt::Key_A} << QList<int>{int(Qt::ControlModifier)}
                            << GridCellPos(2, 2) << Block(1, 1, 7, 5);
  }

  void keysMoveSelectAndWrap() {
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, modifiers);
    QFETCH(GridCellPos, focus);
    QFETCH(QStringList, selected);
    CGridCtrl grid;
    Fill(grid, 8, 6);
    Show(grid, QSize(400, 300));
    Click(grid, 2, 2);
    // modifiers runs in parallel with keys: entry i is pressed together with key i.
    for (int i = 0; i < keys.size(); ++i)
      QTest::keyClick(&grid, Qt::Key(keys[i]), Qt::KeyboardModifiers(modifiers[i]));
    QCOMPARE(grid.GetCurrentCell(), focus);
    QStringList got = SelectedCells(grid);
    // Both lists are sorted, so only which cells are selected counts, not the order SelectedCells
    // gives them in.
    got.sort();
    selected.sort();
    selected.removeDuplicates();
    QCOMPARE(got, selected);
  }

  void tabAtTheLastCellLeavesTheGrid() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new CGridCtrl();
    auto* after = new QLineEdit();
    layout->addWidget(grid);
    layout->addWidget(after);
    Fill(*grid, 3, 3);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Click(*grid, 2, 2);
    // Tab on the last cell (2, 2) of a 3 x 3 grid does not wrap. The focus cell stays and keyboard
    // focus moves to the next widget.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(2, 2));
    QTRY_VERIFY(after->hasFocus());
  }

  void keysScrollTheFocusIntoView() {
    CGridCtrl grid;
    Fill(grid, 60, 30);
    Show(grid, QSize(300, 200));
    Click(grid, 1, 1);
    // PageDown both scrolls and moves the focus, and the new focus cell must be shown.
    QTest::keyClick(&grid, Qt::Key_PageDown);
    QVERIFY(grid.GetTopLeftScrollCell().row > 1);
    QVERIFY(grid.GetCurrentCell().row > 1);
    QVERIFY(grid.IsCellShown(grid.GetCurrentCell().row, 1));
    // End goes to row 59 and keeps column 1. Home goes back to row 1 and scrolls to the top.
    QTest::keyClick(&grid, Qt::Key_End);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(59, 1));
    QVERIFY(grid.IsCellShown(59, 1));
    QTest::keyClick(&grid, Qt::Key_Home);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(1, 1));
    QCOMPARE(grid.GetTopLeftScrollCell().row, 1);
    // Twelve Rights from (1, 1) reach column 13, which lies past the 300-pixel client, so the grid
    // must scroll sideways.
    for (int i = 0; i < 12; ++i)
      QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(1, 13));
    QVERIFY(grid.IsCellShown(1, 13));
    QVERIFY(grid.GetTopLeftScrollCell().col > 1);
  }

  // Delete leaves a read-only cell alone and sets no modified flag. It empties a normal cell, sets
  // modified and fires cellTextEdited once. With editable off it does nothing.
  void deleteClearsUnlessReadOnly() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    QSignalSpy edited(&grid, &CGridCtrl::cellTextEdited);
    grid.SetItemState(3, 3, GCS_READONLY);
    Click(grid, 3, 3);
    QTest::keyClick(&grid, Qt::Key_Delete);
    QCOMPARE(Text(grid, 3, 3), std::string("3:3"));
    QVERIFY(!grid.Options().modified);
    Click(grid, 2, 2);
    QTest::keyClick(&grid, Qt::Key_Delete);
    QCOMPARE(Text(grid, 2, 2), std::string());
    QVERIFY(grid.Options().modified);
    QCOMPARE(edited.count(), 1);
    grid.Options().editable = false;
    Click(grid, 1, 1);
    QTest::keyClick(&grid, Qt::Key_Delete);
    QCOMPARE(Text(grid, 1, 1), std::string("1:1"));
  }

  // Dragging a column border narrower than its text, then a double click on it restores the
  // measured width; dragging past the column's left edge gives width 0, never less.
  void columnBorderDragAndDoubleClick() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    grid.SetItemText(2, 2, "a rather long text in this column");
    Show(grid, QSize(400, 200));
    QRect header;
    QVERIFY(grid.GetCellBounds(0, 2, &header));
    // header.right() is the last pixel of column 2, where its border lies.
    const QPoint border(header.right(), header.center().y());
    QTest::mouseMove(grid.viewport(), border);
    QCOMPARE(grid.GetMouseMode(), GM_OVER_COLUMN_BORDER);
    QCOMPARE(grid.viewport()->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // The press turns hovering into sizing, with the band drawn at the press x.
    QCOMPARE(grid.GetMouseMode(), GM_SIZING_COLUMN);
    QCOMPARE(grid.GetSizingBand(), border.x());
    QTest::mouseMove(grid.viewport(), border - QPoint(20, 0));
    QCOMPARE(grid.GetSizingBand(), border.x() - 20);
    {
      // The band inverts what lies under it.
      QImage view = grid.viewport()->grab().toImage();
      QVERIFY(view.save(PicturePath("grid-sizing-band.png")));
      // The band's pixel has the inverted red of the cell background under it.
      QColor band = view.pixelColor(border.x() - 20, 60);
      QColor cell = grid.palette().color(QPalette::Base);
      QCOMPARE(band.red(), 255 - cell.red());
    }
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border - QPoint(20, 0));
    // The new width is the release x less the column's left edge. Column 2 starts 50 wide, so
    // right() is left + 49. Releasing 20 pixels further left gives left + 29, which is 29 = 50 -
    // 21.
    QCOMPARE(grid.GetColumnWidth(2), 50 - 21);
    QCOMPARE(grid.GetSizingBand(), -1);
    // Past the left edge.
    QVERIFY(grid.GetCellBounds(0, 2, &header));
    QPoint newBorder(header.right(), header.center().y());
    QTest::mouseMove(grid.viewport(), newBorder);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, newBorder);
    QTest::mouseMove(grid.viewport(), QPoint(2, newBorder.y()));
    // Dragging into the fixed column stops the band at column 2's left edge, which gives width 0.
    QCOMPARE(grid.GetSizingBand(), header.left());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, newBorder.y()));
    QCOMPARE(grid.GetColumnWidth(2), 0);
    // The border of the now empty column is where column 3 starts; a double click just right of
    // it sizes column 2 to its widest text.
    QRect next;
    QVERIFY(grid.GetCellBounds(0, 3, &next));
    QPoint justRight(next.left() + 1, next.center().y());
    QTest::mouseMove(grid.viewport(), justRight);
    QCOMPARE(grid.GetMouseMode(), GM_OVER_COLUMN_BORDER);
    DoubleClick(grid.viewport(), justRight);
    int widest = 0;
    for (int r = 0; r < grid.GetRowCount(); ++r)
      widest = std::max(widest, grid.MeasureCell(r, 2).width());
    QCOMPARE(grid.GetColumnWidth(2), widest);
    QVERIFY(widest > 50);
  }

  // Resizing a column is no click on a cell: the focus, the selection and what Ctrl+C copies stay.
  void sizingKeepsTheFocusAndTheSelection() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(400, 200));
    Click(grid, 3, 1);
    QRect header;
    QVERIFY(grid.GetCellBounds(0, 2, &header));
    const QPoint border(header.right(), header.center().y());
    QTest::mouseMove(grid.viewport(), border);
    QCOMPARE(grid.GetMouseMode(), GM_OVER_COLUMN_BORDER);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    QTest::mouseMove(grid.viewport(), border + QPoint(15, 0));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border + QPoint(15, 0));
    // Releasing 15 pixels right of right() = left + 49 gives left + 64, so the new width is 64 =
    // 50 + 14.
    QCOMPARE(grid.GetColumnWidth(2), 50 + 14);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(3, 1));
    QCOMPARE(SelectedCells(grid), Block(3, 1, 3, 1));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+C copies the selection, which the resize left unchanged.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3:1"));
  }

  // A grid reached by Tab starts on its first cell, selected, so that the keys work at once; Ctrl+Home
  // and Ctrl+End go to the first and the last cell. A click still picks its own cell.
  void keyboardFocusStartsOnTheFirstCell() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit();
    auto* grid = new CGridCtrl();
    layout->addWidget(before);
    layout->addWidget(grid);
    Fill(*grid, 30, 20);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    // Reaching the grid by Tab focuses and selects (1, 1), so Shift+Right extends from there at
    // once.
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(1, 1));
    QCOMPARE(SelectedCells(*grid), Block(1, 1, 1, 1));
    QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // Cells of one row are copied separated by a tab.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1:1\t1:2"));
    // Ctrl+End goes to the last cell (29, 19) and scrolls it into view. Ctrl+Home goes back to (1,
    // 1) at scroll (0, 0). End alone keeps the column.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(29, 19));
    QVERIFY(grid->IsCellShown(29, 19));
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(1, 1));
    QCOMPARE(grid->GetScrollPos(), QPoint(0, 0));
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(grid->GetCurrentCell(), GridCellPos(29, 1));

    // For a grid focused by a click, the clicked cell wins over the first cell.
    CGridCtrl clicked;
    Fill(clicked, 5, 5);
    ShowWithViewport(clicked, QSize(300, 200));
    Click(clicked, 2, 3);
    QCOMPARE(clicked.GetCurrentCell(), GridCellPos(2, 3));
    QCOMPARE(SelectedCells(clicked), Block(2, 3, 2, 3));
  }

  void rowBorderDragToZeroAndBack() {
    CGridCtrl grid;
    Fill(grid, 6, 4);
    Show(grid, QSize(300, 200));
    QRect header;
    QVERIFY(grid.GetCellBounds(3, 0, &header));
    // header.bottom() is the last pixel of row 3, where its border lies.
    const QPoint border(header.center().x(), header.bottom());
    QTest::mouseMove(grid.viewport(), border);
    QCOMPARE(grid.GetMouseMode(), GM_OVER_ROW_BORDER);
    QCOMPARE(grid.viewport()->cursor().shape(), Qt::SizeVerCursor);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // Dragging the border up to y 1, above the row's top, gives height 0.
    QTest::mouseMove(grid.viewport(), QPoint(border.x(), 1));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(border.x(), 1));
    QCOMPARE(grid.GetRowHeight(3), 0);
    // The grid goes on working around the empty row.
    QTest::mouseMove(grid.viewport(), At(grid, 4, 2));
    Click(grid, 2, 2);
    // Two Downs from (2, 2) end on (4, 2) with row 3 at height 0.
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(4, 2));
    QVERIFY(!grid.viewport()->grab().isNull());
    // On the zero-height row StartEdit may refuse. If it reports success, an editor must exist.
    QVERIFY(!grid.StartEdit(3, 2, kEditByMouse) || grid.GetEditor());
  }

  void wheelScrollsByPagesWhenTheSettingSaysSo() {
    CGridCtrl grid;
    Fill(grid, 101, 5);
    Show(grid, QSize(300, 200));
    // A wheel-lines setting of -1 makes the wheel scroll by pages. A page is the viewport height
    // less the fixed row.
    grid.SetWheelLines(-1);
    const int page = grid.viewport()->height() - grid.GetFixedRowHeight();
    QPoint at(100, 100);
    // An angle delta of -240 is two steps of 120 downwards, so the grid scrolls two pages. The
    // later +120 is one step back up.
    QWheelEvent down(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    QCOMPARE(grid.GetScrollPos().y(), 2 * page);
    QWheelEvent up(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    QCOMPARE(grid.GetScrollPos().y(), page);
  }

  // A selection dragged below the window scrolls the grid on the timer and follows it.
  void autoScrollWhileSelecting() {
    CGridCtrl grid;
    Fill(grid, 100, 5);
    Show(grid, QSize(300, 200));
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 2, 2));
    // Holding the pointer 30 pixels below the viewport lets the auto-scroll timer scroll the grid;
    // QTRY waits until the top row is past 5.
    QTest::mouseMove(grid.viewport(), QPoint(At(grid, 2, 2).x(), grid.viewport()->height() + 30));
    QTRY_VERIFY(grid.GetTopLeftScrollCell().row > 5);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(At(grid, 2, 2).x(), grid.viewport()->height() + 30));
    const int top = grid.GetTopLeftScrollCell().row;
    const GridCellSpan span = grid.GetSelectedSpan();
    // The selection runs from the pressed row 2 to a row past 5 and stays in column 2.
    QCOMPARE(span.minRow, 2);
    QVERIFY(span.maxRow > 5);
    QCOMPARE(span.minCol, 2);
    QCOMPARE(span.maxCol, 2);
    // Released: the timer has stopped.
    QTest::qWait(0);
    QCOMPARE(grid.GetTopLeftScrollCell().row, top);
    QCOMPARE(grid.GetMouseMode(), GM_IDLE);
  }

  void rowSelectModeSortsByHeaderClicks() {
    CGridCtrl grid;
    Fill(grid, 5, 3);
    grid.Options().rowSelectMode = true;
    // texts[0] belongs to the fixed row and is never written, since the loop starts at 1.
    const char* texts[] = {"", "b", "c", "a", "d"};
    for (int r = 1; r < 5; ++r)
      grid.SetItemText(r, 1, texts[r]);
    Show(grid, QSize(300, 200));
    QSignalSpy focus(&grid, &CGridCtrl::focusCellChanged);
    // A header click in row-select mode sorts by that column: ascending the first time, descending
    // the next.
    Click(grid, 0, 1);
    // Sorting clears the focus the press gave, and says so.
    QCOMPARE(focus.last(), (QList<QVariant>{-1, -1}));
    QCOMPARE(grid.GetCurrentCell(), GridCellPos());
    QCOMPARE(grid.Options().sortColumn, 1);
    QVERIFY(grid.Options().sortAscending);
    QCOMPARE(Text(grid, 1, 1) + Text(grid, 2, 1) + Text(grid, 3, 1) + Text(grid, 4, 1), std::string("abcd"));
    Click(grid, 0, 1);
    QVERIFY(!grid.Options().sortAscending);
    QCOMPARE(Text(grid, 1, 1) + Text(grid, 2, 1) + Text(grid, 3, 1) + Text(grid, 4, 1), std::string("dcba"));
    // A click on a cell selects its whole row.
    Click(grid, 2, 2);
    // In a grid 3 columns wide a click selects the whole row, columns 1 to 2.
    QCOMPARE(SelectedCells(grid), Block(2, 1, 2, 2));
    // Rows removed under the focus and the selection: both changes are told.
    QSignalSpy selection(&grid, &CGridCtrl::selectionChanged);
    // Cutting the grid to two rows removes the focused and selected row 2. The focus is cleared
    // and one selectionChanged is sent.
    QVERIFY(grid.SetRowCount(2));
    QCOMPARE(focus.last(), (QList<QVariant>{-1, -1}));
    QCOMPARE(selection.count(), 1);
  }

  void nothingSelectsWhenNotSelectable() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    // With selectable off, the corner, clicks and Shift+Right select nothing, but the focus still
    // moves to (2, 3).
    grid.Options().selectable = false;
    Show(grid, QSize(300, 200));
    Click(grid, 0, 0);
    Click(grid, 2, 2);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(SelectedCells(grid).isEmpty());
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(2, 3));
  }

  void focusAndSelectionPicture() {
    CGridCtrl grid;
    Fill(grid, 8, 6);
    Show(grid, QSize(320, 170));
    Click(grid, 2, 1);
    // The Shift-click selects (2, 1) to (4, 3) and puts the focus on (4, 3).
    Click(grid, 4, 3, Qt::ShiftModifier);
    QImage picture = grid.grab().toImage();
    QVERIFY(picture.save(PicturePath("grid-focus-selection.png")));
    // The focus cell keeps the cell background inside its outline; the other selected cells are
    // in the highlight colour.
    QRect focus, selected;
    QVERIFY(grid.GetCellBounds(4, 3, &focus));
    QVERIFY(grid.GetCellBounds(3, 2, &selected));
    QImage view = grid.viewport()->grab().toImage();
    // Pixels 3 pixels inside the cells are sampled, clear of the grid lines and of the focus
    // outline.
    QCOMPARE(view.pixelColor(selected.topLeft() + QPoint(3, 3)), grid.palette().color(QPalette::Highlight));
    QVERIFY(view.pixelColor(focus.topLeft() + QPoint(3, 3)) != grid.palette().color(QPalette::Highlight));
  }
};

// QTEST_MAIN supplies main(). The .moc include is needed for the Q_OBJECT class in this file.
QTEST_MAIN(GridInteractTest)
#include "grid_interact_test.moc"
