// Counting the lines of text as it passes, for a run's report: CR LF, CR and LF each end a line,
// also when a CR and its LF arrive in different pieces, and a last line without a line end counts.
#pragma once

#include <cstdint>
#include <string_view>

namespace trellion {

class LineTally {
public:
  // Counts the line ends of the next piece of text.
  void add(std::string_view text);
  // The lines seen so far, a last one without its line end included.
  std::uint64_t lines() const { return ends_ + (open_ ? 1 : 0); }

  // Bytes written, counted by whoever writes them (in the form they take on disk).
  std::uint64_t bytes = 0;

private:
  std::uint64_t ends_ = 0;
  bool afterCr_ = false; // the text so far ends in CR: an LF that follows ends no further line
  bool open_ = false;    // the text so far ends inside a line
};

} // namespace trellion
