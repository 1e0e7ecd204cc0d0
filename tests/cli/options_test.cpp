/*
 * Checks how the command-line runner reads its arguments and turns them into a job.
 * ParseRunnerOptions fills RunnerOptions and leaves unused options unset, so BuildJob can lay only
 * the given ones over a script's values. A usage error stops the run with status 2 and a prefixed
 * message naming the bad word. ClassifyArguments chooses among the wizard, the slash switches and
 * the option syntax.
 */
#include "app/job_builder.h"
#include "app/options.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace trellion;

// Suffixes multiply by 1024, and the result must lie between 32000 and 4294967295: 3G is
// 3221225472 and passes, while 4G is 4294967296 and 31K is 31744, and both fail. Signs, fractions,
// two-letter suffixes and values that overflow are refused.
TEST(BufferSize, SuffixesAreBinaryAndTheRangeIsChecked) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> bytes;
  } cases[] = {
      {"32000", 32000u},
      {"1000000", 1000000u},
      {"64K", 65536u},
      {"64k", 65536u},
      {"2M", 2097152u},
      {"3G", 3221225472u},
      {"4294967295", 4294967295u},
      {"31999", std::nullopt},
      {"31K", std::nullopt},
      {"4G", std::nullopt},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"-1M", std::nullopt},
      {"1.5M", std::nullopt},
      {"10KB", std::nullopt},
      {"12T", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"17179869184G", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseBufferSize(c.text), c.bytes) << c.text;
}

TEST(Options, EveryJobOptionIsTaken) {
  // Short and long forms are mixed here, and the trailing words become inputs, with "-" kept as a
  // name.
  OptionsParse p =
      ParseRunnerOptions({"-s",      "job.tsc", "--files", "in/*.csv", "-o",           "out", "-r",
                          "-k",      "2AI;",    "-F",      "<<2>>",    "-d",           "\\t", "--skip",
                          "3",       "-u",      "-S",      "64K",      "--no-clobber", "-q",  "--save-script",
                          "new.tsc", "a.csv",   "-"});
  ASSERT_TRUE(p.run) << p.err;
  const RunnerOptions& o = p.options;
  EXPECT_EQ(o.script, "job.tsc");
  EXPECT_EQ(o.files, "in/*.csv");
  EXPECT_EQ(o.output, "out");
  EXPECT_EQ(o.recursive, 1);
  EXPECT_EQ(o.sortFormat, "2AI;");
  EXPECT_EQ(o.outputFormat, "<<2>>");
  EXPECT_EQ(o.delimiter, "\\t");
  EXPECT_EQ(o.skipLines, 3);
  EXPECT_EQ(o.unique, 1);
  EXPECT_EQ(o.bufferSize, 65536u);
  EXPECT_EQ(o.overwrite, OverwritePolicy::Never);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.saveScript, "new.tsc");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.csv", "-"}));
}

// --no-recursive and --no-unique set 0, which counts as given; the fields left alone test false,
// which is what lets the script's own values stand.
TEST(Options, UnsetOptionsStayUnsetSoTheScriptKeepsItsValues) {
  OptionsParse p = ParseRunnerOptions({"--no-recursive", "--no-unique", "--format", "", "x"});
  ASSERT_TRUE(p.run);
  EXPECT_EQ(p.options.recursive, 0);
  EXPECT_EQ(p.options.unique, 0);
  EXPECT_EQ(p.options.outputFormat, "") << "an empty value given is still given";
  EXPECT_FALSE(p.options.script || p.options.files || p.options.sortFormat || p.options.delimiter ||
               p.options.skipLines || p.options.bufferSize);
  EXPECT_EQ(p.options.overwrite, OverwritePolicy::Ask);
}

// The rows' named word must appear in the message so the user sees what was refused; help and
// version also stop the run, but with status 0.
TEST(Options, UsageErrorsNameTheOffenderAndExitWith2) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--skip", "two"}, "'two'"},
      {{"--skip", "-1"}, "'-1'"},
      {{"--buffer-size", "1000"}, "'1000'"},
      {{"--buffer-size", "5G"}, "'5G'"},
      {{"--parallel", "0"}, "--parallel '0'"},
      {{"--parallel", "-2"}, "--parallel '-2'"},
      {{"--parallel", "two"}, "--parallel 'two'"},
      {{"--parallel", "2x"}, "--parallel '2x'"},
      {{"--parallel", "99999999999"}, "--parallel '99999999999'"},
      {{"--parallel", "2", "--parallel", "3"}, "--parallel was given more than once"},
      {{"--overwrite", "--no-clobber"}, "--overwrite and --no-clobber"},
      {{"-r", "--no-recursive"}, "--recursive and --no-recursive"},
      {{"--script"}, "--script"},
      {{"--skip", "99999999999"}, "--skip '99999999999'"},
      {{"--header", "1x"}, "--header '1x'"},
      {{"-k", "1AS;0"}, "'0'"},
      {{"--buffer-size", "64KB"}, "--buffer-size '64KB'"},
  };
  for (const Case& c : cases) {
    OptionsParse p = ParseRunnerOptions(c.args);
    EXPECT_FALSE(p.run) << c.named;
    EXPECT_EQ(p.exitStatus, 2) << c.named;
    EXPECT_EQ(p.err.rfind("trellion: ", 0), 0u) << p.err;
    EXPECT_NE(p.err.find(c.named), std::string::npos) << p.err;
  }
}

TEST(Options, ParallelTakesAPositiveNumberOfThreads) {
  EXPECT_FALSE(ParseRunnerOptions({"x"}).options.parallel);
  EXPECT_EQ(ParseRunnerOptions({"--parallel", "1", "x"}).options.parallel, 1u);
  EXPECT_EQ(ParseRunnerOptions({"--parallel=16", "x"}).options.parallel, 16u);
  // The desktop program's variable: unset and empty mean the default, a bad value is ignored aloud.
  struct Case {
    const char* value;
    std::optional<unsigned> threads;
    bool warned;
  } cases[] = {{nullptr, std::nullopt, false}, {"", std::nullopt, false}, {"3", 3u, false},
               {"0", std::nullopt, true},      {"x", std::nullopt, true}, {"4 ", std::nullopt, true}};
  for (const Case& c : cases) {
    std::string warning;
    // The value is passed as null when the variable is unset; empty counts as unset and gives no
    // warning, while 0, letters or a trailing blank are ignored with a warning that quotes the
    // value.
    EXPECT_EQ(ParallelFromEnvironment(c.value, warning), c.threads) << (c.value ? c.value : "unset");
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
    if (c.warned) {
      EXPECT_NE(warning.find(std::string("TRELLION_PARALLEL='") + c.value + "'"), std::string::npos)
          << warning;
    }
  }
}

TEST(Options, HelpListsEveryOptionAndVersionPrintsIt) {
  OptionsParse help = ParseRunnerOptions({"--help"});
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* option : {"--script",   "--files",     "--output",     "--recursive", "--sort",
                             "--format",   "--delimiter", "--skip",       "--unique",    "--buffer-size",
                             "--parallel", "--overwrite", "--no-clobber", "--quiet",     "--save-script",
                             "--version",  "Example",     "Exit status",  "130",         "141"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  OptionsParse version = ParseRunnerOptions({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("trellion ", 0), 0u);
}

// Only slash switches with C or F, in either case, select the switch mode; adding an option, or
// giving a plain name, even one that starts with a slash, selects options.
TEST(Options, ArgumentsSelectTheMode) {
  using M = CommandLineMode;
  struct Case {
    std::vector<std::string> args;
    M mode;
  } cases[] = {
      {{}, M::Wizard},
      {{"/Cjob.tsc"}, M::Switches},
      {{"/fin/*.txt", "/cjob.tsc"}, M::Switches},
      {{"/C"}, M::Switches},
      {{"/Cjob.tsc", "--quiet"}, M::Options},
      {{"--script", "job.tsc"}, M::Options},
      {{"data.csv"}, M::Options},
      {{"/data/in.csv"}, M::Options},
      {{"-"}, M::Options},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyArguments(c.args), c.mode) << (c.args.empty() ? "" : c.args[0]);
}

TEST(JobBuilder, FilesBecomeOneMaskListPerDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("in"));
  using Specs = std::vector<std::string>;
  struct Case {
    std::vector<std::string> inputs;
    Specs specs;
  } cases[] = {
      {{"a.csv"}, {"./a.csv"}},
      {{"d/a.csv", "d/b.csv"}, {"d/a.csv;b.csv"}},
      {{"/abs/a.csv"}, {"/abs/a.csv"}},
      {{"/a.csv"}, {"/a.csv"}},
      {{dir.file("in")}, {dir.file("in") + "/*.*"}},
      {{dir.file("in") + "//"}, {dir.file("in") + "/*.*"}},
      {{"d/a.csv", "e/b.csv", "d/c.csv"}, {"d/a.csv;c.csv", "e/b.csv"}},
      {{"a.csv", "d/b.csv"}, {"./a.csv", "d/b.csv"}},
      {{"d/a.csv", dir.file("in"), "d/b.csv"}, {"d/a.csv;b.csv", dir.file("in") + "/*.*"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileSpecsOfInputs(c.inputs), c.specs) << c.inputs[0];
}

// The script uses CRLF line ends; the options that are set replace its sort format, delimiter and
// duplicate flag, and the fields left unset keep the script's values.
TEST(JobBuilder, OptionsOverrideTheScript) {
  TempDir dir;
  std::string script = dir.write("job.tsc", "[Action]\r\nOutput format=<<1>>\r\nFile Name=/data/*.csv\r\n"
                                            "Search Subdirectories=1\r\nSort format=1AS;\r\nDelimiter=,\r\n"
                                            "Skip Lines=2\r\nDelete Duplicates=1\r\n");
  RunnerOptions o;
  o.script = script;
  o.sortFormat = "2DI;";
  o.delimiter = "\\t";
  o.unique = 0;
  o.bufferSize = 65536;
  JobFields job;
  JobBuild b = BuildJob(o, job);
  ASSERT_TRUE(b.ok()) << b.error;
  EXPECT_EQ(job.m_outputFormat, "<<1>>");
  EXPECT_EQ(job.m_fileSpec, "/data/*.csv");
  EXPECT_EQ(job.m_searchSubdirs, 1);
  EXPECT_EQ(job.m_sortFormat, "2DI;");
  EXPECT_EQ(job.m_delimiterText, "\\t");
  // The text keeps the escape as typed, while m_delimiter holds the real tab.
  EXPECT_EQ(job.m_delimiter, "\t");
  EXPECT_EQ(job.m_skipLines, 2);
  EXPECT_EQ(job.m_deleteDuplicates, 0);
  EXPECT_EQ(job.m_bufferSize, 65536u);

  o.inputs = {"in/x.csv"};
  JobFields withFiles;
  ASSERT_TRUE(BuildJob(o, withFiles).ok());
  EXPECT_EQ(withFiles.m_fileSpec, "in/x.csv") << "FILES replace the script's File Name";
}

// Each row pairs an inconsistent setup with the word its error must name: "-" beside other files,
// --files beside positional names, --output with standard input, and a script that does not exist.
TEST(JobBuilder, InconsistentInputsAreUsageErrors) {
  TempDir dir;
  struct Case {
    RunnerOptions options;
    const char* named;
  } cases[4];
  cases[0].options.inputs = {"-", "a.csv"};
  cases[0].named = "'-'";
  cases[1].options.files = "a.csv";
  cases[1].options.inputs = {"b.csv"};
  cases[1].named = "--files";
  cases[2].options.inputs = {"-"};
  cases[2].options.output = "out";
  cases[2].named = "--output";
  cases[3].options.script = dir.file("missing.tsc");
  cases[3].named = "missing.tsc";
  for (const Case& c : cases) {
    JobFields job;
    JobBuild b = BuildJob(c.options, job);
    EXPECT_NE(b.error.find(c.named), std::string::npos) << b.error;
  }
  JobFields job;
  // With no input at all the build fails; a lone "-" is accepted and marks the job as a filter.
  EXPECT_FALSE(BuildJob(RunnerOptions{}, job).ok()) << "a job without input";
  RunnerOptions filter;
  filter.inputs = {"-"};
  JobBuild f = BuildJob(filter, job);
  EXPECT_TRUE(f.ok() && f.filter);
}
