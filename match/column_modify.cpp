#include "match/column_modify.h"

#include "match/search_expression.h"

#include <algorithm>
#include <cstdint>

namespace trellion {

bool OutputItem::prepare() {
  expression.reset();
  if (searchText.empty())
    return true;
  auto syntax =
      caseSensitive ? SearchExpression::Syntax::CaseSensitivePattern : SearchExpression::Syntax::Pattern;
  auto compiled = std::make_unique<SearchExpression>(searchText, replaceText, syntax);
  if (compiled->failed())
    return false;
  expression = std::move(compiled);
  return true;
}

static std::string cutFillText(std::string_view text) {
  std::string_view cut = text.substr(0, text.find('\t'));
  return cut.empty() ? std::string(" ") : std::string(cut);
}

OutputItem::OutputItem(int col, int signedWidth, std::string_view text) : column(col) {
  preFill = signedWidth < 0;
  fillWidth = signedWidth < 0 ? (signedWidth == INT32_MIN ? INT32_MAX : -signedWidth) : signedWidth;
  if (col < 0)
    fillText = std::string(text);
  else if (!text.empty() || fillWidth != 0)
    fillText = cutFillText(text);
}

// The number of characters in `text` when it is valid UTF-8 (overlong forms, surrogates and
// values past U+10FFFF are not); -1 otherwise.
static long long utf8Length(std::string_view text) {
  long long characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    ++characters;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || c < 0xC2 || c > 0xF4 || i + length > text.size())
      return -1;
    auto second = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second > 0x8F))
      return -1;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return -1;
    i += length;
  }
  return characters;
}

// The byte offset of character `n` of `text` (valid UTF-8 when `utf8`, else one byte each).
static std::size_t offsetOfCharacter(std::string_view text, std::size_t n, bool utf8) {
  if (!utf8)
    return n;
  std::size_t i = 0;
  for (; i < text.size() && n > 0; --n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      ++i;
  }
  return i;
}

void AppendFilled(std::string& out, std::string_view value, std::string_view fill, int width, bool preFill) {
  width = std::min(width, OutputItem::kMaxFillWidth);
  if (fill.empty() || static_cast<long long>(value.size()) >= static_cast<long long>(width) * 4 + 4) {
    out.append(value); // long enough however its bytes are counted
    return;
  }
  // Widths count characters when value and fill are UTF-8, so a fill never splits a character;
  // anything else counts one per byte.
  long long valueLength = utf8Length(value);
  long long fillLength = valueLength < 0 ? -1 : utf8Length(fill);
  const bool utf8 = valueLength >= 0 && fillLength >= 0;
  if (!utf8) {
    valueLength = static_cast<long long>(value.size());
    fillLength = static_cast<long long>(fill.size());
  }
  if (valueLength >= width) {
    out.append(value);
    return;
  }
  const auto need = static_cast<std::size_t>(width - valueLength);
  const auto fillCharacters = static_cast<std::size_t>(fillLength);
  const std::size_t reps = (need + fillCharacters - 1) / fillCharacters;
  const std::size_t over = reps * fillCharacters - need; // characters cut from the fill side
  if (preFill) {
    // Keep the last `width` characters of fill*reps + value: the first repetition loses `over`.
    out.append(fill.substr(offsetOfCharacter(fill, over, utf8)));
    for (std::size_t i = 1; i < reps; ++i)
      out.append(fill);
    out.append(value);
    return;
  }
  out.append(value);
  for (std::size_t i = 1; i < reps; ++i)
    out.append(fill);
  out.append(fill.substr(0, offsetOfCharacter(fill, fillCharacters - over, utf8)));
}

void OutputItem::apply(std::string& out, const std::string_view* columnText) {
  if (!columnText || !expression) {
    applyWithoutSearch(out, columnText);
    return;
  }
  replaceAll(*columnText, scratch_);
  const std::string_view value = scratch_;
  applyWithoutSearch(out, &value);
}

void OutputItem::applyWithoutSearch(std::string& out, const std::string_view* columnText) const {
  if (!columnText) {
    out.append(fillText);
    return;
  }
  if (fillWidth > 0)
    AppendFilled(out, *columnText, fillText, fillWidth, preFill);
  else
    out.append(*columnText);
}

} // namespace trellion
