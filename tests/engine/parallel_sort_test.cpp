// The number of threads changes how the work is shared, never the bytes written; with one thread
// nothing runs beside the calling thread.
#include "base/recording_host.h"
#include "engine/job.h"
#include "engine/progress.h"
#include "engine/quiet_thread.h"
#include "engine/run_merge.h"
#include "engine/sort_engine.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

using namespace trellion;

namespace {

// Lines "key,value,serial" with few distinct keys and many repeated lines, `end` after each.
std::string tiedLines(int lines, unsigned seed, const std::string& end) {
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < lines; ++i) {
    s += "k" + std::to_string(rng() % 7) + "," + std::to_string(rng() % 5) + ",";
    s += (rng() % 3 == 0 ? std::string("same") : std::to_string(i)) + end;
  }
  return s;
}

// The threads of this process now.
std::size_t tasks() {
  std::size_t n = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir))
      n += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return n;
}

// Notes the most threads seen whenever the engine calls the host: at every move of the bar and
// at every few pumps (the in-memory sort pumps at every comparison).
class ThreadCountingHost : public RecordingHost {
public:
  ThreadCountingHost() { countPumps = true; }
  void pump() override {
    RecordingHost::pump();
    if (pumps % 64 == 0)
      most = std::max(most, tasks());
  }
  void progressSetPosition(int position) override {
    RecordingHost::progressSetPosition(position);
    most = std::max(most, tasks());
  }
  std::size_t most = 0;
};

struct Setting {
  std::uint32_t buffer;
  std::size_t fanIn;
};

// The output of sorting `input` with `threads` threads; `host` is given the calls.
std::string sortWith(const JobFields& job, const std::string& input, Setting setting, unsigned threads,
                     RecordingHost& host) {
  TempDir dir;
  std::string in = dir.write("in.txt", input);
  CSortEngine engine(host, job, 0);
  engine.m_mergeFanIn = setting.fanIn;
  engine.m_threads = threads;
  Progress progress(host, static_cast<std::int64_t>(input.size()), &engine.m_progressClosed, "Processing");
  if (engine.Process(in, dir.file("out/in.txt"), setting.buffer, job.m_outputFormat, &progress) !=
      FileResult::Written)
    return "not written: " + (host.events.empty() ? std::string() : host.events.back().text);
  return TempDir::read(dir.file("out/in.txt"));
}

} // namespace

TEST(ParallelSort, EveryThreadCountWritesTheSameBytes) {
  ScratchTmp tmp;
  struct Case {
    const char* sort;
    int unique;
    const char* format; // "" writes whole lines
    const char* end;
    int header;
  };
  const char* search = "<<1\t+[0-9]\t%1>\t>>,<<3>>"; // a search item: its counter runs from line to line
  const Case cases[] = {
      {"1AI;", 0, "<<1>>,<<2>>,<<3>>", "\n", 0},
      {"1DS;2AI;", 1, "<<2>>,<<1>>", "\r\n", 1},
      {"", 0, "", "\n", 0},
      {"2AI;1AI;", 1, search, "\r\n", 2},
      {"1AI;", 1, "<<1>>", "\n", 0},
      {"3DS;", 0, search, "\n", 0},
  };
  // A large input sorted in memory (in parts) and in chunks that are themselves cut into parts; a
  // small one in memory and in hundreds of chunks merged in several passes of many groups.
  struct Input {
    int lines;
    std::vector<Setting> settings;
  };
  const Input inputs[] = {{60000, {{8u << 20, 256}, {300000, 256}}}, {8000, {{1u << 20, 256}, {997, 4}}}};
  for (const Case& c : cases) {
    JobFields job;
    job.m_sortFormat = c.sort;
    job.m_outputFormat = c.format;
    job.m_wholeLines = *c.format == '\0';
    job.m_delimiter = ",";
    job.m_deleteDuplicates = c.unique;
    job.m_headerLines = c.header;
    for (const Input& in : inputs) {
      const std::string input = tiedLines(in.lines, 5, c.end);
      RecordingHost host;
      const std::string expected = sortWith(job, input, in.settings[0], 1, host);
      ASSERT_FALSE(expected.empty());
      ASSERT_NE(expected.rfind("not written", 0), 0u) << expected;
      for (const Setting& setting : in.settings)
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
          RecordingHost quiet;
          EXPECT_EQ(sortWith(job, input, setting, threads, quiet), expected)
              << "sort '" << c.sort << "' unique " << c.unique << " format '" << c.format << "' lines "
              << in.lines << " buffer " << setting.buffer << " threads " << threads;
        }
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left in the temporary directory";
}

TEST(ParallelSort, OneThreadStartsNoOther) {
  ScratchTmp tmp;
  JobFields job;
  job.m_sortFormat = "1AI;3AS;";
  job.m_outputFormat = "<<3>>,<<1>>";
  job.m_delimiter = ",";
  const std::string large = tiedLines(60000, 9, "\n"), small = tiedLines(8000, 9, "\n");
  struct Step {
    const char* what;
    const std::string& input;
    Setting setting;
  };
  const Step steps[] = {{"in memory", large, {8u << 20, 256}},
                        {"chunks", large, {300000, 256}},
                        {"merge passes", small, {997, 4}}};
  for (const Step& step : steps) {
    const std::size_t before = tasks();
    const unsigned long startedBefore = QuietThreadsStarted();
    ThreadCountingHost one, three;
    const std::string alone = sortWith(job, step.input, step.setting, 1, one);
    EXPECT_EQ(one.most, before) << step.what << ": a thread was seen";
    EXPECT_EQ(QuietThreadsStarted(), startedBefore) << step.what << ": a thread was started";
    EXPECT_EQ(sortWith(job, step.input, step.setting, 3, three), alone) << step.what;
    // Counted as they start: a sampled count may miss threads that come and go between samples.
    EXPECT_GT(QuietThreadsStarted(), startedBefore)
        << step.what << ": no thread was started, so none would be";
  }
}

// Every thread of a pass holds its group's runs and its output open, beside the last merge's
// runs and output: a plan never asks for more files than may be opened, and takes fewer threads
// rather than groups of one run.
TEST(ParallelSort, MergePlansFitTheFilesThatMayBeOpened) {
  for (std::size_t runs : {3u, 40u, 300u, 5000u})
    for (std::size_t fanIn : {2u, 4u, 256u})
      for (std::size_t free : {std::size_t{11}, std::size_t{20}, std::size_t{40}, std::size_t{200}, SIZE_MAX})
        for (unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
          SCOPED_TRACE(std::to_string(runs) + " runs, fan-in " + std::to_string(fanIn) + ", " +
                       std::to_string(free) + " free, " + std::to_string(threads) + " threads");
          const MergePlan plan = planMerge(runs, fanIn, free, threads);
          const std::size_t usable = free - kSpareDescriptors;
          EXPECT_LE(plan.fanIn, fanIn);
          EXPECT_LE(plan.fanIn + 1, usable);
          if (plan.fanIn < 2 || runs <= plan.fanIn)
            continue;
          EXPECT_GE(plan.group, 2u);
          EXPECT_LE(plan.group, std::min(plan.fanIn, kPassGroup));
          EXPECT_GE(plan.threads, 1u);
          EXPECT_LE(plan.threads, threads);
          EXPECT_LE(plan.threads * (plan.group + 1), usable);
          EXPECT_LE(plan.threads, (runs + plan.group - 1) / plan.group) << "a thread without a group";
          if (free == SIZE_MAX) {
            EXPECT_EQ(plan.threads, std::min<std::size_t>(threads, (runs + plan.group - 1) / plan.group));
          }
        }
}

// Under a low limit on open files, many threads merge fewer groups at a time, to the same bytes.
// In a child process, as the limit holds for the whole process.
TEST(ParallelSort, ALowOpenFileLimitTakesFewerThreadsNotOtherBytes) {
  JobFields job;
  job.m_sortFormat = "1AI;3DS;";
  job.m_outputFormat = "<<3>>,<<1>>";
  job.m_delimiter = ",";
  const std::string input = tiedLines(8000, 3, "\n");
  RecordingHost host;
  const std::string expected = sortWith(job, input, {1u << 20, 256}, 1, host);
  auto sortUnderLimit = [&] {
    bool ok = false;
    { // the folders go before the child ends, which runs no other destructor
      ScratchTmp tmp;
      rlimit limit{64, 64};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      RecordingHost quiet;
      const std::string out = sortWith(job, input, {997, 256}, 8, quiet);
      ok = out == expected && tmp.dir.entries() == 0;
      if (!ok)
        std::fprintf(stderr, "%zu bytes, not %zu; %zu temporary files\n", out.size(), expected.size(),
                     tmp.dir.entries());
    }
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(sortUnderLimit(), ::testing::ExitedWithCode(0), "");
}
