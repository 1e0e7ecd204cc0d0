/*
 * Tests the output-format notation. Each case parses a format into items, splits one line into
 * columns, and formats it with a "\n" line end, so it compares one whole output line. The tables
 * cover width and fill, missing columns, stray markers, bounds on huge numbers, the item list
 * shown to the user, and round trips through GetItemSpec and GetOutputFormat. They also cover the
 * search-and-replace step and its counter, which keeps counting from line to line.
 */
#include "engine/format.h"

#include <gtest/gtest.h>
#include <random>

using namespace trellion;

namespace {
// The quote is always kQuote and the line end always "\n", so the expected texts below end in one
// newline.
std::string format(const std::string& fmt, const std::string& line, char delimiter = ',') {
  OutputItems items;
  ParseOutputFormat(items, fmt);
  LineRecord record;
  SplitColumns(line, kQuote, delimiter, record);
  std::string out;
  FormatLine(out, items, record, "\n");
  return out;
}
} // namespace

// A positive width pads on the right and a negative one on the left, e.g. "<<1W-6F0>>" on "42"
// gives "000042". A value longer than the width stays whole ("abcdef" with W3). A fill text is cut
// to the room left: "xyz" after "ab" in width 4 gives "abxy" on the right but "yzab" on the left.
TEST(FormatLine, Table) {
  struct Case {
    const char* format;
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"<<2>>,<<1>>", "a,b", "b,a\n"},   {"<<1W5F*>>", "ab", "ab***\n"},
      {"<<1W-5F*>>", "ab", "***ab\n"},   {"<<1W4Fxyz>>", "ab", "abxy\n"},
      {"<<1W-4Fxyz>>", "ab", "yzab\n"},  {"<<1W3F*>>", "abcdef", "abcdef\n"},
      {"<<1W-6F0>>", "42", "000042\n"},  {"<<1W5F>>", "ab", "ab   \n"}, // no fill text: a space
      {"<<1W5>>", "ab", "ab   \n"},                                     // no F: width read, fill a space
      {"<<1W-5>>", "ab", "ab\n"}, // negative width without F fills nothing
      {"<<1>>\t<<2>>", "a,b", "a\tb\n"}, {"a<<b", "x", "ab\n"},
      {"<<5>>", "a,b,c", "\n"},          {"", "a,b", "\n"},
      {"[<<3W4F->>]", "a,b", "[]\n"}, // a missing column contributes nothing, not even fill
      {"<<>>x<<0>>", "a", "x\n"},        {">>alone", "a", ">>alone\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format(c.format, c.line), c.out) << c.format;
  }
}

// Widths far past the limit yield exactly kMaxFillWidth characters plus the newline, and a column
// number too large to exist yields nothing. Runs of markers with no column number come out as
// literal ">>>>".
TEST(FormatLine, HugeWidthsAndNumbersStayBounded) {
  std::string out = format("<<1W2000000000F*>>", "ab");
  EXPECT_EQ(out.size(), static_cast<std::size_t>(OutputItem::kMaxFillWidth) + 1);
  EXPECT_EQ(format("<<99999999999999>>", "a"), "\n");
  EXPECT_EQ(format("<<1W-99999999999F0>>", "7").size(),
            static_cast<std::size_t>(OutputItem::kMaxFillWidth) + 1);
  EXPECT_EQ(format("<<<<<<>>>>>>", "a"), ">>>>\n");
}

// Literal items appear as their own text. Column items carry a letter, which here goes A, B in
// item order rather than following the column numbers.
TEST(OutputFormat, ItemListEntries) {
  OutputItems items;
  ParseOutputFormat(items, "<<3>>;<<1W4F0>>");
  EXPECT_EQ(ItemListEntries(items), (std::vector<std::string>{"Column 3(A)", ";", "Column 1(B)"}));
}

// Random item lists written as the program writes them must read back and write out to the same
// text. After a non-empty literal the next item is always a column, so each literal reads back as
// one item.
TEST(OutputFormat, RoundTripsWhatTheProgramWrites) {
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const std::string alphabet = "abcXYZ019 ,;.-_*?+[]()|$^\\%\"'/";
  auto text = [&](int maxLen, bool allowTab) {
    std::string s;
    for (int i = pick(maxLen + 1); i > 0; --i)
      s += (allowTab && pick(8) == 0) ? '\t' : alphabet[pick(static_cast<int>(alphabet.size()))];
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string written;
    bool lastWasLiteral = false;
    for (int n = pick(6); n > 0; --n) {
      if (!lastWasLiteral && pick(3) == 0) {
        OutputItem literal(-1, 0, text(6, true));
        written += GetItemSpec(literal);
        lastWasLiteral = !literal.fillText.empty();
        continue;
      }
      // The width is zero a third of the time and otherwise ranges from -20 to 19. The fill may be
      // empty only when the width is zero.
      int width = pick(3) == 0 ? 0 : pick(40) - 20;
      std::string fill = text(4, false);
      OutputItem item(pick(300), width, width == 0 && pick(2) ? "" : fill);
      if (pick(2)) {
        // The search text begins with the two characters backslash and t, so it is never empty.
        item.searchText = "\\t" + text(5, false);
        item.replaceText = text(5, false);
      }
      written += GetItemSpec(item);
      lastWasLiteral = false;
    }
    OutputItems items;
    ParseOutputFormat(items, written);
    EXPECT_EQ(GetOutputFormat(items), written);
  }
}

// The search runs before the fill: "abc" with no digit becomes empty and is then filled to "---".
// A search that does not compile leaves the value alone.
TEST(ColumnModification, SearchReplaceThenFill) {
  struct Case {
    const char* format;
    const char* line;
    const char* out;
  };
  const Case cases[] = {
      {"<<1\t+[0-9]\t#\t>>", "a1b22", "a#b#\n"},
      {"<<1\t+[0-9]\t#\t>>", "abc", "\n"},        // nothing found: the value becomes empty
      {"<<1W3F-\t+[0-9]\t#\t>>", "abc", "---\n"}, // replace first, then fill
      {"<<1W-6F0\t+[a-z]\t\t>>", "ab42", "000042\n"},
      {"<<1\tabc[\tX\t>>", "abc[d", "abc[d\n"}, // does not compile: passed through unchanged
      {"<<1\t\tX\t>>", "value", "value\n"},     // empty search text: no modification
  };
  for (const Case& c : cases)
    EXPECT_EQ(format(c.format, c.line), c.out) << c.format;
}

// The counter gives each match the next number across lines ("7", "x8", "9" become 101, x102,
// 103). Parsing the items again starts it over at 101.
TEST(ColumnModification, CounterRunsAcrossLinesAndRestartsWithNewItems) {
  const char* format = "<<1\t+[0-9]\t%1>100>\t>>";
  OutputItems items;
  ParseOutputFormat(items, format);
  LineRecord record;
  std::string out;
  for (const char* line : {"7", "x8", "9"}) {
    SplitColumns(line, kQuote, ',', record);
    FormatLine(out, items, record, ";");
  }
  ParseOutputFormat(items, format); // a new output file rebuilds the items
  SplitColumns("5", kQuote, ',', record);
  FormatLine(out, items, record, ";");
  EXPECT_EQ(out, "101;x102;103;101;");
}
