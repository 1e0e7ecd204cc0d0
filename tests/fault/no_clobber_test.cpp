// --no-clobber between runs: two runs that write the same new output cannot both succeed.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace fault;

TEST(NoClobber, OfTwoRunsWritingOneNewOutputOneWinsAndTheOtherIsSkipped) {
  if (!StraceWorks())
    GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  dir.write("a/data.csv", "b\na\n");
  dir.write("b/data.csv", "d\nc\n");
  // Each run is held for a second as it puts its output in place, so both have found no output
  // before either places its own.
  auto run = [&](const char* input) {
    std::vector<std::string> argv = {"strace", "-f",
                                     "-o",     "/dev/null",
                                     "-e",     "trace=rename,renameat,renameat2,link",
                                     "-e",     "inject=rename,renameat,renameat2,link:delay_enter=1000000"};
    for (const std::string& arg : Trellion({"-k", "1AS", "--no-clobber", "-o", "out", input}))
      argv.push_back(arg);
    return ChildSpec{argv, dir.path(), {}};
  };
  Child first(run("a/data.csv"));
  Child second(run("b/data.csv"));
  ChildResult results[] = {first.wait(), second.wait()};
  std::sort(std::begin(results), std::end(results),
            [](const ChildResult& x, const ChildResult& y) { return x.status < y.status; });
  const ChildResult& winner = results[0];
  const ChildResult& loser = results[1];
  EXPECT_EQ(winner.status, 0) << winner.err;
  EXPECT_EQ(winner.out, "Sorted file was written to : out/data.csv\n");
  EXPECT_EQ(loser.status, 1);
  EXPECT_EQ(loser.out, "");
  EXPECT_EQ(loser.err, "trellion: out/data.csv exists and was not overwritten\n");
  std::string written = TempDir::read(dir.file("out/data.csv"));
  EXPECT_TRUE(written == "a\nb\n" || written == "c\nd\n") << written;
  EXPECT_EQ(Entries(dir.file("out")), std::vector<std::string>{"data.csv"}) << "the loser's file is gone";
}
