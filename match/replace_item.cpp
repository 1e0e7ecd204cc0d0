/*
 * Compiles replacement text into a chain of ReplaceItems, each either literal text or a `%n`
 * reference to the n-th counted item of the search pattern. compileOne splits the text at
 * unescaped '%', and makeSibling hands patternHead on so every item can resolve its reference. A
 * reference may carry '>' or '<'. On a non-numeric item this maps the case. On a numeric set it
 * keeps a counter that steps on each appendContribution, with optional zero padding.
 */
#include "match/replace_item.h"

#include "match/case_fold.h"
#include "match/escape.h"
#include "match/unicode.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace trellion {

std::unique_ptr<PatternItem> ReplaceItem::makeSibling() const {
  // Every sibling shares the pattern head, so each one can look up references.
  return std::make_unique<ReplaceItem>(patternHead);
}

// The n-th counted item of the pattern (1-based): classes, groups, runs and line breaks count,
// literal runs do not.
static bool isCounted(const PatternItem* item) {
  // Literal runs have no quantifier, no set and no alternatives, so they are never counted.
  return item->quantifier != 0 || item->alternative || item->isSet;
}

// In "ab*c[0-9]", for example, %1 is the '*' run and %2 is the class. The literals "ab" and "c"
// are skipped.
static const PatternItem* countedItem(const PatternItem* head, int n) {
  for (const PatternItem* item = head; item; item = item->next)
    if (isCounted(item) && --n == 0)
      return item;
  return nullptr;
}

int CountedItems(const PatternItem* head) {
  int n = 0;
  for (const PatternItem* item = head; item; item = item->next)
    n += isCounted(item) ? 1 : 0;
  return n;
}

// Reads a decimal number like the C library's atol, saturating to the int32 range. `digits`
// receives the number of digits read.
static std::int32_t readDecimal(std::string_view s, int& digits) {
  std::size_t i = 0;
  // Spaces and '\t' through '\r' are skipped, as atol skips them.
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+'))
    negative = s[i++] == '-';
  std::int64_t v = 0;
  digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
    v = std::min<std::int64_t>(v * 10 + (s[i] - '0'), std::int64_t{1} << 32);
  v = negative ? -v : v;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

static std::int16_t padFor(int digits) {
  return static_cast<std::int16_t>(std::min(digits, 32767));
}

std::string_view ReplaceItem::compileOne(std::string_view text, std::string&) {
  std::size_t p = FindUnescaped(text, "%");
  // n is the byte after '%' minus '0', so "%3" gives 3.
  int n = p + 1 < text.size() ? static_cast<unsigned char>(text[p + 1]) - '0' : 0;
  if (p == std::string_view::npos || n < 1 || n > 65) {
    // The rest of the text becomes this item's literal, and compilation ends.
    this->text = ExpandEscapes(text);
    return {};
  }
  if (p > 0) {
    this->text = ExpandEscapes(text.substr(0, p));
    // The literal prefix becomes this item, and the next item starts at the '%'.
    return text.substr(p);
  }
  isReference = 1;
  referenceNumber = n;
  // This is null when the pattern has fewer counted items than n, and appendContribution then adds
  // nothing.
  reference = countedItem(patternHead, n);
  std::size_t i = 2;
  if (i >= text.size() || (text[i] != '>' && text[i] != '<'))
    return text.substr(i);
  char suffix = text[i++];
  // On a non-numeric reference, '>' upper-cases the matched text and '<' lower-cases it.
  if (!reference || !reference->numericSet) {
    (suffix == '>' ? toUpper : toLower) = 1;
    return text.substr(i);
  }
  counterMode = suffix == '>' ? 1 : 2;
  std::size_t j = i;
  while (j < text.size() && text[j] >= '0' && text[j] <= '9')
    ++j;
  // An optional start value sits between two copies of the suffix. For example, "%1>007>" starts
  // at 7 and pads to 3 digits. Without the closing suffix, the digits stay in the text and become
  // the next literal.
  if (j > i && j < text.size() && text[j] == suffix) {
    int digits = 0;
    counterStart = readDecimal(text.substr(i, j - i), digits);
    if (text[i] == '0')
      padWidth = padFor(digits);
    i = j + 1;
  }
  return text.substr(i);
}

void ReplaceItem::appendContribution(std::string& out, bool characters) {
  if (!isReference) {
    out += text;
    return;
  }
  if (!reference)
    return;
  // In character mode, the case mapping is left to AppendCaseMapped instead of the byte-wise loop
  // below.
  if (counterMode == 0 && characters && (toUpper || toLower)) {
    AppendCaseMapped(out, reference->matched, toUpper != 0);
    return;
  }
  if (counterMode == 0) {
    std::size_t from = out.size();
    out += reference->matched;
    // Only the bytes just appended are folded, so earlier output is left untouched.
    for (std::size_t i = from; i < out.size(); ++i) {
      auto c = static_cast<unsigned char>(out[i]);
      if (toUpper)
        out[i] = static_cast<char>(FoldUpper(c));
      else if (toLower)
        out[i] = static_cast<char>(FoldLower(c));
    }
    return;
  }
  // The counter is set only once. It takes the explicit start, or 1 when the match is empty, or
  // the matched number with its zero padding. It is then stepped before each output, so "%1>5>"
  // first gives 6, and a match "009" counted up gives "010".
  if (!counter) {
    if (counterStart) {
      counter = *counterStart;
    } else if (reference->matched.empty()) {
      counter = 1;
    } else {
      int digits = 0;
      counter = readDecimal(reference->matched, digits);
      if (reference->matched[0] == '0')
        padWidth = padFor(digits);
    }
  }
  // Wrap around like the 32-bit counter it is instead of overflowing.
  auto u = static_cast<std::uint32_t>(*counter);
  counter = static_cast<std::int32_t>(counterMode == 1 ? u + 1 : u - 1);
  char digits[16];
  // Sixteen bytes hold "-2147483648" and its terminating NUL.
  int len = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(*counter));
  std::string_view number(digits, static_cast<std::size_t>(len));
  bool negative = *counter < 0;
  if (negative) {
    out += '-';
    number.remove_prefix(1);
  }
  // The minus sign counts toward the pad width, so a width of 3 prints -5 as "-05". A width of 0
  // or 1 adds no padding.
  int width = padWidth > 1 ? padWidth - (negative ? 1 : 0) : 0;
  if (width > static_cast<int>(number.size()))
    out.append(static_cast<std::size_t>(width) - number.size(), '0');
  out += number;
}

} // namespace trellion
