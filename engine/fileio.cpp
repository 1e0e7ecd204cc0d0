#include "engine/fileio.h"

#include "base/file_error.h"
#include "engine/quiet_thread.h"
#include "engine/temp_registry.h"
#include "res/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

// ---- InputFile ----

InputFile::InputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw FileError(path_, errno, "open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    int e = errno;
    ::close(fd_);
    throw FileError(path_, e, "stat");
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd_);
    throw FileError(path_, EISDIR, "open");
  }
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
}

InputFile::InputFile(int fd, std::string name, bool owned) : path_(std::move(name)), fd_(fd), owned_(owned) {
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    regular_ = true;
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0 && owned_)
    ::close(fd_);
}

std::size_t InputFile::read(char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd_, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR)
        continue;
      throw FileError(path_, errno, "read");
    }
    if (r == 0)
      break;
    got += static_cast<std::size_t>(r);
  }
  bytesRead_ += got;
  return got;
}

// ---- OutputFile ----

OutputFile::OutputFile(int fd, std::string name, bool owned, std::size_t bufferSize)
    : fd_(fd), owned_(owned), capacity_(bufferSize) {
  // An owned descriptor is closed however the construction ends: no destructor runs after a throw.
  try {
    name_ = std::move(name);
    if (bufferSize)
      buffer_.reset(new char[bufferSize]);
  } catch (...) {
    if (owned_)
      ::close(fd_);
    throw;
  }
}

OutputFile::OutputFile(std::string& memory, std::string name, std::size_t limit)
    : memory_(&memory), memoryLimit_(limit), name_(std::move(name)), buffer_(new char[16 << 10]),
      capacity_(16 << 10) {}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && owned_)
    ::close(fd_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_), memory_(other.memory_), memoryLimit_(other.memoryLimit_), owned_(other.owned_),
      name_(std::move(other.name_)), buffer_(std::move(other.buffer_)), capacity_(other.capacity_),
      used_(other.used_), writeBackEvery_(other.writeBackEvery_), written_(other.written_),
      writeBackFrom_(other.writeBackFrom_) {
  other.fd_ = -1;
  other.memory_ = nullptr;
  other.capacity_ = 0;
  other.used_ = 0;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0 && owned_)
      ::close(fd_);
    fd_ = other.fd_;
    memory_ = other.memory_;
    memoryLimit_ = other.memoryLimit_;
    owned_ = other.owned_;
    name_ = std::move(other.name_);
    buffer_ = std::move(other.buffer_);
    capacity_ = other.capacity_;
    used_ = other.used_;
    writeBackEvery_ = other.writeBackEvery_;
    written_ = other.written_;
    writeBackFrom_ = other.writeBackFrom_;
    other.fd_ = -1;
    other.memory_ = nullptr;
    other.capacity_ = 0;
    other.used_ = 0;
  }
  return *this;
}

static void writeAll(int fd, const char* data, std::size_t n, const std::string& name) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR)
        continue;
      throw FileError(name, errno, "write");
    }
    if (w == 0)
      throw FileError(name, ENOSPC, "write");
    data += w;
    n -= static_cast<std::size_t>(w);
  }
}

void OutputFile::put(const char* data, std::size_t n) {
  if (memory_) {
    if (n > memoryLimit_ - std::min(memoryLimit_, memory_->size()))
      throw OutputOverLimit{};
    memory_->append(data, n);
    return;
  }
  writeAll(fd_, data, n, name_);
  wrote(n);
}

void OutputFile::write(std::string_view bytes) {
  if (bytes.empty())
    return; // the buffer may be null: nothing to copy
  if (tally_)
    tally_->bytes += bytes.size();
  if (used_ + bytes.size() > capacity_) {
    flush();
    if (bytes.size() >= capacity_) {
      put(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputFile::flush() {
  if (used_ == 0)
    return;
  std::size_t n = used_;
  used_ = 0; // a failed write is reported once; the data is not written twice
  put(buffer_.get(), n);
}

void OutputFile::wrote(std::size_t n) {
  written_ += n;
  if (writeBackEvery_ == 0 || written_ - writeBackFrom_ < writeBackEvery_)
    return;
  ::sync_file_range(fd_, static_cast<off_t>(writeBackFrom_), static_cast<off_t>(written_ - writeBackFrom_),
                    SYNC_FILE_RANGE_WRITE);
  writeBackFrom_ = written_;
}

int OutputFile::closeDescriptor() noexcept {
  if (fd_ < 0 || !owned_)
    return 0;
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

void OutputFile::close(bool sync) {
  if (memory_) {
    flush();
    memory_ = nullptr;
    return;
  }
  if (fd_ < 0)
    return;
  try {
    flush();
    if (sync && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      throw FileError(name_, errno, "fsync");
  } catch (...) {
    if (owned_)
      ::close(fd_);
    fd_ = -1;
    throw;
  }
  int fd = fd_;
  fd_ = -1;
  if (owned_ && ::close(fd) != 0 && errno != EINTR)
    throw FileError(name_, errno, "close");
}

// ---- ReplacingOutput ----

static std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

static mode_t currentUmask() {
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The file a symbolic link leads to, so that a new version replaces that file and the link stays;
// the path itself for anything else (a dangling link is replaced as it is).
static std::string throughLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real)
    return path;
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Only a regular file is ever replaced: a device, a pipe or a directory at the target is left
// as it is and the target refused.
static void refuseSpecialFile(const std::string& destination, const std::string& target) {
  struct stat st {};
  if (::lstat(destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    throw FileError(target, "rename", std::string(LoadString(IDS_NOT_REGULAR_OUTPUT)));
}

ReplacingOutput::ReplacingOutput(std::string target, std::size_t bufferSize)
    : target_(std::move(target)), destination_(throughLinks(target_)) {
  refuseSpecialFile(destination_, target_);
  auto slash = destination_.rfind('/');
  std::string dir = slash == std::string::npos ? "" : destination_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
  // Within the name limit whatever the target's name: a long name is shortened (its bytes cut).
  constexpr std::string_view kSuffix = ".trellion-XXXXXX";
  constexpr std::size_t kLongestName = 255; // NAME_MAX of the common Linux file systems
  base = base.substr(0, std::min(base.size(), kLongestName - 1 - kSuffix.size()));
  temp_ = dir + "." + base + std::string(kSuffix);
  std::string name = target_; // copied before the file exists: nothing but its buffer can fail later
  // Signals wait from the file's creation until it is tracked: an interrupt between the two would
  // leave it behind (the handler removes only tracked files).
  SignalsBlocked held;
  int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    temp_.clear();
    throw FileError(target_, e, "create");
  }
  if (!TrackTemporaryFile(temp_.c_str())) {
    // Untracked, it would outlive an interrupt: it is not used.
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    throw FileError(target_, ENOMEM, "create");
  }
  try {
    file_ = OutputFile(fd, std::move(name), true, bufferSize);
  } catch (...) {
    // Its buffer could not be had: the file (already closed) goes now, as no destructor will run.
    ::unlink(temp_.c_str());
    UntrackTemporaryFile(temp_.c_str());
    temp_.clear();
    throw;
  }
  // The file is synced when committed: its disk writes start early instead of all at that point.
  file_.startWritesEvery(8 << 20);
}

ReplacingOutput::~ReplacingOutput() {
  try {
    discard();
  } catch (...) {
  }
}

void ReplacingOutput::discard() {
  if (done_ || temp_.empty())
    return;
  done_ = true;
  try {
    file_.close(false);
  } catch (...) {
  }
  ::unlink(temp_.c_str());
  UntrackTemporaryFile(temp_.c_str());
}

void ReplacingOutput::finishBytes() {
  if (done_)
    throw FileError(target_, EINVAL, "rename");
  if (bytesFinished_)
    return;
  struct stat st {};
  bool replaces = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  mode_t mode = replaces ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  file_.flush();
  if (::fchmod(file_.fd(), mode) != 0)
    throw FileError(target_, errno, "chmod");
  bytesFinished_ = true;
}

int ReplacingOutput::syncWritten() noexcept {
  if (::fsync(file_.fd()) != 0 && errno != EINVAL && errno != EROFS)
    syncError_ = errno;
  else
    syncError_ = 0;
  // Closed at once: a file waiting for its commit holds no descriptor.
  if (int e = file_.closeDescriptor(); e != 0 && syncError_ == 0)
    syncError_ = e;
  return syncError_;
}

void ReplacingOutput::finishWriting() {
  if (done_)
    throw FileError(target_, EINVAL, "rename");
  if (written_)
    return;
  finishBytes();
  if (syncError_ > 0) {
    try {
      file_.close(false);
    } catch (const FileError&) {
    }
    throw FileError(target_, syncError_, "fsync");
  }
  file_.close(syncError_ != 0);
  written_ = true;
}

std::string ReplacingOutput::directory() const {
  return directoryOf(destination_);
}

void ReplacingOutput::commit(bool syncFolder) {
  finishWriting();
  refuseSpecialFile(destination_, target_);
  if (::rename(temp_.c_str(), destination_.c_str()) != 0)
    throw FileError(target_, errno, "rename");
  UntrackTemporaryFile(temp_.c_str());
  done_ = true;
  if (syncFolder)
    syncDirectory();
}

// Moves `from` to `to` unless `to` exists: 0, or errno (EEXIST when it exists).
static int renameNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return errno;
  // A file system without the flag: a hard link fails just as atomically on an existing name.
  if (::link(from, to) != 0)
    return errno;
  ::unlink(from);
  return 0;
}

bool ReplacingOutput::commitIfAbsent(bool syncFolder) {
  finishWriting();
  if (int e = renameNoReplace(temp_.c_str(), destination_.c_str()); e != 0) {
    if (e == EEXIST)
      return false;
    throw FileError(target_, e, "rename");
  }
  UntrackTemporaryFile(temp_.c_str());
  done_ = true;
  if (syncFolder)
    syncDirectory();
  return true;
}

void ReplacingOutput::syncDirectory() {
  // A failed sync is reported, though the new file is already in place.
  if (int e = SyncDirectory(directoryOf(destination_)); e != 0)
    throw FileError(target_, e, "fsync");
}

int SyncDirectory(const std::string& directory) {
  // The rename is only durable once the directory is synced. A directory we may not open cannot be
  // synced by us at all; a file system that cannot sync directories has nothing to report.
  int dirfd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0)
    return 0;
  int synced = ::fsync(dirfd);
  int e = errno;
  ::close(dirfd);
  return synced != 0 && e != EINVAL && e != EROFS ? e : 0;
}

// ---- TempFile ----

TempFile::TempFile() {
  std::string dir = TemporaryDirectory();
  path_ = dir + (dir == "/" ? "" : "/") + "SSXXXXXX";
  // Signals wait from the file's creation until it is tracked: an interrupt between the two would
  // leave it behind (the handler removes only tracked files).
  SignalsBlocked held;
  int fd = ::mkostemp(path_.data(), O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    path_.clear();
    throw FileError(TemporaryFileIn(dir), e, "create");
  }
  ::close(fd);
  if (!TrackTemporaryFile(path_.c_str())) {
    // Untracked, it would outlive an interrupt: it is not used.
    ::unlink(path_.c_str());
    path_.clear();
    throw FileError(TemporaryFileIn(dir), ENOMEM, "create");
  }
}

TempFile::~TempFile() {
  remove();
}

TempFile::TempFile(TempFile&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void TempFile::remove() {
  if (!path_.empty()) {
    ::unlink(path_.c_str());
    UntrackTemporaryFile(path_.c_str());
  }
  path_.clear();
}

// ---- LineReader ----

LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : file_(path), blockSize_(blockSize < 4096 ? 4096 : blockSize) {
  buffer_.resize(blockSize_);
}

// Moves the unread tail to the front and reads more; grows the buffer when a line fills it, and
// gives the room back once the long line is passed (a merge holds one reader per run).
bool LineReader::fill() {
  if (eof_)
    return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() > blockSize_ && end_ <= blockSize_)
    shrink();
  if (end_ == buffer_.size())
    buffer_.resize(buffer_.size() + buffer_.size() / 2); // by halves: few moves, little room unused
  // A block at a time, also into a grown buffer: after a long line, at most a block is left in it.
  std::size_t got = file_.read(buffer_.data() + end_, std::min(blockSize_, buffer_.size() - end_));
  if (got == 0)
    eof_ = true;
  end_ += got;
  return got > 0;
}

void LineReader::shrink() {
  try {
    buffer_.resize(blockSize_);
  } catch (const std::bad_alloc&) {
    // Keeping the larger buffer is no harm.
  }
}

bool LineReader::next(std::string_view& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - scanned));
    if (lf) {
      std::size_t at = static_cast<std::size_t>(lf - buffer_.data());
      line = std::string_view(buffer_.data() + begin_, at - begin_);
      consumed_ += at + 1 - begin_;
      begin_ = at + 1;
      return true;
    }
    std::size_t pending = end_ - begin_;
    if (!fill()) {
      if (end_ == begin_)
        return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      consumed_ += end_ - begin_;
      begin_ = end_;
      return true;
    }
    scanned = begin_ + pending;
  }
}

} // namespace trellion
