// Reading an input file for the sort: its start (skipped and header lines, the binary check, the
// first line end) and then chunks of whole lines.
//
// Every input is read to its end, whatever its size said when it was opened: a file in /proc
// reads as empty to stat, and a file may grow while it is read. The buffer grows as input
// arrives, up to one chunk and one byte more; that byte tells whether the file goes on, and after
// a CR whether a LF follows.
//
// A chunk ends at the last line end within the chunk size. A line longer than that is read on to
// its end and makes a chunk of its own. The byte after every chunk is in memory when the file goes
// on, so the first line end of a chunk is always told apart (CR LF or a lone CR).
//
// A byte-order mark at the start of the file is taken off with the first read: no line, chunk or
// count of the reader holds it, and form() says which it was. A file marked as UTF-16 is read
// through a decoder, so everything the reader holds and hands out is its UTF-8 form.
#pragma once

#include "engine/big_buffer.h"
#include "engine/encoding.h"
#include "engine/line_tally.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class InputFile;

// The longest line read on past a chunk: its length so far, and whether it was read to its end.
struct LongestLine {
  std::size_t length = 0;
  bool whole = true;
};

// The number of bytes of a full chunk kept up to its last line end: the position after the last CR
// or LF found from the last byte down to the second; 0 when there is none.
std::size_t FindChunkCut(const char* chunk, std::size_t length);

class ChunkReader {
public:
  // Reads `input` (which must outlive the reader) in chunks of up to `chunkSize` bytes. `longest`,
  // when given, is kept up to date as lines are read on (it tells a want of memory what it was for).
  // `choice` says how a mark at the file's start is read (encoding.h).
  ChunkReader(InputFile& input, std::size_t chunkSize, LongestLine* longest = nullptr,
              EncodingChoice choice = EncodingChoice::Automatic);
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // Counts the lines of everything read from now on (in the engine's UTF-8) into `tally`.
  void countLinesInto(LineTally* tally) { tally_ = tally; }

  // Passes over `skip` lines, then keeps `header` lines (without their line ends) in `headers`. A
  // leading line ends at CR, LF or CR LF and may be of any length. Stops early at the end of the
  // file. Returns false at a binary byte (0x00 to 0x08).
  bool passLeadingLines(int skip, int header, std::vector<std::string>& headers);

  // Reads on until more than a chunk follows the leading lines, or to the end of the file. True
  // when the rest of the file is then in memory (held()), at most one chunk.
  bool fillUp();
  // The bytes in memory after the leading lines (after fillUp: the file's rest when it returned true).
  std::string_view held() const { return {buffer_.data() + pos_, have_ - pos_}; }

  // What next() found.
  enum class Next { Chunk, End, Binary };
  // The next chunk of whole lines (the last one may lack its line end). `lookahead` is the byte
  // after the chunk, empty at the end of the file; it follows the chunk in memory. Binary: a byte
  // 0x00 to 0x08 in a line longer than the chunk (other chunks are checked when they are split).
  // The views are valid until the next call. Throws FileError, std::bad_alloc.
  Next next(std::string_view& chunk, std::string_view& lookahead);

  // Frees the buffer once every chunk was taken.
  void release();
  // The path of the file read.
  const std::string& path() const;

  // The number of leading lines passed over or kept (fewer than asked when the file ended first).
  int passedLines() const { return passedLines_; }
  // The file's bytes of the leading lines, with the mark before them.
  std::uint64_t passed() const { return passed_; }
  // The file's bytes that `text`, whole lines this reader handed out, stood for: as many, or for a
  // UTF-16 file those of its UTF-16 form (so progress counts the file, not what it became).
  std::uint64_t fileBytes(std::string_view text) const;
  // The first line end among the leading lines; empty when they had none.
  const std::string& leadingLineEnd() const { return lineEnd_; }
  // The longest line read on past a chunk so far (without its line end); 0 when none was.
  std::size_t longestLine() const { return longest_->length; }
  // The form the file is read in, and the mark taken off its start (empty when none was); known
  // once anything was read.
  TextForm form() const { return form_; }
  std::string_view mark() const { return ByteOrderMark(form_).substr(0, markLength_); }

private:
  // Gives the buffer room for at least `capacity` bytes.
  void reserve(std::size_t capacity);
  // Gives back the room beyond `capacity` bytes (which must hold what is held).
  void shrink(std::size_t capacity);
  // Reads up to `n` bytes after what is held; sets eof_ when fewer came.
  void readMore(std::size_t n);
  // Reads the next buffer in place of the one passed over; false at the end of the file.
  bool readAgain();
  // After a line ending in CR: a LF next completes a CR LF line end.
  void takeLfAfterCr();
  // Moves what is held to the front of the buffer.
  void compact();
  // Reads the file's first bytes: a mark there is taken off, and a UTF-16 one puts a decoder
  // between the file and the buffer.
  void start();
  // Reads up to `n` bytes of input (decoded when the file is UTF-16), fewer only at its end.
  std::size_t readInput(char* to, std::size_t n);

  InputFile& input_;
  std::size_t chunk_;
  BigBlock buffer_; // its size is the room for input
  std::size_t pos_ = 0, have_ = 0;
  bool eof_ = false;
  bool started_ = false; // the file's first bytes were read (and a mark taken off)
  EncodingChoice choice_;
  TextForm form_ = TextForm::Bytes;
  std::size_t markLength_ = 0;
  std::string lead_; // first bytes read to look for a mark that were no mark, not yet handed out
  std::unique_ptr<Utf16Decoder> decoder_;
  std::uint64_t passed_ = 0;
  int passedLines_ = 0;
  std::string lineEnd_;
  bool afterCr_ = false;      // the last leading line ended with CR: its LF may follow
  bool firstEndOpen_ = false; // the first line end is that CR, and may still become CR LF
  LongestLine ownLongest_;
  LongestLine* longest_;
  LineTally* tally_ = nullptr;
};

} // namespace trellion
