// The desktop program's entry points, called by main() when a display is there.
//
// Without arguments the wizard opens. With the /C and /F switches the script is loaded and its
// job runs at once with the progress window and message boxes, without showing a page; when the
// script cannot be loaded (the user is told why) or no file specification results, the wizard
// opens instead, holding the /F value and whatever the script load stored. Neither a command-line
// run nor a cancelled wizard writes the settings.
#pragma once

#include "engine/parallel.h"

#include <string>

namespace trellion {

class CSortSheet;

// What the command line asked for.
struct StartRequest {
  bool commandLine = false; // /C or /F was given
  std::string scriptPath;   // the value of /C
  std::string fileSpec;     // the value of /F
  std::string error;        // a command line that could not be read: shown, then the wizard opens
  RunThreads threads;       // the threads the wizard's runs are asked to use (TRELLION_PARALLEL)
  // Ending signals taken on the main thread: a descriptor that becomes readable when one is
  // pending (-1: none), and what the event loop calls with it then.
  int signalDescriptor = -1;
  void (*signalPending)(int descriptor) = nullptr;
};

// Runs the program: the command-line job or the wizard. Returns the exit status: that of the run
// (0 every file written, 1 otherwise, 2 nothing matched the command line's files), 0 when the
// wizard was cancelled.
int RunWizardApp(int argc, char** argv, const StartRequest& request = {});

// The command-line run on a sheet that is not shown. Returns true when the run took place (or
// could not, because no file matched), with the exit status in `status`; false when the wizard
// must open instead.
bool RunCommandLineJob(CSortSheet& sheet, const StartRequest& request, int& status);

} // namespace trellion
