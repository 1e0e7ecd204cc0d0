// The manual page and `trellion --help` list the same options with the same argument names.
// An option added to the program without its paragraph in docs/trellion.1.in (or the other way
// round) fails here, naming it.
#include "run_trellion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
// One option as both sources write it: its names in order, then its argument, e.g.
// "-s, --script FILE" or "--no-clobber".
using OptionSet = std::set<std::string>;

std::string canonical(const std::vector<std::string>& names, const std::string& argument) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return argument.empty() ? text : text + " " + argument;
}

// Splits "-s,--script FILE" or "-s, --script FILE" into names and argument.
std::string parseOptionWords(const std::string& words) {
  std::vector<std::string> names;
  std::string argument;
  std::istringstream in(std::regex_replace(words, std::regex(","), " "));
  for (std::string word; in >> word;) {
    if (word[0] == '-')
      names.push_back(word);
    else if (argument.empty() && std::regex_match(word, std::regex("[A-Z][A-Z_:]*")))
      argument = word; // not a default shown as "[0]" or a repetition "..."
  }
  return canonical(names, argument);
}

// The options of the help text: the lines under "Options:" up to the next blank line, each
// "  NAMES [ARGUMENT]   description", where the description begins after a run of blanks.
OptionSet helpOptions(const std::string& help) {
  OptionSet options;
  std::istringstream in(help);
  bool inOptions = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Options:") {
      inOptions = true;
      continue;
    }
    if (!inOptions)
      continue;
    if (line.empty())
      break;
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] != '-')
      continue; // a description carried over to the next line
    options.insert(parseOptionWords(line.substr(start, line.find("  ", start) - start)));
  }
  return options;
}

// The options of the manual page: the tag line after each .TP in the OPTIONS section, as in
// "\fB\-s\fR, \fB\-\-script\fR \fIFILE\fR", with the font changes and escaped hyphens undone.
OptionSet manOptions(const std::string& page) {
  OptionSet options;
  std::istringstream in(page);
  bool inOptions = false, tagNext = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      inOptions = line == ".SH OPTIONS";
      continue;
    }
    if (!inOptions)
      continue;
    if (line == ".TP") {
      tagNext = true;
      continue;
    }
    if (!tagNext)
      continue;
    tagNext = false;
    line = std::regex_replace(line, std::regex("\\\\f(\\[[^\\]]*\\]|\\(..|.)"), "");
    line = std::regex_replace(line, std::regex("\\\\-"), "-");
    line = std::regex_replace(line, std::regex("^\\.[A-Z]+ |\""), "");
    options.insert(parseOptionWords(line));
  }
  return options;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string missingFrom(const OptionSet& from, const OptionSet& in) {
  std::string missing;
  for (const std::string& option : from) {
    if (in.count(option) == 0)
      missing += "\n  " + option;
  }
  return missing;
}
} // namespace

TEST(ManPage, ParsersReadBothNotations) {
  EXPECT_EQ(helpOptions("Usage: x\n\nOptions:\n  -h,--help     Print\n  -S,--buffer-size SIZE  Bytes\n"
                        "  --no-clobber  Never\n  --skip N [0]  Lines\n                carried "
                        "over\n\nFooter -x,--not-an-option\n"),
            (OptionSet{"-h, --help", "-S, --buffer-size SIZE", "--no-clobber", "--skip N"}));
  EXPECT_EQ(manOptions(".SH DESCRIPTION\n.TP\n.B trellion\n.SH OPTIONS\n.TP\n\\fB\\-s\\fR, "
                       "\\fB\\-\\-script\\fR \\fIFILE\\fR\nLoad.\n.TP\n.B \\-\\-quiet\nQuiet.\n"
                       ".SH EXIT STATUS\n.TP\n.B 0\n"),
            (OptionSet{"-s, --script FILE", "--quiet"}));
}

TEST(ManPage, ListsEveryOptionOfTheHelpAndNoOther) {
  Outcome help = RunTrellion({{"--help"}});
  ASSERT_EQ(help.status, 0) << help.err;
  OptionSet fromHelp = helpOptions(help.out);
  OptionSet fromPage = manOptions(readFile(TRELLION_SOURCE_DIR "/docs/trellion.1.in"));
  ASSERT_GT(fromHelp.size(), 10u) << "the help text's option list was not found:\n" << help.out;
  EXPECT_EQ(missingFrom(fromHelp, fromPage), "")
      << "in `trellion --help` but not in docs/trellion.1.in (OPTIONS, a .TP paragraph each)";
  EXPECT_EQ(missingFrom(fromPage, fromHelp), "") << "in docs/trellion.1.in but not in `trellion --help`";
}
