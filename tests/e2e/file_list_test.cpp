// Input files from a list (--files-from, -0) and outputs placed below a base directory (--base-dir).
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {
// Each test gets its own TempDir holding five inputs of "2\n1\n", so every sorted output reads
// "1\n2\n". The names include a directory with a blank and a file named with "~", ";" and "*".
struct FileListTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    for (const char* name : {"in/x.csv", "in/a/y.csv", "in/a/b/z.csv", "in/c d/w.csv", "in/~m;*.csv"})
      dir.write(name, "2\n1\n");
  }
  // The stdin path, when given, names the file fed to standard input, as "--files-from -" needs.
  Outcome run(std::vector<std::string> args, std::string stdinPath = {}) {
    return RunTrellion({std::move(args), dir.path(), std::move(stdinPath), {}});
  }
  bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Lists every file below `folder` relative to it, so nested outputs read like "a/b/z.csv". The
  // list is sorted so that comparisons don't depend on the directory iteration order.
  std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir.file(folder)))
      if (!entry.is_directory())
        found.push_back(fs::relative(entry.path(), dir.file(folder)).string());
    std::sort(found.begin(), found.end());
    return found;
  }
};
} // namespace

TEST_F(FileListTest, AListAndFilesAreOneSetOfNamedFiles) {
  // With the command-line name this makes four inputs, and without --base-dir each output lands
  // flat in out/ under its base name.
  dir.write("list", "in/a/y.csv\nin/~m;*.csv\nin/c d/w.csv\n");
  Outcome r = run({"-k", "1", "-q", "-o", "out", "--files-from", "list", "in/x.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files("out"), (std::vector<std::string>{"w.csv", "x.csv", "y.csv", "~m;*.csv"}));
  // If "~m;*.csv" were expanded as a mask it would not be written under that name, and its content
  // shows it was really sorted.
  EXPECT_EQ(TempDir::read(dir.file("out/~m;*.csv")), "1\n2\n") << "a listed name is never a mask";
  // With --files: the masks' files and the list's.
  dir.write("one", "in/a/b/z.csv\n");
  // --files masks and a --files-from list add up: x.csv from the mask, z.csv from the list.
  Outcome masks = run({"-k", "1", "-q", "-o", "both", "--files", "in/x.csv", "--files-from", "one"});
  EXPECT_EQ(masks.status, 0) << masks.err;
  EXPECT_EQ(files("both"), (std::vector<std::string>{"x.csv", "z.csv"}));
}

TEST_F(FileListTest, ANulSeparatedListFromStandardInputKeepsTheTreeBelowTheBase) {
  // The `s` literal keeps the embedded NUL bytes, which a plain C string would cut at the first
  // one.
  dir.write("list0", "in/x.csv\0in/a/b/z.csv\0in/c d/w.csv\0in/a/y.csv\0"s);
  Outcome r =
      run({"-k", "1", "-q", "-0", "--files-from", "-", "--base-dir", "in", "-o", "out"}, dir.file("list0"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files("out"), (std::vector<std::string>{"a/b/z.csv", "a/y.csv", "c d/w.csv", "x.csv"}));
  // The default output is beside the base directory, as for a run of the whole tree.
  Outcome byDefault = run({"-k", "1", "-q", "--base-dir", "./in/", "in/a/b/z.csv", dir.file("in/x.csv")});
  EXPECT_EQ(byDefault.status, 0) << byDefault.err;
  EXPECT_EQ(files("output"), (std::vector<std::string>{"a/b/z.csv", "x.csv"}));
}

TEST_F(FileListTest, AMissingNameIsReportedAndTheRunGoesOn) {
  dir.write("list", "in/x.csv\nin/gone.csv\nin/a/y.csv\n");
  Outcome r = run({"-k", "1", "-o", "out", "--files-from", "list"});
  // Status 1 marks a partial failure, yet both named files that exist are still written.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "trellion: in/gone.csv: No such file or directory")) << r.err;
  EXPECT_EQ(files("out"), (std::vector<std::string>{"x.csv", "y.csv"}));
}

TEST_F(FileListTest, BadListsAndBaseDirectoriesAreUsageErrorsNamingTheValue) {
  dir.write("empty-line", "in/x.csv\n\nin/a/y.csv\n");
  dir.write("nul", "in/x.csv\0in/a/y.csv\0"s);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--files-from", "no-such-list"},
       "cannot read the file list 'no-such-list': No such file or directory"},
      {{"--files-from", "empty-line"}, "'empty-line' has an empty line (line 2)"},
      {{"--files-from", "nul"}, "'nul' holds a NUL byte: give -0"},
      {{"-0", "in/x.csv"}, "-0 (--null) needs --files-from"},
      {{"--files-from", "-", "-"}, "--files-from - and '-' both read standard input"},
      {{"--base-dir", "in/a", "in/x.csv"}, "'in/x.csv' is not below --base-dir 'in/a'"},
      {{"--files-from", "nul", "--files-from", "nul"}, "--files-from was given more than once"},
  };
  // Every case shares the prefix "-k 1 -o out". Since out/ must never appear, each error has to be
  // found before any output is written.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-k", "1", "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
    EXPECT_TRUE(has(r.err, std::string("trellion: ") + c.message)) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out"))) << c.message;
  }
}
