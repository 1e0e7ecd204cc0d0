/*
 * Paints the grid from the model's cells and the geometry's visible range. PaintAll fills the
 * background, then draws the fixed corner, the fixed column and row strips and the body cells
 * through a GridCellDrawer, then draws the grid lines over them. All edge arithmetic runs in
 * 64-bit Edges, so sums of many row heights or column widths cannot overflow. Areas are capped
 * only when they are handed back to Qt as a QRect.
 */
#include "grid/grid_painter.h"

#include "grid/cell_text.h"
#include "grid/win_mapping.h"

#include <QPainter>
#include <algorithm>

namespace trellion {

namespace {

// A rectangle as left, top, right, bottom, the right and bottom edges excluded when it is filled;
// the cell operations below follow these edges pixel by pixel.
struct Edges {
  // Filled as the half-open range l..r-1 by t..b-1. A caller holding inclusive edges adds 1 to r
  // and b before filling the whole cell.
  std::int64_t l, t, r, b;

  // Gives inclusive right and bottom edges. Example: a QRect at (10, 20) of size 5x3 gives l=10,
  // r=14, t=20, b=22.
  static Edges Inclusive(const QRect& q) {
    return {q.left(), q.top(), q.left() + std::int64_t(q.width()) - 1,
            q.top() + std::int64_t(q.height()) - 1};
  }
  // Returns an empty QRect when the range has no pixels. Width and height are capped at 2^30 so
  // they fit in an int.
  QRect Area() const {
    if (r <= l || b <= t)
      return QRect();
    return QRect(int(l), int(t), int(std::min<std::int64_t>(r - l, 1 << 30)),
                 int(std::min<std::int64_t>(b - t, 1 << 30)));
  }
};

void Fill(QPainter& painter, const Edges& e, const QColor& color) {
  QRect area = e.Area();
  if (!area.isEmpty())
    painter.fillRect(area, color);
}

// An outline on the pixels l..r-1, t..b-1.
void Outline(QPainter& painter, const Edges& e, const QColor& color) {
  // Each side is a one-pixel-wide fill along the edge.
  if (e.r <= e.l || e.b <= e.t)
    return;
  Fill(painter, {e.l, e.t, e.r, e.t + 1}, color);
  Fill(painter, {e.l, e.b - 1, e.r, e.b}, color);
  Fill(painter, {e.l, e.t, e.l + 1, e.b}, color);
  Fill(painter, {e.r - 1, e.t, e.r, e.b}, color);
}

// One raised border of a 3-D edge: lit top and left, shaded right and bottom (which own the
// corners they share with the lit sides).
void RaisedBorder(QPainter& painter, const Edges& e, const QColor& lit, const QColor& shade) {
  // The lit top stops at r-1 and the lit left at b-1, so the shaded sides alone paint the
  // bottom-left and top-right corners.
  if (e.r <= e.l || e.b <= e.t)
    return;
  Fill(painter, {e.l, e.t, e.r - 1, e.t + 1}, lit);
  Fill(painter, {e.l, e.t, e.l + 1, e.b - 1}, lit);
  Fill(painter, {e.r - 1, e.t, e.r, e.b}, shade);
  Fill(painter, {e.l, e.b - 1, e.r, e.b}, shade);
}

// Text areas far outside the window are cut, so that text layout never meets coordinates that
// overflow; the cut lies well beyond any shown text.
QRect TextArea(const Edges& e, const QRect& window) {
  // The cut is 2^18 pixels beyond each window edge.
  constexpr std::int64_t kReach = 1 << 18;
  Edges cut{std::max(e.l, std::int64_t(window.left()) - kReach),
            std::max(e.t, std::int64_t(window.top()) - kReach),
            std::min(e.r, std::int64_t(window.right()) + kReach),
            std::min(e.b, std::int64_t(window.bottom()) + kReach)};
  return cut.Area();
}

} // namespace

CGridPainter::CGridPainter(const CGridModel& model, const CGridGeometry& geometry,
                           const GridPaintOptions& options)
    : m_model(model), m_geometry(geometry), m_options(options) {}

QColor CGridPainter::SystemColor(SysColor which) const {
  return ToQColor(GetSysColor(m_options.palette, which));
}

// The three blocks are painted after the background and before the grid lines, so the lines are
// drawn over the cells' edges.
void CGridPainter::PaintAll(QPainter& painter, const QRect& clip, GridCellDrawer& cells) const {
  if (clip.isEmpty())
    return;
  PaintBackground(painter, clip);
  QRect covered;
  GridCellSpan visible = m_geometry.GetVisibleScrollRange(&covered);
  const int fixedRows = m_model.GetFixedRowCount();
  const int fixedCols = m_model.GetFixedColumnCount();
  const std::int64_t clipRight = std::int64_t(clip.left()) + clip.width();
  const std::int64_t clipBottom = std::int64_t(clip.top()) + clip.height();
  // Clamps coordinates and sizes to 2^30, because a position accumulated in 64 bits may exceed an
  // int.
  auto rect = [](std::int64_t x, std::int64_t y, int w, int h) {
    return QRect(int(std::min<std::int64_t>(x, 1 << 30)), int(std::min<std::int64_t>(y, 1 << 30)),
                 std::min(w, 1 << 30), std::min(h, 1 << 30));
  };

  // The corner: every fixed row by every fixed column.
  std::int64_t y = 0;
  // The corner cells are painted without a clip test, starting at the origin.
  for (int row = 0; row < fixedRows; ++row) {
    std::int64_t x = 0;
    for (int col = 0; col < fixedCols; ++col) {
      cells.PaintHeaderCell(painter, row, col,
                            rect(x, y, m_model.GetColumnWidth(col), m_model.GetRowHeight(row)), false);
      x += m_model.GetColumnWidth(col);
    }
    y += m_model.GetRowHeight(row);
  }

  // Rows [firstRow, lastRow] from y0 by columns [firstCol, lastCol] from x0, skipping what lies
  // wholly outside the clip rectangle.
  auto paintBlock = [&](int firstRow, int lastRow, std::int64_t y0, int firstCol, int lastCol,
                        std::int64_t x0, bool header) {
    std::int64_t top = y0;
    for (int row = firstRow; row <= lastRow; ++row) {
      int height = m_model.GetRowHeight(row);
      // Rows only move further down from here, so the first row starting at or below the clip's
      // bottom ends the block.
      if (top >= clipBottom)
        break;
      // Example: with clip.top 100, a row at top 80 and height 20 has its last pixel at 99 and is
      // skipped.
      if (top + height - 1 < clip.top()) {
        top += height;
        continue;
      }
      std::int64_t left = x0;
      for (int col = firstCol; col <= lastCol; ++col) {
        int width = m_model.GetColumnWidth(col);
        if (left >= clipRight)
          break;
        if (left + width - 1 >= clip.left()) {
          if (header)
            cells.PaintHeaderCell(painter, row, col, rect(left, top, width, height), false);
          else
            cells.PaintCell(painter, row, col, rect(left, top, width, height), false);
        }
        left += width;
      }
      top += height;
    }
  };
  const int fixedWidth = m_geometry.FixedWidth();
  const int fixedHeight = m_geometry.FixedHeight();
  // Visible rows start just under the fixed rows, at fixedHeight. With no fixed columns, lastCol
  // is -1 and this block paints nothing.
  paintBlock(visible.minRow, visible.maxRow, fixedHeight, 0, fixedCols - 1, 0, true);
  paintBlock(0, fixedRows - 1, 0, visible.minCol, visible.maxCol, fixedWidth, true);
  paintBlock(visible.minRow, visible.maxRow, fixedHeight, visible.minCol, visible.maxCol, fixedWidth, false);

  PaintGridLines(painter, ToQColor(m_options.colors.gridLines));
}

void CGridPainter::PaintBackground(QPainter& painter, const QRect& clip) const {
  QRect covered;
  m_geometry.GetVisibleScrollRange(&covered);
  const Edges k{clip.left(), clip.top(), clip.left() + std::int64_t(clip.width()),
                clip.top() + std::int64_t(clip.height())};
  // The covered rectangle's width and height serve as the right and bottom edges of the painted
  // cell area, measured from the origin.
  const std::int64_t vRight = covered.width();
  const std::int64_t vBottom = covered.height();
  const std::int64_t fw = m_geometry.FixedWidth();
  const std::int64_t fh = m_geometry.FixedHeight();
  const QColor fixedBack = ToQColor(m_options.colors.fixedBack);
  const QColor back = ToQColor(m_options.colors.back);
  // The fixed-column band runs from the clip's left edge to fw, down to the bottom of the covered
  // area.
  if (k.l < fw && k.t < vBottom)
    Fill(painter, {k.l, k.t, fw, vBottom}, fixedBack);
  if (k.t < fh && k.r > fw && k.l < vRight)
    Fill(painter, {fw - 1, k.t, vRight, fh}, fixedBack);
  // The body area is clamped to lie right of and below the fixed bands and never at negative
  // coordinates. Fill skips it when the clamp leaves nothing.
  Edges cells{std::max({k.l, fw, std::int64_t(0)}), std::max({k.t, fh, std::int64_t(0)}),
              std::min(k.r, vRight), std::min(k.b, vBottom)};
  Fill(painter, cells, ToQColor(m_options.colors.textBack));
  // Whatever of the clip lies beyond the covered area gets the plain background colour.
  if (vRight < k.r)
    Fill(painter, {vRight, k.t, k.r, k.b}, back);
  if (vBottom < k.b && k.l < vRight)
    Fill(painter, {k.l, vBottom, vRight, k.b}, back);
}

void CGridPainter::PaintGridLines(QPainter& painter, const QColor& color) const {
  QRect covered;
  GridCellSpan visible = m_geometry.GetVisibleScrollRange(&covered);
  const std::int64_t fw = m_geometry.FixedWidth();
  const std::int64_t fh = m_geometry.FixedHeight();
  const int mode = m_options.gridLines;
  // Each vertical line sits on the last pixel column of its column. Example: with fw 40 and a
  // first visible width of 50, the line is at x=89, running from fh to the covered height.
  if (mode == GRIDLINES_BOTH || mode == GRIDLINES_VERT) {
    std::int64_t x = fw;
    for (int col = visible.minCol; col <= visible.maxCol; ++col) {
      x += m_model.GetColumnWidth(col);
      Fill(painter, {x - 1, fh, x, covered.height()}, color);
    }
  }
  if (mode == GRIDLINES_BOTH || mode == GRIDLINES_HORZ) {
    std::int64_t y = fh;
    for (int row = visible.minRow; row <= visible.maxRow; ++row) {
      y += m_model.GetRowHeight(row);
      Fill(painter, {fw, y - 1, covered.width(), y}, color);
    }
  }
}

void CGridPainter::PaintHeaderCell(QPainter& painter, int row, int col, QRect rect, bool erase) {
  const GridCell* cell = m_model.GetCell(row, col);
  // Nothing is drawn while redraw is off or for a position outside the table.
  if (!m_options.redraw || !cell)
    return;
  Edges e = Edges::Inclusive(rect);
  // A cell with its own back colour is always filled, even when the caller did not ask for
  // erasing.
  if (cell->backColor != CLR_DEFAULT)
    erase = true;
  if (erase)
    Fill(painter, e, ToQColor(cell->backColor, ToQColor(m_options.colors.fixedBack)));
  QColor textColor = ToQColor(cell->textColor, ToQColor(m_options.colors.fixedText));
  GridCellPos focus = m_model.GetFocusCell();
  // A header sharing a row or column with a valid focus cell gets the double raised border and
  // semi-bold text.
  bool focusHeader = m_model.IsValid(focus) && (row == focus.row || col == focus.col);
  if (!focusHeader) {
    // Lit from (right, top) to (left, top) to (left, bottom), shaded from (right, top) to
    // (right, bottom) to (left, bottom); each line leaves out its end point.
    QColor lit = SystemColor(SysColor::Highlight3D);
    QColor shade = SystemColor(SysColor::DarkShadow3D);
    // The edges are inclusive here, so e.r + 1 and e.b + 1 reach the cell's right and bottom
    // pixels.
    Fill(painter, {e.l + 1, e.t, e.r + 1, e.t + 1}, lit);
    Fill(painter, {e.l, e.t, e.l + 1, e.b}, lit);
    Fill(painter, {e.r, e.t, e.r + 1, e.b}, shade);
    Fill(painter, {e.l + 1, e.b, e.r + 1, e.b + 1}, shade);
  } else {
    // Turns the inclusive edges into the half-open form that RaisedBorder expects.
    e.r += 1;
    e.b += 1;
    RaisedBorder(painter, e, SystemColor(SysColor::Light3D), SystemColor(SysColor::DarkShadow3D));
    RaisedBorder(painter, {e.l + 1, e.t + 1, e.r - 1, e.b - 1}, SystemColor(SysColor::Highlight3D),
                 SystemColor(SysColor::ButtonShadow));
  }
  // The content is inset one pixel inside the border.
  e = {e.l + 1, e.t + 1, e.r - 1, e.b - 1};
  DrawContent(painter, *cell, row, col, TextArea(e, painter.window()), textColor, focusHeader);
}

void CGridPainter::PaintCell(QPainter& painter, int row, int col, QRect rect, bool erase) {
  const GridCell* cell = m_model.GetCell(row, col);
  if (!m_options.redraw || !cell)
    return;
  // A default cell colour falls back to the options' text background. If that is also default and
  // erase is false, the cell is not filled.
  ColorRef back = cell->backColor != CLR_DEFAULT ? cell->backColor : m_options.colors.textBack;
  QColor textColor = ToQColor(cell->textColor != CLR_DEFAULT ? cell->textColor : m_options.colors.text);
  if (back != CLR_DEFAULT)
    erase = true;
  Edges e = Edges::Inclusive(rect);
  Edges whole{e.l, e.t, e.r + 1, e.b + 1};
  // The focused cell keeps its own background with a black outline. Its content is inset one pixel
  // so the text does not cover the outline.
  if (cell->state & GCS_FOCUSED) {
    if (erase)
      Fill(painter, whole, ToQColor(back));
    Outline(painter, e, Qt::black);
    e = {e.l + 1, e.t + 1, e.r - 1, e.b - 1};
  } else if (cell->state & GCS_SELECTED) {
    // A selected cell is always filled with the highlight colour, whether or not erase was asked
    // for.
    Fill(painter, whole, SystemColor(SysColor::Highlight));
    textColor = SystemColor(SysColor::HighlightText);
  } else if (erase) {
    Fill(painter, whole, ToQColor(back));
  }
  // The drop-highlight outline uses the inset edges when the cell is also focused.
  if (cell->state & GCS_DROPHIGHLIGHT)
    Outline(painter, e, Qt::black);
  DrawContent(painter, *cell, row, col, TextArea(e, painter.window()), textColor, false);
}

void CGridPainter::DrawContent(QPainter& painter, const GridCell& cell, int row, int col, QRect area,
                               const QColor& textColor, bool semiBold) const {
  int margin = m_model.GetMargin();
  // Margins apply only left and right; the text keeps the full cell height.
  area.adjust(margin, 0, -margin, 0);
  if (const QPixmap* image = m_model.GetImage(cell.image)) {
    painter.drawPixmap(area.topLeft(), *image);
    // The text starts after the image's width plus one more margin.
    area.setLeft(area.left() + image->width() + margin);
  }
  // When the image and margins leave no room, the text is skipped.
  if (area.width() <= 0 || area.height() <= 0)
    return;
  std::string sourced;
  // A set text source replaces the stored cell text for every cell.
  if (m_textSource)
    sourced = m_textSource(row, col);
  const std::string& text = m_textSource ? sourced : cell.text;
  if (text.empty())
    return;
  // Saving and restoring keeps this cell's font and pen from reaching the next cell painted.
  painter.save();
  painter.setFont(m_model.GetItemQFont(row, col, semiBold));
  painter.setPen(textColor);
  DrawFormattedText(painter, area, CellDisplayText(text), cell.format);
  painter.restore();
}

} // namespace trellion
