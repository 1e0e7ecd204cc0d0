// Reading a file that starts with a UTF-16 mark (odd byte counts, surrogates without partners, a
// mark alone): valid UTF-16 reads as UTF-8 that converts back to exactly the file's bytes, and
// anything else is refused at the offset of its first bad unit.
// Input: the file's bytes after a mark; the first byte chooses the mark (even: FF FE, odd: FE FF).
#include "base/file_error.h"
#include "engine/chunk_reader.h"
#include "engine/encoding.h"
#include "engine/fileio.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace trellion;

namespace {
// The offset of the first byte that is not part of valid UTF-16, or npos: checked unit by unit,
// independently of the decoder.
std::size_t firstInvalid(std::string_view file, bool bigEndian) {
  const auto unit = [&](std::size_t k) -> unsigned {
    const auto a = static_cast<unsigned char>(file[k]), b = static_cast<unsigned char>(file[k + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 2;
  while (i < file.size()) {
    if (i + 2 > file.size())
      return i;
    const unsigned u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF)
      return i;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 4 > file.size())
        return i;
      const unsigned low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return i;
      i += 4;
      continue;
    }
    i += 2;
  }
  return std::string_view::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const bool bigEndian = data[0] % 2 == 1;
  std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  file.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  const int fd = ::memfd_create("utf16", 0);
  if (fd < 0 || ::write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
      ::lseek(fd, 0, SEEK_SET) != 0)
    __builtin_trap();
  InputFile in(fd, "utf16", true);
  ChunkReader reader(in, 32000);
  std::string decoded;
  const std::size_t bad = firstInvalid(file, bigEndian);
  try {
    std::vector<std::string> none;
    reader.passLeadingLines(0, 0, none);
    std::string_view chunk, lookahead;
    for (ChunkReader::Next got; (got = reader.next(chunk, lookahead)) != ChunkReader::Next::End;)
      if (got == ChunkReader::Next::Chunk)
        decoded.append(chunk);
      else
        return 0; // a long line with a byte 0x00 to 0x08: refused before it is read whole
  } catch (const FileError& e) {
    FUZZ_CHECK(bad != std::string_view::npos);
    FUZZ_CHECK(e.reason().find("byte " + std::to_string(bad)) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(bad == std::string_view::npos);
  FUZZ_CHECK(reader.form() == (bigEndian ? TextForm::Utf16BE : TextForm::Utf16LE));
  std::string back(ByteOrderMark(reader.form()));
  EncodeUtf16(decoded, bigEndian, back);
  FUZZ_CHECK(back == file);
  return 0;
}
