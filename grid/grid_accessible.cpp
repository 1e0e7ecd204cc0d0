/*
 * Exposes a CGridCtrl to Qt accessibility as a table whose cell interfaces are made only when a
 * tool asks for them. The factory builds one CGridAccessible per grid, and Interfaces() records it
 * so that NotifyGridTableReset can reach it later. CellInterface registers each
 * CGridAccessibleCell with Qt's cache and keeps only its id in m_cells, so the cache owns the
 * cells and ClearCells deletes them through it. Grid signals and focus-ins reach the table through
 * a FocusListener that the table owns. Every event goes through Send, and only while Listening()
 * is true.
 */
#include "grid/grid_accessible.h"

#include "grid/cell_text.h"
#include "grid/grid_ctrl.h"

#include <QAccessibleTableCellInterface>
#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace trellion {

namespace {

// When set, every event goes here instead of to Qt, and Listening() is true even while no tool is
// active.
QAccessible::UpdateHandler g_eventSink = nullptr;

// Whether events are worth sending: some tool listens.
bool Listening() {
  return g_eventSink || QAccessible::isActive();
}

void Send(QAccessibleEvent* event) {
  if (g_eventSink)
    g_eventSink(event);
  else
    QAccessible::updateAccessibility(event);
}

// The grids that have an interface, so that a table change finds it without creating one.
std::unordered_map<const QObject*, CGridAccessible*>& Interfaces() {
  // Keyed by the grid widget: the CGridAccessible constructor adds the entry and its destructor
  // removes it. The map is built on the first call.
  static std::unordered_map<const QObject*, CGridAccessible*> interfaces;
  return interfaces;
}

// AxisStart sums sizes in 64 bits, and a cell far from the viewport in a huge grid can lie beyond
// the int range. The value is saturated to that range so it does not wrap.
int Clamped(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// Where a row or column starts in the viewport along one axis, also for one scrolled out before
// the top-left scroll cell (it then lies under the fixed part, at a negative offset from it).
template <typename Size>
std::int64_t AxisStart(int index, int fixed, int topLeft, std::int64_t fixedSize, Size size) {
  // Example with one fixed row of height 20, top-left scroll row 5 and rows of 20: row 7 starts at
  // 20 + 20 + 20 = 60, row 3 starts at 20 − 20 − 20 = −20, and fixed row 0 starts at 0.
  std::int64_t start = 0;
  if (index < fixed) {
    for (int i = 0; i < index; ++i)
      start += size(i);
    return start;
  }
  // For a non-fixed index only one of the two loops runs: the first for rows at or below the
  // top-left row, the second for rows scrolled out above it.
  start = fixedSize;
  for (int i = topLeft; i < index; ++i)
    start += size(i);
  for (int i = index; i < topLeft; ++i)
    start -= size(i);
  return start;
}

// A cell's rectangle in viewport coordinates, wherever it lies.
QRect CellRectInViewport(const CGridCtrl& grid, int row, int col) {
  // When GetCellBounds gives a rectangle, that rectangle is used; otherwise the position is
  // computed from the row and column sizes. In both cases the size is the cell's own width and
  // height.
  CGridGeometry geometry = grid.Geometry();
  QRect rect;
  if (geometry.GetCellBounds(row, col, &rect))
    return rect;
  const CGridModel& model = grid.Model();
  GridCellPos topLeft = geometry.GetTopLeftScrollCell();
  std::int64_t x = AxisStart(col, model.GetFixedColumnCount(), topLeft.col, geometry.FixedWidth(),
                             [&](int c) { return model.GetColumnWidth(c); });
  std::int64_t y = AxisStart(row, model.GetFixedRowCount(), topLeft.row, geometry.FixedHeight(),
                             [&](int r) { return model.GetRowHeight(r); });
  return QRect(Clamped(x), Clamped(y), model.GetColumnWidth(col), model.GetRowHeight(row));
}

// Receives the grid's focus-in so that the focus cell is announced after the grid itself, once
// for focus-ins that come together.
class FocusListener : public QObject {
public:
  explicit FocusListener(std::function<void()> onFocusIn) : m_onFocusIn(std::move(onFocusIn)) {}

  // m_pending merges several focus-ins into one queued call. The call runs from the event loop,
  // after the focus-in itself has been handled. The base filter's result is returned, so the event
  // still reaches the grid.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && Listening() && !m_pending) {
      m_pending = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_pending = false;
            m_onFocusIn();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> m_onFocusIn;
  bool m_pending = false;
};

} // namespace

// One grid cell. Fixed cells are the headers: they have no table-cell interface, as they are not
// part of the table's rows and columns.
class CGridAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
  // The cell keeps only a raw pointer to its table. The table creates the cell through the
  // accessibility cache, and ClearCells or the table's destructor deletes it.
  CGridAccessibleCell(CGridAccessible* table, int row, int col) : m_table(table), m_row(row), m_col(col) {}

  const CGridAccessible* Table() const { return m_table; }
  int Row() const { return m_row; }
  int Col() const { return m_col; }

  // --- QAccessibleInterface ----------------------------------------------------------------------
  // False once the grid is being destroyed (the table says so) or the cell left the table.
  bool isValid() const override { return m_table->isValid() && Grid().IsValid(m_row, m_col); }
  // A cell has no QObject of its own; the table, row and column alone identify it.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_table->window(); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return m_table; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text type) const override {
    if (type != QAccessible::Name || !isValid())
      return QString();
    // The name goes through CellDisplayText, so a very long text reaches the tool cut at
    // kMaxShownCellChars.
    return CellDisplayText(Grid().GetItemText(m_row, m_col));
  }

  QRect rect() const override {
    if (!isValid())
      return QRect();
    // The rectangle is computed in viewport coordinates and then moved to screen coordinates. A
    // scrolled-out cell therefore gets a position outside the viewport instead of an empty
    // rectangle.
    QRect inViewport = CellRectInViewport(Grid(), m_row, m_col);
    return QRect(Grid().viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
  }

  // Fixed rows are tested first, so a corner cell that lies in both a fixed row and a fixed column
  // is a column header.
  QAccessible::Role role() const override {
    if (Grid().GetFixedRowCount() > m_row)
      return QAccessible::ColumnHeader;
    if (Grid().GetFixedColumnCount() > m_col)
      return QAccessible::RowHeader;
    return QAccessible::Cell;
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const CGridCtrl& grid = Grid();
    // invisible describes the whole grid; offscreen applies only when the grid is shown but this
    // cell is scrolled out.
    if (!grid.isVisible())
      state.invisible = true;
    else if (!grid.IsCellShown(m_row, m_col))
      state.offscreen = true;
    const bool fixed = grid.Model().IsFixed(m_row, m_col);
    const std::uint32_t cellState = grid.GetItemState(m_row, m_col);
    if (!fixed) {
      state.focusable = true;
      state.selectable = grid.Options().selectable;
    }
    // Compared with the grid's current cell, whether or not the grid has the keyboard focus.
    state.focused = grid.GetCurrentCell() == GridCellPos(m_row, m_col);
    state.selected = (cellState & GCS_SELECTED) != 0;
    // A cell is read-only when it is a header, when it carries GCS_READONLY, or when the grid as a
    // whole is not editable.
    state.readOnly = fixed || (cellState & GCS_READONLY) || !grid.Options().editable;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only valid non-fixed cells offer the table-cell interface, so every cell that offers it has
    // a row and column index of at least 0.
    if (type == QAccessible::TableCellInterface && isValid() && !Grid().Model().IsFixed(m_row, m_col))
      return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
  }

  // --- QAccessibleTableCellInterface ---------------------------------------------------------------
  bool isSelected() const override { return isValid() && (Grid().GetItemState(m_row, m_col) & GCS_SELECTED); }

  // The header cells of this column are the fixed-row cells in the same grid column, from the top
  // down.
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QList<QAccessibleInterface*> headers;
    for (int r = 0; r < Grid().GetFixedRowCount(); ++r)
      headers.append(m_table->CellInterface(r, m_col));
    return headers;
  }

  QList<QAccessibleInterface*> rowHeaderCells() const override {
    QList<QAccessibleInterface*> headers;
    for (int c = 0; c < Grid().GetFixedColumnCount(); ++c)
      headers.append(m_table->CellInterface(m_row, c));
    return headers;
  }

  // Converts grid indices to table indices. Example: with one fixed column, grid column 3 is table
  // column 2.
  int columnIndex() const override { return m_col - Grid().GetFixedColumnCount(); }
  int rowIndex() const override { return m_row - Grid().GetFixedRowCount(); }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return m_table; }

private:
  const CGridCtrl& Grid() const { return *m_table->Grid(); }

  CGridAccessible* m_table;
  int m_row;
  int m_col;
};

// --- Registration ---------------------------------------------------------------------------------

static QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object) {
  // Qt offers the factory each class name up the object's meta-object chain, so a subclass matches
  // when the name CGridCtrl comes up.
  if (object && object->isWidgetType() && className == QLatin1String(CGridCtrl::staticMetaObject.className()))
    return new CGridAccessible(static_cast<CGridCtrl*>(object));
  return nullptr;
}

void InstallGridAccessibleFactory() {
  // The static flag makes every call after the first one return at once.
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(GridAccessibleFactory);
}

// Looks the grid up instead of querying Qt, so that no interface is built for a grid no tool has
// read. The cells are dropped even when no tool listens, because their row and column may now show
// other content.
void NotifyGridTableReset(CGridCtrl* grid) {
  auto found = Interfaces().find(grid);
  if (found == Interfaces().end())
    return;
  found->second->ClearCells();
  if (!Listening())
    return;
  QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
  Send(&event);
}

void SetGridAccessibleEventSink(QAccessible::UpdateHandler sink) {
  g_eventSink = sink;
}

// --- The table ------------------------------------------------------------------------------------

CGridAccessible::CGridAccessible(CGridCtrl* grid) : QAccessibleWidget(grid, QAccessible::Table) {
  // The listener filters the grid's events and is the context object of all three connections, so
  // deleting it disconnects them. That keeps the lambdas, which capture this, from running after
  // the interface is gone.
  Interfaces()[grid] = this;
  auto listener = std::make_unique<FocusListener>([this] { SendFocusOnCell(); });
  grid->installEventFilter(listener.get());
  QObject::connect(grid, &CGridCtrl::focusCellChanged, listener.get(),
                   [this](int row, int col) { OnFocusCellChanged(row, col); });
  QObject::connect(grid, &CGridCtrl::selectionChanged, listener.get(), [this] { OnSelectionChanged(); });
  QObject::connect(grid, &CGridCtrl::cellTextEdited, listener.get(),
                   [this](int row, int col) { OnCellTextEdited(row, col); });
  m_listener = std::move(listener);
}

// The cache deletes this interface while the grid is being destroyed: the grid must not be used.
CGridAccessible::~CGridAccessible() {
  // The entry is searched by value rather than looked up by the grid key, so the grid is not
  // reached through widget() while it is being destroyed.
  for (auto it = Interfaces().begin(); it != Interfaces().end(); ++it) {
    if (it->second == this) {
      Interfaces().erase(it);
      break;
    }
  }
  // m_listener is destroyed after this body runs, which removes its filter and its connections.
  ClearCells();
}

CGridCtrl* CGridAccessible::Grid() const {
  return static_cast<CGridCtrl*>(widget());
}

QAccessibleInterface* CGridAccessible::CellInterface(int row, int col) const {
  if (!isValid() || !Grid()->IsValid(row, col))
    return nullptr;
  // When Qt's cache has already deleted a stored id, accessibleInterface returns null. The stale
  // entry is then erased and a new cell is made below.
  const std::uint64_t key = CGridModel::CellKey(row, col);
  if (auto found = m_cells.find(key); found != m_cells.end()) {
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second))
      return cell;
    m_cells.erase(found);
  }
  // The const_cast is needed because the cell keeps a non-const parent pointer. m_cells is mutable
  // so that this const lookup can fill it.
  auto* cell = new CGridAccessibleCell(const_cast<CGridAccessible*>(this), row, col);
  m_cells.emplace(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

int CGridAccessible::ChildIndex(int row, int col) const {
  if (!isValid() || !Grid()->IsValid(row, col))
    return -1;
  // Numbers every grid cell row by row. Example: with 10 columns, cell (2, 3) is child 23, and
  // child() maps 23 back to 23 / 10 = 2 and 23 % 10 = 3.
  return row * Grid()->GetColumnCount() + col;
}

void CGridAccessible::ClearCells() {
  // The member is already empty before any deletion runs, and the loop walks the local copy.
  auto cells = std::exchange(m_cells, {});
  for (const auto& [key, id] : cells)
    QAccessible::deleteAccessibleInterface(id);
}

void* CGridAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface)
    return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CGridAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  // Multiple and extended selection are announced only when the grid's options allow selecting.
  if (isValid() && Grid()->Options().selectable) {
    state.multiSelectable = true;
    state.extSelectable = true;
  }
  return state;
}

// --- Children -------------------------------------------------------------------------------------

int CGridAccessible::childCount() const {
  if (!isValid())
    return 0;
  return Grid()->GetRowCount() * Grid()->GetColumnCount();
}

QAccessibleInterface* CGridAccessible::child(int index) const {
  const int cols = Grid()->GetColumnCount();
  // With no columns childCount() is 0, so the check returns before index / cols could divide by
  // zero.
  if (index < 0 || index >= childCount())
    return nullptr;
  return CellInterface(index / cols, index % cols);
}

int CGridAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Only this file's cell type, and only cells of this same table, get an index.
  const auto* cell = dynamic_cast<const CGridAccessibleCell*>(child);
  if (!cell || cell->Table() != this)
    return -1;
  return ChildIndex(cell->Row(), cell->Col());
}

QAccessibleInterface* CGridAccessible::childAt(int x, int y) const {
  if (!isValid())
    return nullptr;
  const CGridCtrl& grid = *Grid();
  QPoint point = grid.viewport()->mapFromGlobal(QPoint(x, y));
  if (!grid.viewport()->rect().contains(point))
    return nullptr;
  // GetCellFromPoint can return a cell whose bounds do not hold the point, so the bounds are
  // checked again before a cell is returned.
  GridCellPos cell = grid.GetCellFromPoint(point);
  QRect bounds;
  if (!grid.GetCellBounds(cell.row, cell.col, &bounds) || !bounds.contains(point))
    return nullptr;
  return CellInterface(cell.row, cell.col);
}

QAccessibleInterface* CGridAccessible::focusChild() const {
  if (!isValid())
    return nullptr;
  const CGridCtrl& grid = *Grid();
  if (grid.hasFocus()) {
    GridCellPos focus = grid.GetCurrentCell();
    if (QAccessibleInterface* cell = CellInterface(focus.row, focus.col))
      return cell;
    // When the current cell has no interface, which happens when it is not a valid cell, the grid
    // itself has the focus.
    return const_cast<CGridAccessible*>(this);
  }
  QWidget* focus = QApplication::focusWidget();
  // An in-place editor or another child widget with the focus is reported through its own
  // interface.
  if (focus && grid.isAncestorOf(focus))
    return QAccessible::queryAccessibleInterface(focus);
  return nullptr;
}

// --- Table ----------------------------------------------------------------------------------------

int CGridAccessible::rowCount() const {
  if (!isValid())
    return 0;
  // Clamped at 0 so that a grid with fewer rows than fixed rows reports an empty table.
  return std::max(0, Grid()->GetRowCount() - Grid()->GetFixedRowCount());
}

int CGridAccessible::columnCount() const {
  if (!isValid())
    return 0;
  return std::max(0, Grid()->GetColumnCount() - Grid()->GetFixedColumnCount());
}

QAccessibleInterface* CGridAccessible::cellAt(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
    return nullptr;
  // Example: with one fixed row and one fixed column, table cell (0, 0) is grid cell (1, 1).
  return CellInterface(row + Grid()->GetFixedRowCount(), column + Grid()->GetFixedColumnCount());
}

// The non-fixed selected cells by grid row, then column.
static std::set<std::pair<int, int>> SelectedDataCells(const CGridCtrl& grid) {
  // The set orders the cells by row and then column and merges duplicates, whatever order the
  // model's selection map uses.
  std::set<std::pair<int, int>> cells;
  for (const auto& [key, cell] : grid.Model().GetSelectedCells()) {
    if (grid.IsValid(cell.row, cell.col) && !grid.Model().IsFixed(cell.row, cell.col))
      cells.emplace(cell.row, cell.col);
  }
  return cells;
}

int CGridAccessible::selectedCellCount() const {
  return int(SelectedDataCells(*Grid()).size());
}

QList<QAccessibleInterface*> CGridAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (const auto& [row, col] : SelectedDataCells(*Grid()))
    cells.append(CellInterface(row, col));
  return cells;
}

// The header texts of a grid row or column, non-empty ones joined by blanks.
static QString HeaderText(const CGridCtrl& grid, bool ofColumn, int index) {
  QStringList parts;
  // Example: a column under two fixed rows holding "A" and an empty text gets the description "A".
  const int headers = ofColumn ? grid.GetFixedRowCount() : grid.GetFixedColumnCount();
  for (int h = 0; h < headers; ++h) {
    QString text = CellDisplayText(ofColumn ? grid.GetItemText(h, index) : grid.GetItemText(index, h));
    if (!text.isEmpty())
      parts.append(text);
  }
  return parts.join(QLatin1Char(' '));
}

QString CGridAccessible::columnDescription(int column) const {
  if (column < 0 || column >= columnCount())
    return QString();
  return HeaderText(*Grid(), true, column + Grid()->GetFixedColumnCount());
}

QString CGridAccessible::rowDescription(int row) const {
  if (row < 0 || row >= rowCount())
    return QString();
  return HeaderText(*Grid(), false, row + Grid()->GetFixedRowCount());
}

// The table rows (or columns) all of whose cells are selected.
static QList<int> FullySelected(const CGridCtrl& grid, bool rows) {
  // Counts selected cells per table row (or column). An index is full when its count equals the
  // table's width (or height); since the set has no duplicates, a count never exceeds it. Example:
  // with 3 data columns, a row counted 3 times is returned. The std::map makes the result ascend.
  const int fixedRows = grid.GetFixedRowCount();
  const int fixedCols = grid.GetFixedColumnCount();
  const int across = rows ? grid.GetColumnCount() - fixedCols : grid.GetRowCount() - fixedRows;
  std::map<int, int> counts;
  for (const auto& [row, col] : SelectedDataCells(grid))
    ++counts[rows ? row - fixedRows : col - fixedCols];
  QList<int> full;
  for (const auto& [index, count] : counts) {
    if (count == across)
      full.append(index);
  }
  return full;
}

QList<int> CGridAccessible::selectedColumns() const {
  return FullySelected(*Grid(), false);
}

QList<int> CGridAccessible::selectedRows() const {
  return FullySelected(*Grid(), true);
}

bool CGridAccessible::isColumnSelected(int column) const {
  // An empty table selects nothing, so these checks return false instead of the true an empty loop
  // would give.
  if (column < 0 || column >= columnCount() || rowCount() == 0)
    return false;
  const CGridCtrl& grid = *Grid();
  for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r) {
    if (!(grid.GetItemState(r, column + grid.GetFixedColumnCount()) & GCS_SELECTED))
      return false;
  }
  return true;
}

bool CGridAccessible::isRowSelected(int row) const {
  if (row < 0 || row >= rowCount() || columnCount() == 0)
    return false;
  const CGridCtrl& grid = *Grid();
  for (int c = grid.GetFixedColumnCount(); c < grid.GetColumnCount(); ++c) {
    if (!(grid.GetItemState(row + grid.GetFixedRowCount(), c) & GCS_SELECTED))
      return false;
  }
  return true;
}

void CGridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
  // DataChanged leaves every cell where it was, so the cache is kept; every other change type
  // clears it.
  if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
    ClearCells();
}

// --- Events ---------------------------------------------------------------------------------------

void CGridAccessible::SendFocusOnCell() {
  if (!Listening())
    return;
  CGridCtrl* grid = Grid();
  GridCellPos focus = grid->GetCurrentCell();
  // The focus event names the cell by its child index over the whole grid, so fixed cells count
  // too.
  const int index = ChildIndex(focus.row, focus.col);
  // Only the widget with the keyboard focus may move a screen reader's attention.
  if (index < 0 || !grid->hasFocus())
    return;
  QAccessibleEvent event(grid, QAccessible::Focus);
  event.setChild(index);
  Send(&event);
}

// The arguments are ignored; SendFocusOnCell reads the current cell itself, as the focus-in path
// does.
void CGridAccessible::OnFocusCellChanged(int, int) {
  SendFocusOnCell();
}

void CGridAccessible::OnSelectionChanged() {
  if (!Listening())
    return;
  // The event names only the table and no child, so a tool asks for the selection again.
  QAccessibleEvent event(Grid(), QAccessible::SelectionWithin);
  Send(&event);
}

void CGridAccessible::OnCellTextEdited(int row, int col) {
  // NameChanged goes out for any valid cell, headers included; DataChanged follows below for table
  // cells only.
  const int index = ChildIndex(row, col);
  if (index < 0 || !Listening())
    return;
  CGridCtrl* grid = Grid();
  QAccessibleEvent nameChanged(grid, QAccessible::NameChanged);
  nameChanged.setChild(index);
  Send(&nameChanged);
  if (grid->Model().IsFixed(row, col))
    return;
  // Table-aware tools learn which table cell changed.
  QAccessibleTableModelChangeEvent dataChanged(grid, QAccessibleTableModelChangeEvent::DataChanged);
  // Example: with one fixed row and one fixed column, grid cell (4, 2) becomes table cell (3, 1),
  // and that one cell is both the first and the last of the range.
  const int tableRow = row - grid->GetFixedRowCount();
  const int tableCol = col - grid->GetFixedColumnCount();
  dataChanged.setFirstRow(tableRow);
  dataChanged.setLastRow(tableRow);
  dataChanged.setFirstColumn(tableCol);
  dataChanged.setLastColumn(tableCol);
  Send(&dataChanged);
}

} // namespace trellion
