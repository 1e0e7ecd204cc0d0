// Files in UTF-16 with a byte-order mark (the "Unicode text" that spreadsheet programs export):
// sorted and reshaped as their characters, written back in the same form with the same mark and
// line ends. A file that is not valid UTF-16 is refused, naming the byte, and nothing is written.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
// The bytes of `text` in UTF-16, little- or big-endian (no mark is added).
std::string bytes(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

std::u16string rows(int from, int to, int step) {
  std::u16string text;
  for (int i = from; i != to; i += step) {
    const std::string n = std::to_string(10000 + i);
    text += u"k" + std::u16string(n.begin(), n.end()) + u"\tär\r\n";
  }
  return text;
}

struct Utf16Case {
  const char* what;
  std::u16string input;
  std::vector<std::string> args;
  std::u16string expected;
};

std::vector<Utf16Case> cases() {
  return {
      // Code point order: m, z, ä (U+00E4), then the clef (U+1D11E, a surrogate pair).
      {"spreadsheet export",
       u"\uFEFFzed\t1\r\n\u00E4lpha\t2\r\nmid\t3\r\n\U0001D11Eclef\t4\r\n",
       {"-d", "\\t", "-k", "1AI"},
       u"\uFEFFmid\t3\r\nzed\t1\r\n\u00E4lpha\t2\r\n\U0001D11Eclef\t4\r\n"},
      {"format with a case mapping",
       u"\uFEFFZo\u00EB\t2\nAndr\u00E9\t1\n",
       {"-d", "\\t", "-k", "2", "-F", "<<1\t+[a-z\u00E0-\u00FF]\t%1>\t>>;<<2>>"},
       u"\uFEFFANDR\u00C9;1\nZO\u00CB;2\n"},
      {"header and skipped lines",
       u"\uFEFFtitle\nname\nb\na\n",
       {"--skip", "1", "--header", "1", "-k", "1"},
       u"\uFEFFname\na\nb\n"},
      {"only a mark", u"\uFEFF", {"-k", "1"}, u"\uFEFF"},
      // The file is read in blocks of 64 KiB: the clef's two halves fall into two of them.
      {"a pair across reads",
       u"\uFEFF" + std::u16string(32766, u'a') + u"\n\U0001D11E\nb\n",
       {"-k", "1"},
       u"\uFEFF" + std::u16string(32766, u'a') + u"\nb\n\U0001D11E\n"},
      {"many lines", u"\uFEFF" + rows(4999, -1, -1), {"-d", "\\t", "-k", "1"}, u"\uFEFF" + rows(0, 5000, 1)},
  };
}

struct Utf16Test : ::testing::Test {
  TempDir dir;
};
} // namespace

TEST_F(Utf16Test, SortsTheCharactersAndWritesTheSameForm) {
  int n = 0;
  for (const Utf16Case& c : cases()) {
    for (bool bigEndian : {false, true}) {
      const std::string name = "in" + std::to_string(n++) + ".txt";
      dir.write(name, bytes(c.input, bigEndian));
      const std::string expected = bytes(c.expected, bigEndian);
      for (const char* buffer : {"1M", "32000"}) {
        for (const char* threads : {"1", "2"}) {
          SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big-endian" : ", little-endian") + ", buffer " +
                       buffer + ", threads " + threads);
          std::vector<std::string> args = c.args;
          args.insert(args.end(), {"-S", buffer, "--parallel", threads, "-q"});
          std::vector<std::string> named = args;
          named.insert(named.end(), {"--overwrite", "-o", "out", name});
          Outcome file = RunTrellion({named, dir.path()});
          EXPECT_EQ(file.status, 0) << file.err;
          EXPECT_TRUE(TempDir::read(dir.file("out/" + name)) == expected);

          args.push_back("-");
          Outcome filter = RunTrellion({args, dir.path(), dir.file(name)});
          EXPECT_EQ(filter.status, 0) << filter.err;
          EXPECT_TRUE(filter.out == expected);
        }
      }
    }
  }
}

TEST_F(Utf16Test, WhatDoesNotConvertIsRefusedByItsOffset) {
  const std::string mark = "\xFF\xFE";
  const std::string manyLines = bytes(rows(0, 5000, 1), false); // past the first block read
  struct Refused {
    const char* what;
    std::string input;
    std::size_t offset;
  } refused[] = {
      {"a high surrogate alone",
       mark + bytes(u"a\n", false) + std::string("\x00\xD8", 2) + bytes(u"b\n", false), 6},
      {"a low surrogate alone", mark + bytes(u"a\n", false) + std::string("\x00\xDC", 2), 6},
      {"a high surrogate at the end", mark + bytes(u"a\n", false) + std::string("\x3D\xD8", 2), 6},
      {"an odd last byte", mark + bytes(u"a\nb", false) + "\n", 8},
      {"an odd byte after the mark", mark + "a", 2},
      {"far into the file", mark + manyLines + std::string("\x00\xDC", 2), 2 + manyLines.size()},
  };
  for (const Refused& r : refused) {
    for (const char* buffer : {"1M", "32000"}) {
      SCOPED_TRACE(std::string(r.what) + ", buffer " + buffer);
      dir.write("bad.txt", r.input);
      Outcome run = RunTrellion({{"-k", "1", "-S", buffer, "-q", "-o", "out", "bad.txt"}, dir.path()});
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("bad.txt: not valid UTF-16 at byte " + std::to_string(r.offset)),
                std::string::npos)
          << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("out/bad.txt")));
      Outcome filter = RunTrellion({{"-k", "1", "-S", buffer, "-"}, dir.path(), dir.file("bad.txt")});
      EXPECT_EQ(filter.status, 1);
      EXPECT_EQ(filter.out, "");
    }
  }
}

TEST_F(Utf16Test, WithoutAMarkItStaysBinary) {
  dir.write("plain.txt", bytes(u"b\na\n", false));
  Outcome run = RunTrellion({{"-k", "1", "-q", "-o", "out", "plain.txt"}, dir.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Cannot process binary files"), std::string::npos) << run.err;
}
