// The preview grids of the column definition, sort column and output definition pages: a text
// split into columns, one line per row, headed A, B, C ... and 01, 02 ...
#pragma once

#include <string_view>

namespace trellion {

class CGridCtrl;

// Light yellow behind the preview cells (red 255, green 255, blue 224).
constexpr unsigned kPreviewCellColor = 0xE0FFFF;

// Readies `grid` for a preview of `lines` lines: no row selection, drag and drop on, light yellow
// cells, `lines` + 1 rows, one fixed row and one fixed column. Shows the out-of-memory message over
// `grid` and returns false when the table cannot be made.
bool SetUpPreviewGrid(CGridCtrl* grid, int lines);

// Shows the first `lines` lines of `text` in `grid`, split at `delimiter` (quotes stay in the
// text), in `columns` + 1 columns; fits the columns and rows to their texts. Cells the text does not
// reach are emptied. Returns false (after the out-of-memory message)
// when the table cannot be made.
// With `headerLines`, the first line holds the columns' names: each title shows its letter and
// its name ("B: price").
bool FillPreviewGrid(CGridCtrl* grid, std::string_view text, char delimiter, int columns, char quote,
                     int lines, int headerLines = 0);

} // namespace trellion
