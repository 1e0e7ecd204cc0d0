#include "engine/sort_job.h"

#include <cerrno>
#include <sys/stat.h>

namespace trellion {

static bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

int CreateOutputDirectories(const std::string& path) {
  std::string failedDirectory;
  int error = 0;
  return CreateOutputDirectories(path, failedDirectory, error);
}

int CreateOutputDirectories(const std::string& path, std::string& failedDirectory, int& error) {
  if (exists(path))
    return 1;
  auto cut = path.rfind('/');
  if (cut == std::string::npos)
    return 1;
  std::string dir = cut == 0 ? "/" : path.substr(0, cut);
  if (exists(dir))
    return 1;
  std::string built;
  std::size_t at = 0;
  while (at <= dir.size()) {
    std::size_t next = dir.find('/', at);
    if (next == std::string::npos)
      next = dir.size();
    built.append(dir, at, next - at);
    if (!built.empty() && built.back() != '/' && !exists(built) && ::mkdir(built.c_str(), 0777) != 0 &&
        errno != EEXIST) {
      error = errno;
      failedDirectory = built;
      return 0;
    }
    if (next < dir.size() || built.empty())
      built += '/';
    at = next + 1;
  }
  return 1;
}

} // namespace trellion
