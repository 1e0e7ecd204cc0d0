// Starting the desktop program from the command-line executable.
//
// `trellion` itself carries no Qt, so a command-line sort starts quickly and stays small. When the
// wizard or a /C /F run with windows is wanted, it replaces itself with the desktop program,
// `trellion-gui`, which takes the same arguments: beside `trellion` in the build tree, in
// libexec/trellion/ of an installed tree.
#pragma once

namespace trellion {

// True when a window can be shown: an X11 or Wayland display, or a platform chosen in
// QT_QPA_PLATFORM (the tests' offscreen platform).
bool DisplayAvailable();

// Replaces the process with the desktop program, passing `argv` on. Returns only when that fails,
// after saying why on standard error; the result is then the exit status 2.
int ExecDesktopProgram(char** argv);

} // namespace trellion
