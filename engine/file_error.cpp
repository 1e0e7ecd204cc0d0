/*
 * Builds FileError's messages as "path: reason", the reason being a given text, else the system's
 * text for the errno, else "input/output error" when the errno is 0.
 */
#include "engine/file_error.h"

#include <cstring>

namespace trellion {

static std::string joined(const std::string& path, const std::string& reason) {
  std::string text = path;
  text += ": ";
  text += reason;
  return text;
}

static std::string describe(const std::string& path, int error) {
  return joined(path, error ? std::strerror(error) : "input/output error");
}

// The base class is built first, so describe() reads p before the member initialisers move it.
FileError::FileError(std::string p, int e, std::string op)
    : std::runtime_error(describe(p, e)), path(std::move(p)), error(e), operation(std::move(op)) {}

FileError::FileError(std::string p, std::string op, std::string text)
    : std::runtime_error(joined(p, text)), path(std::move(p)), error(0), operation(std::move(op)),
      reasonText(std::move(text)) {}

std::string FileError::reason() const {
  // An empty text falls back to the errno, which is 0 from the text constructor, giving
  // "input/output error".
  if (!reasonText.empty())
    return reasonText;
  return error ? std::strerror(error) : "input/output error";
}

std::string FileError::text() const {
  return path + ": " + reason();
}

} // namespace trellion
