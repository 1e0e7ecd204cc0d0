// Compiled replacement text.
//
// A replacement text is literal text (with escapes, see escape.h) mixed with references to what
// the search pattern's items covered:
//
//   %n          the text of the n-th counted pattern item; n is '1'..'9' for 1 to 9, then the
//               following characters of the code table (':' is 10, 'A' 17, 'a' 49, up to 'q' 65).
//               Counted items are classes, groups, any-character runs and line breaks (not
//               literal runs). Only the first unescaped '%' decides: when it does not start a
//               reference the whole text is literal, so write "\%" for a literal percent sign.
//   %n> %n<     on a numeric class (members from "0123456789-"): a running counter that counts
//               up (>) or down (<) from the first value matched; otherwise upper/lower case.
//   %n>100>     a counter starting from 100 (the first output is then 101); "%n<050<" counts down
//               from 50 printed zero-padded to 3 digits.
//
// The counter lives as long as the expression: it keeps counting across every value searched.
#pragma once

#include "match/pattern_item.h"

#include <cstdint>
#include <optional>

namespace trellion {

// The items of the pattern chain from `head` that a %n can name, in the order %1, %2 ... names them.
int CountedItems(const PatternItem* head);

class ReplaceItem : public PatternItem {
public:
  // A replacement item whose references resolve against the pattern chain starting at `head`.
  explicit ReplaceItem(const PatternItem* head) : patternHead(head) {}

  // Appends this item's contribution for the last match to `out`; advances a counter. With
  // `characters` (the value was UTF-8 with non-ASCII characters) case changes map characters by
  // Unicode's simple mappings, otherwise bytes by ASCII rules.
  void appendContribution(std::string& out, bool characters = false);
  // The next replacement item, or null.
  ReplaceItem* nextReplace() const { return static_cast<ReplaceItem*>(next); }

  const PatternItem* reference = nullptr;   // pattern item whose text this item produces; null: literal
  int isReference = 0;                      // 1 for a %n item (even when n names no item)
  int referenceNumber = 0;                  // n of a %n item
  std::int32_t counterMode = 0;             // 0 none, 1 count up ('>'), 2 count down ('<')
  std::optional<std::int32_t> counter;      // running counter; empty until the first match
  std::optional<std::int32_t> counterStart; // explicit start value
  std::int16_t padWidth = 0;                // zero-padding width of the counter; 0 or 1 = none
  const PatternItem* patternHead = nullptr; // first item of the search pattern
  int toUpper = 0;                          // '>' on a non-numeric reference
  int toLower = 0;                          // '<' on a non-numeric reference

protected:
  std::string_view compileOne(std::string_view text, std::string& error) override;
  std::unique_ptr<PatternItem> makeSibling() const override;
};

} // namespace trellion
