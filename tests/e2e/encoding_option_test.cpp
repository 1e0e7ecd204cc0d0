// --encoding and the script key "Encoding": code pages keep their bytes for sorting and give their
// characters to the output format; UTF-16 may come without a mark.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct EncodingOptionTest : ::testing::Test {
  TempDir dir;

  // Sorts `input` with `args` in memory and through runs, on one thread and on two; expects the
  // same output from each and returns it.
  std::string sort(const std::string& input, std::vector<std::string> args) {
    dir.write("in.txt", input);
    std::string first;
    bool any = false;
    for (const char* buffer : {"1M", "32000"})
      for (const char* threads : {"1", "2"}) {
        std::vector<std::string> all = args;
        all.insert(all.end(),
                   {"-S", buffer, "--parallel", threads, "-q", "--overwrite", "-o", "out", "in.txt"});
        Outcome r = RunTrellion({all, dir.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string got = TempDir::read(dir.file("out/in.txt"));
        EXPECT_TRUE(!any || got == first) << "buffer " << buffer << ", threads " << threads;
        if (!any)
          first = got;
        any = true;
      }
    return first;
  }
};

std::string manyRows(bool descending) {
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    const int n = descending ? 2999 - i : i;
    text += "Zo\xEB" + std::to_string(10000 + n) + ";\x80\r\n";
  }
  return text;
}
} // namespace

TEST_F(EncodingOptionTest, ACodePageSortsByBytesAndFormatsByCharacters) {
  // By bytes, 0x80 (the euro sign) comes before 0xE9 (é); as UTF-8 it would come after.
  const std::string input = "\xE9t\xE9;1\r\n\x80uro;2\r\nZo\xEB;3\r\n";
  EXPECT_EQ(sort(input, {"--encoding", "Windows-1252", "-d", ";", "-k", "1AS"}),
            "Zo\xEB;3\r\n\x80uro;2\r\n\xE9t\xE9;1\r\n");
  EXPECT_EQ(sort(input, {"--encoding", "windows-1252", "-d", ";", "-k", "2", "-F",
                         "<<1\t+[a-z\xC3\xA0-\xC3\xBF]\t%1>\t>>"}),
            "\xC9T\xC9\r\n\x80URO\r\nZO\xCB\r\n");
  // ÿ has no upper case in ISO-8859-1: it keeps its form.
  EXPECT_EQ(sort("\xFFz\n", {"--encoding", "ISO-8859-1", "-k", "1", "-F", "<<1\t*\t%1>\t>>"}), "\xFFZ\n");
  EXPECT_EQ(
      sort(manyRows(true), {"--encoding", "Windows-1252", "-d", ";", "-k", "1", "-F", "<<1\t*\t%1>\t>>"}),
      [] {
        std::string text;
        for (int i = 0; i < 3000; ++i)
          text += "ZO\xCB" + std::to_string(10000 + i) + "\r\n";
        return text;
      }());
  // Without a format every line is written as it was read.
  EXPECT_EQ(sort(manyRows(true), {"--encoding", "Windows-1252", "-d", ";", "-k", "1"}), manyRows(false));
}

TEST_F(EncodingOptionTest, Utf16WithoutAMarkAndUtf8ThatIgnoresOtherMarks) {
  const std::string le = std::string("b\0\n\0a\0\n\0", 8);
  EXPECT_EQ(sort(le, {"--encoding", "UTF-16", "-k", "1"}), std::string("a\0\n\0b\0\n\0", 8));
  dir.write("marked.txt", "\xFF\xFE" + le);
  Outcome binary =
      RunTrellion({{"--encoding", "UTF-8", "-k", "1", "-q", "-o", "out", "marked.txt"}, dir.path()});
  EXPECT_EQ(binary.status, 1);
  EXPECT_NE(binary.err.find("Cannot process binary files"), std::string::npos) << binary.err;
}

TEST_F(EncodingOptionTest, NamesListedCheckedAndSavedInScripts) {
  Outcome list = RunTrellion({{"--list-encodings"}, dir.path()});
  EXPECT_EQ(list.status, 0);
  for (const char* name : {"Automatic\n", "UTF-8\n", "UTF-16\n", "Windows-1252\n", "ISO-8859-15\n"})
    EXPECT_NE(list.out.find(name), std::string::npos) << name;

  Outcome bad = RunTrellion({{"--encoding", "EBCDIC", "-k", "1", "in.txt"}, dir.path()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("invalid --encoding 'EBCDIC'"), std::string::npos) << bad.err;

  dir.write("in.txt", "b\na\n");
  Outcome saved = RunTrellion(
      {{"--encoding", "iso-8859-15", "-k", "1", "-F", "<<1>>", "--save-script", "job.tsc", "in.txt"},
       dir.path()});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(TempDir::read(dir.file("job.tsc")).find("Encoding=ISO-8859-15"), std::string::npos);
  Outcome automatic =
      RunTrellion({{"-k", "1", "-F", "<<1>>", "--save-script", "plain.tsc", "in.txt"}, dir.path()});
  EXPECT_EQ(automatic.status, 0) << automatic.err;
  EXPECT_EQ(TempDir::read(dir.file("plain.tsc")).find("Encoding"), std::string::npos);
}
