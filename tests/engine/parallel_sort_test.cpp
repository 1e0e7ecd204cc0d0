// The number of threads changes how the work is shared, never the bytes written; with one thread
// nothing runs beside the calling thread.
#include "base/recording_host.h"
#include "engine/job.h"
#include "engine/progress.h"
#include "engine/quiet_thread.h"
#include "engine/run_merge.h"
#include "engine/sort_engine.h"
#include "engine/sorted_buffer.h"
#include "support/engine_settings.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

using namespace trellion;

namespace {

// Lines "key,value,serial,amount,\"quoted, text\"" with few distinct keys and many repeated
// lines, `end` after each: the amounts are signed decimals for N keys, the last column holds the
// delimiter inside its quotes for Q keys.
std::string tiedLines(int lines, unsigned seed, const std::string& end) {
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < lines; ++i) {
    s += "k" + std::to_string(rng() % 7) + "," + std::to_string(rng() % 5) + ",";
    s += (rng() % 3 == 0 ? std::string("same") : std::to_string(i)) + ",";
    s += (rng() % 2 ? "-" : "") + std::to_string(rng() % 40) + "." + std::to_string(rng() % 4) + ",";
    s += "\"q" + std::to_string(rng() % 9) + ", " + std::to_string(rng() % 3) + "\"" + end;
  }
  return s;
}

// The lines of tiedLines in descending byte order.
std::string descendingLines(int lines, const std::string& end) {
  const std::string text = tiedLines(lines, 5, end);
  std::vector<std::string> all;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(end, at) + end.size();
    all.push_back(text.substr(at, next - at));
    at = next;
  }
  std::sort(all.rbegin(), all.rend());
  std::string s;
  for (const std::string& line : all)
    s += line;
  return s;
}

// Where `got` first differs from `want`, with a little of each from there; empty when they are equal
// (outputs of long lines are too long to print whole).
std::string firstDifference(const std::string& got, const std::string& want) {
  if (got == want)
    return "";
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.begin() + std::min(got.size(), want.size()), want.begin()).first -
      got.begin());
  return "byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
         std::to_string(want.size()) + "): '" + got.substr(at, 40) + "' instead of '" + want.substr(at, 40) +
         "'";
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

// A job of the differential tests: its sort keys, output format and line end, and what it drops.
struct JobCase {
  const char* sort;
  int unique;
  const char* format; // "" writes whole lines
  const char* end;
  int header;
  int uniqueKey = 0;
  int skip = 0;

  JobFields job() const {
    JobFields job;
    job.m_sortFormat = sort;
    job.m_outputFormat = format;
    job.m_wholeLines = *format == '\0';
    job.m_delimiter = ",";
    job.m_deleteDuplicates = unique;
    job.m_headerLines = header;
    job.m_deleteDuplicateKeys = uniqueKey;
    return job;
  }
};

// The output of sorting `input` with `threads` threads; `host` is given the calls.
std::string sortWith(const JobFields& job, const std::string& input, Setting setting, unsigned threads,
                     RecordingHost& host, int skipLines = 0) {
  TempDir dir;
  std::string in = dir.write("in.txt", input);
  RunSettings settings = EngineSettings(job, setting.buffer, threads, setting.fanIn);
  settings.skipLines = skipLines;
  CSortEngine engine(host, settings);
  Progress progress(host, static_cast<std::int64_t>(input.size()), &engine.m_progressClosed, "Processing");
  if (engine.Process(in, dir.file("out/in.txt"), &progress) != FileResult::Written)
    return "not written: " + (host.events.empty() ? std::string() : host.events.back().text);
  return TempDir::read(dir.file("out/in.txt"));
}

} // namespace

TEST(ParallelSort, EveryThreadCountWritesTheSameBytes) {
  ScratchTmp tmp;
  const char* search = "<<1\t+[0-9]\t%1>\t>>,<<3>>"; // a search item: its counter runs from line to line
  const JobCase cases[] = {
      {"1AI;", 0, "<<1>>,<<2>>,<<3>>", "\n", 0},
      {"1DS;2AI;", 1, "<<2>>,<<1>>", "\r\n", 1},
      {"", 0, "", "\n", 0},
      {"2AI;1AI;", 1, search, "\r\n", 2},
      {"1AI;", 1, "<<1>>", "\n", 0},
      {"3DS;", 0, search, "\n", 0},
      // Groups of equal keys never cut apart, whatever the thread count: one line of each is kept.
      {"1AI;", 0, "", "\n", 0, 1},
      {"1DS;2AI;", 1, "<<2>>,<<1>>", "\n", 0, 1},
      {"4AN;", 0, "<<4>>,<<1>>", "\n", 0},
      {"4DN;1AS;", 0, "", "\r\n", 1, 1},
      {"5AIQ;", 0, "<<5>>,<<3>>", "\n", 0},
      {"5DSQ;4AN;", 1, "<<5>>", "\n", 0, 1},
  };
  // A large input sorted in memory (in parts) and in chunks that are themselves cut into parts; a
  // small one in memory and in hundreds of chunks merged in several passes of many groups; the
  // large one with its lines in descending byte order, so that the parts of a buffer hold keys
  // far apart and ranges of the merge take all their lines from one part.
  struct Input {
    int lines;
    std::vector<Setting> settings;
    bool descending = false;
  };
  const Input inputs[] = {{60000, {{8u << 20, 256}, {300000, 256}}},
                          {8000, {{1u << 20, 256}, {997, 4}}},
                          {60000, {{8u << 20, 256}}, true}};
  for (const JobCase& c : cases) {
    const JobFields job = c.job();
    for (const Input& in : inputs) {
      const std::string input =
          in.descending ? descendingLines(in.lines, c.end) : tiedLines(in.lines, 5, c.end);
      RecordingHost host;
      const std::string expected = sortWith(job, input, in.settings[0], 1, host);
      ASSERT_FALSE(expected.empty());
      ASSERT_NE(expected.rfind("not written", 0), 0u) << expected;
      for (const Setting& setting : in.settings)
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
          RecordingHost quiet;
          EXPECT_EQ(sortWith(job, input, setting, threads, quiet), expected)
              << "sort '" << c.sort << "' unique " << c.unique << " unique key " << c.uniqueKey << " format '"
              << c.format << "' lines " << in.lines << " buffer " << setting.buffer << " threads " << threads;
        }
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left in the temporary directory";
}

// Lines longer than the buffer are read on to their end and written from one copy, whatever the
// buffer, the thread count and the merge: the bytes are those of the whole file sorted in memory.
// Their lengths put their ends at and around the edges of the reads (the buffer of 32000 is read
// in steps of 32001 bytes); one file is a single line with no line end; one long line has its long
// text in the sort key.
TEST(ParallelSort, LinesLongerThanTheBufferGiveTheSameBytes) {
  ScratchTmp tmp;
  const char* search = "<<1\t+[0-9]\t%1>\t>>,<<5>>";
  const JobCase cases[] = {
      {"1AI;", 0, "", "\n", 0},
      {"1AI;2DS;", 0, "<<1>>,<<2>>,<<3>>,<<4>>,<<5>>", "\r\n", 1},
      {"2DS;1AS;", 1, "<<5>>,<<1>>", "\n", 0, 0, 1},
      {"1AS;", 0, "<<5W-8F0>>|<<1>>", "\r", 0},
      {"1AI;", 1, search, "\r\n", 0},
      {"", 0, "", "\n", 2, 0, 1},
      {"1AI;", 1, "", "\r\n", 0, 1},
  };
  // One long line of `length` bytes (line end not counted); `longKey` puts its length in column 1.
  auto longLine = [](std::size_t length, char fill, bool longKey) {
    std::string line = longKey ? "k" + std::string(length / 2, fill) + ",1,2,3," : "k3,1,long,-1.5,";
    line.resize(std::max(line.size(), length), fill);
    return line;
  };
  std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> inputs;
  for (std::size_t length : {31999u, 32000u, 32001u, 64002u, 96003u, 100000u})
    inputs.emplace_back("a line of " + std::to_string(length), [=](const std::string& end) {
      return tiedLines(40, 3, end) + longLine(length, 'x', false) + end + tiedLines(300, 4, end) +
             longLine(length + 7, 'y', false) + end + tiedLines(40, 5, end);
    });
  inputs.emplace_back("long lines first and last, without a last line end", [=](const std::string& end) {
    return longLine(70000, 'w', false) + end + tiedLines(200, 6, end) + longLine(100000, 'v', false);
  });
  inputs.emplace_back("a long key and the same long line twice", [=](const std::string& end) {
    const std::string same = longLine(50000, 'u', true) + end;
    return tiedLines(100, 7, end) + same + tiedLines(100, 8, end) + same + longLine(50000, 't', true) + end;
  });
  inputs.emplace_back("one line", [=](const std::string&) { return longLine(100000, 's', false); });
  for (const JobCase& c : cases) {
    const JobFields job = c.job();
    for (const auto& [name, make] : inputs) {
      const std::string input = make(c.end);
      RecordingHost host;
      const std::string expected = sortWith(job, input, {8u << 20, 256}, 1, host, c.skip);
      ASSERT_NE(expected.rfind("not written", 0), 0u) << expected;
      // Fan-in 2: the runs of the long lines are merged in passes before the last merge.
      const std::pair<Setting, unsigned> runs[] = {
          {{32000, 256}, 1}, {{32000, 256}, 2}, {{32000, 256}, 8}, {{32000, 2}, 2}};
      for (const auto& [setting, threads] : runs) {
        RecordingHost quiet;
        EXPECT_EQ(firstDifference(sortWith(job, input, setting, threads, quiet, c.skip), expected), "")
            << name << ": sort '" << c.sort << "' format '" << c.format << "' unique " << c.unique
            << " unique key " << c.uniqueKey << " header " << c.header << " skip " << c.skip << " fan-in "
            << setting.fanIn << " threads " << threads;
      }
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left in the temporary directory";
}

// Ranges of every size, cut from a buffer sorted in three parts, follow each other without a gap
// and together give the merge's lines in its order; cut by whole groups, no two neighbouring ranges
// share a key.
TEST(ParallelSort, RangesOfTheMergeGiveItsLinesInOrder) {
  std::vector<SortKey> keys;
  ParseSortFormat(keys, "1AI;2DS;");
  const std::string input = tiedLines(60000, 4, "\n");
  SortedBuffer sorted(keys, ',', nullptr, 3);
  ASSERT_EQ(sorted.build(input.data(), input.size()), SplitStatus::Lines);
  ASSERT_EQ(sorted.parts(), 3u);
  std::vector<std::string_view> whole;
  sorted.forEach([&](std::string_view line) { whole.push_back(line); });
  auto keyOf = [](std::string_view line) {
    const std::size_t second = line.find(',') + 1;
    std::string key(line.substr(0, line.find(',', second)));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
  };
  for (std::size_t records : {1u, 2u, 7u, 1000u, 100000u})
    for (bool wholeGroups : {false, true}) {
      SCOPED_TRACE(std::to_string(records) + " records a range, whole groups " + std::to_string(wholeGroups));
      std::vector<std::string_view> lines;
      std::vector<std::size_t> previousEnd(3, 0);
      std::size_t ranges = 0;
      sorted.cutRanges(records, wholeGroups, [&](const SortedBuffer::Range& range) {
        ++ranges;
        EXPECT_EQ(range.from, previousEnd);
        previousEnd = range.to;
        const std::size_t first = lines.size();
        sorted.forEachIn(range, [&](std::string_view line) { lines.push_back(line); });
        ASSERT_GT(lines.size(), first) << "an empty range";
        if (wholeGroups && first > 0) {
          EXPECT_NE(keyOf(lines[first - 1]), keyOf(lines[first])) << "a group cut apart";
        }
      });
      EXPECT_EQ(lines, whole);
      if (!wholeGroups && records < whole.size()) {
        EXPECT_GE(ranges, whole.size() / (4 * records)) << "ranges far longer than asked";
      }
    }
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
