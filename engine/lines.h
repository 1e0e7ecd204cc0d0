// Lines and columns: how a buffer of text becomes records, and how records are written back.
//
// A buffer is split in place: records refer to its bytes and never copy them, so the buffer must
// stay alive and unmoved while its records are used. Splitting a buffer of millions of lines
// allocates only a few shared arrays, never per line.
//
// Rules (they decide what reaches the sort and the output):
//  - CR, LF and any mix of them end a line; empty lines and lines of only spaces and TABs are
//    dropped; a last line without a line end counts.
//  - A byte 0x00 to 0x08 anywhere makes the whole buffer binary: it is refused.
//  - The line end written after every output line is taken from the first line end: CR followed
//    by LF gives CR LF, a lone CR gives CR, LF gives LF, whatever follows; none at all gives LF.
//  - Columns are split at an unquoted delimiter; a '"' toggles quoting and stays in the text. An
//    empty last column is not counted, so "a,b," has two columns.
#pragma once

#include "engine/big_buffer.h"
#include "engine/keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

constexpr char kQuote = '"';

// The spreadsheet-style name of a 1-based column: "A".."Z", "AA".."ZZ", "AAA".. ; empty below 1.
std::string ColumnLetterName(int number);

// One line split into all of its columns. Positions are offsets into `line`, two per column
// (first byte, one past the last byte). Reused from line to line without reallocating.
struct LineRecord {
  const char* line = nullptr;
  std::vector<std::uint32_t> bounds;

  std::size_t columnCount() const { return bounds.size() / 2; }
  bool hasColumn(std::size_t i) const { return 2 * i < bounds.size(); }
  // The text of column i; empty for a column the line does not have.
  std::string_view column(std::size_t i) const {
    return hasColumn(i) ? std::string_view(line + bounds[2 * i], bounds[2 * i + 1] - bounds[2 * i])
                        : std::string_view();
  }
};

// Splits one line (without its line end; a final CR is dropped) into `record`. With `maxColumns`,
// stops after that many columns: the columns found are exactly those of a full split.
void SplitColumns(std::string_view line, char quote, char delimiter, LineRecord& record,
                  std::size_t maxColumns = static_cast<std::size_t>(-1));

// Appends a split line's columns joined by the delimiter, then `lineEnd`, straight from the line's
// bytes: the line without an unquoted trailing delimiter (and without a final CR).
void WriteRecordLine(std::string& out, std::string_view line, char quote, char delimiter,
                     std::string_view lineEnd);

// The place of one key's text within its line.
struct KeySpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One line of a buffer as the sort sees it: 16 bytes, so that a buffer of millions of lines needs
// little beside it. A line ends at its first CR or LF (or the end of the buffer); the first key's
// place is kept when it fits 16 bits, and it and the texts of further keys are found again when
// needed.
struct SortRecord {
  static constexpr std::uint16_t kFarKey = 0xFFFF; // keyOffset: the key lies too far to note

  std::uint64_t prefix;    // KeyPrefix of the first key
  std::uint32_t offset;    // of the line from LineList::base
  std::uint16_t keyOffset; // first key: offset within the line, or kFarKey
  std::uint16_t keyLength; // first key: length
};

// The records of a buffer: megabytes for a large one, so in memory that fills with few page faults.
using SortRecords = std::vector<SortRecord, BigAllocator<SortRecord>>;

// A number that orders keys as the comparison does wherever two numbers differ: the first 8 bytes
// of a key big-endian ('A'-'Z' mapped to 'a'-'z' unless `caseSensitive`), or for a key that starts
// with a digit, '0' followed by the length and first digits of its leading digit run. Equal
// numbers say nothing: compare the keys.
std::uint64_t KeyPrefix(std::string_view key, bool caseSensitive);

// The prefix of a field of `key`: KeyPrefix of its text (without its quotes for a Q key), or for
// an N key its NumberKey, which orders numbers fully (0: not a number, compare the texts).
std::uint64_t LetteredKeyPrefix(std::string_view field, const SortKey& key, bool caseSensitive);
inline std::uint64_t SortKeyPrefix(std::string_view field, const SortKey& key, bool caseSensitive) {
  return key.lettered() ? LetteredKeyPrefix(field, key, caseSensitive) : KeyPrefix(field, caseSensitive);
}

// For two fields of `key` with equal SortKeyPrefix `prefix`, the first `length`s of which are
// their lengths: true when the prefix alone shows the fields equal (a numeric value, or texts of
// at most 8 bytes that are not the digit-run form).
inline bool PrefixDecides(std::uint64_t prefix, std::size_t lengthA, std::size_t lengthB,
                          const SortKey& key) {
  if (key.numeric)
    return prefix != 0;
  return lengthA <= 8 && lengthB <= 8 && (prefix >> 56) != '0';
}

// The lines of one buffer in line order.
struct LineList {
public:
  const char* base = nullptr;                 // the buffer the records point into
  const char* end = nullptr;                  // the end of that buffer
  const std::vector<SortKey>* keys = nullptr; // the keys the prefixes were taken for
  char delimiter = 0;
  SortRecords records;
  std::string lineEnd = "\n"; // set by SplitLinesQuiet from the buffer's first line end

  // The line of record r, without its line end.
  std::string_view line(const SortRecord& r) const;
  // Asks for the start of the line of records[i] (when there is one) to be fetched into the cache:
  // passes that walk sorted records in order call it a few records ahead, since the lines lie
  // anywhere in the buffer.
  void prefetchLine(std::size_t i) const {
    if (i < records.size()) {
      const char* start = base + records[i].offset;
      __builtin_prefetch(start);
      __builtin_prefetch(start + 64);
    }
  }
  // The text of key j (0-based) of record r.
  std::string_view keyText(const SortRecord& r, std::size_t j) const {
    if (j == 0 && r.keyOffset != SortRecord::kFarKey)
      return {base + r.offset + r.keyOffset, r.keyLength};
    return columnOf(r, (*keys)[j].column);
  }

private:
  // Column `column` of record r, found by walking the line only as far as that column.
  std::string_view columnOf(const SortRecord& r, int column) const;
};

// The outcome of splitting a buffer.
enum class SplitStatus { Lines, Binary, NoLines };

// Splits buffer[0..length) into lines appended to `list` (whose base becomes `buffer`; `keys` must
// outlive the list), taking the prefix of each line's first key. Sets list.lineEnd. Says whether
// lines were kept, binary content was found (a byte 0x00 to 0x08), or there was no line. The buffer
// is not modified.
SplitStatus SplitLinesQuiet(LineList& list, const char* buffer, std::size_t length, char delimiter,
                            const std::vector<SortKey>& keys);

// The place of the first CR, LF or binary byte (0x00 to 0x08) in text[from..length); `length` when
// there is none. Reads eight bytes at a time, for lines of any length.
std::size_t FindLineEndOrBinary(const char* text, std::size_t from, std::size_t length);

// The line end that the first line end of buffer[0..length) gives (LF when there is none).
std::string DetectLineEnd(const char* buffer, std::size_t length);

// The last-resort order of records whose keys compare equal: the bytes of their lines as unsigned
// values, a line before the longer lines it begins (as comparing LineList::line texts would, but
// walking the two lines only as far as their first difference).
int CompareLines(const LineList& la, const SortRecord& a, const LineList& lb, const SortRecord& b);

// Finds the key texts of `keys` in one line (for lines read back from run files).
void FindKeys(std::string_view line, char delimiter, const std::vector<SortKey>& keys, KeySpan* spans);

} // namespace trellion
