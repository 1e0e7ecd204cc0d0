// The GNU-style options of the headless runner, parsed with CLI11.
//
//   trellion [--script JOB.tsc] [--files SPEC] [--output DIR] [--recursive] [--sort FORMAT]
//            [--format TEXT] [--delimiter TEXT] [--skip N] [--header N] [--unique] [--unique-key]
//            [--buffer-size SIZE]
//            [--parallel N] [--overwrite | --no-clobber] [--quiet] [--save-script FILE] [FILES...]
//
// Every job option is optional so that it can override the script's value; a value left unset
// keeps what the script (or the job's default) says.
#pragma once

#include "cli/console_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trellion {

struct RunnerOptions {
  std::optional<std::string> script;       // --script: the job script to start from
  std::optional<std::string> files;        // --files: file specification (masks, ';' list)
  std::optional<std::string> output;       // --output: output directory
  std::optional<int> recursive;            // --recursive 1, --no-recursive 0
  std::optional<std::string> sortFormat;   // --sort: sort keys ("2AI;1DS;")
  std::optional<std::string> outputFormat; // --format: output format ("<<2>>,<<1>>")
  std::optional<std::string> delimiter;    // --delimiter: as typed, escapes allowed ("\t")
  std::optional<int> skipLines;            // --skip
  std::optional<int> headerLines;          // --header
  std::optional<int> unique;               // --unique 1, --no-unique 0
  std::optional<int> uniqueKey;            // --unique-key 1, --no-unique-key 0
  std::optional<std::uint32_t> bufferSize; // --buffer-size in bytes
  std::optional<unsigned> parallel;        // --parallel: threads a file's sort may use
  std::optional<std::string> saveScript;   // --save-script: write the job here instead of running it
  std::optional<std::string> encoding;     // --encoding: a known name, "" for automatic
  OverwritePolicy overwrite = OverwritePolicy::Ask;
  bool quiet = false;
  std::vector<std::string> inputs; // FILES: paths or masks, or "-" for standard input
};

// The outcome of parsing: either options to run, or an exit status with text to print.
struct OptionsParse {
  RunnerOptions options;
  bool run = false;   // true: run with `options`
  int exitStatus = 0; // when !run: 0 after --help or --version, 2 for a usage error
  std::string out;    // text for standard output (help, version)
  std::string err;    // text for standard error (the usage error, with "trellion: ")
};

enum class CommandLineMode {
  Wizard,   // no arguments
  Switches, // the first argument is a /C or /F switch and none starts with '-'
  Options,  // anything else: GNU-style options and FILES
};

// Which mode the arguments (argv without the program name) select.
CommandLineMode ClassifyArguments(const std::vector<std::string>& args);

// Parses `args` (argv without the program name).
OptionsParse ParseRunnerOptions(const std::vector<std::string>& args);

// Parses a buffer size: a decimal number with an optional K, M or G suffix (either case, powers
// of 1024), from 32000 to 4294967295 bytes. Empty when the text is not such a size.
std::optional<std::uint32_t> ParseBufferSize(const std::string& text);

// Parses a number of threads: a decimal number from 1 up (at most 4294967295). Empty otherwise.
std::optional<unsigned> ParseThreadCount(const std::string& text);

// The number of threads the desktop program takes from TRELLION_PARALLEL (`value`, null when
// unset). Empty when unset or empty; when it is not a number of threads, empty too, and `warning`
// says that it was ignored.
std::optional<unsigned> ParallelFromEnvironment(const char* value, std::string& warning);

// The full --help text.
std::string RunnerHelp();

// One entry of the option table, as the shell completions generated from it need it.
struct OptionSpec {
  std::vector<std::string> shortNames; // letters without '-'
  std::vector<std::string> longNames;  // names without "--"
  std::string valueName;               // "FILE", "DIR", ...; empty for a flag
  std::string description;             // the --help text
  bool positional = false;             // FILES
};

// The texts of --help that are translated: the program's description, each option's, the footer.
std::vector<std::string> RunnerHelpTexts();

// Every option --help lists, in its order, -h/--help included.
std::vector<OptionSpec> RunnerOptionTable();

} // namespace trellion
