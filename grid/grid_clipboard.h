// The grid's text exchange: the selection written as text (TAB between cells, LF between rows)
// and text read back into a block of cells (fields split at runs of TAB, comma and LF).
#pragma once

#include "grid/grid_model.h"
#include "grid/grid_types.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trellion {

// The text of the selection's bounding span: per row the fields of the span's columns joined by
// TAB, rows joined by LF, no line end after the last. A field is a selected cell's text, " " for a
// selected cell without text, and empty for a cell of the span that is not selected. None when
// nothing is selected. `text` reads a cell's bytes.
std::optional<std::string> SelectionText(const CGridModel& model,
                                         const std::function<std::string(int row, int col)>& text);
// The same with the model's own texts.
std::optional<std::string> SelectionText(const CGridModel& model);

// Splits pasted text into fields and hands each one (trimmed of white space) to `store` with its
// line and field index. Lines are split at LF; an empty line followed by LF counts as one empty
// field; empty fields between separators vanish. Lines at or past `maxLines` and fields at or past
// `maxFields` are skipped without being looked at, so a huge text beyond the table costs little.
// Returns the number of fields handed on.
long long SplitPastedText(std::string_view text, int maxLines, int maxFields,
                          const std::function<void(int line, int field, std::string_view value)>& store);

} // namespace trellion
