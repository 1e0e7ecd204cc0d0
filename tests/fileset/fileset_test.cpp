/*
 * Tests FileSet, which walks a directory tree from a root and keeps, in walk order, the files a
 * mask list selects. find() replaces the list and returns its count. rewind() and nextFile() read
 * the list back, and nextFile() returns an empty string past the end. fileCount() and totalSize()
 * summarise the list, and clear() empties it. excludeDirectory() keeps a directory out of later
 * walks. Trees are real files in a TempDir, including symlinks, a fifo and an unreadable
 * directory, and a RecordingHost counts how often the walk pumps.
 */
#include "fileset/fileset.h"

#include "base/recording_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using trellion::FileSet;

namespace {

// Every path of the set in order, with `root` cut off the front.
std::vector<std::string> pathsBelow(FileSet& set, const std::string& root) {
  std::vector<std::string> paths;
  // Rewinds first, so the read starts at the first file whatever an earlier read left behind.
  set.rewind();
  // An empty path ends the loop, because nextFile() returns "" once the list is exhausted.
  for (std::string path = set.nextFile(); !path.empty(); path = set.nextFile()) {
    EXPECT_EQ(path.substr(0, root.size()), root) << path;
    paths.push_back(path.substr(root.size()));
  }
  return paths;
}

// A small tree with names that differ in case, hidden files, dot directories, and a file name
// whose first match is not the whole name. Each file holds its own path, so sizes differ.
class FileSetTree : public ::testing::Test {
protected:
  // Writing each name as its own content makes a file's size equal the length of its relative
  // path. For example, "sub/d.txt" holds 9 bytes, which lets totalSize() be checked by summing
  // path lengths.
  void SetUp() override {
    for (const char* name : {"b.txt", "a.TXT", "README", "c.log", "a.txt.txt", ".hidden.txt", "abcd", "abcde",
                             "x.bak", "sub/d.txt", "sub/deep/sub/e.txt", "other/sub/f.txt", "other/g.txt",
                             ".svn/h.txt", ".cache/i.txt", "empty/.keep"})
      dir.write(name, name);
    // Returned paths start with the root as passed, then "/". Keeping this form lets pathsBelow
    // cut it off.
    root = dir.path() + "/";
  }

  TempDir dir;
  std::string root;
};

TEST_F(FileSetTree, SelectsByMasksInNameOrder) {
  using List = std::vector<std::string>;
  struct Case {
    const char* masks;
    bool recurse;
    List paths;
  };
  // "a.TXT" is missing by case, and "a.txt.txt" because the name must match as a whole.
  // ".hidden.txt" comes first because '.' sorts before 'b' byte by byte.
  const List rootTxt = {".hidden.txt", "b.txt"}; // names match case-sensitively
  // The files under ".svn" and ".cache" are absent, so dot directories are not walked. The root's
  // own files come before "other/" and "sub/".
  const List allTxt = {".hidden.txt",     "b.txt",     "other/g.txt",
                       "other/sub/f.txt", "sub/d.txt", "sub/deep/sub/e.txt"};
  // Sorting by bytes puts "README" before "a.TXT", since uppercase letters sort before lowercase.
  // Names without a dot match "*.*". "empty/.keep" is absent because this walk does not recurse.
  const List rootAll = {".hidden.txt", "README", "a.TXT", "a.txt.txt", "abcd",
                        "abcde",       "b.txt",  "c.log", "x.bak"};
  const Case cases[] = {
      {"*.txt", false, rootTxt},
      {"*.txt", true, allTxt}, // a directory's own files first, then its subdirectories
      {"txt", false, rootTxt},
      {".log", false, {"c.log"}},
      {"abcd", false, {"abcd"}},
      {"*.*", false, rootAll},
      {"/*.txt", true, rootTxt},
      {"sub/*.txt", true, {"sub/d.txt"}},
      {"*/sub/*.txt", true, {"other/sub/f.txt", "sub/d.txt", "sub/deep/sub/e.txt"}},
      {"sub/*/*.txt", true, {"sub/d.txt", "sub/deep/sub/e.txt"}},
      {"*.txt;~*.txt", true, {}},
      {"~*.bak;*.*", false, rootAll},
      {"*.txt;~a*;~.h*", false, {"b.txt"}},
      {"*.txt;~a*;a.txt*", false, {".hidden.txt", "a.txt.txt", "b.txt"}}, // an include takes back
      {"*.TXT", false, {"a.TXT"}},
      {"", true, {}},
      {"~*.txt", true, {}},
      {"*.log;README", false, {"README", "c.log"}},
  };
  for (const Case& c : cases) {
    // A fresh set per case, so earlier masks or exclusions cannot leak in.
    FileSet set;
    int count = set.find(dir.path(), c.masks, c.recurse);
    EXPECT_EQ(pathsBelow(set, root), c.paths) << c.masks << (c.recurse ? " recursive" : "");
    EXPECT_EQ(count, static_cast<int>(c.paths.size())) << c.masks;
    EXPECT_EQ(set.fileCount(), count);
    std::uint64_t size = 0;
    // Sum of path lengths, for example "c.log" counts 5, which must equal totalSize() because of
    // how SetUp writes the files.
    for (const std::string& path : c.paths)
      size += path.size(); // each fixture file holds its own relative path
    EXPECT_EQ(set.totalSize(), size) << c.masks;
  }
}

// The excluded path is written through "other/.." and still keeps "sub" out. This shows it is
// resolved before comparison. "sub/deep/sub/e.txt" disappears too, since nothing below an
// unentered directory is seen.
TEST_F(FileSetTree, AnExcludedDirectoryIsNeverEntered) {
  FileSet set;
  set.excludeDirectory(root + "other/../sub");
  set.find(root, "*.txt", true);
  EXPECT_EQ(pathsBelow(set, root),
            (std::vector<std::string>{".hidden.txt", "b.txt", "other/g.txt", "other/sub/f.txt"}));
  // The root itself is walked even when excluded: outputs written over their inputs.
  set.excludeDirectory(root);
  set.find(root, "*.txt", false);
  EXPECT_EQ(pathsBelow(set, root), (std::vector<std::string>{".hidden.txt", "b.txt"}));
}

// The root is passed without a trailing '/', with one, and as a subdirectory. Each time the
// results begin with that root and exactly one '/'.
TEST_F(FileSetTree, PathsBeginWithTheRootAsPassed) {
  FileSet set;
  set.find(dir.path(), "sub/*.txt", true);
  EXPECT_EQ(pathsBelow(set, root), std::vector<std::string>{"sub/d.txt"});
  set.find(root, "sub/*.txt", true);
  EXPECT_EQ(pathsBelow(set, root), std::vector<std::string>{"sub/d.txt"});
  set.find(root + "sub", "*.txt", false);
  EXPECT_EQ(pathsBelow(set, root + "sub/"), std::vector<std::string>{"d.txt"});

  // The current directory, written "./" or not at all.
  std::filesystem::path before = std::filesystem::current_path();
  // The current directory is process-wide. The walk runs from "sub", and every spelling of "here"
  // must give paths starting "./".
  std::filesystem::current_path(dir.path() + "/sub");
  for (const char* current : {"./", "", "."}) {
    set.find(current, "*.txt", true);
    EXPECT_EQ(pathsBelow(set, "./"), (std::vector<std::string>{"d.txt", "deep/sub/e.txt"})) << current;
  }
  // Restored even after a failed EXPECT, since those do not return early. Later tests rely on the
  // original directory.
  std::filesystem::current_path(before);
}

TEST_F(FileSetTree, ReadingRewindingAndClearing) {
  FileSet set;
  // Both masks together select three root files. Name order interleaves them: ".hidden.txt",
  // "a.TXT", "b.txt".
  ASSERT_EQ(set.find(dir.path(), "*.txt;*.TXT", false), 3);
  set.rewind();
  EXPECT_EQ(set.nextFile(), root + ".hidden.txt");
  EXPECT_EQ(set.nextFile(), root + "a.TXT");
  EXPECT_EQ(set.nextFile(), root + "b.txt");
  EXPECT_EQ(set.nextFile(), "");
  EXPECT_EQ(set.nextFile(), "") << "reading past the end stays at the end";
  set.rewind();
  EXPECT_EQ(set.nextFile(), root + ".hidden.txt");

  set.find(dir.path(), "c.log", false);
  EXPECT_EQ(pathsBelow(set, root), std::vector<std::string>{"c.log"}) << "a new find replaces the list";

  set.clear();
  EXPECT_EQ(set.fileCount(), 0);
  EXPECT_EQ(set.totalSize(), 0u);
  EXPECT_TRUE(set.masks().empty());
  set.rewind();
  EXPECT_EQ(set.nextFile(), "");
}

// A pump happens for each directory entry listed, whether or not it matches. The recursive walk
// sees 5 root entries and 2 in "sub", 7 in all. The counter carries over to the second call, which
// adds only the 5 root entries.
TEST(FileSetWalk, PumpsBeforeEachEntry) {
  TempDir small;
  for (const char* name : {"a.txt", "b.log", "c.txt", "sub/d.txt", "sub/e.txt", ".dot/f.txt"})
    small.write(name, "x");
  trellion::RecordingHost host;
  FileSet set;
  set.find(small.path(), "*.txt", true, &host);
  // Root: .dot, a.txt, b.log, c.txt, sub; then sub: d.txt, e.txt. ".dot" is listed, not entered.
  EXPECT_EQ(host.pumps, 7);
  set.find(small.path(), "*.txt", false, &host);
  EXPECT_EQ(host.pumps, 7 + 5);
}

TEST(FileSetLinks, LoopsAndRepeatedDirectoriesAreWalkedOnce) {
  TempDir dir;
  dir.write("a.txt", "a");
  dir.write("sub/b.txt", "bb");
  dir.write("elsewhere/c.txt", "ccc");
  std::filesystem::create_directory_symlink("..", dir.file("sub/up"));          // a loop to the root
  std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("same")); // the same directory again
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("sub/linked"));
  FileSet set;
  set.find(dir.path(), "*.txt", true);
  // "elsewhere" comes before "same" and "sub", so its files are found under their own name and
  // not again through sub/linked; "same" is reached before "sub", which is then not walked again.
  EXPECT_EQ(pathsBelow(set, dir.path() + "/"),
            (std::vector<std::string>{"a.txt", "elsewhere/c.txt", "same/b.txt"}));
  // Each of the three files is counted once: 1 byte for a.txt, 3 for c.txt, 2 for b.txt.
  EXPECT_EQ(set.totalSize(), 1u + 3u + 2u);
}

// "link.txt" is the only entry kept from the root. The dangling link and the fifo are left out
// although their names match "*.txt". "data/real.txt" is left out because the walk does not
// recurse.
TEST(FileSetLinks, LinksToFilesAreFilesAndOtherEntriesAreSkipped) {
  TempDir dir;
  dir.write("data/real.txt", "12345");
  std::filesystem::create_symlink(dir.file("data/real.txt"), dir.file("link.txt"));
  std::filesystem::create_symlink(dir.file("data/missing.txt"), dir.file("dangling.txt"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
  FileSet set;
  set.find(dir.path(), "*.txt", false);
  EXPECT_EQ(pathsBelow(set, dir.path() + "/"), std::vector<std::string>{"link.txt"});
  EXPECT_EQ(set.totalSize(), 5u) << "a link counts its target's size";
}

TEST(FileSetWalk, UnreadableOrMissingDirectoriesContributeNothing) {
  TempDir dir;
  dir.write("a.txt", "a");
  dir.write("locked/b.txt", "b");
  dir.write("open/c.txt", "c");
  FileSet set;
  // A missing root, or a root that is a plain file, gives an empty set and a count of 0.
  EXPECT_EQ(set.find(dir.file("missing"), "*.*", true), 0);
  EXPECT_EQ(set.find(dir.file("a.txt"), "*.*", true), 0) << "a file is not a root";
  // A process running as root reads mode-0 directories anyway, so the rest of the test would prove
  // nothing there.
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop root";
  ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0), 0);
  set.find(dir.path(), "*.txt", true);
  ::chmod(dir.file("locked").c_str(), 0700);
  EXPECT_EQ(pathsBelow(set, dir.path() + "/"), (std::vector<std::string>{"a.txt", "open/c.txt"}));
}

TEST(FileSetWalk, PathsLongerThan1024Bytes) {
  TempDir dir;
  std::string relative;
  // Twelve levels of 150 characters plus '/' make 1812 characters before "deep.txt". The full path
  // is longer than that, and well past 1024 bytes.
  for (int level = 0; level < 12; ++level)
    relative += std::string(150, static_cast<char>('a' + level)) + "/";
  dir.write(relative + "deep.txt", "deep");
  FileSet set;
  ASSERT_EQ(set.find(dir.path(), "*.txt", true), 1);
  set.rewind();
  std::string path = set.nextFile();
  EXPECT_GT(path.size(), 1800u);
  EXPECT_EQ(path, dir.path() + "/" + relative + "deep.txt");
  EXPECT_EQ(set.totalSize(), 4u);
}

} // namespace
