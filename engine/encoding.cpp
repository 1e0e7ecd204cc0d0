#include "engine/encoding.h"

#include "base/file_error.h"
#include "engine/fileio.h"
#include "res/strings.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace trellion {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// Raw bytes read at a time: converted blocks stay small beside the chunk they fill.
constexpr std::size_t kBlock = 64 << 10;

// Writes `unit` at `to` in the byte order asked for; returns the position after it.
char* putUnit(char* to, char32_t unit, bool bigEndian) {
  to[bigEndian ? 0 : 1] = static_cast<char>(unit >> 8);
  to[bigEndian ? 1 : 0] = static_cast<char>(unit & 0xFF);
  return to + 2;
}

// Writes the UTF-8 form of `c` (not ASCII) at `to`; returns the position after it.
char* putUtf8(char* to, char32_t c) {
  if (c < 0x800) {
    *to++ = static_cast<char>(0xC0 | (c >> 6));
  } else {
    if (c < 0x10000) {
      *to++ = static_cast<char>(0xE0 | (c >> 12));
    } else {
      *to++ = static_cast<char>(0xF0 | (c >> 18));
      *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    }
    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *to++ = static_cast<char>(0x80 | (c & 0x3F));
  return to;
}

// Swaps the two bytes of every 16-bit lane of `v`.
std::uint64_t swapLanes(std::uint64_t v) {
  return ((v >> 8) & 0x00FF00FF00FF00FF) | ((v & 0x00FF00FF00FF00FF) << 8);
}

// True when UTF-16 in `bigEndian` order needs its lanes swapped to read as this machine's numbers.
bool foreignOrder(bool bigEndian) {
  return bigEndian != (std::endian::native == std::endian::big);
}

// Writes the four UTF-16 units at `from` as four bytes at `to` when all four are ASCII; false, with
// nothing written, otherwise.
bool narrowAscii(const char* from, bool bigEndian, char* to) {
  std::uint64_t v;
  std::memcpy(&v, from, sizeof v);
  if (foreignOrder(bigEndian))
    v = swapLanes(v);
  if ((v & 0xFF80FF80FF80FF80) != 0)
    return false;
  // Each lane's low byte, in the lanes' order (which is memory order on either kind of machine).
  const auto narrowed = static_cast<std::uint32_t>((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000) |
                                                   ((v >> 24) & 0xFF000000));
  std::memcpy(to, &narrowed, sizeof narrowed);
  return true;
}

// The four bytes of `x` (below 2^32) each in a 16-bit lane of its own, in the same order.
std::uint64_t spreadBytes(std::uint64_t x) {
  x = (x | x << 16) & 0x0000FFFF0000FFFF;
  return (x | x << 8) & 0x00FF00FF00FF00FF;
}

// Writes the eight bytes at `from` as eight UTF-16 units (sixteen bytes) at `to` when all are
// ASCII; false, with nothing written, otherwise.
bool widenAscii(const char* from, bool bigEndian, char* to) {
  std::uint64_t v;
  std::memcpy(&v, from, sizeof v);
  if ((v & 0x8080808080808080) != 0)
    return false;
  const bool little = std::endian::native == std::endian::little;
  std::uint64_t first = spreadBytes(little ? v & 0xFFFFFFFF : v >> 32);
  std::uint64_t second = spreadBytes(little ? v >> 32 : v & 0xFFFFFFFF);
  // A lane holds less than 0x80: moving it up a byte is swapping it.
  if (foreignOrder(bigEndian)) {
    first <<= 8;
    second <<= 8;
  }
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + 8, &second, sizeof second);
  return true;
}

bool isHighSurrogate(char32_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char32_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The character of the valid UTF-8 sequence at text[i] and its length; length 0 when none starts
// there (overlong forms, surrogates and cut sequences are not valid).
char32_t decodeUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  length = 0;
  std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > text.size())
    return 0;
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (b(k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  length = n;
  return c;
}
} // namespace

static bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::vector<std::string>& KnownEncodings() {
  static const std::vector<std::string> names = {
      "Automatic",    "UTF-8",        "UTF-16",       "Windows-1250", "Windows-1251", "Windows-1252",
      "Windows-1253", "Windows-1254", "Windows-1255", "Windows-1256", "Windows-1257", "Windows-1258",
      "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",
      "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "ISO-8859-13",
      "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "CP437",        "CP850",        "KOI8-R",
  };
  return names;
}

std::string KnownEncodingName(std::string_view name) {
  if (name.empty())
    return "Automatic";
  for (const std::string& known : KnownEncodings())
    if (sameIgnoringCase(name, known))
      return known;
  return {};
}

EncodingChoice ChoiceOf(std::string_view name) {
  const std::string known = KnownEncodingName(name);
  if (known.empty() || known == "Automatic")
    return EncodingChoice::Automatic;
  if (known == "UTF-8")
    return EncodingChoice::Utf8;
  if (known == "UTF-16")
    return EncodingChoice::Utf16;
  return EncodingChoice::CodePage;
}

TextForm FormOfStart(std::string_view start) {
  if (start.substr(0, kUtf8Mark.size()) == kUtf8Mark)
    return TextForm::Utf8;
  if (start.substr(0, kUtf16LEMark.size()) == kUtf16LEMark)
    return TextForm::Utf16LE;
  if (start.substr(0, kUtf16BEMark.size()) == kUtf16BEMark)
    return TextForm::Utf16BE;
  return TextForm::Bytes;
}

TextForm FormToRead(EncodingChoice choice, std::string_view start, std::size_t& markLength) {
  const TextForm marked = FormOfStart(start);
  TextForm form = marked;
  switch (choice) {
  case EncodingChoice::Automatic:
    break;
  case EncodingChoice::Utf8:
    form = marked == TextForm::Utf8 ? marked : TextForm::Bytes;
    break;
  case EncodingChoice::Utf16:
    form = IsUtf16(marked) ? marked : TextForm::Utf16LE;
    break;
  case EncodingChoice::CodePage:
    form = TextForm::Bytes;
    break;
  }
  markLength = form == marked ? ByteOrderMark(form).size() : 0;
  return form;
}

std::string_view ByteOrderMark(TextForm form) {
  switch (form) {
  case TextForm::Utf8:
    return kUtf8Mark;
  case TextForm::Utf16LE:
    return kUtf16LEMark;
  case TextForm::Utf16BE:
    return kUtf16BEMark;
  case TextForm::Bytes:
    break;
  }
  return {};
}

Utf16Decoder::Utf16Decoder(InputFile& in, TextForm form, std::string_view start, std::size_t markLength)
    : in_(in), bigEndian_(form == TextForm::Utf16BE), raw_(start), offset_(markLength) {}

void Utf16Decoder::refill() {
  decoded_.clear();
  decodedAt_ = 0;
  const std::size_t had = raw_.size();
  raw_.resize(had + kBlock);
  const std::size_t got = in_.read(raw_.data() + had, kBlock);
  raw_.resize(had + got);
  eof_ = got < kBlock;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw_.data());
  const auto unitAt = [&](std::size_t k) -> char32_t {
    return bigEndian_ ? (bytes[k] << 8 | bytes[k + 1]) : (bytes[k + 1] << 8 | bytes[k]);
  };
  const auto refuse = [&](std::size_t k) {
    throw FileError(in_.path(), "read", FormatString(IDS_NOT_UTF16, static_cast<long long>(offset_ + k)));
  };
  // Two bytes give at most three of UTF-8, four (a pair) four.
  decoded_.resize(raw_.size() / 2 * 3);
  char* to = decoded_.data();
  std::size_t i = 0;
  for (; i + 2 <= raw_.size(); i += 2) {
    // Runs of ASCII, most of most files, go four characters at a time.
    while (i + 8 <= raw_.size() && narrowAscii(raw_.data() + i, bigEndian_, to)) {
      i += 8;
      to += 4;
    }
    if (i + 2 > raw_.size())
      break;
    const char32_t unit = unitAt(i);
    if (unit < 0x80) {
      *to++ = static_cast<char>(unit);
      continue;
    }
    if (isLowSurrogate(unit))
      refuse(i);
    if (!isHighSurrogate(unit)) {
      to = putUtf8(to, unit);
      continue;
    }
    if (i + 4 > raw_.size())
      break; // its partner is in the next block, if anywhere
    const char32_t low = unitAt(i + 2);
    if (!isLowSurrogate(low))
      refuse(i);
    to = putUtf8(to, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    i += 2;
  }
  decoded_.resize(static_cast<std::size_t>(to - decoded_.data()));
  // At the end nothing may be left: a last byte without its pair, or a surrogate without its own.
  if (eof_ && i < raw_.size())
    refuse(i);
  offset_ += i;
  raw_.erase(0, i);
}

std::size_t Utf16Decoder::read(char* out, std::size_t n) {
  std::size_t given = 0;
  while (given < n) {
    if (decodedAt_ < decoded_.size()) {
      const std::size_t take = std::min(n - given, decoded_.size() - decodedAt_);
      std::memcpy(out + given, decoded_.data() + decodedAt_, take);
      decodedAt_ += take;
      given += take;
      continue;
    }
    if (eof_)
      break;
    refill();
  }
  return given;
}

void WriteInForm(OutputFile& out, TextForm form, std::string_view text, std::string& scratch) {
  if (LineTally* tally = out.tally())
    tally->add(text);
  if (!IsUtf16(form)) {
    out.write(text);
    return;
  }
  scratch.clear();
  EncodeUtf16(text, form == TextForm::Utf16BE, scratch);
  out.write(scratch);
}

std::uint64_t Utf16Length(std::string_view utf8) {
  // A character is one unit per byte that does not continue a sequence, and a lead byte of four
  // (F0 up) adds the pair's second unit. Counted in blocks whose sums fit a byte, so that the
  // compiler widens the loop.
  std::uint64_t units = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t end = std::min(utf8.size(), at + 127);
    unsigned char block = 0;
    for (; at < end; ++at)
      block += static_cast<unsigned char>(((bytes[at] & 0xC0) != 0x80) + (bytes[at] >= 0xF0));
    units += block;
  }
  return 2 * units;
}

void EncodeUtf16(std::string_view utf8, bool bigEndian, std::string& out) {
  // Every byte of UTF-8 gives at most two of UTF-16.
  const std::size_t start = out.size();
  out.resize(start + 2 * utf8.size());
  char* to = out.data() + start;
  for (std::size_t i = 0; i < utf8.size();) {
    // Runs of ASCII go eight characters at a time.
    if (i + 8 <= utf8.size() && widenAscii(utf8.data() + i, bigEndian, to)) {
      i += 8;
      to += 16;
      continue;
    }
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      to = putUnit(to, lead, bigEndian);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t c = decodeUtf8(utf8, i, length);
    if (length == 0) {
      c = 0xFFFD;
      length = 1;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      to = putUnit(to, 0xD800 | (c >> 10), bigEndian);
      to = putUnit(to, 0xDC00 | (c & 0x3FF), bigEndian);
    } else {
      to = putUnit(to, c, bigEndian);
    }
    i += length;
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

} // namespace trellion
