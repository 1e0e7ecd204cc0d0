/*
 * Reads the start of a file with the run's own ChunkReader after its skipped lines, refuses text
 * holding a byte from 0x00 to 0x08, and cuts a read that hit kPreviewBytes back to its last line
 * break before any code page decoding. The other functions all work on that text: PreviewLines
 * splits it as the run reads lines, and column counting, the delimiter guess and the output
 * preview are each built on those lines.
 */
#include "engine/preview.h"

#include "engine/chunk_reader.h"
#include "engine/code_page.h"
#include "engine/fileio.h"

#include <array>
#include <cstring>

namespace trellion {

namespace {
bool isBinaryByte(unsigned char c) {
  return c <= 0x08;
}

bool hasBinaryByte(std::string_view text) {
  for (char c : text)
    if (isBinaryByte(static_cast<unsigned char>(c)))
      return true;
  return false;
}

// Lines the run drops: empty, or spaces and TABs only.
bool isBlank(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t')
      return false;
  return true;
}
} // namespace

PreviewRead ReadPreviewText(const std::string& path, int skipLines, std::string& text,
                            const std::string& encoding) {
  text.clear();
  InputFile in(path);
  // The run's own reading of the start of a file, with the preview's length as its chunk.
  ChunkReader reader(in, kPreviewBytes, nullptr, ChoiceOf(encoding));
  std::vector<std::string> none;
  // A false return from skipping the leading lines is reported as a binary file, with `text` left
  // empty.
  if (!reader.passLeadingLines(skipLines, 0, none))
    return PreviewRead::Binary;
  if (reader.passedLines() < skipLines)
    return PreviewRead::TooShort;
  // What fillUp returns decides the cut below: only a read that did not reach the end is cut back
  // to a line break.
  const bool atEnd = reader.fillUp();
  const std::string_view start = reader.held();
  text.assign(start.substr(0, kPreviewBytes));
  if (hasBinaryByte(text)) {
    text.clear();
    return PreviewRead::Binary;
  }
  // Cutting comes before decoding, so it finds line breaks among the file's bytes. For example,
  // "a,b\nc,d" read up to the limit keeps 4 bytes, "a,b\n".
  text.resize(PreviewCut(text, !atEnd));
  // A code page name that CodePage::Open does not accept leaves the text undecoded.
  if (ChoiceOf(encoding) == EncodingChoice::CodePage)
    if (std::unique_ptr<CodePage> page = CodePage::Open(KnownEncodingName(encoding))) {
      std::string decoded;
      page->decode(text, decoded);
      text = std::move(decoded);
    }
  return PreviewRead::Text;
}

std::size_t PreviewCut(std::string_view text, bool cut) {
  if (!cut)
    return text.size();
  // The loop stops at i == 2, so byte 0 is never looked at: "\nabc" cut at the limit is kept
  // whole.
  for (std::size_t i = text.size(); i > 1; --i) {
    char c = text[i - 1];
    if (c == '\r' || c == '\n')
      return i;
  }
  return text.size();
}

std::vector<std::string_view> PreviewLines(std::string_view text, int n) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size() && static_cast<int>(lines.size()) < n) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos)
      end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size())
      pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
  }
  return lines;
}

int CountColumns(std::string_view text, char delimiter, int n) {
  int most = 0;
  for (std::string_view line : PreviewLines(text, n)) {
    // A line with no delimiter is one column; an empty text has no lines and gives 0. Every '"'
    // flips the quoting, so `"x,y",z` with ',' counts 2.
    int count = 1;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == delimiter && !quoted)
        ++count;
    }
    most = std::max(most, count);
  }
  return most;
}

char GuessDelimiter(std::string_view text) {
  std::array<int, 256> counts{};
  for (char c : text.substr(0, kSniffBytes))
    ++counts[static_cast<unsigned char>(c)];
  // The strict > keeps the first, lower, byte on a tie. The TAB default stands when every counted
  // byte is skipped.
  int choice = '\t', best = 0;
  for (int c = 8; c < 128; ++c) {
    bool skipped = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '\n' ||
                   c == '\r' || c == '"' || c == '-' || c == '_';
    if (!skipped && counts[c] > best) {
      best = counts[c];
      choice = c;
    }
  }
  return static_cast<char>(choice);
}

int GuessedColumnCount(std::string_view text, char delimiter, int n) {
  if (delimiter == ' ') {
    std::size_t spaces = 0;
    for (char c : text.substr(0, kSniffBytes))
      spaces += c == ' ';
    // Spaces are counted in the first kSniffBytes bytes only, but measured against a tenth of the
    // whole text.
    if (spaces < text.size() / 10)
      return 1;
  }
  return CountColumns(text, delimiter, n);
}

std::string FormatPreview(std::string_view text, char delimiter, char quote, OutputItems& items, int n) {
  std::string out;
  LineRecord record;
  // The columns the items need are found once and bound the splitting of every line.
  std::size_t needed = ColumnsNeeded(items);
  for (std::string_view line : PreviewLines(text, n)) {
    if (isBlank(line)) {
      out += '\n';
      continue;
    }
    SplitColumns(line, quote, delimiter, record, needed);
    FormatLine(out, items, record, "\n");
  }
  return out;
}

std::string DefaultOutputFormat(int columns, char delimiter) {
  // For 3 columns and ',' this gives "<<1>>,<<2>>,<<3>>"; 0 or 1 columns give "<<1>>".
  std::string format = "<<1>>";
  for (int i = 2; i <= columns; ++i) {
    if (delimiter != '\0')
      format += delimiter;
    format += "<<" + std::to_string(i) + ">>";
  }
  return format;
}

} // namespace trellion
