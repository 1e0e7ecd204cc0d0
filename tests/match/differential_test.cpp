// The matcher against the reference matcher (tests/support/reference_match): on random patterns,
// replacements and texts both must report the same matches, matched texts, line counts and
// replacements, counters running on across values included, whenever the text is ASCII or not
// valid UTF-8 (valid UTF-8 with other characters is searched by character: unicode_test.cpp).
#include "match/search_replace.h"
#include "match/unicode.h"
#include "support/reference_match/search_replace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

namespace ref = trellion::reference;

// Text that the matcher searches by character, where the reference has nothing to say (ASCII
// text too, for the patterns of PatternsFoldingIntoAsciiOnAsciiTexts: none of the others).
bool searchedByCharacter(std::string_view text) {
  std::u32string characters;
  std::vector<int> offsets;
  return trellion::DecodeNonAsciiUtf8(text, characters, offsets);
}

std::string randomText(std::mt19937& rng, std::string_view alphabet, int maxLength) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s;
  for (int n = length(rng); n > 0; --n)
    s += alphabet[pick(rng)];
  return s;
}

// Pieces patterns are made of: sets, groups, counts, exclusions, line breaks, wildcards, escapes.
std::string randomPattern(std::mt19937& rng, int pieces) {
  static const char* parts[] = {
      "a",    "b",      "ab",      "A",     "x",    "?",     "*",           "+",
      "!",    "$",      "^",       "[a-c]", "[ab]", "[0-9]", "[-0-9]",      "[\\r\\n]",
      "[]",   "(ab|a)", "(b|ba|)", "(a)",   "+2",   "+3+",   "+2-4",        "+-2",
      "+0",   "+1-1",   "\\*",     "\\(",   "\\t",  "\xe9",  "[\xe0-\xff]", "(\xc3\xa9|e)",
      "[a-]", "|",      ")",       "-",     "%",    "*[a]",  "+[b]",        "+2(ab)",
  };
  std::uniform_int_distribution<std::size_t> pick(0, std::size(parts) - 1);
  std::uniform_int_distribution<int> count(1, pieces);
  std::string s;
  for (int n = count(rng); n > 0; --n)
    s += parts[pick(rng)];
  return s;
}

std::string randomReplacement(std::mt19937& rng) {
  static const char* parts[] = {"x",     "%1",      "%2",  "%3", "%1>", "%1<", "%2>",
                                "%1>7>", "%1<010<", "\\%", "-",  "%:",  "<"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(parts) - 1);
  std::uniform_int_distribution<int> count(0, 3);
  std::string s;
  for (int n = count(rng); n > 0; --n)
    s += parts[pick(rng)];
  return s;
}

// Every search of `text` from each match's end on: the same results from both.
void compareSearches(trellion::SearchExpression& e, ref::SearchExpression& r, const std::string& text) {
  int lineStart = -1, lineCount = 0, refLineStart = -1, refLineCount = 0;
  const int length = static_cast<int>(text.size());
  for (int pos = 0; pos < length;) {
    std::string_view rest = std::string_view(text).substr(pos);
    if (searchedByCharacter(rest))
      return;
    int got = e.search(rest, length, pos, lineStart, lineCount);
    int want = r.search(rest, length, pos, refLineStart, refLineCount);
    ASSERT_EQ(got, want) << "search from " << pos;
    ASSERT_EQ(lineStart, refLineStart) << "search from " << pos;
    ASSERT_EQ(lineCount, refLineCount) << "search from " << pos;
    if (got < 0)
      return;
    ASSERT_EQ(e.matchStart(), r.matchStart()) << "search from " << pos;
    ASSERT_EQ(e.matchedText(), r.matchedText()) << "search from " << pos;
    ASSERT_EQ(e.replacement(), r.replacement()) << "search from " << pos;
    pos += std::max(got, 1);
  }
}

void compareReplaceAll(const std::string& pattern, const std::string& replacement,
                       const std::vector<std::string>& values) {
  trellion::SearchReplace sr;
  sr.searchText = pattern;
  sr.replaceText = replacement;
  sr.expression = std::make_unique<trellion::SearchExpression>(pattern, replacement);
  ref::SearchReplace rr;
  rr.searchText = pattern;
  rr.replaceText = replacement;
  rr.expression = std::make_unique<ref::SearchExpression>(pattern, replacement);
  ASSERT_EQ(sr.expression->failed(), rr.expression->failed());
  if (rr.expression->failed())
    return;
  for (const std::string& value : values) {
    if (searchedByCharacter(value))
      continue;
    std::string got, want;
    int n = sr.replaceAll(value, got);
    int m = rr.replaceAll(value, want);
    ASSERT_EQ(n, m) << "value \"" << value << "\"";
    ASSERT_EQ(got, want) << "value \"" << value << "\"";
  }
  trellion::SearchExpression e(pattern, replacement);
  ref::SearchExpression r(pattern, replacement);
  for (const std::string& value : values)
    compareSearches(e, r, value);
  trellion::SearchExpression mask(pattern, "", trellion::SearchExpression::Syntax::Wildcard);
  ref::SearchExpression refMask(pattern, "", ref::SearchExpression::Syntax::Wildcard);
  for (const std::string& value : values)
    compareSearches(mask, refMask, value);
}

TEST(Differential, RandomPatternsOnShortTexts) {
  std::mt19937 rng(20261213);
  const std::string_view textAlphabet = "aabbAB\r\n0129-x([|\\\xe9\xc3\xa9\xff ";
  for (int i = 0; i < 6000; ++i) {
    std::string pattern = randomPattern(rng, 5);
    std::string replacement = randomReplacement(rng);
    std::vector<std::string> values;
    for (int v = 0; v < 3; ++v)
      values.push_back(randomText(rng, textAlphabet, 40));
    SCOPED_TRACE("pattern \"" + pattern + "\" replacement \"" + replacement + "\"");
    compareReplaceAll(pattern, replacement, values);
    if (HasFatalFailure())
      return;
  }
}

// Longer texts over a small alphabet: many failed attempts, long runs, windows that slide.
TEST(Differential, RandomPatternsOnLongRuns) {
  std::mt19937 rng(7);
  const std::string_view textAlphabets[] = {"aaaaaaab", "ab", "aab\n", "a0b1\r\n", "ba"};
  for (int i = 0; i < 1500; ++i) {
    std::string pattern = randomPattern(rng, 4);
    std::string replacement = randomReplacement(rng);
    std::string_view alphabet = textAlphabets[i % std::size(textAlphabets)];
    std::vector<std::string> values = {randomText(rng, alphabet, 400), randomText(rng, alphabet, 400)};
    values.push_back(std::string(300, 'a') + "b" + std::string(200, 'a'));
    SCOPED_TRACE("pattern \"" + pattern + "\" replacement \"" + replacement + "\"");
    compareReplaceAll(pattern, replacement, values);
    if (HasFatalFailure())
      return;
  }
}

// A pattern holding characters that fold into ASCII (the long s, the Kelvin sign) searches an
// ASCII value by characters; there it finds exactly what the same pattern with their ASCII forms
// finds by bytes, and the reference says what that is.
TEST(Differential, PatternsFoldingIntoAsciiOnAsciiTexts) {
  struct Part {
    const char* folding; // with characters that fold into ASCII
    const char* ascii;   // the same with their ASCII forms
  };
  static const Part parts[] = {
      {"\xc5\xbf", "s"},
      {"\xe2\x84\xaa", "k"},
      {"[\xc5\xbfx]", "[sx]"},
      {"+[k\xc5\xbf]", "+[ks]"},
      {"(\xc5\xbf" "a|b)", "(sa|b)"},
      {"+2[\xc5\xbf]", "+2[s]"},
      {"a", "a"},
      {"?", "?"},
      {"*", "*"},
      {"+", "+"},
      {"[a-c]", "[a-c]"},
      {"$", "$"},
      {"^", "^"},
      {"!", "!"},
      {"\xe9", "\xe9"},
      {"+3+", "+3+"},
  };
  std::mt19937 rng(36);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(parts) - 1);
  std::uniform_int_distribution<int> count(1, 5);
  const std::string_view textAlphabet = "ssSkKab\r\nx0 ";
  for (int i = 0; i < 3000; ++i) {
    std::string folding = "\xc5\xbf", ascii = "s"; // at least one character that folds into ASCII
    for (int n = count(rng); n > 0; --n) {
      const Part& part = parts[pick(rng)];
      folding += part.folding;
      ascii += part.ascii;
    }
    std::string replacement = randomReplacement(rng);
    SCOPED_TRACE("pattern \"" + folding + "\" replacement \"" + replacement + "\"");
    trellion::SearchReplace sr;
    sr.searchText = folding;
    sr.replaceText = replacement;
    sr.expression = std::make_unique<trellion::SearchExpression>(folding, replacement);
    ASSERT_TRUE(sr.expression->searchesAsciiByCharacter());
    ref::SearchReplace rr;
    rr.searchText = ascii;
    rr.replaceText = replacement;
    rr.expression = std::make_unique<ref::SearchExpression>(ascii, replacement);
    ASSERT_EQ(sr.expression->failed(), rr.expression->failed());
    if (rr.expression->failed())
      continue;
    for (int v = 0; v < 3; ++v) {
      std::string value = randomText(rng, textAlphabet, 40), got, want;
      ASSERT_EQ(sr.replaceAll(value, got), rr.replaceAll(value, want)) << "value \"" << value << "\"";
      ASSERT_EQ(got, want) << "value \"" << value << "\"";
    }
  }
}

// Shapes where the placement scans far: a literal found, then the rest not.
TEST(Differential, FixedShapes) {
  const char* patterns[] = {"a*b",     "a*b*c",   "*b",     "+[a]b",    "b*[a]",    "+3[a]x",
                            "a+2(ab)", "*(a)b",   "x*(a)y", "+2(aa)",   "a!(b)",    "a![a]b",
                            "^a",      "a$",      "$a",     "?a?",      "+[a]+[b]", "(a|aa)*b",
                            "*a*",     "+5[a]*b", "+3(ab)", "a+2-4[a]b"};
  std::vector<std::string> values = {std::string(3000, 'a'), std::string(2000, 'a') + "b",
                                     std::string(1500, 'a') + "\n" + std::string(1500, 'a') + "b",
                                     "x" + std::string(1000, 'a') + "y" + std::string(1000, 'a') + "x"};
  std::string periodic;
  for (int i = 0; i < 700; ++i)
    periodic += "aab";
  values.push_back(periodic);
  for (const char* p : patterns) {
    SCOPED_TRACE(p);
    compareReplaceAll(p, "<%1%2>", values);
    compareReplaceAll(p, "%1>", values);
  }
}

} // namespace
