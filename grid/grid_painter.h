// Painting of a CGridModel laid out by a CGridGeometry: the background strips, the header cells
// with their 3-D frames, the cells with focus outline, selection and drop highlight, and the grid
// lines on the last pixel column and row of each non-fixed cell.
//
// Only the cells that meet the clip rectangle are drawn (rows and columns past it stop the loops),
// so a paint costs what the window shows, whatever the table's size.
#pragma once

#include "grid/grid_geometry.h"
#include "grid/grid_model.h"
#include "grid/win_mapping.h"

#include <QPalette>
#include <QRect>
#include <functional>
#include <string>

class QPainter;

namespace trellion {

// The grid's own colours (0x00BBGGRR).
struct GridColors {
  ColorRef text = 0;      // cell text
  ColorRef textBack = 0;  // cell background
  ColorRef back = 0;      // beyond the cells
  ColorRef fixedText = 0; // header text
  ColorRef fixedBack = 0; // header background
  ColorRef gridLines = 0; // grid lines
};

// What painting needs besides the model and the geometry.
struct GridPaintOptions {
  GridColors colors;
  int gridLines = GRIDLINES_BOTH;
  bool redraw = true;
  QPalette palette; // the system colours (frames, highlight)
};

// Draws one header cell or one cell. CGridCtrl implements it with its overridable operations;
// CGridPainter is the default.
class GridCellDrawer {
public:
  virtual ~GridCellDrawer() = default;
  // `rect` is the cell's inclusive rectangle; `erase` fills its background first.
  virtual void PaintHeaderCell(QPainter& painter, int row, int col, QRect rect, bool erase) = 0;
  virtual void PaintCell(QPainter& painter, int row, int col, QRect rect, bool erase) = 0;
};

class CGridPainter : public GridCellDrawer {
public:
  CGridPainter(const CGridModel& model, const CGridGeometry& geometry, const GridPaintOptions& options);

  // Background, the four cell groups (corner, fixed columns, fixed rows, cells) and the grid lines
  // inside `clip`; cells are drawn through `cells`.
  void PaintAll(QPainter& painter, const QRect& clip, GridCellDrawer& cells) const;
  void PaintAll(QPainter& painter, const QRect& clip) { PaintAll(painter, clip, *this); }
  // The fixed strips, the cell area and the area beyond the cells, inside `clip`.
  void PaintBackground(QPainter& painter, const QRect& clip) const;
  // The grid lines of the visible non-fixed cells in `color`.
  void PaintGridLines(QPainter& painter, const QColor& color) const;

  // A header cell: background, a raised frame (or the focus style: a raised edge and semi-bold text
  // for the headers of the focus cell's row and column), image and text.
  void PaintHeaderCell(QPainter& painter, int row, int col, QRect rect, bool erase) override;
  // A cell: background, focus outline or selection colours, drop highlight, image and text.
  void PaintCell(QPainter& painter, int row, int col, QRect rect, bool erase) override;

  // Where cell texts come from; the model's texts when none is set.
  using TextSource = std::function<std::string(int row, int col)>;
  void SetTextSource(TextSource source) { m_textSource = std::move(source); }

private:
  QColor SystemColor(SysColor which) const;
  void DrawContent(QPainter& painter, const GridCell& cell, int row, int col, QRect area,
                   const QColor& textColor, bool semiBold) const;

  const CGridModel& m_model;
  const CGridGeometry& m_geometry;
  const GridPaintOptions& m_options;
  TextSource m_textSource;
};

} // namespace trellion
