// What a sorted file holds, line for line: line ends, whole lines, empty inputs, header and
// skipped lines, and records with equal keys. Each case runs the built trellion twice, sorting in
// memory (-S 1M) and through run files (-S 32000 on inputs above 32000 bytes), and expects the
// same bytes from both.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {
const char* const kInMemory = "1M";
const char* const kThroughRuns = "32000";

// "k<number>" with five digits, so that text order is number order.
std::string key(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "k%05d", i);
  return text;
}

// Rows "k<i><rest>" from `count` - 1 down to 0, each followed by `end` (about 40 KB for 3000 rows).
std::string descendingRows(int count, const std::string& rest, const std::string& end) {
  std::string text;
  for (int i = count - 1; i >= 0; --i)
    text += key(i) + rest + end;
  return text;
}

std::string ascendingRows(int count, const std::string& rest, const std::string& end) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += key(i) + rest + end;
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  return lines;
}

struct LineFidelityTest : ::testing::Test {
  TempDir dir;

  Outcome run(std::vector<std::string> args, std::string stdinPath = {}) {
    return RunTrellion({std::move(args), dir.path(), std::move(stdinPath)});
  }

  // Sorts `input` (written to in/<name>) with `args` and the buffer size `buffer` into out<buffer>/;
  // expects success and returns the output.
  std::string sortWith(const std::string& input, std::vector<std::string> args, const std::string& buffer,
                       const std::string& name = "data.txt") {
    dir.write("in/" + name, input);
    args.insert(args.end(), {"-S", buffer, "-q", "--overwrite", "-o", "out" + buffer, "in/" + name});
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return TempDir::read(dir.file("out" + buffer + "/" + name));
  }

  // Sorts in memory and through runs; expects the same bytes from both and returns them.
  std::string sortBoth(const std::string& input, const std::vector<std::string>& args,
                       const std::string& name = "data.txt") {
    std::string inMemory = sortWith(input, args, kInMemory, name);
    std::string throughRuns = sortWith(input, args, kThroughRuns, name);
    EXPECT_TRUE(inMemory == throughRuns)
        << "in memory and through runs differ; in memory begins " << inMemory.substr(0, 60)
        << "\nthrough runs begins " << throughRuns.substr(0, 60);
    return inMemory;
  }
};
} // namespace

TEST_F(LineFidelityTest, TheFirstLineEndDecidesTheOutputLineEnd) {
  struct Case {
    const char* name;
    std::string end;
    bool blankAfterFirst;
  } cases[] = {
      {"LF", "\n", false},      {"LF, blank line after the first", "\n", true},
      {"CR LF", "\r\n", false}, {"CR LF, blank line after the first", "\r\n", true},
      {"CR", "\r", false},      {"CR, blank line after the first", "\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string rows = descendingRows(3000, ",x", c.end);
    std::string input = rows;
    if (c.blankAfterFirst)
      input.insert(rows.find(c.end) + c.end.size(), c.end);
    EXPECT_TRUE(sortBoth(input, {"-d", ",", "-k", "1AS"}) == ascendingRows(3000, ",x", c.end));
  }
  // Without any line end the output takes LF, the line end of this system.
  EXPECT_EQ(sortWith("b,1", {"-d", ",", "-k", "1AS"}, kInMemory), "b,1\n");
  std::string longLine(40000, 'x');
  EXPECT_EQ(sortBoth(longLine, {"-k", "1AS"}), longLine + "\n");
}

TEST_F(LineFidelityTest, WithoutAFormatEveryLineIsWrittenAsRead) {
  // Trailing delimiters (quoted or not), empty fields and trailing blanks all stay.
  const std::string tails[] = {",x,,", ",,", ",\"a,\",", ",x", "", ",x, ", ",\"open,", ",;,"};
  std::string input, expected;
  for (int i = 2999; i >= 0; --i)
    input += key(i) + tails[i % 8] + "\r\n";
  for (int i = 0; i < 3000; ++i)
    expected += key(i) + tails[i % 8] + "\r\n";
  EXPECT_TRUE(sortBoth(input, {"-d", ",", "-k", "1AI"}) == expected);

  // Lines that differ only in a trailing delimiter are different lines, also to --unique.
  std::string dups = descendingRows(3000, ",y", "\n") + "dup,x\ndup,x,\ndup,x,,\ndup,x,\n";
  std::string unique = sortBoth(dups, {"-d", ",", "-k", "1AS", "-u"});
  EXPECT_NE(unique.find("dup,x\ndup,x,\ndup,x,,\nk00000,y\n"), std::string::npos) << unique.substr(0, 80);

  // With a format the columns are those of the line as read, through runs as in memory.
  std::string formatted = sortBoth(input, {"-d", ",", "-k", "1AI", "-F", "<<1>>|<<3W3F*>>|"});
  // "k00000,x,," has an empty third column; "k00001,," has none.
  const std::string first = "k00000|***|\r\nk00001||\r\n";
  EXPECT_EQ(formatted.substr(0, first.size()), first);
}

TEST_F(LineFidelityTest, EqualKeysAreOrderedByTheirLinesWhateverTheBufferSize) {
  // 102 distinct lines, 40,000 in all: "x" and "X" are one key to a case-insensitive sort.
  std::string input;
  std::set<std::string> distinct;
  for (int i = 0; i < 40000; ++i) {
    std::string line = std::string(i % 2 ? "x," : "X,") + std::to_string((i * 7) % 51);
    distinct.insert(line);
    input += line + "\n";
  }
  ASSERT_EQ(distinct.size(), 102u);
  std::string expected;
  for (const std::string& line : distinct) // byte order
    expected += line + "\n";
  for (const char* buffer : {"32000", "50000", "100000", "1M"}) {
    SCOPED_TRACE(buffer);
    EXPECT_TRUE(sortWith(input, {"-d", ",", "-u", "-k", "1AI"}, buffer) == expected);
  }

  // Without --unique too, sorting in memory and through runs agree byte for byte, for any keys.
  std::string mixed;
  for (int i = 0; i < 6000; ++i)
    mixed += std::string(i % 3 ? "a" : "A") + "," + std::to_string(i % 4) + "," +
             std::to_string((i * 31) % 97) + (i % 5 ? "" : ",") + "\n";
  for (const char* keys : {"1AI", "1DI", "2DS;1AI", "1AI;2AS", "1AS"}) {
    SCOPED_TRACE(keys);
    std::string sorted = sortBoth(mixed, {"-d", ",", "-k", keys});
    EXPECT_EQ(linesOf(sorted).size(), 6000u);
  }
}

TEST_F(LineFidelityTest, WithoutAUsableKeyTheInputOrderIsKept) {
  std::string input = descendingRows(3000, ",x", "\n");
  // Column 0 is refused on the command line but still read from a script.
  dir.write("zero.tsc", "[Action]\nOutput format=<<1>>,<<2>>\nSort format=0AS;\nDelimiter=,\n");
  std::vector<std::vector<std::string>> jobs{{"-d", ","}, {"--script", "zero.tsc"}};
  for (const auto& args : jobs) {
    SCOPED_TRACE(args.back());
    EXPECT_TRUE(sortBoth(input, args) == input);
  }
}

TEST_F(LineFidelityTest, AFileWithoutLinesGivesAnEmptyOutput) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> args;
  } cases[] = {
      {"empty.csv", "", {}},
      {"blank.csv", "\n\r\n  \t \n\n", {}},
      {"header.csv", "name,city\n", {"--skip", "1"}},
      {"short.csv", "a\nb\n", {"--skip", "3"}},
      {"blanks-through-runs.csv", std::string(40000, '\n'), {"-S", "32000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(std::string("in/") + c.name, c.content);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-d", ",", "-k", "1AS", std::string("in/") + c.name});
    Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string("Sorted file was written to : output/") + c.name + "\n");
    EXPECT_TRUE(fs::exists(dir.file(std::string("output/") + c.name)));
    EXPECT_EQ(TempDir::read(dir.file(std::string("output/") + c.name)), "");
  }
  Outcome filter = run({"-k", "1AS", "-"}, dir.file("in/empty.csv"));
  EXPECT_EQ(filter.status, 0) << filter.err;
  EXPECT_EQ(filter.out, "");
}

TEST_F(LineFidelityTest, HeaderLinesStayOnTopFormattedLikeTheRecords) {
  std::string rows = descendingRows(3000, ",city", "\r\n");
  std::string input = "# exported today\r\nname,place\r\n" + rows;
  std::string sorted =
      sortBoth(input, {"-d", ",", "--skip", "1", "--header", "1", "-k", "1AS", "-F", "<<2>>: <<1>>"});
  const std::string top = "place: name\r\ncity: k00000\r\ncity: k00001\r\n";
  EXPECT_EQ(sorted.substr(0, top.size()), top);
  EXPECT_EQ(linesOf(sorted).size(), 3001u);

  // Never sorted, never dropped as a duplicate, and not compared with the first record.
  std::string dups = "k01000,x\nk01000,x\n" + descendingRows(3000, ",x", "\n") + "k00000,x\n";
  std::string unique = sortBoth(dups, {"-d", ",", "--header", "2", "-u", "-k", "1AS"});
  EXPECT_TRUE(unique == "k01000,x\nk01000,x\n" + ascendingRows(3000, ",x", "\n"));

  // A header line longer than the buffer, a file of nothing but its header, and filter mode.
  std::string wide = std::string(40000, 'h') + "\n";
  std::string withWide = sortBoth(wide + rows, {"-d", ",", "--header", "1", "-k", "1AS"});
  EXPECT_EQ(withWide.substr(0, 40002), wide + "k");
  EXPECT_EQ(sortWith("t1\nt2\n", {"--header", "5", "-k", "1DS"}, kInMemory, "titles.txt"), "t1\nt2\n");
  dir.write("in/people.csv", "name,city\nBram,amsterdam\nAda,Lisbon\n");
  Outcome filter =
      run({"-d", ",", "--header", "1", "-k", "2AI", "-F", "<<2>>,<<1>>", "-"}, dir.file("in/people.csv"));
  EXPECT_EQ(filter.status, 0) << filter.err;
  EXPECT_EQ(filter.out, "city,name\namsterdam,Bram\nLisbon,Ada\n");

  Outcome bad = run({"--header", "x", "in/people.csv"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("invalid --header 'x'"), std::string::npos) << bad.err;
}

TEST_F(LineFidelityTest, SkippedLinesEndAtAnyLineEnd) {
  for (const std::string end : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    std::string rows = descendingRows(3000, ",x", end);
    EXPECT_TRUE(sortBoth("title" + end + rows, {"-d", ",", "--skip", "1", "-k", "1AS"}) ==
                ascendingRows(3000, ",x", end));
  }
  // The CR LF of a skipped line split across the first read of the buffer.
  std::string straddling = std::string(31999, 's') + "\r\n" + descendingRows(3000, ",x", "\r\n");
  EXPECT_TRUE(sortWith(straddling, {"-d", ",", "--skip", "1", "-k", "1AS"}, kThroughRuns) ==
              ascendingRows(3000, ",x", "\r\n"));
}

TEST_F(LineFidelityTest, ChunksAreTheBufferSizeWhateverWasSkipped) {
  // A skipped line that fills the whole buffer, and one that nearly does.
  for (std::size_t title : {std::size_t{32000}, std::size_t{31990}}) {
    SCOPED_TRACE(title);
    std::string input = std::string(title - 1, 't') + "\n" + descendingRows(6000, ",x", "\n");
    EXPECT_TRUE(sortBoth(input, {"-d", ",", "--skip", "1", "-k", "1AS"}) == ascendingRows(6000, ",x", "\n"));
  }
}

TEST_F(LineFidelityTest, NamesUpToTheNameLimitAreWritten) {
  for (std::size_t length : {std::size_t{239}, std::size_t{250}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    std::string name(length - 4, 'n');
    name += ".txt";
    EXPECT_EQ(sortWith("b\na\n", {"-k", "1AS"}, kInMemory, name), "a\nb\n");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.file(std::string("out") + kInMemory)))
      written.push_back(entry.path().filename().string());
    EXPECT_EQ(written, std::vector<std::string>{name}) << "no temporary file left beside the output";
    fs::remove_all(dir.file(std::string("out") + kInMemory));
  }
}

TEST_F(LineFidelityTest, TheLineEndIsTheSameWhereverTheReadsEnd) {
  // With -S 32000 the reads end 32000 bytes into the data, and a line longer than that is read on
  // to 64001 and 128003 bytes: a first line end whose CR is the last byte of a read must still be
  // told from CR LF. The leading lines (skipped or header) end at the same edges.
  const std::size_t edges[] = {31998, 31999, 32000, 32001, 63999, 64000, 64001, 64002, 128002, 128003};
  struct Leading {
    const char* name;
    std::vector<std::string> args;
  } leadings[] = {{"none", {}}, {"skip", {"--skip", "1"}}, {"header", {"--header", "1"}}};
  for (const std::string end : {"\r\n", "\r", "\n"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    const std::string rows = descendingRows(300, ",x", end);
    for (const Leading& leading : leadings) {
      SCOPED_TRACE(leading.name);
      std::vector<std::string> args = leading.args;
      args.insert(args.end(), {"-d", ",", "-k", "1AS"});
      // The first sorted line, or the leading line, ends at an edge.
      for (std::size_t length : edges) {
        SCOPED_TRACE(length);
        const std::string first = std::string(length, 'x') + end;
        if (!leading.args.empty())
          sortBoth("title" + end + first + rows, args);
        std::string sorted = sortBoth(first + rows, args);
        EXPECT_EQ(sorted.substr(sorted.size() - end.size() - 1), "x" + end);
        if (end == "\r\n") {
          EXPECT_EQ(sorted.find("\rk"), std::string::npos) << "a lone CR in a CR LF file";
        }
      }
    }
  }
  // A first line one byte short of the buffer, then many CR LF lines; and a first line of twice the
  // buffer, whose CR is the last byte of the grown read.
  std::string one = std::string(31999, 'x') + "\r\n" + descendingRows(20000, "", "\r\n");
  std::string sorted = sortWith(one, {"-k", "1AS"}, kThroughRuns);
  EXPECT_EQ(sorted.size(), one.size());
  EXPECT_EQ(sorted.substr(0, 8), "k00000\r\n");
  EXPECT_EQ(sortWith(std::string(64000, 'x') + "\r\nb\r\na\r\n", {"-k", "1AS"}, kThroughRuns),
            "a\r\nb\r\n" + std::string(64000, 'x') + "\r\n");
}

TEST_F(LineFidelityTest, FilesWhoseSizeReadsAsZeroAreReadWhole) {
  // Files in /proc say they are empty; their text only comes when they are read.
  for (const char* buffer : {kInMemory, kThroughRuns}) {
    SCOPED_TRACE(buffer);
    Outcome r = run({"-q", "--overwrite", "-S", buffer, "-o", "out", "-k", "1AS", "/proc/self/status"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = linesOf(TempDir::read(dir.file("out/status")));
    EXPECT_GT(lines.size(), 10u);
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Name:\ttrellion"), lines.end());
  }
}
