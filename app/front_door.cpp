#include "app/front_door.h"

#include "app/desktop.h"
#include "app/runner.h"
#include "base/exit_status.h"
#include "cli/interrupt.h"
#include "engine/temp_registry.h"
#include "res/strings.h"
#include "res/translations.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace trellion {

// What no part of the run handled: the files in the making go first, as on an interrupt, then the
// failure is reported with status 1 instead of ending the process by std::terminate. (A run in the
// window reports its own failures in a message box.)
static int unexpectedFailure(const char* what) {
  RemoveTrackedTemporaryFiles();
  std::fprintf(stderr, "trellion: %s\n", what);
  return kExitNotWritten;
}

static int runMode(int argc, char** argv, const FrontDoor& door) {
  LoadTranslations();
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLineMode mode = ClassifyArguments(args);
  if (mode != CommandLineMode::Options && door.withWindows && DisplayAvailable())
    return door.withWindows(mode);
  InstallInterruptCleanup();
  switch (mode) {
  case CommandLineMode::Wizard:
    return RunWizard();
  case CommandLineMode::Switches:
    return RunSwitches(args, door.threads);
  case CommandLineMode::Options:
    break;
  }
  return RunOptions(args);
}

int RunProgram(int argc, char** argv, const FrontDoor& door) {
  try {
    return runMode(argc, argv, door);
  } catch (const std::bad_alloc&) {
    return unexpectedFailure(std::string(LoadString(IDS_NO_MEMORY)).c_str());
  } catch (const std::exception& e) {
    return unexpectedFailure(e.what());
  } catch (...) {
    return unexpectedFailure(std::strerror(EIO));
  }
}

} // namespace trellion
