// trellion-gui: the desktop program that `trellion` hands over to for the wizard and for /C /F with
// a display. It takes the same arguments and falls back to the console where there is no display.
#include "app/command_line_args.h"
#include "app/desktop.h"
#include "app/options.h"
#include "app/runner.h"
#include "cli/interrupt.h"
#include "engine/parallel.h"
#include "engine/temp_registry.h"
#include "res/strings.h"
#include "res/translations.h"
#include "wizard/gui_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

// The desktop program: Qt starts threads of its own, which must never run the interrupt cleanup
// (it would race the main thread's file work). The signals are blocked before the application
// object exists, so that every thread inherits the block, and reach the main thread's event loop
// through a descriptor instead.
static int runDesktop(int argc, char** argv, trellion::StartRequest request) {
  request.signalDescriptor = trellion::InterruptsThroughDescriptor();
  request.signalPending = trellion::EndByPendingSignal;
  return trellion::RunWizardApp(argc, argv, request);
}

// The /C /F switches with a display: the job runs with the progress window and message boxes.
static int runSwitchesWithDisplay(int argc, char** argv, const std::vector<std::string>& args) {
  trellion::StartRequest request;
  request.commandLine = true;
  trellion::JoinedCommandLine joined = trellion::JoinCommandLine(args);
  if (joined.ok()) {
    trellion::CommandLineArgs parsed(joined.text);
    request.scriptPath = parsed.m_scriptPath;
    request.fileSpec = parsed.m_fileSpec;
  } else {
    request.error = trellion::FormatString(trellion::IDS_UNREPRESENTABLE, "'" + joined.unrepresentable + "'");
  }
  return runDesktop(argc, argv, request);
}

// The number of threads a run may use, from TRELLION_PARALLEL when it holds one.
static void takeParallelFromEnvironment() {
  std::string warning;
  if (std::optional<unsigned> threads =
          trellion::ParallelFromEnvironment(std::getenv("TRELLION_PARALLEL"), warning))
    trellion::SetParallel(*threads);
  if (!warning.empty())
    std::cerr << "trellion: " << warning << '\n';
}

// What no part of the run handled: the files in the making go first, as on an interrupt, then
// the failure is reported with status 1 instead of ending the process by std::terminate. (A run
// in the window reports its own failures in a message box.)
static int unexpectedFailure(const char* what) {
  trellion::RemoveTrackedTemporaryFiles();
  std::fprintf(stderr, "trellion: %s\n", what);
  return 1;
}

static int run(int argc, char** argv) {
  trellion::LoadTranslations();
  takeParallelFromEnvironment();
  std::vector<std::string> args(argv + 1, argv + argc);
  trellion::InstallInterruptCleanup();
  switch (trellion::ClassifyArguments(args)) {
  case trellion::CommandLineMode::Wizard:
    if (!trellion::DisplayAvailable())
      return trellion::RunWizard();
    return runDesktop(argc, argv, {});
  case trellion::CommandLineMode::Switches:
    if (!trellion::DisplayAvailable())
      return trellion::RunSwitches(args);
    return runSwitchesWithDisplay(argc, argv, args);
  case trellion::CommandLineMode::Options:
    break;
  }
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
