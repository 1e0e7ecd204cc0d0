#include "base/file_error.h"
#include "engine/fileio.h"
#include "engine/output_writer.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>

using namespace trellion;

namespace {
// Writes `lines` through an OutputWriter with `format` and returns the file's bytes.
std::string writeAll(const std::vector<std::string>& lines, const std::string& format, bool dedupe,
                     bool* parallel = nullptr) {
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
  {
    OutputFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), path, true);
    OutputWriter writer(settings, out);
    if (parallel)
      *parallel = writer.parallel();
    for (const std::string& line : lines)
      writer.add(line);
    writer.finish();
    out.close();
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
  for (const char* format : {"", "<<2>>|<<1>>", "<<1W-8F0>>"}) {
    for (bool dedupe : {false, true}) {
      bool parallel = false;
      EXPECT_EQ(writeAll(lines, format, dedupe, &parallel), reference(lines, format, dedupe))
          << "format '" << format << "' dedupe " << dedupe;
      if (std::thread::hardware_concurrency() >= 2) {
        EXPECT_TRUE(parallel);
      }
    }
  }
}

TEST(OutputWriter, ItemsWithASearchAreFormattedInOrderOnOneThread) {
  std::vector<std::string> lines(30000, "a1");
  bool parallel = true;
  std::string out = writeAll(lines, "<<1\t+[0-9]\t%1>\t>>", false, &parallel);
  EXPECT_FALSE(parallel);
  EXPECT_EQ(out, reference(lines, "<<1\t+[0-9]\t%1>\t>>", false)); // the counter runs line after line
  EXPECT_EQ(out.substr(out.size() - 7), "a30001\n");
}

TEST(OutputWriter, AWriteErrorOnTheSecondThreadReachesTheCaller) {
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
  EXPECT_TRUE(thrown);
}
