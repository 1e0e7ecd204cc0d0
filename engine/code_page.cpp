#include "engine/code_page.h"

#include "match/unicode.h"

#include <algorithm>
#include <cctype>
#include <iconv.h>

namespace trellion {

namespace {
// Decodes one byte with the converter; false when the code page does not define it.
bool decodeByte(iconv_t cd, unsigned char byte, char32_t& c) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8];
  char* from = in;
  auto* to = reinterpret_cast<char*>(out);
  std::size_t inLeft = 1, outLeft = sizeof out;
  // Some converters (Windows-1255, -1258) hold a letter back until they know whether an accent
  // follows: the flush gives it.
  if (iconv(cd, &from, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
      iconv(cd, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1) || sizeof out - outLeft != 4)
    return false;
  c = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
  return true;
}

// The character of the valid UTF-8 sequence at text[i], advancing i; U+FFFD for a byte that
// starts none.
char32_t nextCharacter(std::string_view text, std::size_t& i) {
  std::u32string one;
  std::vector<int> offsets;
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n > 1 && i + n <= text.size() && DecodeNonAsciiUtf8(text.substr(i, n), one, offsets) &&
      one.size() == 1) {
    i += n;
    return one[0];
  }
  ++i;
  return 0xFFFD;
}
} // namespace

std::unique_ptr<CodePage> CodePage::Open(const std::string& name) {
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    return nullptr;
  auto page = std::unique_ptr<CodePage>(new CodePage);
  std::array<bool, 256> defined{};
  for (unsigned b = 0; b < 256; ++b)
    defined[b] = decodeByte(cd, static_cast<unsigned char>(b), page->characters_[b]);
  iconv_close(cd);
  auto& byteOf = page->byteOf_;
  for (unsigned b = 0; b < 256; ++b)
    if (defined[b])
      byteOf.emplace_back(page->characters_[b], static_cast<unsigned char>(b));
  // A byte the code page leaves undefined stands for the character of its number, or, when that
  // is another byte's, for one of the private use area: either way it is written back as it was.
  auto taken = [&byteOf](char32_t c) {
    return std::any_of(byteOf.begin(), byteOf.end(), [c](const auto& entry) { return entry.first == c; });
  };
  for (unsigned b = 0; b < 256; ++b)
    if (!defined[b]) {
      const char32_t c = taken(b) ? 0xF700 + b : b;
      page->characters_[b] = c;
      byteOf.emplace_back(c, static_cast<unsigned char>(b));
    }
  for (unsigned b = 0; b < 0x80; ++b)
    page->itself_[b] = page->characters_[b] == b;
  // Then the case partners of the characters it holds, for those it does not hold.
  const std::size_t own = byteOf.size();
  for (std::size_t i = 0; i < own; ++i)
    for (char32_t partner : {UpperCase(byteOf[i].first), LowerCase(byteOf[i].first)})
      if (!taken(partner))
        byteOf.emplace_back(partner, byteOf[i].second);
  std::stable_sort(byteOf.begin(), byteOf.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return page;
}

void CodePage::decode(std::string_view bytes, std::string& utf8) const {
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of bytes that stand for themselves (ASCII, in most code pages) are copied whole.
    std::size_t run = i;
    while (run < bytes.size() && itself_[static_cast<unsigned char>(bytes[run])])
      ++run;
    utf8.append(bytes.data() + i, run - i);
    if (run == bytes.size())
      break;
    AppendUtf8(utf8, characters_[static_cast<unsigned char>(bytes[run])]);
    i = run + 1;
  }
}

void CodePage::encode(std::string_view utf8, std::string& bytes) const {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80 && itself_[lead]) {
      bytes.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    const char32_t c = lead < 0x80 ? utf8[i++] : nextCharacter(utf8, i);
    auto at = std::lower_bound(byteOf_.begin(), byteOf_.end(), c,
                               [](const auto& entry, char32_t key) { return entry.first < key; });
    bytes.push_back(at != byteOf_.end() && at->first == c ? static_cast<char>(at->second) : '?');
  }
}

} // namespace trellion
