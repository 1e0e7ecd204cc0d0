#include "app/options.h"

#include "app/option_checks.h"
#include "base/exit_status.h"
#include "engine/code_page.h"
#include "engine/encoding.h"
#include "engine/job.h"
#include "res/strings.h"
#include "res/translations.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <sstream>

namespace trellion {

std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t min, std::uint64_t max) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [next, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || next != end || text.empty() || value < min || value > max)
    return std::nullopt;
  return value;
}

std::optional<std::uint32_t> ParseBufferSize(std::string_view text) {
  int shift = 0;
  if (!text.empty()) {
    switch (text.back() | 0x20) {
    case 'k':
      shift = 10;
      break;
    case 'm':
      shift = 20;
      break;
    case 'g':
      shift = 30;
      break;
    }
  }
  if (shift > 0)
    text.remove_suffix(1);
  // A number far above the limit is refused before the shift could overflow.
  std::optional<std::uint64_t> value = ParseCount(text, 0, std::uint64_t{1} << 34);
  if (!value)
    return std::nullopt;
  std::uint64_t bytes = *value << shift;
  if (bytes < JobFields::kMinBufferSize || bytes > JobFields::kMaxBufferSize)
    return std::nullopt;
  return static_cast<std::uint32_t>(bytes);
}

std::optional<unsigned> ParseThreadCount(std::string_view text) {
  std::optional<std::uint64_t> value = ParseCount(text, 1, std::numeric_limits<unsigned>::max());
  return value ? std::optional<unsigned>(static_cast<unsigned>(*value)) : std::nullopt;
}

std::optional<unsigned> ParallelFromEnvironment(const char* value, std::string& warning) {
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  std::optional<unsigned> threads = ParseThreadCount(value);
  if (!threads)
    warning = FormatString(IDS_BAD_PARALLEL_ENV, "'" + std::string(value) + "'");
  return threads;
}

static const char* kFooter =
    R"(A FILES argument that names an existing file is exactly that file, whatever its
name holds (~a.csv, x;y.csv and log are files, not masks); only an argument
that names nothing is a mask, and the masks of one directory become one ';'
list below it, as --files takes it: 'data/*.csv' 'data/~old*' is
data/*.csv;~old*. A directory alone means every file in it. --files and
scripts always read masks. FILES in several directories run the job once per
directory, with one exit status. "-" alone reads standard input and writes the
result to standard output. Masks match file names case-sensitively.

Each input file is written under the same name below the output directory,
by default "output/" beside the input directory; the output directory is never
read as input, and two inputs that would be written to one output path are
refused before anything runs. Only a regular file is ever replaced: a device, a
pipe or a directory where an output or a script would go is refused and kept.
Without --format and without a script's format, every line is written exactly
as it was read, trailing delimiters included; only the line end may change.
--save-script needs a format, which the script keeps.
A flag may be repeated; an option that takes a value may be given once.

Worth knowing:
  Blank lines are dropped.
  The first key's case rule applies to every key: with 1AS;2AI both keys
  compare case-sensitively.
  A search in a --format column that finds nothing in a value leaves it empty:
  <<3\t-\t\t>> (real TABs) empties every value without a '-'.

Exit status:
  0    every selected file was written
  1    a file was skipped or failed, or the run was cancelled
  2    usage error: a bad option or value, no file matched, a bad script
  130  interrupted by Ctrl-C, 143 by SIGTERM (128 + the signal's number)
  141  a reader of the output closed the pipe

Example:
  trellion --delimiter , --skip 1 --sort 2AI --format '<<2>>,<<1>>' data/*.csv
  trellion --script job.tsc - < in.csv > out.csv)";

static const char* kDescription = "Sorts and reshapes line-oriented text files by columns.";

// The headings of --help that CLI11 writes.
static const char* const kHelpLabels[] = {"Usage", "OPTIONS", "Positionals"};

// A text of --help in the user's language.
static std::string help(std::string_view english) {
  return std::string(Translate("--help", english));
}

// The option table, bound to the options it fills. Each value is checked, and turned into its
// type, by the validator of its option, which words the message the user sees.
struct Parser {
  CLI::App app{help(kDescription), "trellion"};
  RunnerOptions options;
  bool recursive = false, noRecursive = false, unique = false, noUnique = false;
  bool uniqueKey = false, noUniqueKey = false;
  bool overwrite = false, noClobber = false, version = false, listEncodings = false;
  std::string failure; // the message of the value a validator refused

  // Takes a text option into `field` when it is given.
  CLI::Option* text(const std::string& names, std::optional<std::string>& field,
                    std::string_view description) {
    return app.add_option_function<std::string>(
        names, [&field](const std::string& value) { field = value; }, help(description));
  }

  // Takes a number option into `field`, after `check` has turned its text into the number's
  // decimal digits; a text it refuses is reported with `message`.
  template <typename T, typename Check>
  CLI::Option* number(const std::string& names, std::optional<T>& field, std::string_view description,
                      StringId message, Check check) {
    CLI::Option* option = app.add_option_function<T>(
        names, [&field](const T& value) { field = value; }, help(description));
    option->transform(CLI::Validator(
        [this, message, check](std::string& value) {
          auto parsed = check(value);
          if (!parsed) {
            failure = FormatString(message, "'" + value + "'");
            return failure;
          }
          value = std::to_string(*parsed);
          return std::string();
        },
        ""));
    return option;
  }

  // A number of lines from 0 up.
  static std::optional<std::uint64_t> lines(std::string_view text) {
    return ParseCount(text, 0, std::numeric_limits<int>::max());
  }

  Parser() {
    app.get_formatter()->column_width(28);
    for (const char* label : kHelpLabels)
      app.get_formatter()->label(label, help(label));
    app.option_defaults()->group(help("Options"));
    app.footer(help(kFooter));
    app.set_help_flag("-h,--help", help("Print this help message and exit"));
    RunnerOptions& o = options;
    text("-s,--script", o.script, "Load the job from a script file (*.tsc)")->type_name("FILE");
    text("-f,--files", o.files, "Input file specification: dir/name, wildcard or ';' masks")
        ->type_name("SPEC");
    text("-o,--output", o.output, "Output directory (default: output/ beside the input)")->type_name("DIR");
    app.add_flag("-r,--recursive", recursive, help("Also take matching files in subdirectories"));
    app.add_flag("--no-recursive", noRecursive, help("Do not search subdirectories"));
    text("-k,--sort", o.sortFormat, "Sort keys: <column>[A|D][S|I][N][Q], ';' between, e.g. 2AI;3DN")
        ->type_name("KEYS")
        ->check(CLI::Validator(
            [this](std::string& value) {
              std::string bad = BadSortKey(value);
              failure = bad.empty() ? std::string() : FormatString(IDS_BAD_SORT_KEY, "'" + bad + "'");
              return failure;
            },
            ""));
    text("-F,--format", o.outputFormat, "Output line, e.g. '<<2>>,<<1>>' (default: see below)")
        ->type_name("FORMAT");
    text("-d,--delimiter", o.delimiter, "Column delimiter, one byte; \\t and other escapes")
        ->type_name("TEXT");
    number("--skip", o.skipLines, "Leading lines dropped from each file (default 0)", IDS_BAD_SKIP, lines)
        ->type_name("N");
    number("--header", o.headerLines, "Lines kept on top of each output (after --skip), unsorted",
           IDS_BAD_HEADER, lines)
        ->type_name("N");
    app.add_flag("-u,--unique", unique, help("Drop an output line equal to the one before it"));
    app.add_flag("--no-unique", noUnique, help("Keep duplicate output lines"));
    app.add_flag("--unique-key", uniqueKey,
                 help("Keep one line of each group whose sort keys compare equal"));
    app.add_flag("--no-unique-key", noUniqueKey, help("Keep every line whatever its keys"));
    number("-S,--buffer-size", o.bufferSize,
           "Bytes sorted in memory at a time: 32000 to 4G-1, K/M/G = 1024^n", IDS_BAD_BUFFER_SIZE,
           ParseBufferSize)
        ->type_name("SIZE");
    number("--parallel", o.parallel, "Threads the run may use (default: the processors available)",
           IDS_BAD_PARALLEL, ParseThreadCount)
        ->type_name("N");
    app.add_flag("--overwrite", overwrite, help("Replace existing output files without asking"));
    app.add_flag("--no-clobber", noClobber, help("Never replace an existing output file"));
    app.add_flag("-q,--quiet", o.quiet,
                 help("No 'written to' lines and no progress bar (errors still shown)"));
    text("--save-script", o.saveScript, "Save the job as a script and exit without running it")
        ->type_name("FILE");
    app.add_option_function<std::string>(
           "--encoding",
           [&o](const std::string& known) { o.encoding = known == "Automatic" ? std::string() : known; },
           help("Encoding of the inputs, from --list-encodings (default: Automatic)"))
        ->type_name("NAME")
        ->transform(CLI::Validator(
            [this](std::string& value) {
              const std::string known = KnownEncodingName(value);
              if (known.empty() || (ChoiceOf(known) == EncodingChoice::CodePage && !CodePage::Open(known))) {
                failure = FormatString(IDS_BAD_ENCODING, "'" + value + "'");
                return failure;
              }
              value = known;
              return std::string();
            },
            ""));
    app.add_flag("--list-encodings", listEncodings, help("Print the names of the known encodings and exit"));
    text("--files-from", o.filesFrom, "Input files listed in a file, one per line (- standard input)")
        ->type_name("LIST");
    app.add_flag("-0,--null", o.nulSeparated, help("The list's names end in NUL bytes (find -print0)"));
    text("--base-dir", o.baseDir, "Outputs mirror each input's path below DIR (for split runs)")
        ->type_name("DIR");
    text("--report", o.report, "Write a JSON line per input and the totals to FILE (- stdout)")
        ->type_name("FILE");
    app.add_flag("-V,--version", version, help("Print the version and exit"));
    app.add_option("FILES", o.inputs, help("Input files or masks, or - for standard input"))
        ->type_name("PATH");
  }
};

CommandLineMode ClassifyArguments(const std::vector<std::string>& args) {
  if (args.empty())
    return CommandLineMode::Wizard;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-')
      return CommandLineMode::Options;
  }
  const std::string& first = args[0];
  bool isSwitch = first.size() >= 2 && first[0] == '/' &&
                  std::string_view("CcFf").find(first[1]) != std::string_view::npos;
  return isSwitch ? CommandLineMode::Switches : CommandLineMode::Options;
}

std::string RunnerHelp() {
  Parser parser;
  return parser.app.help();
}

std::vector<OptionSpec> RunnerOptionTable() {
  Parser parser;
  std::vector<OptionSpec> table;
  for (const CLI::Option* option : parser.app.get_options()) {
    OptionSpec spec;
    spec.shortNames = option->get_snames();
    spec.longNames = option->get_lnames();
    if (option->get_items_expected_max() > 0)
      spec.valueName = option->get_type_name();
    spec.description = option->get_description();
    spec.positional = option->get_positional();
    table.push_back(std::move(spec));
  }
  return table;
}

std::vector<std::string> RunnerHelpTexts() {
  Parser parser;
  std::vector<std::string> texts{parser.app.get_description()};
  texts.insert(texts.end(), std::begin(kHelpLabels), std::end(kHelpLabels));
  texts.push_back("Options");
  for (const CLI::Option* option : parser.app.get_options())
    texts.push_back(option->get_description());
  texts.push_back(parser.app.get_footer());
  return texts;
}

static OptionsParse usageError(const std::string& text) {
  OptionsParse result;
  result.exitStatus = kExitUsage;
  result.err = "trellion: " + text + "\n" + std::string(LoadString(IDS_USAGE_HINT)) + "\n";
  return result;
}

OptionsParse ParseRunnerOptions(const std::vector<std::string>& args) {
  Parser parser;
  std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them back to front
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    OptionsParse result;
    result.out = parser.app.help();
    return result;
  } catch (const CLI::ParseError& e) {
    if (!parser.failure.empty())
      return usageError(parser.failure);
    // CLI11 words a repeated option as an argument count ("At Most 1 required but received 2").
    bool countMismatch = e.get_name() == "ArgumentMismatch";
    for (const CLI::Option* option : parser.app.get_options()) {
      if (countMismatch && option->count() > 1 && option->get_name() != "FILES")
        return usageError(FormatString(IDS_OPTION_REPEATED, option->get_name()));
    }
    return usageError(e.what());
  }
  if (parser.recursive && parser.noRecursive)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--recursive and --no-recursive"));
  if (parser.unique && parser.noUnique)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--unique and --no-unique"));
  if (parser.uniqueKey && parser.noUniqueKey)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--unique-key and --no-unique-key"));
  if (parser.overwrite && parser.noClobber)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--overwrite and --no-clobber"));
  OptionsParse result;
  if (parser.version) {
    result.out = "trellion " TRELLION_VERSION "\n";
    return result;
  }
  if (parser.listEncodings) {
    for (const std::string& name : KnownEncodings())
      result.out += name + "\n";
    return result;
  }
  RunnerOptions& o = result.options;
  o = std::move(parser.options);
  if (parser.recursive || parser.noRecursive)
    o.recursive = parser.recursive ? 1 : 0;
  if (parser.unique || parser.noUnique)
    o.unique = parser.unique ? 1 : 0;
  if (parser.uniqueKey || parser.noUniqueKey)
    o.uniqueKey = parser.uniqueKey ? 1 : 0;
  if (parser.overwrite)
    o.overwrite = OverwritePolicy::Always;
  if (parser.noClobber)
    o.overwrite = OverwritePolicy::Never;
  result.run = true;
  return result;
}

} // namespace trellion
