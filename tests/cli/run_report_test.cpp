#include "cli/run_report.h"
#include "engine/line_tally.h"

#include <gtest/gtest.h>

using namespace trellion;

TEST(RunReport, StringsAreValidJsonWhateverBytesAPathHolds) {
  struct Case {
    std::string text, json;
  } cases[] = {
      {"in/a.csv", R"("in/a.csv")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"tab\tline\n", R"("tab\u0009line\u000a")"},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""}, // UTF-8 stays as it is
      {"\xe9t\xe9", R"("\u00e9t\u00e9")"},            // other bytes by their values
      {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},    // a surrogate is not UTF-8
  };
  for (const Case& c : cases)
    EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

// Whatever pieces the text comes in (a read's edge between a CR and its LF, say), the lines are
// those of the whole text.
TEST(RunReport, LinesEndAtCrLfCrOrLfWhereverTheTextIsCut) {
  struct Case {
    std::string bytes;
    std::uint64_t lines;
  } cases[] = {{"", 0},     {"a", 1},         {"a\n", 1},      {"a\r\nb\r\n", 2},   {"a\rb\rc", 3},
               {"\n\n", 2}, {"a\r\n\r\n", 2}, {"\r\r\n\n", 3}, {"x\r\ny\rz\n\r", 4}};
  for (const Case& c : cases) {
    for (std::size_t cut1 = 0; cut1 <= c.bytes.size(); ++cut1) {
      for (std::size_t cut2 = cut1; cut2 <= c.bytes.size(); ++cut2) {
        LineTally tally;
        tally.add(c.bytes.substr(0, cut1));
        tally.add(c.bytes.substr(cut1, cut2 - cut1));
        tally.add(c.bytes.substr(cut2));
        EXPECT_EQ(tally.lines(), c.lines)
            << testing::PrintToString(c.bytes) << " cut at " << cut1 << ", " << cut2;
      }
    }
  }
}
