/*
 * Decodes and encodes UTF-8 for the pattern search and wraps ICU's simple case mappings. Values go
 * through DecodeNonAsciiUtf8, which yields code points and byte offsets only for valid UTF-8
 * holding a non-ASCII byte. Pattern text goes through DecodePatternCharacter, which never fails: a
 * byte that starts no valid sequence becomes the code point of its own value. Utf8SequenceLength
 * is the one validity check behind both paths, and AppendUtf8 writes mapped characters back.
 */
#include "match/unicode.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace trellion {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80)
    return 1;
  // The lead byte gives the length: for example, 0xE2 gives 3, and a continuation byte (0x80 to
  // 0xBF) gives 0.
  std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  // Leads 0xC0 and 0xC1 could only start overlong forms, leads above 0xF4 pass U+10FFFF, and a
  // sequence running past the text's end is cut.
  if (length == 0 || c < 0xC2 || c > 0xF4 || i + length > text.size())
    return 0;
  // Safe to read: length is at least 2 here and i + length fits in the text.
  auto second = static_cast<unsigned char>(text[i + 1]);
  // Second-byte limits close the remaining gaps: E0 below A0 is overlong, ED above 9F is a
  // surrogate, F0 below 90 is overlong, F4 above 8F passes U+10FFFF.
  if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
      (c == 0xF4 && second > 0x8F))
    return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
      return 0;
  return length;
}

static char32_t decodeSequence(std::string_view text, std::size_t i, std::size_t length) {
  auto c = static_cast<unsigned char>(text[i]);
  if (length == 1)
    return c;
  // The mask keeps the lead's payload bits (length 2 keeps 0x1F, 3 keeps 0x0F, 4 keeps 0x07). For
  // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = c & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return cp;
}

bool DecodeNonAsciiUtf8(std::string_view text, std::u32string& characters, std::vector<int>& offsets) {
  characters.clear();
  offsets.clear();
  std::size_t i = 0;
  // memcpy reads eight bytes without alignment needs. Any set high bit stops the scan at that
  // word's start, and the byte loop below finds the exact byte.
  for (; i + 8 <= text.size(); i += 8) { // eight bytes at a time: most values are ASCII
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080u)
      break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
    ++i;
  // Both vectors were cleared above, so an ASCII value leaves them empty.
  if (i == text.size())
    return false; // ASCII: bytes are characters
  characters.reserve(text.size());
  offsets.reserve(text.size() + 1);
  // Decoding restarts at 0 because every character, including the ASCII prefix, needs its offset.
  for (i = 0; i < text.size();) {
    std::size_t length = Utf8SequenceLength(text, i);
    // One bad sequence makes the whole value byte-searched, so partial results are dropped.
    if (length == 0) {
      characters.clear();
      offsets.clear();
      return false;
    }
    characters.push_back(decodeSequence(text, i, length));
    offsets.push_back(static_cast<int>(i));
    i += length;
  }
  // The closing offset makes offsets one longer than characters, so the k-th character spans
  // offsets[k] to offsets[k+1].
  offsets.push_back(static_cast<int>(text.size()));
  return true;
}

char32_t DecodePatternCharacter(std::string_view text, std::size_t& i) {
  std::size_t length = Utf8SequenceLength(text, i);
  // A lone byte such as 0xE9 becomes U+00E9 and advances one byte.
  if (length == 0)
    return static_cast<unsigned char>(text[i++]);
  char32_t c = decodeSequence(text, i, length);
  i += length;
  return c;
}

std::u32string DecodePatternText(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();)
    out.push_back(DecodePatternCharacter(text, i));
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t FoldCase(char32_t c) {
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

char32_t UpperCase(char32_t c) {
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t LowerCase(char32_t c) {
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// Each character maps on its own, so the character count stays the same while the byte count may
// change (ı, two bytes, upper-cases to I, one byte).
void AppendCaseMapped(std::string& out, std::string_view text, bool upper) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = DecodePatternCharacter(text, i);
    AppendUtf8(out, upper ? UpperCase(c) : LowerCase(c));
  }
}

} // namespace trellion
