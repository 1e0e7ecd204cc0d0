// trellion: the one executable. Picks the mode from the arguments and returns its exit status.
#include "app/runner.h"
#include "cli/interrupt.h"
#include "wizard/gui_app.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  trellion::InstallInterruptCleanup();
  switch (trellion::ClassifyArguments(args)) {
  case trellion::CommandLineMode::Wizard:
    if (!trellion::DisplayAvailable())
      return trellion::RunWizard();
    return trellion::RunWizardApp(argc, argv);
  case trellion::CommandLineMode::Switches:
    return trellion::RunSwitches(args);
  case trellion::CommandLineMode::Options:
    break;
  }
  return trellion::RunOptions(args);
}
