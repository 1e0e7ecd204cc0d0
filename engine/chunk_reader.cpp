#include "engine/chunk_reader.h"

#include "engine/fileio.h"
#include "engine/lines.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trellion {

namespace {
// The first buffer of a file whose size says little (a pipe, a file in /proc): grown as input comes.
constexpr std::size_t kFirstRead = 64 << 10;

bool isLineEnd(unsigned char c) {
  return c == '\n' || c == '\r';
}

bool hasBinaryByte(const char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(bytes[i]) <= 8)
      return true;
  return false;
}
} // namespace

std::size_t FindChunkCut(const char* chunk, std::size_t length) {
  for (std::size_t i = length; i-- > 1;)
    if (isLineEnd(static_cast<unsigned char>(chunk[i])))
      return i + 1;
  return 0;
}

ChunkReader::ChunkReader(InputFile& input, std::size_t chunkSize, LongestLine* longest, EncodingChoice choice)
    : input_(input), chunk_(chunkSize), choice_(choice), longest_(longest ? longest : &ownLongest_) {
  // A regular file's size is a good first guess (one byte more shows where it ends); it is only a
  // guess, so the buffer grows when more comes. A pipe starts small: four bytes never take the
  // whole buffer.
  const std::uint64_t hint = input.isRegular() ? input.size() : 0;
  std::size_t first = std::max<std::uint64_t>(hint, kFirstRead) >= chunk_
                          ? chunk_ + 1
                          : static_cast<std::size_t>(std::max<std::uint64_t>(hint, kFirstRead)) + 1;
  reserve(first);
}

ChunkReader::~ChunkReader() = default;

void ChunkReader::release() {
  buffer_.reset();
  pos_ = have_ = 0;
}

const std::string& ChunkReader::path() const {
  return input_.path();
}

void ChunkReader::reserve(std::size_t capacity) {
  // Not value-initialised: the buffer can be hundreds of megabytes, and every byte used is read first.
  if (capacity > buffer_.size())
    buffer_.resize(capacity);
}

void ChunkReader::shrink(std::size_t capacity) {
  try {
    buffer_.resize(capacity);
  } catch (const std::bad_alloc&) {
    // Keeping the larger buffer is no harm.
  }
}

void ChunkReader::readMore(std::size_t n) {
  if (!started_)
    start();
  const std::size_t got = readInput(buffer_.data() + have_, n);
  have_ += got;
  eof_ = got < n;
}

void ChunkReader::start() {
  started_ = true;
  char first[kLongestMark];
  const std::size_t got = input_.read(first, kLongestMark);
  form_ = FormToRead(choice_, {first, got}, markLength_);
  passed_ += markLength_;
  const std::string_view rest(first + markLength_, got - markLength_);
  if (IsUtf16(form_))
    decoder_ = std::make_unique<Utf16Decoder>(input_, form_, rest, markLength_);
  else
    lead_.assign(rest);
}

std::size_t ChunkReader::readInput(char* to, std::size_t n) {
  std::size_t got = 0;
  if (decoder_) {
    got = decoder_->read(to, n);
  } else {
    const std::size_t lead = std::min(n, lead_.size());
    std::memcpy(to, lead_.data(), lead);
    lead_.erase(0, lead);
    got = lead + (lead < n ? input_.read(to + lead, n - lead) : 0);
  }
  if (tally_)
    tally_->add({to, got});
  return got;
}

std::uint64_t ChunkReader::fileBytes(std::string_view text) const {
  return IsUtf16(form_) ? Utf16Length(text) : text.size();
}

void ChunkReader::compact() {
  if (pos_ == 0)
    return;
  std::memmove(buffer_.data(), buffer_.data() + pos_, have_ - pos_);
  have_ -= pos_;
  pos_ = 0;
}

bool ChunkReader::readAgain() {
  if (eof_)
    return false;
  pos_ = 0;
  have_ = 0;
  readMore(buffer_.size());
  return have_ > 0;
}

void ChunkReader::takeLfAfterCr() {
  afterCr_ = false;
  const bool lf = buffer_.data()[pos_] == '\n';
  if (lf) {
    passed_ += fileBytes({buffer_.data() + pos_, 1});
    ++pos_;
  }
  if (firstEndOpen_ && lf)
    lineEnd_ = "\r\n";
  firstEndOpen_ = false;
}

bool ChunkReader::passLeadingLines(int skip, int header, std::vector<std::string>& headers) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  bool lineStarts = true;
  int index = 0;
  for (; index < skip + header;) {
    if (pos_ == have_ && !readAgain())
      break;
    if (afterCr_) {
      takeLfAfterCr();
      continue;
    }
    if (lineStarts && index >= skip)
      headers.emplace_back();
    lineStarts = false;
    std::size_t i = pos_;
    while (i < have_ && bytes[i] > 8 && !isLineEnd(bytes[i]))
      ++i;
    if (index >= skip)
      headers.back().append(buffer_.data() + pos_, i - pos_);
    passed_ += fileBytes({buffer_.data() + pos_, i - pos_});
    pos_ = i;
    if (i == have_)
      continue; // the line goes on in the next read
    if (bytes[i] <= 8)
      return false;
    if (lineEnd_.empty()) {
      lineEnd_.assign(1, static_cast<char>(bytes[i]));
      firstEndOpen_ = bytes[i] == '\r';
    }
    afterCr_ = bytes[i] == '\r';
    passed_ += fileBytes({buffer_.data() + pos_, 1});
    ++pos_;
    ++index;
    lineStarts = true;
  }
  // A last line without its line end counts.
  passedLines_ = index + (lineStarts ? 0 : 1);
  // The last leading line's CR may be followed by its LF.
  if (afterCr_ && (pos_ < have_ || readAgain()))
    takeLfAfterCr();
  afterCr_ = false;
  firstEndOpen_ = false;
  return true;
}

bool ChunkReader::fillUp() {
  compact();
  while (!eof_ && have_ < chunk_ + 1) {
    if (have_ == buffer_.size())
      reserve(std::min(chunk_ + 1, std::max(buffer_.size() * 2, kFirstRead)));
    readMore(std::min(buffer_.size(), chunk_ + 1) - have_);
  }
  return have_ <= chunk_;
}

ChunkReader::Next ChunkReader::next(std::string_view& chunk, std::string_view& lookahead) {
  compact();
  // After a line longer than the chunk, the buffer returns to the chunk size.
  if (buffer_.size() > chunk_ + 1 && have_ <= chunk_ + 1)
    shrink(chunk_ + 1);
  if (!eof_ && have_ < chunk_ + 1) {
    reserve(chunk_ + 1);
    readMore(chunk_ + 1 - have_);
  }
  if (have_ == 0)
    return Next::End;
  std::size_t cut = have_;
  if (!eof_ || have_ > chunk_) {
    cut = FindChunkCut(buffer_.data(), chunk_);
    if (cut == 0) {
      // A line longer than the chunk: read on until it ends, so the file is processed whole. The
      // bytes are checked as they come, so that binary content is refused before it is read whole.
      if (hasBinaryByte(buffer_.data(), chunk_))
        return Next::Binary;
      std::size_t i = chunk_;
      for (;;) {
        // Each read is scanned once, from where the last scan stopped.
        i = FindLineEndOrBinary(buffer_.data(), i, have_);
        if (i < have_ && static_cast<unsigned char>(buffer_.data()[i]) <= 8)
          return Next::Binary;
        // Done at the line's end once the byte after it is known, or at the end of the file.
        if ((i < have_ && (i + 1 < have_ || eof_)) || (i == have_ && eof_))
          break;
        if (i > longest_->length)
          *longest_ = {i, false};
        // Room grows by halves (few copies), but only a chunk more is read at a time: what is in
        // memory is the line and at most a chunk after it.
        if (buffer_.size() - have_ < chunk_ + 1)
          reserve(std::max(buffer_.size() + buffer_.size() / 2, have_ + chunk_ + 1));
        readMore(chunk_ + 1);
      }
      if (i >= longest_->length)
        *longest_ = {i, true};
      cut = i < have_ ? i + 1 : have_;
      // The lines after it fill the rest of the chunk: a run of one long line would begin with it
      // and hold it in memory for the whole merge, beside every other such run.
      if (!eof_ && have_ < cut + chunk_ + 1) {
        reserve(cut + chunk_ + 1);
        readMore(cut + chunk_ + 1 - have_);
      }
      if (eof_ && have_ - cut <= chunk_)
        cut = have_;
      else if (const std::size_t more = FindChunkCut(buffer_.data() + cut - 1, chunk_ + 1); more > 1)
        cut += more - 1;
    }
  }
  chunk = std::string_view(buffer_.data(), cut);
  lookahead = std::string_view(buffer_.data() + cut, cut < have_ ? 1 : 0);
  pos_ = cut;
  return Next::Chunk;
}

} // namespace trellion
