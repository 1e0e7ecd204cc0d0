/*
 * Compiles a search text and its replacement text into a doubly linked chain of pattern items and
 * a replacement chain, and precomputes what the search needs from them. The constructor's steps
 * must run in order: compile, link alternatives, build the replacement against the finished chain,
 * index the items, size the placement bitsets, widen a leading line-break item, then derive the
 * length bounds and the evaluation order. Every length figure is capped at kLengthCap. After a
 * search, matchedText, matchedLength and the replacement methods read the match back from the
 * items.
 */
#include "support/reference_match/search_expression.h"

#include <algorithm>

namespace trellion::reference {

// Length figures are kept well inside int64 however long the pattern is.
static constexpr std::int64_t kLengthCap = std::int64_t{1} << 40;

// Caps the sum at kLengthCap, so a running total that reaches the cap stays there: kLengthCap plus
// 5 gives kLengthCap.
static std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  return std::min(a + b, kLengthCap);
}

// Character figure for a literal of `length` bytes repeated up to maxCount times, capped. For
// example, "ab" with maxCount 1 gives 2, or 4 for the window; with maxCount 3 both give 6.
static std::int64_t literalFigure(const PatternItem& item, std::size_t length, bool forWindow) {
  auto len = static_cast<std::int64_t>(length);
  std::int64_t figure = std::min(item.maxCount * len, kLengthCap);
  if (forWindow && item.maxCount < 3)
    figure = saturatingAdd(figure, len); // a short literal gets room for one more occurrence
  return figure;
}

// Most characters `item` can cover (forWindow: the window estimate's figure). Alternatives repeat
// under their group's count, so they are measured with the group's maxCount.
static std::int64_t itemFigure(const PatternItem& item, bool forWindow) {
  // A set's figure is its maxCount in both estimates, and it is not capped here.
  if (item.isSet)
    return item.maxCount;
  std::int64_t figure = literalFigure(item, item.text.size(), forWindow);
  // Takes the largest of the item's own text and each alternative, all multiplied by the item's
  // maxCount. For example, "ab" or "xyz" with maxCount 2 gives max(4, 6) = 6.
  for (const PatternItem* alt = item.alternative.get(); alt; alt = alt->alternative.get())
    figure = std::max(figure, literalFigure(item, alt->text.size(), forWindow));
  return figure;
}

// Fewest characters the item covers: the shortest of its text and its alternatives times minCount,
// capped. For example, "ab" or "x" with minCount 3 gives 3, and minCount 0 gives 0. A set returns
// its minCount.
std::int64_t minimumLength(const PatternItem& item) {
  if (item.isSet)
    return item.minCount;
  auto shortest = static_cast<std::int64_t>(item.text.size());
  for (const PatternItem* alt = item.alternative.get(); alt; alt = alt->alternative.get())
    shortest = std::min(shortest, static_cast<std::int64_t>(alt->text.size()));
  return std::min(item.minCount * shortest, kLengthCap);
}

SearchExpression::SearchExpression(std::string_view searchText, std::string_view replaceText, Syntax syntax)
    : foldCase_(syntax != Syntax::Wildcard) {
  if (syntax == Syntax::Wildcard)
    head_ = std::make_unique<WildcardItem>();
  else
    head_ = std::make_unique<PatternItem>();
  // A compile failure leaves its remainder in compileError_, but construction goes on, so the
  // chain and its bounds exist even when failed() is true.
  head_->compile(searchText, compileError_);
  LinkAlternatives(head_.get());
  // The replacement chain is built from the search chain only after alternatives are linked.
  replaceHead_ = std::make_unique<ReplaceItem>(head_.get());
  std::string ignored; // replacement texts have no compile errors
  replaceHead_->compile(replaceText, ignored);
  // Each item's position becomes its index in items_, counted from 0 in chain order.
  for (PatternItem* item = head_.get(); item; item = item->next) {
    item->position = static_cast<std::int32_t>(items_.size());
    items_.push_back(item);
  }
  // items_ always holds at least head_, so back() is the last item of the chain.
  tail_ = items_.back();
  // One bit per item, rounded up to 64-bit words, and one summary bit per word: 130 items need 3
  // words and 1 summary word.
  placed_.assign((items_.size() + 63) / 64, 0);
  placedSummary_.assign((placed_.size() + 63) / 64, 0);
  touched_.reserve(items_.size());
  // This runs before computeLengthBounds, so every length figure uses the raised maxCount.
  if (head_->symbol == '$' || head_->symbol == '^')
    head_->maxCount = kMaxRepeat; // a leading line break takes every line break before the text
  computeLengthBounds();
  buildEvaluationOrder();
}

SearchExpression::~SearchExpression() = default;

// Makes three passes. A forward pass sets maxLengthBefore and the window estimate. A second
// forward pass, starting after the head, sums minLengthAfterHead_. A backward pass sets
// maxLengthFrom, which includes the item itself. With own figures 2, 3 and 4, maxLengthBefore is
// 0, 2, 5 and maxLengthFrom is 9, 7, 4.
void SearchExpression::computeLengthBounds() {
  std::int64_t before = 0;
  std::int64_t estimate = 0;
  for (PatternItem* item = head_.get(); item; item = item->next) {
    item->ownMaxLength = itemFigure(*item, false);
    item->maxLengthBefore = before;
    before = saturatingAdd(before, item->ownMaxLength);
    estimate = saturatingAdd(estimate, itemFigure(*item, true));
  }
  minLengthAfterHead_ = 0;
  for (PatternItem* item = head_->next; item; item = item->next)
    minLengthAfterHead_ = saturatingAdd(minLengthAfterHead_, minimumLength(*item));
  std::int64_t from = 0;
  for (PatternItem* item = tail_; item; item = item->prev) {
    from = saturatingAdd(from, item->ownMaxLength);
    item->maxLengthFrom = from;
  }
  // An estimate below kMaxRepeat is doubled, so 6 becomes 12; a larger one stays as it is.
  window_ = estimate < kMaxRepeat ? estimate * 2 : estimate;
}

// Evaluation order: literal runs, then '?' items, then '+' items, then exclusions, then the
// rest ('*' runs), each group in written order.
void SearchExpression::buildEvaluationOrder() {
  // The rank is the pass an item is linked in. The quantifier is tested first, so an item with
  // symbol '!' gets rank 3 only when its quantifier is none of 0, '?' and '+'.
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
  // Each pass walks the whole chain and links the items of that rank in written order. Every item
  // has exactly one rank, so each appears once, and clearing evalNext ends the list at the last
  // item linked.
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

// Only the items the current search changed are unplaced, so a reset costs what the search touched
// rather than the whole chain length.
void SearchExpression::resetChain() {
  for (PatternItem* item : touched_)
    unplace(item);
  touched_.clear();
}

// Switches the head between '?' with minCount 1 and '*' with minCount 0. This moves its rank
// between 1 and 4 (3 for '!'), so the order is rebuilt; an unchanged form returns early.
void SearchExpression::setLeadingForm(bool oneOrMore) {
  char quantifier = oneOrMore ? '?' : '*';
  if (head_->quantifier == quantifier)
    return;
  head_->quantifier = quantifier;
  head_->minCount = oneOrMore ? 1 : 0;
  buildEvaluationOrder();
}

// Concatenates every item's matched text from the head on, in chain order.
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

// Each replacement item appends its own part to `out`, in chain order.
void SearchExpression::appendReplacement(std::string& out) {
  for (ReplaceItem* item = replaceHead_.get(); item; item = item->nextReplace())
    item->appendContribution(out);
}

} // namespace trellion::reference
