/*
 * Holds a table of cells with per-row heights, per-column widths, a shared font table and the
 * focus and selection bookkeeping. Cells refer to fonts by index into m_fonts, which only grows
 * and never holds two equal LogFonts, so a stored index stays valid. Selection is recorded in four
 * places that must agree: each cell's GCS_SELECTED bit, its `listed` flag, the per-row counts in
 * m_selectedInRow and the total in m_selectedCount. SetItemState and ClearSelectedCells keep these
 * in step and raise m_selectionVersion. Count changes go through BeginCountChange, which keeps the
 * fixed counts and the focus inside the new size.
 */
#include "grid/grid_model.h"

#include "grid/cell_text.h"
#include "grid/win_mapping.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <climits>
#include <cmath>

namespace trellion {

// Adds the first `count` sizes in 64 bits and caps the result at INT_MAX, so a huge table reports
// a saturated size rather than a wrapped negative one. A `count` past the end of the vector is cut
// to its size.
static int SaturatedSum(const std::vector<int>& sizes, size_t count) {
  std::int64_t sum = 0;
  for (size_t i = 0; i < count && i < sizes.size(); ++i)
    sum += sizes[i];
  return int(std::min<std::int64_t>(sum, INT_MAX));
}

CGridModel::CGridModel() {
  LogFont initial = ToLogFont(QGuiApplication::font());
  m_gridFont = FontIndex(initial);
}

int CGridModel::FontIndex(const LogFont& font) {
  // A linear search lets an equal LogFont reuse its entry, so many cells set to one font add it
  // only once.
  for (size_t i = 0; i < m_fonts.size(); ++i) {
    if (m_fonts[i].log == font)
      return int(i);
  }
  // Cell text is data in any script: shaping where the script needs it, but no kerning and no
  // ligatures, which keeps measuring a plain text cheap.
  QFont qfont = ToQFont(font, QGuiApplication::font());
  qfont.setKerning(false);
  qfont.setStyleStrategy(QFont::StyleStrategy(qfont.styleStrategy() | QFont::PreferNoShaping));
  // Fixed cells are measured with this semi-bold twin (see MeasureCell), and GetItemQFont hands it
  // out on request.
  QFont semiBold = qfont;
  semiBold.setWeight(QFont::DemiBold);
  FontEntry entry{font, qfont, semiBold, QFontMetrics(qfont), QFontMetrics(semiBold), {}, {}};
  QFontMetricsF normal(qfont);
  QFontMetricsF bold(semiBold);
  // Precomputes the advances of the 95 printable ASCII characters, 0x20 to 0x7E, for the fast path
  // in TextWidth; the index is the code minus 0x20.
  for (int c = 0x20; c < 0x7F; ++c) {
    entry.asciiAdvance[size_t(c - 0x20)] = normal.horizontalAdvance(QChar(c));
    entry.semiBoldAsciiAdvance[size_t(c - 0x20)] = bold.horizontalAdvance(QChar(c));
  }
  m_fonts.push_back(std::move(entry));
  // Entries are only ever appended, so this index stays valid in every cell that stores it.
  return int(m_fonts.size() - 1);
}

GridCell CGridModel::MakeCell(int row, int col) const {
  GridCell cell;
  cell.font = m_gridFont;
  // A new cell takes the format of the cell directly above it when that cell exists, so added rows
  // and columns carry on their neighbours' formatting. New cells in row 0 keep the default format.
  if (row > 0 && size_t(col) < m_rows[size_t(row) - 1].size())
    cell.format = m_rows[size_t(row) - 1][size_t(col)].format;
  return cell;
}

GridCell* CGridModel::CellAt(int row, int col) {
  return IsValid(row, col) ? &m_rows[size_t(row)][size_t(col)] : nullptr;
}

const GridCell* CGridModel::GetCell(int row, int col) const {
  return IsValid(row, col) ? &m_rows[size_t(row)][size_t(col)] : nullptr;
}

// --- Counts ------------------------------------------------------------------------------------

bool CGridModel::BeginCountChange(int n, int limit, int across, int& fixed, int focus) {
  // The product is taken in 64 bits so that a large count times the other dimension cannot
  // overflow before it is compared with kMaxCells.
  if (n < 0 || n > limit || std::int64_t(n) * across > kMaxCells)
    return false;
  // A fixed count larger than the new size is cut down to it, which keeps the fixed rows or
  // columns inside the table.
  if (n < fixed)
    fixed = n;
  if (focus >= n)
    SetFocusCell(GridCellPos());
  return true;
}

bool CGridModel::SetRowCount(int n) {
  // The current count is always within the limits, so this needs no check.
  if (n == m_rowCount)
    return true;
  if (!BeginCountChange(n, kMaxRows, m_colCount, m_fixedRows, m_focus.row))
    return false;
  if (n < m_rowCount) {
    // Removed cells are cleared through SetItemState first, so the selection counters give up
    // their selected cells before the rows vanish. Without this, m_selectedCount would keep
    // counting cells that no longer exist.
    for (int row = n; row < m_rowCount; ++row) {
      for (int col = 0; col < m_colCount; ++col)
        ClearCell(row, col);
    }
    m_rows.resize(size_t(n));
    m_rowHeights.resize(size_t(n));
    m_selectedInRow.resize(size_t(n));
    m_rowCount = n;
    return true;
  }
  // Build the new rows aside, so that a failed allocation leaves the table untouched.
  m_rows.reserve(size_t(n));
  m_rowHeights.reserve(size_t(n));
  m_selectedInRow.reserve(size_t(n));
  std::vector<std::vector<GridCell>> added(size_t(n - m_rowCount));
  for (auto& row : added)
    row.resize(size_t(m_colCount));
  // Rows are added in order, so each new row copies its formats from the row just added above it.
  // Example: growing from 3 to 5 rows gives row 3 the formats of row 2, and row 4 those of row 3.
  for (int row = m_rowCount; row < n; ++row) {
    m_rows.push_back(std::move(added[size_t(row - m_rowCount)]));
    m_rowHeights.push_back(m_defaultHeight);
    m_selectedInRow.push_back(0);
    for (int col = 0; col < m_colCount; ++col)
      m_rows[size_t(row)][size_t(col)] = MakeCell(row, col);
  }
  m_rowCount = n;
  return true;
}

bool CGridModel::SetColumnCount(int n) {
  if (n == m_colCount)
    return true;
  if (!BeginCountChange(n, kMaxColumns, m_rowCount, m_fixedCols, m_focus.col))
    return false;
  if (n < m_colCount) {
    for (int row = 0; row < m_rowCount; ++row) {
      for (int col = n; col < m_colCount; ++col)
        ClearCell(row, col);
      m_rows[size_t(row)].resize(size_t(n));
    }
    m_colWidths.resize(size_t(n));
    m_colCount = n;
    return true;
  }
  // All capacities are reserved before anything else changes, so a failed allocation throws while
  // the table still has its old shape.
  m_colWidths.reserve(size_t(n));
  for (auto& row : m_rows)
    row.reserve(size_t(n));
  // Nothing below allocates: capacities are in place.
  int old = m_colCount;
  m_colWidths.resize(size_t(n), m_defaultWidth);
  m_colCount = n;
  // Rows are widened from top to bottom, so when row r gets its new cells, row r-1 already has the
  // new columns for MakeCell to copy from.
  for (int row = 0; row < m_rowCount; ++row) {
    m_rows[size_t(row)].resize(size_t(n));
    for (int col = old; col < n; ++col)
      m_rows[size_t(row)][size_t(col)] = MakeCell(row, col);
  }
  return true;
}

bool CGridModel::SetFixedRowCount(int n) {
  // Raising the fixed count beyond the table first grows the table; if that growth is refused,
  // nothing changes.
  if (n < 0 || (n > m_rowCount && !SetRowCount(n)))
    return false;
  // The focus may not rest in a fixed row, so it is dropped when the new fixed part covers it.
  if (m_focus.row >= 0 && m_focus.row < n)
    SetFocusCell(GridCellPos());
  m_fixedRows = n;
  return true;
}

bool CGridModel::SetFixedColumnCount(int n) {
  if (n < 0 || (n > m_colCount && !SetColumnCount(n)))
    return false;
  if (m_focus.col >= 0 && m_focus.col < n)
    SetFocusCell(GridCellPos());
  m_fixedCols = n;
  return true;
}

// --- Items -------------------------------------------------------------------------------------

bool CGridModel::SetItem(const GridItemInfo& info) {
  // Only the fields whose GIM_ bit is set in `mask` are written, and the rest keep their values; a
  // cell outside the table takes nothing and the call returns false.
  GridCell* cell = CellAt(info.row, info.col);
  if (!cell)
    return false;
  if (info.mask & GIM_TEXT)
    cell->text = info.text;
  if (info.mask & GIM_PARAM)
    cell->param = info.param;
  if (info.mask & GIM_IMAGE)
    cell->image = info.image;
  if (info.mask & GIM_STATE)
    cell->state = info.state;
  if (info.mask & GIM_FORMAT)
    cell->format = info.format;
  if (info.mask & GIM_BKCOLOR)
    cell->backColor = info.backColor;
  if (info.mask & GIM_FGCOLOR)
    cell->textColor = info.textColor;
  // The font is stored as a table index, and a new font adds an entry.
  if (info.mask & GIM_FONT)
    cell->font = FontIndex(info.font);
  return true;
}

bool CGridModel::GetItem(GridItemInfo& info) const {
  const GridCell* cell = GetCell(info.row, info.col);
  if (!cell)
    return false;
  if (info.mask & GIM_TEXT)
    info.text = cell->text;
  if (info.mask & GIM_PARAM)
    info.param = cell->param;
  if (info.mask & GIM_IMAGE)
    info.image = cell->image;
  if (info.mask & GIM_STATE)
    info.state = cell->state;
  if (info.mask & GIM_FORMAT)
    info.format = cell->format;
  if (info.mask & GIM_BKCOLOR)
    info.backColor = cell->backColor;
  if (info.mask & GIM_FGCOLOR)
    info.textColor = cell->textColor;
  // The font comes back as the LogFont it was set with, looked up through the cell's index.
  if (info.mask & GIM_FONT)
    info.font = m_fonts[size_t(cell->font)].log;
  return true;
}

bool CGridModel::SetItemText(int row, int col, std::string_view text) {
  GridCell* cell = CellAt(row, col);
  if (!cell)
    return false;
  cell->text.assign(text);
  return true;
}

std::string CGridModel::GetItemText(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  // In these getters a cell outside the table reads as empty text, format 0 or image -1.
  return cell ? cell->text : std::string();
}

bool CGridModel::SetItemFormat(int row, int col, std::uint32_t format) {
  GridCell* cell = CellAt(row, col);
  if (!cell)
    return false;
  cell->format = format;
  return true;
}

std::uint32_t CGridModel::GetItemFormat(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  return cell ? cell->format : 0;
}

int CGridModel::GetItemImage(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  return cell ? cell->image : -1;
}

bool CGridModel::SetItemFont(int row, int col, const LogFont& font) {
  // Validity is checked before FontIndex, so a call for a cell outside the table adds no font
  // entry.
  if (!IsValid(row, col))
    return false;
  int index = FontIndex(font);
  CellAt(row, col)->font = index;
  return true;
}

const LogFont* CGridModel::GetItemFont(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  return cell ? &m_fonts[size_t(cell->font)].log : nullptr;
}

const QFont& CGridModel::GetItemQFont(int row, int col, bool semiBold) const {
  const GridCell* cell = GetCell(row, col);
  // A cell outside the table falls back to the grid font, so a reference is always returned.
  const FontEntry& entry = m_fonts[size_t(cell ? cell->font : m_gridFont)];
  return semiBold ? entry.semiBold : entry.font;
}

bool CGridModel::SetItemState(int row, int col, std::uint32_t state) {
  GridCell* cell = CellAt(row, col);
  if (!cell)
    return false;
  // The counters change only when the selected bit flips and `listed` disagrees with the new
  // state. Setting the same state twice therefore counts a cell once.
  bool was = cell->state & GCS_SELECTED;
  bool is = state & GCS_SELECTED;
  if (was && !is && cell->listed) {
    cell->listed = false;
    --m_selectedInRow[size_t(row)];
    --m_selectedCount;
    ++m_selectionVersion;
  } else if (!was && is && !cell->listed) {
    cell->listed = true;
    ++m_selectedInRow[size_t(row)];
    ++m_selectedCount;
    ++m_selectionVersion;
  }
  cell->state = state;
  return true;
}

std::uint32_t CGridModel::GetItemState(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  return cell ? cell->state : 0;
}

void CGridModel::ClearCell(int row, int col) {
  // Clearing goes through SetItemState so the selection counters stay correct. Swapping with an
  // empty string releases the text's storage, which clear() would keep.
  if (!SetItemState(row, col, 0))
    return;
  std::string().swap(CellAt(row, col)->text);
}

// --- Sizes -------------------------------------------------------------------------------------

int CGridModel::GetRowHeight(int row) const {
  // An index outside the table gives -1 rather than failing.
  return row >= 0 && row < m_rowCount ? m_rowHeights[size_t(row)] : -1;
}

int CGridModel::GetColumnWidth(int col) const {
  return col >= 0 && col < m_colCount ? m_colWidths[size_t(col)] : -1;
}

bool CGridModel::SetRowHeight(int row, int height) {
  // A height of 0 is accepted; negative heights are refused.
  if (row < 0 || row >= m_rowCount || height < 0)
    return false;
  m_rowHeights[size_t(row)] = height;
  return true;
}

bool CGridModel::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= m_colCount || width < 0)
    return false;
  m_colWidths[size_t(col)] = width;
  return true;
}

int CGridModel::GetFixedRowHeight() const {
  // Sums the heights of the fixed rows, capped at INT_MAX.
  return SaturatedSum(m_rowHeights, size_t(m_fixedRows));
}

int CGridModel::GetFixedColumnWidth() const {
  return SaturatedSum(m_colWidths, size_t(m_fixedCols));
}

int CGridModel::GetTotalHeight() const {
  return SaturatedSum(m_rowHeights, m_rowHeights.size());
}

int CGridModel::GetTotalWidth() const {
  return SaturatedSum(m_colWidths, m_colWidths.size());
}

// --- Font --------------------------------------------------------------------------------------

void CGridModel::SetFont(const LogFont& font) {
  // Every cell is switched to the grid font, replacing any font set on it before.
  m_gridFont = FontIndex(font);
  for (auto& row : m_rows) {
    for (auto& cell : row)
      cell.font = m_gridFont;
  }
  const QFontMetrics& metrics = m_fonts[size_t(m_gridFont)].metrics;
  // The margin is the width of a space. Example: a space of 4, a font height of 16, leading 0 and
  // an average character width of 7 give a default height of 16 + 0 + 8 = 24 and a default width
  // of 84 + 8 = 92. Only rows and columns added later take these defaults; existing sizes stay as
  // they are.
  m_margin = metrics.horizontalAdvance(QLatin1Char(' '));
  m_defaultHeight = metrics.height() + std::max(0, metrics.leading()) + 2 * m_margin;
  m_defaultWidth = 12 * metrics.averageCharWidth() + 2 * m_margin;
}

const QPixmap* CGridModel::GetImage(int image) const {
  return image >= 0 && size_t(image) < m_images.size() ? &m_images[size_t(image)] : nullptr;
}

// --- Automatic sizing --------------------------------------------------------------------------

QSize CGridModel::MeasureCell(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  // A cell outside the table measures as QSize(), whose -1 sides lose to any real size in the
  // maximums of the auto-size loops.
  if (!cell)
    return QSize();
  const FontEntry& entry = m_fonts[size_t(cell->font)];
  // Fixed cells are measured with the semi-bold metrics.
  const bool fixed = IsFixed(row, col);
  const QFontMetrics& metrics = fixed ? entry.semiBoldMetrics : entry.metrics;
  int textWidth = TextWidth(entry, fixed, cell->text);
  QSize image(0, 0);
  if (const QPixmap* pixmap = GetImage(cell->image))
    image = QSize(pixmap->width() + 1, pixmap->height() + 1);
  std::int64_t width = std::int64_t(textWidth) + 4 * m_margin + image.width();
  int height = std::max(metrics.height() + 2 * m_margin, image.height());
  return QSize(int(std::min<std::int64_t>(width, INT_MAX)), height);
}

int CGridModel::TextWidth(const FontEntry& entry, bool semiBold, std::string_view text) {
  if (text.empty())
    return 0;
  // The fast path covers texts up to kMaxShownCellChars bytes made only of printable ASCII and
  // sums the precomputed advances; any other byte, such as a control or UTF-8 byte, leads to the
  // full measurement below. Example: advances of 7.25 and 6.5 sum to 13.75, which rounds to 14.
  if (text.size() <= size_t(kMaxShownCellChars)) {
    const std::array<double, 95>& advance = semiBold ? entry.semiBoldAsciiAdvance : entry.asciiAdvance;
    double sum = 0;
    bool plain = true;
    for (char byte : text) {
      auto b = std::uint8_t(byte);
      if (b < 0x20 || b >= 0x7F) {
        plain = false;
        break;
      }
      sum += advance[b - 0x20];
    }
    // Advances are whole 64ths of a pixel, so the sum is exact; round half up as text layout does.
    if (plain)
      return int(std::floor(sum + 0.5));
  }
  // Other text is measured as displayed, with line breaks turned into spaces so that it is
  // measured as a single line.
  QString shown = CellDisplayText(text);
  shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return (semiBold ? entry.semiBoldMetrics : entry.metrics).horizontalAdvance(shown);
}

bool CGridModel::AutoSizeColumn(int col, const Measure& measure) {
  if (col < 0 || col >= m_colCount)
    return false;
  int width = 0;
  // Fixed rows count as well. The width starts at 0, so a column whose cells all measure smaller
  // ends up at 0.
  for (int row = 0; row < m_rowCount; ++row)
    width = std::max(width, measure(row, col).width());
  m_colWidths[size_t(col)] = width;
  return true;
}

bool CGridModel::AutoSizeRow(int row, const Measure& measure) {
  if (row < 0 || row >= m_rowCount)
    return false;
  int height = 0;
  for (int col = 0; col < m_colCount; ++col)
    height = std::max(height, measure(row, col).height());
  m_rowHeights[size_t(row)] = height;
  return true;
}

void CGridModel::AutoSize(const Measure& measure) {
  // Sizes are reset to 0 first, so a single pass over all cells can raise each column and each row
  // to its largest cell.
  std::fill(m_colWidths.begin(), m_colWidths.end(), 0);
  std::fill(m_rowHeights.begin(), m_rowHeights.end(), 0);
  for (int row = 0; row < m_rowCount; ++row) {
    for (int col = 0; col < m_colCount; ++col) {
      QSize extent = measure(row, col);
      m_colWidths[size_t(col)] = std::max(m_colWidths[size_t(col)], extent.width());
      m_rowHeights[size_t(row)] = std::max(m_rowHeights[size_t(row)], extent.height());
    }
  }
}

// --- Focus and selection -----------------------------------------------------------------------

GridCellPos CGridModel::SetFocusCell(const GridCellPos& cell) {
  GridCellPos previous = m_focus;
  // Focusing the cell that already has the focus changes nothing.
  if (cell == previous)
    return previous;
  if (GridCell* old = CellAt(previous.row, previous.col))
    old->state &= ~GCS_FOCUSED;
  // An invalid target clears the focus: the old cell loses GCS_FOCUSED and no cell gains it.
  m_focus = IsValid(cell) ? cell : GridCellPos();
  if (GridCell* now = CellAt(m_focus.row, m_focus.col))
    now->state |= GCS_FOCUSED;
  return previous;
}

bool CGridModel::IsListedSelected(int row, int col) const {
  const GridCell* cell = GetCell(row, col);
  return cell && cell->listed;
}

GridCellSpan CGridModel::GetSelectedSpan() const {
  // With nothing selected, the result is an empty span whose minimums lie past its maximums.
  if (m_selectedCount == 0)
    return GridCellSpan(m_rowCount, m_colCount, -1, -1);
  GridCellSpan span(INT_MAX, INT_MAX, -1, -1);
  for (int row = 0; row < m_rowCount; ++row) {
    if (m_selectedInRow[size_t(row)] == 0)
      continue;
    const std::vector<GridCell>& cells = m_rows[size_t(row)];
    span.minRow = std::min(span.minRow, row);
    span.maxRow = row;
    // Only the ends of the row matter: look in from either side, no further than the span so far.
    for (int col = 0; col < std::min(span.minCol, m_colCount); ++col) {
      if (cells[size_t(col)].listed) {
        span.minCol = col;
        break;
      }
    }
    for (int col = m_colCount - 1; col > span.maxCol; --col) {
      if (cells[size_t(col)].listed) {
        span.maxCol = col;
        break;
      }
    }
  }
  return span;
}

std::vector<GridCellPos> CGridModel::GetSelectedList() const {
  std::vector<GridCellPos> cells;
  cells.reserve(m_selectedCount);
  for (int row = 0; row < m_rowCount; ++row) {
    int left = m_selectedInRow[size_t(row)];
    // `left` ends the scan of a row once all its counted cells are found, so a row with a count of
    // 0 is not scanned at all; the list comes out in row-major order.
    for (int col = 0; left > 0 && col < m_colCount; ++col) {
      if (m_rows[size_t(row)][size_t(col)].listed) {
        cells.push_back(GridCellPos(row, col));
        --left;
      }
    }
  }
  return cells;
}

GridCellMap CGridModel::GetSelectedCells() const {
  GridCellMap map;
  map.reserve(m_selectedCount);
  for (const GridCellPos& cell : GetSelectedList())
    map.emplace(CellKey(cell.row, cell.col), cell);
  return map;
}

std::vector<GridCellPos> CGridModel::ClearSelectedCells() {
  std::vector<GridCellPos> cleared = GetSelectedList();
  for (const GridCellPos& cell : cleared) {
    GridCell& c = m_rows[size_t(cell.row)][size_t(cell.col)];
    c.state &= ~GCS_SELECTED;
    c.listed = false;
  }
  // The counters are reset all at once, and the version rises even when nothing was selected.
  std::fill(m_selectedInRow.begin(), m_selectedInRow.end(), 0);
  m_selectedCount = 0;
  ++m_selectionVersion;
  return cleared;
}

// --- Sorting -----------------------------------------------------------------------------------

// Bottom-up merge sort of `order` by `less`: no recursion, n log n comparisons whatever the input,
// and equal elements keep their order.
template <typename Less> static void MergeSort(std::vector<int>& order, Less less) {
  // Each pass merges neighbouring runs of `width` elements into `buffer`. A trailing run with no
  // partner is merged with an empty range, so every element is written and the swap leaves the
  // whole pass in `order`. Example: 5 elements take passes of width 1, 2 and 4.
  std::vector<int> buffer(order.size());
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, order.size());
      size_t hi = std::min(lo + 2 * width, order.size());
      // std::merge takes from the left run on ties, which keeps equal elements in their earlier
      // order.
      std::merge(order.begin() + lo, order.begin() + mid, order.begin() + mid, order.begin() + hi,
                 buffer.begin() + lo, less);
    }
    order.swap(buffer);
  }
}

bool CGridModel::SortRowsByText(int col, bool ascending) {
  // Needs a valid column and at least two non-fixed rows.
  if (col < 0 || col >= m_colCount || m_rowCount - m_fixedRows < 2)
    return false;
  // Selection and focus are cleared because the rows are about to move under them.
  ClearSelectedCells();
  SetFocusCell(GridCellPos());
  std::vector<int> order;
  order.reserve(size_t(m_rowCount - m_fixedRows));
  // Only non-fixed rows are sorted; fixed rows stay at the top.
  for (int row = m_fixedRows; row < m_rowCount; ++row)
    order.push_back(row);
  auto text = [&](int row) -> const std::string& { return m_rows[size_t(row)][size_t(col)].text; };
  if (ascending)
    MergeSort(order, [&](int a, int b) { return text(a) < text(b); });
  else
    MergeSort(order, [&](int a, int b) { return text(b) < text(a); });
  std::vector<std::vector<GridCell>> rows;
  std::vector<int> heights;
  rows.reserve(order.size());
  heights.reserve(order.size());
  // Rows are moved out in sorted order and then moved back after the fixed rows; each row's height
  // moves with it.
  for (int row : order) {
    rows.push_back(std::move(m_rows[size_t(row)]));
    heights.push_back(m_rowHeights[size_t(row)]);
  }
  std::move(rows.begin(), rows.end(), m_rows.begin() + m_fixedRows);
  std::copy(heights.begin(), heights.end(), m_rowHeights.begin() + m_fixedRows);
  return true;
}

} // namespace trellion
