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
// byte is upper-cased before comparison (case_fold.h). A column's "Case Sensitive Search"
// compiles with Syntax::CaseSensitivePattern, which compares bytes and characters as they are.
// Wildcards (file-name masks) match case-sensitively, as file names compare on Linux. Whether case
// is ignored is decided in one place, the constructor's `foldCase_`; every comparison follows it.
//
// Characters: a value that is valid UTF-8 with non-ASCII characters is searched character by
// character (unicode.h): `?` and a class take one character, counts count characters, literals
// and classes compare by Unicode simple case folding, and `%n>`/`%n<` map case by Unicode's simple
// mappings. Positions, lengths and results stay byte offsets. Values that are not valid UTF-8 are
// searched byte by byte, and so are ASCII values, unless the pattern holds a character outside
// ASCII whose case folding is an ASCII one (the long s, the Kelvin sign, or a class holding them):
// bytes could never find it there. File-name masks are always bytes.
//
// Users:
//  - SearchReplace (search_replace.h) owns one expression built from its search and
//    replacement texts and calls SearchReplace::replaceAll, which drives beginValue(),
//    searchValue(), matchedLength() and appendReplacement() over one column value.
//  - A file mask derives from (or holds) an expression built with Syntax::Wildcard from the
//    name part (only `?` and `*` are special; escape its backslashes first to make them
//    literal) and owns a second Syntax::Wildcard expression for the directory part. A name
//    matches when search(name, size, 0) returns name.size() and matchStart() is 0; the
//    directory checks compare matchStart() and the returned end with 0 and the size.
//
// One expression runs one search at a time; its match state lives in its items.
#pragma once

#include "match/case_fold.h"
#include "match/pattern_item.h"
#include "match/replace_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class SearchExpression {
public:
  enum class Syntax {
    Pattern,              // the full pattern language (pattern_item.h)
    Wildcard,             // file-name masks: `?` and `*` only, case-sensitive
    CaseSensitivePattern, // the pattern language, letters compared as they are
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
  // True when ASCII values are searched by character (see above).
  bool searchesAsciiByCharacter() const { return asciiByCharacter_; }

  // Searches `text`; returns the index just past the match, or -1. `offset` is the distance of
  // `text` from the start of the whole value and `totalLength` the whole value's length (a
  // leading `^` matches the value's start only at offset 0; a trailing `$` matches the value's
  // end when the value is shorter than 32760 bytes). Every LF the search passes over whose index
  // plus `offset` exceeds `lineStart` moves `lineStart` there and adds 1 to `lineCount`.
  int search(std::string_view text, int totalLength, int offset, int& lineStart, int& lineCount);
  // search() without line counting.
  int search(std::string_view text, int totalLength, int offset);

  // Searches a whole value from byte `pos` on, as search(value.substr(pos), value.size(), pos)
  // would, but the value is prepared (decoded) once by beginValue(), not at every search. A
  // `pos` inside a UTF-8 character moves on to the next character. The value must stay alive
  // and unchanged until the next beginValue() or search().
  void beginValue(std::string_view value);
  int searchValue(int pos, int& lineStart, int& lineCount);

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
  void computeLengthBounds(bool characters);
  void prepareValue(std::string_view value, int totalLength);
  int searchPrepared(int base, int offset, int& lineStart, int& lineCount);
  char32_t at(int i) const { return characters_ ? chars_[i] : static_cast<unsigned char>(text_[i]); }
  int byteOffset(int i) const { return characters_ ? offsets_[base_ + i] - offsets_[base_] : i; }
  bool literalFits(const PatternItem* c, int p) const;
  int literalLength(const PatternItem* c) const {
    return static_cast<int>(characters_ ? c->characters.size() : c->text.size());
  }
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
  // A text byte as set items hold their members: upper-cased unless the case counts.
  unsigned char key(char c) const {
    auto byte = static_cast<unsigned char>(c);
    return foldCase_ ? FoldUpper(byte) : byte;
  }

  // What earlier attempts of the same search learnt about the text, per item, so that the window
  // sliding one index at a time does not rescan what it has already seen: a search costs
  // O(length x pattern length) however often it retries.
  struct ItemMemo {
    std::uint32_t generation = 0; // valid when equal to generation_
    int scanFrom = 0;             // no start for the item in [scanFrom, scanAt); scanAt is one
    int scanAt = -1;              // (length_ when there is none up to the text's end)
    int runStart = 0;             // set item: [runStart, runEnd) are members
    int runEnd = 0;
    bool runStoppedLeft = false;  // the byte before runStart is not a member (or runStart is 0)
    bool runStoppedRight = false; // the byte at runEnd is not a member (or runEnd is length_)
    int chainFrom = -1;           // literal item: the occurrences counted last, from chainFrom
    int chainLimit = -1;          // (rightwards, ending before chainLimit; leftwards, ending at
    int chainTo = -1;             // chainFrom and starting at chainLimit or later) reach chainTo
    int chainCount = 0;           // in chainCount occurrences
    bool chainLeftwards = false;
  };
  ItemMemo& memo(const PatternItem* item);
  int nextLiteralStart(const PatternItem* item, int from);
  int nextRunStart(const PatternItem* item, int from, int minimum);
  bool isMemberAt(const PatternItem* item, int p) const;
  bool runAt(const PatternItem* item, ItemMemo& m, int at);
  void extendRunRight(const PatternItem* item, ItemMemo& m, int to);
  void extendRunLeft(const PatternItem* item, ItemMemo& m, int floor);
  int previousLineFeed(int before);
  static int coveredLength(const PatternItem* item) {
    return item->start >= 0 ? item->end + 1 - item->start : 0;
  }
  void materializeMatched();

  std::unique_ptr<PatternItem> head_;
  PatternItem* tail_ = nullptr;
  PatternItem* firstEval_ = nullptr;
  std::unique_ptr<ReplaceItem> replaceHead_;
  std::string compileError_;
  bool foldCase_ = true;                // false for Wildcard: the one place case is decided
  bool characterMode_ = false;          // UTF-8 values may be searched by character (not Wildcard)
  bool characters_ = false;             // the current value is searched by character
  bool asciiByCharacter_ = false;       // ASCII values too: the pattern folds into ASCII
  bool boundsInCharacters_ = false;     // the length figures count characters
  std::int64_t window_ = 0;             // the pattern's length estimate (doubled when small)
  std::int64_t minLengthAfterHead_ = 0; // fewest characters the items after the head cover
  std::vector<PatternItem*> items_;     // the chain by position

  // Which items are placed (start >= 0): one bit per item and one summary bit per non-zero
  // word, so the nearest placed neighbour is found without walking a long chain.
  std::vector<std::uint64_t> placed_;
  std::vector<std::uint64_t> placedSummary_;
  std::vector<PatternItem*> touched_; // items whose match state the current search changed
  std::vector<ItemMemo> memos_;       // by position in the chain
  std::uint32_t generation_ = 0;      // advanced by every search: older memos are stale
  int lineFeedBefore_ = -1;           // the last LF before lineFeedLimit_ (-1: none); nothing between
  int lineFeedLimit_ = -1;

  // Search state. Indices inside a search count bytes, or characters in character mode.
  std::string extended_;        // the text plus an LF, for a trailing `$`
  std::u32string decoded_;      // character mode: the value's characters (plus that LF)
  std::vector<int> offsets_;    // character mode: each character's byte offset, then the end(s)
  const char* value_ = nullptr; // the prepared value's bytes (extended_ when it has the LF)
  int valueLength_ = 0;         // its length in bytes, without the LF
  int valueUnits_ = 0;          // its length in search units, with the LF
  int valueTextUnits_ = 0;      // its length in search units, without the LF
  int base_ = 0;                // the unit where the current search's text starts
  const char32_t* chars_ = nullptr;
  const char* text_ = nullptr;
  int length_ = 0;     // length searched (text plus the LF for a trailing `$`)
  int textLength_ = 0; // the caller's text length
  int offset_ = 0;
  int matchStart_ = 0;
  int lowBound_ = 0;  // first index an attempt may use
  int highBound_ = 0; // index before which an attempt must end
};

} // namespace trellion
