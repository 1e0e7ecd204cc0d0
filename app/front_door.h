// The one way in of both programs: the arguments pick the mode (the wizard, the /C /F switches, or
// the GNU-style options), and the mode runs. The programs differ only in how they show windows.
#pragma once

#include "app/options.h"
#include "engine/parallel.h"

#include <functional>

namespace trellion {

struct FrontDoor {
  // Runs the wizard, or the /C /F job of the arguments, with windows (`mode` says which); called
  // only when a display is available. Empty for a program that shows none: both modes then run on
  // the console.
  std::function<int(CommandLineMode mode)> withWindows;
  // The threads a run of the /C /F switches is asked to use (the desktop program's
  // TRELLION_PARALLEL); the options' runs take --parallel.
  RunThreads threads;
};

// Loads the translations, picks the mode of `argv` (argc entries, the program's name first) and runs it.
// Returns the exit status (base/exit_status.h); a failure that nothing below handled (out of memory, say)
// removes the files in the making and is reported with status 1.
int RunProgram(int argc, char** argv, const FrontDoor& door);

} // namespace trellion
