// Outputs and scripts never replace what is not a regular file: a pipe, a device or a directory at
// the path is left as it was and the path is refused by name.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using namespace fault;

namespace {
struct SpecialFilesTest : ::testing::Test {
  TempDir dir;
  ChildResult run(std::vector<std::string> args) { return RunChild({Trellion(args), dir.path(), {}}); }
  bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // The type bits of what is at `path` (not following a link).
  static unsigned typeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  }
  // Special files that can be made here: a pipe always, a character device (the null device's
  // numbers, world-writable) when this user may make one.
  std::vector<std::pair<std::string, unsigned>> makeSpecials(const std::string& folder) {
    fs::create_directories(dir.file(folder));
    std::vector<std::pair<std::string, unsigned>> made;
    EXPECT_EQ(::mkfifo(dir.file(folder + "/pipe").c_str(), 0666), 0);
    made.push_back({folder + "/pipe", S_IFIFO});
    fs::create_directory(dir.file(folder + "/folder"));
    made.push_back({folder + "/folder", S_IFDIR});
    if (::mknod(dir.file(folder + "/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
      made.push_back({folder + "/null", S_IFCHR});
    return made;
  }
};
} // namespace

TEST_F(SpecialFilesTest, AnOutputThatIsNotARegularFileIsRefusedAndKept) {
  auto specials = makeSpecials("out");
  fs::create_symlink("pipe", dir.file("out/to-pipe")); // a link is followed to what it names
  specials.push_back({"out/to-pipe", S_IFLNK});
  for (const auto& [path, type] : specials)
    dir.write("in/" + fs::path(path).filename().string(), "b\na\n");
  dir.write("in/plain", "d\nc\n");
  ChildResult r = run({"-q", "--overwrite", "-k", "1", "-o", "out", "in/"});
  EXPECT_EQ(r.status, 1) << r.err;
  for (const auto& [path, type] : specials) {
    EXPECT_EQ(typeOf(dir.file(path)), type) << path;
    EXPECT_TRUE(has(r.err, "trellion: " + path + ": not a regular file: only a regular file is replaced"))
        << r.err;
  }
  EXPECT_EQ(typeOf(dir.file("out/pipe")), static_cast<unsigned>(S_IFIFO)) << "the link's target too";
  EXPECT_EQ(TempDir::read(dir.file("out/plain")), "c\nd\n") << "the other files are written";
  EXPECT_EQ(Entries(dir.file("out")).size(), specials.size() + 1) << "no temporary file is left";
}

TEST_F(SpecialFilesTest, AScriptIsNeverSavedOverASpecialFile) {
  for (const auto& [path, type] : makeSpecials("s")) {
    ChildResult r = run({"-k", "1", "-F", "<<1>>", "--overwrite", "--save-script", path, "--files", "x.csv"});
    EXPECT_EQ(r.status, 1) << path << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "not a regular file")) << r.err;
    EXPECT_EQ(typeOf(dir.file(path)), type) << path;
  }
  EXPECT_EQ(Entries(dir.file("s")).size(), fs::exists(dir.file("s/null")) ? 3u : 2u) << "no temporary file";
  // A regular script is still replaced, keeping its mode.
  dir.write("s/job.tsc", "old");
  ::chmod(dir.file("s/job.tsc").c_str(), 0640);
  ChildResult r =
      run({"-k", "1", "-F", "<<1>>", "--overwrite", "--save-script", "s/job.tsc", "--files", "x.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(TempDir::read(dir.file("s/job.tsc")), "old");
  EXPECT_EQ(ModeOf(dir.file("s/job.tsc")), 0640u);
}
