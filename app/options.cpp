/*
 * Turns the command line into RunnerOptions. Each public function builds its own Parser, a CLI11
 * app whose options store their values as raw strings and flags. ParseRunnerOptions runs CLI11
 * over the arguments, then rejects conflicting flag pairs and checks each given value strictly
 * with the parsers here and BadSortKey. Only after those checks does it fill the options, leaving
 * every option not given unset. RunnerHelp, RunnerOptionTable and RunnerHelpTexts read the same
 * Parser, so help, completions and translations list the same options.
 */
#include "app/options.h"

#include "app/option_checks.h"
#include "engine/code_page.h"
#include "engine/encoding.h"
#include "res/strings.h"
#include "res/translations.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <sstream>

namespace trellion {

// Reads the digits, then at most one suffix letter shifted in as a power of 1024: "64K" is 64 <<
// 10 = 65536, accepted, while "31K" is 31744, below 32000 and refused; "4G" is 4294967296, one
// past the limit.
std::optional<std::uint32_t> ParseBufferSize(const std::string& text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [next, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || next == text.data())
    return std::nullopt;
  // Anything after the digits other than one suffix letter, like "64KB" or "64 K", is refused.
  if (next != end) {
    if (end - next != 1)
      return std::nullopt;
    int shift = 0;
    switch (*next | 0x20) {
    case 'k':
      shift = 10;
      break;
    case 'm':
      shift = 20;
      break;
    case 'g':
      shift = 30;
      break;
    default:
      return std::nullopt;
    }
    if (value > (std::uint64_t{1} << 34)) // far above the limit; also keeps the shift from overflowing
      return std::nullopt;
    value <<= shift;
  }
  if (value < 32000 || value > 0xFFFFFFFFu)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Reads a count of lines for --skip and --header: an int from 0 up with nothing after it.
// from_chars takes a leading '-', so "-1" is read and then refused by `value < 0`; "+1" and "3x"
// fail to parse.
static std::optional<int> parseSkip(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [next, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || next != end || text.empty() || value < 0)
    return std::nullopt;
  return value;
}

// An unsigned from_chars refuses a '-' itself; "0" parses but is refused, so at least one thread
// is always asked for.
std::optional<unsigned> ParseThreadCount(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [next, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || next != end || text.empty() || value < 1)
    return std::nullopt;
  return value;
}

// `warning` is written only when the variable holds a value that is not a thread count; otherwise
// it is left as it was.
std::optional<unsigned> ParallelFromEnvironment(const char* value, std::string& warning) {
  if (value == nullptr || *value == '\0')
    return std::nullopt;
  std::optional<unsigned> threads = ParseThreadCount(value);
  if (!threads)
    warning = FormatString(IDS_BAD_PARALLEL_ENV, "'" + std::string(value) + "'");
  return threads;
}

// Passed through help() before CLI11 shows it, so the English text here is also the key of its
// translation.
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

Exit status: 0 every file written, 1 a file skipped or failed, 2 usage error.

Example:
  trellion --delimiter , --skip 1 --sort 2AI --format '<<2>>,<<1>>' data/*.csv
  trellion --script job.tsc - < in.csv > out.csv)";

static const char* kDescription = "Sorts and reshapes line-oriented text files by columns.";

// The headings of --help that CLI11 writes.
static const char* const kHelpLabels[] = {"Usage", "OPTIONS", "Positionals"};

// A text of --help in the user's language.
static std::string help(std::string_view english) {
  // Every text of --help is looked up under the "--help" context with its English wording.
  return std::string(Translate("--help", english));
}

// The CLI::Option pointers are kept so that count() can tell an option that was given from one
// that was not; the string members alone cannot, since an option given an empty value leaves them
// empty too.
struct Parser {
  CLI::App app{help(kDescription), "trellion"};
  // Values that need checking stay strings here and are parsed after CLI11 has finished, so a bad
  // value gets this program's own message and exit status.
  std::string script, files, output, sort, format, delimiter, skip, header, bufferSize, parallel, saveScript;
  bool recursive = false, noRecursive = false, unique = false, noUnique = false;
  bool uniqueKey = false, noUniqueKey = false;
  bool overwrite = false, noClobber = false, quiet = false, version = false;
  std::vector<std::string> inputs;
  CLI::Option *oScript, *oFiles, *oOutput, *oSort, *oFormat, *oDelimiter, *oSkip, *oHeader, *oBuffer,
      *oParallel, *oSave;
  std::string encoding;
  bool listEncodings = false;
  CLI::Option* oEncoding;

  Parser() {
    app.get_formatter()->column_width(28);
    for (const char* label : kHelpLabels)
      app.get_formatter()->label(label, help(label));
    // option_defaults applies to the options added after it, which is why it comes before the
    // add_option calls.
    app.option_defaults()->group(help("Options"));
    app.footer(help(kFooter));
    app.set_help_flag("-h,--help", help("Print this help message and exit"));
    oScript = app.add_option("-s,--script", script, help("Load the job from a script file (*.tsc)"))
                  ->type_name("FILE");
    oFiles =
        app.add_option("-f,--files", files, help("Input file specification: dir/name, wildcard or ';' masks"))
            ->type_name("SPEC");
    oOutput =
        app.add_option("-o,--output", output, help("Output directory (default: output/ beside the input)"))
            ->type_name("DIR");
    app.add_flag("-r,--recursive", recursive, help("Also take matching files in subdirectories"));
    app.add_flag("--no-recursive", noRecursive, help("Do not search subdirectories"));
    oSort = app.add_option("-k,--sort", sort,
                           help("Sort keys: <column>[A|D][S|I][N][Q], ';' between, e.g. 2AI;3DN"))
                ->type_name("KEYS");
    oFormat =
        app.add_option("-F,--format", format, help("Output line, e.g. '<<2>>,<<1>>' (default: see below)"))
            ->type_name("FORMAT");
    oDelimiter =
        app.add_option("-d,--delimiter", delimiter, help("Column delimiter, one byte; \\t and other escapes"))
            ->type_name("TEXT");
    oSkip = app.add_option("--skip", skip, help("Leading lines dropped from each file (default 0)"))
                ->type_name("N");
    oHeader =
        app.add_option("--header", header, help("Lines kept on top of each output (after --skip), unsorted"))
            ->type_name("N");
    app.add_flag("-u,--unique", unique, help("Drop an output line equal to the one before it"));
    app.add_flag("--no-unique", noUnique, help("Keep duplicate output lines"));
    app.add_flag("--unique-key", uniqueKey,
                 help("Keep one line of each group whose sort keys compare equal"));
    app.add_flag("--no-unique-key", noUniqueKey, help("Keep every line whatever its keys"));
    oBuffer = app.add_option("-S,--buffer-size", bufferSize,
                             help("Bytes sorted in memory at a time: 32000 to 4G-1, K/M/G = 1024^n"))
                  ->type_name("SIZE");
    oParallel = app.add_option("--parallel", parallel,
                               help("Threads the run may use (default: the processors available)"))
                    ->type_name("N");
    app.add_flag("--overwrite", overwrite, help("Replace existing output files without asking"));
    app.add_flag("--no-clobber", noClobber, help("Never replace an existing output file"));
    app.add_flag("-q,--quiet", quiet, help("No 'written to' lines and no progress bar (errors still shown)"));
    oSave = app.add_option("--save-script", saveScript,
                           help("Save the job as a script and exit without running it"))
                ->type_name("FILE");
    oEncoding = app.add_option("--encoding", encoding,
                               help("Encoding of the inputs, from --list-encodings (default: Automatic)"))
                    ->type_name("NAME");
    app.add_flag("--list-encodings", listEncodings, help("Print the names of the known encodings and exit"));
    app.add_flag("-V,--version", version, help("Print the version and exit"));
    // The positional takes every argument that is not an option or an option's value.
    app.add_option("FILES", inputs, help("Input files or masks, or - for standard input"))->type_name("PATH");
  }
};

// Any argument that starts with '-', "-" alone included, selects Options, even after a switch:
// {"/Cjob.tsc", "-"} is Options. Only then does the first argument decide: "/C…" or "/F…" in
// either case is Switches, while "/x" or a plain path is Options.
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

// An option that expects at least one value gets its type name (FILE, N, …); a flag keeps an empty
// valueName. The help flag set with set_help_flag is an option too, so it appears here.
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

// The labels and "Options" are added as the untranslated English keys; the description, each
// option's text and the footer come as the Parser holds them.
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

// Every usage error exits with 2 and writes one "trellion: " line, followed by the usage hint.
static OptionsParse usageError(const std::string& text) {
  OptionsParse result;
  result.exitStatus = 2;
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
    // CLI11 words a repeated option as an argument count ("At Most 1 required but received 2").
    bool countMismatch = e.get_name() == "ArgumentMismatch";
    // Looks for an option given more than once so that the message names it; FILES is skipped
    // because it takes many values. When no option was repeated, CLI11's own message is used.
    for (const CLI::Option* option : parser.app.get_options()) {
      if (countMismatch && option->count() > 1 && option->get_name() != "FILES")
        return usageError(FormatString(IDS_OPTION_REPEATED, option->get_name()));
    }
    return usageError(e.what());
  }
  // These pairs are checked before --version and --list-encodings, so "--version --unique
  // --no-unique" is still a usage error.
  if (parser.recursive && parser.noRecursive)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--recursive and --no-recursive"));
  if (parser.unique && parser.noUnique)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--unique and --no-unique"));
  if (parser.uniqueKey && parser.noUniqueKey)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--unique-key and --no-unique-key"));
  if (parser.overwrite && parser.noClobber)
    return usageError(FormatString(IDS_OPTIONS_CONFLICT, "--overwrite and --no-clobber"));
  OptionsParse result;
  // --version, then --list-encodings, return before any value is checked, so "--version --skip x"
  // prints the version with status 0.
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
  // Goes by count(), so `--output ""` sets the optional to an empty text, which differs from
  // leaving it unset.
  auto take = [](CLI::Option* option, const std::string& value, std::optional<std::string>& into) {
    if (option->count() > 0)
      into = value;
  };
  take(parser.oScript, parser.script, o.script);
  take(parser.oFiles, parser.files, o.files);
  take(parser.oOutput, parser.output, o.output);
  take(parser.oSort, parser.sort, o.sortFormat);
  take(parser.oFormat, parser.format, o.outputFormat);
  take(parser.oDelimiter, parser.delimiter, o.delimiter);
  take(parser.oSave, parser.saveScript, o.saveScript);
  // Sort keys typed here are checked strictly, though a script's are read leniently; "2X" is
  // refused and named in the message.
  if (o.sortFormat) {
    std::string bad = BadSortKey(*o.sortFormat);
    if (!bad.empty())
      return usageError(FormatString(IDS_BAD_SORT_KEY, "'" + bad + "'"));
  }
  // Each pair sets its optional only when one of its flags was given; the conflict checks above
  // make sure at most one of them is set. Neither flag leaves the script's value in force.
  if (parser.recursive || parser.noRecursive)
    o.recursive = parser.recursive ? 1 : 0;
  if (parser.unique || parser.noUnique)
    o.unique = parser.unique ? 1 : 0;
  if (parser.uniqueKey || parser.noUniqueKey)
    o.uniqueKey = parser.uniqueKey ? 1 : 0;
  if (parser.oSkip->count() > 0) {
    o.skipLines = parseSkip(parser.skip);
    if (!o.skipLines)
      return usageError(FormatString(IDS_BAD_SKIP, "'" + parser.skip + "'"));
  }
  if (parser.oHeader->count() > 0) {
    o.headerLines = parseSkip(parser.header);
    if (!o.headerLines)
      return usageError(FormatString(IDS_BAD_HEADER, "'" + parser.header + "'"));
  }
  if (parser.oBuffer->count() > 0) {
    o.bufferSize = ParseBufferSize(parser.bufferSize);
    if (!o.bufferSize)
      return usageError(FormatString(IDS_BAD_BUFFER_SIZE, "'" + parser.bufferSize + "'"));
  }
  if (parser.oParallel->count() > 0) {
    o.parallel = ParseThreadCount(parser.parallel);
    if (!o.parallel)
      return usageError(FormatString(IDS_BAD_PARALLEL, "'" + parser.parallel + "'"));
  }
  if (parser.oEncoding->count() > 0) {
    // An unknown name comes back empty; a code-page encoding must also be openable. "Automatic" is
    // stored as an empty text.
    const std::string known = KnownEncodingName(parser.encoding);
    if (known.empty() || (ChoiceOf(known) == EncodingChoice::CodePage && !CodePage::Open(known)))
      return usageError(FormatString(IDS_BAD_ENCODING, "'" + parser.encoding + "'"));
    o.encoding = known == "Automatic" ? "" : known;
  }
  // The conflict check above rules out both flags at once, so the order of these two steps does
  // not matter.
  if (parser.overwrite)
    o.overwrite = OverwritePolicy::Always;
  if (parser.noClobber)
    o.overwrite = OverwritePolicy::Never;
  // quiet and FILES are copied whether or not they were given; unlike the job options, they have
  // no script value to keep.
  o.quiet = parser.quiet;
  o.inputs = parser.inputs;
  result.run = true;
  return result;
}

} // namespace trellion
