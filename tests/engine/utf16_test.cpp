// UTF-16 both ways, against a character-by-character reference: runs of ASCII are converted
// several characters at a time, so every other character is tried at every place in such a run,
// in both byte orders.
#include "engine/encoding.h"
#include "engine/fileio.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using namespace trellion;

namespace {
// `utf8` (valid) in UTF-16, one character at a time.
std::string reference(std::string_view utf8, bool bigEndian) {
  std::string out;
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c < 0x10000) {
      put(c);
    } else {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// What the decoder makes of the file `path`, read whole.
std::string decodeFile(const std::string& path, bool bigEndian) {
  InputFile in(path);
  Utf16Decoder decoder(in, bigEndian ? TextForm::Utf16BE : TextForm::Utf16LE, {}, 0);
  std::string text(1 << 10, '\0');
  std::size_t have = 0;
  for (std::size_t got; (got = decoder.read(text.data() + have, text.size() - have)) > 0;) {
    have += got;
    if (have == text.size())
      text.resize(2 * text.size());
  }
  text.resize(have);
  return text;
}
} // namespace

TEST(Utf16, EveryCharacterConvertsWhereverItFallsInARunOfAscii) {
  TempDir dir;
  // Two bytes of UTF-8, three, four (a surrogate pair), and the last ASCII character.
  for (std::string other : {"\xC3\xA4", "\xE6\xBC\xA2", "\xF0\x9D\x84\x9E", "\x7F"}) {
    for (std::size_t before = 0; before < 18; ++before) {
      for (std::size_t after : {std::size_t{0}, std::size_t{7}, std::size_t{33}}) {
        const std::string text = std::string(before, 'a') + other + std::string(after, '\n');
        for (bool bigEndian : {false, true}) {
          SCOPED_TRACE(std::to_string(before) + " before, " + std::to_string(after) + " after, " +
                       (bigEndian ? "big-endian" : "little-endian"));
          const std::string expected = reference(text, bigEndian);
          std::string encoded = "kept";
          EncodeUtf16(text, bigEndian, encoded);
          EXPECT_TRUE(encoded == "kept" + expected);
          EXPECT_EQ(Utf16Length(text), expected.size());
          EXPECT_TRUE(decodeFile(dir.write("in.txt", expected), bigEndian) == text);
        }
      }
    }
  }
}
