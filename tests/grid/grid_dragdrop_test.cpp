// The grid's clipboard and drag-and-drop: copying the selection as text, cutting, pasting into a
// block, dragging a selection out (a move empties the source) and dropping text onto a cell, with
// the preview pages' settings (drag-and-drop on, row-select off).
#include "grid/grid_ctrl.h"
#include "grid/gridtest_support.h"
#include "gui/gui_test_support.h"

#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>
#include <memory>

using namespace trellion;
using namespace gridtest;
using trellion::test::DataRow;

// Registers GridCellPos so that dragWithinOneGrid_data can carry cells through QTest::addColumn
// and QFETCH.
Q_DECLARE_METATYPE(GridCellPos)

namespace {

// Drags and drops as the window system would, but synchronously: the drag of the selection is
// dropped at `dropAt` on `target` with `dropKeys` held.
class DraggingGrid : public CGridCtrl {
public:
  // target must be set before a drag starts, because ExecDrag dereferences it.
  CGridCtrl* target = nullptr;
  QPoint dropAt;
  Qt::KeyboardModifiers dropKeys;
  // Counts ExecDrag calls, so a test can tell whether a drag actually began.
  int drags = 0;

protected:
  // Replaces the window system's modal drag loop. Enter, move and drop events go to the target's
  // viewport in that order, and a refused enter stops early. The returned action goes back to the
  // source grid; on MoveAction the source empties its dragged cells, as the move rows check.
  Qt::DropAction ExecDrag(QDrag* drag) override {
    ++drags;
    QWidget* area = target->viewport();
    const QMimeData* data = drag->mimeData();
    // Both actions are offered, so the target's choice depends on dropKeys: no modifier gives a
    // move, and Ctrl gives a copy.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(dropAt, offered, data, Qt::LeftButton, dropKeys);
    QApplication::sendEvent(area, &enter);
    if (!enter.isAccepted())
      return Qt::IgnoreAction;
    QDragMoveEvent move(dropAt, offered, data, Qt::LeftButton, dropKeys);
    QApplication::sendEvent(area, &move);
    QDropEvent drop(dropAt, offered, data, Qt::LeftButton, dropKeys);
    QApplication::sendEvent(area, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }
};

// The same settings as FillLikeAPreview, but without the cells.
void LikeAPreview(CGridCtrl& grid) {
  grid.Options().rowSelectMode = false;
  grid.Options().dragDrop = true;
  grid.SetTextBkColor(0x00E0FFFF);
}

// Sends a whole drag over and onto a cell; returns whether the drop was taken.
bool DropOn(CGridCtrl& grid, QMimeData* data, int row, int col, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QPoint at = At(grid, row, col);
  // Unlike DraggingGrid, no move event is sent between enter and drop.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, keys);
  QApplication::sendEvent(grid.viewport(), &enter);
  if (!enter.isAccepted())
    return false;
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, keys);
  QApplication::sendEvent(grid.viewport(), &drop);
  return drop.isAccepted();
}

// Puts the block a b / c d at (1, 1) to (2, 2).
void SetABCD(CGridCtrl& grid) {
  grid.SetItemText(1, 1, "a");
  grid.SetItemText(1, 2, "b");
  grid.SetItemText(2, 1, "c");
  grid.SetItemText(2, 2, "d");
}

// The texts of the 2 x 2 block from (row, col), by rows, joined by "|".
QString Block2x2(const CGridCtrl& grid, int row, int col) {
  // Empty cells give empty pieces, so an emptied block reads "|||".
  QStringList texts;
  for (int r = row; r < row + 2; ++r) {
    for (int c = col; c < col + 2; ++c)
      texts << QString::fromStdString(Text(grid, r, c));
  }
  return texts.join('|');
}

} // namespace

class GridDragDropTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void copyAndCutByKeys() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    SetABCD(grid);
    Show(grid, QSize(300, 200));
    // A known value, so the test can tell whether the copy touched the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Nothing selected: the clipboard is left alone.
    grid.OnEditCopy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Click(grid, 1, 1);
    Click(grid, 2, 2, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // Cells in a row are joined by tabs and rows by a newline, with no trailing newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\nc\td"));
    QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/plain")));
    grid.SetItemState(2, 1, grid.GetItemState(2, 1) | GCS_READONLY);
    QSignalSpy edited(&grid, &CGridCtrl::cellTextEdited);
    QTest::keyClick(&grid, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\nc\td"));
    // The cut empties the writable cells; read-only (2, 1) keeps "c". The three edited signals are
    // one for each emptied cell.
    QCOMPARE(Text(grid, 1, 1) + Text(grid, 1, 2) + Text(grid, 2, 1) + Text(grid, 2, 2), std::string("c"));
    QCOMPARE(edited.count(), 3);
    QVERIFY(grid.Options().modified);
    // The focus cell keeps its outline.
    QVERIFY(grid.GetItemState(2, 2) & GCS_FOCUSED);
  }

  void paste_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row1"); // cells (1, 1..3) afterwards
    QTest::addColumn<QStringList>("row2"); // cells (2, 1..3)
    // Commas separate fields too. In "a,,b" the empty field is dropped, so b lands in column 2. In
    // the last row, fields past column 3 and lines past row 3 fall outside the 4 x 4 grid and are
    // discarded rather than growing it.
    QTest::newRow("x,y") << "x,y" << QStringList{"x", "y", "1:3"} << QStringList{"2:1", "2:2", "2:3"};
    QTest::newRow("a,,b") << "a,,b" << QStringList{"a", "b", "1:3"} << QStringList{"2:1", "2:2", "2:3"};
    QTest::newRow("CR LF") << "p\tq\r\nr\ts\r\n"
                           << QStringList{"p", "q", "1:3"} << QStringList{"r", "s", "2:3"};
    QTest::newRow("too wide and too long")
        << "1,2,3,4,5,6\n7\n8\n9\n10" << QStringList{"1", "2", "3"} << QStringList{"7", "2:2", "2:3"};
  }

  void paste() {
    QFETCH(QString, text);
    QFETCH(QStringList, row1);
    QFETCH(QStringList, row2);
    CGridCtrl grid;
    Fill(grid, 4, 4);
    Show(grid, QSize(300, 200));
    // The click makes (1, 1) the current cell, which is where the paste starts.
    Click(grid, 1, 1);
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    QStringList got1, got2;
    for (int c = 1; c <= 3; ++c) {
      got1 << QString::fromStdString(Text(grid, 1, c));
      got2 << QString::fromStdString(Text(grid, 2, c));
    }
    QCOMPARE(got1, row1);
    QCOMPARE(got2, row2);
    QCOMPARE(grid.GetRowCount(), 4);
    QCOMPARE(grid.GetColumnCount(), 4);
    QVERIFY(grid.Options().modified);
    // Pasted cells are no longer selected.
    QVERIFY(!(grid.GetItemState(1, 1) & GCS_SELECTED));
  }

  void pasteRefusals() {
    CGridCtrl grid;
    Fill(grid, 4, 4);
    Show(grid, QSize(300, 200));
    QMimeData text;
    text.setText(QStringLiteral("x,y"));
    grid.SetItemState(1, 1, GCS_READONLY);
    // A read-only cell at the start of the block refuses the whole paste.
    QVERIFY(!grid.PasteFromDataObject(GridCellPos(1, 1), &text));
    QCOMPARE(Text(grid, 1, 1), std::string("1:1"));
    // A read-only cell inside the block keeps its text.
    QVERIFY(grid.PasteFromDataObject(GridCellPos(1, 0), &text));
    QCOMPARE(Text(grid, 1, 0), std::string("x"));
    QCOMPARE(Text(grid, 1, 1), std::string("1:1"));
    QMimeData nothing;
    // Data without text, a start outside the grid, and a grid that is not editable each refuse the
    // paste.
    QVERIFY(!grid.PasteFromDataObject(GridCellPos(2, 2), &nothing));
    QVERIFY(!grid.PasteFromDataObject(GridCellPos(9, 9), &text));
    grid.Options().editable = false;
    QVERIFY(!grid.PasteFromDataObject(GridCellPos(2, 2), &text));
  }

  // A megabyte of text and a million fields give a defined result at once.
  void hugePastes() {
    CGridCtrl grid;
    Fill(grid, 4, 4);
    Show(grid, QSize(300, 200));
    QMimeData fields;
    QString many;
    // Reserving avoids repeated reallocation while 2,000,000 characters are appended.
    many.reserve(2000000);
    for (int i = 0; i < 1000000; ++i)
      many += QStringLiteral("f,");
    fields.setText(many);
    QVERIFY(grid.PasteFromDataObject(GridCellPos(1, 1), &fields));
    // Only columns 1 to 3 of row 1 take fields; the remaining fields are discarded.
    QCOMPARE(Text(grid, 1, 3), std::string("f"));
    QMimeData megabyte;
    // 1 << 20 = 1,048,576 characters with no separator form one field, stored whole at (2, 2).
    megabyte.setText(QString(1 << 20, QLatin1Char('m')));
    QVERIFY(grid.PasteFromDataObject(GridCellPos(2, 2), &megabyte));
    QCOMPARE(Text(grid, 2, 2).size(), size_t(1) << 20);
    // The grab shows that painting the huge text still completes.
    QVERIFY(!grid.viewport()->grab().isNull());
    QCOMPARE(grid.GetRowCount(), 4);
  }

  void dragWithinOneGrid_data() {
    QTest::addColumn<int>("keys");
    QTest::addColumn<GridCellPos>("press"); // the selected cell the drag starts on
    QTest::addColumn<GridCellPos>("drop");
    QTest::addColumn<QString>("dropped"); // the 2 x 2 block at `drop` afterwards, by rows
    QTest::addColumn<QString>("source");  // the dragged 2 x 2 block at (1, 1) afterwards
    // Moving empties the source ("|||"), and Ctrl keeps it. Dropping at (2, 2) writes a to d into
    // (2, 2) to (3, 3). Source cell (2, 2) now holds "a" and is kept, while the other three source
    // cells are emptied.
    DataRow("move", int(Qt::NoModifier), GridCellPos(1, 2), GridCellPos(4, 3), "a|b|c|d", "|||");
    DataRow("ctrl copies", int(Qt::ControlModifier), GridCellPos(1, 2), GridCellPos(4, 3), "a|b|c|d",
            "a|b|c|d");
    // A drop onto the selection it came from keeps the cells it landed on.
    DataRow("onto itself keeps the overlap", int(Qt::NoModifier), GridCellPos(1, 1), GridCellPos(2, 2),
            "a|b|c|d", "|||a");
  }

  void dragWithinOneGrid() {
    QFETCH(int, keys);
    QFETCH(GridCellPos, press);
    QFETCH(GridCellPos, drop);
    QFETCH(QString, dropped);
    QFETCH(QString, source);
    DraggingGrid grid;
    LikeAPreview(grid);
    Fill(grid, 6, 5);
    SetABCD(grid);
    Show(grid, QSize(300, 200));
    // The grid drags onto itself.
    grid.target = &grid;
    grid.dropAt = At(grid, drop.row, drop.col);
    grid.dropKeys = Qt::KeyboardModifiers(keys);
    QStringList notes;
    // Collects begin-drag notifications as "row col".
    connect(&grid, &CGridCtrl::gridNotify, &grid, [&](const GridNotify& n) {
      if (n.code == GRIDN_BEGINDRAG)
        notes << QStringLiteral("%1 %2").arg(n.row).arg(n.col);
    });
    Click(grid, 1, 1);
    Click(grid, 2, 2, Qt::ShiftModifier);
    // A press on the selection of a focused grid, then a move: the drag.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, press.row, press.col));
    QCOMPARE(grid.GetMouseMode(), GM_PENDING_DRAG);
    QTest::mouseMove(grid.viewport(), At(grid, 3, 3));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, At(grid, 3, 3));
    QCOMPARE(grid.drags, 1);
    // Each data row expects "1 1", even when the press was on (1, 2).
    QCOMPARE(notes, QStringList{"1 1"});
    QCOMPARE(Block2x2(grid, drop.row, drop.col), dropped);
    QCOMPARE(Block2x2(grid, 1, 1), source);
    // After the drop, the drag-over cell, the drop highlight and the mouse mode are all reset.
    QCOMPARE(grid.GetLastDragOverCell(), GridCellPos());
    QCOMPARE(grid.GetItemState(drop.row, drop.col) & GCS_DROPHIGHLIGHT, 0u);
    QCOMPARE(grid.GetMouseMode(), GM_IDLE);
  }

  void dragBetweenGrids() {
    DraggingGrid source;
    CGridCtrl target;
    LikeAPreview(source);
    LikeAPreview(target);
    Fill(source, 4, 4);
    Fill(target, 4, 4);
    Show(target, QSize(300, 200));
    Show(source, QSize(300, 200));
    source.target = &target;
    source.dropAt = At(target, 3, 3);
    Click(source, 1, 1);
    Click(source, 1, 2, Qt::ShiftModifier);
    QTest::mousePress(source.viewport(), Qt::LeftButton, Qt::NoModifier, At(source, 1, 1));
    QTest::mouseMove(source.viewport(), At(source, 3, 3));
    // No modifier is held, so the drop is a move and the source cells are emptied.
    QTest::mouseRelease(source.viewport(), Qt::LeftButton, Qt::NoModifier, At(source, 3, 3));
    // The second field falls outside the target table and is dropped.
    QCOMPARE(Text(target, 3, 3), std::string("1:1"));
    QCOMPARE(Text(source, 1, 1) + Text(source, 1, 2), std::string());
  }

  void dropHighlightFollowsThePointer() {
    CGridCtrl grid;
    LikeAPreview(grid);
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    QMimeData data;
    data.setText(QStringLiteral("t"));
    QDragEnterEvent enter(At(grid, 1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // With no modifier the grid offers a move; holding Ctrl below switches it to a copy, and the
    // highlight moves with the pointer.
    QCOMPARE(enter.dropAction(), Qt::MoveAction);
    QVERIFY(grid.GetItemState(1, 1) & GCS_DROPHIGHLIGHT);
    QDragMoveEvent over(At(grid, 2, 3), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(grid.viewport(), &over);
    QCOMPARE(over.dropAction(), Qt::CopyAction);
    QCOMPARE(grid.GetItemState(1, 1) & GCS_DROPHIGHLIGHT, 0u);
    QVERIFY(grid.GetItemState(2, 3) & GCS_DROPHIGHLIGHT);
    // Over a header: nothing to drop on.
    QDragMoveEvent header(At(grid, 0, 2), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &header);
    QVERIFY(!header.isAccepted());
    // Over a header the move is refused, and the last drag-over cell is cleared.
    QCOMPARE(grid.GetLastDragOverCell(), GridCellPos());
    QDragMoveEvent back(At(grid, 2, 3), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &back);
    // The picture is taken after returning to (2, 3), so it shows the highlight.
    QImage picture = grid.grab().toImage();
    QVERIFY(picture.save(PicturePath("grid-drop-highlight.png")));
    QDragLeaveEvent leave;
    QApplication::sendEvent(grid.viewport(), &leave);
    // Leaving the viewport clears the highlight.
    QCOMPARE(grid.GetItemState(2, 3) & GCS_DROPHIGHLIGHT, 0u);
  }

  void dropsThatAreRefused() {
    CGridCtrl grid;
    LikeAPreview(grid);
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    QMimeData files;
    // URLs are refused even when plain text comes with them.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some file.txt"))});
    files.setText(QStringLiteral("/tmp/some file.txt"));
    QVERIFY(!DropOn(grid, &files, 2, 2));
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QVERIFY(!DropOn(grid, &image, 2, 2));
    QMimeData text;
    text.setText(QStringLiteral("t"));
    grid.SetItemState(3, 3, GCS_READONLY);
    // A read-only target cell refuses the drop.
    QVERIFY(!DropOn(grid, &text, 3, 3));
    QCOMPARE(Text(grid, 2, 2) + Text(grid, 3, 3), std::string("2:23:3"));
    grid.Options().dragDrop = false;
    QVERIFY(!DropOn(grid, &text, 2, 2));
    grid.Options().dragDrop = true;
    grid.Options().editable = false;
    QVERIFY(!DropOn(grid, &text, 2, 2));
    QCOMPARE(Text(grid, 2, 2), std::string("2:2"));
    // None of the refused drops marked the grid as modified.
    QVERIFY(!grid.Options().modified);
  }

  void aDropOfInvalidUtf8() {
    CGridCtrl grid;
    LikeAPreview(grid);
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    QMimeData bytes;
    // The comma splits the six bytes into two fields, for (2, 2) and (2, 3). Bytes that do not
    // form valid text still give the expected byte sequences instead of failing the drop.
    bytes.setData(QStringLiteral("text/plain"), QByteArray("\xff\xfe,ok\xc3", 6));
    QVERIFY(DropOn(grid, &bytes, 2, 2));
    QCOMPARE(Text(grid, 2, 2), std::string("\xef\xbf\xbd\xef\xbf\xbd"));
    QCOMPARE(Text(grid, 2, 3), std::string("ok\xef\xbf\xbd"));
  }
};

QTEST_MAIN(GridDragDropTest)
#include "grid_dragdrop_test.moc"
