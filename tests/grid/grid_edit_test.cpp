// In-place editing and title tips: how editing starts (mouse, Return, Backspace, Space, a
// letter), how it ends (Return, Tab, Escape, arrows, a click elsewhere), what reaches the cell,
// and when the title tip shows.
#include "grid/grid_ctrl.h"
#include "grid/gridtest_support.h"
#include "grid/title_tip.h"
#include "gui/gui_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

using namespace trellion;
using namespace gridtest;
using trellion::test::DataRow;

// Each private slot is one test run by QTEST_MAIN, and a slot ending in _data supplies the rows
// for the slot of the same name. The tests rely on Fill giving every cell the text "row:col", so
// cell (2, 2) starts as "2:2".
class GridEditTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Switches QStandardPaths to its test locations before any test runs, so that no standard path
  // used during the tests is one of the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Each row gives the key pressed on the focused cell (2, 2) and the text carried in its event.
  // It also gives what the new editor should hold and what part of that should be selected.
  void firstKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QString>("selectedText");
    DataRow("a letter replaces the text", int(Qt::Key_X), "x", "x", "");
    DataRow("a dollar replaces the text too", int(Qt::Key_Dollar), "$", "$", "");
    // Space opens the editor with the old text unchanged and all of it selected, so the next
    // character typed replaces it.
    DataRow("space selects without inserting", int(Qt::Key_Space), " ", "2:2", "2:2");
    // Backspace starts from the cell text less its last character: "2:2" becomes "2:", with
    // nothing selected.
    DataRow("backspace removes the last character", int(Qt::Key_Backspace), "\b", "2:", "");
    DataRow("return keeps the text", int(Qt::Key_Return), "\r", "2:2", "");
  }

  // A raw QKeyEvent is built here instead of using QTest::keyClick, so that the event's text
  // ("\b", "\r", " ") is exactly the one given in the row.
  void firstKeys() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, editorText);
    QFETCH(QString, selectedText);
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    // The click makes (2, 2) the focus cell, so the key sent to the grid starts an edit there.
    Click(grid, 2, 2);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&grid, &press);
    QVERIFY(grid.GetEditor());
    QCOMPARE(grid.GetEditor()->text(), editorText);
    QCOMPARE(grid.GetEditor()->selectedText(), selectedText);
    // Every key-started edit in these rows must let the arrows end it; a click-started edit does
    // not (see arrowsAfterAClickStartedEdit).
    QVERIFY(grid.GetEditor()->ExitsOnArrows());
    // QTRY is used because the focus reaches the editor only after the event loop has run.
    QTRY_VERIFY(grid.GetEditor()->hasFocus());
  }

  // Each row gives the key that ends a key-started edit in which "q" was typed, what (2, 2) must
  // hold afterwards, and whether the grid counts as modified.
  void endingKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("modified");
    QTest::newRow("return stores") << int(Qt::Key_Return) << "q" << true;
    QTest::newRow("tab stores") << int(Qt::Key_Tab) << "q" << true;
    QTest::newRow("escape restores") << int(Qt::Key_Escape) << "2:2" << false;
  }

  void endingKeys() {
    QFETCH(int, key);
    QFETCH(QString, cell);
    QFETCH(bool, modified);
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    QStringList notes;
    // Records every notification as "code row col"; only the GRIDN_ENDEDIT entry for (2, 2) is
    // checked, and it must appear whether the text was stored or restored.
    connect(&grid, &CGridCtrl::gridNotify, &grid, [&](const GridNotify& n) {
      notes << QStringLiteral("%1 %2 %3").arg(n.code).arg(n.row).arg(n.col);
    });
    QSignalSpy edited(&grid, &CGridCtrl::cellTextEdited);
    Click(grid, 2, 2);
    // A letter typed on the grid opens the editor with that letter replacing the cell text.
    QTest::keyClick(&grid, Qt::Key_Q);
    QVERIFY(grid.GetEditor());
    // The ending key goes to the editor itself, not to the grid.
    QTest::keyClick(grid.GetEditor(), Qt::Key(key));
    // The grid stops reporting the editor as soon as the ending key is handled, even if the widget
    // is deleted later.
    QVERIFY(!grid.GetEditor());
    QTRY_VERIFY(grid.hasFocus());
    QCOMPARE(QString::fromStdString(Text(grid, 2, 2)), cell);
    QCOMPARE(grid.Options().modified, modified);
    // cellTextEdited fires once when the text is stored and not at all on Escape.
    QCOMPARE(edited.count(), modified ? 1 : 0);
    QVERIFY(notes.contains(QStringLiteral("%1 2 2").arg(GRIDN_ENDEDIT)));
    // Neither Return nor Tab moves the focus cell here; only the edit ends.
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(2, 2));
  }

  // After a click-started edit the arrows move the caret; Ctrl+arrow leaves.
  void arrowsAfterAClickStartedEdit() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    // The first click focuses (2, 2) and the second one, on the focus cell, starts a mouse edit.
    Click(grid, 2, 2);
    Click(grid, 2, 2);
    CGridInPlaceEdit* editor = grid.GetEditor();
    QVERIFY(editor);
    // The caret starts at the end of "2:2", at position 3.
    QCOMPARE(editor->cursorPosition(), 3);
    QTest::keyClick(editor, Qt::Key_Left);
    // A plain arrow stays inside a click-started editor and only moves the caret.
    QCOMPARE(grid.GetEditor(), editor);
    QCOMPARE(editor->cursorPosition(), 2);
    // Ctrl+Right ends this edit, moves the focus to (2, 3) and opens a new editor there. QTRY
    // waits for that new editor, since it may be opened only once the event loop has run.
    QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
    QVERIFY(!grid.GetEditor() || grid.GetEditor() != editor);
    QTRY_COMPARE(grid.GetCurrentCell(), GridCellPos(2, 3));
    QTRY_VERIFY(grid.GetEditor());
    QCOMPARE(grid.GetEditor()->Column(), 3);
  }

  // After a key-started edit the arrows store the text and go on editing the next cell.
  void arrowsAfterAKeyStartedEdit() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    Click(grid, 2, 2);
    // Z starts a key edit on (2, 2), so the Right that follows stores "z" instead of moving a
    // caret.
    QTest::keyClick(&grid, Qt::Key_Z);
    QTest::keyClick(grid.GetEditor(), Qt::Key_Right);
    QCOMPARE(Text(grid, 2, 2), std::string("z"));
    QTRY_VERIFY(grid.GetEditor());
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(2, 3));
    QCOMPARE(grid.GetEditor()->Column(), 3);
    // The editor opened by the arrow has the whole text of the new cell selected.
    QCOMPARE(grid.GetEditor()->selectedText(), QStringLiteral("2:3"));
    QTest::keyClick(grid.GetEditor(), Qt::Key_Down);
    QTRY_COMPARE(grid.GetCurrentCell(), GridCellPos(3, 3));
    QTRY_VERIFY(grid.GetEditor() && grid.GetEditor()->Row() == 3);
    // Escape restores (3, 3). (2, 3) keeps "2:3" because Down stored its text unchanged.
    QTest::keyClick(grid.GetEditor(), Qt::Key_Escape);
    QVERIFY(!grid.GetEditor());
    QCOMPARE(Text(grid, 2, 3), std::string("2:3"));
  }

  // A read-only cell, and then a grid with editable off, must refuse every way of starting an
  // edit: a letter, a second click, a double click and StartEdit.
  void noEditorForReadOnlyCellsOrAReadOnlyGrid() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    grid.SetItemState(2, 2, GCS_READONLY);
    Click(grid, 2, 2);
    QTest::keyClick(&grid, Qt::Key_A);
    Click(grid, 2, 2);
    DoubleClick(grid.viewport(), At(grid, 2, 2));
    QVERIFY(!grid.GetEditor());
    // StartEdit reports failure with false instead of opening an editor on the read-only cell.
    QVERIFY(!grid.StartEdit(2, 2, kEditByMouse));
    grid.Options().editable = false;
    Click(grid, 3, 3);
    QTest::keyClick(&grid, Qt::Key_A);
    Click(grid, 3, 3);
    QVERIFY(!grid.GetEditor());
    // The letter typed while the grid was not editable must not have reached the cell.
    QCOMPARE(Text(grid, 3, 3), std::string("3:3"));
  }

  // Clicking another cell ends the edit, stores what was typed ("h" from the grid, then "ello" in
  // the editor) and moves the focus to the clicked cell.
  void aClickElsewhereStoresTheEdit() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    Click(grid, 1, 1);
    QTest::keyClick(&grid, Qt::Key_H);
    QCOMPARE(grid.GetEditor()->text(), QStringLiteral("h"));
    QTest::keyClicks(grid.GetEditor(), "ello");
    Click(grid, 3, 3);
    QCOMPARE(Text(grid, 1, 1), std::string("hello"));
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(3, 3));
    QVERIFY(!grid.GetEditor());
  }

  // In a 260-pixel-wide grid the editor grows with its text, and its right edge stops at the
  // viewport's last pixel column.
  void theEditorWidensAsTheUserTypes() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(260, 200));
    Click(grid, 1, 1);
    QTest::keyClick(&grid, Qt::Key_W);
    CGridInPlaceEdit* editor = grid.GetEditor();
    const int start = editor->width();
    QTest::keyClicks(editor, "ide text that goes on");
    QVERIFY(editor->width() > start);
    QVERIFY(editor->geometry().right() < grid.viewport()->width());
    QTest::keyClicks(editor, " and on and on and on and on and on and on");
    // QRect::right() is left + width - 1, so width - 1 means the editor ends exactly on the
    // viewport's last pixel.
    QCOMPARE(editor->geometry().right(), grid.viewport()->width() - 1);
  }

  // Keys that reach an editor whose edit has ended but which is not yet deleted change nothing.
  void keysWhileTheEditorIsGoing() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    Click(grid, 2, 2);
    QTest::keyClick(&grid, Qt::Key_K);
    // A QPointer becomes null when the editor is deleted, which lets the test tell "ended" from
    // "gone".
    QPointer<CGridInPlaceEdit> editor = grid.GetEditor();
    QTest::keyClick(editor, Qt::Key_Return);
    // After Return the editor widget still exists, because its deletion comes later; it only
    // reports HasEnded.
    QVERIFY(editor);
    QVERIFY(editor->HasEnded());
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Escape);
    // The cell must keep "k" both before the deferred deletion and after it, so the stray keys had
    // no effect at either time.
    QCOMPARE(Text(grid, 2, 2), std::string("k"));
    QTRY_VERIFY(!editor);
    QCOMPARE(Text(grid, 2, 2), std::string("k"));
  }

  // Deleting the grid in the middle of an edit must destroy the editor too, with no turn of the
  // event loop in between.
  void theGridGoesWhileEditing() {
    auto* grid = new CGridCtrl();
    Fill(*grid, 5, 5);
    Show(*grid, QSize(300, 200));
    Click(*grid, 2, 2);
    QTest::keyClick(grid, Qt::Key_K);
    QPointer<CGridInPlaceEdit> editor = grid->GetEditor();
    QVERIFY(editor);
    delete grid;
    QVERIFY(!editor);
  }

  // A cell whose bytes are not UTF-8 keeps them when its edit changes nothing.
  void anUnchangedEditKeepsTheBytes() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    Show(grid, QSize(300, 200));
    // The std::string_view overload stores these bytes as they are, although they are not valid
    // UTF-8.
    grid.SetItemText(2, 2, std::string_view("caf\xe9"));
    Click(grid, 2, 2);
    Click(grid, 2, 2);
    // The editor shows the bytes decoded to the character given in the literal.
    QCOMPARE(grid.GetEditor()->text(), QStringLiteral("caf\u00e9"));
    QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
    // Return with no change must write nothing back: the original bytes stay and the grid does not
    // count as modified.
    QCOMPARE(Text(grid, 2, 2), std::string("caf\xe9"));
    QVERIFY(!grid.Options().modified);
  }

  // The tip exists from the start and is hidden. It shows only over (2, 2), whose text is wider
  // than the cell; "1:1" fits in its cell, so no tip appears over (1, 1).
  void titleTipShowsOnlyForCutTexts() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    grid.SetItemText(2, 2, "a text far wider than its cell");
    Show(grid, QSize(300, 200));
    CGridTitleTip* tip = grid.GetTitleTip();
    QVERIFY(tip);
    QCOMPARE(tip->objectName(), QStringLiteral("TrellionTitleTip"));
    QTest::mouseMove(grid.viewport(), At(grid, 1, 1));
    QVERIFY(!tip->isVisible());
    QTest::mouseMove(grid.viewport(), At(grid, 2, 2));
    QTRY_VERIFY(tip->isVisible());
    // The tip's text is the cell text padded with one space on each side.
    QCOMPARE(tip->Text(), QStringLiteral(" a text far wider than its cell "));
    QRect cell;
    QVERIFY(grid.GetCellBounds(2, 2, &cell));
    // The tip is placed on the cell's top-left corner in global coordinates. It is as tall as the
    // cell but wider.
    QCOMPARE(tip->geometry().topLeft(), grid.viewport()->mapToGlobal(cell.topLeft()));
    QCOMPARE(tip->height(), cell.height());
    QVERIFY(tip->width() > cell.width());
    // Moving within the cell keeps it; leaving the cell hides it.
    QTest::mouseMove(grid.viewport(), At(grid, 2, 2) + QPoint(5, 0));
    QVERIFY(tip->isVisible());
    // grab() of the grid does not include the tip's own window, so the tip's picture is painted
    // over it at the tip's position mapped into grid coordinates.
    QImage picture = grid.grab().toImage();
    {
      // The painter lives in its own scope so that it has finished with the image before the image
      // is saved.
      QPainter painter(&picture);
      painter.drawImage(grid.mapFromGlobal(tip->geometry().topLeft()), tip->grab().toImage());
    }
    QVERIFY(picture.save(PicturePath("grid-title-tip.png")));
    QTest::mouseMove(grid.viewport(), At(grid, 3, 2));
    QVERIFY(!tip->isVisible());
    // A key hides it too, and so does a press (which reaches the grid).
    QTest::mouseMove(grid.viewport(), At(grid, 2, 2));
    QVERIFY(tip->isVisible());
    // Even a lone Shift press hides the tip.
    QTest::keyClick(&grid, Qt::Key_Shift);
    QVERIFY(!tip->isVisible());
    // Leaving the cell and coming back shows the tip again before the click.
    QTest::mouseMove(grid.viewport(), At(grid, 1, 2));
    QTest::mouseMove(grid.viewport(), At(grid, 2, 2));
    QVERIFY(tip->isVisible());
    // The click hides the tip and still reaches the grid, which focuses (2, 2).
    Click(grid, 2, 2);
    QVERIFY(!tip->isVisible());
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(2, 2));
  }

  // Mapping the tip under the pointer makes the window system tell the grid that the pointer
  // left it (into the tip); the tip stays until the pointer really leaves the cell.
  void theTipStaysWhileThePointerIsOverTheCell() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    grid.SetItemText(2, 2, "a text far wider than its cell");
    Show(grid, QSize(300, 200));
    CGridTitleTip* tip = grid.GetTitleTip();
    QPoint inCell = At(grid, 2, 2);
    QTest::mouseMove(grid.viewport(), At(grid, 1, 1));
    QTest::mouseMove(grid.viewport(), inCell);
    QTRY_VERIFY(tip->isVisible());
    // Puts the real pointer inside the cell. While it is there, the Leave sent next to the
    // viewport must not hide the tip.
    QCursor::setPos(grid.viewport()->mapToGlobal(inCell));
    QVERIFY(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid.viewport(), &leave);
    QVERIFY(tip->isVisible());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tip, &enter);
    // A move over the tip, at a point 3 pixels further right within the cell, keeps the tip shown.
    QTest::mouseMove(tip, tip->mapFromGlobal(grid.viewport()->mapToGlobal(inCell + QPoint(3, 0))));
    QVERIFY(tip->isVisible());
    // Out of the cell and out of the grid: gone.
    QCursor::setPos(grid.mapToGlobal(QPoint(-20, -20)));
    QApplication::sendEvent(tip, &leave);
    QVERIFY(!tip->isVisible());
  }

  // Pointer events that land on the tip go on to the grid under it.
  void theTipPassesPressesOn() {
    CGridCtrl grid;
    Fill(grid, 5, 5);
    grid.SetItemText(3, 1, "another text far wider than its cell");
    Show(grid, QSize(300, 200));
    CGridTitleTip* tip = grid.GetTitleTip();
    QTest::mouseMove(grid.viewport(), At(grid, 3, 1));
    QTRY_VERIFY(tip->isVisible());
    // Over the part of the tip that lies on the next cell: a click there is a click on that cell.
    QPoint onNext = tip->mapFromGlobal(grid.viewport()->mapToGlobal(At(grid, 3, 2)));
    QVERIFY(tip->rect().contains(onNext));
    QTest::mouseClick(tip, Qt::LeftButton, Qt::NoModifier, onNext);
    QVERIFY(!tip->isVisible());
    // The forwarded press and release focus (3, 2) and leave no mouse mode behind.
    QCOMPARE(grid.GetCurrentCell(), GridCellPos(3, 2));
    QCOMPARE(grid.GetMouseMode(), GM_IDLE);
  }

  void editorPicture() {
    CGridCtrl grid;
    Fill(grid, 6, 5);
    Show(grid, QSize(260, 130));
    Click(grid, 2, 2);
    // "E" typed on the grid opens the editor; the rest is typed into the editor, and the result is
    // saved as a picture.
    QTest::keyClicks(&grid, "E");
    QTest::keyClicks(grid.GetEditor(), "dited text");
    QVERIFY(grid.grab().save(PicturePath("grid-editor.png")));
  }
};

// QTEST_MAIN supplies main() and runs the slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(GridEditTest)
#include "grid_edit_test.moc"
