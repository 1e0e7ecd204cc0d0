// Single-byte code pages (Windows-1252, ISO-8859-15, ...).
//
// A file in a code page stays in its bytes for reading, splitting and sorting, so it sorts exactly
// as it always did; only the lines the output format builds are decoded to UTF-8 (so patterns,
// case mappings and fills work on its characters) and encoded back. The tables come from the
// system's converter (iconv) once per run; lines are converted by table.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trellion {

class CodePage {
public:
  // The code page named `name` (see KnownEncodings); null when the system's converter does not
  // have it.
  static std::unique_ptr<CodePage> Open(const std::string& name);

  // Appends `bytes` decoded to UTF-8.
  void decode(std::string_view bytes, std::string& utf8) const;
  // Appends `utf8` encoded in the code page. A character it cannot hold is written in the form it
  // had before a case mapping made it (a lower or upper case partner that it holds), and as '?'
  // when it has none.
  void encode(std::string_view utf8, std::string& bytes) const;

private:
  CodePage() = default;

  std::array<char32_t, 256> characters_{};
  std::array<bool, 256> itself_{}; // ASCII bytes that stand for the character of their number // by byte
  std::vector<std::pair<char32_t, unsigned char>> byteOf_; // sorted by character
};

// Appends to `out` what `format(text, out)` makes of `line`: of the line itself without a code
// page; with one, of the line decoded to UTF-8, encoded back. `format` appends the output line.
template <typename Format>
void FormatInCodePage(const CodePage* page, std::string_view line, std::string& out, Format&& format) {
  if (!page) {
    format(line, out);
    return;
  }
  thread_local std::string decoded, formatted;
  decoded.clear();
  formatted.clear();
  page->decode(line, decoded);
  format(std::string_view(decoded), formatted);
  page->encode(formatted, out);
}

} // namespace trellion
