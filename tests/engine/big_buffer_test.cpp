#include "engine/big_buffer.h"
#include "engine/chunk_reader.h"
#include "engine/fileio.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace trellion;

namespace {

// Bytes that tell every position apart (no short period that a misplaced copy could match).
void fill(char* p, std::size_t n, unsigned seed) {
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    p[i] = static_cast<char>(x >> 24);
  }
}

bool same(const char* p, std::size_t n, unsigned seed) {
  std::string expected(n, '\0');
  fill(expected.data(), n, seed);
  return std::memcmp(p, expected.data(), n) == 0;
}

// True when no page of [p, p + n) is mapped any more.
bool unmapped(void* p, std::size_t n) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  unsigned char resident;
  for (std::size_t at = 0; at < n; at += page)
    if (::mincore(static_cast<char*>(p) + at, 1, &resident) == 0 || errno != ENOMEM)
      return false;
  return true;
}

const std::size_t kSizes[] = {1, 4096, kBigBlock - 1, kBigBlock, kBigBlock + 1, 3 * kBigBlock + 12345};

} // namespace

TEST(BigBuffer, BlocksAreWritableAndLargeOnesStartOnAHugePage) {
  for (std::size_t n : kSizes) {
    SCOPED_TRACE(n);
    char* p = static_cast<char*>(AllocateBig(n));
    fill(p, n, 1);
    EXPECT_TRUE(same(p, n, 1));
    if (n >= kBigBlock) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kHugePage, 0u);
    }
    FreeBig(p, n);
  }
}

TEST(BigBuffer, ResizingKeepsTheContentAcrossEverySize) {
  // Growing and shrinking, below, across and above the size from which blocks are mapped.
  for (std::size_t from : kSizes) {
    for (std::size_t to : kSizes) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      char* p = static_cast<char*>(AllocateBig(from));
      fill(p, from, 2);
      p = static_cast<char*>(ResizeBig(p, from, to));
      const std::size_t kept = std::min(from, to);
      EXPECT_TRUE(same(p, kept, 2));
      // The whole new size is usable.
      fill(p, to, 3);
      EXPECT_TRUE(same(p, to, 3));
      FreeBig(p, to);
    }
  }
}

TEST(BigBuffer, FreeingGivesTheMappedPagesBack) {
  for (std::size_t n : {kBigBlock, 3 * kBigBlock + 12345}) {
    SCOPED_TRACE(n);
    char* p = static_cast<char*>(AllocateBig(n));
    fill(p, n, 4);
    FreeBig(p, n);
    EXPECT_TRUE(unmapped(p, n));
  }
  // A block shrunk in place gives back the pages past its new end.
  char* p = static_cast<char*>(AllocateBig(4 * kBigBlock));
  fill(p, 4 * kBigBlock, 5);
  char* q = static_cast<char*>(ResizeBig(p, 4 * kBigBlock, 2 * kBigBlock));
  EXPECT_EQ(q, p);
  EXPECT_TRUE(unmapped(p + 2 * kBigBlock, 2 * kBigBlock));
  FreeBig(q, 2 * kBigBlock);
  EXPECT_TRUE(unmapped(q, 2 * kBigBlock));
}

TEST(BigBuffer, BlockAndAllocatorKeepContentAsTheyGrow) {
  BigBlock block;
  std::string expected;
  for (std::size_t n : {100u, 70000u, 3000000u, 9000000u, 1000u}) {
    const std::size_t old = block.size();
    block.resize(n);
    ASSERT_EQ(block.size(), n);
    EXPECT_EQ(std::string(block.data(), std::min(old, n)), expected.substr(0, std::min(old, n)));
    fill(block.data(), n, static_cast<unsigned>(n));
    expected.assign(block.data(), n);
  }
  BigBlock moved(std::move(block));
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(std::string(moved.data(), moved.size()), expected);
  moved.reset();
  EXPECT_EQ(moved.size(), 0u);

  std::vector<std::uint64_t, BigAllocator<std::uint64_t>> values;
  for (std::uint64_t i = 0; i < 1000000; ++i)
    values.push_back(i * 7919);
  for (std::uint64_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(values[i], i * 7919) << i;
}

namespace {
// Lines "<n>,<text>\n" of varied lengths, about `bytes` long.
std::string lines(std::size_t bytes) {
  std::string s;
  for (std::size_t i = 0; s.size() < bytes; ++i)
    s +=
        std::to_string(i * 7919 % 100003) + "," + std::string(i % 50, static_cast<char>('a' + i % 26)) + "\n";
  return s;
}

// Everything the reader gives, chunk after chunk; checks that each chunk but the last ends a line.
std::string readAll(InputFile& in, std::size_t chunkSize) {
  ChunkReader reader(in, chunkSize);
  std::vector<std::string> headers;
  EXPECT_TRUE(reader.passLeadingLines(0, 0, headers));
  if (reader.fillUp())
    return std::string(reader.held());
  std::string all;
  std::string_view chunk, lookahead;
  while (reader.next(chunk, lookahead) == ChunkReader::Next::Chunk) {
    all.append(chunk);
    if (!lookahead.empty()) {
      EXPECT_EQ(chunk.back(), '\n');
    }
  }
  return all;
}

// The reader's view of `text` from a pipe written by another thread.
std::string readFromPipe(const std::string& text, std::size_t chunkSize) {
  struct IgnorePipeSignal {
    void (*saved)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnorePipeSignal() { std::signal(SIGPIPE, saved); }
  } ignored;
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size();) {
      ssize_t w = ::write(fds[1], text.data() + at, std::min<std::size_t>(text.size() - at, 100000));
      if (w <= 0)
        break;
      at += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
  });
  std::string got;
  {
    // Closed before the writer is waited for: a reader that stops early ends the writing.
    InputFile in(fds[0], "pipe", true);
    got = readAll(in, chunkSize);
  }
  writer.join();
  return got;
}
} // namespace

TEST(BigBuffer, ChunkReaderReadsLargeInputsWhole) {
  // Buffers in memory and in chunks, from a file (sized at once) and from a pipe (grown as input
  // comes), with lines longer than the chunk that grow the buffer past the mapped size.
  const std::string text = lines(7 << 20);
  const std::string longLines =
      "b," + std::string(5 << 20, 'x') + "\na\n" + std::string(3 << 20, 'y') + "\nc";
  TempDir dir;
  for (const std::string* input : {&text, &longLines}) {
    const std::string path = dir.write("in.txt", *input);
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{3} << 20, std::size_t{16} << 20}) {
      SCOPED_TRACE(std::to_string(input->size()) + " in chunks of " + std::to_string(chunk));
      InputFile file(path);
      EXPECT_TRUE(readAll(file, chunk) == *input);
      EXPECT_TRUE(readFromPipe(*input, chunk) == *input);
    }
  }
}
