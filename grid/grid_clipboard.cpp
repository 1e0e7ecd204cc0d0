/*
 * Converts between a selection and plain text. WriteSelection walks the bounding span of the
 * selection row by row, and a callback supplies each selected cell's text. SplitPastedText walks
 * LF lines and separator runs and hands out trimmed fields.
 */
#include "grid/grid_clipboard.h"

namespace trellion {

// `Field(row, col, out)` appends the text of a selected cell.
template <typename Field>
static std::optional<std::string> WriteSelection(const CGridModel& model, Field field) {
  GridCellSpan span = model.GetSelectedSpan();
  if (!model.IsValid(span))
    return std::nullopt;
  std::string out;
  // Reserves about two bytes per cell of the span, enough for one separator and one character
  // each.
  out.reserve(std::size_t(span.maxRow - span.minRow + 1) * std::size_t(span.maxCol - span.minCol + 1) * 2);
  for (int row = span.minRow; row <= span.maxRow; ++row) {
    for (int col = span.minCol; col <= span.maxCol; ++col) {
      if (col > span.minCol)
        out += '\t';
      const GridCell* cell = model.GetCell(row, col);
      // The TAB is written before this test, so a cell of the span that is not selected still
      // keeps its column as an empty field.
      if (!(cell->state & GCS_SELECTED))
        continue;
      std::size_t before = out.size();
      field(row, col, *cell, out);
      // A selected cell whose text is empty becomes " ", which tells it apart from an unselected
      // cell.
      if (out.size() == before)
        out += ' ';
    }
    if (row < span.maxRow)
      out += '\n';
  }
  return out;
}

std::optional<std::string> SelectionText(const CGridModel& model,
                                         const std::function<std::string(int row, int col)>& text) {
  return WriteSelection(model,
                        [&](int row, int col, const GridCell&, std::string& out) { out += text(row, col); });
}

std::optional<std::string> SelectionText(const CGridModel& model) {
  return WriteSelection(model, [](int, int, const GridCell& cell, std::string& out) { out += cell.text; });
}

static bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static bool IsSeparator(char c) {
  return c == '\t' || c == ',' || c == '\n';
}

static std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

long long SplitPastedText(std::string_view text, int maxLines, int maxFields,
                          const std::function<void(int line, int field, std::string_view value)>& store) {
  long long stored = 0;
  std::size_t pos = 0;
  for (int line = 0; line < maxLines; ++line) {
    std::size_t end = text.find('\n', pos);
    bool last = end == std::string_view::npos;
    std::string_view content = text.substr(pos, last ? std::string_view::npos : end - pos);
    // An empty line before an LF becomes " ", which trims to one empty field. Example: "a\n\nb"
    // gives (0,0,"a"), (1,0,"") and (2,0,"b"). An empty last line, as after a final LF, gives
    // nothing.
    if (content.empty() && !last)
      content = " ";
    int field = 0;
    std::size_t i = 0;
    while (i < content.size() && field < maxFields) {
      // Runs of separators are skipped, so "a,,b" gives two fields. A CR before the LF is removed
      // by Trimmed.
      while (i < content.size() && IsSeparator(content[i]))
        ++i;
      if (i >= content.size())
        break;
      std::size_t start = i;
      while (i < content.size() && !IsSeparator(content[i]))
        ++i;
      // The value is a view into `text`, so it stays valid only as long as `text` does.
      store(line, field++, Trimmed(content.substr(start, i - start)));
      ++stored;
    }
    if (last)
      break;
    pos = end + 1;
  }
  return stored;
}

} // namespace trellion
