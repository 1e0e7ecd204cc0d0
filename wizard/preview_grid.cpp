/*
 * Sets up and fills the preview grids. SetUpPreviewGrid sets the options and the row count once,
 * and FillPreviewGrid runs after every change: it sets the columns, writes the letter headings and
 * two-digit row numbers, empties the old cells and splits each preview line into cells. Both catch
 * bad_alloc, show the out-of-memory message and return false.
 */
#include "wizard/preview_grid.h"

#include "engine/lines.h"
#include "engine/preview.h"
#include "grid/grid_ctrl.h"
#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QCoreApplication>

#include <cstdio>
#include <new>

namespace trellion {

namespace {
constexpr std::uint32_t kHeaderFormat = DT_WORDBREAK | DT_LEFT | DT_TOP | DT_NOPREFIX;
constexpr std::uint32_t kCellFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;

void outOfMemory(QWidget* over) {
  ShowMessage(over, Text(IDS_OUT_OF_MEMORY), QMessageBox::Critical);
}
} // namespace

bool SetUpPreviewGrid(CGridCtrl* grid, int lines) {
  try {
    GridOptions& options = grid->Options();
    options.rowSelectMode = false;
    options.dragDrop = true;
    // Tab leaves a read-only preview, as from any other control; the arrows move inside it.
    options.wantTab = false;
    grid->SetTextBkColor(kPreviewCellColor);
    // One row more than `lines` for the fixed heading row.
    grid->SetRowCount(lines + 1);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    return true;
  } catch (const std::bad_alloc&) {
    outOfMemory(grid);
    return false;
  }
}

bool FillPreviewGrid(CGridCtrl* grid, std::string_view text, char delimiter, int columns, char quote,
                     int lines, int headerLines) {
  try {
    grid->SetRedraw(false);
    // Nothing to show (an empty or a binary file): no columns at all, not a lone column of row
    // numbers.
    if (!grid->SetColumnCount(columns > 0 ? columns + 1 : 0)) {
      grid->SetRedraw(true);
      return false;
    }
    if (columns > 0 && grid->GetFixedColumnCount() == 0)
      grid->SetFixedColumnCount(1);
    // The rows come from the count SetUpPreviewGrid made; with no columns there are no row numbers
    // either.
    int rows = columns > 0 ? grid->GetRowCount() : 0;
    for (int col = 1; col <= columns; ++col) {
      grid->SetItemText(0, col, ColumnLetterName(col));
      grid->SetItemFormat(0, col, kHeaderFormat);
    }
    char number[16];
    for (int row = 1; row < rows; ++row) {
      // "%02d" pads to two digits: row 7 shows "07", while row 123 shows "123"; 16 bytes hold any
      // int.
      std::snprintf(number, sizeof number, "%02d", row);
      grid->SetItemText(row, 0, std::string_view(number));
      grid->SetItemFormat(row, 0, kCellFormat);
    }
    // A text from an earlier split must not look like part of this one.
    for (int row = 1; row < rows; ++row)
      for (int col = 1; col <= columns; ++col)
        grid->SetItemText(row, col, std::string_view());
    std::vector<std::string_view> shown = PreviewLines(text, lines);
    LineRecord record;
    // Lines past the grid's last row are not shown, and an empty line keeps the cells just
    // emptied.
    for (int i = 0; i < static_cast<int>(shown.size()) && i + 1 < rows; ++i) {
      if (shown[i].empty())
        continue;
      // The split is capped at `columns`, so no value lands beyond the grid's last column.
      SplitColumns(shown[i], quote, delimiter, record, static_cast<std::size_t>(columns));
      for (std::size_t k = 0; k < record.columnCount(); ++k) {
        const int col = static_cast<int>(k) + 1;
        grid->SetItemText(i + 1, col, record.column(k));
        grid->SetItemFormat(i + 1, col, kCellFormat);
        if (i == 0 && headerLines > 0 && !record.column(k).empty())
          grid->SetItemText(0, col, ColumnLetterName(col) + ": " + std::string(record.column(k)));
      }
    }
    grid->AutoSize();
    grid->SetRedraw(true);
    return true;
  } catch (const std::bad_alloc&) {
    // Redraw is turned back on in the failure path too, so the grid does not stay frozen.
    grid->SetRedraw(true);
    outOfMemory(grid);
    return false;
  }
}

} // namespace trellion
