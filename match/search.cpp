// The search of SearchExpression: placement of items, verification and advance of the window.
#include "match/case_fold.h"
#include "match/search_expression.h"
#include "match/unicode.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace trellion {

// A value longer than this is searched only up to it (the search works with int indices).
static constexpr std::size_t kMaxSearchLength = INT_MAX / 2;
// Below this total length a trailing `$` also matches at the end of the value.
static constexpr int kTrailingBreakLimit = 32760;

// Windows up to this many units are scanned directly: the memos pay off only on long ones.
static constexpr int kShortScan = 64;

static bool isLineBreak(const PatternItem* item) {
  return item->symbol == '$' || item->symbol == '^';
}

// Whether the literal (one alternative) occurs at p; the caller checks that it fits the text.
bool SearchExpression::literalFits(const PatternItem* c, int p) const {
  if (characters_) [[unlikely]] {
    const std::u32string& lit = c->characters;
    for (std::size_t j = 0; j < lit.size(); ++j) {
      char32_t t = chars_[p + static_cast<int>(j)];
      if ((foldCase_ ? FoldCase(t) : t) != lit[j])
        return false;
    }
    return true;
  }
  const std::string& lit = c->text;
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
    auto n = static_cast<std::int64_t>(literalLength(c));
    if (p + n <= limit && literalFits(c, p))
      return static_cast<int>(n);
  }
  return -1;
}

// One occurrence of a literal item ending at q and starting at `first` or later.
int SearchExpression::occurrenceRightToLeft(const PatternItem* item, int q, int first) const {
  for (const PatternItem* c = item; c; c = c->alternative.get()) {
    auto s = q + 1 - static_cast<std::int64_t>(literalLength(c));
    if (s >= first && s >= 0 && literalFits(c, static_cast<int>(s)))
      return literalLength(c);
  }
  return -1;
}

SearchExpression::ItemMemo& SearchExpression::memo(const PatternItem* item) {
  ItemMemo& m = memos_[static_cast<std::size_t>(item->position)];
  if (m.generation != generation_) {
    m = ItemMemo{};
    m.generation = generation_;
  }
  return m;
}

// The first index from `from` on where some alternative of the literal item occurs (limits
// aside), or length_.
int SearchExpression::nextLiteralStart(const PatternItem* item, int from) {
  ItemMemo& m = memo(item);
  if (m.scanAt >= 0 && from >= m.scanFrom && from <= m.scanAt)
    return m.scanAt;
  int p = from;
  for (; p < length_; ++p) {
    if (m.scanAt >= 0 && p == m.scanFrom) {
      p = m.scanAt; // the rest is known
      break;
    }
    if (occurrenceLeftToRight(item, p, length_) >= 0)
      break;
  }
  m.scanFrom = from;
  m.scanAt = p;
  return p;
}

static bool inRanges(const std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t c) {
  for (const auto& [from, to] : ranges)
    if (c >= from && c <= to)
      return true;
  return false;
}

bool SearchExpression::isMemberAt(const PatternItem* item, int p) const {
  if (!characters_)
    return item->isMember(key(text_[p]));
  char32_t c = chars_[p];
  if (!foldCase_ || item->foldedMembers.empty())
    if (inRanges(item->ranges, c))
      return true;
  if (!foldCase_ || item->anyCharacter || item->classText.empty())
    return false; // these sets hold every case form of their members already
  // A member whose case folding equals the character's.
  char32_t folded = FoldCase(c);
  return inRanges(item->ranges, folded) ||
         std::binary_search(item->foldedMembers.begin(), item->foldedMembers.end(), folded);
}

// Makes the memo's run the run of members containing `at`; false when `at` is not a member.
bool SearchExpression::runAt(const PatternItem* item, ItemMemo& m, int at) {
  if (at >= m.runStart && at < m.runEnd)
    return true;
  if (at < 0 || at >= length_ || !isMemberAt(item, at))
    return false;
  if (at == m.runEnd && !m.runStoppedRight && m.runEnd > m.runStart) {
    ++m.runEnd;
    return true;
  }
  m.runStart = at;
  m.runEnd = at + 1;
  m.runStoppedLeft = at == 0;
  m.runStoppedRight = false;
  return true;
}

// Extends the memo's run to the right until it reaches `to` or its end.
void SearchExpression::extendRunRight(const PatternItem* item, ItemMemo& m, int to) {
  while (!m.runStoppedRight && m.runEnd < to) {
    if (m.runEnd >= length_ || !isMemberAt(item, m.runEnd))
      m.runStoppedRight = true;
    else
      ++m.runEnd;
  }
}

// Extends the memo's run to the left until it reaches `floor` or its start.
void SearchExpression::extendRunLeft(const PatternItem* item, ItemMemo& m, int floor) {
  while (!m.runStoppedLeft && m.runStart > floor) {
    if (!isMemberAt(item, m.runStart - 1))
      m.runStoppedLeft = true;
    else if (--m.runStart == 0)
      m.runStoppedLeft = true;
  }
}

// The first index from `from` on where `minimum` members of the set item follow one another
// (limits aside), or length_.
int SearchExpression::nextRunStart(const PatternItem* item, int from, int minimum) {
  ItemMemo& m = memo(item);
  if (m.scanAt >= 0 && from >= m.scanFrom && from <= m.scanAt)
    return m.scanAt;
  int b = from;
  while (b < length_) {
    if (m.scanAt >= 0 && b >= m.scanFrom && b <= m.scanAt) {
      b = m.scanAt; // the rest is known
      break;
    }
    if (!runAt(item, m, b)) {
      ++b;
      continue;
    }
    extendRunRight(item, m, b + minimum);
    if (m.runEnd - b >= minimum)
      break;
    // Every start inside this run has fewer members after it; the run ends at a non-member.
    b = m.runStoppedRight && m.runEnd < length_ ? m.runEnd + 1 : length_;
  }
  b = std::min(b, length_);
  m.scanFrom = from;
  m.scanAt = b;
  return b;
}

// The last LF before index `before`, or -1.
int SearchExpression::previousLineFeed(int before) {
  if (lineFeedLimit_ >= 0 && before > lineFeedBefore_ && before <= lineFeedLimit_)
    return lineFeedBefore_;
  int stop = lineFeedLimit_ >= 0 && before > lineFeedLimit_ ? lineFeedLimit_ : 0;
  int found = stop == 0 ? -1 : lineFeedBefore_;
  for (int i = before - 1; i >= stop; --i)
    if (at(i) == '\n') {
      found = i;
      break;
    }
  lineFeedBefore_ = found;
  lineFeedLimit_ = before;
  return found;
}

void SearchExpression::placeAt(PatternItem* item, int from, int to, int count) {
  // `matched` is filled in only for the match found (materializeMatched): a failed attempt must
  // not pay for copying what it covered.
  item->start = from;
  item->end = to - 1;
  item->count = count;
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
  if (item->isSet && q - first < kShortScan) {
    while (q >= first && count < item->maxCount && isMemberAt(item, q)) {
      --q;
      ++count;
    }
  } else if (item->isSet) {
    ItemMemo& m = memo(item);
    if (q >= first && runAt(item, m, q)) {
      int floor = static_cast<int>(std::max<std::int64_t>(first, std::int64_t{q} - item->maxCount + 1));
      extendRunLeft(item, m, floor);
      int lowest = std::max(m.runStart, floor);
      count = q - lowest + 1;
      q = lowest - 1;
    }
  } else {
    // The same occurrences are often counted again by the next attempt: remember the last count.
    ItemMemo& m = memo(item);
    if (m.chainLeftwards && m.chainFrom == q && m.chainLimit == first) {
      count = m.chainCount;
      q = m.chainTo;
    } else {
      const int from = q;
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
      m.chainLeftwards = true;
      m.chainFrom = from;
      m.chainLimit = first;
      m.chainTo = q;
      m.chainCount = count;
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
  const bool shortScan = hi - lo <= kShortScan;
  if (item->isSet && shortScan) {
    // [b, scanned) are known members; stopped marks a non-member at `scanned`.
    int scanned = lo;
    bool stopped = false;
    for (int b = lo; b < hi; ++b) {
      if (scanned < b) {
        scanned = b;
        stopped = false;
      }
      auto end = static_cast<int>(std::min<std::int64_t>(limit, std::int64_t{b} + item->maxCount));
      while (!stopped && scanned < end) {
        if (isMemberAt(item, scanned))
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
  if (item->isSet) {
    // The leftmost start with enough members after it; from one that runs into the limit
    // before having enough, every later start does too.
    const int minimum = std::max(1, item->minCount);
    int b = nextRunStart(item, lo, minimum);
    if (b >= hi || (onlyFirst && b != lo))
      return false;
    auto end = static_cast<int>(std::min<std::int64_t>(limit, std::int64_t{b} + item->maxCount));
    if (end - b < minimum)
      return false;
    ItemMemo& m = memo(item);
    runAt(item, m, b);
    extendRunRight(item, m, end);
    int take = std::min(m.runEnd, end) - b;
    placeAt(item, b, b + take, take);
    return true;
  }
  // Only starts where the literal occurs at all are tried.
  for (int b = shortScan ? lo : nextLiteralStart(item, lo); b < hi;
       b = shortScan ? b + 1 : nextLiteralStart(item, b + 1)) {
    if (onlyFirst && b != lo)
      break;
    int p = b;
    int count = 0;
    ItemMemo* m = shortScan ? nullptr : &memo(item);
    if (m && !m->chainLeftwards && m->chainFrom == b && m->chainLimit == limit) {
      // The same occurrences as the last count (an earlier attempt's, typically).
      p = m->chainTo;
      count = m->chainCount;
    } else {
      for (;;) {
        int n = occurrenceLeftToRight(item, p, limit);
        if (n < 0)
          break;
        ++count;
        p += n;
        if (n == 0 || count > item->maxCount || (item->quantifier != '+' && count >= item->maxCount))
          break;
      }
      if (m) {
        m->chainLeftwards = false;
        m->chainFrom = b;
        m->chainLimit = limit;
        m->chainTo = p;
        m->chainCount = count;
      }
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
    int i = previousLineFeed(hi);
    if (i > lo)
      lo = (i - 1 > lo && at(i - 1) == '\r') ? i - 1 : i;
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
    int covered = coveredLength(item);
    if (covered > 0) {
      x = item->end + 1;
      if (item->symbol == '!') {
        covered = 0; // what an exclusion covers is not part of any match
        excluded = true;
      }
    }
    total += covered;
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
  from = std::max(from, 0);
  to = std::min(to, textLength_);
  if (!characters_) {
    for (const char* lf = nullptr; from < to; from = static_cast<int>(lf - text_) + 1) {
      lf = static_cast<const char*>(std::memchr(text_ + from, '\n', static_cast<std::size_t>(to - from)));
      if (!lf)
        return;
      if (lf - text_ + offset_ > lineStart) {
        lineStart = static_cast<int>(lf - text_) + offset_;
        ++lineCount;
      }
    }
    return;
  }
  for (int i = from; i < to; ++i)
    if (at(i) == '\n' && byteOffset(i) + offset_ > lineStart) {
      lineStart = byteOffset(i) + offset_;
      ++lineCount;
    }
}

void SearchExpression::materializeMatched() {
  for (PatternItem* item : items_) {
    if (item->start >= 0)
      item->matched.assign(text_ + byteOffset(item->start),
                           static_cast<std::size_t>(byteOffset(item->end + 1) - byteOffset(item->start)));
    else
      item->matched.clear();
  }
}

// Takes leading and trailing line breaks out of the match; returns the match's end.
int SearchExpression::finishMatch(int r) {
  materializeMatched();
  r = byteOffset(r);
  matchStart_ = byteOffset(matchStart_);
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
  return std::min(r, byteOffset(textLength_));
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
  prepareValue(text.substr(0, kMaxSearchLength), totalLength);
  return searchPrepared(0, offset, lineStart, lineCount);
}

void SearchExpression::beginValue(std::string_view value) {
  value = value.substr(0, kMaxSearchLength);
  prepareValue(value, static_cast<int>(value.size()));
}

int SearchExpression::searchValue(int pos, int& lineStart, int& lineCount) {
  if (failed() || pos < 0 || pos >= valueLength_)
    return -1;
  int base = pos;
  if (characters_)
    base = static_cast<int>(std::lower_bound(offsets_.begin(), offsets_.end(), pos) - offsets_.begin());
  int start = characters_ ? offsets_[static_cast<std::size_t>(base)] : pos;
  if (start >= valueLength_)
    return -1;
  int r = searchPrepared(base, start, lineStart, lineCount);
  return r < 0 ? r : start + r;
}

// Decodes an ASCII `text` as DecodeNonAsciiUtf8 decodes UTF-8; false (both left empty) when a
// byte is not ASCII.
static bool decodeAscii(std::string_view text, std::u32string& characters, std::vector<int>& offsets) {
  characters.clear();
  offsets.clear();
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  characters.assign(text.begin(), text.end());
  offsets.resize(text.size() + 1);
  for (std::size_t i = 0; i < offsets.size(); ++i)
    offsets[i] = static_cast<int>(i);
  return true;
}

void SearchExpression::prepareValue(std::string_view value, int totalLength) {
  characters_ = characterMode_ && (DecodeNonAsciiUtf8(value, decoded_, offsets_) ||
                                   (asciiByCharacter_ && decodeAscii(value, decoded_, offsets_)));
  value_ = value.data();
  valueLength_ = static_cast<int>(value.size());
  valueUnits_ = characters_ ? static_cast<int>(decoded_.size()) : valueLength_;
  valueTextUnits_ = valueUnits_;
  if (totalLength < kTrailingBreakLimit && tail_->symbol == '$') {
    // Search as if an LF followed the value, so a trailing `$` matches at its end.
    extended_.assign(value);
    extended_.push_back('\n');
    value_ = extended_.data();
    if (characters_) {
      decoded_.push_back(U'\n');
      offsets_.push_back(valueLength_ + 1);
    }
    ++valueUnits_;
  }
  if (boundsInCharacters_ != characters_)
    computeLengthBounds(characters_);
}

int SearchExpression::searchPrepared(int base, int offset, int& lineStart, int& lineCount) {
  resetChain();
  matchStart_ = 0;
  offset_ = offset;
  base_ = base;
  bool leadingCaret = head_->symbol == '^';
  if (leadingCaret)
    setLeadingForm(offset > 0);
  text_ = value_ + (characters_ ? offsets_[static_cast<std::size_t>(base)] : base);
  chars_ = characters_ ? decoded_.data() + base : nullptr;
  length_ = valueUnits_ - base;
  textLength_ = valueTextUnits_ - base;
  ++generation_; // what the last search learnt was about another text
  lineFeedLimit_ = -1;
  if (minLengthAfterHead_ + minimumLength(*head_, characters_) > length_) {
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
      bool counts =
          !(leadingCaret && head_->quantifier == '*') || coveredLength(head_.get()) > 0 || start == 0;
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

} // namespace trellion
