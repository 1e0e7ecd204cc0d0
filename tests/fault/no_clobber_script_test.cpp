// --no-clobber between runs saving one new script: one of them saves it, the other is told.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fault;

TEST(NoClobberScript, OfTwoRunsSavingOneNewScriptOneWinsAndTheOtherIsTold) {
  if (!StraceWorks())
    GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  // Each run is held for a second as it puts its script in place, so both have found no script
  // before either places its own.
  auto run = [&](const char* keys) {
    std::vector<std::string> argv = {"strace", "-f",
                                     "-o",     "/dev/null",
                                     "-e",     "trace=rename,renameat,renameat2,link",
                                     "-e",     "inject=rename,renameat,renameat2,link:delay_enter=1000000"};
    for (const std::string& arg :
         Trellion({"-k", keys, "-F", "<<1>>", "--no-clobber", "--save-script", "r.tsc", "--files", "x.csv"}))
      argv.push_back(arg);
    return ChildSpec{argv, dir.path(), {}};
  };
  Child first(run("1AS"));
  Child second(run("2DS"));
  ChildResult results[] = {first.wait(), second.wait()};
  std::sort(std::begin(results), std::end(results),
            [](const ChildResult& x, const ChildResult& y) { return x.status < y.status; });
  const ChildResult& winner = results[0];
  const ChildResult& loser = results[1];
  EXPECT_EQ(winner.status, 0) << winner.err;
  EXPECT_EQ(winner.out, "Script was written to : r.tsc\n");
  EXPECT_EQ(loser.status, 1) << loser.err;
  EXPECT_EQ(loser.out, "");
  EXPECT_EQ(loser.err, "trellion: r.tsc exists and was not overwritten\n");
  std::string saved = TempDir::read(dir.file("r.tsc"));
  EXPECT_TRUE(saved.find("Sort format=1AS\r") != std::string::npos ||
              saved.find("Sort format=2DS\r") != std::string::npos)
      << saved;
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"r.tsc"}) << "the loser's file is gone";
}
