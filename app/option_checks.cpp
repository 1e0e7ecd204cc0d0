/*
 * Splits a sort-key text at each ';' and checks every non-empty piece with isKey: a column number
 * from 1 to INT_MAX, then letters of which each class (A/D, S/I, N, Q) appears once at most.
 */
#include "app/option_checks.h"

#include <climits>

namespace trellion {

static bool isKey(std::string_view piece) {
  std::size_t i = 0;
  long long column = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    column = column * 10 + (piece[i] - '0');
    // Stops as soon as the digits pass INT_MAX, so a long run of digits cannot overflow `column`.
    if (column > INT_MAX)
      return false;
  }
  if (i == 0 || column < 1)
    return false;
  // After the column, each of direction, case rule, N and Q at most once, in any order.
  bool direction = false, caseRule = false, numeric = false, unquote = false;
  for (; i < piece.size(); ++i) {
    bool* seen = nullptr;
    // OR with 0x20 folds an ASCII capital to lower case, so "2ai" and "2AI" are both keys.
    switch (piece[i] | 0x20) {
    case 'a':
    case 'd':
      seen = &direction;
      break;
    case 's':
    case 'i':
      seen = &caseRule;
      break;
    case 'n':
      seen = &numeric;
      break;
    case 'q':
      seen = &unquote;
      break;
    default:
      return false;
    }
    if (*seen)
      return false;
    *seen = true;
  }
  return true;
}

std::string BadSortKey(std::string_view text) {
  std::size_t start = 0;
  // `<=` lets the piece after the last ';' be read: "2AI;" gives "2AI", then an empty piece at
  // start 4, then start 5 ends the loop.
  while (start <= text.size()) {
    std::size_t semicolon = text.find(';', start);
    if (semicolon == std::string_view::npos)
      semicolon = text.size();
    std::string_view piece = text.substr(start, semicolon - start);
    if (!piece.empty() && !isKey(piece))
      return std::string(piece);
    start = semicolon + 1;
  }
  return {};
}

} // namespace trellion
