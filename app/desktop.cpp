/*
 * Tells whether a window can be shown from three environment variables, and replaces the process
 * with the desktop program, looked for beside the running executable first and then at
 * TRELLION_GUI_FROM_BIN taken from that folder.
 */
#include "app/desktop.h"

#include "base/exit_status.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#ifndef TRELLION_GUI_FROM_BIN
#define TRELLION_GUI_FROM_BIN "../libexec/trellion/trellion-gui"
#endif

namespace trellion {

static bool hasValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool DisplayAvailable() {
  return hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
}

// The folder of the running executable, from the kernel rather than argv[0], which a caller sets.
static std::string executableDirectory() {
  std::string path(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // A result that fills the buffer may be cut short, so it counts as failure; the empty folder
  // then makes both candidates relative to the current directory.
  if (length <= 0 || static_cast<size_t>(length) >= path.size())
    return {};
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

int ExecDesktopProgram(char** argv) {
  std::string directory = executableDirectory();
  std::string candidates[] = {directory + "trellion-gui", directory + TRELLION_GUI_FROM_BIN};
  int firstError = 0;
  for (const std::string& candidate : candidates) {
    ::execv(candidate.c_str(), argv);
    // The second candidate's error is reported unless it is ENOENT, then the first's: EACCES
    // beside the executable and ENOENT in libexec reports EACCES.
    if (firstError == 0 || errno != ENOENT)
      firstError = errno;
  }
  std::cerr << "trellion: cannot start the desktop program " << candidates[1] << ": "
            << std::strerror(firstError) << '\n';
  return kExitUsage;
}

} // namespace trellion
