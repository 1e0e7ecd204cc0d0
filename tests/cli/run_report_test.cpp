#include "cli/run_report.h"

#include "support/temp_dir.h"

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

TEST(RunReport, LinesEndAtCrLfCrOrLf) {
  TempDir dir;
  struct Case {
    std::string bytes;
    std::uint64_t lines;
  } cases[] = {{"", 0},        {"a", 1},    {"a\n", 1},      {"a\r\nb\r\n", 2},
               {"a\rb\rc", 3}, {"\n\n", 2}, {"a\r\n\r\n", 2}};
  for (const Case& c : cases)
    EXPECT_EQ(CountLines(dir.write("f", c.bytes)), c.lines) << c.bytes;
  EXPECT_EQ(CountLines(dir.file("missing")), 0u);
}
