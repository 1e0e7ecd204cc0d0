/*
 * Checks how a list of input names is split and read. SplitFileList cuts the bytes at line ends,
 * or at NUL bytes in NUL mode, and keeps each name literally, so blanks and mask characters stay
 * part of it. It rejects an empty entry, or a NUL in line mode, with an error that names the list
 * and the position. ReadFileList reads a path, or standard input for "-", and reports a read
 * failure with the system's reason.
 */
#include "app/file_list.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace trellion;
using namespace std::string_literals;

TEST(FileList, NamesAreSplitAtLineEndsOrNulBytes) {
  using Paths = std::vector<std::string>;
  struct Case {
    std::string bytes;
    bool nul;
    Paths paths;
    const char* error; // a part of the error, or null
  } cases[] = {
      {"a.csv\nd/b.csv\n", false, {"a.csv", "d/b.csv"}, nullptr},
      {"a.csv\nd/b.csv", false, {"a.csv", "d/b.csv"}, nullptr}, // no final line end
      {"", false, {}, nullptr},
      {" lead;*.csv\n", false, {" lead;*.csv"}, nullptr}, // a name, never a mask
      {"a\0b\0"s, true, {"a", "b"}, nullptr},
      {std::string("line\nend\0b", 10), true, {"line\nend", "b"}, nullptr},
      {"a\n\nb\n", false, {}, "'l' has an empty line (line 2)"},
      {"\n", false, {}, "'l' has an empty line (line 1)"},
      {std::string("a\0\0b", 4), true, {}, "'l' has an empty name (name 2)"},
      {std::string("a\0b\0", 4), false, {}, "'l' holds a NUL byte: give -0"},
  };
  for (const Case& c : cases) {
    // The rows expect no paths at all on an error, not the names that came before the fault.
    FileList list = SplitFileList("l", c.bytes, c.nul);
    EXPECT_EQ(list.paths, c.paths) << c.bytes;
    if (c.error)
      EXPECT_NE(list.error.find(c.error), std::string::npos) << list.error;
    else
      EXPECT_TRUE(list.ok()) << list.error;
  }
}

TEST(FileList, AListThatCannotBeReadIsNamedWithTheCause) {
  std::istringstream none;
  FileList missing = ReadFileList("/nonexistent/list.txt", false, none);
  EXPECT_EQ(missing.error, "cannot read the file list '/nonexistent/list.txt': No such file or directory");
  FileList directory = ReadFileList("/", false, none);
  EXPECT_EQ(directory.error, "cannot read the file list '/': Is a directory");
  std::istringstream in("x\n\ny\n");
  EXPECT_NE(ReadFileList("-", false, in).error.find("'standard input' has an empty line (line 2)"),
            std::string::npos);
}
