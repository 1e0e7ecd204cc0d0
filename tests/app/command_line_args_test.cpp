#include "app/command_line_args.h"

#include <gtest/gtest.h>
#include <random>

using trellion::CommandLineArgs;
using trellion::JoinCommandLine;

TEST(CommandLineArgs, Parses) {
  struct Case {
    std::string text;
    std::string script;
    std::string fileSpec;
  };
  const Case cases[] = {
      {R"(/C"/jobs/daily job.tsc" /F"/in/*.txt")", "/jobs/daily job.tsc", "/in/*.txt"},
      {"/Cjob.tsc", "job.tsc", ""},
      {"/cjob.tsc /fin.csv", "job.tsc", "in.csv"},
      // A blank after the letter leaves the value empty; the word after it is stray text.
      {"/C job.tsc", "", ""},
      {R"(/F"a \"b\" c")", "", "a \"b\" c"},
      // Backslashes not before a quote stay, quoted or not.
      {R"(/C"C:\dir\x y" /Fa\b\"c)", "C:\\dir\\x y", "a\\b\"c"},
      // Unix paths: a value runs to the blank, so its slashes start no switch.
      {"/C/home/u/job.tsc /F/data/*.csv", "/home/u/job.tsc", "/data/*.csv"},
      {"/Fx/Cy", "", "x/Cy"},
      {R"(/C"a b"/Fc)", "a b", "c"},
      {"/Ca /Cb /fx /Fy", "b", "y"},
      {"/C\"\" /F", "", ""},
      {"/C", "", ""},
      {"/", "", ""},
      {"", "", ""},
      {"stray words /Cjob.tsc more", "job.tsc", ""},
      // Other letters are skipped with their value, quoted or not.
      {R"(/X"skip /Cno" /Yskip/Fno /Cyes)", "yes", ""},
      {"/ /Cjob", "", ""},
      {"//Cjob /Fin", "", "in"},
      {R"(/C"unclosed value /F x)", "unclosed value /F x", ""},
      {R"(/C"ends in \")", "ends in \"", ""},
      {"/C\t/Fin", "\t/Fin", ""},
  };
  for (const Case& c : cases) {
    CommandLineArgs args(c.text);
    EXPECT_EQ(args.m_scriptPath, c.script) << c.text;
    EXPECT_EQ(args.m_fileSpec, c.fileSpec) << c.text;
  }
}

TEST(JoinCommandLine, QuotesValuesThatNeedIt) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  const Case cases[] = {
      {{"/C/jobs/daily job.tsc", "/F/in/*.txt"}, R"(/C"/jobs/daily job.tsc" /F/in/*.txt)"},
      {{"/C", "job.tsc"}, "/C job.tsc"},
      {{"/Fsay \"hi\""}, R"(/F"say \"hi\"")"},
      {{"/Cplain\\path"}, "/Cplain\\path"},
      {{"two words", "", "/F"}, R"("two words" "" /F"")"},
      {{"/Ctab\there"}, "/C\"tab\there\""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    auto joined = JoinCommandLine(c.args);
    EXPECT_TRUE(joined.ok());
    EXPECT_EQ(joined.text, c.text);
  }
}

TEST(JoinCommandLine, RefusesAQuotedValueEndingInBackslash) {
  auto joined = JoinCommandLine({"/Cok", "/Fa b\\", "/Cc\"d\\"});
  EXPECT_FALSE(joined.ok());
  EXPECT_EQ(joined.unrepresentable, "/Fa b\\");
  // Stray text is never parsed, so it may end in a backslash.
  EXPECT_TRUE(JoinCommandLine({"/Cok", "stray text\\"}).ok());
}

// Whatever argv the shell hands over, /C and /F values come back from the parser unchanged.
TEST(JoinCommandLine, ArgvRoundTripsThroughTheParser) {
  static const std::string alphabet = "ab/\\\" \t*?.;~-'x\xe9";
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  auto randomValue = [&] {
    std::string value(length(rng), ' ');
    for (char& c : value)
      c = alphabet[pick(rng)];
    return value;
  };
  int joinedCount = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string script = randomValue();
    std::string spec = randomValue();
    std::vector<std::string> args = {(round % 2 ? "/c" : "/C") + script, (round % 3 ? "/F" : "/f") + spec};
    if (round % 4 == 0)
      std::swap(args[0], args[1]);
    auto joined = JoinCommandLine(args);
    auto badEnding = [](const std::string& v) {
      return !v.empty() && v.back() == '\\' && v.find_first_of(" \t\"") != std::string::npos;
    };
    ASSERT_EQ(joined.ok(), !badEnding(script) && !badEnding(spec)) << script << " | " << spec;
    if (!joined.ok())
      continue;
    ++joinedCount;
    CommandLineArgs parsed(joined.text);
    ASSERT_EQ(parsed.m_scriptPath, script) << joined.text;
    ASSERT_EQ(parsed.m_fileSpec, spec) << joined.text;
  }
  EXPECT_GT(joinedCount, 1000) << "the generator should mostly produce representable values";
}
