// Selection, key navigation and the text exchange format on a model, without a window.
#include "grid/grid_clipboard.h"
#include "grid/grid_model.h"
#include "grid/grid_navigation.h"
#include "grid/grid_selection.h"

#include <QStandardPaths>
#include <QtTest>
#include <set>

using namespace trellion;

// Registering these types with the meta-type system lets the data-driven tests put GridCellPos,
// GridCellSpan and GridKey into QTest::addColumn and read them back with QFETCH.
Q_DECLARE_METATYPE(GridCellPos)
Q_DECLARE_METATYPE(GridCellSpan)
Q_DECLARE_METATYPE(GridKey)

namespace {

// rows x cols with one fixed row and column; cell (r, c) holds "rc" as letters a, b, c...
void Fill(CGridModel& model, int rows, int cols) {
  // QVERIFY returns from Fill itself, not from the calling test, so a failed resize leaves the
  // test running on a model of the wrong size. Row 0 and column 0 become fixed, so the selectable
  // body starts at (1, 1).
  QVERIFY(model.SetRowCount(rows));
  QVERIFY(model.SetColumnCount(cols));
  QVERIFY(model.SetFixedRowCount(1));
  QVERIFY(model.SetFixedColumnCount(1));
  // Every cell, the fixed ones included, gets the text "r:c"; for example, cell (2, 3) holds
  // "2:3".
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      model.SetItemText(r, c, std::to_string(r) + ":" + std::to_string(c));
  }
}

// Selection is read from two places: the GCS_SELECTED bit on each cell and the model's set of
// selected CellKeys. A disagreement only logs a warning and does not fail the test. The returned
// set is built from the bit alone.
std::set<std::pair<int, int>> Selected(const CGridModel& model) {
  std::set<std::pair<int, int>> cells;
  for (int r = 0; r < model.GetRowCount(); ++r) {
    for (int c = 0; c < model.GetColumnCount(); ++c) {
      bool bit = model.GetItemState(r, c) & GCS_SELECTED;
      bool listed = model.GetSelectedCells().count(CGridModel::CellKey(r, c)) > 0;
      if (bit != listed)
        qWarning("cell %d,%d: bit %d but listed %d", r, c, bit, listed);
      if (bit)
        cells.insert({r, c});
    }
  }
  return cells;
}

// The block is inclusive on both corners, so Block(1, 1, 2, 2) gives four cells. It is empty when
// r1 > r2 or c1 > c2.
std::set<std::pair<int, int>> Block(int r1, int c1, int r2, int c2) {
  std::set<std::pair<int, int>> cells;
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c)
      cells.insert({r, c});
  }
  return cells;
}

} // namespace

class GridSelectionTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // A drag grows, shrinks and flips the span; the selection is always exactly the last span and
  // the cells that changed are reported for repainting.
  void spansFollowADragExactly() {
    CGridModel model;
    Fill(model, 8, 8);
    CGridSelection selection(model);
    std::set<std::pair<int, int>> repainted;
    // The callback collects every cell of each span it is given, so a test can check that each
    // changed cell was reported. The bool is ignored here.
    selection.SetRepaint([&](const GridCellSpan& span, bool) {
      for (auto cell : Block(span.minRow, span.minCol, span.maxRow, span.maxCol))
        repainted.insert(cell);
    });
    // The span grows from one cell to a 3 x 4 block, shrinks, moves up and left past its first
    // corner, jumps to a disjoint block, covers nearly the whole table and collapses to one cell.
    // Each of these asks SelectSpan for a different kind of difference.
    const GridCellSpan steps[] = {{2, 2, 2, 2}, {2, 2, 4, 5}, {2, 2, 3, 3}, {1, 1, 2, 2},
                                  {5, 5, 7, 7}, {1, 1, 7, 7}, {3, 3, 3, 3}};
    std::set<std::pair<int, int>> before;
    for (const GridCellSpan& span : steps) {
      repainted.clear();
      QVERIFY(selection.SelectSpan(span, false));
      std::set<std::pair<int, int>> now = Block(span.minRow, span.minCol, span.maxRow, span.maxCol);
      QCOMPARE(Selected(model), now);
      // Only the symmetric difference must be repainted: each cell that left and each cell that
      // joined. Cells kept across both steps may be reported or not.
      for (auto cell : before)
        if (!now.count(cell))
          QVERIFY(repainted.count(cell));
      for (auto cell : now)
        if (!before.count(cell))
          QVERIFY(repainted.count(cell));
      before = now;
    }
    // The same span again changes nothing.
    QVERIFY(!selection.SelectSpan(steps[6], false));
    // With one cell still selected, ClearSelection reports a change and leaves no selected cells
    // in either bit or list.
    QVERIFY(selection.ClearSelection());
    QVERIFY(Selected(model).empty());
  }

  // Cells selected behind the selection's back are still cleared by the next span.
  void aSpanReplacesCellsSelectedElsewhere() {
    CGridModel model;
    Fill(model, 6, 6);
    CGridSelection selection(model);
    selection.SelectSpan(GridCellSpan(1, 1, 2, 2), false);
    // This writes the state straight into the model, bypassing CGridSelection. Cell (5, 5) lies
    // outside both spans, so it is absent from the compared Block only if the next SelectSpan
    // clears it.
    model.SetItemState(5, 5, GCS_SELECTED);
    selection.SelectSpan(GridCellSpan(1, 1, 3, 3), false);
    QCOMPARE(Selected(model), Block(1, 1, 3, 3));
  }

  void rememberedCellsStayWhileAnotherSpanIsAdded() {
    CGridModel model;
    Fill(model, 8, 8);
    CGridSelection selection(model);
    selection.SelectSpan(GridCellSpan(1, 1, 2, 2), false);
    // The 2 x 2 block at (1, 1) is remembered. The next span overlaps it only at (2, 2), so the
    // expected union is 4 + 9 - 1 = 12 cells.
    selection.RememberCurrent();
    selection.SelectSpan(GridCellSpan(2, 2, 4, 4), false);
    std::set<std::pair<int, int>> expected = Block(1, 1, 2, 2);
    for (auto cell : Block(2, 2, 4, 4))
      expected.insert(cell);
    QCOMPARE(Selected(model), expected);
    // Shrinking the added span keeps a remembered cell it covered.
    selection.SelectSpan(GridCellSpan(3, 3, 3, 3), false);
    // After the shrink, (2, 2) stays selected through being remembered, although the current span
    // (3, 3) no longer covers it.
    expected = Block(1, 1, 2, 2);
    expected.insert({3, 3});
    QCOMPARE(Selected(model), expected);
    // Once forgotten, the remembered block no longer survives, and the next span replaces
    // everything.
    selection.ForgetRemembered();
    selection.SelectSpan(GridCellSpan(5, 5, 5, 5), false);
    QCOMPARE(Selected(model), Block(5, 5, 5, 5));
  }

  // Rows run against Fill(model, 6, 5), whose body is rows 1..5 and columns 1..4. Select-all
  // covers that body whatever the anchor. Column and row modes span the full body across from
  // anchor to cell. Any target in a fixed row or column, or outside the table, selects nothing. A
  // default GridCellSpan stands for no selection.
  void extendSelection_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<GridCellPos>("anchor");
    QTest::addColumn<GridCellPos>("cell");
    QTest::addColumn<GridCellSpan>("expected"); // invalid: nothing selected
    QTest::newRow("all from the corner")
        << int(GM_SELECT_ALL) << GridCellPos(0, 0) << GridCellPos(0, 0) << GridCellSpan(1, 1, 5, 4);
    QTest::newRow("columns, right to left")
        << int(GM_SELECT_COLUMNS) << GridCellPos(0, 3) << GridCellPos(2, 1) << GridCellSpan(1, 1, 5, 3);
    QTest::newRow("columns stop at the fixed column")
        << int(GM_SELECT_COLUMNS) << GridCellPos(0, 3) << GridCellPos(0, 0) << GridCellSpan();
    QTest::newRow("rows, bottom up") << int(GM_SELECT_ROWS) << GridCellPos(4, 0) << GridCellPos(2, 3)
                                     << GridCellSpan(2, 1, 4, 4);
    QTest::newRow("rows stop at the fixed row")
        << int(GM_SELECT_ROWS) << GridCellPos(4, 0) << GridCellPos(0, 2) << GridCellSpan();
    QTest::newRow("cells, any corner")
        << int(GM_SELECT_CELLS) << GridCellPos(4, 1) << GridCellPos(2, 3) << GridCellSpan(2, 1, 4, 3);
    QTest::newRow("cells never reach a header")
        << int(GM_SELECT_CELLS) << GridCellPos(4, 1) << GridCellPos(2, 0) << GridCellSpan();
    QTest::newRow("cells outside the table")
        << int(GM_SELECT_CELLS) << GridCellPos(4, 1) << GridCellPos(9, 9) << GridCellSpan();
    QTest::newRow("idle selects nothing")
        << int(GM_IDLE) << GridCellPos(1, 1) << GridCellPos(2, 2) << GridCellSpan();
  }

  void extendSelection() {
    QFETCH(int, mode);
    QFETCH(GridCellPos, anchor);
    QFETCH(GridCellPos, cell);
    QFETCH(GridCellSpan, expected);
    CGridModel model;
    Fill(model, 6, 5);
    CGridSelection selection(model);
    // The mode travels as int in the data table and is cast back to GridMouseMode here.
    selection.ExtendSelection(GridMouseMode(mode), anchor, cell);
    // An expected span the model calls invalid means the selection must be empty.
    if (model.IsValid(expected))
      QCOMPARE(Selected(model), Block(expected.minRow, expected.minCol, expected.maxRow, expected.maxCol));
    else
      QVERIFY(Selected(model).empty());
  }

  void selectAllAndTheSelectableSwitch() {
    CGridModel model;
    Fill(model, 4, 4);
    CGridSelection selection(model);
    bool now = false;
    // The flag records whether the last repaint was requested as immediate; SelectAll's request
    // is.
    selection.SetRepaint([&](const GridCellSpan&, bool immediate) { now = immediate; });
    QVERIFY(selection.SelectAll());
    QVERIFY(now);
    QCOMPARE(Selected(model), Block(1, 1, 3, 3));
    selection.SetSelectable(false);
    QVERIFY(!selection.ClearSelection());
    // Selection is switched off, so ClearSelection reports no change and all 3 x 3 = 9 body cells
    // of the 4 x 4 table stay selected.
    QCOMPARE(Selected(model).size(), size_t(9));
  }

  // pageRows is how many rows a page key moves. Tab and BackTab wrap to the next or previous body
  // row and set wrapped. At the last or first body cell they are not handled and the focus stays
  // put. Arrow keys clamp at the body's edge but still count as handled. PageDown with 0 goes to
  // the last row. PageUp by 7 from row 3 clamps to row 1. Home and End change only the row.
  void keys_data() {
    QTest::addColumn<GridCellPos>("focus");
    QTest::addColumn<GridKey>("key");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<GridCellPos>("next");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("wrapped");
    // A 6 x 5 table with one fixed row and column: cells (1..5, 1..4).
    QTest::newRow("tab") << GridCellPos(2, 2) << GridKey::Tab << 0 << GridCellPos(2, 3) << true << false;
    QTest::newRow("tab wraps") << GridCellPos(2, 4) << GridKey::Tab << 0 << GridCellPos(3, 1) << true << true;
    QTest::newRow("tab at the last cell")
        << GridCellPos(5, 4) << GridKey::Tab << 0 << GridCellPos(5, 4) << false << false;
    QTest::newRow("shift tab") << GridCellPos(2, 2) << GridKey::BackTab << 0 << GridCellPos(2, 1) << true
                               << false;
    QTest::newRow("shift tab wraps") << GridCellPos(2, 1) << GridKey::BackTab << 0 << GridCellPos(1, 4)
                                     << true << true;
    QTest::newRow("shift tab at the first cell")
        << GridCellPos(1, 1) << GridKey::BackTab << 0 << GridCellPos(1, 1) << false << false;
    QTest::newRow("left stops at the headers")
        << GridCellPos(2, 1) << GridKey::Left << 0 << GridCellPos(2, 1) << true << false;
    QTest::newRow("up stops at the headers")
        << GridCellPos(1, 3) << GridKey::Up << 0 << GridCellPos(1, 3) << true << false;
    QTest::newRow("right stops at the end")
        << GridCellPos(2, 4) << GridKey::Right << 0 << GridCellPos(2, 4) << true << false;
    QTest::newRow("down") << GridCellPos(2, 4) << GridKey::Down << 0 << GridCellPos(3, 4) << true << false;
    QTest::newRow("page down by what scrolled")
        << GridCellPos(2, 2) << GridKey::PageDown << 2 << GridCellPos(4, 2) << true << false;
    QTest::newRow("page down, nothing scrolled")
        << GridCellPos(2, 2) << GridKey::PageDown << 0 << GridCellPos(5, 2) << true << false;
    QTest::newRow("page up past the top")
        << GridCellPos(3, 2) << GridKey::PageUp << 7 << GridCellPos(1, 2) << true << false;
    QTest::newRow("home") << GridCellPos(4, 3) << GridKey::Home << 0 << GridCellPos(1, 3) << true << false;
    QTest::newRow("end") << GridCellPos(2, 3) << GridKey::End << 0 << GridCellPos(5, 3) << true << false;
  }

  void keys() {
    QFETCH(GridCellPos, focus);
    QFETCH(GridKey, key);
    QFETCH(int, pageRows);
    QFETCH(GridCellPos, next);
    QFETCH(bool, handled);
    QFETCH(bool, wrapped);
    CGridModel model;
    Fill(model, 6, 5);
    // Navigation is computed from the model alone, so no widget or scroll state is involved.
    GridKeyStep step = NextCellForKey(model, focus, key, pageRows);
    QCOMPARE(step.next, next);
    QCOMPARE(step.handled, handled);
    QCOMPARE(step.wrapped, wrapped);
  }

  void copiedText() {
    CGridModel model;
    Fill(model, 4, 4);
    // SelectionText receives the cell text through this callback rather than reading it from the
    // model itself.
    auto text = [&](int r, int c) { return model.GetItemText(r, c); };
    // With no cell selected, the result is an empty optional and not an empty string.
    QVERIFY(!SelectionText(model, text));
    model.SetItemText(1, 1, "a");
    model.SetItemText(1, 2, "b");
    model.SetItemText(2, 1, "c");
    model.SetItemText(2, 2, "d");
    for (auto [r, c] : Block(1, 1, 2, 2))
      model.SetItemState(r, c, GCS_SELECTED);
    // Cells of a row are joined by tabs and rows by '\n', with no trailing newline.
    QCOMPARE(*SelectionText(model, text), std::string("a\tb\nc\td"));
    // An empty selected cell is a space; an unselected cell of the span is empty.
    model.SetItemText(1, 2, "");
    model.SetItemState(2, 1, 0);
    QCOMPARE(*SelectionText(model, text), std::string("a\t \n\td"));
  }

  // The split is capped at 3 lines and 3 fields. Tabs and commas both separate fields, and runs of
  // them yield no empty fields. An empty line still reports one empty field 0, but a final line
  // ending does not add a line. Values are trimmed of whitespace, \v and \f included. The "beyond"
  // row drops the fourth field and the fourth line.
  void pastedText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("fields"); // "line,field=value"
    QTest::newRow("comma") << QByteArray("x,y") << QStringList{"0,0=x", "0,1=y"};
    QTest::newRow("empty fields vanish") << QByteArray("a,,b") << QStringList{"0,0=a", "0,1=b"};
    QTest::newRow("tabs and commas mixed") << QByteArray("a\t,\tb") << QStringList{"0,0=a", "0,1=b"};
    QTest::newRow("CR LF lines") << QByteArray("a\tb\r\nc\td\r\n")
                                 << QStringList{"0,0=a", "0,1=b", "1,0=c", "1,1=d"};
    QTest::newRow("an empty line clears one cell")
        << QByteArray("a\n\nb") << QStringList{"0,0=a", "1,0=", "2,0=b"};
    QTest::newRow("trimmed") << QByteArray("  x  ,\vy\f") << QStringList{"0,0=x", "0,1=y"};
    QTest::newRow("nothing") << QByteArray("") << QStringList{};
    QTest::newRow("only separators") << QByteArray(",\t,") << QStringList{};
    QTest::newRow("beyond the table")
        << QByteArray("1,2,3,4\n5\n6\n7") << QStringList{"0,0=1", "0,1=2", "0,2=3", "1,0=5", "2,0=6"};
  }

  void pastedText() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, fields);
    QStringList got;
    // Passing the byte array with its explicit size lets the splitter see every byte, not just up
    // to the first NUL.
    SplitPastedText(std::string_view(text.constData(), size_t(text.size())), 3, 3,
                    [&](int line, int field, std::string_view value) {
                      got << QStringLiteral("%1,%2=%3")
                                 .arg(line)
                                 .arg(field)
                                 .arg(QString::fromUtf8(value.data(), qsizetype(value.size())));
                    });
    QCOMPARE(got, fields);
  }

  // A megabyte of text and a million fields cost a pass over the text, whatever the table holds.
  void hugePastesStayBounded() {
    std::string fields;
    for (int i = 0; i < 1000000; ++i)
      fields += "x,";
    // The return value counts callbacks: one line of a million "x," fields with a 10 x 10 cap
    // gives 10 calls.
    long long calls = SplitPastedText(fields, 10, 10, [](int, int, std::string_view) {});
    QCOMPARE(calls, 10LL);
    std::string lines(1 << 20, '\n');
    // Each of the 2^20 empty lines would report one empty field, but the 5-line cap stops it at 5
    // calls.
    calls = SplitPastedText(lines, 5, 5, [](int, int, std::string_view) {});
    QCOMPARE(calls, 5LL);
    std::string oneField(1 << 20, 'y');
    std::string stored;
    SplitPastedText(oneField, 1, 1, [&](int, int, std::string_view value) { stored = value; });
    // A single 1 MiB field reaches the callback whole, so values are not shortened by the
    // splitter.
    QCOMPARE(stored.size(), size_t(1) << 20);
  }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, which the
// next line does.
QTEST_MAIN(GridSelectionTest)
#include "grid_selection_test.moc"
