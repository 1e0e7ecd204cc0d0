// The case rule of a column's search in the output-format notation: a 'C' after the third TAB.
#include "engine/format.h"

#include <gtest/gtest.h>

#include <random>

using namespace trellion;

namespace {
std::string format(const std::string& fmt, const std::string& line) {
  OutputItems items;
  ParseOutputFormat(items, fmt);
  LineRecord record;
  SplitColumns(line, kQuote, ',', record);
  std::string out;
  FormatLine(out, items, record, "\n");
  return out;
}
} // namespace

TEST(OutputFormatCase, TheMarkMakesTheSearchCaseSensitive) {
  struct Case {
    const char* format;
    const char* line;
    const char* out;
  } cases[] = {
      {"<<1\tab\tX\t>>", "ab-AB", "X-X\n"},   // no mark: ignoring case, as always
      {"<<1\tab\tX\tC>>", "ab-AB", "X-AB\n"}, // the mark
      {"<<1W8F.\tab\tX\tC>>,<<2>>", "ab-AB,c", "X-AB....,c\n"},
      {"<<1\tab\tX\tc>>", "ab-AB", "X-X\n"}, // only a capital C is the mark
      {"<<1\tab\tX\tx>>", "ab-AB", "X-X\n"}, // other text there is passed over, as before
      {"<<1\tab\tX>>", "ab-AB", "ab-AB\n"},  // no third TAB: no search at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(format(c.format, c.line), c.out) << c.format;
}

// Old formats read exactly as before and come back unchanged; so do formats with the mark.
TEST(OutputFormatCase, ReadsAndWritesBackTheSameText) {
  struct Case {
    const char* text;
    int caseSensitive;
  } cases[] = {
      {"<<1\tab\tX\t>>", 0},
      {"<<2W-5F0\t+[0-9]\t#\t>>;<<1>>", 0},
      {"<<1\tab\tX\tC>>", 1},
      {"x<<3W4F*\t(ab|cd)\t%1>\tC>>y<<1\tq\t\tC>>", 1},
  };
  for (const Case& c : cases) {
    OutputItems items;
    ParseOutputFormat(items, c.text);
    EXPECT_EQ(GetOutputFormat(items), c.text);
    bool any = false;
    for (const auto& item : items)
      any = any || item->caseSensitive;
    EXPECT_EQ(any, c.caseSensitive != 0) << c.text;
  }
}

// Random items with either case rule survive writing and reading.
TEST(OutputFormatCase, RoundTripsRandomItems) {
  std::mt19937 rng(2718);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string alphabet = "abcXYZ019 ,;.-_*?+[]()|$^\\%C";
  auto text = [&](int maxLen) {
    std::string s;
    for (int i = pick(maxLen + 1); i > 0; --i)
      s += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
    return s;
  };
  for (int round = 0; round < 1000; ++round) {
    OutputItems written;
    std::string textWritten;
    for (int n = 1 + pick(4); n > 0; --n) {
      OutputItem item(pick(20), pick(3) == 0 ? pick(9) : 0, "*");
      item.searchText = "x" + text(5);
      item.replaceText = text(5);
      item.caseSensitive = pick(2);
      textWritten += GetItemSpec(item);
    }
    OutputItems items;
    ParseOutputFormat(items, textWritten);
    EXPECT_EQ(GetOutputFormat(items), textWritten);
  }
}
