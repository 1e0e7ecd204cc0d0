// The error of a file operation: which file, which operation, and the OS error number.
//
// Thrown by the core's file helpers and caught at the step boundaries, where it is handed to
// Host::fileError. The message names the file and the reason as strerror gives it.
#pragma once

#include <stdexcept>
#include <string>

namespace trellion {

// The directory for scratch files: TMPDIR when set and not empty, otherwise /tmp.
std::string TemporaryDirectory();

// "temporary file in <dir>": how a scratch file in `dir` is named in messages.
std::string TemporaryFileIn(const std::string& dir);

// How `path` is named in messages. A scratch file of the engine ("SS" and six letters or digits,
// directly in the temporary directory) is named by where it is: its own name means nothing to the
// user. Any other path is named as it is.
std::string NameInMessages(const std::string& path);

struct FileError : std::runtime_error {
  // `path` is named as NameInMessages says.
  FileError(std::string path, int error, std::string operation = {});
  // A failure that no OS error describes ("not a regular file"): `reasonText` is the reason.
  FileError(std::string path, std::string operation, std::string reasonText);

  std::string path;       // the file the operation was about, as messages name it
  int error;              // errno value (0 when the failure has no OS error, e.g. a short write)
  std::string operation;  // "open", "read", "write", "rename", ... (may be empty)
  std::string reasonText; // the reason when no OS error gives it; empty otherwise

  // reasonText when set, else "<reason>" from strerror, or a fixed text when error is 0.
  std::string reason() const;
  // The standard one-line message: "<path>: <reason>".
  std::string text() const;
};

} // namespace trellion
