/*
 * Tests how lines and their columns are split: SplitColumns cuts a line into columns, FindKeys and
 * keyText find one key column without a full split, WriteRecordLine must match WriteRecord, and
 * SplitLines cuts a buffer into lines, picks its line end and refuses binary or empty input. The
 * helpers columns, keyAt and split wrap these engine calls so that each table case compares plain
 * strings. The random tests check the same results against a byte-by-byte reference walk and
 * against ColumnText.
 */
#include "base/recording_host.h"
#include "engine/lines.h"
#include "support/line_oracles/line_oracles.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

using namespace trellion;

namespace {
// Copies each column into an owned string, so the result outlives the LineRecord it was read from.
std::vector<std::string> columns(std::string_view line, char delimiter) {
  LineRecord r;
  SplitColumns(line, kQuote, delimiter, r);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.columnCount(); ++i)
    out.emplace_back(r.column(i));
  return out;
}

// What split() saw: the result of SplitLines, the text of each line, the line end it chose and
// every "message" text the host recorded.
struct Split {
  bool ok;
  std::vector<std::string> lines;
  std::string lineEnd;
  std::vector<std::string> messages;
};

// The text FindKeys finds for a key on `column` (0-based) of the line.
std::string_view keyAt(std::string_view line, int column, char delimiter) {
  SortKey key;
  key.column = column;
  KeySpan span;
  FindKeys(line, delimiter, {key}, &span);
  return line.substr(span.offset, span.length);
}

// Passes no sort keys and a RecordingHost, so a refused buffer can be checked by its message as
// well as by the returned flag.
Split split(const std::string& buffer, char delimiter = ',') {
  RecordingHost host;
  LineList list;
  bool ok = SplitLines(list, buffer.data(), buffer.size(), delimiter, {}, &host);
  Split s{ok, {}, list.lineEnd, host.texts("message")};
  for (const SortRecord& r : list.records)
    s.lines.emplace_back(list.line(r));
  return s;
}
} // namespace

// Numbers map to letters in bijective base 26, with no zero digit. For example, 27 = 1·26 + 1
// gives "AA" and 703 = 676 + 26 + 1 gives "AAA". Zero and negative numbers give an empty name.
TEST(ColumnLetterName, Table) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},      {-5, ""},     {1, "A"},      {26, "Z"},      {27, "AA"},      {52, "AZ"},
      {53, "BA"},   {677, "ZA"},  {678, "ZB"},   {702, "ZZ"},    {703, "AAA"},    {704, "AAB"},
      {728, "AAZ"}, {729, "ABA"}, {2000, "BXX"}, {18278, "ZZZ"}, {18279, "AAAA"}, {INT_MAX, "FXSHRXW"}};
  for (auto [n, name] : cases)
    EXPECT_EQ(ColumnLetterName(n), name) << n;
}

TEST(SplitColumns, Table) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    char delimiter;
    V expected;
  };
  // An empty last column is dropped ("a,b," gives two columns), but an empty column before it is
  // kept ("a,b,," gives three). Quotes stay in the column text, an unclosed quote runs to the end
  // of the line, and a trailing \r is dropped. A '\0' delimiter, or a delimiter equal to the
  // quote, never splits.
  const Case cases[] = {
      {"a,,c", ',', V{"a", "", "c"}},
      {"a,b,", ',', V{"a", "b"}},
      {",b", ',', V{"", "b"}},
      {"a,b,,", ',', V{"a", "b", ""}},
      {",", ',', V{""}},
      {"\"x\",\"y,z\"", ',', V{"\"x\"", "\"y,z\""}},
      {"\"open,still", ',', V{"\"open,still"}},
      {"a,b", '\0', V{"a,b"}},
      {"a\"b\"c", '"', V{"a\"b\"c"}},
      {"a,b\r", ',', V{"a", "b"}},
      {"", ',', V{}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(columns(c.line, c.delimiter), c.expected) << c.line;
}

TEST(SplitColumns, FindKeysAgreesWithFullSplit) {
  const char* lines[] = {"a,,c", "a,b,", ",b", "\"x,y\",z,", "one", ",,,", "a,\"b,c\",d,\"e"};
  for (const char* line : lines) {
    auto all = columns(line, ',');
    // Starting at -1 and running past the last column checks that a negative or missing column
    // gives empty key text.
    for (int i = -1; i < 6; ++i) {
      std::string expected = (i >= 0 && i < static_cast<int>(all.size())) ? all[i] : "";
      EXPECT_EQ(keyAt(line, i, ','), expected) << line << " column " << i;
    }
  }
}

TEST(WriteRecord, FastPathAgreesWithColumns) {
  const char* lines[] = {"a,,c", "a,b,", ",b", "\"x,\",z,", "\"x,", ",", ",,", "abc", "a,b\r"};
  for (const char* line : lines) {
    LineRecord r;
    SplitColumns(line, kQuote, ',', r);
    std::string full, fast;
    WriteRecord(full, r, ',', "\n");
    // The fast path writes straight from the raw line with no LineRecord, and it must give the
    // same bytes as the full path.
    WriteRecordLine(fast, line, kQuote, ',', "\n");
    EXPECT_EQ(fast, full) << line;
  }
  std::string out;
  // The empty last column is dropped and the given line end is appended, so "a,b," becomes
  // "a,b\r\n".
  WriteRecordLine(out, "a,b,", kQuote, ',', "\r\n");
  EXPECT_EQ(out, "a,b\r\n");
}

TEST(SplitLines, LinesAndLineEnds) {
  using V = std::vector<std::string>;
  struct Case {
    std::string buffer;
    V lines;
    std::string lineEnd;
  };
  // The first line end sets lineEnd, but any later \r, \n or \r\n still ends a line. Blank and
  // whitespace-only lines are dropped, while leading whitespace on a kept line stays. A buffer
  // with no line end gets "\n".
  const Case cases[] = {
      {"b,2\r\na,1\r\n", V{"b,2", "a,1"}, "\r\n"},
      {"b\na\n", V{"b", "a"}, "\n"},
      {"b\ra\r", V{"b", "a"}, "\r"},
      {"b\n\na\n", V{"b", "a"}, "\n"}, // the first line end decides, whatever follows
      {"b\r\ra\r", V{"b", "a"}, "\r"},
      {"b\r\na\nc\rd", V{"b", "a", "c", "d"}, "\r\n"},
      {"   \n \ta\n\t\t\r\nz", V{" \ta", "z"}, "\n"},
      {"no line end", V{"no line end"}, "\n"},
      {"x\x0b\x0c\x1a\xe9\n", V{"x\x0b\x0c\x1a\xe9"}, "\n"},
      {"last\r", V{"last"}, "\r"},
  };
  for (const Case& c : cases) {
    Split s = split(c.buffer);
    EXPECT_TRUE(s.ok) << c.buffer;
    EXPECT_EQ(s.lines, c.lines) << c.buffer;
    EXPECT_EQ(s.lineEnd, c.lineEnd) << c.buffer;
    EXPECT_TRUE(s.messages.empty());
  }
}

// The empty buffer, a control byte such as 0x07 or 0x01, a NUL, and a buffer of only blank lines
// are all refused with the same single message. Bytes 0x0b, 0x0c, 0x1a and 0xe9 were accepted
// above.
TEST(SplitLines, RefusesBinaryAndEmpty) {
  const std::string cases[] = {"",
                               "a\x07"
                               "b\n",
                               std::string("ok\nbad\0\n", 8), "\n\r\n  \t\n", "good\nlines\n\x01"};
  for (const std::string& buffer : cases) {
    Split s = split(buffer);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.messages, std::vector<std::string>{"Cannot process binary files"});
  }
}

TEST(SplitLines, FindsKeysInPlace) {
  std::string buffer = "x,\"q,r\",3\ny\n";
  std::vector<SortKey> keys;
  // The keys are on columns 2, 3 and 1, in that order, so key 0 of the first line is "\"q,r\""
  // with its quotes. The line "y" has no column 2, so its key 0 is empty.
  ParseSortFormat(keys, "2AI;3AI;1AI;");
  LineList list;
  ASSERT_TRUE(SplitLines(list, buffer.data(), buffer.size(), ',', keys, nullptr));
  ASSERT_EQ(list.records.size(), 2u);
  EXPECT_EQ(list.keyText(list.records[0], 0), "\"q,r\"");
  EXPECT_EQ(list.keyText(list.records[0], 1), "3");
  EXPECT_EQ(list.keyText(list.records[0], 2), "x");
  EXPECT_EQ(list.keyText(list.records[1], 0), "");
  EXPECT_EQ(list.keyText(list.records[1], 2), "y");
  EXPECT_EQ(list.line(list.records[0]).data(), buffer.data()); // in place, no copy
}

TEST(SplitLines, PathologicalShapes) {
  // One line of a million delimiters then "end": column 1000001 holds "end", and column 999999 is
  // empty.
  std::string wide(1000000, ',');
  wide += "end\n";
  std::vector<SortKey> keys;
  ParseSortFormat(keys, "1000001AS;999999AS;");
  LineList list;
  ASSERT_TRUE(SplitLines(list, wide.data(), wide.size(), ',', keys, nullptr));
  EXPECT_EQ(list.keyText(list.records[0], 0), "end");
  EXPECT_EQ(list.keyText(list.records[0], 1), "");
  LineRecord r;
  SplitColumns(list.line(list.records[0]), kQuote, ',', r);
  EXPECT_EQ(r.columnCount(), 1000001u);

  // Only carriage returns means only blank lines, which are refused like an empty buffer.
  std::string crs(100000, '\r');
  EXPECT_FALSE(split(crs).ok);
}

TEST(SplitColumns, AgreesWithAByteByByteWalkOnRandomLines) {
  // The walk as written: a quote toggles quoting, a delimiter outside quotes ends a column, an empty
  // last column is not counted.
  auto reference = [](std::string_view line, char quote, char delimiter) {
    std::vector<std::string> cols;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == quote)
        quoted = !quoted;
      else if (line[i] == delimiter && !quoted) {
        cols.emplace_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    // This test drops an empty last column: "a," yields only "a".
    if (start < line.size())
      cols.emplace_back(line.substr(start));
    return cols;
  };
  // The fixed seed keeps the cases repeatable. The alphabet holds the quote and every delimiter
  // tried, including '"' itself, where the quote test runs first so the quote never splits.
  std::mt19937 rng(17);
  const std::string alphabet = "ab,\"; ";
  for (int round = 0; round < 5000; ++round) {
    std::string line;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n)
      line += alphabet[rng() % alphabet.size()];
    for (char delimiter : {',', '"', ';'}) {
      auto expected = reference(line, '"', delimiter);
      ASSERT_EQ(columns(line, delimiter), expected) << line << " delimiter " << delimiter;
      for (int c = 0; c < 5; ++c)
        ASSERT_EQ(keyAt(line, c, delimiter), c < static_cast<int>(expected.size()) ? expected[c] : "")
            << line << " column " << c;
    }
  }
}

TEST(SplitLines, KeyTextsAgreeWithColumnTextOnRandomBuffers) {
  // Later keys are found by walking the line in the buffer, where the line's end is not yet known.
  std::mt19937 rng(23);
  // The \r and \n bytes put several lines in one buffer, and '\r' as the delimiter is also a line
  // end. Key column 40 lies past every line. first3 starts on column 3, so the first key found is
  // not column 1.
  const std::string alphabet = "ab,\"; \r\n";
  std::vector<SortKey> first1, first3;
  ParseSortFormat(first1, "1AS;2AS;3AS;4AS;5AS;40AS;");
  ParseSortFormat(first3, "3AS;1AS;2AS;");
  for (int round = 0; round < 4000; ++round) {
    const std::vector<SortKey>& keys = round % 2 ? first1 : first3;
    std::string buffer;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n)
      buffer += alphabet[rng() % alphabet.size()];
    for (char delimiter : {',', '"', ';', '\r'}) {
      LineList list;
      SplitLinesQuiet(list, buffer.data(), buffer.size(), delimiter, keys);
      for (const SortRecord& r : list.records)
        for (std::size_t j = 0; j < keys.size(); ++j)
          ASSERT_EQ(list.keyText(r, j), ColumnText(list.line(r), keys[j].column, kQuote, delimiter))
              << "buffer '" << buffer << "' delimiter " << delimiter << " key " << j;
    }
  }
}
