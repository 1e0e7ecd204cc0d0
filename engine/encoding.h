// The form a text file is written in, as its first bytes tell, and the conversions between UTF-16
// and the UTF-8 the engine works on.
//
// A byte-order mark at the very start of a file is no part of its first line: the reader takes it
// off before any line is seen (skipped, header or sorted, and the previews), and the output starts
// with the same mark. A mark anywhere else is ordinary bytes.
//
// A file marked as UTF-16 is read as UTF-8, converted as it is read (Utf16Decoder), so delimiters,
// quotes, keys and patterns work on its characters and lines sort in the order of their code
// points; its output is converted back to the same UTF-16 (EncodeUtf16) with the same mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class InputFile;
class OutputFile;

// What a job asks for, by the names --encoding, "Encoding=" and the wizard use. Automatic: a mark
// decides, bytes without one. UTF-8: a UTF-8 mark is taken off. UTF-16: a mark says which byte
// order, little-endian without one. A code page: the bytes as they are (code_page.h).
enum class EncodingChoice { Automatic, Utf8, Utf16, CodePage };

// The names of the known encodings, as --list-encodings prints them: "Automatic", "UTF-8",
// "UTF-16", then the code pages.
const std::vector<std::string>& KnownEncodings();

// The known name that `name` spells, ignoring case ("" is "Automatic"); empty when unknown.
std::string KnownEncodingName(std::string_view name);

// What the known name `name` asks for (Automatic for one that is not known).
EncodingChoice ChoiceOf(std::string_view name);

enum class TextForm : unsigned char {
  Bytes,   // no mark: the bytes as they are
  Utf8,    // UTF-8 behind the mark EF BB BF
  Utf16LE, // UTF-16 little-endian behind the mark FF FE
  Utf16BE, // UTF-16 big-endian behind the mark FE FF
};

// The form whose mark starts `start` (Bytes when none does).
TextForm FormOfStart(std::string_view start);

// The form a file starting with `start` is read in when `choice` is asked for, and the length of
// the mark that is taken off (0 when there is none).
TextForm FormToRead(EncodingChoice choice, std::string_view start, std::size_t& markLength);

// The mark that starts a file in `form`, as the file holds it; empty for Bytes.
std::string_view ByteOrderMark(TextForm form);

// True for the forms that are converted on the way in and out.
inline bool IsUtf16(TextForm form) {
  return form == TextForm::Utf16LE || form == TextForm::Utf16BE;
}

// The most bytes a mark takes.
constexpr std::size_t kLongestMark = 3;

// Reads UTF-16 from a file as UTF-8, a block at a time.
class Utf16Decoder {
public:
  // Decodes `in` (which must outlive the decoder) in `form`; `start` holds the bytes already read
  // after the mark, which took `markLength` bytes (the offsets in messages count from the file's
  // first byte).
  Utf16Decoder(InputFile& in, TextForm form, std::string_view start, std::size_t markLength);
  // Fills `out` with up to `n` bytes of UTF-8, fewer only at the end of the file. Throws FileError
  // naming the file and the offset of the first byte that does not convert: a surrogate without
  // its partner, or a last byte without its pair.
  std::size_t read(char* out, std::size_t n);

private:
  // Reads the next block of the file and decodes what it completes.
  void refill();

  InputFile& in_;
  bool bigEndian_;
  std::string raw_;     // bytes read and not yet decoded (at most a unit and a half)
  std::string decoded_; // UTF-8 not yet handed out, from decodedAt_ on
  std::size_t decodedAt_ = 0;
  std::uint64_t offset_; // the file offset of raw_'s first byte
  bool eof_ = false;
};

// Writes `text` (the engine's UTF-8) to `out` in `form`: converted (through `scratch`) for UTF-16,
// as it is otherwise; its lines are counted in the output's tally, if it has one. Throws FileError.
void WriteInForm(OutputFile& out, TextForm form, std::string_view text, std::string& scratch);

// The bytes that `utf8`, valid UTF-8 as Utf16Decoder makes it, takes in UTF-16: two for each
// character, four for one beyond U+FFFF.
std::uint64_t Utf16Length(std::string_view utf8);

// Appends `utf8` to `out` as UTF-16 (big-endian when asked). A byte that is not part of valid
// UTF-8 becomes U+FFFD: UTF-16 cannot hold it.
void EncodeUtf16(std::string_view utf8, bool bigEndian, std::string& out);

} // namespace trellion
