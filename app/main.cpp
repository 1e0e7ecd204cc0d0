// trellion: the command-line executable. Picks the mode from the arguments and returns its exit
// status; the wizard, and /C /F with a display, run in the desktop program it hands over to.
#include "app/desktop.h"
#include "app/runner.h"
#include "cli/interrupt.h"
#include "res/translations.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  trellion::LoadTranslations();
  std::vector<std::string> args(argv + 1, argv + argc);
  switch (trellion::ClassifyArguments(args)) {
  case trellion::CommandLineMode::Wizard:
    if (trellion::DisplayAvailable())
      return trellion::ExecDesktopProgram(argv);
    return trellion::RunWizard();
  case trellion::CommandLineMode::Switches:
    if (trellion::DisplayAvailable())
      return trellion::ExecDesktopProgram(argv);
    trellion::InstallInterruptCleanup();
    return trellion::RunSwitches(args);
  case trellion::CommandLineMode::Options:
    break;
  }
  trellion::InstallInterruptCleanup();
  return trellion::RunOptions(args);
}
