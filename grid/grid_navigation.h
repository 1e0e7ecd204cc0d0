// Where the grid's navigation keys move the focus cell. Pure functions of the table's counts, so
// the widget only has to scroll and apply the result.
#pragma once

#include "grid/grid_model.h"
#include "grid/grid_types.h"

namespace trellion {

// The keys that move the focus.
// First and Last are Ctrl+Home and Ctrl+End: the first and the last non-fixed cell.
enum class GridKey { Tab, BackTab, Left, Up, Right, Down, PageUp, PageDown, Home, End, First, Last };

struct GridKeyStep {
  GridCellPos next;     // the new focus cell (the old one when nothing moves)
  bool handled = true;  // false: the key goes on to the window's default handling (Tab at the end)
  bool wrapped = false; // Tab or Shift+Tab went on to the next or previous row
};

// The step for `key` from the focus cell `focus` (which must be a valid non-fixed cell).
// Page Up and Page Down move the row by `pageRows` (the rows the top-left row moved; 0 when the
// grid did not scroll, which goes to the first or last row).
GridKeyStep NextCellForKey(const CGridModel& model, const GridCellPos& focus, GridKey key, int pageRows = 0);

} // namespace trellion
