/*
 * Compiles pattern text into a chain of items, each owning the next, with group alternatives
 * hanging off their main item. compile() calls compileOne() repeatedly; each call consumes one
 * item from the front of the text and returns the rest. Each following item is created by
 * makeSibling() and linked by appendNext(), so the whole chain keeps the variant of its head.
 * parseContent() turns a class, group, any-character run or literal into item state, and
 * finishCompile() then fixes the counts and upper-cases. WildcardItem and CaseSensitiveItem change
 * only the parsing, the sibling type and the case folding.
 */
#include "match/pattern_item.h"

#include "match/case_fold.h"
#include "match/escape.h"

#include <algorithm>

namespace trellion {

// The skip makes a backslash hide exactly one character. In `a\*b*` the first '*' is escaped, so
// the search returns index 4.
std::size_t FindUnescaped(std::string_view text, std::string_view specials) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i; // the backslash escapes the next character, whatever it is
      continue;
    }
    if (specials.find(text[i]) != std::string_view::npos)
      return i;
  }
  return std::string_view::npos;
}

void LinkAlternatives(PatternItem* head) {
  // Giving every alternative its main item's neighbours lets a match continue after whichever
  // alternative fits.
  for (PatternItem* item = head; item; item = item->next)
    for (PatternItem* alt = item->alternative.get(); alt; alt = alt->alternative.get()) {
      alt->next = item->next;
      alt->prev = item->prev;
    }
}

PatternItem::~PatternItem() {
  // Release the chains one item at a time so a long pattern cannot exhaust the stack.
  std::unique_ptr<PatternItem> chain = std::move(ownedNext_);
  // Each item's owner of the next item is moved out before the item dies, so no destructor
  // recurses more than one level, however long the chain is.
  while (chain) {
    std::unique_ptr<PatternItem> following = std::move(chain->ownedNext_);
    chain.reset();
    chain = std::move(following);
  }
  std::unique_ptr<PatternItem> alt = std::move(alternative);
  while (alt) {
    std::unique_ptr<PatternItem> following = std::move(alt->alternative);
    alt.reset();
    alt = std::move(following);
  }
}

void PatternItem::addMember(unsigned char c) {
  // Duplicates are ignored, so `text` lists each byte once as it is added.
  if (members_[c])
    return;
  members_[c] = true;
  text.push_back(static_cast<char>(c));
}

void PatternItem::upperCase() {
  // Case-sensitive variants keep both `text` and the members exactly as written.
  if (!foldsCase())
    return;
  UpperCaseInPlace(text);
  if (!isSet)
    return;
  // Upper-casing can merge members: for example, 'a' and 'A' both become 'A'. The table is
  // therefore rebuilt from the folded text.
  members_.reset();
  for (char c : text)
    members_[static_cast<unsigned char>(c)] = true;
}

void PatternItem::reset() {
  // Only the alternatives of this item are cleared here, not the items reached through `next`.
  for (PatternItem* item = this; item; item = item->alternative.get()) {
    item->count = 0;
    item->matched.clear();
    item->start = -1;
    item->end = -1;
  }
}

int PatternItem::alternativeCount() const {
  int n = 0;
  for (const PatternItem* alt = alternative.get(); alt; alt = alt->alternative.get())
    ++n;
  return n;
}

PatternItem* PatternItem::appendNext(std::unique_ptr<PatternItem> item) {
  // Any item this one already owned as its next is replaced, and so destroyed.
  ownedNext_ = std::move(item);
  next = ownedNext_.get();
  next->prev = this;
  return next;
}

std::unique_ptr<PatternItem> PatternItem::makeSibling() const {
  return std::make_unique<PatternItem>();
}

void PatternItem::makeAnyCharacterSet() {
  // The loop starts at 0x09, so bytes 0x00 to 0x08 are left out, and LF and CR are skipped as
  // well.
  isSet = 1;
  anyCharacter = 1;
  for (int c = 0x09; c <= 0xFF; ++c)
    if (c != '\n' && c != '\r')
      addMember(static_cast<unsigned char>(c));
}

void PatternItem::finishCompile() {
  // The test is on `symbol`, not `quantifier`. That way `$` and `^`, whose quantifier is '?', keep
  // their 1-to-2 count, while a class, a group or a '?' is forced to exactly once.
  if (symbol == '?' || quantifier == 0)
    minCount = maxCount = 1;
  if (quantifier == '*') {
    minCount = 0;
    maxCount = kMaxRepeat;
  }
  // For example, `[0-9]` lists "0123456789" and becomes numeric, which lets replacements count on
  // it. An empty set is never numeric.
  numericSet = isSet && !text.empty() && text.find_first_not_of("0123456789-") == std::string::npos;
  upperCase();
}

void PatternItem::compile(std::string_view text, std::string& error) {
  PatternItem* item = this;
  std::string_view rest = item->compileOne(text, error);
  // Parsing stops at the first error. Items compiled before it stay linked.
  while (!rest.empty() && error.empty()) {
    item = item->appendNext(item->makeSibling());
    rest = item->compileOne(rest, error);
  }
}

// Reads a decimal count at text[i], saturating above kMaxRepeat. False when no digit is there.
static bool readCount(std::string_view text, std::size_t& i, std::int32_t& value) {
  // Digits after the limit keep the value at kMaxRepeat + 1, so "999999999999" reads as 131073
  // without overflow, and clampCount brings it back to kMaxRepeat.
  if (i >= text.size() || text[i] < '0' || text[i] > '9')
    return false;
  std::int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), kMaxRepeat + 1);
  value = static_cast<std::int32_t>(v);
  return true;
}

static std::int32_t clampCount(std::int32_t n) {
  // A count of 0 becomes 1.
  return std::clamp<std::int32_t>(n, 1, kMaxRepeat);
}

static bool digitAt(std::string_view text, std::size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Reads the count forms after '+' starting at text[i]: n, n+, n-m, -m or nothing.
static void readRepeat(std::string_view text, std::size_t& i, std::int32_t& minCount,
                       std::int32_t& maxCount) {
  std::int32_t n = 0;
  std::int32_t m = 0;
  // A bare '+' means 1 to kMaxRepeat. Examples: "+3" gives 3..3, "+3+" gives 3..kMaxRepeat, "+3-5"
  // gives 3..5, and "+-4" gives 1..4.
  minCount = 1;
  maxCount = kMaxRepeat;
  if (readCount(text, i, n)) {
    minCount = maxCount = clampCount(n);
    if (i < text.size() && text[i] == '+') {
      ++i;
      maxCount = kMaxRepeat;
    } else if (i < text.size() && text[i] == '-' && digitAt(text, i + 1)) {
      ++i;
      readCount(text, i, m);
      // A maximum below the minimum is raised to it, so "+5-3" gives 5..5.
      maxCount = std::max(clampCount(m), minCount);
    }
    return;
  }
  // A '-' not followed by a digit is left in the text, where it becomes part of the next item.
  if (i < text.size() && text[i] == '-' && digitAt(text, i + 1)) {
    ++i;
    readCount(text, i, m);
    maxCount = clampCount(m);
  }
}

std::string_view PatternItem::compileOne(std::string_view text, std::string& error) {
  // The first unescaped special decides what kind of item starts here.
  std::size_t p = FindUnescaped(text, "?*+!$^[(");
  std::string_view rest;
  if (p == std::string_view::npos) {
    // With no special character anywhere, all the text is one literal and nothing is left over.
    rest = parseContent(text, error);
  } else if (p > 0) {
    // The literal prefix becomes this item. The special character then starts the next item.
    parseContent(text.substr(0, p), error);
    rest = text.substr(p);
  } else if (text[0] == '(' || text[0] == '[') {
    // A class or group with no quantifier before it. parseContent gives it an exactly-once count.
    rest = parseContent(text, error);
  } else if (text[0] == '$' || text[0] == '^') {
    // A line break matches one or two bytes from {CR, LF}, so both "\r\n" and a lone "\n" fit.
    symbol = text[0];
    quantifier = '?';
    minCount = 1;
    maxCount = 2;
    isSet = 1;
    addMember('\r');
    addMember('\n');
    rest = text.substr(1);
  } else {
    symbol = text[0];
    // '!' compiles as a '*' run, but keeps '!' in `symbol` so it stays recognisable.
    quantifier = symbol == '!' ? '*' : symbol;
    std::size_t i = 1;
    if (symbol == '+')
      readRepeat(text, i, minCount, maxCount);
    if (quantifier == '*')
      minCount = 0;
    // The quantifier repeats the class or group right after it. Otherwise parseContent with empty
    // text makes an any-character run.
    if (i < text.size() && (text[i] == '(' || text[i] == '[')) {
      rest = parseContent(text.substr(i), error);
    } else {
      parseContent({}, error);
      rest = text.substr(i);
    }
  }
  finishCompile();
  return rest;
}

// Index of the bracket closing the one at text[0], counting nested unescaped brackets of the
// same kind, or npos.
static std::size_t findClose(std::string_view text) {
  // Only brackets of the same kind nest. For example, "[a[b]]" closes at index 5. Escaped brackets
  // are skipped.
  char open = text[0];
  char close = open == '[' ? ']' : ')';
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == open)
      ++depth;
    else if (text[i] == close && --depth == 0)
      return i;
  }
  return std::string_view::npos;
}

// Reads one class character at content[i] (an escape or a plain byte); false when a trailing
// backslash yields nothing.
static bool readClassChar(std::string_view content, std::size_t& i, unsigned char& c) {
  if (content[i] != '\\') {
    c = static_cast<unsigned char>(content[i++]);
    return true;
  }
  std::string one;
  // Only the first byte of an expanded escape is used as the class character.
  i = ExpandEscapeAt(content, i, one);
  if (one.empty())
    return false;
  c = static_cast<unsigned char>(one[0]);
  return true;
}

// Adds the members of a class body. A '-' between two characters makes an inclusive byte range;
// a '-' first or last in the class is a member.
static void addClassMembers(PatternItem& item, std::string_view content) {
  // An empty class "[]" holds every byte 0x00 to 0xFF, unlike the any-character set.
  if (content.empty()) {
    for (int c = 0; c <= 0xFF; ++c)
      item.addMember(static_cast<unsigned char>(c));
    return;
  }
  std::size_t i = 0;
  while (i < content.size()) {
    unsigned char from = 0;
    if (!readClassChar(content, i, from))
      break;
    // '-' marks a range only when a character follows it. So "a-" adds both 'a' and '-', while
    // "a-c" adds a, b and c.
    if (i + 1 < content.size() && content[i] == '-') {
      ++i;
      unsigned char to = 0;
      // When the range end expands to nothing, only the start is kept.
      if (!readClassChar(content, i, to)) {
        item.addMember(from);
        break;
      }
      for (int c = from; c <= to; ++c)
        item.addMember(static_cast<unsigned char>(c));
      continue;
    }
    item.addMember(from);
  }
}

std::string_view PatternItem::parseContent(std::string_view text, std::string& error) {
  std::size_t p = FindUnescaped(text, "([");
  // With no bracket, a quantified item becomes an any-character run and an unquantified one
  // becomes literal text.
  if (p == std::string_view::npos) {
    if (quantifier == '?' || quantifier == '*' || quantifier == '+') {
      makeAnyCharacterSet();
      if (quantifier == '+')
        minCount = std::max(minCount, 1);
      if (quantifier == '*')
        minCount = 0;
      return text;
    }
    this->text += ExpandEscapes(text);
    return {};
  }
  if (p > 0) { // only reached by callers passing a literal prefix: keep it as literal text
    this->text += ExpandEscapes(text.substr(0, p));
    text = text.substr(p);
  }
  bool isClass = text[0] == '[';
  if (isClass)
    isSet = 1;
  std::size_t close = findClose(text);
  // When the bracket is unclosed, the remainder is kept as the item's text and reported in
  // `error`, which is never empty, so compile() stops.
  if (close == std::string_view::npos) {
    this->text = ExpandEscapes(text);
    error = this->text.empty() ? std::string(1, text[0]) : this->text;
    return {};
  }
  std::string_view content = text.substr(1, close - 1);
  std::string_view rest = text.substr(close + 1);
  if (isClass) {
    classText = std::string(content);
    addClassMembers(*this, content);
    // A class with no quantifier matches one character. Setting the symbol to '?' makes
    // finishCompile force the count to 1..1.
    if (quantifier == 0) {
      quantifier = '?';
      symbol = '?';
    }
    return rest;
  }
  // A group: alternatives split at unescaped '|', each a literal string.
  std::size_t bar = FindUnescaped(content, "|");
  // The first alternative stays in this item's own text. For example, "(ab|cd|)" gives "ab", then
  // "cd", then an empty alternative.
  this->text += ExpandEscapes(content.substr(0, bar));
  PatternItem* last = this;
  while (bar != std::string_view::npos) {
    content = content.substr(bar + 1);
    bar = FindUnescaped(content, "|");
    std::unique_ptr<PatternItem> alt = makeSibling();
    alt->text = ExpandEscapes(content.substr(0, bar));
    // Alternatives are upper-cased here, because finishCompile upper-cases only the main item.
    alt->upperCase();
    last->alternative = std::move(alt);
    last = last->alternative.get();
  }
  if (quantifier == 0) {
    quantifier = '?';
    symbol = '?';
  }
  if (quantifier == '*') {
    minCount = 0;
    maxCount = kMaxRepeat;
  }
  return rest;
}

std::unique_ptr<PatternItem> WildcardItem::makeSibling() const {
  return std::make_unique<WildcardItem>();
}

std::unique_ptr<PatternItem> CaseSensitiveItem::makeSibling() const {
  return std::make_unique<CaseSensitiveItem>();
}

// Only '?' and '*' are special. Brackets, '+', '!', '$' and '^' stay literal, and `error` is never
// set.
std::string_view WildcardItem::compileOne(std::string_view text, std::string&) {
  std::size_t p = FindUnescaped(text, "?*");
  std::string_view rest;
  if (p == std::string_view::npos) {
    this->text = ExpandEscapes(text);
  } else if (p > 0) {
    this->text = ExpandEscapes(text.substr(0, p));
    rest = text.substr(p);
  } else {
    // `symbol` and `quantifier` both take the wildcard character, so finishCompile gives '?' a
    // count of 1..1 and '*' a count of 0..kMaxRepeat.
    symbol = quantifier = text[0];
    makeAnyCharacterSet();
    rest = text.substr(1);
  }
  finishCompile();
  return rest;
}

} // namespace trellion
