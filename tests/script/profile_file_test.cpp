/*
 * Tests for ProfileFile and ProfileSection, which turn INI-style bytes into named sections of raw
 * lines, look up sections and keys without regard to letter case, read and set values, and write
 * the file back. Each test builds files inside a TempDir, reads or writes them through
 * ProfileFile, and checks the result either as a dump string or as section line vectors. The write
 * tests cover CRLF output, writing through a symlink while keeping the file mode, and failures
 * that must leave the target and the directory as they were. The last test forks a child with a
 * small file-size limit so that Write fails partway through.
 */
#include "script/profile_file.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

using trellion::ProfileFile;
using trellion::ProfileSection;

// "[name]line|line" per section, sections separated by ';'.
static std::string dump(const ProfileFile& file) {
  // The ';' goes before every section but the first, so a file with no sections dumps as the empty
  // string, which the "A=1" case relies on.
  std::string out;
  for (const auto& section : file.sections()) {
    if (!out.empty())
      out += ';';
    out += '[' + section->name() + ']';
    for (std::size_t i = 0; i < section->lines().size(); ++i)
      out += (i ? "|" : "") + section->lines()[i];
  }
  return out;
}

TEST(ProfileRead, SplitsSectionsAndLines) {
  struct Case {
    std::string bytes;
    std::string sections;
  };
  const Case cases[] = {
      {"[Action]\r\nA=1\r\nB=2\r\n", "[Action]A=1|B=2"},
      {"[Action]\nA=1\nB=2\n", "[Action]A=1|B=2"},
      {"[Action]\r\nA=1\nB=2\r\n", "[Action]A=1|B=2"},
      // Blank lines vanish; lines before any section, such as a REGEDIT4 banner, are dropped.
      {"REGEDIT4\r\n\r\n[Action]\r\n\r\nA=1\r\n\n", "[Action]A=1"},
      // A header is cut at its first ']'; a '[' line without ']' is skipped.
      {"[Act]ion] tail\nA=1\n[broken\nB=2\n", "[Act]A=1|B=2"},
      {"[]\nA=1\n", "[]A=1"},
      // Lines are kept exactly (blanks, '=' in values); a CR alone ends a line too.
      {"[S]\n  Key = v=w \nx\ry\nz\r\r\n", "[S]  Key = v=w |x|y|z"},
      {"[Action]\rA=1\rB=2\r", "[Action]A=1|B=2"},
      {"[Action]\rA=1\r\nB=2", "[Action]A=1|B=2"},
      // A UTF-8 byte-order mark is not part of the first line; elsewhere it is text.
      {"\xEF\xBB\xBF[Action]\r\nA=1\r\n", "[Action]A=1"},
      {"[S]\n\xEF\xBB\xBFA=1\n", "[S]\xEF\xBB\xBFA=1"},
      // The unterminated last line still counts, even when it looks like a header.
      {"[S]\nA=1\nB=2", "[S]A=1|B=2"},
      {"[S]\nA=1\n[T]", "[S]A=1|[T]"},
      {"A=1", ""},
      // Later duplicates are kept in the container.
      {"[S]\nA=1\nA=2\n[s]\nB=3\n", "[S]A=1|A=2;[s]B=3"},
  };
  // One TempDir serves every case: each case rewrites p.ini and reads it into a new ProfileFile,
  // so nothing carries over between cases.
  TempDir dir;
  for (const Case& c : cases) {
    ProfileFile file;
    EXPECT_TRUE(file.Read(dir.write("p.ini", c.bytes))) << c.bytes;
    EXPECT_EQ(dump(file), c.sections) << c.bytes;
  }
}

TEST(ProfileRead, FailsOnMissingEmptyOrUnreadableFile) {
  TempDir dir;
  ProfileFile file(dir.write("good.ini", "[S]\nA=1\n"));
  ASSERT_TRUE(file.ok());

  // A failed Read still records the new file name and clears the old sections, as the next two
  // checks require.
  EXPECT_FALSE(file.Read(dir.file("missing.ini")));
  EXPECT_EQ(file.lastError(), ENOENT);
  EXPECT_TRUE(file.sections().empty()) << "a failed read still discards what was there";
  EXPECT_EQ(file.fileName(), dir.file("missing.ini"));

  // An empty file fails with lastError 0: no system call failed, so the failure comes from the
  // content alone.
  EXPECT_FALSE(file.Read(dir.write("empty.ini", "")));
  EXPECT_EQ(file.lastError(), 0);

  EXPECT_FALSE(file.Read(dir.path()));
  EXPECT_EQ(file.lastError(), EISDIR);
}

TEST(ProfileLookup, SectionsAndLinesMatchIgnoringCase) {
  TempDir dir;
  ProfileFile file(
      dir.write("p.ini", "[action]\noutput FORMAT=x\nDelimiter2=;\nDelimiter=,\n[Action]\nZ=1\n"));
  // With false, FindSection only searches and returns null on a miss, as the check for "Other"
  // shows.
  ProfileSection* action = file.FindSection("ACTION", false);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->name(), "action") << "the first matching section wins";
  EXPECT_EQ(file.FindSection("Other", false), nullptr);

  std::string value;
  EXPECT_TRUE(action->GetString("Output format", value));
  EXPECT_EQ(value, "x");
  EXPECT_TRUE(action->GetString("Delimiter", value));
  EXPECT_EQ(value, ";") << "keys match by prefix, the first line wins";
  // Z is in the second section, [Action], and a lookup in the first section does not reach it.
  EXPECT_FALSE(action->GetString("Z", value));
  EXPECT_EQ(action->FindLine("Missing", false), nullptr);

  // Only A to Z fold: other bytes must match exactly.
  EXPECT_TRUE(trellion::EqualsIgnoringCase("aZ_[", "Az_["));
  EXPECT_FALSE(trellion::EqualsIgnoringCase("\xe9", "\xc9"));
  // '@' (0x40) and '`' (0x60) differ only by the 0x20 bit, as letter pairs do, so a fold that just
  // masks that bit would wrongly match them.
  EXPECT_FALSE(trellion::EqualsIgnoringCase("@", "`"));

  ProfileSection* created = file.FindSection("New", true);
  EXPECT_EQ(file.sections().back().get(), created);
  // With true, an existing section is still found without regard to case, so the count stays at 3:
  // action, Action and New.
  EXPECT_EQ(file.FindSection("new", true), created);
  EXPECT_EQ(file.sections().size(), 3u);
}

TEST(ProfileLookup, GetStringAndGetInt) {
  struct Case {
    std::string line;
    bool stringOk;
    std::string string;
    bool intOk;
    int integer;
  };
  // A value of exactly kMaxValueLength bytes is still read, but one more byte makes GetString
  // fail; the last two cases check this.
  const std::string longest(ProfileSection::kMaxValueLength, 'v');
  // GetString returns the raw text after the first '='. GetInt accepts leading blanks and a sign
  // but rejects trailing blanks, hex, a lone sign and anything outside the int range; an empty
  // value reads as 0.
  const Case cases[] = {
      {"K=abc", true, "abc", false, -1},
      {"K= 12", true, " 12", true, 12},
      {"K=\t-7", true, "\t-7", true, -7},
      {"K=+3", true, "+3", true, 3},
      {"K=12 ", true, "12 ", false, -1},
      {"K=twelve", true, "twelve", false, -1},
      {"K=", true, "", true, 0},
      {"K= ", true, " ", false, -1},
      {"K=-", true, "-", false, -1},
      {"K=0x10", true, "0x10", false, -1},
      {"K=2147483647", true, "2147483647", true, 2147483647},
      {"K=-2147483648", true, "-2147483648", true, -2147483647 - 1},
      {"K=2147483648", true, "2147483648", false, -1},
      {"K=99999999999999999999", true, "99999999999999999999", false, -1},
      {std::string("K=1\0"
                   "2",
                   5),
       true,
       std::string("1\0"
                   "2",
                   3),
       false, -1},
      {"K=a=b", true, "a=b", false, -1},
      {"K", false, "", false, -1},
      {"Kx=5", true, "5", true, 5},
      {"K=" + longest, true, longest, false, -1},
      {"K=" + longest + "v", false, "", false, -1},
  };
  for (const Case& c : cases) {
    ProfileSection section("S");
    section.AddLine(c.line);
    // The sentinels show that a failed lookup leaves its output untouched, which is why the
    // failing rows expect -1.
    std::string string = "unchanged";
    int integer = -1;
    EXPECT_EQ(section.GetString("k", string), c.stringOk) << c.line;
    EXPECT_EQ(string, c.stringOk ? c.string : "unchanged") << c.line;
    EXPECT_EQ(section.GetInt("k", integer), c.intOk) << c.line;
    EXPECT_EQ(integer, c.integer) << c.line;
  }
}

TEST(ProfileSet, ReplacesValueOrAppendsLine) {
  ProfileSection section("S");
  section.AddLine("output FORMAT=old=x");
  section.AddLine("Bare");
  // Everything after the first '=' is replaced, and the key keeps the line's own spelling: "output
  // FORMAT=old=x" becomes "output FORMAT=new".
  section.SetString("Output format", "new");
  // A line with no '=' gets one appended along with the value, which gives "Bare= v".
  section.SetString("bare", " v");
  section.SetInt("Skip Lines", -12);
  section.SetString("Empty", "");
  // The line that SetInt added earlier is found again without regard to case, so its -12 becomes 3
  // and no second line is added.
  section.SetInt("skip lines", 3);
  const std::vector<std::string> expected = {"output FORMAT=new", "Bare= v", "Skip Lines=3", "Empty="};
  EXPECT_EQ(section.lines(), expected);
}

TEST(ProfileWrite, WritesCrLfAndRereadsTheSame) {
  TempDir dir;
  ProfileFile file;
  // setFileName only sets the target path; it reads nothing, so the sections start empty.
  file.setFileName(dir.file("out.ini"));
  file.FindSection("One", true)->SetString("A", "x = y ");
  file.FindSection("Two", true);
  file.FindSection("Three", true)->SetInt("B", 4);
  ASSERT_TRUE(file.Write());
  const std::string bytes = TempDir::read(dir.file("out.ini"));
  // Each header and line ends in CRLF, and a section with no lines writes only its header.
  EXPECT_EQ(bytes, "[One]\r\nA=x = y \r\n[Two]\r\n[Three]\r\nB=4\r\n");
  // A second Write over the existing file must give the same bytes.
  ASSERT_TRUE(file.Write());
  EXPECT_EQ(TempDir::read(dir.file("out.ini")), bytes);

  ProfileFile reread(dir.file("out.ini"));
  EXPECT_EQ(dump(reread), "[One]A=x = y ;[Two];[Three]B=4");
  EXPECT_EQ(dir.entries(), 1u) << "no temporary file left behind";
}

TEST(ProfileWrite, ReplacesThroughSymlinkAndKeepsMode) {
  TempDir dir;
  std::string real = dir.write("real.ini", "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink(real, dir.file("link.ini"));
  ProfileFile file;
  file.setFileName(dir.file("link.ini"));
  file.FindSection("S", true);
  // The write goes to the file the link points to: the link stays a link, and the file keeps its
  // 0640 mode.
  ASSERT_TRUE(file.Write());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(TempDir::read(real), "[S]\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileWrite, FailureLeavesTheTargetAlone) {
  TempDir dir;
  ProfileFile file;
  file.FindSection("S", true)->SetString("A", "1");

  // A missing parent directory makes Write fail with ENOENT.
  file.setFileName(dir.file("no/such/dir.ini"));
  EXPECT_FALSE(file.Write());
  EXPECT_EQ(file.lastError(), ENOENT);

  // A directory in the way cannot be replaced by a file.
  std::filesystem::create_directory(dir.file("taken"));
  file.setFileName(dir.file("taken"));
  EXPECT_FALSE(file.Write());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  EXPECT_EQ(dir.entries(), 1u) << "the temporary file is removed after a failure";
}

TEST(ProfileWrite, DiskFullHalfWayKeepsThePreviousFile) {
  TempDir dir;
  const std::string previous = "[Action]\r\nOutput format=<<1>>\r\n";
  std::string path = dir.write("job.tsc", previous);
  // A child process with a tiny file-size limit runs out of room in the middle of the write.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action for SIGXFSZ ends the process, so it is ignored here; the write that goes
    // over the limit then fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      16, 16
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ProfileFile file;
    file.setFileName(path);
    // The 200-byte value is well past the 16-byte limit, so the write runs out of room.
    file.FindSection("Action", true)->SetString("Output format", std::string(200, 'x'));
    // The outcome is reported only through the exit status: 0 when Write failed with EFBIG, 1
    // otherwise. _exit skips the exit handlers and buffer flushes the child inherited from the
    // parent.
    bool written = file.Write();
    ::_exit(!written && file.lastError() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the child had been killed by a signal, WIFEXITED would be false and the checks that follow
  // would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should fail with EFBIG";
  EXPECT_EQ(TempDir::read(path), previous);
  EXPECT_EQ(dir.entries(), 1u);
}
