#include "match/search_expression.h"

#include "match/escape.h"
#include "match/unicode.h"

#include <algorithm>

namespace trellion {

// Length figures are kept well inside int64 however long the pattern is.
static constexpr std::int64_t kLengthCap = std::int64_t{1} << 40;

static std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  return std::min(a + b, kLengthCap);
}

// A literal's length in the unit the search counts: bytes, or characters.
static std::size_t literalLength(const PatternItem& item, bool characters) {
  return characters ? item.characters.size() : item.text.size();
}

static std::int64_t literalFigure(const PatternItem& item, std::size_t length, bool forWindow) {
  auto len = static_cast<std::int64_t>(length);
  std::int64_t figure = std::min(item.maxCount * len, kLengthCap);
  if (forWindow && item.maxCount < 3)
    figure = saturatingAdd(figure, len); // a short literal gets room for one more occurrence
  return figure;
}

// Most characters `item` can cover (forWindow: the window estimate's figure). Alternatives repeat
// under their group's count, so they are measured with the group's maxCount.
static std::int64_t itemFigure(const PatternItem& item, bool forWindow, bool characters) {
  if (item.isSet)
    return item.maxCount;
  std::int64_t figure = literalFigure(item, literalLength(item, characters), forWindow);
  for (const PatternItem* alt = item.alternative.get(); alt; alt = alt->alternative.get())
    figure = std::max(figure, literalFigure(item, literalLength(*alt, characters), forWindow));
  return figure;
}

std::int64_t minimumLength(const PatternItem& item, bool characters) {
  if (item.isSet)
    return item.minCount;
  auto shortest = static_cast<std::int64_t>(literalLength(item, characters));
  for (const PatternItem* alt = item.alternative.get(); alt; alt = alt->alternative.get())
    shortest = std::min(shortest, static_cast<std::int64_t>(literalLength(*alt, characters)));
  return std::min(item.minCount * shortest, kLengthCap);
}

// Reads one class character for the character forms: an escape gives the character of its
// number, anything else one UTF-8 character (or one byte, read as the character of its number).
static bool readClassCharacter(std::string_view content, std::size_t& i, char32_t& c) {
  if (content[i] != '\\') {
    c = DecodePatternCharacter(content, i);
    return true;
  }
  std::string one;
  i = ExpandEscapeAt(content, i, one);
  if (one.empty())
    return false;
  c = static_cast<unsigned char>(one[0]);
  return true;
}

// The members of a class body as character ranges, read as the byte compiler reads it.
static void addClassRanges(PatternItem& item, std::string_view content) {
  std::size_t i = 0;
  while (i < content.size()) {
    char32_t from = 0;
    if (!readClassCharacter(content, i, from))
      break;
    if (i + 1 < content.size() && content[i] == '-') {
      ++i;
      char32_t to = 0;
      if (!readClassCharacter(content, i, to)) {
        item.ranges.emplace_back(from, from);
        break;
      }
      if (from <= to)
        item.ranges.emplace_back(from, to);
      continue;
    }
    item.ranges.emplace_back(from, from);
  }
}

// Case-folded characters only come from the planes below this.
static constexpr char32_t kCaseMappedLimit = 0x20000;

// Whether a character outside ASCII folds to one inside (the long s to s, the Kelvin sign to k).
static bool foldsIntoAscii(char32_t c, char32_t folded) {
  return c >= 0x80 && folded < 0x80;
}

// Builds the character forms of `item` and its alternatives (pattern_item.h). True when one of
// its characters outside ASCII matches an ASCII character by case folding.
static bool buildCharacterForms(PatternItem& item, bool foldCase) {
  bool reachesAscii = false;
  for (PatternItem* c = &item; c; c = c->alternative.get()) {
    if (c->isSet)
      continue;
    c->characters = DecodePatternText(c->text);
    if (foldCase)
      for (char32_t& ch : c->characters) {
        const char32_t folded = FoldCase(ch);
        reachesAscii = reachesAscii || foldsIntoAscii(ch, folded);
        ch = folded;
      }
  }
  if (!item.isSet)
    return reachesAscii;
  item.ranges.clear();
  item.foldedMembers.clear();
  // Sets that take every character match ASCII alike by bytes and by characters.
  if (item.symbol == '$' || item.symbol == '^') {
    item.ranges = {{U'\n', U'\n'}, {U'\r', U'\r'}};
    return false;
  }
  if (item.anyCharacter) {
    // Every character but 0x00 to 0x08, LF and CR: none of these is another's case form.
    item.ranges = {{0x09, 0x09}, {0x0B, 0x0C}, {0x0E, 0x10FFFF}};
    return false;
  }
  if (item.classText.empty()) {
    item.ranges = {{0, 0x10FFFF}};
    return false;
  }
  addClassRanges(item, item.classText);
  if (!foldCase)
    return false;
  for (const auto& [from, to] : item.ranges)
    for (char32_t ch = from; ch <= to && ch < kCaseMappedLimit; ++ch)
      if (char32_t folded = FoldCase(ch); folded != ch) {
        item.foldedMembers.push_back(folded);
        reachesAscii = reachesAscii || foldsIntoAscii(ch, folded);
      }
  std::sort(item.foldedMembers.begin(), item.foldedMembers.end());
  item.foldedMembers.erase(std::unique(item.foldedMembers.begin(), item.foldedMembers.end()),
                           item.foldedMembers.end());
  return reachesAscii;
}

SearchExpression::SearchExpression(std::string_view searchText, std::string_view replaceText, Syntax syntax)
    : foldCase_(syntax == Syntax::Pattern), characterMode_(syntax != Syntax::Wildcard) {
  if (syntax == Syntax::Wildcard)
    head_ = std::make_unique<WildcardItem>();
  else if (syntax == Syntax::CaseSensitivePattern)
    head_ = std::make_unique<CaseSensitiveItem>();
  else
    head_ = std::make_unique<PatternItem>();
  head_->compile(searchText, compileError_);
  LinkAlternatives(head_.get());
  replaceHead_ = std::make_unique<ReplaceItem>(head_.get());
  std::string ignored; // replacement texts have no compile errors
  replaceHead_->compile(replaceText, ignored);
  for (PatternItem* item = head_.get(); item; item = item->next) {
    item->position = static_cast<std::int32_t>(items_.size());
    items_.push_back(item);
  }
  tail_ = items_.back();
  placed_.assign((items_.size() + 63) / 64, 0);
  placedSummary_.assign((placed_.size() + 63) / 64, 0);
  touched_.reserve(items_.size());
  memos_.resize(items_.size());
  if (head_->symbol == '$' || head_->symbol == '^')
    head_->maxCount = kMaxRepeat; // a leading line break takes every line break before the text
  if (characterMode_)
    for (PatternItem* item : items_)
      asciiByCharacter_ = buildCharacterForms(*item, foldCase_) || asciiByCharacter_;
  computeLengthBounds(false);
  buildEvaluationOrder();
}

SearchExpression::~SearchExpression() = default;

void SearchExpression::computeLengthBounds(bool characters) {
  boundsInCharacters_ = characters;
  std::int64_t before = 0;
  std::int64_t estimate = 0;
  for (PatternItem* item = head_.get(); item; item = item->next) {
    item->ownMaxLength = itemFigure(*item, false, characters);
    item->maxLengthBefore = before;
    before = saturatingAdd(before, item->ownMaxLength);
    estimate = saturatingAdd(estimate, itemFigure(*item, true, characters));
  }
  minLengthAfterHead_ = 0;
  for (PatternItem* item = head_->next; item; item = item->next)
    minLengthAfterHead_ = saturatingAdd(minLengthAfterHead_, minimumLength(*item, characters));
  std::int64_t from = 0;
  for (PatternItem* item = tail_; item; item = item->prev) {
    from = saturatingAdd(from, item->ownMaxLength);
    item->maxLengthFrom = from;
  }
  window_ = estimate < kMaxRepeat ? estimate * 2 : estimate;
}

// Evaluation order: literal runs, then '?' items, then '+' items, then exclusions, then the
// rest ('*' runs), each group in written order.
void SearchExpression::buildEvaluationOrder() {
  auto rank = [](const PatternItem& item) {
    if (item.quantifier == 0)
      return 0;
    if (item.quantifier == '?')
      return 1;
    if (item.quantifier == '+')
      return 2;
    if (item.symbol == '!')
      return 3;
    return 4;
  };
  firstEval_ = nullptr;
  PatternItem* last = nullptr;
  for (int pass = 0; pass < 5; ++pass)
    for (PatternItem* item = head_.get(); item; item = item->next) {
      if (rank(*item) != pass)
        continue;
      item->evalNext = nullptr;
      if (last)
        last->evalNext = item;
      else
        firstEval_ = item;
      last = item;
    }
}

void SearchExpression::resetChain() {
  for (PatternItem* item : touched_)
    unplace(item);
  touched_.clear();
}

void SearchExpression::setLeadingForm(bool oneOrMore) {
  char quantifier = oneOrMore ? '?' : '*';
  if (head_->quantifier == quantifier)
    return;
  head_->quantifier = quantifier;
  head_->minCount = oneOrMore ? 1 : 0;
  buildEvaluationOrder();
}

std::string SearchExpression::matchedText() const {
  std::string out;
  for (const PatternItem* item = head_.get(); item; item = item->next)
    out += item->matched;
  return out;
}

int SearchExpression::matchedLength() const {
  std::size_t n = 0;
  for (const PatternItem* item = head_.get(); item; item = item->next)
    n += item->matched.size();
  return static_cast<int>(n);
}

std::string SearchExpression::replacement() {
  std::string out;
  appendReplacement(out);
  return out;
}

void SearchExpression::appendReplacement(std::string& out) {
  for (ReplaceItem* item = replaceHead_.get(); item; item = item->nextReplace())
    item->appendContribution(out, characters_);
}

} // namespace trellion
