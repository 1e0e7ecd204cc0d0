// The search of SearchExpression: placement of items, verification and advance of the window.
#include "support/reference_match/case_fold.h"
#include "support/reference_match/search_expression.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace trellion::reference {

// A value longer than this is searched only up to it (the search works with int indices).
static constexpr std::size_t kMaxSearchLength = INT_MAX / 2;
// Below this total length a trailing `$` also matches at the end of the value.
static constexpr int kTrailingBreakLimit = 32760;

static bool isLineBreak(const PatternItem* item) {
  return item->symbol == '$' || item->symbol == '^';
}

bool SearchExpression::literalAt(const std::string& lit, int p) const {
  if (!foldCase_)
    return std::memcmp(text_ + p, lit.data(), lit.size()) == 0;
  for (std::size_t j = 0; j < lit.size(); ++j)
    if (FoldUpper(static_cast<unsigned char>(text_[p + j])) != static_cast<unsigned char>(lit[j]))
      return false;
  return true;
}

// One occurrence of a literal item (or its first fitting alternative) at p, ending before
// `limit`. Returns its length, or -1.
int SearchExpression::occurrenceLeftToRight(const PatternItem* item, int p, int limit) const {
  for (const PatternItem* c = item; c; c = c->alternative.get()) {
    auto n = static_cast<std::int64_t>(c->text.size());
    if (p + n <= limit && literalAt(c->text, p))
      return static_cast<int>(n);
  }
  return -1;
}

// One occurrence of a literal item ending at q and starting at `first` or later.
int SearchExpression::occurrenceRightToLeft(const PatternItem* item, int q, int first) const {
  for (const PatternItem* c = item; c; c = c->alternative.get()) {
    auto s = q + 1 - static_cast<std::int64_t>(c->text.size());
    if (s >= first && s >= 0 && literalAt(c->text, static_cast<int>(s)))
      return static_cast<int>(c->text.size());
  }
  return -1;
}

void SearchExpression::placeAt(PatternItem* item, int from, int to, int count) {
  item->start = from;
  item->end = to - 1;
  item->count = count;
  item->matched.assign(text_ + from, static_cast<std::size_t>(to - from));
  auto p = static_cast<std::size_t>(item->position);
  placed_[p / 64] |= std::uint64_t{1} << (p % 64);
  placedSummary_[p / 4096] |= std::uint64_t{1} << (p / 64 % 64);
}

// Resets the item's match state and takes it out of the placed items.
void SearchExpression::unplace(PatternItem* item) {
  item->reset();
  auto p = static_cast<std::size_t>(item->position);
  placed_[p / 64] &= ~(std::uint64_t{1} << (p % 64));
  if (placed_[p / 64] == 0)
    placedSummary_[p / 4096] &= ~(std::uint64_t{1} << (p / 64 % 64));
}

// The nearest placed item after `item` in the chain, or null.
PatternItem* SearchExpression::placedAfter(const PatternItem* item) const {
  auto p = static_cast<std::size_t>(item->position) + 1;
  if (p >= items_.size())
    return nullptr;
  std::size_t word = p / 64;
  std::uint64_t bits = placed_[word] & (~std::uint64_t{0} << (p % 64));
  if (!bits) {
    std::size_t w = word + 1; // search the summary for the first non-empty word from w
    if (w >= placed_.size())
      return nullptr;
    std::size_t s = w / 64;
    std::uint64_t summary = placedSummary_[s] & (~std::uint64_t{0} << (w % 64));
    while (!summary && ++s < placedSummary_.size())
      summary = placedSummary_[s];
    if (!summary)
      return nullptr;
    word = s * 64 + static_cast<std::size_t>(__builtin_ctzll(summary));
    bits = placed_[word];
  }
  return items_[word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
}

// The nearest placed item before `item` in the chain, or null.
PatternItem* SearchExpression::placedBefore(const PatternItem* item) const {
  auto p = static_cast<std::size_t>(item->position);
  if (p == 0)
    return nullptr;
  --p;
  std::size_t word = p / 64;
  std::uint64_t bits = placed_[word] & (~std::uint64_t{0} >> (63 - p % 64));
  if (!bits) {
    if (word == 0)
      return nullptr;
    std::size_t w = word - 1; // search the summary for the last non-empty word up to w
    std::size_t s = w / 64;
    std::uint64_t summary = placedSummary_[s] & (~std::uint64_t{0} >> (63 - w % 64));
    while (!summary && s > 0)
      summary = placedSummary_[--s];
    if (!summary)
      return nullptr;
    word = s * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(summary));
    bits = placed_[word];
  }
  return items_[word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(bits))];
}

// Places an item whose right neighbour is placed and left neighbour is not: occurrences are
// taken leftwards from hi - 1.
bool SearchExpression::placeRightToLeft(PatternItem* item, const PatternItem* left, int hi) {
  int limit = -1; // the item starts after this index
  if (left)
    limit = left->end;
  else
    limit = static_cast<int>(std::max<std::int64_t>(-1, hi - 1 - item->ownMaxLength));
  int first = limit + 1;
  int q = hi - 1;
  int count = 0;
  if (item->isSet) {
    while (q >= first && count < item->maxCount &&
           item->isMember(FoldUpper(static_cast<unsigned char>(text_[q])))) {
      --q;
      ++count;
    }
  } else {
    for (;;) {
      int n = q < 0 ? -1 : occurrenceRightToLeft(item, q, first);
      if (n < 0)
        break;
      ++count;
      q -= n;
      // An empty occurrence makes no progress; a count past maxCount can no longer be placed.
      if (n == 0 || count > item->maxCount || (item->quantifier != '+' && count >= item->maxCount))
        break;
    }
  }
  if (count == 0 || count < item->minCount || count > item->maxCount)
    return false;
  placeAt(item, q + 1, hi, count);
  return true;
}

// Places an item at the leftmost start from lo (below hi) where its greedy count fits.
bool SearchExpression::placeLeftToRight(PatternItem* item, const PatternItem* right, int lo, int hi) {
  // Occurrences end before the nearest placed item on the right, else before hi.
  int limit = std::min(right ? right->start : hi, length_);
  bool onlyFirst = item == head_.get() && item->symbol == '^' && item->quantifier == '*';
  if (item->isSet) {
    // [b, scanned) are known members; stopped marks a non-member at `scanned`. Sliding b keeps
    // this linear however long the runs are.
    int scanned = lo;
    bool stopped = false;
    for (int b = lo; b < hi; ++b) {
      if (scanned < b) {
        scanned = b;
        stopped = false;
      }
      auto end = static_cast<int>(std::min<std::int64_t>(limit, std::int64_t{b} + item->maxCount));
      while (!stopped && scanned < end) {
        if (item->isMember(FoldUpper(static_cast<unsigned char>(text_[scanned]))))
          ++scanned;
        else
          stopped = true;
      }
      int take = std::max(0, std::min(scanned, end) - b);
      if (take > 0 && take >= item->minCount) {
        placeAt(item, b, b + take, take);
        return true;
      }
      if (onlyFirst)
        break;
    }
    return false;
  }
  for (int b = lo; b < hi; ++b) {
    int p = b;
    int count = 0;
    for (;;) {
      int n = occurrenceLeftToRight(item, p, limit);
      if (n < 0)
        break;
      ++count;
      p += n;
      if (n == 0 || count > item->maxCount || (item->quantifier != '+' && count >= item->maxCount))
        break;
    }
    if (count > 0 && count >= item->minCount && count <= item->maxCount) {
      placeAt(item, b, p, count);
      return true;
    }
    if (onlyFirst)
      break;
  }
  return false;
}

bool SearchExpression::place(PatternItem* item, int h, int k) {
  touched_.push_back(item);
  const PatternItem* left = placedBefore(item);
  const PatternItem* right = placedAfter(item);
  int lo = left ? left->end + 1 : lowBound_;
  int hi = right ? right->start : highBound_;
  if (h >= 0 && lo < h)
    lo = h;
  if (k >= 0 && k < hi)
    hi = k;
  item->matched.clear();
  item->count = 0;
  if (isLineBreak(item) && !item->prev && hi < highBound_) {
    // A leading line break starts at the last line break before what follows it.
    if (lo == lowBound_ && h >= 0 && h < lo)
      lo = h;
    for (int i = hi - 1; i > lo; --i)
      if (text_[i] == '\n') {
        lo = (i - 1 > lo && text_[i - 1] == '\r') ? i - 1 : i;
        break;
      }
  }
  bool rightAnchored = item->next && item->next->start >= 0 && (!item->prev || item->prev->start < 0);
  bool placed = rightAnchored ? placeRightToLeft(item, left, hi) : placeLeftToRight(item, right, lo, hi);
  if (!placed) {
    unplace(item);
    if (item->minCount > 0)
      return false;
    item->start = item->end = -2;
    return true;
  }
  const PatternItem* following = item->next;
  if (item->start > 0 && following && following->start > 0 && item->end + 1 < following->start) {
    unplace(item);
    return false;
  }
  return true;
}

bool SearchExpression::placeAll() {
  int h = -1;
  int k = -1;
  for (PatternItem* item = firstEval_; item; item = item->evalNext) {
    if (!place(item, h, k))
      return false;
    if (item->start == -2) {
      h = k = -1;
      continue;
    }
    // Hints for the next item: where this item's neighbours can possibly lie.
    h = static_cast<int>(std::max<std::int64_t>(0, item->start - item->maxLengthBefore));
    k = static_cast<int>(std::min<std::int64_t>(length_, std::int64_t{item->end} + 1 + item->maxLengthFrom));
    highBound_ = std::max(highBound_, k);
  }
  return true;
}

// Checks that the placed items touch. Returns the end of the match, -1 for none, or minus the
// index after the text that an exclusion item rejected.
int SearchExpression::verify() {
  int x = head_->start;
  std::int64_t total = 0;
  bool excluded = false;
  for (PatternItem* item = head_.get(); item; item = item->next) {
    if (item->start == -1)
      return -1;
    if (item->start == -2)
      continue; // zero width: covers nothing (occurrences are never dropped, so matched is empty)
    if (x != -2 && item->start != x)
      return -1;
    if (!item->matched.empty()) {
      x = item->end + 1;
      if (item->symbol == '!') {
        item->matched.clear();
        excluded = true;
      }
    }
    total += static_cast<std::int64_t>(item->matched.size());
  }
  if (head_->start >= x)
    return -1;
  if (excluded)
    return -x;
  return total > 0 ? x : -1;
}

// The next window start after a failed attempt with verification result r.
int SearchExpression::advance(int r) const {
  if (r < -1)
    return -r;
  const PatternItem* first = firstEval_;
  std::int64_t low = lowBound_;
  if (first->start < 0) {
    if (first->isSet)
      return lowBound_ + 1;
    std::int64_t m = first->ownMaxLength;
    std::int64_t n = std::max<std::int64_t>(low, highBound_ - m);
    if (n == low)
      n = low + m;
    if (n < 0)
      n = highBound_;
    n = std::min<std::int64_t>(n, length_);
    return static_cast<int>(n == low ? low + 1 : n);
  }
  int n = first->isSet ? first->end + 1 : first->start + 1;
  if (first != head_.get() && head_->start >= 0 && !isLineBreak(head_.get())) {
    // Resume right after the first break in the chain before the first item.
    int x = head_->end + 1;
    for (const PatternItem* item = head_->next; item && item->start != -1; item = item->next) {
      if (item->start != -2) {
        if (item->start == x) {
          x = item->end + 1;
        } else if (item->prev && item->prev->start >= 0) {
          n = first->isSet ? item->prev->end + 1 : item->prev->start + 1;
          break;
        }
      }
      if (item == first)
        break;
    }
  }
  return std::min(n, length_);
}

void SearchExpression::countLines(int from, int to, int& lineStart, int& lineCount) const {
  for (int i = std::max(from, 0); i < std::min(to, textLength_); ++i)
    if (text_[i] == '\n' && i + offset_ > lineStart) {
      lineStart = i + offset_;
      ++lineCount;
    }
}

// Takes leading and trailing line breaks out of the match; returns the match's end.
int SearchExpression::finishMatch(int r) {
  if (isLineBreak(head_.get())) {
    matchStart_ += static_cast<int>(head_->matched.size());
    head_->matched.clear();
    head_->start = head_->end = -2;
  }
  if (isLineBreak(tail_)) {
    r -= static_cast<int>(tail_->matched.size());
    tail_->matched.clear();
    tail_->start = tail_->end = -2;
  }
  return std::min(r, textLength_);
}

int SearchExpression::search(std::string_view text, int totalLength, int offset) {
  int lineStart = -1;
  int lineCount = 0;
  return search(text, totalLength, offset, lineStart, lineCount);
}

int SearchExpression::search(std::string_view text, int totalLength, int offset, int& lineStart,
                             int& lineCount) {
  if (failed())
    return -1;
  text = text.substr(0, kMaxSearchLength);
  resetChain();
  matchStart_ = 0;
  offset_ = offset;
  bool leadingCaret = head_->symbol == '^';
  if (leadingCaret)
    setLeadingForm(offset > 0);
  text_ = text.data();
  textLength_ = length_ = static_cast<int>(text.size());
  if (totalLength < kTrailingBreakLimit && tail_->symbol == '$') {
    // Search as if an LF followed the value, so a trailing `$` matches at its end.
    extended_.assign(text);
    extended_.push_back('\n');
    text_ = extended_.data();
    ++length_;
  }
  if (minLengthAfterHead_ + minimumLength(*head_) > length_) {
    // No attempt can fit; a search that fails passes over every line break of the text.
    countLines(0, length_, lineStart, lineCount);
    return -1;
  }
  lowBound_ = 0;
  highBound_ = static_cast<int>(std::min<std::int64_t>(window_, length_));
  for (;;) {
    int r = placeAll() ? verify() : -1;
    if (r >= 0) {
      const PatternItem* first = head_.get();
      while (first && first->start < 0)
        first = first->next;
      int start = first ? first->start : 0;
      // At the value's start a leading `^` in its zero-or-more form needs a line break or index 0.
      bool counts = !(leadingCaret && head_->quantifier == '*') || !head_->matched.empty() || start == 0;
      if (counts) {
        matchStart_ = start;
        countLines(lowBound_, start, lineStart, lineCount);
        return finishMatch(r);
      }
    }
    int low = advance(r);
    if (low <= lowBound_)
      low = lowBound_ + 1; // every failed attempt moves the window on
    countLines(lowBound_, low, lineStart, lineCount);
    lowBound_ = low;
    resetChain();
    if (leadingCaret && offset == 0 && lineCount > 0)
      setLeadingForm(true);
    if (lowBound_ >= length_)
      return -1;
    highBound_ = static_cast<int>(std::min<std::int64_t>(window_ + lowBound_, length_));
  }
}

} // namespace trellion::reference
