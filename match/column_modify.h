// Column modification: a search and replace on a column's text, then a fill to a minimum width.
//
// SearchReplace (search_replace.h) carries the search and its compiled expression; OutputItem adds
// what an output line needs: which column (or a literal text), the fill, and the compile step. An item's
// notation in the output format is engine/format.h's business.
#pragma once

#include "match/search_replace.h"

#include <memory>
#include <string>
#include <string_view>

namespace trellion {

class OutputItem : public SearchReplace {
public:
  // Fill widths above this are treated as this: a line is never blown up to gigabytes.
  static constexpr int kMaxFillWidth = 1 << 20;

  OutputItem() = default;
  // Builds an item from (column, signed width, text): a negative width fills on the left. For a
  // column item the text is cut at its first TAB and becomes a single space when nothing is left
  // (with a width); for a literal item (column < 0) it is kept whole.
  OutputItem(int column, int signedWidth, std::string_view text);

  // Appends this item's contribution: the literal text when `columnText` is null, otherwise the
  // column text after search and replace and fill.
  void apply(std::string& out, const std::string_view* columnText);
  // apply() without the search and replace: the literal text, or the column text filled. Touches
  // nothing of the item, so threads may share it.
  void applyWithoutSearch(std::string& out, const std::string_view* columnText) const;

  bool isLiteral() const { return column < 0; }

  // (Re)compiles `expression` from searchText and replaceText. False when the search text does not
  // compile: the item then has no expression and passes its column through unchanged.
  bool prepare();

  int column = -1;      // 0-based column; negative for a literal text item
  int preFill = 0;      // 1: fill on the left
  int fillWidth = 0;    // minimum width; 0: no fill
  std::string fillText; // fill text (column item) or the literal text (literal item)

private:
  std::string scratch_; // the replaced value, reused from line to line
};

// Appends `value` filled to `width` with `fill` (repeated, then cut on the side away from the value).
// Widths count characters when `value` and `fill` are both valid UTF-8 (a cut never splits one),
// bytes otherwise.
void AppendFilled(std::string& out, std::string_view value, std::string_view fill, int width, bool preFill);

} // namespace trellion
