// Runs larger than one machine, as the README's section on them gives the commands: a run split
// into jobs writes exactly the output tree of one run, and the commands for ssh and Slurm are sound
// shell (they need hosts and a cluster, so they are not run).
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// The command blocks (lines indented by four blanks) of the README's section on these runs.
std::vector<std::string> readmeCommands() {
  std::ifstream readme(std::string(TRELLION_SOURCE_DIR) + "/README.md");
  std::vector<std::string> blocks;
  bool inSection = false, inBlock = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0)
      inSection = line == "## Runs larger than one machine";
    if (!inSection)
      continue;
    bool code = line.rfind("    ", 0) == 0;
    if (code && !inBlock)
      blocks.emplace_back();
    if (code)
      blocks.back() += line.substr(4) + "\n";
    inBlock = code;
  }
  return blocks;
}

// A tree of a few hundred small files in nested folders, and the job for them.
void writeTree(const TempDir& dir) {
  std::mt19937 rng(37);
  const char* folders[] = {"", "a/", "a/x/", "a/x/deep/", "b/", "b/y/", "c d/"};
  for (int i = 0; i < 320; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 20); n > 0; --n)
      text += std::to_string(rng() % 500) + "," + static_cast<char>('a' + rng() % 26) + "\n";
    dir.write("in/" + std::string(folders[i % 7]) + "f" + std::to_string(i) + ".csv", text);
  }
  dir.write("job.tsc", "[Action]\r\nOutput format=<<2>>;<<1>>\r\nSort format=2AI;1DS;\r\nDelimiter=,\r\n"
                       "Delete Duplicates=1\r\n");
}

// A shell command line with `trellion` found on the PATH as the built executable.
std::string withTrellion(const TempDir& dir, const std::string& command) {
  fs::create_directories(dir.file("bin"));
  if (!fs::exists(dir.file("bin/trellion")))
    fs::create_symlink(TRELLION_EXE, dir.file("bin/trellion"));
  return "PATH='" + dir.file("bin") + "':$PATH\n" + command;
}
} // namespace

TEST(BeyondOneMachine, TheReadmeGivesTheSingleRunAndEachForm) {
  std::vector<std::string> blocks = readmeCommands();
  ASSERT_EQ(blocks.size(), 5u) << "the single run, parallel -j, ssh shared, ssh transferred, Slurm";
  EXPECT_NE(blocks[1].find("parallel -0 -X -j 4"), std::string::npos) << blocks[1];
  EXPECT_NE(blocks[2].find("--sshlogin"), std::string::npos) << blocks[2];
  EXPECT_NE(blocks[3].find("--transferfile"), std::string::npos) << blocks[3];
  EXPECT_NE(blocks[4].find("--array"), std::string::npos) << blocks[4];
  EXPECT_NE(blocks[4].find("SLURM_ARRAY_TASK_ID"), std::string::npos) << blocks[4];
  for (const std::string& block : blocks) {
    Outcome syntax = RunShell("bash -n <<'END_OF_BLOCK'\n" + block + "END_OF_BLOCK\n", ".");
    EXPECT_EQ(syntax.status, 0) << block << syntax.err;
  }
}

TEST(BeyondOneMachine, FourJobsUnderGnuParallelWriteTheTreeOfOneRun) {
  ASSERT_EQ(RunShell("command -v parallel", ".").status, 0)
      << "GNU parallel is missing: scripts/install-deps.sh installs it";
  std::vector<std::string> blocks = readmeCommands();
  ASSERT_EQ(blocks.size(), 5u);
  TempDir dir;
  writeTree(dir);
  Outcome single = RunShell(withTrellion(dir, blocks[0]), dir.path());
  ASSERT_EQ(single.status, 0) << single.err;
  const auto tree = TreeOf(dir.file("out"));
  ASSERT_GT(tree.size(), 320u);
  fs::remove_all(dir.file("out"));

  Outcome split = RunShell(withTrellion(dir, blocks[1]), dir.path());
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_TRUE(TreeOf(dir.file("out")) == tree) << "the -j 4 form";

  // Jobs fed parts of one list on standard input, as over ssh, each with a report: the reports
  // together hold the records of the single run.
  fs::remove_all(dir.file("out"));
  Outcome reported = RunShell(
      withTrellion(dir, "trellion -q --script job.tsc -r -o out --report single.jsonl in/"), dir.path());
  ASSERT_EQ(reported.status, 0) << reported.err;
  fs::remove_all(dir.file("out"));
  Outcome piped = RunShell(
      withTrellion(dir, "find in -type f -print0 |\n"
                        "  parallel --pipe --recend '\\0' -N 50 -j 4 trellion -q -0 --files-from - "
                        "--parallel 1 --script job.tsc --base-dir in -o out --report - > jobs.jsonl"),
      dir.path());
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(TreeOf(dir.file("out")) == tree) << "the --pipe form";
  const char* records = R"(python3 - <<'END'
import json
def records(name):
    rows = [json.loads(line) for line in open(name)]
    files = sorted((r['input'], r['output'], r['status'], r['lines_read'], r['lines_written'], r['bytes_in'],
                    r['bytes_out']) for r in rows if not r.get('total'))
    totals = [r for r in rows if r.get('total')]
    return files, sum(t['files'] for t in totals), sum(t['lines_written'] for t in totals), len(totals)
one, many = records('single.jsonl'), records('jobs.jsonl')
print(one[0] == many[0], len(one[0]), one[1], many[1], one[2] == many[2], one[3], many[3] > 1)
END
)";
  Outcome compared = RunShell(records, dir.path());
  EXPECT_EQ(compared.out, "True 320 320 320 True 1 True\n") << compared.err;
}
