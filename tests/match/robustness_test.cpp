// Patterns come from users and scripts: any text must compile and search without crashing,
// hanging or reporting a match outside the value.
#include "match/search_replace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using trellion::SearchExpression;
using trellion::SearchReplace;

namespace {

std::string randomText(std::mt19937& rng, std::string_view alphabet, int maxLength) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string s;
  for (int n = length(rng); n > 0; --n)
    s += alphabet[pick(rng)];
  return s;
}

// Every match reported lies inside the value and its matched text is the value's text there.
void checkSearch(SearchExpression& e, const std::string& text) {
  int lineStart = -1;
  int lineCount = 0;
  int pos = 0;
  const int length = static_cast<int>(text.size());
  while (pos < length) {
    int r = e.search(std::string_view(text).substr(pos), length, pos, lineStart, lineCount);
    if (r < 0)
      return;
    ASSERT_LE(r, length - pos);
    int start = r - e.matchedLength();
    ASSERT_GE(start, 0);
    ASSERT_EQ(text.substr(pos + start, e.matchedLength()), e.matchedText());
    ASSERT_LE(lineCount, length);
    pos += std::max(r, 1);
  }
}

TEST(Robustness, RandomPatternsAndTexts) {
  std::mt19937 rng(20261212);
  const std::string_view patternAlphabet = "ab?*+!$^[]()|-\\0x9%<>";
  const std::string_view textAlphabet = "abAB\r\n0-9x([|\\\xe9";
  for (int i = 0; i < 20000; ++i) {
    std::string pattern = randomText(rng, patternAlphabet, 12);
    std::string replace = randomText(rng, patternAlphabet, 8);
    std::string text = randomText(rng, textAlphabet, 40);
    SCOPED_TRACE("pattern \"" + pattern + "\" replace \"" + replace + "\" text \"" + text + "\"");
    SearchReplace sr;
    sr.searchText = pattern;
    sr.replaceText = replace;
    sr.expression = std::make_unique<SearchExpression>(pattern, replace);
    if (sr.expression->failed())
      continue;
    checkSearch(*sr.expression, text);
    std::string out;
    EXPECT_GE(sr.replaceAll(text, out), 0);
    SearchExpression mask(pattern, "", SearchExpression::Syntax::Wildcard);
    checkSearch(mask, text);
  }
}

// Shapes that make a placing matcher slow: long runs of quantifiers, large and nested counts,
// many alternatives, a long pattern. They must finish (speed is measured separately).
TEST(Robustness, PathologicalShapes) {
  std::string as(3000, 'a');
  std::string mixed;
  for (int i = 0; i < 1000; ++i)
    mixed += "ab\n";
  std::string manyAlternatives = "(";
  for (int i = 0; i < 500; ++i)
    manyAlternatives += std::to_string(i) + "x|";
  manyAlternatives += "zz)";
  const std::string patterns[] = {
      std::string(200, '*') + "b",
      std::string(200, '+') + "b",
      "+3000[a]b",
      "+2999-3000(a)b",
      "+100(a)+100(a)+100(a)c",
      "*[a]*[a]*[a]*[a]*[a]*[a]b",
      "a!(a)",
      "^*a$",
      "+(ab)!(ab)c",
      manyAlternatives,
      std::string(5000, 'a') + "b",
      "()",
      "*()",
      "+()",
      "(|)",
  };
  for (const std::string& p : patterns)
    for (const std::string* value : {&as, &mixed}) {
      SCOPED_TRACE(p.substr(0, 40));
      SearchReplace sr;
      sr.searchText = p;
      sr.expression = std::make_unique<SearchExpression>(p, "<%1>");
      std::string out;
      sr.replaceAll(*value, out);
      checkSearch(*sr.expression, *value);
    }
}

// Items whose placed neighbours lie thousands of items away along the chain.
TEST(Robustness, FarNeighbours) {
  std::string pattern = "b" + std::string(5000, '*') + "c" + std::string(5000, '?') + "d";
  SearchExpression e(pattern, "");
  std::string text = "xxbyyyc" + std::string(5000, 'z') + "dd";
  EXPECT_EQ(e.search(text, static_cast<int>(text.size()), 0), static_cast<int>(text.size()) - 1);
  EXPECT_EQ(e.matchStart(), 2);
  std::string shortText = "xxbyyyc" + std::string(4999, 'z') + "dd";
  EXPECT_EQ(e.search(shortText, static_cast<int>(shortText.size()), 0), -1);
}

TEST(Robustness, VeryLongPatternChain) {
  std::string pattern;
  for (int i = 0; i < 100000; ++i)
    pattern += "a?";
  SearchExpression e(pattern, "");
  EXPECT_FALSE(e.failed());
  std::string text(2000, 'a');
  EXPECT_EQ(e.search(text, 2000, 0), -1);
}

} // namespace
