// trellion-gen: the benchmark's data generator and line-multiset digest.
//
//   trellion-gen data SEED MEGABYTES FILE   writes MEGABYTES MiB (whole lines) of benchmark data
//   trellion-gen numeric SEED MEGABYTES FILE  the same with signed decimal amounts as the integer
//   trellion-gen quoted SEED MEGABYTES FILE   the same with quoted "word, word" pairs as the word
//   trellion-gen long SEED MEGABYTES FILE   one data line of MEGABYTES MiB (its text made long)
//                                           between 4 MiB of data lines before and after it
//   trellion-gen oneline SEED MEGABYTES FILE  a file of MEGABYTES MiB that is one such line,
//                                           without a line end
//   trellion-gen digest FILE                prints "lines bytes sum1 sum2" for the lines of FILE
//
// A data line is "id,word,integer,version,text" and about 90 bytes long:
//   id       20 decimal digits, unique within a file, in random order (a bijection of the line number)
//   word     3 to 12 letters of mixed case, drawn from a seeded vocabulary so that keys repeat,
//            in the vocabulary's own spelling or, one time in four, with its case shuffled
//   integer  0 to 10^9 without leading zeros
//   version  major.minor.patch such as 3.14.159
//   text     20 to 60 letters, digits and spaces
// In numeric data the integer is an amount such as -12.5, +0.0042, 7.25e-3, 003 or 1e12 (at most 13
// significant digits, so that every reader of doubles tells them apart). In quoted data the word is,
// one time in two, a CSV field in quotes holding a comma, "Word, Word", and one time in eight a
// doubled quote as well.
// One line in sixteen repeats the word and integer of a recent line, so that removing duplicate
// output lines has work to do. The same seed always gives the same bytes, whatever the machine, and
// a smaller file is a prefix of a larger one of the same seed.
//
// The digest is independent of line order: two files hold the same lines (as a multiset) when their
// digests are equal, which checks that a sort lost, invented or altered no line without sorting
// gigabytes a second time.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::size_t kBlock = 4 * kMiB;
constexpr std::size_t kMaxLine = 256;
constexpr std::size_t kVocabulary = 1 << 17;
constexpr std::size_t kRecent = 64;

std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// splitmix64: small, fast and the same on every platform.
class Random {
public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() { return mix64(m_state += 0x9E3779B97F4A7C15ULL); }
  // A value in [low, high], uniform enough for test data.
  unsigned between(unsigned low, unsigned high) {
    return low + static_cast<unsigned>(next() % (static_cast<std::uint64_t>(high) - low + 1));
  }

private:
  std::uint64_t m_state;
};

struct Word {
  std::array<char, 12> text{};
  unsigned length = 0;
};

char* putUnsigned(char* out, std::uint64_t value) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0)
    *out++ = digits[--n];
  return out;
}

char* putText(char* out, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(out, text, n);
  return out + n;
}

char* putPadded20(char* out, std::uint64_t value) {
  for (int i = 19; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + 20;
}

char flipCase(char c) {
  return static_cast<char>(c ^ 0x20);
}

std::vector<Word> makeVocabulary(Random& random) {
  std::vector<Word> words(kVocabulary);
  for (Word& word : words) {
    word.length = random.between(3, 12);
    for (unsigned i = 0; i < word.length; ++i) {
      char c = static_cast<char>('a' + random.between(0, 25));
      word.text[i] = random.between(0, 2) == 0 ? flipCase(c) : c;
    }
  }
  return words;
}

enum class Kind { Plain, Numeric, Quoted };

class Generator {
public:
  explicit Generator(std::uint64_t seed, Kind kind = Kind::Plain)
      : m_random(seed), m_idKey(mix64(seed ^ 0x5EEDULL)), m_vocabulary(makeVocabulary(m_random)),
        m_kind(kind) {}

  // Writes one line at out (at most kMaxLine bytes) and returns its end.
  char* line(char* out) {
    out = putPadded20(out, mix64(m_lineNumber++ + m_idKey));
    *out++ = ',';

    Word word;
    std::uint64_t integer;
    if (m_lineNumber > kRecent && m_random.between(0, 15) == 0) {
      unsigned from = m_random.between(0, kRecent - 1);
      word = m_recentWords[from];
      integer = m_recentIntegers[from];
    } else {
      word = m_vocabulary[m_random.next() % kVocabulary];
      if (m_random.between(0, 3) == 0)
        shuffleCase(word);
      integer = m_random.next() % 1000000001ULL;
    }
    m_recentWords[m_lineNumber % kRecent] = word;
    m_recentIntegers[m_lineNumber % kRecent] = integer;
    if (m_kind == Kind::Quoted && integer % 2 == 0) {
      const Word& other = m_vocabulary[integer % kVocabulary];
      const bool doubled = integer % 8 == 0;
      *out++ = '"';
      out = putWord(out, word);
      out = putText(out, doubled ? " \"\"of\"\", " : ", ");
      out = putWord(out, other);
      *out++ = '"';
    } else {
      out = putWord(out, word);
    }
    *out++ = ',';
    out = m_kind == Kind::Numeric ? putAmount(out, integer) : putUnsigned(out, integer);
    *out++ = ',';

    out = putUnsigned(out, m_random.between(0, 19));
    *out++ = '.';
    out = putUnsigned(out, m_random.between(0, 99));
    *out++ = '.';
    out = putUnsigned(out, m_random.between(0, 999));
    *out++ = ',';

    static constexpr char kTextChars[] = "abcdefghijklmnopqrstuvwxyz        abcdefghijklmnopqrstuvwxyz0123";
    static_assert(sizeof kTextChars == 65);
    unsigned length = m_random.between(20, 60);
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < length; ++i) {
      if (i % 10 == 0)
        bits = m_random.next();
      *out++ = kTextChars[bits & 63];
      bits >>= 6;
    }
    *out++ = '\n';
    return out;
  }

private:
  static char* putWord(char* out, const Word& word) {
    std::memcpy(out, word.text.data(), word.length);
    return out + word.length;
  }

  // A signed decimal amount made from `value` (below 10^9 + 1) and the next random numbers.
  char* putAmount(char* out, std::uint64_t value) {
    const unsigned sign = m_random.between(0, 11);
    if (sign < 4)
      *out++ = '-';
    else if (sign == 4)
      *out++ = '+';
    switch (m_random.between(0, 4)) {
    case 0:
      return putUnsigned(out, value);
    case 1: // a fraction of up to 4 digits
      out = putUnsigned(out, value / 10000);
      *out++ = '.';
      return putUnsigned(out, value % 10000);
    case 2: // small: 0.000ddd
      out = putText(out, "0.000");
      return putUnsigned(out, value % 1000000);
    case 3: { // d.dddde+-XX
      out = putUnsigned(out, value % 9 + 1);
      *out++ = '.';
      out = putUnsigned(out, value % 100000);
      *out++ = 'e';
      const unsigned exponent = m_random.between(0, 40);
      if (exponent < 20)
        *out++ = '-';
      return putUnsigned(out, exponent < 20 ? 20 - exponent : exponent - 20);
    }
    default: // leading zeros
      out = putText(out, "00");
      return putUnsigned(out, value % 1000);
    }
  }

  void shuffleCase(Word& word) {
    std::uint64_t bits = m_random.next();
    for (unsigned i = 0; i < word.length; ++i, bits >>= 1)
      if (bits & 1)
        word.text[i] = flipCase(word.text[i]);
  }

  Random m_random;
  std::uint64_t m_idKey;
  std::uint64_t m_lineNumber = 0;
  std::vector<Word> m_vocabulary;
  std::array<Word, kRecent> m_recentWords{};
  std::array<std::uint64_t, kRecent> m_recentIntegers{};
  Kind m_kind;
};

int fail(const char* what, const char* path) {
  std::fprintf(stderr, "trellion-gen: %s %s: %s\n", what, path, std::strerror(errno));
  return 1;
}

// Writes data lines until `bytes` more are written (whole lines only, so a little less).
bool writeLines(std::FILE* file, Generator& generator, std::uint64_t bytes) {
  std::vector<char> block(kBlock + kMaxLine);
  std::uint64_t written = 0;
  std::size_t used = 0;
  for (;;) {
    char* end = generator.line(block.data() + used);
    const std::size_t length = static_cast<std::size_t>(end - (block.data() + used));
    if (written + used + length > bytes)
      break;
    used += length;
    if (used >= kBlock) {
      if (std::fwrite(block.data(), 1, used, file) != used)
        return false;
      written += used;
      used = 0;
    }
  }
  return std::fwrite(block.data(), 1, used, file) == used;
}

// Writes one data line whose text goes on until the line (without its line end) is `bytes` long;
// ends it with LF when `lineEnd`.
bool writeLongLine(std::FILE* file, Generator& generator, std::uint64_t bytes, bool lineEnd,
                   std::uint64_t seed) {
  std::vector<char> block(kBlock + kMaxLine);
  char* end = generator.line(block.data());
  std::size_t used = static_cast<std::size_t>(end - block.data()) - 1; // without its LF
  std::uint64_t left = bytes > used ? bytes - used : 0;
  if (std::fwrite(block.data(), 1, used, file) != used)
    return false;
  static constexpr char kTextChars[] = "abcdefghijklmnopqrstuvwxyz      ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Random random(seed ^ 0x10C6ULL);
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
    for (std::size_t i = 0; i < n; ++i)
      block[i] = kTextChars[random.next() % (sizeof kTextChars - 1)];
    if (std::fwrite(block.data(), 1, n, file) != n)
      return false;
    left -= n;
  }
  return !lineEnd || std::fputc('\n', file) != EOF;
}

int writeData(std::uint64_t seed, std::uint64_t megabytes, const char* path, Kind kind) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr)
    return fail("cannot create", path);
  Generator generator(seed, kind);
  if (!writeLines(file, generator, megabytes * kMiB) || std::fclose(file) != 0)
    return fail("cannot write", path);
  return 0;
}

// The long-line data: `alone`, a file that is one line of `megabytes` MiB without a line end;
// otherwise such a line (with its LF) between 4 MiB of short lines before and after.
int writeLongData(std::uint64_t seed, std::uint64_t megabytes, const char* path, bool alone) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr)
    return fail("cannot create", path);
  Generator generator(seed);
  constexpr std::uint64_t kAround = 4 * kMiB;
  const bool written = alone ? writeLongLine(file, generator, megabytes * kMiB, false, seed)
                             : writeLines(file, generator, kAround) &&
                                   writeLongLine(file, generator, megabytes * kMiB, true, seed) &&
                                   writeLines(file, generator, kAround);
  if (!written || std::fclose(file) != 0)
    return fail("cannot write", path);
  return 0;
}

std::uint64_t hashLine(const char* begin, const char* end) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (const char* p = begin; p != end; ++p)
    h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ULL;
  return h;
}

struct Digest {
  std::uint64_t lines = 0, bytes = 0, sum1 = 0, sum2 = 0;
  void add(const char* begin, const char* end) {
    std::uint64_t h = hashLine(begin, end);
    ++lines;
    sum1 += mix64(h);
    sum2 += mix64(h ^ 0x2545F4914F6CDD1DULL);
  }
};

int printDigest(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return fail("cannot open", path);
  Digest digest;
  std::vector<char> block(kBlock);
  std::string carry; // a line cut by the block boundary
  std::size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
    digest.bytes += got;
    const char* p = block.data();
    const char* end = p + got;
    while (const char* lf =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      if (carry.empty()) {
        digest.add(p, lf);
      } else {
        carry.append(p, lf);
        digest.add(carry.data(), carry.data() + carry.size());
        carry.clear();
      }
      p = lf + 1;
    }
    carry.append(p, end);
  }
  bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError)
    return fail("cannot read", path);
  if (!carry.empty())
    digest.add(carry.data(), carry.data() + carry.size());
  std::printf("%llu %llu %016llx %016llx\n", static_cast<unsigned long long>(digest.lines),
              static_cast<unsigned long long>(digest.bytes), static_cast<unsigned long long>(digest.sum1),
              static_cast<unsigned long long>(digest.sum2));
  return 0;
}

bool parseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

int usage() {
  std::fputs("usage: trellion-gen data|numeric|quoted|long|oneline SEED MEGABYTES FILE\n"
             "       trellion-gen digest FILE\n",
             stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 5 && (std::strcmp(argv[1], "long") == 0 || std::strcmp(argv[1], "oneline") == 0)) {
    std::uint64_t seed, megabytes;
    if (!parseNumber(argv[2], seed) || !parseNumber(argv[3], megabytes))
      return usage();
    return writeLongData(seed, megabytes, argv[4], std::strcmp(argv[1], "oneline") == 0);
  }
  if (argc == 5) {
    const Kind kind = std::strcmp(argv[1], "numeric") == 0  ? Kind::Numeric
                      : std::strcmp(argv[1], "quoted") == 0 ? Kind::Quoted
                                                            : Kind::Plain;
    std::uint64_t seed, megabytes;
    if ((kind == Kind::Plain && std::strcmp(argv[1], "data") != 0) || !parseNumber(argv[2], seed) ||
        !parseNumber(argv[3], megabytes))
      return usage();
    return writeData(seed, megabytes, argv[4], kind);
  }
  if (argc == 3 && std::strcmp(argv[1], "digest") == 0)
    return printDigest(argv[2]);
  return usage();
}
