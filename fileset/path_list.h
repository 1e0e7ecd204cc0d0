// The list of selected paths: one memory block of NUL-terminated paths back to back, so that a
// list of many files costs little more than the bytes of its paths.
//
// The list keeps one read position: append() adds a path at the end and leaves the position
// there, rewind() sets it back to the first path, and next() reads the path at it and moves it
// on. Reading past the last path gives an empty text (no path is empty).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trellion {

class PathList {
public:
  // Empties the list and sets the position to its start.
  void clear();
  // Adds `path` (which holds no NUL) at the end and moves the position there.
  void append(std::string_view path);
  // Sets the position to the first path.
  void rewind() { position_ = 0; }
  // The path at the position, which moves past it; empty after the last path.
  std::string next();
  // Number of paths.
  int count() const { return count_; }
  // Bytes held by the paths and their terminators.
  std::size_t bytes() const { return block_.size(); }
  // Frees spare capacity once the list is complete.
  void shrink() { block_.shrink_to_fit(); }

private:
  std::string block_; // paths, each followed by a NUL
  std::size_t position_ = 0;
  int count_ = 0;
};

} // namespace trellion
