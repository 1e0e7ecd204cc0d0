// trellion: the command-line executable. Picks the mode from the arguments and returns its exit
// status; the wizard, and /C /F with a display, run in the desktop program it hands over to.
#include "app/desktop.h"
#include "app/runner.h"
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

// What no part of the run handled: the files in the making go first, as on an interrupt, then
// the failure is reported with status 1 instead of ending the process by std::terminate.
static int unexpectedFailure(const char* what) {
  trellion::RemoveTrackedTemporaryFiles();
  std::fprintf(stderr, "trellion: %s\n", what);
  return 1;
}

static int run(int argc, char** argv) {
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

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return unexpectedFailure(std::string(trellion::LoadString(trellion::IDS_NO_MEMORY)).c_str());
  } catch (const std::exception& e) {
    return unexpectedFailure(e.what());
  } catch (...) {
    return unexpectedFailure(std::strerror(EIO));
  }
}
