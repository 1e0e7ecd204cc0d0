// The matcher against the reference matcher (tests/support/reference_match) on the same pattern,
// replacement and value: match positions, matched texts, line counts and replacements must agree
// whenever the value is ASCII or not valid UTF-8 (on valid UTF-8 the matcher works on characters).
// Input: search text LF replacement text LF value (the rest).
#include "fuzz/fuzz_input.h"
#include "match/search_replace.h"
#include "match/unicode.h"
#include "support/reference_match/search_replace.h"

#include <memory>
#include <string>

using trellion::fuzz::FuzzInput;
namespace ref = trellion::reference;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  std::string_view search = in.field(), replace = in.field();
  std::string_view value = in.rest();
  std::u32string characters;
  std::vector<int> offsets;
  if (trellion::DecodeNonAsciiUtf8(value, characters, offsets))
    return 0; // searched by character: the reference has nothing to say (see fuzz_pattern)

  trellion::SearchReplace sr;
  sr.searchText = std::string(search);
  sr.replaceText = std::string(replace);
  sr.expression = std::make_unique<trellion::SearchExpression>(search, replace);
  ref::SearchReplace rr;
  rr.searchText = sr.searchText;
  rr.replaceText = sr.replaceText;
  rr.expression = std::make_unique<ref::SearchExpression>(search, replace);
  FUZZ_CHECK(sr.expression->failed() == rr.expression->failed());
  // A pattern that folds into ASCII searches ASCII values by character too.
  if (rr.expression->failed() || sr.expression->searchesAsciiByCharacter())
    return 0;
  // Twice: running counters must run on alike.
  for (int round = 0; round < 2; ++round) {
    std::string got, want;
    FUZZ_CHECK(sr.replaceAll(value, got) == rr.replaceAll(value, want));
    FUZZ_CHECK(got == want);
  }

  const auto length = static_cast<int>(value.size());
  for (auto syntax :
       {trellion::SearchExpression::Syntax::Pattern, trellion::SearchExpression::Syntax::Wildcard}) {
    trellion::SearchExpression e(search, replace, syntax);
    ref::SearchExpression r(search, replace, static_cast<ref::SearchExpression::Syntax>(syntax));
    int lineStart = -1, lineCount = 0, refLineStart = -1, refLineCount = 0;
    for (int pos = 0; pos < length;) {
      if (trellion::DecodeNonAsciiUtf8(value.substr(pos), characters, offsets))
        break; // a suffix that is UTF-8 is searched by character
      int got = e.search(value.substr(pos), length, pos, lineStart, lineCount);
      int want = r.search(value.substr(pos), length, pos, refLineStart, refLineCount);
      FUZZ_CHECK(got == want);
      FUZZ_CHECK(lineStart == refLineStart && lineCount == refLineCount);
      if (got < 0)
        break;
      FUZZ_CHECK(e.matchStart() == r.matchStart());
      FUZZ_CHECK(e.matchedText() == r.matchedText());
      FUZZ_CHECK(e.replacement() == r.replacement());
      pos += std::max(got, 1);
    }
  }
  return 0;
}
