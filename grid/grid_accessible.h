// The preview grid for assistive tools: CGridCtrl as a table that screen readers, magnifiers and
// test tools read through Qt's accessibility framework (AT-SPI on Linux).
//
// The table's rows and columns are the grid's non-fixed ones; the fixed rows are its column headers
// (A, B, C... on the preview pages) and the fixed columns its row headers (01, 02...). Its children
// are every grid cell, fixed or not, numbered row by row over the whole grid (row * columns + col).
// A cell's interface is made the first time a tool asks for it and kept in a cache keyed by the
// cell; the cache is emptied whenever the table changes size or order, so a grid of millions of
// cells costs nothing until a tool reads it.
//
// Events go out only while a tool listens (QAccessible::isActive()): the focus cell moving (a focus
// event on the cell, while the grid has the keyboard focus), the selection changing, a cell's text
// edited, and a model reset when the counts are set or the rows sorted. They follow the grid's
// signals focusCellChanged, selectionChanged and cellTextEdited, and NotifyGridTableReset.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace trellion {

class CGridCtrl;

// Registers the factory that gives every CGridCtrl (and subclass) its interface; the first call
// does it, later calls do nothing.
void InstallGridAccessibleFactory();

// The grid's counts were set or its rows reordered: drops the cached cell interfaces of the
// grid's interface, when it has one, and sends a model reset while a tool listens.
void NotifyGridTableReset(CGridCtrl* grid);

// Hands every grid's events to `sink` instead of QAccessible::updateAccessibility, whether or not
// a tool listens; null goes back to normal. The offscreen platform has no accessibility bridge, is
// never active and delivers no event, so tests record the events this way.
void SetGridAccessibleEventSink(QAccessible::UpdateHandler sink);

// The accessible interface of one CGridCtrl. The accessibility cache owns it and deletes it with the
// grid; it owns the cell interfaces it made (through the same cache). Once the grid is being
// destroyed it and its cells are invalid and answer with nothing.
class CGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  explicit CGridAccessible(CGridCtrl* grid);
  ~CGridAccessible() override;

  CGridCtrl* Grid() const;
  // The interface of a grid cell (fixed or not), made on first use; null outside the table.
  QAccessibleInterface* CellInterface(int row, int col) const;
  // The child index of a grid cell; -1 outside the table.
  int ChildIndex(int row, int col) const;
  // How many cell interfaces exist now (what a tool's reading has cost).
  int CachedCellCount() const { return int(m_cells.size()); }

  // --- QAccessibleInterface ----------------------------------------------------------------------
  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  // The cell under a point in screen coordinates; null outside the viewport's cells.
  QAccessibleInterface* childAt(int x, int y) const override;
  // The focus cell (or the grid, without one) while the grid has the keyboard focus; a child widget
  // of the grid that has it, such as an in-place editor; otherwise null.
  QAccessibleInterface* focusChild() const override;

  // --- QAccessibleTableInterface (rows and columns count from the first non-fixed one) -----------
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  // The texts of the column's (row's) header cells, joined by blanks.
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedColumnCount() const override { return int(selectedColumns().size()); }
  int selectedRowCount() const override { return int(selectedRows().size()); }
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override;
  QList<int> selectedRows() const override;
  bool isColumnSelected(int column) const override;
  bool isRowSelected(int row) const override;
  // The selection belongs to the user's mouse and keys; tools cannot change it.
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  // A reset or rows or columns added or removed drop the cached cells.
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  // Deletes every cached cell interface; tools holding one find it gone.
  void ClearCells();

private:
  void OnFocusCellChanged(int row, int col);
  void OnSelectionChanged();
  void OnCellTextEdited(int row, int col);
  void SendFocusOnCell();

  mutable std::unordered_map<std::uint64_t, QAccessible::Id> m_cells;
  // Receiver of the grid's signals and its focus events; deleting it disconnects them.
  std::unique_ptr<QObject> m_listener;
};

} // namespace trellion
