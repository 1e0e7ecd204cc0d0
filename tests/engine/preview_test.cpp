/*
 * Tests the preview helpers: guessing a delimiter and column count, splitting text into lines,
 * cutting a read back to whole lines, building a default output format, formatting preview lines
 * through parsed output items, and reading the head of a file. A parametrized suite feeds each
 * sample to GuessDelimiter, then to GuessedColumnCount with the guessed delimiter, so a wrong
 * guess fails both checks. The ReadPreview fixture creates a temporary directory in SetUp and
 * removes it in TearDown. Its files are written in binary form so that line ends, control bytes
 * and a byte order mark reach ReadPreviewText unchanged.
 */
#include "base/file_error.h"
#include "engine/preview.h"
#include "match/column_modify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace trellion;

namespace {

// One guess sample: the delimiter GuessDelimiter must return, and the count GuessedColumnCount
// gives over at most 5 lines with that delimiter.
struct GuessCase {
  const char* name;
  std::string text;
  char delimiter;
  int columns;
};

class GuessTest : public testing::TestWithParam<GuessCase> {};

TEST_P(GuessTest, GuessesTheDelimiterAndColumns) {
  const GuessCase& c = GetParam();
  char d = GuessDelimiter(c.text);
  EXPECT_EQ(d, c.delimiter);
  EXPECT_EQ(GuessedColumnCount(c.text, d, 5), c.columns);
}

// The lambda names each instance after its name field. Per the cases, no candidate or empty text
// falls back to tab. A comma inside quotes is not counted. One ';' against one ',' picks ','.
// Dash, underscore and bytes above 0x7F never compete with '|'.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessTest,
    testing::Values(GuessCase{"commasOverSemicolons", "name,age;x,city\nbo,3,paris\n", ',', 3},
                    GuessCase{"tab", "a\tb\tc\n1\t2\t3\n", '\t', 3},
                    GuessCase{"nothingGivesTab", "abc\ndef\n", '\t', 1}, GuessCase{"empty", "", '\t', 0},
                    GuessCase{"fewBlanks", "averyveryverylongword anotherveryverylongword\n", ' ', 1},
                    GuessCase{"manyBlanks", "a b c\nd e f\n", ' ', 3},
                    GuessCase{"quotedField", "\"a,b\",c\n", ',', 2},
                    GuessCase{"tieToLowerByte", "a;b,c\n", ',', 2},
                    GuessCase{"ignoresDashUnderscoreHighBytes", "a-b_c\xc3\xa9\xc3\xa9|d\n", '|', 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewLines, EndAtLfCrLfOrCr) {
  // A CR LF is one line end and a lone CR ends a line too. The blank between two LFs is an empty
  // line, and the unterminated "d" still counts: five lines.
  auto lines = PreviewLines("a\r\nb\rc\n\nd", 10);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "d");
  EXPECT_EQ(PreviewLines("a\nb\nc\n", 2).size(), 2u);
  // CountColumns reports the widest of the first n lines: with n=1 only "a,b" is seen (2), with 5
  // the four-field line gives 4.
  EXPECT_EQ(CountColumns("a,b\na,b,c,d\n", ',', 1), 2);
  EXPECT_EQ(CountColumns("a,b\na,b,c,d\n", ',', 5), 4);
}

TEST(PreviewCut, KeepsWholeLinesWhenTheReadStoppedAtTheLimit) {
  // When the read stopped at the limit, the partial last line "cd" is dropped and "ab\n" (3 bytes)
  // is kept.
  EXPECT_EQ(PreviewCut("ab\ncd", true), 3u);
  EXPECT_EQ(PreviewCut("ab\ncd", false), 5u); // the file's last line, without a line end
  EXPECT_EQ(PreviewCut("abcd", true), 4u);    // no line break: the whole text
  EXPECT_EQ(PreviewCut("\nabcd", true), 5u);  // the first byte is not examined
  EXPECT_EQ(PreviewCut("", true), 0u);
}

TEST(DefaultOutputFormat, JoinsColumnsWithTheDelimiter) {
  // Zero columns still yields one field, and a '\0' delimiter joins the fields with nothing.
  EXPECT_EQ(DefaultOutputFormat(3, ','), "<<1>>,<<2>>,<<3>>");
  EXPECT_EQ(DefaultOutputFormat(2, '\0'), "<<1>><<2>>");
  EXPECT_EQ(DefaultOutputFormat(0, ','), "<<1>>");
}

TEST(FormatPreview, FormatsAsTheRunAndKeepsDroppedLinesEmpty) {
  OutputItems items;
  ParseOutputFormat(items, "<<2W-4F0>>-<<1>>");
  // As the expectations show, column 2 is padded to four with zeros, a blank line comes out empty,
  // the quoted field keeps its quotes and CR LF becomes LF.
  EXPECT_EQ(FormatPreview("a,7\r\n  \r\n\"x,y\",12\r\n", ',', '"', items, 5), "0007-a\n\n0012-\"x,y\"\n");
}

// The example of the Modify Column help, as the pattern engine runs it.
TEST(FormatPreview, HelpExampleHolds) {
  OutputItems items;
  ParseOutputFormat(items, "<<1>>");
  // The replacement reorders the three matched groups. A fill width of 12 with "*" pads the
  // 10-character result on the left, giving two stars. prepare() runs after the fields are set and
  // before formatting.
  items[0]->searchText = "+4[0-9]-+2[0-9]-+2[0-9]";
  items[0]->replaceText = "%3.%2.%1";
  items[0]->fillWidth = 12;
  items[0]->fillText = "*";
  items[0]->preFill = 1;
  ASSERT_TRUE(items[0]->prepare());
  EXPECT_EQ(FormatPreview("2024-03-07\n", ',', '"', items, 5), "**07.03.2024\n");
}

class ReadPreview : public testing::Test {
protected:
  // The random seed and the fixture's address make the directory name differ between fixtures
  // alive at once.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("trellion_preview_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(ReadPreview, SkipsLinesAndCutsAtTheLimit) {
  std::string text;
  EXPECT_EQ(ReadPreviewText(write("a", "head\r\nx,1\r\ny,2"), 1, text), PreviewRead::Text);
  EXPECT_EQ(text, "x,1\r\ny,2");
  // The first line is kPreviewBytes-2 'a's plus '\n', which is kPreviewBytes-1 bytes. The read
  // stops inside "bbbbbbbb", so the text is cut back to that first line.
  std::string big = std::string(kPreviewBytes - 2, 'a') + "\nbbbbbbbb\n";
  EXPECT_EQ(ReadPreviewText(write("b", big), 0, text), PreviewRead::Text);
  EXPECT_EQ(text.size(), kPreviewBytes - 1);
  // Exactly kPreviewBytes bytes ending in a line end: nothing is cut.
  std::string exact = std::string(kPreviewBytes - 1, 'a') + "\n";
  EXPECT_EQ(ReadPreviewText(write("c", exact), 0, text), PreviewRead::Text);
  EXPECT_EQ(text, exact);
}

TEST_F(ReadPreview, LongLineEmptyBinaryAndTooFewLines) {
  std::string text;
  // A 10 MB first line: only the first 32767 bytes are read, kept whole.
  EXPECT_EQ(ReadPreviewText(write("long", std::string(10 << 20, 'x') + "\n"), 0, text), PreviewRead::Text);
  EXPECT_EQ(text.size(), kPreviewBytes);
  EXPECT_EQ(ReadPreviewText(write("empty", ""), 0, text), PreviewRead::Text);
  EXPECT_EQ(text, "");
  // The \x01 byte makes the file Binary and leaves the output text empty.
  EXPECT_EQ(ReadPreviewText(write("bin", std::string("a,b\n\x01\x02", 6)), 0, text), PreviewRead::Binary);
  EXPECT_EQ(text, "");
  // The file ends among the skipped lines: the run has nothing to sort.
  EXPECT_EQ(ReadPreviewText(write("few", "one\n"), 3, text), PreviewRead::TooShort);
  // A missing file throws FileError instead of returning a status.
  EXPECT_THROW(ReadPreviewText((dir / "missing").string(), 0, text), FileError);
}

TEST_F(ReadPreview, SkipsLinesAsTheRunDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    int skip;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR", "head\rb,2\ra,1\r", 1, {"b,2", "a,1"}},
      {"CR LF", "head\r\nb,2\r\na,1\r\n", 1, {"b,2", "a,1"}},
      {"mixed", "h1\rh2\nh3\r\nb,2\n", 3, {"b,2"}},
      // Skipped lines longer than any read, one of them with its CR LF split between two reads.
      {"long", std::string(200000, 'x') + "\nrest\n", 1, {"rest"}},
      {"CR LF at a read's edge", std::string(kPreviewBytes, 'x') + "\r\nb,2\n", 1, {"b,2"}},
      {"long CR LF",
       std::string(3 * kPreviewBytes + 7, 'x') + "\r\n" + std::string(kPreviewBytes - 1, 'y') + "\r\nb,2\n",
       2,
       {"b,2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    ASSERT_EQ(ReadPreviewText(write("skip", c.bytes), c.skip, text), PreviewRead::Text);
    // PreviewLines strips the line ends, so every case, CR, LF or CR LF, compares equal lines.
    std::vector<std::string_view> lines = PreviewLines(text, 10);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines);
  }
  // What the guess sees once the lines are skipped.
  std::string text;
  ReadPreviewText(write("cr", "head\rb,2\ra,1\r"), 1, text);
  EXPECT_EQ(GuessDelimiter(text), ',');
  EXPECT_EQ(GuessedColumnCount(text, ',', 5), 2);
  // A binary byte in a skipped line refuses the file, as the run does.
  EXPECT_EQ(ReadPreviewText(write("bin", std::string("he\x01"
                                                     "d\na,1\n",
                                                     9)),
                            1, text),
            PreviewRead::Binary);
}

// A byte order mark is dropped only at the start of the file, even when the first line is skipped.
// A file holding only the mark reads as empty.
TEST_F(ReadPreview, LeavesOutTheByteOrderMark) {
  const std::string mark = "\xEF\xBB\xBF";
  std::string text;
  ASSERT_EQ(ReadPreviewText(write("utf8", mark + "name;n\r\nb;2\r\n"), 0, text), PreviewRead::Text);
  EXPECT_EQ(text, "name;n\r\nb;2\r\n");
  EXPECT_EQ(GuessDelimiter(text), ';');
  ASSERT_EQ(ReadPreviewText(write("skipped", mark + "title\nb;2\n"), 1, text), PreviewRead::Text);
  EXPECT_EQ(text, "b;2\n");
  ASSERT_EQ(ReadPreviewText(write("alone", mark), 0, text), PreviewRead::Text);
  EXPECT_EQ(text, "");
  // Elsewhere the same bytes are text.
  ASSERT_EQ(ReadPreviewText(write("later", "a\n" + mark + "b\n"), 0, text), PreviewRead::Text);
  EXPECT_EQ(text, "a\n" + mark + "b\n");
}

} // namespace
