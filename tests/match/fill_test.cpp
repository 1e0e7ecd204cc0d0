// Filling a value to a width: characters when the value and the fill are UTF-8, bytes otherwise.
#include "match/column_modify.h"

#include <gtest/gtest.h>

using namespace trellion;

TEST(AppendFilled, CountsUtf8CharactersAndNeverCutsOne) {
  struct Case {
    const char* value;
    const char* fill;
    int width; // negative: fill on the left
    const char* out;
  } cases[] = {
      {"ab", "xyz", 4, "abxy"},
      {"ab", "xyz", -4, "yzab"},
      {"é", ".", 3, "é.."},         // one character, not two bytes
      {"日本", "*", -4, "**日本"},  // three bytes each
      {"ab", "éü", 5, "abéüé"},     // a fill of several characters cut after a whole one
      {"ab", "éü", -5, "üéüab"},    // and before one on the left
      {"résumé", "-", 6, "résumé"}, // already six characters wide
      {"résumé", "-", 7, "résumé-"},
      {"\xff", ".", 3, "\xff.."},               // not UTF-8: bytes count one each
      {"a\xc3", "é", 4, "a\xc3é"},              // a value cut inside a character is not UTF-8 either
      {"\xed\xa0\x80", ".", 2, "\xed\xa0\x80"}, // nor is an encoded surrogate (three bytes, wide enough)
      {"\xc0\xaf", ".", 3, "\xc0\xaf."},        // nor an overlong form
      {"ab", "\xff", 3, "ab\xff"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendFilled(out, c.value, c.fill, c.width < 0 ? -c.width : c.width, c.width < 0);
    EXPECT_EQ(out, c.out) << c.value << " " << c.fill << " " << c.width;
  }
}
