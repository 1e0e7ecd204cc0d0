#include "engine/output_dirs.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trellion {

static bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

static bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when something other than a directory (or a link to one) is at `path`.
static bool isOtherThanDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<FileError> CreateOutputDirectories(const std::string& path, std::vector<std::string>* made) {
  if (exists(path))
    return std::nullopt;
  auto cut = path.rfind('/');
  if (cut == std::string::npos)
    return std::nullopt;
  std::string dir = cut == 0 ? "/" : path.substr(0, cut);
  if (isDirectory(dir))
    return std::nullopt;
  std::string built;
  std::size_t at = 0;
  while (at <= dir.size()) {
    std::size_t next = dir.find('/', at);
    if (next == std::string::npos)
      next = dir.size();
    built.append(dir, at, next - at);
    // A file where a folder of the path should be: the message names it, not the output below it.
    if (!built.empty() && built.back() != '/' && isOtherThanDirectory(built))
      return FileError(built, ENOTDIR, "mkdir");
    if (!built.empty() && built.back() != '/' && !exists(built)) {
      if (::mkdir(built.c_str(), 0777) == 0) {
        if (made)
          made->push_back(built);
      } else if (errno != EEXIST) {
        return FileError(built, errno, "mkdir");
      }
    }
    if (next < dir.size() || built.empty())
      built += '/';
    at = next + 1;
  }
  return std::nullopt;
}

void RemoveMadeDirectories(const std::vector<std::string>& made) {
  // rmdir() leaves any directory that holds something (an output, or a file put there meanwhile)
  // as it is.
  for (auto dir = made.rbegin(); dir != made.rend(); ++dir)
    ::rmdir(dir->c_str());
}

} // namespace trellion
