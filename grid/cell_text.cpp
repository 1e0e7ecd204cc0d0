/*
 * Turns a cell's bytes into display text. Valid UTF-8 sequences become their characters, and each
 * byte that starts no valid sequence becomes its Windows-1252 character. CellText caps the result
 * in UTF-16 units and marks a cut with an ellipsis.
 */
#include "grid/cell_text.h"

#include <algorithm>
#include <cstdint>

namespace trellion {

// Windows-1252 characters of the bytes 0x80..0x9F; 0xFFFD where the code page assigns none.
static const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                         0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at the start of `s` (1..4), or 0 when it is not valid.
static int ValidSequenceLength(std::string_view s, char32_t* codePoint) {
  auto byte = [&](size_t i) { return std::uint8_t(s[i]); };
  std::uint8_t lead = byte(0);
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, so its lead byte falls back to Cp1252.
  if (s.size() < size_t(length))
    return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 gives cp 0, below 0x800), values above U+10FFFF (F4 90 80 80
  // gives 0x110000) and surrogate halves.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  *codePoint = cp;
  return length;
}

static char16_t Cp1252(std::uint8_t b) {
  return b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b);
}

QString CellDisplayText(std::string_view bytes) {
  return CellText(bytes, kMaxShownCellChars);
}

QString CellFullText(std::string_view bytes) {
  return CellText(bytes, -1);
}

QString CellText(std::string_view bytes, int maxChars) {
  // A negative maxChars means no cap; units never outnumber bytes, so this cap is never reached.
  const size_t cap = maxChars < 0 ? bytes.size() : size_t(maxChars);
  if (bytes.size() <= cap &&
      std::all_of(bytes.begin(), bytes.end(), [](char b) { return std::uint8_t(b) < 0x80; }))
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  QString shown;
  shown.reserve(qsizetype(std::min<size_t>(bytes.size(), cap + 1)));
  size_t i = 0;
  while (i < bytes.size()) {
    // Checked before each character, so the ellipsis appears only when bytes remain; a surrogate
    // pair can end one unit over the cap.
    if (size_t(shown.size()) >= cap) {
      shown.append(QChar(0x2026));
      break;
    }
    char32_t cp = 0;
    int length = ValidSequenceLength(bytes.substr(i), &cp);
    if (length == 0) {
      shown.append(QChar(Cp1252(std::uint8_t(bytes[i]))));
      ++i;
      continue;
    }
    // U+1F600 gives v = 0xF600, high unit 0xD83D, low unit 0xDE00.
    if (cp < 0x10000) {
      shown.append(QChar(char16_t(cp)));
    } else {
      char32_t v = cp - 0x10000;
      shown.append(QChar(char16_t(0xD800 + (v >> 10))));
      shown.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
    }
    i += size_t(length);
  }
  return shown;
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (std::uint8_t(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    int length = ValidSequenceLength(bytes.substr(i), &cp);
    if (length == 0)
      return false;
    i += size_t(length);
  }
  return true;
}

// Bytes shown through Cp1252 come back as the UTF-8 of those characters, not as the original
// bytes.
std::string CellBytes(const QString& text) {
  return text.toStdString();
}

} // namespace trellion
