// The catalogue reader, the choice of language from the environment, the German catalogue built
// from po/de.po, and the texts that stay English for the programs that read them.
#include "cli/console_host.h"
#include "res/strings.h"
#include "res/translations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace trellion;

namespace {

// The path is built from the test executable's directory; SetUp fails the test if no catalogue is
// found there.
std::string germanCatalogue() {
  return (std::filesystem::path(TRELLION_EXE).parent_path() / "locale/de/LC_MESSAGES/trellion.mo").string();
}

// Loads the German catalogue for one test and goes back to English after it.
class German : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(LoadCatalogue(germanCatalogue(), "de")) << germanCatalogue(); }
  // An empty path and language is what drops the catalogue.
  void TearDown() override { LoadCatalogue("", ""); }
};

// Sets the locale variables of one row and restores the previous values afterwards.
class Environment {
public:
  explicit Environment(std::initializer_list<std::pair<const char*, const char*>> values)
      : Environment(std::vector<std::pair<const char*, const char*>>(values)) {}
  // Every locale variable is cleared first, so a row sees only what it sets and nothing from the
  // caller's shell.
  explicit Environment(const std::vector<std::pair<const char*, const char*>>& values) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      // nullopt keeps "unset" apart from "set to empty", so the destructor unsets the variable
      // instead of setting it to an empty value.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : values)
      ::setenv(name, value, 1);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The printf directives of a text, in order.
std::vector<std::string> directives(std::string_view text) {
  // Matches %s, %d and %u, with an optional precision and l, as well as %.Nlf; a translation must
  // keep this sequence so that the formatting arguments still fit.
  static const std::regex directive(R"(%(\.\d+)?l?[sdu]|%\.\d+lf)");
  std::vector<std::string> found;
  // std::sregex_iterator needs std::string iterators, and a string_view's iterators do not fit it,
  // hence the copy.
  std::string copy(text);
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), directive); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str());
  return found;
}

} // namespace

TEST(Translations, LanguagesFollowGettextsRules) {
  // The variables are held in a vector: an initializer_list member would dangle after this statement.
  using Row = std::pair<std::vector<std::pair<const char*, const char*>>, std::vector<std::string>>;
  // Languages are listed most specific first: de_CH.UTF-8@euro is tried in full, then without the
  // codeset, then without the modifier, then as the bare language.
  const std::vector<Row> rows = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8", "de_DE", "de"}},
      {{{"LANG", "de_CH.UTF-8@euro"}}, {"de_CH.UTF-8@euro", "de_CH@euro", "de_CH", "de"}},
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, {}}, // LANGUAGE counts only beside a real locale
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {}},
      {{{"LANG", "POSIX"}}, {}},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "de:fr"}}, {"de", "fr"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR.UTF-8", "fr_FR", "fr"}},
      {{{"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, {}}, // LC_ALL wins over LC_MESSAGES
      {{{"LC_ALL", "de_AT.UTF-8"}, {"LANG", "C"}}, {"de_AT.UTF-8", "de_AT", "de"}},
      {{{"LANG", "pt_BR"}, {"LANGUAGE", "pt_BR:pt:"}}, {"pt_BR", "pt"}},
  };
  for (const auto& [values, expected] : rows) {
    Environment environment(values);
    // An empty list means English. C, C.UTF-8 and POSIX make LANGUAGE count for nothing, LANGUAGE
    // otherwise wins and is not expanded, and its empty entry in pt_BR:pt: is dropped.
    EXPECT_EQ(RequestedLanguages(), expected) << "LANG=" << (std::getenv("LANG") ? std::getenv("LANG") : "");
  }
}

TEST(Translations, EnglishUntilACatalogueIsLoadedAndWhenNoneFits) {
  EXPECT_EQ(LoadString(IDS_START_PAGE_CAPTION), "Trellion - File Parameters");
  // No language is reported while no catalogue is loaded.
  EXPECT_TRUE(TranslationLanguage().empty());
  {
    Environment environment({{"LANG", "fr_FR.UTF-8"}});
    EXPECT_EQ(LoadTranslations(), "");
  }
  {
    Environment environment({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en:de"}});
    EXPECT_EQ(LoadTranslations(), "") << "English first in LANGUAGE: the source texts";
  }
  // A failed load returns false and leaves the English texts in place.
  EXPECT_FALSE(LoadCatalogue("/nonexistent/trellion.mo", "de"));
  EXPECT_EQ(LoadString(IDS_START_PAGE_CAPTION), "Trellion - File Parameters");
}

TEST(Translations, CataloguesAreLookedForBesideTheExecutableAndBelowItsPrefix) {
  // Three folders are searched: locale beside the executable, then share/locale one and two levels
  // above it, with the .. parts left unresolved.
  std::string directory = std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(CatalogueFolders(), (std::vector<std::string>{directory + "locale", directory + "../share/locale",
                                                          directory + "../../share/locale"}));
}

// LoadSourceString gives the English text even with German loaded; Translate looks a text up by
// its context and its English text together, and falls back to the English text.
TEST_F(German, TextsComeFromTheCatalogueAndTheSourceStaysEnglish) {
  EXPECT_EQ(TranslationLanguage(), "de");
  EXPECT_EQ(LoadString(IDS_WIZARD_NEXT), "&Weiter >");
  EXPECT_EQ(FormatString(IDS_NO_FILES_MATCH, "'*.csv'"), "keine Dateien passen zu '*.csv'");
  EXPECT_EQ(LoadSourceString(IDS_WIZARD_NEXT), "&Next >");
  EXPECT_EQ(LoadString(12345), "");
  EXPECT_EQ(Translate("--help", "Print the version and exit"), "Die Version ausgeben und beenden");
  EXPECT_EQ(Translate("--help", "not in the catalogue"), "not in the catalogue");
  EXPECT_EQ(Translate("4006", "&Next"), "&Next") << "the context and the English text together find a text";
}

TEST_F(German, EveryTextKeepsItsDirectivesOneMnemonicAndItsFixedParts) {
  // Every id must keep the English text's printf directives in order and its count of & mnemonics,
  // since the formatting arguments and the dialog accelerators rely on them.
  for (const auto& [id, english] : StringTable()) {
    std::string_view german = LoadString(id);
    EXPECT_EQ(directives(german), directives(english)) << id << ": " << german;
    auto mnemonics = [](std::string_view text) {
      std::size_t count = 0;
      for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
        // "& ", &nbsp;, &gt; and &lt; are not mnemonics and are not counted.
        if (text.substr(at, 2) != "& " && text.substr(at, 6) != "&nbsp;" && text.substr(at, 4) != "&gt;" &&
            text.substr(at, 4) != "&lt;")
          ++count;
      }
      return count;
    };
    EXPECT_EQ(mnemonics(german), mnemonics(english)) << id << ": " << german;
  }
  // What the console reads back and the file dialog's patterns.
  std::string_view prompt = LoadString(IDS_OVERWRITE_PROMPT);
  // The console matches y, n and c in the answers, so the German prompt must still show those
  // letters in brackets; the dialog filter must keep its pattern separators.
  for (const char* answer : {"[y]", "[n]", "[c]"})
    EXPECT_NE(prompt.find(answer), std::string_view::npos) << prompt;
  std::string_view filter = LoadString(IDS_SCRIPT_FILTER);
  EXPECT_NE(filter.find("|*.tsc|"), std::string_view::npos) << filter;
  EXPECT_NE(filter.find("|*.*||"), std::string_view::npos) << filter;
}

TEST_F(German, TheWrittenToLineIsEnglishInAPipeAndGermanOnATerminal) {
  for (bool terminal : {false, true}) {
    std::ostringstream out, err;
    std::istringstream in;
    // Only the last flag differs between rounds: the written-to line is German only when it is
    // true, and English otherwise so that programs reading stdout find the same text.
    ConsoleHost host(ConsoleStreams{out, err, in, false, false, terminal}, {});
    host.message(std::string(LoadString(IDS_SORTED_WRITTEN)) + "out/a.csv");
    EXPECT_EQ(out.str(), terminal ? "Sortierte Datei wurde geschrieben nach : out/a.csv\n"
                                  : "Sorted file was written to : out/a.csv\n");
    EXPECT_EQ(err.str(), "");
  }
}

TEST_F(German, TheOverwriteQuestionIsReadBackInTheSameLanguage) {
  std::ostringstream out, err;
  std::istringstream in;
  ConsoleHost host(ConsoleStreams{out, err, in, false, false, false}, {OverwritePolicy::Never});
  // Under Never the skip report is German, and the path is still taken back out of the German
  // question.
  EXPECT_EQ(host.askYesNoCancel(FormatString(IDS_OVERWRITE_QUESTION, "out/a.csv")), Host::Answer::No);
  EXPECT_EQ(err.str(), "trellion: out/a.csv existiert und wurde nicht überschrieben\n");
}
