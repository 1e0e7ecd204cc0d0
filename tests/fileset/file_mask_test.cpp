/*
 * Tests how mask text is parsed, matched against files, and applied as a list. SplitMaskList turns
 * a ';'-separated text into include or exclude pieces. SplitMaskPath splits one mask into its name
 * pattern, its directory part and depth flags. FileMask matches a file given either as a directory
 * and name below a root or as a full path. CompileMaskList and SelectFile apply a whole list to
 * one file in written order. ExactNameMask builds a mask that selects one literal name. Each check
 * streams its input, so a failure names the case that broke.
 */
#include "fileset/file_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using trellion::CompileMaskList;
using trellion::FileMask;
using trellion::MaskParts;
using trellion::MaskPiece;
using trellion::SelectFile;
using trellion::SplitMaskList;
using trellion::SplitMaskPath;

namespace {

// Each piece compares as {pattern, include}. Per the cases, a leading '~' gives false (exclude).
// Empty pieces and a bare '~' are dropped. Short forms without '/' such as "c", "txt", "t?t" and
// ".log" become "*.ext", while "a*", "a.b" and the four-letter "abcd" stay as written.
TEST(MaskList, SplitsPiecesAndResolvesAbbreviations) {
  struct Case {
    const char* text;
    std::vector<MaskPiece> pieces;
  };
  const Case cases[] = {
      {"txt", {{"*.txt", true}}},
      {".log", {{"*.log", true}}},
      {"t?t", {{"*.t?t", true}}},
      {"c", {{"*.c", true}}},
      {"abcd", {{"abcd", true}}}, // four characters: a name, not an extension
      {"a*", {{"a*", true}}},
      {"a.b", {{"a.b", true}}},
      {"~bak", {{"*.bak", false}}},
      {"~.o;~a*.c", {{"*.o", false}, {"a*.c", false}}},
      {";;*.txt;;~;~*.bak;", {{"*.txt", true}, {"*.bak", false}}},
      {"/ab", {{"/ab", true}}}, // a path is never an extension
      {"d/x", {{"d/x", true}}},
      {".cf/x", {{".cf/x", true}}},
      {"", {}},
      {";~", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitMaskList(c.text), c.pieces) << c.text;
}

TEST(MaskPath, SplitsDirectoryPartAndFlags) {
  struct Case {
    const char* mask;
    MaskParts parts;
  };
  const Case cases[] = {
      {"*.txt", {"*.txt", "", false, false, false}},
      {"/*.txt", {"*.txt", "/", true, false, false}},
      {"/", {"*.*", "/", true, false, false}},
      {"sub/*.txt", {"*.txt", "/sub/", true, false, false}},
      {"/sub/*.txt", {"*.txt", "/sub/", true, false, false}},
      {"sub/", {"*.*", "/sub/", true, false, false}},
      {"a/b/c.txt", {"c.txt", "/a/b/", true, false, false}},
      {"*/sub/*.txt", {"*.txt", "/sub/", true, true, false}},
      {"sub/*/*.txt", {"*.txt", "/sub/", true, false, true}},
      {"*/sub/*/", {"*.*", "/sub/", true, true, true}},
      {"*/*.txt", {"*.txt", "/", true, true, false}},
      {"s?b*/x", {"x", "/s?b*/", true, false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitMaskPath(c.mask), c.parts) << c.mask;
}

// Directories are given relative to the root with '/' at both ends, so "/" is the root itself.
// Names match case-sensitively and as a whole. "*.*" also matches a name without a dot, while "*."
// matches only such names.
TEST(FileMask, MatchesNamesAndDirectories) {
  struct Case {
    const char* mask;
    const char* directory; // relative to the root
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      // Names: whole name, first match, case-sensitive, implied '.'.
      {"*.txt", "/", "a.TXT", false},
      {"*.TXT", "/", "b.txt", false},
      {"*.TXT", "/", "b.TXT", true},
      {"*.txt", "/", "a.txt.txt", false}, // the first match ends at "a.txt"
      {"*.txt", "/", "a.txt.bak", false},
      {"*.txt", "/", ".txt", true},
      {"*.*", "/", "README", true},
      {"*.txt", "/", "README", false},
      {"*.", "/", "README", true},
      {"*.", "/", "a.txt", false},
      {"READ*", "/", "readme", false},
      {"READ*", "/", "README.md", true},
      {"abcd", "/", "ABCD", false},
      {"abcd", "/", "abcd", true},
      {"abcd", "/", "abcde", false},
      {"abcd", "/", "xabcd", false},
      {"?.c", "/", "a.c", true},
      {"?.c", "/", "ab.c", false},
      {"a\\*b", "/", "a*b", true}, // '\' escapes inside a mask
      {"a\\*b", "/", "axb", false},
      {"*.txt", "/deep/down/", "a.txt", true}, // no directory part: any directory
      // Root only.
      {"/*.txt", "/", "a.txt", true},
      {"/*.txt", "/sub/", "a.txt", false},
      // A directory directly below the root.
      {"sub/*.txt", "/sub/", "a.txt", true},
      {"sub/*.txt", "/SUB/", "a.txt", false},
      {"sub/*.txt", "/", "a.txt", false},
      {"sub/*.txt", "/sub/x/", "a.txt", false},
      {"sub/*.txt", "/a/sub/", "a.txt", false},
      {"sub/*.txt", "/sub/", "a.log", false},
      {"sub/", "/sub/", "README", true},
      {"s?b/*.txt", "/sob/", "a.txt", true},
      // At any depth.
      {"*/sub/*.txt", "/sub/", "a.txt", true},
      {"*/sub/*.txt", "/a/b/sub/", "a.txt", true},
      {"*/sub/*.txt", "/sub/x/sub/", "a.txt", true}, // a later "sub" ends the directory
      {"*/sub/*.txt", "/sub/x/", "a.txt", false},
      {"*/sub/*.txt", "/xsub/", "a.txt", false},
      {"*/*.txt", "/", "a.txt", true},
      {"*/*.txt", "/a/b/", "a.txt", true},
      // Anywhere below.
      {"sub/*/*.txt", "/sub/", "a.txt", true},
      {"sub/*/*.txt", "/sub/a/b/", "a.txt", true},
      {"sub/*/*.txt", "/a/sub/", "a.txt", false},
      {"*/sub/*/*.txt", "/a/sub/b/", "a.txt", true},
      {"*/sub/*/*.txt", "/a/b/", "a.txt", false},
  };
  for (const Case& c : cases) {
    // One mask per case, compiled fresh, so no case sees another's state.
    FileMask mask(c.mask, true);
    EXPECT_EQ(mask.matchesEntry(c.directory, c.name), c.matches) << c.mask << " on " << c.directory << c.name;
  }
}

// matches() takes a full path and the root it lies below, and judges only the part after the root.
// For example, "/data/in/sub/a.txt" under "/data/in/" is tried as directory "/sub/" and name
// "a.txt". A root written "./" works the same way.
TEST(FileMask, MatchesFullPathBelowRoot) {
  FileMask sub("sub/*.txt", true);
  EXPECT_TRUE(sub.matches("/data/in/sub/a.txt", "/data/in/"));
  EXPECT_FALSE(sub.matches("/data/in/a.txt", "/data/in/"));
  EXPECT_TRUE(sub.matches("./sub/a.txt", "./"));
  EXPECT_TRUE(sub.matches("/sub/a.txt", "/"));
  FileMask rootOnly("/*.txt", true);
  EXPECT_TRUE(rootOnly.matches("/data/in/a.txt", "/data/in/"));
  EXPECT_FALSE(rootOnly.matches("/data/in/sub/a.txt", "/data/in/"));
}

TEST(FileMask, RepeatedUseGivesTheSameAnswers) {
  // The search keeps its state in the compiled items; every file must start afresh.
  FileMask mask("*/sub/*.txt", true);
  // Three rounds interleave a match, a name that fails and a directory that fails. Anything one
  // answer left behind would change the next round's answers.
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(mask.matchesEntry("/a/sub/", "x.txt"));
    EXPECT_FALSE(mask.matchesEntry("/a/sub/", "x.txt.txt"));
    EXPECT_FALSE(mask.matchesEntry("/a/", "x.txt"));
  }
}

// Pieces are tried in written order against one file. A matching include selects it and a matching
// exclude drops it again. An exclude before any include therefore has nothing to drop. A list of
// only excludes, or an empty list, selects nothing.
TEST(MaskSelection, IncludeAndExcludeInWrittenOrder) {
  struct Case {
    const char* masks;
    const char* name;
    bool selected;
  };
  const Case cases[] = {
      {"*.txt;~a*.txt", "b.txt", true},
      {"*.txt;~a*.txt", "a.txt", false},
      {"*.txt;~a*.txt;a1*", "a1.txt", true}, // a later include takes the file back
      {"*.txt;~*.txt", "b.txt", false},
      {"~*.bak;*.*", "x.bak", true}, // nothing is selected yet when the exclude is tried
      {"~*.bak", "x.txt", false},
      {"txt;log", "x.log", true},
      {"", "x.txt", false},
  };
  for (const Case& c : cases) {
    auto masks = CompileMaskList(c.masks);
    EXPECT_EQ(SelectFile(masks, "/", c.name), c.selected) << c.masks << " on " << c.name;
  }
}

TEST(FileMask, LongNamesAndDirectoriesDoNotBlowUp) {
  std::string name(5000, 'x');
  std::string directory = "/";
  for (int i = 0; i < 200; ++i)
    directory += "sub/";
  FileMask any("*/sub/*", true);
  EXPECT_TRUE(any.matchesEntry(directory, name + ".txt"));
  FileMask star("*.txt", true);
  EXPECT_TRUE(star.matchesEntry("/", name + ".txt"));
  EXPECT_FALSE(star.matchesEntry("/", name));
}

} // namespace

// The names include every character the mask syntax gives a meaning to: '~', ';', '*', '?', '\'.
// They also include short forms that would otherwise grow a "*." in front ("x", "ab", "12",
// ".csv"), and non-ASCII bytes. ExactNameMask must neutralise all of them.
TEST(ExactNameMask, SelectsItsNameAndNoOther) {
  const std::vector<std::string> names = {
      "a.csv", "~a.csv",      "x;b.csv", "x", "ab", ".csv",         ".txt",   "*.csv",
      "q?",    "back\\slash", "12",      "~", ";",  "a.csv;~a.csv", "README", "\xc3\xa9t\xc3\xa9"};
  for (const std::string& name : names) {
    std::string mask = trellion::ExactNameMask(name);
    // Two exact masks in one list, as a script saves the files of one directory.
    trellion::MaskList masks = CompileMaskList(mask + ";" + trellion::ExactNameMask("zz.zz"));
    // Every name is tried against every mask list. The mask for one name must select only that
    // name. The second mask must still select "zz.zz", which shows the first mask did not swallow
    // the ';' joining them.
    for (const std::string& other : names)
      EXPECT_EQ(SelectFile(masks, "/", other), other == name) << "mask " << mask << " on " << other;
    EXPECT_TRUE(SelectFile(masks, "/", "zz.zz")) << mask;
  }
}
