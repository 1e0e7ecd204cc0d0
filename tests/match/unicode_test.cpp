// The pattern language on UTF-8 values: characters, not bytes. Values that are not valid UTF-8
// keep the byte behaviour (differential_test.cpp checks that against the reference matcher).
#include "match/search_replace.h"
#include "match/unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using trellion::SearchExpression;
using trellion::SearchReplace;

namespace {

std::string replaceAll(const std::string& search, const std::string& replace, const std::string& value) {
  SearchReplace sr;
  sr.searchText = search;
  sr.replaceText = replace;
  sr.expression = std::make_unique<SearchExpression>(search, replace);
  std::string out = "stale";
  sr.replaceAll(value, out);
  return out;
}

struct Case {
  const char* search;
  const char* replace;
  const char* value;
  const char* result;
};

TEST(Unicode, ItemsOnCharacters) {
  const Case cases[] = {
      // Upper and lower case by Unicode's simple mappings.
      {"+[a-zé]", "%1>", "Zoë André", "ZOë ANDRÉ"}, // ë is not in the class
      {"+[a-zà-ÿ]", "%1>", "Zoë André", "ZOË ANDRÉ"},
      {"+[a-zà-ÿ]", "%1<", "ZOË ANDRÉ", "zoë andré"},
      {"+[α-ω]", "%1>", "Αθήνα", "ΑΘήΝΑ"}, // ή lies outside α-ω
      {"+[α-ωά-ώ]", "%1>", "Αθήνα", "ΑΘΉΝΑ"},
      {"*", "%1>", "straße ﬁx ı", "STRAßE ﬁX I"}, // ß and ﬁ have no one-character upper case
      {"+[a-zß]", "%1>", "Straße", "STRAßE"},
      // Case-insensitive comparison by simple case folding: literals and classes.
      {"é", "e", "É é", "e e"},
      {"andré", "X", "ANDRÉ andré", "X X"},
      {"+[à-ÿ]", "_", "ÀÉÎ àéî", "_ _"},
      {"σ", "s", "Σσς", "sss"}, // final sigma folds to σ
      {"(straße|rue)", "X", "STRAßE Rue", "X X"},
      // ? and a class take one character, whatever its length in bytes.
      {"?", "[%1]", "é東", "[é][東]"},
      {"+2", "[%1]", "東京都", "[東京]都"},
      {"?[東京]", "X", "東京都", "XX都"},
      {"+3[0-9]", "#", "١٢٣ 123", "١٢٣ #"},
      {"a?b", "X", "aéb aéeb", "X aéeb"},
      // Counters and fills keep counting what they counted.
      {"+[0-9]", "%1>", "é7 ü08 x", "é8 ü9 x"},
      {"+[0-9]", "%1>", "é07 ü8", "é08 ü09"},
      // Line breaks and exclusions around non-ASCII characters.
      {"^é", "X", "é\né", "X\nX"},
      {"é$", "X", "aé\nbé", "aX\nbX"},
      {"é![0-9]", "X", "é1 éx", "é1 Xx"},
      // CJK and Greek literals.
      {"東京", "Tokyo", "東京都", "Tokyo都"},
      {"ΑΘΉΝΑ", "Athens", "αθήνα", "Athens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("search \"") + c.search + "\" replace \"" + c.replace + "\" value \"" + c.value +
                 "\"");
    EXPECT_EQ(replaceAll(c.search, c.replace, c.value), c.result);
  }
}

// ASCII is valid UTF-8 too: a pattern character that folds into ASCII finds its partners in an
// ASCII value as in any other, and the case rule of the search still holds.
TEST(Unicode, PatternsFoldingIntoAsciiMatchAsciiValues) {
  const Case cases[] = {
      {"ſ", "_", "Mississippi", "Mi__i__ippi"},
      {"ſ", "_", "Mississippi·", "Mi__i__ippi·"},
      {"\xe2\x84\xaa", "k", "Kilo kilo", "kilo kilo"}, // the Kelvin sign
      {"+[ı-ſ]", "_", "sun SUN", "_un _UN"},
      {"+2[ſ]", "%1>", "mississippi", "miSSiSSippi"},
      {"(ſh|x)", "X", "SHIP", "XIP"},
      // Patterns that reach no ASCII character find nothing there, as before.
      {"é", "_", "Mississippi", ""},
      {"+[à-ÿ]", "_", "Mississippi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("search \"") + c.search + "\" value \"" + c.value + "\"");
    EXPECT_EQ(replaceAll(c.search, c.replace, c.value), c.result);
  }
  SearchReplace sensitive;
  sensitive.searchText = "ſ";
  sensitive.replaceText = "_";
  sensitive.expression =
      std::make_unique<SearchExpression>("ſ", "_", SearchExpression::Syntax::CaseSensitivePattern);
  std::string out;
  sensitive.replaceAll("Mississippi", out);
  EXPECT_EQ(out, "");
}

// A value that is not valid UTF-8 is searched byte by byte: nothing the pattern did not ask for
// changes, and a one-byte wildcard may take half of what would have been a character.
TEST(Unicode, InvalidUtf8StaysBytes) {
  const Case cases[] = {
      {"?", "[%1]", "\xff\xc3\xa9", "[\xff][\xc3][\xa9]"},
      {"+[a-z]", "%1>", "\xffzo\xc3\xab", "\xffZO\xc3\xab"},
      {"\xc3\xa9", "e", "\xff\xc3\xa9 \xc3\x89",
       "\xff"
       "e \xc3\x89"},                    // no case folding beyond ASCII
      {"\xe9", "e", "\xe9t\xe9", "ete"}, // Latin-1 bytes compare as bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("search \"") + c.search + "\" value \"" + c.value + "\"");
    EXPECT_EQ(replaceAll(c.search, c.replace, c.value), c.result);
  }
}

TEST(Unicode, SearchReportsBytes) {
  SearchExpression e("+[0-9]", "");
  std::string text = "été 42";
  int end = e.search(text, static_cast<int>(text.size()), 0);
  EXPECT_EQ(end, static_cast<int>(text.size()));
  EXPECT_EQ(e.matchStart(), 6);
  EXPECT_EQ(e.matchedText(), "42");
}

bool validUtf8(std::string_view text) {
  std::u32string characters;
  std::vector<int> offsets;
  for (unsigned char c : text)
    if (c >= 0x80)
      return trellion::DecodeNonAsciiUtf8(text, characters, offsets);
  return true;
}

// Valid value, pattern and replacement never give invalid UTF-8.
TEST(Unicode, ValidInValidOut) {
  std::mt19937 rng(28);
  const std::vector<std::string> textParts = {"a", "A", "é", "É", "ß",  "東", "Σ",
                                              "ς", "ı", "ﬁ", "1", "\n", " ",  "k"};
  const std::vector<std::string> patternParts = {"?",       "*",     "+",      "+2", "[a-zé]", "[à-ÿ]",
                                                 "[東-京]", "(é|ß)", "é",      "Σ",  "$",      "^",
                                                 "!",       "[]",    "+[0-9]", "a",  "K"};
  const std::vector<std::string> replaceParts = {"%1", "%1>", "%1<", "%2>", "%2<", "é", "x", "%1>5>"};
  auto pick = [&](const std::vector<std::string>& parts, int most) {
    std::string s;
    for (int n = static_cast<int>(rng() % static_cast<unsigned>(most + 1)); n > 0; --n)
      s += parts[rng() % parts.size()];
    return s;
  };
  for (int i = 0; i < 4000; ++i) {
    std::string pattern = pick(patternParts, 4);
    std::string replace = pick(replaceParts, 3);
    std::string value = pick(textParts, 30);
    SCOPED_TRACE("pattern \"" + pattern + "\" replace \"" + replace + "\" value \"" + value + "\"");
    SearchReplace sr;
    sr.searchText = pattern;
    sr.replaceText = replace;
    sr.expression = std::make_unique<SearchExpression>(pattern, replace);
    if (sr.expression->failed())
      continue;
    std::string out;
    sr.replaceAll(value, out);
    ASSERT_TRUE(validUtf8(out)) << out;
  }
}

} // namespace
