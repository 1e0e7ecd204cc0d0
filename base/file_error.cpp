/*
 * Builds the one-line messages of file errors. A scratch file of the engine is first renamed by
 * NameInMessages to "temporary file in <dir>", and that name goes into both the exception text and
 * the path field. reason() prefers the explicit reason text, then strerror, then a fixed text.
 */
#include "base/file_error.h"

#include "res/strings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace trellion {

std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::string d = (dir && *dir) ? dir : "/tmp";
  // Trailing slashes are dropped so that a TMPDIR of "/tmp/" still equals the parent "/tmp" that
  // NameInMessages compares against; a lone "/" is kept.
  while (d.size() > 1 && d.back() == '/')
    d.pop_back();
  return d;
}

std::string TemporaryFileIn(const std::string& dir) {
  return FormatString(IDS_TEMPORARY_FILE, dir);
}

std::string NameInMessages(const std::string& path) {
  constexpr std::size_t kNameLength = 8; // "SS" and the six characters mkstemp fills in
  const auto slash = path.rfind('/');
  // For example, "/tmp/SSab12cd" has its slash at 4 and size 13, so 13 - 4 - 1 = 8 characters
  // follow it, beginning with "SS".
  if (slash == std::string::npos || path.size() - slash - 1 != kNameLength ||
      path.compare(slash + 1, 2, "SS") != 0)
    return path;
  for (std::size_t i = slash + 3; i < path.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(path[i])))
      return path;
  const std::string dir = TemporaryDirectory();
  // A slash at position 0 means the file is in the root, so its parent is "/" and not the empty
  // string.
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  return parent == dir ? TemporaryFileIn(dir) : path;
}

static std::string joined(const std::string& path, const std::string& reason) {
  std::string text = path;
  text += ": ";
  text += reason;
  return text;
}

static std::string describe(const std::string& path, int error) {
  return joined(path, error ? std::strerror(error) : "input/output error");
}

// The base message is built before the members, so the name is worked out once for it and once for
// path.
FileError::FileError(std::string p, int e, std::string op)
    : std::runtime_error(describe(NameInMessages(p), e)), path(NameInMessages(p)), error(e),
      operation(std::move(op)) {}

FileError::FileError(std::string p, std::string op, std::string text)
    : std::runtime_error(joined(NameInMessages(p), text)), path(NameInMessages(p)), error(0),
      operation(std::move(op)), reasonText(std::move(text)) {}

std::string FileError::reason() const {
  if (!reasonText.empty())
    return reasonText;
  return error ? std::strerror(error) : "input/output error";
}

std::string FileError::text() const {
  return path + ": " + reason();
}

} // namespace trellion
