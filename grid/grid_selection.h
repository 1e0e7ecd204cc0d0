// Selecting cells of a CGridModel: a span, everything, nothing, or the block between the anchor
// and a cell by the mouse mode, on top of the selection a Ctrl-click keeps.
//
// The selected cells are those whose GCS_SELECTED bit is set through CGridModel::SetItemState.
// After each change the cells whose look may have changed are reported, a block at a time, to the
// repaint callback. A new span that grows or shrinks the last one (as a drag does) only touches
// the cells that enter or leave it, so dragging across a large table costs what the pointer
// crossed, not the table's size.
#pragma once

#include "grid/grid_model.h"
#include "grid/grid_types.h"

#include <cstdint>
#include <functional>

namespace trellion {

// What the left mouse button is doing in the grid.
enum GridMouseMode : int {
  GM_IDLE = 0,
  GM_SELECT_ALL = 1,
  GM_SELECT_COLUMNS = 2,
  GM_SELECT_ROWS = 3,
  GM_SELECT_CELLS = 4,
  GM_OVER_ROW_BORDER = 6,
  GM_OVER_COLUMN_BORDER = 8,
  GM_SIZING_ROW = 7,
  GM_SIZING_COLUMN = 9,
  GM_PENDING_EDIT = 10,
  GM_PENDING_DRAG = 11,
  GM_DRAGGING = 12,
};

class CGridSelection {
public:
  // Receives a block of cells to repaint; `now` asks for an immediate repaint.
  using Repaint = std::function<void(const GridCellSpan& cells, bool now)>;

  explicit CGridSelection(CGridModel& model) : m_model(model) {}

  void SetRepaint(Repaint repaint) { m_repaint = std::move(repaint); }
  // With `selectable` off every operation here does nothing.
  void SetSelectable(bool selectable) { m_selectable = selectable; }

  // The selection becomes the remembered selection plus the span (an invalid span adds nothing).
  // Returns true when any cell changed.
  bool SelectSpan(const GridCellSpan& span, bool repaintNow);
  // All non-fixed cells, repainted at once.
  bool SelectAll();
  bool ClearSelection() { return SelectSpan(GridCellSpan(), false); }
  // The block from `anchor` to `cell` that `mode` selects: everything, whole columns, whole rows
  // or cells; nothing for other modes or a cell the mode cannot reach.
  bool ExtendSelection(GridMouseMode mode, const GridCellPos& anchor, const GridCellPos& cell);

  // Ctrl-click: the current selection is kept while another span is added. Forget empties it.
  void RememberCurrent();
  void ForgetRemembered();

private:
  void Report(const GridCellSpan& span, bool now) const;
  bool SelectSpanFully(const GridCellSpan& span, bool now);
  bool SetSelected(int row, int col, bool selected);

  CGridModel& m_model;
  Repaint m_repaint;
  bool m_selectable = true;
  // The span of the last SelectSpan, and the model's selection version right after it: while the
  // version is unchanged, the selection is exactly remembered + that span, so a new span can be
  // reached by touching only the difference.
  GridCellSpan m_lastSpan;
  std::uint64_t m_version = ~std::uint64_t(0);
};

} // namespace trellion
