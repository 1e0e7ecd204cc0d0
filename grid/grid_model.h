// The preview grid's model: a full rectangular table of cells, the fixed (header) row and column
// counts, row heights and column widths, the grid font with the sizes derived from it, the focus
// cell and the selected-cell maps. It needs no window (only a QGuiApplication to measure text), so
// CGridCtrl and the tests drive it directly.
//
// Every operation on a position outside the table returns its neutral value (false, 0, -1, an empty
// text or null) and changes nothing.
#pragma once

#include "grid/grid_types.h"

#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QSize>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trellion {

// One cell. Every cell of the table exists.
struct GridCell {
  std::uint32_t state = 0;
  std::uint32_t format = 0; // DrawText flags
  std::string text;         // bytes
  int image = -1;           // index into the image list, -1 for none
  ColorRef backColor = CLR_DEFAULT;
  ColorRef textColor = CLR_DEFAULT;
  std::uint32_t param = 0;
  int font = 0;        // index into the model's font table
  bool listed = false; // in the selected-cell set (GCS_SELECTED set through SetItemState)
};

// A map of cells by their position, keyed so that no two positions share a key.
using GridCellMap = std::unordered_map<std::uint64_t, GridCellPos>;

class CGridModel {
public:
  // Counts beyond these are refused (the operation returns false and changes nothing).
  static constexpr int kMaxRows = 1 << 24;
  static constexpr int kMaxColumns = 1 << 20;
  static constexpr std::int64_t kMaxCells = std::int64_t(1) << 25;

  // An empty table with the default font (the application's message-box font).
  CGridModel();

  // --- Counts ---------------------------------------------------------------------------------
  // Each returns false for a negative count or one over the limits above; an allocation failure
  // throws std::bad_alloc and leaves the table as it was.

  // Removes or adds rows at the bottom: the fixed row count is cut to n, a focus at or below n is
  // cleared, new rows take the default height and their cells the format of the cell above.
  bool SetRowCount(int n);
  // The same for columns at the right; new columns take the default width.
  bool SetColumnCount(int n);
  // Grows the table first when n exceeds the row count; a focus in a now fixed row is cleared.
  bool SetFixedRowCount(int n);
  bool SetFixedColumnCount(int n);
  int GetRowCount() const { return m_rowCount; }
  int GetColumnCount() const { return m_colCount; }
  int GetFixedRowCount() const { return m_fixedRows; }
  int GetFixedColumnCount() const { return m_fixedCols; }
  bool IsValid(int row, int col) const { return GridCellPos(row, col).IsValidIn(m_rowCount, m_colCount); }
  bool IsValid(const GridCellPos& cell) const { return IsValid(cell.row, cell.col); }
  bool IsValid(const GridCellSpan& span) const { return span.IsValidIn(m_rowCount, m_colCount); }
  bool IsFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

  // --- Items ----------------------------------------------------------------------------------

  // Copies the fields selected by info.mask into the cell; the state is written as it stands,
  // without touching the selected-cell map.
  bool SetItem(const GridItemInfo& info);
  // Fills the fields selected by info.mask from the cell at info.row, info.col.
  bool GetItem(GridItemInfo& info) const;
  bool SetItemText(int row, int col, std::string_view text);
  std::string GetItemText(int row, int col) const;
  // The cell, or null outside the table; valid until the table changes.
  const GridCell* GetCell(int row, int col) const;
  bool SetItemFormat(int row, int col, std::uint32_t format);
  std::uint32_t GetItemFormat(int row, int col) const;
  int GetItemImage(int row, int col) const;
  bool SetItemFont(int row, int col, const LogFont& font);
  // The cell's font description, or null outside the table; valid while the model lives.
  const LogFont* GetItemFont(int row, int col) const;
  // The Qt font a cell's text is drawn with; semi-bold (600) when `semiBold`.
  const QFont& GetItemQFont(int row, int col, bool semiBold = false) const;
  // Writes the state and keeps the selected-cell map in step with the GCS_SELECTED bit.
  bool SetItemState(int row, int col, std::uint32_t state);
  std::uint32_t GetItemState(int row, int col) const;
  // Empties a cell: state 0 (leaving the selected-cell map) and no text.
  void ClearCell(int row, int col);

  // --- Sizes ----------------------------------------------------------------------------------

  int GetRowHeight(int row) const;
  int GetColumnWidth(int col) const;
  // False for an index outside the table or a negative size.
  bool SetRowHeight(int row, int height);
  bool SetColumnWidth(int col, int width);
  // Sums over the fixed / all rows and columns, capped at INT_MAX.
  int GetFixedRowHeight() const;
  int GetFixedColumnWidth() const;
  int GetTotalHeight() const;
  int GetTotalWidth() const;

  // --- Font -----------------------------------------------------------------------------------

  // Makes `font` the grid font and the font of every cell; margin = width of a space, default
  // height = text height + leading + 2 margins, default width = 12 average characters + 2 margins.
  // Existing rows and columns keep their sizes.
  void SetFont(const LogFont& font);
  const LogFont& GetLogFont() const { return m_fonts[m_gridFont].log; }
  const QFont& GetFont() const { return m_fonts[m_gridFont].font; }
  int GetMargin() const { return m_margin; }
  int GetDefaultRowHeight() const { return m_defaultHeight; }
  int GetDefaultColumnWidth() const { return m_defaultWidth; }

  // Images drawn before a cell's text; none by default.
  void SetImageList(std::vector<QPixmap> images) { m_images = std::move(images); }
  // The image of index `image`, or null when there is none.
  const QPixmap* GetImage(int image) const;

  // --- Automatic sizing -----------------------------------------------------------------------

  // A cell's extent in pixels: one line of text in the cell's font (semi-bold for a fixed cell)
  // plus margins and image; an empty size outside the table. Text is laid out without kerning or
  // ligatures (as cells are drawn), so a plain ASCII text measures as the sum of its advances.
  QSize MeasureCell(int row, int col) const;
  // Measures a cell; CGridCtrl passes its overridable MeasureCell.
  using Measure = std::function<QSize(int row, int col)>;
  // Sets a column's width to the widest extent in it (0 with no rows); false for a bad column.
  bool AutoSizeColumn(int col, const Measure& measure);
  bool AutoSizeRow(int row, const Measure& measure);
  // Every width and height becomes the greatest extent of its cells (0 when it has none).
  void AutoSize(const Measure& measure);

  // --- Focus and selection --------------------------------------------------------------------

  GridCellPos GetFocusCell() const { return m_focus; }
  // Moves the focus and its GCS_FOCUSED bit; returns the previous focus. (-1, -1) clears it.
  GridCellPos SetFocusCell(const GridCellPos& cell);
  // The cells whose GCS_SELECTED bit was set through SetItemState, keyed by CellKey (a copy).
  GridCellMap GetSelectedCells() const;
  // The same cells, row by row and left to right.
  std::vector<GridCellPos> GetSelectedList() const;
  std::size_t GetSelectedCount() const { return m_selectedCount; }
  bool IsListedSelected(int row, int col) const;
  // Counts the changes of the selected-cell map, so that a caller can tell whether the selection
  // is still the one it made.
  std::uint64_t GetSelectionVersion() const { return m_selectionVersion; }
  // The selection a Ctrl-click keeps while another span is added.
  GridCellMap& RememberedSelection() { return m_remembered; }
  // The smallest span holding every selected cell; (rows, columns, -1, -1) when none is selected.
  GridCellSpan GetSelectedSpan() const;
  // Clears the GCS_SELECTED bit of every selected cell; returns the cells that were selected.
  std::vector<GridCellPos> ClearSelectedCells();
  // The key of a cell in the maps: row and column side by side, so keys never collide.
  static std::uint64_t CellKey(int row, int col) {
    return (std::uint64_t(std::uint32_t(row)) << 32) | std::uint32_t(col);
  }

  // --- Sorting --------------------------------------------------------------------------------

  // Clears selection and focus, then orders the non-fixed rows by the bytes of `col` (equal texts
  // keep their order), moving whole rows with their heights. False, changing nothing, for a
  // column outside the table or fewer than two rows to sort.
  bool SortRowsByText(int col, bool ascending);

private:
  struct FontEntry {
    LogFont log;
    QFont font;
    QFont semiBold;
    QFontMetrics metrics;
    QFontMetrics semiBoldMetrics;
    // Advances of the printable ASCII characters, so that plain texts measure without shaping.
    std::array<double, 95> asciiAdvance;
    std::array<double, 95> semiBoldAsciiAdvance;
  };

  int FontIndex(const LogFont& font);
  static int TextWidth(const FontEntry& entry, bool semiBold, std::string_view text);
  GridCell MakeCell(int row, int col) const;
  // The start SetRowCount and SetColumnCount share, for n rows or columns with `across` lines the
  // other way: false, changing nothing, for n under 0 or over `limit`, or a table over kMaxCells;
  // otherwise the fixed count is cut to n and a focus index at or past n is cleared.
  bool BeginCountChange(int n, int limit, int across, int& fixed, int focus);
  GridCell* CellAt(int row, int col);

  int m_rowCount = 0;
  int m_colCount = 0;
  int m_fixedRows = 0;
  int m_fixedCols = 0;
  std::vector<std::vector<GridCell>> m_rows; // m_rows[row][col]
  std::vector<int> m_rowHeights;
  std::vector<int> m_colWidths;
  std::deque<FontEntry> m_fonts; // never shrinks, so LogFont pointers stay valid
  int m_gridFont = 0;
  int m_margin = 0;
  int m_defaultHeight = 30;
  int m_defaultWidth = 0;
  std::vector<QPixmap> m_images;
  GridCellPos m_focus;
  // The selected-cell set lives in the cells (GridCell::listed) with a count per row, so that
  // selecting or clearing millions of cells is a pass over them, and finding them skips the rows
  // that have none.
  std::vector<int> m_selectedInRow;
  std::size_t m_selectedCount = 0;
  GridCellMap m_remembered;
  std::uint64_t m_selectionVersion = 0;
};

} // namespace trellion
