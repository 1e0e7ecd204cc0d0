// Column modification: a search and replace on a column's text, then a fill to a minimum width.
//
// SearchReplace carries the search and its compiled expression; OutputItem adds what an output
// line needs: which column (or a literal text) and the fill. An item's notation in the output
// format is engine/format.h's business.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace trellion {

class SearchExpression;

class SearchReplace {
public:
  SearchReplace();
  virtual ~SearchReplace();

  // (Re)compiles `expression` from searchText and replaceText. False when the search text does not
  // compile; the item then has no expression and passes its column through unchanged.
  bool prepare();
  // searchText with every match in `value` replaced (empty when nothing matches); `value` itself
  // when there is no search text or it did not compile. Appends to `out`.
  void replaceInto(std::string& out, std::string_view value);
  // True when searchText is set and compiled.
  bool hasExpression() const { return expression != nullptr; }

  std::string searchText; // empty: no modification
  std::string replaceText;
  int caseSensitive = 0; // stored and edited; the search itself ignores case
  std::unique_ptr<SearchExpression> expression;
};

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

  bool isLiteral() const { return column < 0; }

  int column = -1;      // 0-based column; negative for a literal text item
  int preFill = 0;      // 1: fill on the left
  int fillWidth = 0;    // minimum width; 0: no fill
  std::string fillText; // fill text (column item) or the literal text (literal item)

private:
  std::string scratch_; // the replaced value, reused from line to line
};

// Appends `value` filled to `width` with `fill` (repeated, then cut on the side away from the value).
void AppendFilled(std::string& out, std::string_view value, std::string_view fill, int width, bool preFill);

} // namespace trellion
