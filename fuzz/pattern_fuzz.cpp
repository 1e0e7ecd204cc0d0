// Pattern compile, replaceAll over a value, and a column item's prepare/apply.
// Input: search text LF replacement text LF fill spec LF value (the rest).
// The fill spec is a signed width followed by the fill text, e.g. "-8 0".
#include "fuzz/fuzz_input.h"
#include "match/column_modify.h"
#include "match/search_expression.h"
#include "match/search_replace.h"
#include "match/unicode.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

using namespace trellion;
using trellion::fuzz::FuzzInput;

static bool validUtf8(std::string_view text) {
  std::u32string characters;
  std::vector<int> offsets;
  for (unsigned char c : text)
    if (c >= 0x80)
      return DecodeNonAsciiUtf8(text, characters, offsets);
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view search = in.field(), replace = in.field(), fill = in.field();
  std::string_view value = in.rest();

  SearchReplace sr;
  sr.searchText = std::string(search);
  sr.replaceText = std::string(replace);
  auto compiled = std::make_unique<SearchExpression>(search, replace);
  const bool failed = compiled->failed();
  if (!failed)
    sr.expression = std::move(compiled);
  std::string out;
  int count = sr.replaceAll(value, out);
  FUZZ_CHECK(count >= 0);
  if (count == 0 && !sr.searchText.empty() && sr.expression)
    FUZZ_CHECK(out.empty());
  if (!sr.expression)
    FUZZ_CHECK(out == value);
  // Valid UTF-8 in, valid UTF-8 out: a search never cuts a character.
  const bool utf8 = validUtf8(search) && validUtf8(replace) && validUtf8(value);
  if (utf8)
    FUZZ_CHECK(validUtf8(out));
  // A second run over the same value gives the same count (counters aside, the search is pure).
  std::string again;
  FUZZ_CHECK(sr.replaceAll(value, again) == count);

  int width = 0;
  auto parsed = std::from_chars(fill.data(), fill.data() + fill.size(), width);
  std::string_view fillText = fill.substr(parsed.ptr - fill.data());
  if (!fillText.empty() && fillText[0] == ' ')
    fillText.remove_prefix(1);
  OutputItem item(0, width, fillText);
  item.searchText = std::string(search);
  item.replaceText = std::string(replace);
  FUZZ_CHECK(item.prepare() == !failed);
  std::string line;
  item.apply(line, &value);
  if (utf8 && validUtf8(item.fillText))
    FUZZ_CHECK(validUtf8(line));
  if (item.fillWidth > 0 && !item.fillText.empty())
    FUZZ_CHECK(line.size() >= std::min<std::size_t>(item.fillWidth, OutputItem::kMaxFillWidth));
  OutputItem literal(-1, width, fillText);
  literal.apply(line, nullptr);
  return 0;
}
