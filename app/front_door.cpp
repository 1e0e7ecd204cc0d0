#include "app/front_door.h"

#include "app/desktop.h"
#include "app/runner.h"
#include "cli/interrupt.h"

#include <string>
#include <vector>

namespace trellion {

int RunProgram(int argc, char** argv, const FrontDoor& door) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLineMode mode = ClassifyArguments(args);
  if (mode != CommandLineMode::Options && door.withWindows && DisplayAvailable())
    return door.withWindows(mode);
  InstallInterruptCleanup();
  switch (mode) {
  case CommandLineMode::Wizard:
    return RunWizard();
  case CommandLineMode::Switches:
    return RunSwitches(args);
  case CommandLineMode::Options:
    break;
  }
  return RunOptions(args);
}

} // namespace trellion
