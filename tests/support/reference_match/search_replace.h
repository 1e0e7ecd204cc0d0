// Search and replace over one column value.
//
// SearchReplace carries the search and replacement texts of a column item and owns the
// expression compiled from them. OutputItem (column output) derives from it and adds the fill;
// it is expected to add the compile step that (re)builds `expression` from the two texts,
// leaving it null when the search text is empty or fails to compile.
#pragma once

#include "support/reference_match/search_expression.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace trellion::reference {

class SearchReplace {
public:
  SearchReplace() = default;
  SearchReplace(SearchReplace&&) = default;
  SearchReplace& operator=(SearchReplace&&) = default;
  virtual ~SearchReplace();

  // Replaces every match of `expression` in `text`, left to right and not overlapping, and
  // writes the result to `out`; returns the number of matches. When nothing matches, `out` is
  // empty (a value without the search text becomes empty). An empty `searchText` copies `text`
  // and returns 1; a search text without an expression (it failed to compile) copies `text` and
  // returns 0.
  int replaceAll(std::string_view text, std::string& out);

  std::string searchText;                       // the search expression; empty = no modification
  std::string replaceText;                      // the replacement text
  std::int32_t caseSensitive = 0;               // the stored "Case Sensitive Search" setting
  std::unique_ptr<SearchExpression> expression; // compiled from the two texts, or null
};

} // namespace trellion::reference
