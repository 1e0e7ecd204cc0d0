// Inputs found by fuzzing (fuzz/regressions/), kept as tests of the behaviour they broke.
#include "app/command_line_args.h"

#include <gtest/gtest.h>

using trellion::CommandLineArgs;
using trellion::JoinCommandLine;

// A switch given twice, the last time with an empty value, parses back as empty.
TEST(FuzzRegressions, EmptySwitchValueLastReplacesTheEarlierOne) {
  const std::vector<std::string> cases[] = {
      {"/Frds", "/F"},
      {"o wo]wo]rds", "", "/Frds", "", "/F"},
      {"/Cjob.tsc", "/Fin", "/C"},
  };
  for (const auto& args : cases) {
    auto joined = JoinCommandLine(args);
    ASSERT_TRUE(joined.ok());
    CommandLineArgs parsed(joined.text);
    std::string script = "?", files = "?";
    for (const std::string& arg : args) {
      if (arg.rfind("/C", 0) == 0)
        script = arg.substr(2);
      if (arg.rfind("/F", 0) == 0)
        files = arg.substr(2);
    }
    EXPECT_EQ(parsed.m_scriptPath, script == "?" ? "" : script) << joined.text;
    EXPECT_EQ(parsed.m_fileSpec, files == "?" ? "" : files) << joined.text;
  }
}
