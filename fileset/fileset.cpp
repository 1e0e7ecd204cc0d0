#include "fileset/fileset.h"

#include "base/host.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace trellion {

namespace {

// What a directory entry is, as far as the walk cares.
enum class Kind { File, Directory, Other };

// One entry of a directory being listed; its name lies in the listing's name block.
struct Entry {
  std::size_t offset;
  std::size_t length;
  unsigned char type; // d_type
};

// The directory walk of one find(). Each directory is reached through a descriptor opened
// relative to its parent's, so no path length limit applies to the walk.
class Walk {
public:
  Walk(MaskList& masks, PathList& files, std::uint64_t& totalSize, Host* host, bool recurse, std::string root)
      : masks_(masks), files_(files), totalSize_(totalSize), host_(host), recurse_(recurse),
        path_(std::move(root)), rootLength_(path_.size()) {}

  // Runs the walk; a subdirectory that is one of `excluded` (when it exists) is never entered.
  void run(const std::vector<std::string>& excluded) {
    struct stat st {};
    for (const std::string& directory : excluded)
      if (!directory.empty() && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        excluded_.insert({st.st_dev, st.st_ino});
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      return;
    // The root itself is walked even when it is the excluded directory (outputs written in place).
    if (::fstat(fd, &st) == 0)
      visited_.insert({st.st_dev, st.st_ino});
    walkDirectory(fd);
  }

  // True when the user cancelled the walk before its end.
  bool stopped() const { return stopped_; }

private:
  void visit(int fd);
  void walkDirectory(int fd);
  bool list(int fd, std::string& names, std::vector<Entry>& entries);
  Kind classify(int fd, const char* name, unsigned char type, struct stat& st, bool& statted) const;
  void takeFile(int fd, const char* name, std::string_view nameView, struct stat& st, bool statted);

  MaskList& masks_;
  PathList& files_;
  std::uint64_t& totalSize_;
  Host* host_;
  bool recurse_;
  std::string path_; // the root followed by the directory being listed, ending in '/'
  std::size_t rootLength_;
  std::set<std::pair<dev_t, ino_t>> visited_;  // directories walked, so links cannot loop
  std::set<std::pair<dev_t, ino_t>> excluded_; // directories never entered
  bool stopped_ = false;                       // the user cancelled: the walk ends
};

// Reads the entries of the directory open on `fd` ("." and ".." left out), sorted by name in
// byte order. False when the directory cannot be listed.
bool Walk::list(int fd, std::string& names, std::vector<Entry>& entries) {
  int listFd = ::dup(fd);
  if (listFd < 0)
    return false;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    const int e = errno;
    ::close(listFd);
    // Without memory for the listing the walk cannot go on: not a directory to pass over.
    if (e == ENOMEM)
      throw std::bad_alloc();
    return false;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..")
      continue;
    entries.push_back({names.size(), name.size(), e->d_type});
    names.append(name.data(), name.size() + 1); // with its NUL, for the *at() calls
  }
  ::closedir(dir);
  auto nameOf = [&names](const Entry& e) { return std::string_view(names.data() + e.offset, e.length); };
  std::sort(entries.begin(), entries.end(),
            [&nameOf](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
  return true;
}

// Sorts an entry out from its d_type where that is enough, else from stat() (which follows a
// symbolic link; a dangling one is Other). Fills `st` when it had to look.
Kind Walk::classify(int fd, const char* name, unsigned char type, struct stat& st, bool& statted) const {
  statted = false;
  if (type == DT_REG)
    return Kind::File;
  if (type == DT_DIR)
    return Kind::Directory;
  if (type != DT_LNK && type != DT_UNKNOWN)
    return Kind::Other; // devices, pipes, sockets: never input files
  if (::fstatat(fd, name, &st, 0) != 0)
    return Kind::Other;
  statted = true;
  if (S_ISREG(st.st_mode))
    return Kind::File;
  return S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Other;
}

void Walk::takeFile(int fd, const char* name, std::string_view nameView, struct stat& st, bool statted) {
  std::string_view directory = std::string_view(path_).substr(rootLength_ - 1);
  if (!SelectFile(masks_, directory, nameView))
    return;
  if (!statted && (::fstatat(fd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
    return; // gone or replaced since it was listed
  totalSize_ += static_cast<std::uint64_t>(st.st_size);
  std::size_t directoryLength = path_.size();
  path_.append(nameView);
  files_.append(path_);
  path_.resize(directoryLength);
}

// Walks the directory open on `fd` (which it closes) unless it was walked already or is excluded.
void Walk::visit(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || excluded_.count({st.st_dev, st.st_ino}) != 0 ||
      !visited_.insert({st.st_dev, st.st_ino}).second) {
    ::close(fd);
    return;
  }
  walkDirectory(fd);
}

// Lists the directory open on `fd` (which it closes): its own files first, then, when
// recursing, each subdirectory in name order, depth first.
void Walk::walkDirectory(int fd) {
  struct stat st {};
  std::string names;
  std::vector<Entry> entries;
  if (!list(fd, names, entries)) {
    ::close(fd);
    return;
  }
  std::vector<const Entry*> subdirectories;
  for (const Entry& entry : entries) {
    if (host_) {
      host_->pump();
      if (host_->cancelRequested())
        stopped_ = true;
    }
    if (stopped_)
      break;
    const char* name = names.data() + entry.offset;
    std::string_view nameView(name, entry.length);
    bool statted = false;
    switch (classify(fd, name, entry.type, st, statted)) {
    case Kind::File:
      takeFile(fd, name, nameView, st, statted);
      break;
    case Kind::Directory:
      // Also keeps out "." and "..", and the dot directories of version control and caches.
      if (recurse_ && name[0] != '.')
        subdirectories.push_back(&entry);
      break;
    case Kind::Other:
      break;
    }
  }
  std::size_t directoryLength = path_.size();
  for (const Entry* entry : subdirectories) {
    if (stopped_)
      break;
    const char* name = names.data() + entry->offset;
    int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (child < 0)
      continue;
    path_.append(name, entry->length);
    path_ += '/';
    visit(child);
    path_.resize(directoryLength);
  }
  ::close(fd);
}

} // namespace

FileSet::FileSet() = default;
FileSet::~FileSet() = default;
FileSet::FileSet(FileSet&&) noexcept = default;
FileSet& FileSet::operator=(FileSet&&) noexcept = default;

int FileSet::find(const std::string& directory, const std::string& maskText, bool recurse, Host* host) {
  files_.clear();
  totalSize_ = 0;
  masks_ = CompileMaskList(maskText);
  bool anyInclude = std::any_of(masks_.begin(), masks_.end(), [](const auto& m) { return m->include(); });
  if (anyInclude) {
    std::string root = directory.empty() ? std::string("./") : directory;
    if (root.back() != '/')
      root += '/';
    std::vector<std::string> excluded = alsoExcluded_;
    excluded.push_back(excluded_);
    Walk walk(masks_, files_, totalSize_, host, recurse, std::move(root));
    walk.run(excluded);
    // A half-listed set must never be taken for the whole.
    if (walk.stopped()) {
      files_.clear();
      totalSize_ = 0;
    }
  }
  files_.shrink();
  return files_.count();
}

void FileSet::add(std::string_view path, std::uint64_t size) {
  files_.append(path);
  totalSize_ += size;
}

void FileSet::remove(const std::vector<std::string>& paths, std::uint64_t bytes) {
  PathList kept;
  files_.rewind();
  for (std::string path = files_.next(); !path.empty(); path = files_.next()) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      kept.append(path);
  }
  files_ = std::move(kept);
  files_.rewind();
  totalSize_ -= std::min(bytes, totalSize_);
}

void FileSet::rewind() {
  files_.rewind();
}

std::string FileSet::nextFile() {
  return files_.next();
}

void FileSet::clear() {
  masks_.clear();
  files_.clear();
  totalSize_ = 0;
}

std::uint64_t FileSet::totalSize() const {
  return totalSize_;
}

int FileSet::fileCount() const {
  return files_.count();
}

} // namespace trellion
