/*
 * Keeps paths back to back in one string, each ended by a NUL that next() scans for.
 */
#include "fileset/path_list.h"

#include <cstring>

namespace trellion {

void PathList::clear() {
  block_.clear();
  block_.shrink_to_fit();
  position_ = 0;
  count_ = 0;
}

void PathList::append(std::string_view path) {
  block_.append(path);
  block_.push_back('\0');
  position_ = block_.size();
  ++count_;
}

std::string PathList::next() {
  if (position_ >= block_.size())
    return {};
  const char* path = block_.data() + position_;
  std::size_t length = std::strlen(path);
  // The +1 steps over the NUL, onto the next path's first byte.
  position_ += length + 1;
  return std::string(path, length);
}

} // namespace trellion
