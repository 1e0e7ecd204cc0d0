/*
 * Turns a list of input files into paths: ReadFileList gathers every byte of a named file or of
 * standard input, and SplitFileList cuts them at each newline or NUL. A failure comes back as one
 * error text with no paths.
 */
#include "app/file_list.h"

#include "res/strings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace trellion {

static std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

FileList SplitFileList(const std::string& name, const std::string& bytes, bool nulSeparated) {
  FileList list;
  const char separator = nulSeparated ? '\0' : '\n';
  // The whole text is checked before splitting, so no entries are returned alongside this error.
  if (!nulSeparated && bytes.find('\0') != std::string::npos) {
    list.error = FormatString(IDS_LIST_HOLDS_NUL, quoted(name));
    return list;
  }
  std::size_t at = 0;
  // `number` counts entries from 1 for the message: "a\nb\n\nc" stops at entry 3. A final
  // separator leaves `at` equal to the size, so it adds no empty entry.
  for (long long number = 1; at < bytes.size(); ++number) {
    std::size_t end = bytes.find(separator, at);
    if (end == std::string::npos)
      end = bytes.size();
    if (end == at) {
      list.error = FormatString(nulSeparated ? IDS_LIST_EMPTY_ENTRY : IDS_LIST_EMPTY_LINE, quoted(name));
      // The formatted text gets only the list's name; its "%d" is then replaced here by the entry
      // number.
      std::size_t mark = list.error.find("%d");
      if (mark != std::string::npos)
        list.error.replace(mark, 2, std::to_string(number));
      list.paths.clear();
      return list;
    }
    list.paths.emplace_back(bytes, at, end - at);
    at = end + 1;
  }
  return list;
}

FileList ReadFileList(const std::string& name, bool nulSeparated, std::istream& in) {
  std::string bytes;
  if (name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // A directory opens as a stream that reads nothing: it would pass for an empty list.
    struct stat st {};
    bool directory = ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::ifstream file;
    // errno is cleared first so a failed open reports its own cause, not an earlier one.
    errno = 0;
    if (!directory)
      file.open(name, std::ios::binary);
    if (!file.is_open()) {
      FileList failed;
      int cause = directory ? EISDIR : errno;
      failed.error = FormatString(IDS_CANNOT_READ_LIST, quoted(name)) + ": " + std::strerror(cause);
      return failed;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The name "-" is shown to the user as "standard input".
  return SplitFileList(name == "-" ? "standard input" : name, bytes, nulSeparated);
}

} // namespace trellion
