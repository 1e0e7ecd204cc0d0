#include "match/column_modify.h"

#include "match/search_expression.h"

#include <algorithm>
#include <cstdint>

namespace trellion {

bool OutputItem::prepare() {
  expression.reset();
  if (searchText.empty())
    return true;
  auto compiled = std::make_unique<SearchExpression>(searchText, replaceText);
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

void AppendFilled(std::string& out, std::string_view value, std::string_view fill, int width, bool preFill) {
  width = std::min(width, OutputItem::kMaxFillWidth);
  if (static_cast<long long>(value.size()) >= width || fill.empty()) {
    out.append(value);
    return;
  }
  const std::size_t need = static_cast<std::size_t>(width) - value.size();
  const std::size_t reps = (need + fill.size() - 1) / fill.size();
  const std::size_t over = reps * fill.size() - need; // characters cut from the fill side
  if (preFill) {
    // Keep the last `width` characters of fill*reps + value: the first repetition loses `over`.
    out.append(fill.substr(over));
    for (std::size_t i = 1; i < reps; ++i)
      out.append(fill);
    out.append(value);
    return;
  }
  out.append(value);
  for (std::size_t i = 1; i < reps; ++i)
    out.append(fill);
  out.append(fill.substr(0, fill.size() - over));
}

void OutputItem::apply(std::string& out, const std::string_view* columnText) {
  if (!columnText) {
    out.append(fillText);
    return;
  }
  std::string_view value = *columnText;
  if (expression) {
    replaceAll(value, scratch_);
    value = scratch_;
  }
  if (fillWidth > 0)
    AppendFilled(out, value, fillText, fillWidth, preFill);
  else
    out.append(value);
}

} // namespace trellion
