// Lists of input files (--files-from): one path per line, or separated by NUL bytes (-0), as
// `find -print` and `find -print0` write them. Every entry is exactly the file it names, never a
// mask.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace trellion {

struct FileList {
  std::vector<std::string> paths; // the entries in list order
  std::string error;              // a usage error naming the list (without "trellion: "); empty when fine
  bool ok() const { return error.empty(); }
};

// Reads the list `name` ("-": standard input, `in`). Newline-separated, a final line end is
// optional and a list holding a NUL byte is refused (it wants -0); NUL-separated, so is a final
// NUL. An empty entry is refused, naming its line (or entry) number.
FileList ReadFileList(const std::string& name, bool nulSeparated, std::istream& in);

// The same for bytes already read from the list `name`.
FileList SplitFileList(const std::string& name, const std::string& bytes, bool nulSeparated);

} // namespace trellion
