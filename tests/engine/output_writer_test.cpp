#include "allocation_meter.h"
#include "base/file_error.h"
#include "engine/fileio.h"
#include "engine/output_writer.h"
#include "engine/parallel.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>

using namespace trellion;

namespace {
// Writes `lines` through an OutputWriter with `format` and returns the file's bytes; with `sources`,
// stretches of lines of every length go in as sources, between lines added one by one. `peak`, when
// given, takes the most heap memory that writing held at once.
std::string writeAll(const std::vector<std::string>& lines, const std::string& format, bool dedupe,
                     unsigned threads, std::size_t batchBytes = 1 << 20, bool sources = false,
                     std::size_t* peak = nullptr) {
  TempDir dir;
  std::string path = dir.file("out");
  OutputItems items;
  ParseOutputFormat(items, format);
  OutputSettings settings;
  settings.items = &items;
  settings.delimiter = ',';
  settings.lineEnd = "\n";
  settings.wholeLines = true;
  settings.deleteDuplicates = dedupe;
  settings.threads = threads;
  settings.batchBytes = batchBytes;
  WorkPool pool(threads);
  settings.pool = &pool;
  {
    std::optional<AllocationMeter> meter;
    if (peak)
      meter.emplace();
    OutputFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), path, true);
    OutputWriter writer(settings, out);
    std::mt19937 rng(3);
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = std::min(lines.size(), at + 1 + rng() % 3000);
      if (sources && rng() % 3 != 0) {
        writer.addSource([&lines, at, end](const OutputWriter::Emit& emit) {
          for (std::size_t i = at; i < end; ++i)
            emit(lines[i]);
        });
      } else {
        for (std::size_t i = at; i < end; ++i)
          writer.add(lines[i]);
      }
      at = end;
    }
    writer.finish();
    out.close();
    if (peak)
      *peak = meter->peak();
  }
  return TempDir::read(path);
}

// The same, line by line on one thread: the order and duplicate rule the writer must keep.
std::string reference(const std::vector<std::string>& lines, const std::string& format, bool dedupe) {
  OutputItems items;
  ParseOutputFormat(items, format);
  std::string out, previous, line;
  bool any = false;
  LineRecord record;
  for (const std::string& text : lines) {
    line.clear();
    if (items.empty()) {
      WriteRecordLine(line, text, '"', ',', "\n");
    } else {
      SplitColumns(text, '"', ',', record);
      FormatLine(line, items, record, "\n");
    }
    if (dedupe && any && line == previous)
      continue;
    previous = line;
    any = true;
    out += line;
  }
  return out;
}
} // namespace

TEST(OutputWriter, ManyBatchesKeepOrderAndDropDuplicatesAcrossBatchBorders) {
  std::mt19937 rng(8);
  std::vector<std::string> lines;
  // Runs of equal lines of every length, long enough together to fill several batches.
  while (lines.size() < 120000) {
    std::string line = "k" + std::to_string(rng() % 50) + "," + std::string(rng() % 40, 'x') + ",t";
    for (int n = static_cast<int>(rng() % 4) + 1; n > 0; --n)
      lines.push_back(line);
  }
  // Batches small and large, for one thread and for more helpers than the machine has cores.
  for (const char* format : {"", "<<2>>|<<1>>", "<<1W-8F0>>"}) {
    for (bool dedupe : {false, true}) {
      const std::string expected = reference(lines, format, dedupe);
      for (unsigned threads : {1u, 2u, 3u, 8u})
        for (std::size_t batch : {std::size_t{16} << 10, std::size_t{1} << 20})
          for (bool sources : {false, true})
            EXPECT_EQ(writeAll(lines, format, dedupe, threads, batch, sources), expected)
                << "format '" << format << "' dedupe " << dedupe << " threads " << threads << " batch "
                << batch << " sources " << sources;
    }
  }
}

// A format that makes many times its record: a batch's lines go out before it is done, in order,
// and duplicates are still dropped across the places where it spilled.
TEST(OutputWriter, FormatsThatGrowTheirLinesSpillInOrder) {
  std::mt19937 rng(5);
  std::vector<std::string> lines;
  while (lines.size() < 6000) {
    std::string line = "k" + std::to_string(rng() % 20) + "," + std::string(rng() % 30, 'y');
    for (int n = static_cast<int>(rng() % 5) + 1; n > 0; --n)
      lines.push_back(line);
  }
  std::string format;
  for (int i = 0; i < 40; ++i)
    format += "<<1>>;<<2>>|";
  for (bool dedupe : {false, true}) {
    const std::string expected = reference(lines, format, dedupe);
    for (unsigned threads : {1u, 2u, 3u, 8u})
      for (bool sources : {false, true})
        EXPECT_EQ(writeAll(lines, format, dedupe, threads, 8 << 10, sources), expected)
            << "dedupe " << dedupe << " threads " << threads << " sources " << sources;
  }
}

TEST(OutputWriter, AFormatThatGrowsItsLinesKeepsTheBatchesToTheirSize) {
  // 300 copies of a 100-byte record per line: a batch of 16 KiB of records would make 5 MB.
  std::vector<std::string> lines(3000, std::string(50, 'a') + "," + std::string(49, 'b'));
  std::string format;
  for (int i = 0; i < 150; ++i)
    format += "<<1>><<2>>";
  for (unsigned threads : {1u, 2u, 8u}) {
    std::size_t peak = 0;
    writeAll(lines, format, false, threads, 16 << 10, false, &peak);
    // The ring's batches at twice their size, a formatted line each, the file's buffer.
    EXPECT_LT(peak, std::size_t{3} << 20) << threads;
  }
}

TEST(OutputWriter, ItemsWithASearchAreFormattedInOrderWhateverTheThreads) {
  std::vector<std::string> lines(30000, "a1");
  const std::string expected = reference(lines, "<<1\t+[0-9]\t%1>\t>>", false);
  EXPECT_EQ(expected.substr(expected.size() - 7), "a30001\n"); // the counter runs line after line
  for (unsigned threads : {1u, 2u, 8u})
    for (bool sources : {false, true})
      EXPECT_EQ(writeAll(lines, "<<1\t+[0-9]\t%1>\t>>", false, threads, 16 << 10, sources), expected)
          << threads << " sources " << sources;
}

TEST(OutputWriter, AWriteErrorOnAnyThreadReachesTheCaller) {
  for (unsigned threads : {1u, 2u, 8u}) {
    // /dev/full refuses every write: the error comes out of add() or finish(), never hangs.
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
      GTEST_SKIP() << "no /dev/full";
    OutputFile out(fd, "/dev/full", true, 4096);
    OutputItems items;
    OutputSettings settings;
    settings.items = &items;
    settings.wholeLines = true;
    settings.batchBytes = 16 << 10;
    settings.threads = threads;
    WorkPool pool(threads);
    settings.pool = &pool;
    bool thrown = false;
    try {
      OutputWriter writer(settings, out);
      for (int i = 0; i < 200000; ++i)
        writer.add("line " + std::to_string(i));
      writer.finish();
    } catch (const FileError& e) {
      thrown = true;
      EXPECT_EQ(e.error, ENOSPC);
    }
    EXPECT_TRUE(thrown) << threads;
  }
}

TEST(OutputWriter, MoreThreadsMakeSmallerBatchesNotMoreMemory) {
  // Every batch of the ring holds up to its size of records (and their output).
  auto ring = [](unsigned threads) { return threads >= 2 ? std::min(threads, kMaxParallel) + 1 : 1; };
  for (std::size_t budget : {std::size_t{1} << 20, std::size_t{16} << 20, std::size_t{256} << 20}) {
    const std::size_t two = OutputBatchBytes(budget, 2) * ring(2);
    for (unsigned threads : {3u, 8u, 16u, 64u})
      EXPECT_LE(OutputBatchBytes(budget, threads) * ring(threads), two) << budget << " " << threads;
  }
}
