// Memory under pressure: a run limited in address space (ulimit -v) or fed input that could make
// it grow without bound ends the file it cannot sort with a message, leaves nothing behind, and
// goes on; memory follows the lines kept and the buffer size, not the input's shape.
#include "e2e/run_trellion.h"
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace fault;

namespace {
// An address space that holds the program (its libraries, thread stacks and heap arenas), a
// buffer of tens of megabytes and small sorts, but not a line of 100 MB read on and sorted.
constexpr std::int64_t kAddressSpace = std::int64_t{300} << 20;

struct MemoryLimitsTest : ::testing::Test {
  TempDir dir;
  void SetUp() override {
    if (kSanitized)
      GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
    fs::create_directories(dir.file("tmp"));
  }
  ChildResult sort(std::vector<std::string> args, std::int64_t addressSpace = -1) {
    ChildSpec spec{Trellion(args), dir.path(), {"TMPDIR=" + dir.file("tmp")}};
    spec.addressSpaceLimit = addressSpace;
    return RunChild(spec);
  }
  // True when neither the temporary directory nor `outputDir` holds anything but `expected`.
  void expectOnly(const std::string& outputDir, const std::vector<std::string>& expected) {
    EXPECT_EQ(Entries(dir.file("tmp")), std::vector<std::string>{}) << "run files left";
    EXPECT_EQ(Entries(dir.file(outputDir)), expected) << "temporary outputs left";
  }
};
} // namespace

TEST_F(MemoryLimitsTest, ALineTooLongForMemoryEndsOnlyItsFile) {
  // A line longer than the address space allows: even one copy of it cannot be held.
  fs::create_directories(dir.file("in"));
  {
    std::ofstream big(dir.file("in/a-big.txt"), std::ios::binary);
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 320; ++i)
      big << block;
    big << "\nb\na\n";
  }
  dir.write("in/b-small.txt", "b\na\n");
  ChildResult r = sort({"-S", "32000", "-k", "1AS", "in"}, kAddressSpace);
  EXPECT_EQ(r.status, 1) << r.err;
  // The length known when memory ran out: the whole line, or as much of it as was read.
  const std::string said = "trellion: in/a-big.txt: not enough memory to sort a line of ";
  EXPECT_EQ(r.err.substr(0, said.size()), said) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - 7), " bytes\n") << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/b-small.txt")), "a\nb\n") << "the next file is sorted";
  expectOnly("output", {"b-small.txt"});
}

TEST_F(MemoryLimitsTest, ALongLineTakesAboutOneCopyOfItself) {
  // 120 MB in one line among short ones, within 300 MB of address space: the line is held once,
  // not once per step it goes through (reading, run file, output).
  fs::create_directories(dir.file("in"));
  {
    std::ofstream big(dir.file("in/long.txt"), std::ios::binary);
    big << "m\n";
    std::string block(1 << 20, 'x');
    for (int i = 0; i < 120; ++i)
      big << block;
    big << "\nb\na\n";
  }
  ChildResult r = sort({"-S", "32000", "-k", "1AS", "in/long.txt"}, kAddressSpace);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string out = TempDir::read(dir.file("output/long.txt"));
  EXPECT_EQ(out.size(), (std::size_t{120} << 20) + 7);
  EXPECT_EQ(out.substr(0, 6), "a\nb\nm\n");
  expectOnly("output", {"long.txt"});
}

TEST_F(MemoryLimitsTest, BlankLinesTakeNoMemoryOfTheirOwn) {
  // 48 MB of blank lines sorted in memory: what is kept is two lines.
  dir.write("in/blank.txt", std::string(48 << 20, '\n') + "b\na\n");
  ChildResult r = sort({"-S", "64M", "-k", "1AS", "in/blank.txt"}, kAddressSpace);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/blank.txt")), "a\nb\n");
  expectOnly("output", {"blank.txt"});
}

TEST_F(MemoryLimitsTest, BinaryInputIsRefusedAtItsFirstBinaryByte) {
  // A gigabyte of zero bytes without a line end (a sparse file: no disk space used).
  fs::create_directories(dir.file("in"));
  { std::ofstream(dir.file("in/zeros.dat")); }
  fs::resize_file(dir.file("in/zeros.dat"), std::uintmax_t{1} << 30);
  ChildResult file = sort({"-S", "32000", "-k", "1AS", "in/zeros.dat"}, kAddressSpace);
  EXPECT_EQ(file.status, 1) << file.err;
  EXPECT_EQ(file.err, "trellion: in/zeros.dat: Cannot process binary files\n");
  EXPECT_LT(file.peakRssKb, 48 << 10) << "peak RSS in KB";
  expectOnly("output", {});

  // Standard input that never ends.
  Outcome stream = RunShell("ulimit -v " + std::to_string((kAddressSpace) >> 10) +
                                " && exec \"$TRELLION\" -S 32000 -k 1AS - < /dev/zero",
                            dir.path());
  EXPECT_EQ(stream.status, 1) << stream.err;
  EXPECT_EQ(stream.err, "trellion: standard input: Cannot process binary files\n");
  EXPECT_EQ(stream.out, "");
}

TEST_F(MemoryLimitsTest, ASkippedLineNearTheBufferSizeKeepsChunksAtTheBufferSize) {
  // Before the rest, a line of nearly the whole buffer: the chunks that follow are still 32000
  // bytes, so memory stays that of a small buffer.
  std::size_t bodySize = 0;
  {
    // Released before the run: a child's peak counts the pages it shared with this process.
    std::string body = CsvLines(40 << 20, 31);
    bodySize = body.size();
    dir.write("in/data.csv", std::string(31990, 't') + "\n" + body);
  }
  ChildResult r = sort({"-S", "32000", "-d", ",", "--skip", "1", "-k", "1AS", "in/data.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // About 20 MB with chunks of the buffer size; twice that when the buffer grows for each chunk.
  EXPECT_LT(r.peakRssKb, 30 << 10) << "peak RSS in KB";
  EXPECT_EQ(fs::file_size(dir.file("output/data.csv")), bodySize);
  expectOnly("output", {"data.csv"});
}

TEST_F(MemoryLimitsTest, SeveralLongLinesTakeTheMemoryOfTheLongest) {
  // Six lines of 2 MB, each followed by 1 MB of short lines, against the same bytes with a single
  // long line: after a long line the buffers return to their size. The long lines' keys lie
  // among the others', as real data has them.
  constexpr std::size_t kLong = 2 << 20;
  std::size_t total = 0;
  {
    std::string several, one;
    for (unsigned i = 0; i < 6; ++i)
      several += std::to_string(31415926 + 7654321 * i) + "123456," + std::string(kLong, 'x') + "\n" +
                 CsvLines(1 << 20, 40 + i);
    one = "31415926123456," + std::string(kLong, 'x') + "\n" + CsvLines(several.size() - kLong - 16, 50);
    total = several.size();
    dir.write("in/several.csv", several);
    dir.write("in/one.csv", one);
  }
  ChildResult several = sort({"-S", "32000", "-d", ",", "-k", "1AS", "-o", "small", "in/several.csv"});
  ChildResult one = sort({"-S", "32000", "-d", ",", "-k", "1AS", "-o", "small", "in/one.csv"});
  ChildResult whole = sort({"-S", "64M", "-d", ",", "-k", "1AS", "-o", "large", "in/several.csv"});
  for (const ChildResult* r : {&several, &one, &whole})
    EXPECT_EQ(r->status, 0) << r->err;
  EXPECT_EQ(fs::file_size(dir.file("small/several.csv")), total);
  EXPECT_TRUE(TempDir::read(dir.file("small/several.csv")) == TempDir::read(dir.file("large/several.csv")));
  // A few long lines over the single one's peak: two merges at a time may each hold one, with
  // its copies on the way out. Before, every long line added several of them for good (19 MB more).
  EXPECT_LT(several.peakRssKb, one.peakRssKb + static_cast<long>(5 * kLong >> 10))
      << "peak RSS in KB; one long line: " << one.peakRssKb;
  expectOnly("small", {"one.csv", "several.csv"});
}

TEST_F(MemoryLimitsTest, StandardInputTakesTheMemoryItsInputNeeds) {
  // A buffer of 2 GB for four bytes: the buffer grows as input arrives, so a gigabyte of address
  // space is plenty.
  Outcome small = RunShell("ulimit -v 1048576 && printf 'b\\na\\n' | \"$TRELLION\" -S 2G -k 1 -", dir.path());
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.out, "a\nb\n");

  // Under limits from too small to start up to enough, the run sorts or says it has not enough
  // memory; it never aborts.
  for (long kb = 4400; kb <= 9200; kb += 200) {
    SCOPED_TRACE(kb);
    Outcome r = RunShell("ulimit -v " + std::to_string(kb) + " && printf 'b\\na\\n' | \"$TRELLION\" -k 1 -",
                         dir.path());
    if (r.status == 127)
      continue; // the program itself does not fit: the loader gives up before it starts
    if (r.status == 0) {
      EXPECT_EQ(r.out, "a\nb\n");
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("not enough memory to sort this file"), std::string::npos) << r.err;
  }

  // A line that cannot be read whole: its length is what was read of it, and said to be more.
  Outcome endless = RunShell("ulimit -v " + std::to_string(kAddressSpace >> 10) +
                                 " && yes xxxxxxxxxxxxxxx | tr -d '\\n' | head -c 2000000000 |"
                                 " \"$TRELLION\" -S 32000 -k 1 -",
                             dir.path());
  EXPECT_EQ(endless.status, 1) << endless.err;
  const std::string said = "trellion: standard input: not enough memory to sort a line of more than ";
  EXPECT_EQ(endless.err.substr(0, said.size()), said) << endless.err;
  EXPECT_EQ(endless.out, "");
}

TEST_F(MemoryLimitsTest, WhetherAFileFitsTheAddressSpaceDoesNotDependOnTheThreads) {
  // Two lines of 50 MB: near the limits below, the memory that every thread takes of its own (its
  // stack, its allocator's arena) decides whether the file can be sorted, unless more threads
  // fall back to one.
  fs::create_directories(dir.file("in"));
  {
    std::ofstream big(dir.file("in/long.txt"), std::ios::binary);
    std::string block(1 << 20, 'y');
    for (int i = 0; i < 50; ++i)
      big << block;
    big << "\n";
    block.assign(1 << 20, 'x');
    for (int i = 0; i < 50; ++i)
      big << block;
    big << "\n";
  }
  for (std::int64_t megabytes : {300, 400, 440}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
    ChildResult one =
        sort({"-S", "32000", "-k", "1AS", "--parallel", "1", "-o", "one", "in"}, megabytes << 20);
    ChildResult two =
        sort({"-S", "32000", "-k", "1AS", "--parallel", "2", "-o", "two", "in"}, megabytes << 20);
    EXPECT_EQ(one.status, two.status) << one.err << two.err;
    EXPECT_EQ(one.err, two.err);
    EXPECT_EQ(fs::exists(dir.file("one/long.txt")), fs::exists(dir.file("two/long.txt")));
    if (one.status == 0) {
      EXPECT_TRUE(TempDir::read(dir.file("one/long.txt")) == TempDir::read(dir.file("two/long.txt")));
    }
    fs::remove_all(dir.file("one"));
    fs::remove_all(dir.file("two"));
    expectOnly("one", {});
  }
}

TEST_F(MemoryLimitsTest, OutputsWaitingForTheirTurnStayWithinTheBuffer) {
  // A format that repeats a column 300 times makes each small file's output some 20 MB: files in
  // flight that kept theirs whole until their turn took hundreds of MB more with threads.
  for (int i = 0; i < 40; ++i)
    dir.write("in/f" + std::to_string(100 + i) + ".csv", CsvLines(115000, i + 1));
  std::string format = "<<2>>";
  for (int i = 1; i < 300; ++i)
    format += ",<<2>>";
  long peak[2] = {0, 0};
  for (int threads : {1, 2}) {
    const std::string out = "out" + std::to_string(threads);
    ChildResult r = sort({"-d", ",", "-k", "1AI", "-F", format, "-q", "--parallel", std::to_string(threads),
                          "-o", out, "in/*.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    peak[threads - 1] = r.peakRssKb;
  }
  EXPECT_TRUE(TempDir::read(dir.file("out1/f100.csv")) == TempDir::read(dir.file("out2/f100.csv")));
  // A second thread adds its stack, its allocator's arena and its batches, not the waiting outputs.
  EXPECT_LT(peak[1], peak[0] + 64 * 1024) << "peak RSS in KB with one thread: " << peak[0];
}
