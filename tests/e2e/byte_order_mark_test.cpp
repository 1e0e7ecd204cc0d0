// Files that start with a UTF-8 byte-order mark (as spreadsheet programs export "CSV UTF-8"): the
// mark belongs to no line, and the output starts with it again. Every case is run sorting in
// memory and through run files, on one thread and on two, from a named file, from standard input
// and through a pipe, and must give the same bytes each time.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const std::string kMark = "\xEF\xBB\xBF";

struct MarkCase {
  const char* what;
  std::string input;
  std::vector<std::string> args;
  std::string expected;
};

std::string rows(int from, int to, int step) {
  std::string text;
  for (int i = from; i != to; i += step)
    text += "k" + std::to_string(10000 + i) + ",row\r\n";
  return text;
}

std::vector<MarkCase> cases() {
  const std::string longLine(70000, 'z'); // longer than the first read and than the buffer
  return {
      {"spreadsheet export",
       kMark + "zed,1\r\nalpha,2\r\nmid,3\r\n",
       {"-d", ",", "-k", "1AI"},
       kMark + "alpha,2\r\nmid,3\r\nzed,1\r\n"},
      {"the key of the first line",
       kMark + "b,1\na,2\n",
       {"-d", ",", "-k", "1AI", "-F", "<<1>>"},
       kMark + "a\nb\n"},
      {"skipped line", kMark + "title\nb\na\n", {"--skip", "1", "-k", "1"}, kMark + "a\nb\n"},
      {"header line",
       kMark + "name,n\nz,1\na,2\n",
       {"-d", ",", "--header", "1", "-k", "1", "-F", "<<1>>|"},
       kMark + "name|\na|\nz|\n"},
      {"only a mark", kMark, {"-k", "1"}, kMark},
      {"only blank lines after it", kMark + "\r\n  \r\n", {"-k", "1"}, kMark},
      {"nothing after the skipped line", kMark + "title\r\n", {"--skip", "1", "-k", "1"}, kMark},
      {"only a header after it", kMark + "title\n", {"--header", "1", "-k", "1"}, kMark + "title\n"},
      {"a mark later on is text", "b\n" + kMark + "a\n", {"-k", "1"}, "b\n" + kMark + "a\n"},
      {"part of a mark is text", "\xEF\xBBz\na\n", {"-k", "1"}, "a\n\xEF\xBBz\n"},
      {"first line longer than a read",
       kMark + longLine + "\na\n",
       {"-k", "1"},
       kMark + "a\n" + longLine + "\n"},
      {"many lines", kMark + rows(2999, -1, -1), {"-d", ",", "-k", "1"}, kMark + rows(0, 3000, 1)},
  };
}

struct ByteOrderMarkTest : ::testing::Test {
  TempDir dir;
};
} // namespace

TEST_F(ByteOrderMarkTest, TheMarkStartsTheOutputAndNoLine) {
  int n = 0;
  for (const MarkCase& c : cases()) {
    const std::string name = "in" + std::to_string(n++) + ".csv";
    dir.write(name, c.input);
    for (const char* buffer : {"1M", "32000"}) {
      for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string(c.what) + ", buffer " + buffer + ", threads " + threads);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-S", buffer, "--parallel", threads, "-q"});

        std::vector<std::string> named = args;
        named.insert(named.end(), {"--overwrite", "-o", "out", name});
        Outcome file = RunTrellion({named, dir.path()});
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(TempDir::read(dir.file("out/" + name)), c.expected);

        std::vector<std::string> filter = args;
        filter.push_back("-");
        Outcome redirected = RunTrellion({filter, dir.path(), dir.file(name)});
        EXPECT_EQ(redirected.status, 0) << redirected.err;
        EXPECT_EQ(redirected.out, c.expected);

        std::string line = "cat " + name + " | \"$TRELLION\"";
        for (const std::string& a : filter)
          line += " '" + a + "'";
        Outcome piped = RunShell(line, dir.path());
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.out, c.expected);
      }
    }
  }
}
