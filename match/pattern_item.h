// Compiled items of the pattern language.
//
// A pattern compiles into a chain of PatternItems in written order, one item per literal run,
// class, group, any-character run or line break. Quantifiers stand before what they repeat:
//
//   abc       literal (exactly once)         [a-z0-9]   one character of the class
//   ?         one character                  (ab|cd)    the group once, first fitting alternative
//   *         0 or more characters           $ or ^     1 to 2 line-break characters (CR, LF)
//   +         1 or more characters           !          exclusion: what follows must not be there
//   +n  +n+  +n-m  +-m   counted runs (exactly n, at least n, n to m, 1 to m)
//
// A quantifier directly before `[` or `(` repeats that class or group. Escapes (see escape.h)
// work in literals, classes and alternatives; inside a group every special character is
// literal. Items are upper-cased after compilation; the search upper-cases the text it reads.
//
// Three variants share this class: the search item (PatternItem itself), the replacement item
// (ReplaceItem, replace_item.h) and the file-mask item (WildcardItem below), which knows only `?`
// and `*`. SearchExpression (search_expression.h) owns a chain and does the matching; the match
// state fields below are its scratch space.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trellion {

// Most occurrences any item may repeat.
inline constexpr std::int32_t kMaxRepeat = 131072;

class PatternItem {
public:
  PatternItem() = default;
  PatternItem(const PatternItem&) = delete;
  PatternItem& operator=(const PatternItem&) = delete;
  // Deletes the alternatives and the rest of the chain (iteratively: chains can be long).
  virtual ~PatternItem();

  // Parses `text`: this item becomes its first item and the following items are created and
  // linked. An opening bracket without its close leaves `error` set to the unclosed remainder.
  void compile(std::string_view text, std::string& error);

  // Fills this item from a class, a group, an any-character run (empty text with a quantifier)
  // or a literal. Returns the text after a closing bracket, which compile() makes the next items.
  virtual std::string_view parseContent(std::string_view text, std::string& error);

  // True when the byte `upper` (already upper-cased) is a member of this set item.
  bool isMember(unsigned char upper) const { return members_[upper]; }
  // Adds a byte to the members of a set item (once per byte value, kept in `text`).
  void addMember(unsigned char c);
  // Upper-cases `text` (members and literal characters alike) and rebuilds the membership table.
  void upperCase();
  // Sets count 0, matched empty, start and end -1 on this item and its alternatives.
  void reset();
  // Number of alternatives after this item's own text.
  int alternativeCount() const;
  // Links `item` as the next item in written order and takes ownership of it; returns it.
  PatternItem* appendNext(std::unique_ptr<PatternItem> item);

  std::string text;                   // literal: its characters; set: the member bytes in added order
  int isSet = 0;                      // 1 for a class, an any-character run and a line break
  char quantifier = 0;                // 0 literal, '?' exactly once/class/group, '*' 0 or more, '+' counted
  char symbol = 0;                    // the special character as written, 0 for a plain literal
  std::int32_t minCount = 1;          // fewest occurrences
  std::int32_t maxCount = kMaxRepeat; // most occurrences
  std::int32_t count = 0;             // occurrences found in the current attempt
  std::string matched;                // text covered in the current attempt (original case)
  std::int32_t start = -1;            // first index covered; -1 not placed, -2 placed with zero width
  std::int32_t end = -1;              // last index covered; -1 not placed, -2 placed with zero width
  int numericSet = 0;                 // set whose members all occur in "0123456789-"
  std::unique_ptr<PatternItem> alternative; // next alternative of a group (owned)
  PatternItem* next = nullptr;              // following item in written order (alternatives: the main item's)
  PatternItem* prev = nullptr;              // preceding item in written order (alternatives: the main item's)
  PatternItem* evalNext = nullptr;          // next item in evaluation order

  // Character forms, used on values that are UTF-8 with non-ASCII characters (unicode.h):
  std::string classText;     // a class's body as written (set items from `[...]`)
  std::u32string characters; // literal: its characters, case-folded when the search ignores case
  std::vector<std::pair<char32_t, char32_t>> ranges; // set: member characters, as inclusive ranges
  std::vector<char32_t> foldedMembers;               // set: case folds of members that differ from the member
  int anyCharacter = 0;                              // set made by a quantifier without a class

  // Length bounds kept by the owning expression for the search's placement hints.
  std::int64_t ownMaxLength = 0;    // most characters this item can cover
  std::int64_t maxLengthBefore = 0; // sum of ownMaxLength of the items before this one
  std::int64_t maxLengthFrom = 0;   // sum of ownMaxLength of this item and the items after it
  std::int32_t position = 0;        // index in the chain

protected:
  // Compiles the item at the front of `text` into this item; returns the text left for the
  // following items (empty when none).
  virtual std::string_view compileOne(std::string_view text, std::string& error);
  // A fresh item of the same variant, for the following items and alternatives.
  virtual std::unique_ptr<PatternItem> makeSibling() const;
  // Whether the item's text is upper-cased so that the search ignores case.
  virtual bool foldsCase() const { return true; }
  // Makes this item a set item over the bytes that no quantifier's class narrows: every byte
  // except 0x00 to 0x08, LF and CR.
  void makeAnyCharacterSet();
  // Applies the final count rules, computes numericSet and upper-cases.
  void finishCompile();

private:
  std::bitset<256> members_;
  std::unique_ptr<PatternItem> ownedNext_;
};

// An item of a file-name mask: `?` is one character, `*` a run of 0 or more, everything else is
// literal (with escapes). No classes, groups, counts, exclusions or line breaks.
class WildcardItem : public PatternItem {
protected:
  std::string_view compileOne(std::string_view text, std::string& error) override;
  std::unique_ptr<PatternItem> makeSibling() const override;
  // File names compare as the file system does: case-sensitively.
  bool foldsCase() const override { return false; }
};

// An item of a case-sensitive pattern: the full language, its text kept as written.
class CaseSensitiveItem : public PatternItem {
protected:
  std::unique_ptr<PatternItem> makeSibling() const override;
  bool foldsCase() const override { return false; }
};

// Index of the first unescaped character of `specials` in `text` (a character is escaped when
// an odd number of backslashes stands right before it), or npos.
std::size_t FindUnescaped(std::string_view text, std::string_view specials);

// Fewest characters `item` covers when placed (0 for an item that may be zero width); counted
// in bytes, or in characters when `characters`.
std::int64_t minimumLength(const PatternItem& item, bool characters = false);

// Sets each alternative's next and prev to those of its main item, along the whole chain.
void LinkAlternatives(PatternItem* head);

} // namespace trellion
