#include "support/reference_match/escape.h"

namespace trellion::reference {

static int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

// Reads the number of "\<digit>..." from text[at] (a digit), taking at most 4 characters.
static std::size_t readNumber(std::string_view text, std::size_t at, std::string& out) {
  std::string_view window = text.substr(at, 4);
  std::size_t i = 0;
  int base = 10;
  if (window.size() >= 2 && window[0] == '0' && (window[1] == 'x' || window[1] == 'X') &&
      window.size() >= 3 && digitValue(window[2], 16) >= 0) {
    base = 16;
    i = 2;
  } else if (window[0] == '0') {
    base = 8;
  }
  unsigned value = 0;
  for (int d; i < window.size() && (d = digitValue(window[i], base)) >= 0; ++i)
    value = value * base + d;
  out.push_back(static_cast<char>(value & 0xFF));
  return at + i;
}

std::size_t ExpandEscapeAt(std::string_view text, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  if (i >= text.size())
    return i; // a backslash at the very end is dropped
  char c = text[i];
  // The letters of the C control escapes and the characters they stand for, in the same order.
  static constexpr std::string_view kLetters = "abfnrtv";
  static constexpr std::string_view kControls = "\a\b\f\n\r\t\v";
  if (std::size_t k = kLetters.find(c); k != std::string_view::npos) {
    out.push_back(kControls[k]);
    return i + 1;
  }
  if (c >= '0' && c <= '9')
    return readNumber(text, i, out);
  out.push_back(c);
  return i + 1;
}

std::string ExpandEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      i = ExpandEscapeAt(text, i, out);
    } else {
      out.push_back(text[i]);
      ++i;
    }
  }
  return out;
}

} // namespace trellion::reference
