// The desktop program's entry points, called by main() when a display is there.
#pragma once

#include <string>
#include <vector>

namespace trellion {

// True when a window can be shown: an X11 or Wayland display, or a platform chosen in
// QT_QPA_PLATFORM (the tests' offscreen platform).
bool DisplayAvailable();

// Opens the wizard and returns the program's exit status when it closes.
int RunWizardApp(int argc, char** argv);

} // namespace trellion
