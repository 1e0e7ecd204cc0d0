/*
 * Checks SearchExpression through SearchReplace by comparing replaceAll output and match counts
 * against expected strings. A table runs several values through one expression, so counter state
 * carries from one value to the next. The remaining tests cover match counts and pass-through when
 * the search text is empty or has no expression, items past nine addressed by letter, a length
 * limit on end-of-value matching, and the byte positions and line counts that search reports. The
 * last test covers whole-name matching in wildcard syntax.
 */
#include "match/search_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using trellion::SearchExpression;
using trellion::SearchReplace;

namespace {

// Sets searchText, replaceText and the compiled expression together. The CountsMatches test shows
// that a SearchReplace with only searchText set passes values through unchanged, so any test that
// expects matching must also build the expression.
SearchReplace make(const std::string& search, const std::string& replace) {
  SearchReplace sr;
  sr.searchText = search;
  sr.replaceText = replace;
  sr.expression = std::make_unique<SearchExpression>(search, replace);
  return sr;
}

struct ReplaceCase {
  const char* search;
  const char* replace;
  // Every value goes through the same SearchReplace, so a counter keeps running from one value to
  // the next. For example, "*[0-9]" with "%1>" turns "x07" into "x08", then turns "y3" into "y09":
  // the count goes on from 8 and keeps the width of two digits.
  std::vector<std::string> values; // replaced one after another with the same expression
  // results[i] belongs to values[i]. An empty string is what a value with no match gives, as "q"
  // on "abc" shows, not the unchanged value.
  std::vector<std::string> results;
};

TEST(ReplaceAll, Table) {
  const ReplaceCase cases[] = {
      // Examples of the pattern language.
      {"+[0-9]", "(%1)", {"ab123cd45"}, {"ab(123)cd(45)"}},
      {"*[0-9]", "%1>", {"x07", "y3"}, {"x08", "y09"}},
      {"+[a-z]", "%1>", {"abc"}, {"ABC"}},
      {"(cat|dog)", "pet", {"dog and cat"}, {"pet and pet"}},
      {"q", "x", {"abc"}, {""}},
      {"+[0-9]", "5% of %1", {"a12"}, {"a5% of %1"}},
      {"+[0-9]", "5\\% of %1", {"a12"}, {"a5% of 12"}},
      {"^abc", "X", {"abc\nabc"}, {"X\nX"}},
      {"abc$", "X", {"xabc"}, {"xX"}},
      {"abc![0-9]", "X", {"abc5 abcx"}, {"abc5 Xx"}},
      {"abc!(def)ghi", "X", {"abcghi", "abcdefghi", "abcxyzghi"}, {"X", "", ""}},
      {"+[0-9]", "#", {"a1b22", "abc"}, {"a#b#", ""}},
      // Case folding: the pattern and the text are compared upper-cased.
      {"AbC", "x", {"zabcZABCz"}, {"zxZxz"}},
      {"+[a-c]", "<%1<>", {"xAbCx"}, {"x<abc>x"}},
      {"\xe9t\xe9", "x", {"\xe9t\xe9 \xc9T\xc9"}, {"x \xc9T\xc9"}}, // C locale: bytes >= 0x80 as is
      // Leading line breaks: `^` matches at the value's start only, `$` never does.
      {"^abc", "X", {"xabc", "x\nabc", "abc\n\nabc\r\nabc"}, {"", "x\nX", "X\n\nX\r\nX"}},
      {"$abc", "X", {"abc", "x\nabc"}, {"", "x\nX"}},
      {"^a", "X", {"a\na\nba"}, {"X\nX\nba"}},
      {"^", "X", {"a\nb"}, {"a\nXb"}},
      // Trailing line breaks stay out of the match and match the value's end.
      {"abc$", "X", {"abc\nabcd", "abc\r\nx"}, {"X\nabcd", "X\r\nx"}},
      {"b$c", "X", {"ab\r\ncd", "ab\n\n\ncd"}, {"aXd", ""}},
      // Runs, counts and groups.
      {"a*b", "X", {"a12b3b", "ab"}, {"X3b", "X"}},
      {"+3[0-9]", "<%1]", {"12 1234 123"}, {"12 <123]4 <123]"}},
      {"+3[0-9]", "<%1>", {"12 1234 123"}, {"12 <1244 <125"}}, // %1> on digits is a counter
      {"+2-3[a]", "X", {"a aa aaaa"}, {"a X Xa"}},
      {"x+2(ab)", "Y", {"xab xabab xababab"}, {"xab Y Yab"}},
      {"+2(ab)x", "Y", {"abx ababx abababx"}, {"abx Y abY"}}, // before x: the last 2 only
      {"(a|ab)", "X", {"ab"}, {"Xb"}},
      {"a*(bc)", "X", {"abcbcx"}, {"Xx"}},
      {"?[xy]?", "<%1%2]", {"axb y"}, {"a<xb] y"}},
      {"[\\t]", "_", {"a\tb"}, {"a_b"}},
      {"x*[a]!(y)", "X", {"xaa", "xaay"}, {"X", ""}},
      // Counters: explicit start values, padding, counting down, running across values.
      {"+[0-9]", "n%1>100>", {"a1 b9", "c"}, {"an101 bn102", ""}},
      {"+[0-9]", "%1<050<", {"a1 b2", "3"}, {"a049 b048", "047"}},
      {"+[0-9]", "%1>100", {"a5"}, {"a6100"}},
      {"+[-0-9]", "%1<", {"-3"}, {"-4"}},
      {"+[0-9]", "%1>", {"0099"}, {"0100"}},
      // References beyond the last counted item give nothing; escapes work in replacements.
      {"a+[0-9]", "[%2]\\t", {"a1"}, {"[]\t"}},
      {"+[a-z]", "%:", {"abc"}, {""}},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(std::string("search \"") + c.search + "\" replace \"" + c.replace + "\"");
    SearchReplace sr = make(c.search, c.replace);
    // Stops at the first pattern that fails to compile, because its remaining rows could not show
    // anything about replacement.
    ASSERT_FALSE(sr.expression->failed());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // The output is seeded with "stale", so every row, including the ones that expect "", proves
      // that replaceAll overwrites the output instead of appending to it or leaving it.
      std::string out = "stale";
      sr.replaceAll(c.values[i], out);
      EXPECT_EQ(out, c.results[i]) << "value \"" << c.values[i] << "\"";
    }
  }
}

TEST(ReplaceAll, CountsMatches) {
  std::string out;
  // The return value counts the matches replaced: "1a22b333" holds three runs of digits, so the
  // result is 3.
  EXPECT_EQ(make("+[0-9]", "#").replaceAll("1a22b333", out), 3);
  EXPECT_EQ(make("+[0-9]", "#").replaceAll("abc", out), 0);
  // A value with no match leaves the output empty, not a copy of the value.
  EXPECT_EQ(out, "");
  SearchReplace none;
  // With no search text and no expression, the value is copied through and counted as one.
  EXPECT_EQ(none.replaceAll("keep", out), 1) << "an empty search text passes the value through";
  EXPECT_EQ(out, "keep");
  SearchReplace broken;
  // Only searchText is set and no expression is built, so replaceAll has nothing to match with.
  broken.searchText = "abc[";
  EXPECT_EQ(broken.replaceAll("abc[", out), 0);
  EXPECT_EQ(out, "abc[") << "a search text that did not compile leaves the value alone";
}

TEST(ReplaceAll, SeventeenthItemByLetter) {
  std::string pattern;
  for (int i = 0; i < 17; ++i)
    pattern += "?[" + std::string(1, static_cast<char>('a' + i)) + "]";
  std::string text = "abcdefghijklmnopq";
  std::string out;
  make(pattern, "%A%9%1").replaceAll(text, out);
  // %1 gives 'a' and %9 gives 'i', the first and ninth items. %A is expected to give 'q', the
  // seventeenth item.
  EXPECT_EQ(out, "qia");
}

TEST(ReplaceAll, TrailingBreakOnlyInShortValues) {
  std::string longValue(40000, 'x');
  longValue += "abc";
  std::string out;
  // The same "abc$" matches at the end of the short value "xabc" in the table. At 40003 bytes it
  // finds nothing unless a line break follows.
  EXPECT_EQ(make("abc$", "X").replaceAll(longValue, out), 0);
  EXPECT_EQ(make("abc$", "X").replaceAll(longValue + "\n", out), 1);
}

TEST(Search, ReportsMatchAndLines) {
  SearchExpression e("b+[0-9]", "");
  int lineStart = -1;
  int lineCount = 0;
  std::string text = "a\nxx\nb12\nb3";
  // In "a\nxx\nb12\nb3" the match "b12" runs over bytes 5 to 8. Two line breaks come before it,
  // and the last of them is at byte 4, which becomes lineStart.
  int end = e.search(text, static_cast<int>(text.size()), 0, lineStart, lineCount);
  EXPECT_EQ(end, 8);
  EXPECT_EQ(e.matchedText(), "b12");
  EXPECT_EQ(e.matchStart(), 5);
  EXPECT_EQ(lineCount, 2);
  EXPECT_EQ(lineStart, 4);
  // Lines already counted up to lineStart are not counted again.
  end = e.search(std::string_view(text).substr(8), static_cast<int>(text.size()), 8, lineStart, lineCount);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(lineCount, 3);
  EXPECT_EQ(lineStart, 8);
}

TEST(Search, WildcardNameMatches) {
  auto whole = [](const char* mask, const char* name) {
    SearchExpression e(mask, "", SearchExpression::Syntax::Wildcard);
    std::string n = name;
    // A name counts as a whole match only if the first match starts at 0 and ends at the name's
    // length.
    return e.search(n, static_cast<int>(n.size()), 0) == static_cast<int>(n.size()) && e.matchStart() == 0;
  };
  EXPECT_TRUE(whole("*.TXT", "A.TXT"));
  EXPECT_TRUE(whole("*.*", "README."));
  EXPECT_TRUE(whole("A?C", "ABC"));
  // In wildcard syntax brackets are literal characters, not a class.
  EXPECT_TRUE(whole("[X]", "[X]"));
  EXPECT_FALSE(whole("*.TXT", "A.TXT.TXT")) << "the first match ends before the name's end";
  EXPECT_FALSE(whole("A?C", "AC"));
  EXPECT_FALSE(whole("*.txt", "A.TXT")) << "file names compare case-sensitively";
  EXPECT_FALSE(whole("a?c", "AbC"));
}

} // namespace
