// trellion-gui: the desktop program that `trellion` hands over to for the wizard and for /C /F with
// a display. It takes the same arguments and falls back to the console where there is no display.
#include "app/command_line_args.h"
#include "app/desktop.h"
#include "app/front_door.h"
#include "app/options.h"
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
static int runSwitchesWithDisplay(int argc, char** argv, const std::vector<std::string>& args,
                                  trellion::RunThreads threads) {
  trellion::StartRequest request;
  request.commandLine = true;
  request.threads = threads;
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

// The number of threads the runs are asked to use, from TRELLION_PARALLEL when it holds one.
static trellion::RunThreads parallelFromEnvironment() {
  std::string warning;
  std::optional<unsigned> threads =
      trellion::ParallelFromEnvironment(std::getenv("TRELLION_PARALLEL"), warning);
  if (!warning.empty())
    std::cerr << "trellion: " << warning << '\n';
  return trellion::RunThreads{threads.value_or(0)};
}

int main(int argc, char** argv) {
  trellion::LoadTranslations();
  trellion::FrontDoor door;
  door.threads = parallelFromEnvironment();
  door.withWindows = [argc, argv, threads = door.threads](trellion::CommandLineMode mode) {
    trellion::InstallInterruptCleanup();
    if (mode == trellion::CommandLineMode::Switches)
      return runSwitchesWithDisplay(argc, argv, std::vector<std::string>(argv + 1, argv + argc), threads);
    trellion::StartRequest request;
    request.threads = threads;
    return runDesktop(argc, argv, request);
  };
  return trellion::RunProgram(argc, argv, door);
}
