// The /C /F command line: parsing a text, and joining arguments so that they parse back.
// Input: arguments separated by LF; the whole input is also parsed as one command-line text.
#include "app/command_line_args.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <vector>

using namespace trellion;
using trellion::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CommandLineArgs direct(text);

  FuzzInput in(data, size);
  std::vector<std::string> args;
  while (!in.rest().empty())
    args.emplace_back(in.field());
  JoinedCommandLine joined = JoinCommandLine(args);
  if (!joined.ok())
    return 0;
  // Arguments that are not switches start none when they hold no '/'; then every /C and /F
  // value parses back exactly, the last of each letter winning.
  std::string script, files;
  for (const std::string& arg : args) {
    bool isSwitch = arg.size() >= 2 && arg[0] == '/';
    if (!isSwitch && arg.find('/') != std::string::npos)
      return 0;
    if (isSwitch && (arg[1] == 'C' || arg[1] == 'c'))
      script = arg.substr(2);
    if (isSwitch && (arg[1] == 'F' || arg[1] == 'f'))
      files = arg.substr(2);
  }
  CommandLineArgs parsed(joined.text);
  FUZZ_CHECK(parsed.m_scriptPath == script);
  FUZZ_CHECK(parsed.m_fileSpec == files);
  return 0;
}
