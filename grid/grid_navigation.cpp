/*
 * Works out where a navigation key moves the focus cell. Moves stay inside the non-fixed rows and
 * columns, between the first non-fixed index and the last index. Tab and Shift+Tab wrap onto the
 * next or previous row; at the table's end they report the key as unhandled. Home and End change
 * only the row.
 */
#include "grid/grid_navigation.h"

#include <algorithm>

namespace trellion {

GridKeyStep NextCellForKey(const CGridModel& model, const GridCellPos& focus, GridKey key, int pageRows) {
  const int firstRow = model.GetFixedRowCount();
  const int firstCol = model.GetFixedColumnCount();
  const int lastRow = model.GetRowCount() - 1;
  const int lastCol = model.GetColumnCount() - 1;
  GridKeyStep step;
  step.next = focus;
  GridCellPos& n = step.next;
  switch (key) {
  case GridKey::Tab:
    // Example: with 5 columns, Tab from (3, 4) goes to (4, firstCol) and sets wrapped. From the
    // last cell, handled turns false and the focus stays put.
    if (n.col < lastCol) {
      ++n.col;
    } else if (n.row < lastRow) {
      ++n.row;
      n.col = firstCol;
      step.wrapped = true;
    } else {
      step.handled = false;
    }
    break;
  case GridKey::BackTab:
    if (n.col > firstCol) {
      --n.col;
    } else if (n.row > firstRow) {
      --n.row;
      n.col = lastCol;
      step.wrapped = true;
    } else {
      step.handled = false;
    }
    break;
  case GridKey::Left:
    n.col = std::max(firstCol, n.col - 1);
    break;
  case GridKey::Up:
    n.row = std::max(firstRow, n.row - 1);
    break;
  case GridKey::Right:
    n.col = std::min(lastCol, n.col + 1);
    break;
  case GridKey::Down:
    n.row = std::min(lastRow, n.row + 1);
    break;
  case GridKey::PageUp:
    // A pageRows of 0 means the grid did not scroll, so the focus jumps straight to the first or
    // last non-fixed row.
    n.row = pageRows > 0 ? std::max(firstRow, n.row - pageRows) : firstRow;
    break;
  case GridKey::PageDown:
    n.row = pageRows > 0 ? std::min(lastRow, n.row + pageRows) : lastRow;
    break;
  case GridKey::Home:
    n.row = firstRow;
    break;
  case GridKey::End:
    n.row = lastRow;
    break;
  case GridKey::First:
    n = GridCellPos(firstRow, firstCol);
    break;
  case GridKey::Last:
    n = GridCellPos(lastRow, lastCol);
    break;
  }
  return step;
}

} // namespace trellion
