// A compiled search pattern with its replacement, and the search that finds it in a text.
//
// The search is not a backtracking matcher. Each attempt places the pattern's items one at a
// time in a fixed priority order (evaluation order: literal runs, then classes/groups/single
// characters/line breaks, then counted runs, then exclusions, then `*` runs, each group left to
// right), every item inside the gap its placed neighbours leave, taking the leftmost start and
// there the greediest count. The attempt then verifies that the placed items touch. A failed
// attempt moves the window [lowBound, highBound) to the right and tries again.
//
// Patterns match case-insensitively: pattern items are upper-cased when compiled and each text
// byte is upper-cased before comparison (case_fold.h). Wildcards (file-name masks) match
// case-sensitively, as file names compare on Linux.
//
// Users:
//  - SearchReplace (search_replace.h) owns one expression built from its search and
//    replacement texts and calls SearchReplace::replaceAll, which drives search(),
//    matchedLength() and appendReplacement() over one column value.
//  - A file mask derives from (or holds) an expression built with Syntax::Wildcard from the
//    name part (only `?` and `*` are special; escape its backslashes first to make them
//    literal) and owns a second Syntax::Wildcard expression for the directory part. A name
//    matches when search(name, size, 0) returns name.size() and matchStart() is 0; the
//    directory checks compare matchStart() and the returned end with 0 and the size.
//
// One expression runs one search at a time; its match state lives in its items.
#pragma once

#include "support/reference_match/pattern_item.h"
#include "support/reference_match/replace_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion::reference {

class SearchExpression {
public:
  enum class Syntax {
    Pattern,  // the full pattern language (pattern_item.h)
    Wildcard, // file-name masks: `?` and `*` only, case-sensitive
  };

  // Compiles `searchText` and the replacement text `replaceText` (replace_item.h).
  SearchExpression(std::string_view searchText, std::string_view replaceText,
                   Syntax syntax = Syntax::Pattern);
  SearchExpression(const SearchExpression&) = delete;
  SearchExpression& operator=(const SearchExpression&) = delete;
  ~SearchExpression();

  // True when the search text did not compile (an opening bracket without its close).
  bool failed() const { return !compileError_.empty(); }
  // The unclosed remainder that made the compile fail; empty on success.
  const std::string& compileError() const { return compileError_; }

  // Searches `text`; returns the index just past the match, or -1. `offset` is the distance of
  // `text` from the start of the whole value and `totalLength` the whole value's length (a
  // leading `^` matches the value's start only at offset 0; a trailing `$` matches the value's
  // end when the value is shorter than 32760 bytes). Every LF the search passes over whose index
  // plus `offset` exceeds `lineStart` moves `lineStart` there and adds 1 to `lineCount`.
  int search(std::string_view text, int totalLength, int offset, int& lineStart, int& lineCount);
  // search() without line counting.
  int search(std::string_view text, int totalLength, int offset);

  // The text of the last match (leading and trailing line-break items excluded).
  std::string matchedText() const;
  // Length of matchedText(); the match starts at the returned end minus this.
  int matchedLength() const;
  // Index of the last match's start within the searched text.
  int matchStart() const { return matchStart_; }
  // The replacement for the last match; advances any running counter.
  std::string replacement();
  // Appends the replacement for the last match to `out`; advances any running counter.
  void appendReplacement(std::string& out);

  // The compiled chain, for inspection.
  const PatternItem* head() const { return head_.get(); }
  const PatternItem* tail() const { return tail_; }
  const PatternItem* firstEval() const { return firstEval_; }
  const ReplaceItem* replaceHead() const { return replaceHead_.get(); }

private:
  void buildEvaluationOrder();
  void computeLengthBounds();
  void resetChain();
  void setLeadingForm(bool oneOrMore);
  bool placeAll();
  bool place(PatternItem* item, int h, int k);
  bool placeRightToLeft(PatternItem* item, const PatternItem* left, int hi);
  bool placeLeftToRight(PatternItem* item, const PatternItem* right, int lo, int hi);
  void placeAt(PatternItem* item, int from, int to, int count);
  void unplace(PatternItem* item);
  PatternItem* placedBefore(const PatternItem* item) const;
  PatternItem* placedAfter(const PatternItem* item) const;
  int occurrenceLeftToRight(const PatternItem* item, int p, int limit) const;
  int occurrenceRightToLeft(const PatternItem* item, int q, int first) const;
  int verify();
  int advance(int r) const;
  void countLines(int from, int to, int& lineStart, int& lineCount) const;
  int finishMatch(int r);
  bool literalAt(const std::string& lit, int p) const;

  std::unique_ptr<PatternItem> head_;
  PatternItem* tail_ = nullptr;
  PatternItem* firstEval_ = nullptr;
  std::unique_ptr<ReplaceItem> replaceHead_;
  std::string compileError_;
  bool foldCase_ = true;                // false for Wildcard
  std::int64_t window_ = 0;             // the pattern's length estimate (doubled when small)
  std::int64_t minLengthAfterHead_ = 0; // fewest characters the items after the head cover
  std::vector<PatternItem*> items_;     // the chain by position

  // Which items are placed (start >= 0): one bit per item and one summary bit per non-zero
  // word, so the nearest placed neighbour is found without walking a long chain.
  std::vector<std::uint64_t> placed_;
  std::vector<std::uint64_t> placedSummary_;
  std::vector<PatternItem*> touched_; // items whose match state the current search changed

  // Search state.
  std::string extended_; // the text plus an LF, for a trailing `$`
  const char* text_ = nullptr;
  int length_ = 0;     // length searched (text plus the LF for a trailing `$`)
  int textLength_ = 0; // the caller's text length
  int offset_ = 0;
  int matchStart_ = 0;
  int lowBound_ = 0;  // first index an attempt may use
  int highBound_ = 0; // index before which an attempt must end
};

} // namespace trellion::reference
