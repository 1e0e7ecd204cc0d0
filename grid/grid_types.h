// Value types and constants shared by the preview grid's model, geometry, painter and widget.
//
// Cell positions and spans are plain values; colours keep the 0x00BBGGRR layout and fonts the
// LOGFONT-like description that callers and job code exchange with the grid, and win_mapping.h turns
// them into Qt's types in one place.
#pragma once

#include <cstdint>
#include <string>

namespace trellion {

// A cell position, row then column. (-1, -1) is no cell.
struct GridCellPos {
  int row = -1;
  int col = -1;

  GridCellPos() = default;
  GridCellPos(int r, int c) : row(r), col(c) {}
  // True when the position lies inside a table of the given size.
  bool IsValidIn(int rowCount, int colCount) const {
    return row >= 0 && col >= 0 && row < rowCount && col < colCount;
  }
  friend bool operator==(const GridCellPos&, const GridCellPos&) = default;
};

// An inclusive block of cells: first row, first column, last row, last column.
struct GridCellSpan {
  int minRow = -1;
  int minCol = -1;
  int maxRow = -1;
  int maxCol = -1;

  GridCellSpan() = default;
  GridCellSpan(int r1, int c1, int r2, int c2) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
  // True when every index is in a table of the given size and first <= last in both directions.
  bool IsValidIn(int rowCount, int colCount) const {
    return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && maxRow < rowCount &&
           maxCol < colCount && minRow <= maxRow && minCol <= maxCol;
  }
  bool Contains(int row, int col) const {
    return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
  }
  friend bool operator==(const GridCellSpan&, const GridCellSpan&) = default;
};

// A colour as 0x00BBGGRR (red in the low byte).
using ColorRef = std::uint32_t;
constexpr ColorRef CLR_DEFAULT = 0xFF000000; // in a cell: use the grid's colour
constexpr ColorRef RGBColor(int r, int g, int b) {
  return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}

// A font description in the LOGFONT layout. Heights are pixels; a negative height is the
// character height, a positive one the cell height (both are taken as the pixel size).
struct LogFont {
  int height = 0; // 0: the default size
  int width = 0;
  int escapement = 0;
  int orientation = 0;
  int weight = 400; // 100..900; 0 is normal
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::string faceName; // UTF-8

  friend bool operator==(const LogFont&, const LogFont&) = default;
};

// Cell state bits.
constexpr std::uint32_t GCS_FOCUSED = 0x1;
constexpr std::uint32_t GCS_SELECTED = 0x2;
constexpr std::uint32_t GCS_DROPHIGHLIGHT = 0x4;
constexpr std::uint32_t GCS_READONLY = 0x8;

// GridItemInfo mask bits: which fields SetItem/GetItem transfer.
constexpr std::uint32_t GIM_TEXT = 0x01;
constexpr std::uint32_t GIM_IMAGE = 0x02;
constexpr std::uint32_t GIM_PARAM = 0x04;
constexpr std::uint32_t GIM_STATE = 0x08;
constexpr std::uint32_t GIM_BKCOLOR = 0x10;
constexpr std::uint32_t GIM_FGCOLOR = 0x20;
constexpr std::uint32_t GIM_FORMAT = 0x40;
constexpr std::uint32_t GIM_FONT = 0x80;

// Text format flags of a cell (the DrawText flag values; win_mapping.h maps them to Qt).
constexpr std::uint32_t DT_TOP = 0x0;
constexpr std::uint32_t DT_LEFT = 0x0;
constexpr std::uint32_t DT_CENTER = 0x1;
constexpr std::uint32_t DT_RIGHT = 0x2;
constexpr std::uint32_t DT_VCENTER = 0x4;
constexpr std::uint32_t DT_BOTTOM = 0x8;
constexpr std::uint32_t DT_WORDBREAK = 0x10;
constexpr std::uint32_t DT_SINGLELINE = 0x20;
constexpr std::uint32_t DT_NOPREFIX = 0x800;
constexpr std::uint32_t DT_END_ELLIPSIS = 0x8000;

// Grid line modes.
enum GridLines : int { GRIDLINES_NONE = 0, GRIDLINES_HORZ = 1, GRIDLINES_VERT = 2, GRIDLINES_BOTH = 3 };

// A whole cell, for reading and writing through SetItem/GetItem; `mask` selects the fields.
struct GridItemInfo {
  int row = -1;
  int col = -1;
  std::uint32_t mask = 0;
  std::uint32_t state = 0;
  std::uint32_t format = 0;
  std::string text; // the cell's bytes (UTF-8 when they came from the user)
  int image = -1;
  ColorRef backColor = CLR_DEFAULT;
  ColorRef textColor = CLR_DEFAULT;
  std::uint32_t param = 0;
  LogFont font;
};

} // namespace trellion

namespace trellion {

// Codes of the notifications a grid sends its owner.
enum GridNotifyCode : int {
  GRIDN_ENTERCELL = -104,    // the focus moved to the cell
  GRIDN_CELLCHANGING = -105, // the focus is about to leave the cell, or its editing begins
  GRIDN_ENDEDIT = -106,      // editing of the cell ended
  GRIDN_BEGINDRAG = -109,    // a drag of the selection starts; the cell is its top-left one
};

} // namespace trellion
