// The built trellion in German (LANG=de_DE.UTF-8, whether or not the system has that locale):
// messages and --help from the catalogue, the "written to" line English into a pipe, and English
// where the locale says C or no translation exists.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {
struct TranslationsTest : ::testing::Test {
  TempDir dir;
  Outcome run(std::vector<std::string> args, std::vector<std::string> env) {
    // Empties the variables that take precedence over LANG, so the test's own environment cannot
    // change the language; each row's entries are added after these.
    Launch launch{std::move(args), dir.path(), {}, {"LC_ALL=", "LC_MESSAGES=", "LANGUAGE="}};
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    return RunTrellion(launch);
  }
};
} // namespace

TEST_F(TranslationsTest, MessagesAndHelpFollowTheLocale) {
  struct Row {
    std::vector<std::string> env;
    const char* expected;
  };
  // The rows check that LANGUAGE chooses German under an English LANG, that LC_ALL=C gives English
  // under a German LANG, and that French, which has no catalogue, falls back to English.
  const Row rows[] = {
      {{"LANG=de_DE.UTF-8"}, "trellion: ungültiges --skip 'x': geben Sie eine Zeilenzahl ab 0 an\n"},
      {{"LANG=en_GB.UTF-8", "LANGUAGE=de"},
       "trellion: ungültiges --skip 'x': geben Sie eine Zeilenzahl ab 0 an\n"},
      {{"LANG=de_DE.UTF-8", "LC_ALL=C"}, "trellion: invalid --skip 'x': give a number of lines from 0 up\n"},
      {{"LANG=fr_FR.UTF-8"}, "trellion: invalid --skip 'x': give a number of lines from 0 up\n"},
  };
  for (const Row& row : rows) {
    Outcome outcome = run({"--skip", "x", "a.csv"}, row.env);
    EXPECT_EQ(outcome.status, 2);
    // Only the first line of the error is compared; if it had no newline, npos + 1 would wrap to 0
    // and the empty substring would fail the check.
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n') + 1), row.expected) << row.env[0];
  }
  Outcome help = run({"--help"}, {"LANG=de_DE.UTF-8"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Aufruf: trellion [OPTIONEN]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Den Auftrag aus einer Skriptdatei laden (*.tsc)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Gut zu wissen:"), std::string::npos) << help.out;
}

TEST_F(TranslationsTest, TheWrittenToLineStaysEnglishForScriptsAndTheOutputIsTheSame) {
  dir.write("data.csv", "b,2\na,1\n");
  Outcome german = run({"-d", ",", "-k", "1AS", "-o", "de", "data.csv"}, {"LANG=de_DE.UTF-8"});
  // LANG=C gives the English run that the German one is compared with.
  Outcome english = run({"-d", ",", "-k", "1AS", "-o", "en", "data.csv"}, {"LANG=C"});
  EXPECT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(german.out, "Sorted file was written to : de/data.csv\n");
  EXPECT_EQ(english.out, "Sorted file was written to : en/data.csv\n");
  // The language changes messages only; the sorted bytes are identical.
  EXPECT_EQ(TempDir::read(dir.file("de/data.csv")), TempDir::read(dir.file("en/data.csv")));
}
