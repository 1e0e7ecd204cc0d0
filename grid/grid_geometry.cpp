/*
 * Maps the cells of a CGridModel to viewport pixels for one pair of scroll offsets and one
 * viewport size. The constructor turns the pixel offsets into the top-left non-fixed cell. Every
 * later query adds row heights and column widths from there: fixed rows and columns are counted
 * from pixel 0, and non-fixed ones start after the fixed width and height. Sums are taken in 64
 * bits and clamped to ±2^30 before they become ints. The object keeps a reference to the model, so
 * it must not outlive it.
 */
#include "grid/grid_geometry.h"

#include <algorithm>

namespace trellion {

// Coordinates are kept below this so that x + width never overflows an int.
static constexpr std::int64_t kFar = std::int64_t(1) << 30;

// Pulls a 64-bit sum into ±kFar before it narrows to int, so that sums over many or very large
// rows cannot wrap.
static int Clamped(std::int64_t v) {
  return int(std::clamp<std::int64_t>(v, -kFar, kFar));
}

CGridGeometry::CGridGeometry(const CGridModel& model, QPoint scroll, QSize client)
    : m_model(model), m_scroll(scroll), m_client(client.expandedTo(QSize(0, 0))),
      m_fixedWidth(model.GetFixedColumnWidth()), m_fixedHeight(model.GetFixedRowHeight()) {
  // Adds widths until their sum reaches the scroll offset, and never goes past the last column.
  // Example: non-fixed widths 50, 50, 50 and a scroll of 60 give sums of 50 and then 100. The
  // third column is therefore the top-left one, because its start (100) is the first at or past
  // 60.
  int col = model.GetFixedColumnCount();
  for (std::int64_t x = 0; x < scroll.x() && col < model.GetColumnCount() - 1; ++col)
    x += model.GetColumnWidth(col);
  int row = model.GetFixedRowCount();
  for (std::int64_t y = 0; y < scroll.y() && row < model.GetRowCount() - 1; ++row)
    y += model.GetRowHeight(row);
  m_topLeft = GridCellPos(row, col);
}

// The last row (or column) shown from the top-left one, and in `end` where it ends.
int CGridGeometry::LastShown(bool rows, bool unobstructed, std::int64_t* end) const {
  int count = rows ? m_model.GetRowCount() : m_model.GetColumnCount();
  int limit = rows ? m_client.height() : m_client.width();
  std::int64_t sum = rows ? m_fixedHeight : m_fixedWidth;
  int last = rows ? m_topLeft.row : m_topLeft.col;
  // Starts from the fixed size and adds sizes until the sum reaches the edge; a cell that ends
  // exactly on the edge counts as whole. Example: height 100, fixed 20, rows of 30 give sums of
  // 50, 80 and 110. The third row is the last one shown, and with `unobstructed` (110 > 100) it is
  // the second.
  for (; last < count; ++last) {
    sum += rows ? m_model.GetRowHeight(last) : m_model.GetColumnWidth(last);
    if (sum >= limit)
      break;
  }
  if (last >= count)
    last = count - 1;
  else if (unobstructed && sum > limit && last > 0)
    --last;
  if (end)
    *end = std::min<std::int64_t>(sum, limit);
  return last;
}

GridCellSpan CGridGeometry::GetVisibleScrollRange(QRect* covered) const {
  std::int64_t right = 0;
  std::int64_t bottom = 0;
  int lastRow = LastShown(true, false, &bottom);
  int lastCol = LastShown(false, false, &right);
  if (covered)
    *covered = QRect(0, 0, Clamped(right), Clamped(bottom));
  return GridCellSpan(m_topLeft.row, m_topLeft.col, lastRow, lastCol);
}

GridCellSpan CGridGeometry::GetUnobstructedScrollRange() const {
  return GridCellSpan(m_topLeft.row, m_topLeft.col, LastShown(true, true, nullptr),
                      LastShown(false, true, nullptr));
}

bool CGridGeometry::GetCellTopLeft(int row, int col, QPoint* point) const {
  if (!m_model.IsValid(row, col))
    return false;
  int fixedCols = m_model.GetFixedColumnCount();
  int fixedRows = m_model.GetFixedRowCount();
  // Non-fixed cells before the top-left scroll cell lie hidden behind the fixed part, so they have
  // no position.
  if ((col >= fixedCols && col < m_topLeft.col) || (row >= fixedRows && row < m_topLeft.row))
    return false;
  std::int64_t x = 0;
  // Fixed cells are measured from 0; non-fixed ones from the top-left scroll cell, then shifted
  // past the fixed width.
  for (int c = col < fixedCols ? 0 : m_topLeft.col; c < col; ++c)
    x += m_model.GetColumnWidth(c);
  if (col >= fixedCols)
    x += m_fixedWidth;
  std::int64_t y = 0;
  for (int r = row < fixedRows ? 0 : m_topLeft.row; r < row; ++r)
    y += m_model.GetRowHeight(r);
  if (row >= fixedRows)
    y += m_fixedHeight;
  if (point)
    *point = QPoint(Clamped(x), Clamped(y));
  return true;
}

bool CGridGeometry::GetCellBounds(int row, int col, QRect* rect) const {
  QPoint origin;
  if (!GetCellTopLeft(row, col, &origin))
    return false;
  if (rect) {
    // The size is cut so that the far edge stays within kFar, in line with the clamp on the
    // origin.
    int width = int(std::min<std::int64_t>(m_model.GetColumnWidth(col), kFar - origin.x()));
    int height = int(std::min<std::int64_t>(m_model.GetRowHeight(row), kFar - origin.y()));
    *rect = QRect(origin.x(), origin.y(), width, height);
  }
  return true;
}

bool CGridGeometry::IsCellShown(int row, int col) const {
  QPoint origin;
  if (!GetCellTopLeft(row, col, &origin))
    return false;
  // Only the right and bottom limits are checked here, because GetCellTopLeft has already rejected
  // cells off the top or left.
  return origin.x() < m_client.width() && origin.y() < m_client.height();
}

// The index containing `v` among sizes laid out from `start` at `first` (fixed part from 0), or
// -1 when v is past them all.
template <typename Size>
static int IndexAt(std::int64_t v, std::int64_t start, int first, int end, Size size) {
  // Example: v = 70, start 20, sizes 30 and 30 give ends of 50 and 80, so the result is the second
  // index.
  for (int i = first; i < end; ++i) {
    start += size(i);
    if (v < start)
      return i;
  }
  return -1;
}

GridCellPos CGridGeometry::GetCellFromPoint(QPoint point, bool allowFixed) const {
  auto width = [&](int c) { return m_model.GetColumnWidth(c); };
  auto height = [&](int r) { return m_model.GetRowHeight(r); };
  int col = -1;
  // A point in the fixed part is looked up among the fixed columns from 0; past it, the search
  // runs from the top-left scroll column, starting after the fixed width.
  if (point.x() < 0 || (point.x() < m_fixedWidth && !allowFixed))
    col = -1;
  else if (point.x() < m_fixedWidth)
    col = IndexAt(point.x(), 0, 0, m_model.GetFixedColumnCount(), width);
  else {
    col = IndexAt(point.x(), m_fixedWidth, m_topLeft.col, m_model.GetColumnCount(), width);
    if (col < 0)
      col = m_model.GetColumnCount() - 1;
  }
  int row = -1;
  if (point.y() < 0 || (point.y() < m_fixedHeight && !allowFixed))
    row = -1;
  else if (point.y() < m_fixedHeight)
    row = IndexAt(point.y(), 0, 0, m_model.GetFixedRowCount(), height);
  else
    row = IndexAt(point.y(), m_fixedHeight, m_topLeft.row, m_model.GetRowCount(), height);
  return GridCellPos(row, col);
}

std::optional<GridScrollRanges> CGridGeometry::GetScrollRanges() const {
  int visibleWidth = m_client.width() - m_fixedWidth;
  int visibleHeight = m_client.height() - m_fixedHeight;
  // With no area beside the fixed part there is nothing to scroll.
  if (visibleWidth <= 0 || visibleHeight <= 0)
    return std::nullopt;
  if (!m_model.IsValid(GetUnobstructedScrollRange()))
    return std::nullopt;
  std::int64_t virtualWidth = std::int64_t(m_model.GetTotalWidth()) - m_fixedWidth;
  std::int64_t virtualHeight = std::int64_t(m_model.GetTotalHeight()) - m_fixedHeight;
  GridScrollRanges ranges;
  ranges.horizontalPage = visibleWidth;
  ranges.verticalPage = visibleHeight;
  // Example: viewport width 300, fixed width 50, total width 1050. That gives a page of 250, a
  // virtual width of 1000 and a maximum of 999. HorizontalBarMax is then 750, the offset that
  // brings pixel 999 to the right edge.
  ranges.horizontalMax = visibleWidth < virtualWidth ? Clamped(virtualWidth - 1) : 0;
  ranges.verticalMax = visibleHeight < virtualHeight ? Clamped(virtualHeight - 1) : 0;
  return ranges;
}

} // namespace trellion
