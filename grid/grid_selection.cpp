/*
 * Keeps the GCS_SELECTED bits of a CGridModel equal to the remembered selection plus one span, and
 * reports each block that may look different to the repaint callback. SelectSpan saves the model's
 * selection version after each call. While the version still matches, it clears only the parts of
 * the old span outside the new one and sets only the parts of the new span outside the old, using
 * SpanMinus. Otherwise SelectSpanFully clears everything and rebuilds. ExtendSelection and
 * SelectAll turn mouse modes and the whole table into spans.
 */
#include "grid/grid_selection.h"

#include <algorithm>
#include <array>

namespace trellion {

// The blocks (at most four) of `a` that lie outside `b`.
static int SpanMinus(const GridCellSpan& a, const GridCellSpan& b, std::array<GridCellSpan, 4>* out) {
  int n = 0;
  auto add = [&](int r1, int c1, int r2, int c2) {
    if (r1 <= r2 && c1 <= c2)
      (*out)[size_t(n++)] = GridCellSpan(r1, c1, r2, c2);
  };
  // Blocks that do not overlap leave `a` whole as the single result.
  bool overlap = b.minRow <= a.maxRow && b.maxRow >= a.minRow && b.minCol <= a.maxCol && b.maxCol >= a.minCol;
  if (!overlap) {
    add(a.minRow, a.minCol, a.maxRow, a.maxCol);
    return n;
  }
  // The strips above and below span a's full width; the side strips cover only the shared rows.
  // For example, a=(0,0,9,9) and b=(2,3,5,6) give (0,0,1,9), (6,0,9,9), (2,0,5,2) and (2,7,5,9).
  // Empty blocks are dropped, so n is 0 when b covers a.
  add(a.minRow, a.minCol, b.minRow - 1, a.maxCol);
  add(b.maxRow + 1, a.minCol, a.maxRow, a.maxCol);
  int top = std::max(a.minRow, b.minRow);
  int bottom = std::min(a.maxRow, b.maxRow);
  add(top, a.minCol, bottom, b.minCol - 1);
  add(top, b.maxCol + 1, bottom, a.maxCol);
  return n;
}

void CGridSelection::Report(const GridCellSpan& span, bool now) const {
  if (m_repaint && m_model.IsValid(span))
    m_repaint(span, now);
}

bool CGridSelection::SetSelected(int row, int col, bool selected) {
  std::uint32_t state = m_model.GetItemState(row, col);
  // An unchanged bit returns false, so `changed` counts only real flips.
  std::uint32_t wanted = selected ? state | GCS_SELECTED : state & ~GCS_SELECTED;
  if (state == wanted)
    return false;
  m_model.SetItemState(row, col, wanted);
  return true;
}

bool CGridSelection::SelectSpan(const GridCellSpan& requested, bool repaintNow) {
  if (!m_selectable)
    return false;
  GridCellSpan span = m_model.IsValid(requested) ? requested : GridCellSpan();
  // A different version means the selection changed outside this class, so the difference from
  // m_lastSpan no longer describes it.
  if (m_version != m_model.GetSelectionVersion())
    return SelectSpanFully(span, repaintNow);
  const GridCellMap& remembered = m_model.RememberedSelection();
  // Remembered cells stay selected even when they leave the span.
  auto kept = [&](int row, int col) {
    return !remembered.empty() && remembered.count(CGridModel::CellKey(row, col));
  };
  bool changed = false;
  std::array<GridCellSpan, 4> parts;
  if (m_model.IsValid(m_lastSpan)) {
    // An invalid new span clears the whole old span.
    int n = m_model.IsValid(span) ? SpanMinus(m_lastSpan, span, &parts) : (parts[0] = m_lastSpan, 1);
    for (int i = 0; i < n; ++i) {
      const GridCellSpan& part = parts[size_t(i)];
      for (int row = part.minRow; row <= part.maxRow; ++row) {
        for (int col = part.minCol; col <= part.maxCol; ++col) {
          if (!kept(row, col))
            changed |= SetSelected(row, col, false);
        }
      }
      // The part is reported even if none of its cells flipped.
      Report(part, repaintNow);
    }
  }
  if (m_model.IsValid(span)) {
    int n = m_model.IsValid(m_lastSpan) ? SpanMinus(span, m_lastSpan, &parts) : (parts[0] = span, 1);
    for (int i = 0; i < n; ++i) {
      const GridCellSpan& part = parts[size_t(i)];
      for (int row = part.minRow; row <= part.maxRow; ++row) {
        for (int col = part.minCol; col <= part.maxCol; ++col)
          changed |= SetSelected(row, col, true);
      }
      Report(part, repaintNow);
    }
  }
  m_lastSpan = span;
  // This is read after the loops, so the version changes made above count as already known.
  m_version = m_model.GetSelectionVersion();
  return changed;
}

// Clears every selected cell, then selects the remembered cells and the span.
bool CGridSelection::SelectSpanFully(const GridCellSpan& span, bool now) {
  bool changed = false;
  if (m_model.GetSelectedCount() > 0) {
    // All cleared cells are reported as one enclosing block.
    GridCellSpan old = m_model.GetSelectedSpan();
    m_model.ClearSelectedCells();
    changed = true;
    Report(old, now);
  }
  for (const auto& [key, cell] : m_model.RememberedSelection()) {
    if (m_model.IsValid(cell) && SetSelected(cell.row, cell.col, true)) {
      changed = true;
      Report(GridCellSpan(cell.row, cell.col, cell.row, cell.col), now);
    }
  }
  if (m_model.IsValid(span)) {
    for (int row = span.minRow; row <= span.maxRow; ++row) {
      for (int col = span.minCol; col <= span.maxCol; ++col)
        changed |= SetSelected(row, col, true);
    }
    Report(span, now);
  }
  // Cells cleared above and selected again were changed twice; only the outcome matters here.
  m_lastSpan = span;
  m_version = m_model.GetSelectionVersion();
  return changed;
}

bool CGridSelection::SelectAll() {
  // With one fixed row and one fixed column in a 10×5 table this is (1,1,9,4). The true argument
  // asks for an immediate repaint.
  return SelectSpan(GridCellSpan(m_model.GetFixedRowCount(), m_model.GetFixedColumnCount(),
                                 m_model.GetRowCount() - 1, m_model.GetColumnCount() - 1),
                    true);
}

bool CGridSelection::ExtendSelection(GridMouseMode mode, const GridCellPos& anchor, const GridCellPos& cell) {
  if (!m_selectable)
    return false;
  const int fixedRows = m_model.GetFixedRowCount();
  const int fixedCols = m_model.GetFixedColumnCount();
  const int lastRow = m_model.GetRowCount() - 1;
  const int lastCol = m_model.GetColumnCount() - 1;
  const bool valid = m_model.IsValid(cell);
  switch (mode) {
  case GM_SELECT_ALL:
    return SelectSpan(GridCellSpan(fixedRows, fixedCols, lastRow, lastCol), false);
  case GM_SELECT_COLUMNS:
    if (!valid || cell.col < fixedCols)
      return false;
    // The selection runs from the first non-fixed row to the last row, over the columns between
    // the anchor and the cell in either order.
    return SelectSpan(
        GridCellSpan(fixedRows, std::min(anchor.col, cell.col), lastRow, std::max(anchor.col, cell.col)),
        false);
  case GM_SELECT_ROWS:
    if (!valid || cell.row < fixedRows)
      return false;
    return SelectSpan(
        GridCellSpan(std::min(anchor.row, cell.row), fixedCols, std::max(anchor.row, cell.row), lastCol),
        false);
  case GM_SELECT_CELLS:
    if (!valid || cell.row < fixedRows || cell.col < fixedCols)
      return false;
    return SelectSpan(GridCellSpan(std::min(anchor.row, cell.row), std::min(anchor.col, cell.col),
                                   std::max(anchor.row, cell.row), std::max(anchor.col, cell.col)),
                      false);
  default:
    return false;
  }
}

void CGridSelection::RememberCurrent() {
  m_model.RememberedSelection() = m_model.GetSelectedCells();
  // Changing the remembered set breaks the difference rule, so this value sends the next
  // SelectSpan through the full rebuild unless the model's version equals it.
  m_version = ~std::uint64_t(0);
}

void CGridSelection::ForgetRemembered() {
  if (m_model.RememberedSelection().empty())
    return;
  m_model.RememberedSelection().clear();
  m_version = ~std::uint64_t(0);
}

} // namespace trellion
