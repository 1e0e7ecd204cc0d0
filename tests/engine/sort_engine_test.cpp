#include "base/recording_host.h"
#include "engine/chunk_reader.h"
#include "engine/encoding.h"
#include "engine/fileio.h"
#include "engine/format.h"
#include "engine/lines.h"
#include "engine/output_writer.h"
#include "engine/progress.h"
#include "engine/record_order.h"
#include "engine/run_merge.h"
#include "engine/run_writer.h"
#include "engine/sort_engine.h"
#include "engine/sort_job.h"
#include "engine/sorted_buffer.h"
#include "support/engine_settings.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace trellion;

namespace {

JobFields job(const std::string& sort, const std::string& format = "<<1>>,<<2>>,<<3>>", int dedupe = 0) {
  JobFields j;
  j.m_sortFormat = sort;
  j.m_outputFormat = format;
  j.m_delimiter = ",";
  j.m_deleteDuplicates = dedupe;
  return j;
}

// Lines "key,value,serial" with few distinct keys, so equal keys are everywhere.
std::string manyEqualKeys(int lines, unsigned seed, const char* end = "\n") {
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < lines; ++i)
    s += "k" + std::to_string(rng() % 7) + "," + std::to_string(rng() % 5) + "," + std::to_string(i) + end;
  return s;
}

struct Outcome {
  int result;
  std::string output;
  RecordingHost host;
};

Outcome process(const JobFields& j, const std::string& input, std::uint32_t buffer, std::size_t fanIn = 64,
                int skip = 0) {
  TempDir dir;
  std::string in = dir.write("in.txt", input);
  Outcome o;
  RunSettings settings = EngineSettings(j, buffer, 0, fanIn);
  settings.skipLines = skip;
  CSortEngine engine(o.host, settings);
  o.result = engine.Process(in, dir.file("out/in.txt"), nullptr) == FileResult::Written;
  o.output = TempDir::read(dir.file("out/in.txt"));
  return o;
}

// Sorts the lines of bytes[0..length) with the engine's keys into a run file at `path`.
void sortIntoRun(const CSortEngine& engine, Host& host, const char* bytes, std::size_t length,
                 const std::string& path) {
  SortedBuffer sorted(engine.settings().keys, engine.settings().delimiter, &host);
  ASSERT_NE(sorted.build(bytes, length), SplitStatus::Binary);
  RunSink out(path);
  writeRun(out.open(), sorted);
  out.commit();
}

// Merges run file B into run file A with the engine's keys, then removes B. B is the newer run: its
// line comes first on equal keys and bytes; with no usable keys all of A comes first.
void mergeRuns(const CSortEngine& engine, Host& host, const std::string& a, const std::string& b) {
  const std::string merged = a + ".tmp";
  {
    RecordOrder order(engine.settings().keys, &host);
    RunSink out(merged);
    OutputFile& file = out.open();
    mergeFiles({a, b}, order, engine.settings().delimiter, engine.settings().keys, kRunBlock,
               [&](std::string_view line) {
                 file.write(line);
                 file.write("\n");
               });
    out.commit();
  }
  std::filesystem::rename(merged, a);
  std::filesystem::remove(b);
}

// The run file formatted as the job's output, with `lineEnd`.
std::string formatRun(const CSortEngine& engine, const JobFields& j, const std::string& run,
                      const std::string& lineEnd, const std::string& path) {
  OutputItems items;
  ParseOutputFormat(items, j.m_outputFormat);
  OutputSettings settings;
  settings.items = &items;
  settings.quote = engine.settings().quote;
  settings.delimiter = engine.settings().delimiter;
  settings.lineEnd = lineEnd;
  settings.wholeLines = engine.settings().wholeLines;
  settings.deleteDuplicates = j.m_deleteDuplicates != 0;
  RunSink out(path);
  OutputWriter writer(settings, out.open());
  LineReader reader(run, kRunBlock);
  std::string_view line;
  while (reader.next(line))
    writer.add(line);
  writer.finish();
  out.commit();
  return TempDir::read(path);
}

// The reference: each chunk sorted into a run, every run merged into the one before, two at a time.
std::string cascade(const JobFields& j, const std::string& input, std::size_t chunk) {
  RecordingHost host;
  CSortEngine engine(host, RunSettings(j, 1));
  TempDir dir;
  std::string a = dir.file("A"), b = dir.file("B");
  std::size_t at = 0;
  bool firstChunk = true;
  while (at < input.size()) {
    std::size_t length = std::min(chunk, input.size() - at);
    std::size_t kept = length == chunk ? FindChunkCut(input.data() + at, length) : length;
    std::string bytes = input.substr(at, kept) + '\0';
    sortIntoRun(engine, host, bytes.data(), kept, firstChunk ? a : b);
    if (!firstChunk)
      mergeRuns(engine, host, a, b);
    firstChunk = false;
    at += kept;
  }
  return formatRun(engine, j, a, DetectLineEnd(input.data(), input.size()), dir.file("out"));
}
} // namespace

TEST(SortEngine, InMemoryFormatsAndDropsDuplicates) {
  Outcome o = process(job("1AI;", "<<1>>", 1), "a,2\nb,1\na,1\n", 1000);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.output, "a\nb\n");
  // Only neighbours are compared: equal lines kept apart by the order both stay.
  Outcome apart = process(job("", "<<2>>", 1), "a,x\nb,y\na,x\n", 1000);
  EXPECT_EQ(apart.output, "x\ny\nx\n");
}

TEST(SortEngine, KWayMergeMatchesTheCascade) {
  ScratchTmp tmp;
  struct Case {
    const char* sort;
    int dedupe;
    std::size_t fanIn;
  };
  const Case cases[] = {{"1AI;", 0, 64}, {"1DS;2AI;", 0, 3}, {"2AI;1AI;", 1, 2}, {"", 0, 4}, {"0AI;", 0, 2}};
  // Some lines end in one or two delimiters: runs carry them as read.
  std::string input = manyEqualKeys(3000, 7);
  for (std::size_t at = 0, n = 0; (at = input.find('\n', at)) != std::string::npos; ++at, ++n)
    if (n % 3 != 0)
      input.insert(at, n % 3 == 1 ? "," : ",,"), at += n % 3;
  const std::uint32_t buffer = 997;
  for (const Case& c : cases) {
    for (const char* format : {"<<1>>,<<2>>,<<3>>,<<4>>|", ""}) {
      JobFields j = job(c.sort, format, c.dedupe);
      j.m_wholeLines = 1;
      Outcome o = process(j, input, buffer, c.fanIn);
      EXPECT_EQ(o.result, 1) << c.sort;
      const std::string reference = cascade(j, input, buffer);
      EXPECT_EQ(o.output, reference) << c.sort << " fan-in " << c.fanIn << " format " << format;
      EXPECT_EQ(o.output, process(j, input, 1 << 20).output) << "in memory: " << c.sort << " " << format;
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left in the temporary directory";
}

TEST(SortEngine, ManyRunsMergedAtOnceOrInParallelPasses) {
  ScratchTmp tmp;
  // About 130 runs: one merge of them all, or a pass of two groups merged side by side first.
  const std::string input = manyEqualKeys(13000, 21);
  for (const char* sort : {"1AI;3DS;", ""}) {
    for (int dedupe : {0, 1}) {
      JobFields j = job(sort, "<<2>>,<<1>>", dedupe);
      const std::string whole = process(j, input, 1 << 20).output;
      for (std::size_t fanIn : {256u, 100u, 5u}) {
        Outcome o = process(j, input, 997, fanIn);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.output, whole) << "'" << sort << "' dedupe " << dedupe << " fan-in " << fanIn;
      }
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left in the temporary directory";
}

// A file size limit makes the writes fail past `limit` bytes: of a run (written on a second
// thread), of a merged run (one of two threads merging) or of the output (written on a second
// thread). The error is reported once and nothing is left behind. In a child process, as the limit
// holds for the whole process.
TEST(SortEngine, WriteErrorsOnEveryThreadAreReportedOnceAndLeaveNothing) {
  struct Case {
    const char* where;
    int lines;
    rlim_t limit;
    std::size_t fanIn;
  };
  // The output is buffered in blocks of 256 KiB: it fails on the second thread only past one.
  const Case cases[] = {
      {"run", 13000, 500, 256}, {"merged run", 13000, 3000, 4}, {"output", 40000, 300000, 512}};
  for (const Case& c : cases) {
    auto sortWithLimit = [&c] {
      ::signal(SIGXFSZ, SIG_IGN);
      bool ok = false;
      { // the folders go before the child ends, which runs no other destructor
        TempDir dir;
        ScratchTmp tmp;
        std::string in = dir.write("in.txt", manyEqualKeys(c.lines, 4));
        rlimit limit{c.limit, c.limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordingHost host;
        CSortEngine engine(host, EngineSettings(job("1AI;2AS;"), 997, 0, c.fanIn));
        int result = engine.Process(in, dir.file("out/in.txt"), nullptr) == FileResult::Written;
        ok = result == 0 && host.texts("fileError").size() == 1 && host.texts("message").empty() &&
             tmp.dir.entries() == 0 && !std::filesystem::exists(dir.file("out/in.txt"));
        if (!ok)
          std::fprintf(stderr, "result %d, %zu errors, %zu messages, %zu temporary files\n", result,
                       host.texts("fileError").size(), host.texts("message").size(), tmp.dir.entries());
      }
      std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(sortWithLimit(), ::testing::ExitedWithCode(0), "") << c.where;
  }
}

TEST(SortEngine, AtAndJustOverTheBufferSizeGiveTheSameResult) {
  ScratchTmp tmp;
  std::string input = manyEqualKeys(50, 3);
  JobFields j = job("3DI;");
  Outcome at = process(j, input, static_cast<std::uint32_t>(input.size()));
  Outcome over = process(j, input, static_cast<std::uint32_t>(input.size() - 1));
  Outcome many = process(j, input, 40);
  EXPECT_EQ(at.output, over.output);
  EXPECT_EQ(at.output, many.output);
  EXPECT_EQ(tmp.dir.entries(), 0u);
}

TEST(SortEngine, LineEndsAcrossChunkBorders) {
  ScratchTmp tmp;
  // CR LF pairs split by chunk borders, lone CRs, and a last line without a line end.
  for (const char* end : {"\r\n", "\r", "\n"}) {
    std::string input = manyEqualKeys(400, 11, end) + "zz,9,last";
    JobFields j = job("1AS;3AS;");
    Outcome small = process(j, input, 37);
    Outcome whole = process(j, input, static_cast<std::uint32_t>(input.size()));
    EXPECT_EQ(small.output, whole.output) << "line end " << (end[0] == '\r' ? "CR.." : "LF");
    EXPECT_EQ(whole.output.substr(whole.output.size() - 9 - std::strlen(end)),
              std::string("zz,9,last") + end);
  }
}

TEST(SortEngine, AFileIsReadToItsEndWhateverItsSizeSaidWhenOpened) {
  ScratchTmp tmp;
  // The file grows after it was opened: in memory, just past the buffer, and far past it; the
  // largest growth takes the buffer from a small block to a mapped one.
  const std::string before = manyEqualKeys(300, 3);
  JobFields j = job("1AI;3AI;");
  for (std::uint32_t buffer : {32000u, 1u << 20, 8u << 20}) {
    for (int added : {10, 3000, 30000, 300000}) {
      SCOPED_TRACE(std::to_string(buffer) + " " + std::to_string(added));
      TempDir dir;
      std::string path = dir.write("in.txt", before);
      InputFile in(path);
      const std::string after = manyEqualKeys(added, 4);
      std::ofstream(path, std::ios::binary | std::ios::app) << after;
      RecordingHost host;
      CSortEngine engine(host, EngineSettings(j, buffer));
      Progress progress(host, static_cast<std::int64_t>(before.size()), &engine.m_progressClosed,
                        "Processing");
      {
        OutputFile out(::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), "out",
                       true);
        StreamSink sink(out);
        EXPECT_EQ(engine.ProcessStream(in, sink, &progress), FileResult::Written);
        out.close();
      }
      EXPECT_TRUE(TempDir::read(dir.file("out")) == process(j, before + after, 1 << 24).output);
      // The bar reaches its end, for a file sorted in memory as for a larger one.
      EXPECT_GE(progress.position(), Progress::kSteps);
    }
  }
  EXPECT_EQ(tmp.dir.entries(), 0u);
}

TEST(SortEngine, LinesLongerThanTheBufferAreReadWhole) {
  ScratchTmp tmp;
  std::string longLine = "m," + std::string(5000, 'x');
  std::string input = "z,1\n" + longLine + "\na,2\nn," + std::string(5000, 'x') + "y\nb,3";
  Outcome o = process(job("1AS;", "<<1>>:<<2>>"), input, 1000);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.output, "a:2\nb:3\nm:" + std::string(5000, 'x') + "\nn:" + std::string(5000, 'x') + "y\nz:1\n");
  EXPECT_EQ(tmp.dir.entries(), 0u);
}

TEST(SortEngine, BinaryChunkRefusesTheWholeFile) {
  TempDir dir;
  ScratchTmp tmp;
  std::string input = manyEqualKeys(200, 5) + std::string("bad\x01line\n") + manyEqualKeys(200, 6);
  std::string out = dir.write("out.txt", "previous\n");
  std::string in = dir.write("in.txt", input);
  RecordingHost host;
  CSortEngine engine(host, EngineSettings(job("1AI;", "<<1>>"), 500));
  EXPECT_EQ(engine.Process(in, out, nullptr), FileResult::Failed);
  EXPECT_EQ(host.texts("message"), std::vector<std::string>{"Cannot process binary files"});
  EXPECT_EQ(TempDir::read(out), "previous\n");
  EXPECT_EQ(dir.entries(), 2u);
  EXPECT_EQ(tmp.dir.entries(), 0u);
}

TEST(SortEngine, BlankChunksAreNotBinary) {
  ScratchTmp tmp;
  std::string input = "b,1\r\n" + std::string(5000, '\n') + std::string(3000, ' ') + "\na,2\n";
  Outcome o = process(job("1AI;", "<<1>>"), input, 600);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.output, "a\r\nb\r\n");
  // Nothing but blank lines: an empty output, and nothing to say.
  Outcome empty = process(job("1AI;"), std::string(3000, '\n'), 600);
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.output, "");
  EXPECT_TRUE(empty.host.texts("message").empty());
}

TEST(SortEngine, SkipLines) {
  EXPECT_EQ(process(job("1AI;", "<<1>>"), "head\nb\na\n", 1000, 64, 1).output, "a\nb\n");
  Outcome tooFew = process(job("1AI;", "<<1>>"), "one\ntwo\n", 1000, 64, 3);
  EXPECT_EQ(tooFew.result, 1);
  EXPECT_EQ(tooFew.output, "");
  EXPECT_TRUE(tooFew.host.events.empty());
  EXPECT_EQ(process(job("1AI;", "<<1>>"), "head\n" + std::string("c\nb\na\n"), 7, 64, 1).output, "a\nb\nc\n");
}

TEST(SortEngine, FailedOutputIsReportedOnceAndLeavesNothing) {
  TempDir dir;
  ScratchTmp tmp;
  std::string in = dir.write("in.txt", manyEqualKeys(300, 1));
  dir.write("out/keep", "x"); // the output path is a directory: the final rename fails
  for (std::uint32_t buffer : {100000u, 300u}) {
    RecordingHost host;
    CSortEngine engine(host, EngineSettings(job("1AI;", "<<1>>"), buffer));
    EXPECT_EQ(engine.Process(in, dir.file("out"), nullptr), FileResult::Failed);
    EXPECT_EQ(host.texts("fileError"), std::vector<std::string>{dir.file("out")});
    EXPECT_TRUE(host.texts("message").empty());
    EXPECT_EQ(dir.entries(), 2u);
  }
  EXPECT_EQ(tmp.dir.entries(), 0u);
}

// A desktop host keeps its window alive through a merge whose keys never tie: the cached key
// prefixes settle every comparison, so the merge itself gives the host its turns.
TEST(SortEngine, MergeWithoutTiesStillLetsTheHostPump) {
  TempDir dir;
  std::string older, newer;
  for (int i = 0; i < 20000; ++i)
    (i % 2 ? older : newer) += "k" + std::to_string(100000 + i) + ",x\n";
  for (const char* format : {"1AS;", ""}) { // keys, and none (input order)
    RecordingHost host;
    host.countPumps = true;
    CSortEngine engine(host, RunSettings(job(format), 1));
    std::string a = dir.write("A", older), b = dir.write("B", newer);
    mergeRuns(engine, host, a, b);
    EXPECT_GE(host.pumps, 4) << format;
    EXPECT_EQ(TempDir::read(a).size(), older.size() + newer.size()) << format;
  }
}

TEST(Progress, Arithmetic) {
  RecordingHost host;
  int closed = 1;
  {
    Progress p(host, 1000, &closed, "Processing");
    EXPECT_EQ(closed, 0);
    p.step(500);
    EXPECT_EQ(p.position(), 100);
    p.step(4); // 504 of 1000 bytes: still 100
    EXPECT_EQ(p.position(), 100);
    p.step(1); // 505: 101, though each step alone rounds to 0
    EXPECT_EQ(p.position(), 101);
    host.userClosesProgress();
    p.step(500);
    EXPECT_EQ(host.positions, (std::vector<int>{100, 100, 101}));
  }
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(host.texts("progressClose").size(), 0u); // the user closed it; the run does not again
  EXPECT_EQ(Progress::positionFor(123, 0), 0);
  EXPECT_EQ(Progress::positionFor(4000000000u, 4000000000LL), 200);
}

// The bar counts the file's own bytes, also for a file converted as it is read, whose text is
// shorter than the file (UTF-16 of ASCII) or longer (UTF-16 of CJK).
TEST(Progress, LargeFileStepsAddUpToTheFile) {
  ScratchTmp tmp;
  // Each chunk is well under half a percent of the file, as with a large file at the default buffer.
  std::string text = "name \xE2\x80\x94 \xF0\x9F\x98\x80,0\n" + manyEqualKeys(40000, 9);
  for (std::size_t at = 0; (at = text.find("k3", at)) != std::string::npos; ++at)
    text.replace(at, 2, "\xE6\xBC\xA2"); // three bytes of UTF-8, two of UTF-16
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  EncodeUtf16(text, false, le);
  EncodeUtf16(text, true, be);
  const struct {
    const char* form;
    std::string bytes;
  } files[] = {{"bytes", text}, {"UTF-8 mark", "\xEF\xBB\xBF" + text}, {"UTF-16LE", le}, {"UTF-16BE", be}};
  for (const auto& file : files) {
    // With a skipped line, in chunks and in memory: either way the steps add up to the file.
    for (std::uint32_t buffer : {1000u, 1u << 24}) {
      SCOPED_TRACE(std::string(file.form) + " buffer " + std::to_string(buffer));
      TempDir dir;
      std::string in = dir.write("in.txt", file.bytes);
      RecordingHost host;
      RunSettings settings = EngineSettings(job("1AI;", "<<1>>"), buffer);
      settings.skipLines = 1;
      CSortEngine engine(host, settings);
      Progress progress(host, static_cast<std::int64_t>(file.bytes.size()), &engine.m_progressClosed,
                        "Processing");
      ASSERT_EQ(engine.Process(in, dir.file("out"), &progress), FileResult::Written);
      EXPECT_TRUE(std::is_sorted(host.positions.begin(), host.positions.end()));
      if (buffer < file.bytes.size()) {
        EXPECT_GE(progress.position(), 199); // a chunk's third may lose a byte or two
        EXPECT_LE(progress.position(), 200);
        EXPECT_GT(host.positions.size(), 200u);
      } else {
        EXPECT_EQ(progress.position(), Progress::kSteps);
      }
    }
  }
}

// A line longer than the buffer that runs to the end of the file makes the file one chunk, written
// without a run file: its steps still add up to the file.
TEST(Progress, AFileThatEndsInItsFirstLongLineFillsTheBar) {
  ScratchTmp tmp;
  for (const std::string& rest : {std::string(5000, 'x'), std::string(5000, 'x') + "\nb,2\n"}) {
    const std::string text = "skipped\nk," + rest;
    TempDir dir;
    std::string in = dir.write("in.txt", text);
    RecordingHost host;
    RunSettings settings = EngineSettings(job("1AI;", "<<2>>"), 1000);
    settings.skipLines = 1;
    CSortEngine engine(host, settings);
    Progress progress(host, static_cast<std::int64_t>(text.size()), &engine.m_progressClosed, "Processing");
    ASSERT_EQ(engine.Process(in, dir.file("out"), &progress), FileResult::Written);
    EXPECT_EQ(progress.position(), Progress::kSteps);
    const std::string line = std::string(5000, 'x') + "\n";
    EXPECT_EQ(TempDir::read(dir.file("out")), rest.size() > 5000 ? "2\n" + line : line);
  }
  EXPECT_EQ(tmp.dir.entries(), 0u) << "a run file was left";
}

TEST(SortEngine, LargeBuffersSortInTwoHalvesAndMergeThem) {
  std::string input = manyEqualKeys(60000, 21, "\r\n"); // well above the size sorted on one thread
  ASSERT_GT(input.size(), 2 * SortedBuffer::kParallelThreshold);
  Outcome o = process(job("1DI;2AI;"), input, static_cast<std::uint32_t>(input.size()));
  ASSERT_EQ(o.result, 1);
  std::vector<std::string> in, out;
  for (std::size_t at = 0, end; (end = input.find("\r\n", at)) != std::string::npos; at = end + 2)
    in.push_back(input.substr(at, end - at));
  for (std::size_t at = 0, end; (end = o.output.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(o.output.substr(at, end - at));
  for (std::size_t i = 1; i < out.size(); ++i) {
    std::string_view a = out[i - 1], b = out[i];
    int c = -CompareNaturalNoCase(a.substr(0, a.find(',')), b.substr(0, b.find(',')));
    if (c == 0)
      c = CompareNaturalNoCase(a.substr(a.find(',') + 1, 1), b.substr(b.find(',') + 1, 1));
    ASSERT_LE(c, 0) << a << " before " << b;
  }
  std::sort(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  EXPECT_EQ(in, out);

  std::string binaryLate =
      input.substr(0, input.size() - 10) + std::string("\x02") + input.substr(input.size() - 9);
  Outcome refused = process(job("1AI;"), binaryLate, static_cast<std::uint32_t>(binaryLate.size()));
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.host.texts("message"), std::vector<std::string>{"Cannot process binary files"});
}

namespace {
// Plays another program sharing the temporary directory: whenever one of the run files it has seen
// is gone, it takes the freed name for a file of its own, as a new temporary file may.
class NameReusingHost : public RecordingHost {
public:
  explicit NameReusingHost(std::string dir) : dir_(std::move(dir)) { countPumps = true; }
  void pump() override {
    RecordingHost::pump();
    // Looked at again only when the directory has changed: the sort pumps at every comparison.
    struct stat st {};
    ::stat(dir_.c_str(), &st);
    if (st.st_mtim.tv_sec == changed_.tv_sec && st.st_mtim.tv_nsec == changed_.tv_nsec)
      return;
    changed_ = st.st_mtim;
    std::set<std::string> now;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      now.insert(entry.path().string());
    for (const std::string& name : seen_)
      if (!now.count(name) && !taken.count(name)) {
        std::ofstream(name) << "another program's file\n";
        taken.insert(name);
      }
    seen_.insert(now.begin(), now.end());
  }
  std::set<std::string> taken; // names taken over after this run let them go

private:
  std::string dir_;
  std::set<std::string> seen_;
  timespec changed_{};
};
} // namespace

// A run file removed as soon as its merge is done is not removed a second time by name later: the
// name may belong to someone else's file by then.
TEST(SortEngine, RunFilesRemovedEarlyAreNotRemovedAgain) {
  TempDir dir;
  ScratchTmp tmp;
  std::string in = dir.write("in.txt", manyEqualKeys(13000, 8));
  NameReusingHost host(tmp.dir.path());
  // Several passes, each of many groups.
  CSortEngine engine(host, EngineSettings(job("1AI;3AS;", "<<1>>,<<3>>"), 997, 0, 4));
  ASSERT_EQ(engine.Process(in, dir.file("out.txt"), nullptr), FileResult::Written);
  ASSERT_FALSE(host.taken.empty()) << "no run file was removed while the merge went on";
  for (const std::string& name : host.taken)
    EXPECT_EQ(TempDir::read(name), "another program's file\n") << name;
  EXPECT_EQ(tmp.dir.entries(), host.taken.size());
}

namespace {
// A user who presses Cancel once the run has made `after` progress calls, or `after` pumps.
class CancellingHost : public RecordingHost {
public:
  enum class Counting { ProgressCalls, Pumps };
  CancellingHost(Counting counting, long long after) : counting_(counting), after_(after) {
    countPumps = counting == Counting::Pumps;
  }
  bool cancelRequested() const override {
    const long long seen = counting_ == Counting::Pumps ? pumps : static_cast<long long>(positions.size());
    return after_ >= 0 && seen >= after_;
  }

private:
  Counting counting_;
  long long after_;
};
} // namespace

// Cancel stops the run wherever it comes: the file in progress leaves neither output nor run file
// and its earlier output stays, the files before it stay written, no later file is started, and
// the run says it was cancelled and how many files it wrote.
TEST(SortEngine, CancelAbandonsTheFileInProgressAndStartsNoOther) {
  TempDir dir;
  ScratchTmp tmp;
  dir.write("in/a.txt", "b,1\na,2\n");             // sorted in memory
  dir.write("in/b.txt", manyEqualKeys(15000, 12)); // about 300 runs: a pass before the last merge
  dir.write("in/c.txt", "d,1\nc,2\n");             // sorted in memory
  const char* names[] = {"a.txt", "b.txt", "c.txt"};
  auto runJob = [&](Host& host) {
    std::filesystem::remove_all(dir.file("out"));
    dir.write("out/b.txt", "previous\n");
    SortJob job;
    static_cast<JobFields&>(job) = ::job("1AI;3AS;", "<<1>>,<<3>>");
    job.m_fileSpec = dir.file("in/*.txt");
    job.m_outputPath = dir.file("out");
    job.m_bufferSize = 500;
    return job.Run(host);
  };
  RecordingHost plain;
  plain.countPumps = true;
  ASSERT_EQ(runJob(plain).written, 3);
  std::vector<std::string> whole;
  for (const char* name : names)
    whole.push_back(TempDir::read(dir.file(std::string("out/") + name)));
  const long long progressCalls = static_cast<long long>(plain.positions.size()), pumps = plain.pumps;
  ASSERT_GT(progressCalls, 100);

  using C = CancellingHost::Counting;
  std::set<int> writtenCounts;
  for (C counting : {C::ProgressCalls, C::Pumps}) {
    const long long total = counting == C::Pumps ? pumps : progressCalls;
    // Pumps come with time as well as with work, so their number varies from run to run: cancels
    // counted in pumps stay well before the first run's end.
    const std::vector<long long> afters =
        counting == C::Pumps
            ? std::vector<long long>{1LL, total / 10, total / 4}
            : std::vector<long long>{1LL, total / 10, total / 3, total * 2 / 3, total * 9 / 10};
    for (long long after : afters) {
      SCOPED_TRACE((counting == C::Pumps ? "pumps " : "progress calls ") + std::to_string(after));
      CancellingHost host(counting, after);
      RunSummary s = runJob(host);
      EXPECT_TRUE(s.cancelled);
      int written = 0;
      for (int i = 0; i < 3; ++i) {
        const std::string out = dir.file(std::string("out/") + names[i]);
        const bool done = std::filesystem::exists(out) && TempDir::read(out) == whole[i];
        if (done)
          EXPECT_EQ(written++, i) << names[i] << " written after a file that was not";
        else if (i == 1)
          EXPECT_EQ(TempDir::read(out), "previous\n");
        else
          EXPECT_FALSE(std::filesystem::exists(out)) << names[i];
      }
      EXPECT_EQ(s.written, written);
      EXPECT_EQ(host.texts("message").size(), static_cast<std::size_t>(written));
      EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left";
      std::size_t outputs = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.file("out")))
        outputs += entry.path().filename().string().size() == 5; // a.txt, b.txt, c.txt: no temporary file
      EXPECT_EQ(outputs,
                static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.file("out")),
                                                       std::filesystem::directory_iterator())));
      writtenCounts.insert(written);
    }
  }
  EXPECT_TRUE(writtenCounts.count(1)) << "never cancelled while the large file was sorted";
}

namespace {
// Notes, at every move of the bar, how many run files there are and whether the output has been
// started (its temporary file beside the target).
class PhaseRecordingHost : public RecordingHost {
public:
  PhaseRecordingHost(std::string runDir, std::string outputDir)
      : runDir_(std::move(runDir)), outputDir_(std::move(outputDir)) {}
  void progressSetPosition(int position) override {
    RecordingHost::progressSetPosition(position);
    runFiles.push_back(count(runDir_));
    outputStarted.push_back(count(outputDir_) > 0);
  }
  std::vector<std::size_t> runFiles;
  std::vector<bool> outputStarted;

private:
  static std::size_t count(const std::string& dir) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      ++n;
    return n;
  }
  std::string runDir_, outputDir_;
};
} // namespace

// The bar moves through every merge pass, not only the last: it never goes back, and it reaches
// its end once, when the file is done.
TEST(Progress, EveryMergePassMovesTheBar) {
  TempDir dir;
  ScratchTmp tmp;
  const std::string input = manyEqualKeys(30000, 14);
  std::string in = dir.write("in.txt", input);
  std::filesystem::create_directories(dir.file("out"));
  for (std::size_t fanIn : {4u, 16u}) {
    SCOPED_TRACE(fanIn);
    std::filesystem::remove(dir.file("out/in.txt"));
    PhaseRecordingHost host(tmp.dir.path(), dir.file("out"));
    CSortEngine engine(host, EngineSettings(job("1AI;3AS;", "<<1>>"), 997, 0, fanIn));
    Progress progress(host, static_cast<std::int64_t>(input.size()), &engine.m_progressClosed, "Processing");
    ASSERT_EQ(engine.Process(in, dir.file("out/in.txt"), &progress), FileResult::Written);
    const std::vector<int>& at = host.positions;
    ASSERT_FALSE(at.empty());
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(at.back(), 200);
    EXPECT_EQ(std::count(at.begin(), at.end(), 200), 1);
    // The passes before the last: from the first run file removed to the start of the output.
    std::vector<int> duringPasses;
    bool removing = false;
    for (std::size_t i = 1; i < at.size(); ++i) {
      removing = removing || host.runFiles[i] < host.runFiles[i - 1];
      if (removing && !host.outputStarted[i])
        duringPasses.push_back(at[i]);
    }
    ASSERT_GE(duringPasses.size(), 2u) << "no progress during the passes before the last";
    EXPECT_GT(duringPasses.back(), duringPasses.front());
  }
}
