// Inputs of hostile shape through the chunked sort (a small buffer): each ends with the result the
// whole file sorted in memory gives, within memory bounded by the buffer and the longest line.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using namespace fault;

namespace {
// One input shape: make builds the text, and longestLine (in bytes) widens the memory bound the
// test allows.
struct Hostile {
  const char* name;
  std::function<std::string()> make;
  std::size_t longestLine;
  bool binary; // refused as binary: no output at all
};

// 20 << 20 is 20971520 bytes: one 20 MiB line and one 3 MiB line among two short ones.
std::string longLine() {
  return "m" + std::string(20 << 20, 'x') + "\nb,1\n" + std::string(3 << 20, 'z') + "\na,2\n";
}

// A million three-byte fields make a single line of 3000000 bytes, the longestLine given for it.
std::string millionColumns() {
  std::string line;
  for (int i = 0; i < 1000000; ++i)
    line += "c" + std::to_string(i % 10) + ",";
  return line + "\nb,1\na,2\n";
}

// Ten million lines that hold nothing, between two short ones.
std::string emptyLines() {
  return "b,1\n" + std::string(10000000, '\n') + "a,2\n";
}

// Every line end becomes a bare CR.
std::string loneCr() {
  std::string text = CsvLines(3000000, 21);
  for (char& c : text)
    if (c == '\n')
      c = '\r';
  return text;
}

// Twelve bytes from 0x80 to 0xFF open each line, so no line is ASCII.
std::string highBytes() {
  std::mt19937 random(22);
  std::string text;
  for (int i = 0; text.size() < 3000000; ++i) {
    for (int j = 0; j < 12; ++j)
      text += static_cast<char>(0x80 + random() % 0x80);
    text += "," + std::to_string(i) + "\n";
  }
  return text;
}

// The length 4 keeps the NUL, where a plain literal would end the string before it.
std::string nulAfterText() {
  return CsvLines(30000000, 23) + std::string("x\0y\n", 4) + CsvLines(1000, 24);
}

const Hostile kHostile[] = {
    {"LineOf20MB", longLine, 20 << 20, false},      {"LineOfAMillionColumns", millionColumns, 3000000, false},
    {"TenMillionEmptyLines", emptyLines, 4, false}, {"LoneCrLineEnds", loneCr, 40, false},
    {"BytesAbove0x7F", highBytes, 40, false},       {"NulAfter30MBOfText", nulAfterText, 40, true},
};

std::ostream& operator<<(std::ostream& out, const Hostile& h) {
  return out << h.name;
}

struct HostileDataTest : ::testing::TestWithParam<Hostile> {
  TempDir dir;
  // TMPDIR points inside the test directory, so the run files left behind can be counted.
  ChildResult sort(const std::string& buffer, const std::string& outputDir) {
    return RunChild(
        {Trellion({"-d", ",", "-k", "1AS;2AI", "-S", buffer, "--overwrite", "-o", outputDir, "in/data.txt"}),
         dir.path(),
         {"TMPDIR=" + dir.file("tmp")}});
  }
};
} // namespace

TEST_P(HostileDataTest, ChunkedSortGivesTheInMemoryResultInBoundedMemory) {
  const Hostile& h = GetParam();
  fs::create_directories(dir.file("tmp"));
  dir.write("in/data.txt", h.make());
  dir.write("chunked/data.txt", "an earlier output\n");

  ChildResult chunked = sort("32000", "chunked");
  // 48 MiB plus four times the longest line, in KB: for LineOf20MB, 49152 + 4 × 20480 = 131072.
  const long boundKb = (48 << 10) + 4 * static_cast<long>(h.longestLine >> 10);
  // Under AddressSanitizer, shadow memory makes peak RSS say nothing about the program.
  if (!kSanitized) {
    EXPECT_LT(chunked.peakRssKb, boundKb) << "peak RSS in KB";
  }
  EXPECT_EQ(fs::directory_iterator(dir.file("tmp")), fs::directory_iterator()) << "run files left";
  // A refused binary file keeps the earlier output, with nothing written beside it.
  if (h.binary) {
    EXPECT_EQ(chunked.status, 1);
    EXPECT_EQ(chunked.err, "trellion: in/data.txt: Cannot process binary files\n");
    EXPECT_EQ(TempDir::read(dir.file("chunked/data.txt")), "an earlier output\n");
    EXPECT_EQ(Entries(dir.file("chunked")), std::vector<std::string>{"data.txt"});
    return;
  }
  EXPECT_EQ(chunked.status, 0) << chunked.err;
  // A 256M buffer sorts the whole file in memory and gives the expected bytes; EXPECT_TRUE keeps a
  // mismatch from printing megabytes.
  ChildResult whole = sort("256M", "whole");
  ASSERT_EQ(whole.status, 0) << whole.err;
  std::string expected = TempDir::read(dir.file("whole/data.txt"));
  std::string got = TempDir::read(dir.file("chunked/data.txt"));
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "first bytes: " << got.substr(0, 40);
}

// Each case is named after its Hostile name.
INSTANTIATE_TEST_SUITE_P(Shapes, HostileDataTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });
