#include "engine/file_error.h"

#include <cstring>

namespace trellion {

static std::string describe(const std::string& path, int error) {
  return path + ": " + (error ? std::strerror(error) : "input/output error");
}

FileError::FileError(std::string p, int e, std::string op)
    : std::runtime_error(describe(p, e)), path(std::move(p)), error(e), operation(std::move(op)) {}

std::string FileError::reason() const {
  return error ? std::strerror(error) : "input/output error";
}

std::string FileError::text() const {
  return path + ": " + reason();
}

} // namespace trellion
