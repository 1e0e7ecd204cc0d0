// The modes of the executable, each one function: the /C /F command line, the GNU-style runner,
// and the message that stands in for the wizard. Each returns the exit status:
//   0  every selected file was written
//   1  a file was skipped, failed or reported an error, or the user cancelled
//   2  usage error: bad option or value, a script that cannot be loaded, no file matched
#pragma once

#include "app/options.h"
#include "engine/parallel.h"

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// Says that the wizard is not available here; returns 2.
int RunWizard();

// The /C<script> /F<spec> form: joins the arguments into one command-line text, loads the script
// and runs its job with the console host.
int RunSwitches(const std::vector<std::string>& args, RunThreads threads = {});

// Runs one /C /F command-line text (what RunSwitches does after joining).
int RunCommandLine(std::string_view commandLine, RunThreads threads = {});

// The GNU-style form: parses the options and runs, saves or filters the job they describe.
int RunOptions(const std::vector<std::string>& args);

// Runs parsed options (after --help and --version were handled).
int RunHeadless(const RunnerOptions& options);

} // namespace trellion
