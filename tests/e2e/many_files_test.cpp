// Several hundred files in a few directories, run by the built executable with one thread and with
// several: the same standard output, standard error, exit status and output tree.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {
std::string lines(std::mt19937& rng, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += std::to_string(rng() % 1000) + ";" + static_cast<char>('A' + rng() % 26) + ";" + std::to_string(i) +
         "\n";
  return s;
}

} // namespace

TEST(ManyFiles, OneThreadOrSeveralGiveTheSameRun) {
  TempDir dir;
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i)
    dir.write("in/" +
                  std::string(i % 4 == 3 ? "b/deep/"
                              : i % 2    ? "a/"
                                         : "") +
                  "f" + std::to_string(1000 + i) + ".txt",
              lines(rng, static_cast<int>(rng() % 30)));
  dir.write("in/a/f1101.txt", std::string("1;x\n\x03;y\n", 8)); // binary
  dir.write("in/b/deep/f1203.txt", lines(rng, 12000));          // larger than the buffer
  dir.write("in/f1300.txt", lines(rng, 900));                   // larger than its share
  fs::create_directories(dir.file("tmp"));
  // Outputs that are already there: kept, and said so.
  auto run = [&](const std::string& threads) {
    fs::remove_all(dir.file("output"));
    dir.write("output/a/f1005.txt", "kept\n");
    dir.write("output/f1200.txt", "kept\n");
    return RunTrellion({{"--parallel", threads, "-d", ";", "-k", "1AI;2DS", "-F", "<<2>> <<1>>", "-u", "-S",
                         "64K", "--skip", "1", "--no-clobber", "-r", "in/*.txt"},
                        dir.path(),
                        {},
                        {"TMPDIR=" + dir.file("tmp")}});
  };
  Outcome alone = run("1");
  ASSERT_EQ(alone.status, 1) << alone.err; // the binary file and the kept outputs
  ASSERT_NE(alone.err.find("Cannot process binary files"), std::string::npos) << alone.err;
  ASSERT_NE(alone.err.find("f1005.txt"), std::string::npos) << alone.err;
  const auto aloneTree = TreeOf(dir.file("output"));
  ASSERT_GT(aloneTree.size(), 400u);
  for (const char* threads : {"2", "4"}) {
    SCOPED_TRACE(std::string("--parallel ") + threads);
    Outcome many = run(threads);
    EXPECT_EQ(many.status, alone.status);
    EXPECT_EQ(many.out, alone.out);
    EXPECT_EQ(many.err, alone.err);
    EXPECT_TRUE(TreeOf(dir.file("output")) == aloneTree);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
  }
}
