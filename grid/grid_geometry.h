// Where the cells of a CGridModel lie in the grid's viewport for given scroll positions.
//
// The fixed rows and columns stay at the top and left; the non-fixed part starts with the top-left
// scroll cell, the first row and column whose start is at or beyond the scroll positions (pixel
// offsets into the non-fixed area), so scrolling moves by whole rows and columns. Cell rectangles
// are inclusive: a cell at (x, y) of w x h covers x .. x+w-1 and y .. y+h-1, which is exactly
// QRect(x, y, w, h); the grid lines lie on its last pixel column and row.
//
// A CGridGeometry is a cheap snapshot: make a new one whenever the model, the scroll positions or
// the viewport size change.
#pragma once

#include "grid/grid_model.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <optional>

namespace trellion {

// Ranges of the two scroll bars. A maximum is the last pixel offset of the non-fixed area, or 0
// when it all fits; a page is the size of the viewport beside the fixed part. As with any scroll
// bar whose page is set, the largest position a bar reaches is maximum - page + 1 (at least 0).
struct GridScrollRanges {
  int horizontalMax = 0;
  int verticalMax = 0;
  int horizontalPage = 0;
  int verticalPage = 0;

  int HorizontalBarMax() const {
    return horizontalMax > 0 ? std::max(0, horizontalMax - horizontalPage + 1) : 0;
  }
  int VerticalBarMax() const { return verticalMax > 0 ? std::max(0, verticalMax - verticalPage + 1) : 0; }
};

class CGridGeometry {
public:
  // `scroll` holds the horizontal and vertical scroll positions; `client` the viewport size.
  CGridGeometry(const CGridModel& model, QPoint scroll, QSize client);

  // The first non-fixed row and column shown.
  GridCellPos GetTopLeftScrollCell() const { return m_topLeft; }
  // The rows and columns shown from the top-left scroll cell (a last one may be cut by the edge);
  // `covered`, when given, receives (0, 0) to the sums of their sizes, cut at the viewport edge.
  GridCellSpan GetVisibleScrollRange(QRect* covered = nullptr) const;
  // As above, leaving out a last row or column cut by the edge (unless it is row or column 0).
  GridCellSpan GetUnobstructedScrollRange() const;
  // The top-left pixel of a cell; false outside the table or scrolled out above or to the left.
  bool GetCellTopLeft(int row, int col, QPoint* point) const;
  // The inclusive rectangle of a cell; false when GetCellTopLeft is.
  bool GetCellBounds(int row, int col, QRect* rect) const;
  // True when any part of the cell lies in the viewport.
  bool IsCellShown(int row, int col) const;
  // The cell under a point. Columns: -1 left of the grid or, without `allowFixed`, in the fixed
  // columns; right of the last column the last column. Rows likewise, but below the last row -1.
  GridCellPos GetCellFromPoint(QPoint point, bool allowFixed) const;
  // The scroll bar ranges for this viewport; none when it shows no non-fixed area or no whole cell
  // fits (the bars are then left as they are).
  std::optional<GridScrollRanges> GetScrollRanges() const;

  int FixedWidth() const { return m_fixedWidth; }
  int FixedHeight() const { return m_fixedHeight; }
  QSize ClientSize() const { return m_client; }

private:
  int LastShown(bool rows, bool unobstructed, std::int64_t* end) const;

  const CGridModel& m_model;
  QPoint m_scroll;
  QSize m_client;
  int m_fixedWidth;
  int m_fixedHeight;
  GridCellPos m_topLeft;
};

} // namespace trellion
