// The grid as assistive tools read it: through QAccessible::queryAccessibleInterface, as a table
// with headers, cells, states and screen rectangles, and the events it sends as the user works.
//
// The offscreen platform has no accessibility bridge, so events are recorded through
// SetGridAccessibleEventSink. With QT_QPA_PLATFORM=xcb and an accessibility bus that reports
// accessibility on (tests/grid/atspi_check.sh sets that up), atSpiClientReadsTheGrid also reads the
// grid from another process through AT-SPI; elsewhere it skips.
#include "grid/grid_accessible.h"
#include "grid/grid_ctrl.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>
#include <vector>

using namespace trellion;

namespace {

// One recorded event, with what its interface said when it was sent.
struct Recorded {
  // Copied out of the event at once, so the check does not depend on the event or its interface
  // still existing.
  QAccessible::Event type;
  QObject* object;
  int child;
  QString text;
  // The model-change fields keep these defaults for every event type other than TableModelChanged.
  QAccessibleTableModelChangeEvent::ModelChangeType change = QAccessibleTableModelChangeEvent::ModelReset;
  int firstRow = -1;
  int firstColumn = -1;
};

// A function-local static, so the plain function pointer given as the sink can reach it. init()
// clears it before each test.
std::vector<Recorded>& Events() {
  static std::vector<Recorded> events;
  return events;
}

void Record(QAccessibleEvent* event) {
  Recorded recorded{event->type(), event->object(), event->child(), QString()};
  // Text is read only for events about a child cell, and it is read now. A later edit of the cell
  // would otherwise change what the check sees.
  if (event->child() >= 0) {
    if (QAccessibleInterface* iface = event->accessibleInterface())
      recorded.text = iface->text(QAccessible::Name);
  }
  if (event->type() == QAccessible::TableModelChanged) {
    // The static_cast is valid only because the type test above guarantees the event's real class.
    auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    recorded.change = change->modelChangeType();
    recorded.firstRow = change->firstRow();
    recorded.firstColumn = change->firstColumn();
  }
  Events().push_back(recorded);
}

// The events of the given type about `object`.
std::vector<Recorded> EventsOf(QAccessible::Event type, QObject* object) {
  std::vector<Recorded> found;
  for (const Recorded& event : Events()) {
    if (event.type == type && event.object == object)
      found.push_back(event);
  }
  return found;
}

// The preview pages' grid: one header row A, B, C..., one column numbered 01, 02..., the lines'
// fields in the cells.
void FillLikeAPreview(CGridCtrl& grid, const std::vector<std::vector<std::string>>& lines) {
  // The widest line sets the column count. Shorter lines leave their trailing cells empty.
  size_t columns = 0;
  for (const auto& line : lines)
    columns = std::max(columns, line.size());
  // One extra row and column hold the headers. The four 3-field lines of kLines make a 5 by 4
  // grid, which the table reports as 4 by 3.
  grid.SetRowCount(int(lines.size()) + 1);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetColumnCount(int(columns) + 1);
  for (size_t c = 1; c <= columns; ++c)
    grid.SetItemText(0, int(c), std::string(1, char('A' + c - 1)));
  for (size_t r = 1; r <= lines.size(); ++r) {
    char number[8];
    // "%02d" turns row 1 into "01", which fits the 8-byte buffer.
    std::snprintf(number, sizeof number, "%02d", int(r));
    grid.SetItemText(int(r), 0, number);
    for (size_t c = 0; c < lines[r - 1].size(); ++c)
      grid.SetItemText(int(r), int(c) + 1, lines[r - 1][c]);
  }
  grid.AutoSize();
}

// Grid cell (3, 2), which is table cell (2, 1), holds "Bob". Grid cell (3, 3) holds "Lima".
const std::vector<std::vector<std::string>> kLines = {
    {"id", "name", "city"}, {"1", "Ann", "Oslo"}, {"2", "Bob", "Lima"}, {"3", "Cy", "Rome"}};

QAccessibleTableInterface* TableOf(CGridCtrl& grid) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
  // Returns null when Qt has no interface for the grid. Callers such as CellText dereference it
  // without a check.
  return iface ? iface->tableInterface() : nullptr;
}

QString CellText(CGridCtrl& grid, int row, int col) {
  QAccessibleInterface* cell = TableOf(grid)->cellAt(row, col);
  return cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
}

CGridAccessible* GridInterface(CGridCtrl& grid) {
  // A cast to the grid's own interface class, for members that the generic interface lacks.
  return dynamic_cast<CGridAccessible*>(QAccessible::queryAccessibleInterface(&grid));
}

// A preview grid under a line edit that can take the keyboard focus away from it.
struct Window {
  QWidget window;
  // Both children get the window as parent, so the window owns them and deletes them with itself.
  QLineEdit* edit = new QLineEdit(&window);
  CGridCtrl* grid = new CGridCtrl(0, 0, 0, 0, &window);

  Window() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(grid);
    window.resize(400, 300);
    FillLikeAPreview(*grid, kLines);
  }
  // Returns false when the window never becomes active or the grid never takes the focus. Callers
  // QVERIFY it.
  bool ShowWithGridFocused() {
    window.show();
    window.activateWindow(); // an X server without a window manager activates nothing itself
    if (!QTest::qWaitForWindowActive(&window))
      return false;
    grid->setFocus();
    return QTest::qWaitFor([this] { return grid->hasFocus(); });
  }
};

// The texts a grid subclass shows instead of its cells' bytes.
class UpperGrid : public CGridCtrl {
  Q_OBJECT

public:
  // Uppercases what the base class returns. A test can then tell whether the accessible text comes
  // through this override or from the stored bytes.
  std::string GetItemText(int row, int col) const override {
    std::string text = CGridCtrl::GetItemText(row, col);
    for (char& c : text)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }
};

} // namespace

class GridAccessibleTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt's test mode for standard paths keeps the tests away from the user's own settings and data
  // directories.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // The recording sink is installed before every test. Tests that must send nothing, or must send
  // to a real bus, remove it themselves.
  void init() {
    Events().clear();
    SetGridAccessibleEventSink(Record);
  }
  void cleanupTestCase() { SetGridAccessibleEventSink(nullptr); }

  void readsAsATableWithHeaders() {
    CGridCtrl grid;
    FillLikeAPreview(grid, kLines);
    grid.setAccessibleName("Input preview");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QCOMPARE(iface->text(QAccessible::Name), QString("Input preview"));
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 3);
    // Children count every grid cell, headers and corner included: 5 rows by 4 columns.
    QCOMPARE(iface->childCount(), 5 * 4);

    const QStringList letters = {"A", "B", "C"};
    for (int c = 0; c < 3; ++c) {
      QCOMPARE(table->columnDescription(c), letters[c]);
      QAccessibleTableCellInterface* cell = table->cellAt(0, c)->tableCellInterface();
      QVERIFY(cell);
      const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
      QCOMPARE(headers.size(), 1);
      QCOMPARE(headers[0]->role(), QAccessible::ColumnHeader);
      QCOMPARE(headers[0]->text(QAccessible::Name), letters[c]);
      // Header cells report themselves read-only.
      QVERIFY(headers[0]->state().readOnly);
    }
    const QStringList numbers = {"01", "02", "03", "04"};
    for (int r = 0; r < 4; ++r) {
      QCOMPARE(table->rowDescription(r), numbers[r]);
      const QList<QAccessibleInterface*> headers =
          table->cellAt(r, 1)->tableCellInterface()->rowHeaderCells();
      QCOMPARE(headers.size(), 1);
      QCOMPARE(headers[0]->role(), QAccessible::RowHeader);
      QCOMPARE(headers[0]->text(QAccessible::Name), numbers[r]);
    }

    QAccessibleInterface* bob = table->cellAt(2, 1);
    QCOMPARE(bob->role(), QAccessible::Cell);
    QCOMPARE(bob->text(QAccessible::Name), QString("Bob"));
    QCOMPARE(bob->tableCellInterface()->rowIndex(), 2);
    QCOMPARE(bob->tableCellInterface()->columnIndex(), 1);
    QCOMPARE(bob->tableCellInterface()->table(), iface);
    QCOMPARE(bob->parent(), iface);
    // Children number every grid cell row by row, headers included.
    QCOMPARE(iface->indexOfChild(bob), 3 * 4 + 2);
    QCOMPARE(iface->child(3 * 4 + 2), bob);
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QString("A"));
    // Child 0 is the corner cell, which has no text. Child 1 is the first column header.
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QString());

    // Row 4 and column 3 are one past the table's size. Child 20 is one past the last of the 20
    // children.
    QVERIFY(!table->cellAt(4, 0));
    QVERIFY(!table->cellAt(0, 3));
    QVERIFY(!table->cellAt(-1, 0));
    QVERIFY(!iface->child(20));
    QCOMPARE(table->columnDescription(3), QString());
  }

  void cellTextFollowsTheGridAndItsSubclass() {
    UpperGrid grid;
    FillLikeAPreview(grid, kLines);
    // Table cell (1, 2) is grid cell (2, 3), "Oslo", returned uppercased by UpperGrid.
    QCOMPARE(CellText(grid, 1, 2), QString("OSLO"));
    grid.SetItemText(2, 3, "Lyon");
    // No new interface is made; the existing cell reads the grid's current text each time.
    QCOMPARE(CellText(grid, 1, 2), QString("LYON"));
    // Bytes that are not UTF-8 show as the grid paints them.
    grid.SetItemText(1, 1, std::string_view("caf\xe9", 4));
    // The 4-byte string_view keeps a byte that is not UTF-8.
    QCOMPARE(CellText(grid, 0, 0), QString::fromUtf8("CAF\xc3\xa9"));
  }

  void noCellInterfacesUntilAToolAsks() {
    // One fixed row and one fixed column leave a table of 10000 by 200. It reports 2,010,201
    // children without creating any of them.
    CGridCtrl grid(10001, 201, 1, 1);
    CGridAccessible* iface = GridInterface(grid);
    QVERIFY(iface);
    QCOMPARE(iface->tableInterface()->rowCount(), 10000);
    QCOMPARE(iface->tableInterface()->columnCount(), 200);
    QCOMPARE(iface->childCount(), 10001 * 201);
    QCOMPARE(iface->CachedCellCount(), 0);

    grid.SetItemText(5001, 101, "far");
    // Table cell (5000, 100) is grid cell (5001, 101). Asking twice returns the same cached
    // interface, so the count stays at 1.
    QAccessibleInterface* cell = iface->cellAt(5000, 100);
    QCOMPARE(cell->text(QAccessible::Name), QString("far"));
    QCOMPARE(iface->CachedCellCount(), 1);
    QCOMPARE(iface->cellAt(5000, 100), cell);
    QCOMPARE(iface->CachedCellCount(), 1);

    // A new size drops the cells: a tool holding one finds it gone.
    const QAccessible::Id id = QAccessible::uniqueId(cell);
    SetGridAccessibleEventSink(nullptr);
    QVERIFY(grid.SetRowCount(100));
    QCOMPARE(iface->CachedCellCount(), 0);
    QVERIFY(!QAccessible::accessibleInterface(id));
    // 100 grid rows minus the fixed header row leave 99 table rows.
    QCOMPARE(iface->tableInterface()->rowCount(), 99);
    QVERIFY(!iface->cellAt(5000, 100));
  }

  void destroyingTheGridDropsItsInterfaces() {
    auto* grid = new CGridCtrl;
    FillLikeAPreview(*grid, kLines);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid);
    const QAccessible::Id tableId = QAccessible::uniqueId(iface);
    const QAccessible::Id cellId = QAccessible::uniqueId(iface->tableInterface()->cellAt(1, 1));
    delete grid;
    // Deleting the grid removes both the table's interface and any cell's interface from Qt's
    // registry. Their ids then resolve to nothing.
    QVERIFY(!QAccessible::accessibleInterface(tableId));
    QVERIFY(!QAccessible::accessibleInterface(cellId));
  }

  void cellStates_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<uint>("cellState");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("focusable");
    // Columns are: grid row, grid column, item state, grid editability, then the expected
    // selected, read-only and focusable states. Turning off editability makes every cell
    // read-only. Header cells are read-only and not focusable.
    QTest::newRow("plain cell") << 2 << 2 << 0u << true << false << false << true;
    QTest::newRow("selected") << 2 << 2 << uint(GCS_SELECTED) << true << true << false << true;
    QTest::newRow("read-only cell") << 2 << 2 << uint(GCS_READONLY) << true << false << true << true;
    QTest::newRow("grid not editable") << 2 << 2 << 0u << false << false << true << true;
    QTest::newRow("column header") << 0 << 2 << 0u << true << false << true << false;
    QTest::newRow("row header") << 2 << 0 << 0u << true << false << true << false;
  }

  void cellStates() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(uint, cellState);
    QFETCH(bool, editable);
    CGridCtrl grid;
    FillLikeAPreview(grid, kLines);
    grid.Options().editable = editable;
    grid.SetItemState(row, col, cellState);
    QAccessibleInterface* cell = GridInterface(grid)->CellInterface(row, col);
    const QAccessible::State state = cell->state();
    QTEST(bool(state.selected), "selected");
    QTEST(bool(state.readOnly), "readOnly");
    QTEST(bool(state.focusable), "focusable");
    // In every row, selectable goes with focusable. No cell is focused, since no current cell is
    // set.
    QCOMPARE(bool(state.selectable), bool(state.focusable));
    QVERIFY(!state.focused);
    // Checked only when the cell offers a table-cell interface.
    if (QAccessibleTableCellInterface* tableCell = cell->tableCellInterface())
      QTEST(tableCell->isSelected(), "selected");
  }

  void focusAndSelectionStates() {
    CGridCtrl grid;
    FillLikeAPreview(grid, kLines);
    QAccessibleTableInterface* table = TableOf(grid);
    // Grid cell (2, 3) is table cell (1, 2). Moving to grid (3, 1) gives table (2, 0).
    grid.SetCurrentCell(GridCellPos(2, 3));
    QVERIFY(table->cellAt(1, 2)->state().focused);
    QVERIFY(!table->cellAt(1, 1)->state().focused);
    grid.SetCurrentCell(GridCellPos(3, 1));
    QVERIFY(!table->cellAt(1, 2)->state().focused);
    QVERIFY(table->cellAt(2, 0)->state().focused);

    // Row 2 (table row 1) whole, one cell of row 3 (table row 2).
    for (int c = 1; c <= 3; ++c)
      grid.SetItemState(2, c, GCS_SELECTED);
    grid.SetItemState(3, 2, GCS_SELECTED);
    // The 3 cells of grid row 2 plus grid cell (3, 2) make 4. Only table row 1 is whole. The list
    // runs row by row, from table (1, 0), "1", to table (2, 1), "Bob".
    QCOMPARE(table->selectedCellCount(), 4);
    QCOMPARE(table->selectedRows(), QList<int>{1});
    QCOMPARE(table->selectedColumns(), QList<int>());
    QVERIFY(table->isRowSelected(1));
    QVERIFY(!table->isRowSelected(2));
    const QList<QAccessibleInterface*> cells = table->selectedCells();
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells.first()->text(QAccessible::Name), QString("1"));
    QCOMPARE(cells.last()->text(QAccessible::Name), QString("Bob"));
    // Selecting all four data rows of grid column 2 adds grid (1, 2) and (4, 2). That gives 6
    // cells, with table column 1 whole.
    for (int r = 1; r <= 4; ++r)
      grid.SetItemState(r, 2, GCS_SELECTED);
    QCOMPARE(table->selectedColumns(), QList<int>{1});
    QVERIFY(table->isColumnSelected(1));
    // Tools read the selection; they do not change it.
    QVERIFY(!table->selectRow(0));
    QVERIFY(!table->unselectColumn(1));
    QCOMPARE(table->selectedCellCount(), 6);
  }

  void rectanglesOnScreen() {
    CGridCtrl grid;
    // Seven grid rows of 20 px in a 110 px widget, so scrolling down is possible.
    FillLikeAPreview(grid, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}, {"i", "j"}, {"k", "l"}});
    for (int r = 0; r < grid.GetRowCount(); ++r)
      grid.SetRowHeight(r, 20);
    grid.resize(200, 110);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleTableInterface* table = iface->tableInterface();
    QRect bounds;
    QVERIFY(grid.GetCellBounds(2, 1, &bounds));
    QAccessibleInterface* cell = table->cellAt(1, 0);
    // A cell's accessible rectangle is its viewport bounds mapped to global coordinates.
    const QRect onScreen(grid.viewport()->mapToGlobal(bounds.topLeft()), bounds.size());
    QCOMPARE(cell->rect(), onScreen);
    QCOMPARE(iface->childAt(onScreen.center().x(), onScreen.center().y()), cell);
    QVERIFY(!cell->state().offscreen);
    const QPoint outside = grid.viewport()->mapToGlobal(QPoint(-5, -5));
    // A point left of and above the viewport hits no cell.
    QVERIFY(!iface->childAt(outside.x(), outside.y()));

    // Scrolled out above: it lies above its place, under the header row, and is off screen.
    grid.OnVScroll(SB_LINEDOWN);
    grid.OnVScroll(SB_LINEDOWN);
    QCOMPARE(grid.GetTopLeftScrollCell().row, 3);
    QVERIFY(cell->state().offscreen);
    // The header row takes viewport y 0 to 20. Grid row 2 now lies one row above the first
    // scrolled row, at 20 - 20 = 0. Grid row 1 lies at 20 - 40 = -20.
    QCOMPARE(cell->rect().top(), grid.viewport()->mapToGlobal(QPoint(0, 20 - 20)).y());
    QCOMPARE(table->cellAt(0, 0)->rect().top(), grid.viewport()->mapToGlobal(QPoint(0, 20 - 40)).y());
  }

  void focusMovesSendAFocusEventOnTheCell() {
    Window window;
    QVERIFY(window.ShowWithGridFocused());
    CGridCtrl* grid = window.grid;
    CGridAccessible* iface = GridInterface(*grid);
    Events().clear();

    // Grid cell (3, 2) is "Bob". The event's child index is the grid-coordinate index that
    // ChildIndex computes.
    grid->SetCurrentCell(GridCellPos(3, 2));
    std::vector<Recorded> focus = EventsOf(QAccessible::Focus, grid);
    QCOMPARE(focus.size(), size_t(1));
    QCOMPARE(focus[0].child, iface->ChildIndex(3, 2));
    QCOMPARE(focus[0].text, QString("Bob"));
    QCOMPARE(iface->focusChild(), iface->CellInterface(3, 2));

    // No event for the same cell again, nor while another widget has the keyboard focus.
    Events().clear();
    grid->SetCurrentCell(GridCellPos(3, 2));
    window.edit->setFocus();
    QTRY_VERIFY(window.edit->hasFocus());
    grid->SetCurrentCell(GridCellPos(1, 1));
    QVERIFY(EventsOf(QAccessible::Focus, grid).empty());
    // No child has the focus while another widget holds the keyboard.
    QCOMPARE(iface->focusChild(), nullptr);

    // Coming back, the grid's own focus event (which Qt sends) is followed by its focus cell's.
    Events().clear();
    grid->setFocus();
    QTRY_COMPARE(EventsOf(QAccessible::Focus, grid).size(), size_t(1));
    focus = EventsOf(QAccessible::Focus, grid);
    // The current cell set while away, grid (1, 1), is the one announced, with its text "id".
    QCOMPARE(focus[0].child, iface->ChildIndex(1, 1));
    QCOMPARE(focus[0].text, QString("id"));
  }

  void editsSelectionAndSizeSendEvents() {
    CGridCtrl grid;
    FillLikeAPreview(grid, kLines);
    CGridAccessible* iface = GridInterface(grid);
    Events().clear();

    grid.SetItemText(2, 3, "Paris");
    // The edited signal drives the events; setting the text alone is not what is checked here. It
    // sends a name change for the cell and a data change at table (1, 2), the table coordinates of
    // grid (2, 3).
    Q_EMIT grid.cellTextEdited(2, 3);
    std::vector<Recorded> names = EventsOf(QAccessible::NameChanged, &grid);
    QCOMPARE(names.size(), size_t(1));
    QCOMPARE(names[0].child, iface->ChildIndex(2, 3));
    QCOMPARE(names[0].text, QString("Paris"));
    std::vector<Recorded> changes = EventsOf(QAccessible::TableModelChanged, &grid);
    QCOMPARE(changes.size(), size_t(1));
    QCOMPARE(changes[0].change, QAccessibleTableModelChangeEvent::DataChanged);
    QCOMPARE(changes[0].firstRow, 1);
    QCOMPARE(changes[0].firstColumn, 2);

    Events().clear();
    grid.SetItemState(2, 2, GCS_SELECTED);
    grid.SetItemState(2, 2, GCS_SELECTED); // no change, no event
    grid.SetItemState(2, 3, GCS_READONLY); // not the selection
    QCOMPARE(EventsOf(QAccessible::SelectionWithin, &grid).size(), size_t(1));
    grid.SetItemState(2, 2, 0);
    QCOMPARE(EventsOf(QAccessible::SelectionWithin, &grid).size(), size_t(2));

    // A refill or a sort resets the table for the tools.
    Events().clear();
    // Asking for a cell fills the cache, so the check below shows that a reset empties it.
    iface->cellAt(0, 0);
    FillLikeAPreview(grid, {{"x"}});
    changes = EventsOf(QAccessible::TableModelChanged, &grid);
    // The refill sends four model changes, and the last one is a reset. Refilling from {{"x"}}
    // leaves a 2 by 2 grid, read as a 1 by 1 table.
    QCOMPARE(changes.size(), size_t(4));
    QCOMPARE(changes.back().change, QAccessibleTableModelChangeEvent::ModelReset);
    QCOMPARE(iface->CachedCellCount(), 0);
    QCOMPARE(iface->tableInterface()->rowCount(), 1);
    QCOMPARE(iface->tableInterface()->columnCount(), 1);

    FillLikeAPreview(grid, kLines);
    grid.SetItemState(2, 2, GCS_SELECTED);
    Events().clear();
    QVERIFY(grid.SortRowsByText(2, false));
    // A sort sends one model change and one selection change. The selected cell is still counted
    // as the selection.
    QCOMPARE(EventsOf(QAccessible::TableModelChanged, &grid).size(), size_t(1));
    QCOMPARE(EventsOf(QAccessible::SelectionWithin, &grid).size(), size_t(1));
    // The row holding "name" is still the first table row after the sort.
    QCOMPARE(CellText(grid, 0, 1), QString("name"));
  }

  // Without a tool, the grid's work makes no cell interfaces and sends nothing.
  void silentWhenNoToolListens() {
    SetGridAccessibleEventSink(nullptr);
    // A live platform bridge creates interfaces and receives events itself, so nothing here could
    // be told apart.
    if (QAccessible::isActive())
      QSKIP("an accessibility bridge listens on this platform");
    Window window;
    QVERIFY(window.ShowWithGridFocused());
    CGridCtrl* grid = window.grid;
    CGridAccessible* iface = GridInterface(*grid);
    grid->SetCurrentCell(GridCellPos(2, 2));
    grid->SetItemState(2, 2, GCS_SELECTED);
    Q_EMIT grid->cellTextEdited(2, 2);
    grid->SetRowCount(3);
    grid->SetCurrentCell(GridCellPos(1, 1));
    window.edit->setFocus();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    QCoreApplication::processEvents();
    // Despite focus moves, selection, an edit and a resize, no cell interface was made and nothing
    // was recorded.
    QCOMPARE(iface->CachedCellCount(), 0);
    QVERIFY(Events().empty());
  }

  // Another process reads the grid through the accessibility bus, as a screen reader would.
  void atSpiClientReadsTheGrid() {
    const char* needs = "needs the xcb platform with an accessibility bus (tests/grid/atspi_check.sh)";
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP(needs);
    // Qt's bridge finds the accessibility bus after start-up.
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
      QSKIP(needs);
    const QString client = QStringLiteral(TRELLION_SOURCE_DIR "/tests/grid/atspi_read_grid.py");
    SetGridAccessibleEventSink(nullptr); // events go to the bus
    Window window;
    window.window.setWindowTitle("Trellion grid");
    window.grid->setAccessibleName("Input preview");
    QVERIFY(window.ShowWithGridFocused());
    window.grid->SetCurrentCell(GridCellPos(2, 2));

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The interpreter can be chosen through the environment; the default is "python3".
    const QString python = qEnvironmentVariable("TRELLION_ATSPI_PYTHON", "python3");
    // The client gets this process's id and the grid's accessible name, to find the grid on the
    // bus.
    reader.start(python, {client, QString::number(QCoreApplication::applicationPid()), "Input preview"});
    QVERIFY2(reader.waitForStarted(), "python3 did not start");
    // The client reads, says "moving", and then listens while the focus moves and a text changes.
    QTRY_VERIFY_WITH_TIMEOUT(
        reader.state() == QProcess::NotRunning || reader.peek(1 << 20).contains("moving\n"), 30000);
    // Grid cell (3, 3) holds "Lima", which the client should report as focused before its text
    // becomes "Bogota".
    window.grid->SetCurrentCell(GridCellPos(3, 3));
    window.grid->SetItemText(3, 3, "Bogota");
    Q_EMIT window.grid->cellTextEdited(3, 3);
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 30000);
    const QString output = QString::fromUtf8(reader.readAll());
    qInfo().noquote() << "AT-SPI client output:\n" << output;
    QCOMPARE(reader.exitCode(), 0);
    QVERIFY(output.contains("table 'Input preview' rows=4 columns=3"));
    QVERIFY(output.contains("column headers: A | B | C"));
    QVERIFY(output.contains("row headers: 01 | 02 | 03 | 04"));
    // The client reports cells in table coordinates, so cell (1, 1) is "Ann".
    QVERIFY(output.contains("cell(1,1) 'Ann'"));
    QVERIFY(output.contains("event focus: 'Lima'"));
    QVERIFY(output.contains("event name: 'Bogota'"));
  }
};

// Builds the application object the widget tests need and runs every private slot as a test.
QTEST_MAIN(GridAccessibleTest)
#include "grid_accessible_test.moc"
