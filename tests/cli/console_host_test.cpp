/*
 * Checks the console host used by the command-line runner by handing it string streams in place of
 * stdout, stderr and stdin, together with flags that say whether stdin and stderr are terminals.
 * The tests pin down where each kind of output goes: the written-to line goes to stdout, and
 * everything else goes to stderr with the program prefix. They also check how the overwrite
 * question is settled by policy or by reading stdin, and how the progress bar is drawn and erased.
 * Quiet drops only the written-to line and the bar, never an error.
 */
#include "cli/console_host.h"

#include "base/file_error.h"
#include "res/strings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

using namespace trellion;

namespace {
// String streams cannot be copied, so the host refers to these; the Console must outlive the host,
// and each test reads out and err afterwards.
struct Console {
  std::ostringstream out, err;
  std::istringstream in;
  explicit Console(std::string input = {}) : in(std::move(input)) {}
  ConsoleHost host(ConsoleOptions options, bool inTerminal = false, bool errTerminal = false) {
    return ConsoleHost(ConsoleStreams{out, err, in, inTerminal, errTerminal}, options);
  }
};

std::string question(const std::string& path) {
  return FormatString(IDS_OVERWRITE_QUESTION, path);
}
} // namespace

TEST(ConsoleHost, WrittenToLinesGoToStdoutOnOneLineAndQuietDropsThem) {
  Console c;
  ConsoleHost host = c.host({});
  host.message(std::string(LoadString(IDS_SORTED_WRITTEN)) + "out/a b.csv");
  EXPECT_EQ(c.out.str(), "Sorted file was written to : out/a b.csv\n");
  EXPECT_EQ(c.err.str(), "");

  Console quiet;
  ConsoleHost silent = quiet.host({OverwritePolicy::Ask, true});
  silent.message(std::string(LoadString(IDS_SORTED_WRITTEN)) + "out/a.csv");
  silent.message(LoadString(IDS_BINARY_FILE));
  EXPECT_EQ(quiet.out.str(), "");
  // The binary-file text is not a written-to line, so it reaches stderr even in quiet mode.
  EXPECT_EQ(quiet.err.str(), "trellion: Cannot process binary files\n") << "quiet never hides errors";

  // A message while an input is processed names it; once the input is done, messages stand alone.
  Console named;
  ConsoleHost host2 = named.host({});
  host2.fileBegins("in/data.bin");
  host2.message(LoadString(IDS_BINARY_FILE));
  // An empty path is what marks the input as done.
  host2.fileBegins({});
  host2.message(LoadString(IDS_BINARY_FILE));
  EXPECT_EQ(named.err.str(),
            "trellion: in/data.bin: Cannot process binary files\ntrellion: Cannot process binary files\n");
}

TEST(ConsoleHost, ErrorsGoToStderrPrefixedAndAreCounted) {
  Console c;
  ConsoleHost host = c.host({});
  // The line break inside the message is flattened to a blank so that each report stays one
  // prefixed line, and errorsReported counts plain messages as well as file errors.
  host.message("first\nsecond");
  host.fileError(FileError("in/x.csv", ENOENT, "open"));
  EXPECT_EQ(c.out.str(), "");
  EXPECT_EQ(c.err.str(), "trellion: first second\ntrellion: " + FileError("in/x.csv", ENOENT).text() + "\n");
  EXPECT_EQ(host.errorsReported(), 2);
}

TEST(ConsoleHost, OverwriteQuestionFollowsPolicyAndTerminal) {
  using A = Host::Answer;
  struct Case {
    OverwritePolicy policy;
    bool terminal;
    std::string input;
    A answer;
    bool reportsSkip;
  } cases[] = {
      {OverwritePolicy::Always, false, "", A::Yes, false},
      {OverwritePolicy::Always, true, "n\n", A::Yes, false},
      {OverwritePolicy::Never, true, "y\n", A::No, true},
      {OverwritePolicy::Ask, false, "y\n", A::No, true}, // a pipe on stdin is data, not an answer
      {OverwritePolicy::Ask, true, "y\n", A::Yes, false},
      {OverwritePolicy::Ask, true, "  No\n", A::No, false},
      {OverwritePolicy::Ask, true, "c\n", A::Cancel, false},
      {OverwritePolicy::Ask, true, "what\nYES\n", A::Yes, false}, // asks again until it understands
      {OverwritePolicy::Ask, true, "", A::Cancel, false},         // end of input stops the run
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("input '" + k.input + "'");
    Console c(k.input);
    ConsoleHost host = c.host({k.policy}, k.terminal);
    // skippedByPolicy counts only answers decided without the user, under Never or under Ask with
    // stdin not a terminal; a typed No is not a skip.
    EXPECT_EQ(host.askYesNoCancel(question("out/a.csv")), k.answer);
    EXPECT_EQ(host.skippedByPolicy(), k.reportsSkip ? 1 : 0);
    if (k.reportsSkip) {
      EXPECT_NE(c.err.str().find("trellion: out/a.csv exists and was not overwritten"), std::string::npos)
          << c.err.str();
    }
    EXPECT_EQ(c.out.str(), "") << "nothing of the question reaches stdout";
  }
}

TEST(ConsoleHost, TerminalQuestionShowsTheFileAndChoices) {
  Console c("what\ny\n");
  ConsoleHost host = c.host({}, true);
  // The first answer is not understood, so the question is asked again and the prompt appears
  // twice, with the question's line break turned into a blank.
  host.askYesNoCancel(question("out/a.csv"));
  std::string prompt =
      "File out/a.csv exists Would you like to overwrite it?" + std::string(LoadString(IDS_OVERWRITE_PROMPT));
  EXPECT_EQ(c.err.str(), prompt + prompt);
}

TEST(ConsoleHost, SkipReportSuggestsOverwriteOnlyWhereTheOptionExists) {
  Console options, switches, noClobber;
  // Default options add a hint naming --overwrite to the skip report; with suggestOverwrite off,
  // or under Never, the report is the bare sentence.
  options.host({}).askYesNoCancel(question("a"));
  ConsoleOptions plain;
  plain.suggestOverwrite = false;
  switches.host(plain).askYesNoCancel(question("a"));
  noClobber.host({OverwritePolicy::Never}).askYesNoCancel(question("a"));
  EXPECT_NE(options.err.str().find("--overwrite"), std::string::npos);
  EXPECT_EQ(switches.err.str(), "trellion: a exists and was not overwritten\n");
  EXPECT_EQ(noClobber.err.str(), "trellion: a exists and was not overwritten\n");
}

TEST(ConsoleHost, ProgressBarOnlyOnATerminalAndErasedAtClose) {
  ConsoleOptions now;
  now.progressDelay = std::chrono::milliseconds(0);
  Console term;
  ConsoleHost host = term.host(now, false, true);
  int closed = 0;
  host.progressOpen("Processing", &closed);
  host.progressSetPosition(100);
  host.progressSetPosition(101); // same percent: not drawn again
  host.progressClose();
  EXPECT_EQ(closed, 1);
  // A single draw led by a carriage return, then at close a return plus the erase-to-end-of-line
  // sequence, which leaves the terminal line empty.
  EXPECT_EQ(term.err.str(), "\r" + ProgressBarLine("Processing", 100) + "\r\033[K");
  EXPECT_EQ(term.out.str(), "");

  // No bar is drawn when stderr is a pipe, or in quiet mode even on a terminal, yet the close flag
  // is still set.
  for (bool quiet : {false, true}) {
    Console c;
    ConsoleOptions o = now;
    o.quiet = quiet;
    ConsoleHost h = c.host(o, false, /*errTerminal=*/quiet);
    int flag = 0;
    h.progressOpen("Processing", &flag);
    h.progressSetPosition(150);
    h.progressClose();
    EXPECT_EQ(c.err.str(), "") << "quiet " << quiet;
    EXPECT_EQ(flag, 1);
  }
}

TEST(ConsoleHost, MessageDuringProgressClearsTheBarFirst) {
  ConsoleOptions now;
  now.progressDelay = std::chrono::milliseconds(0);
  Console c;
  ConsoleHost host = c.host(now, false, true);
  host.progressOpen("Processing", nullptr);
  host.progressSetPosition(40);
  // The error must first erase the bar's line so that the message does not land in the middle of
  // the bar.
  host.fileError(FileError("a.csv", EACCES));
  std::string err = c.err.str();
  EXPECT_NE(err.find("\r\033[Ktrellion: a.csv"), std::string::npos) << err;
}

TEST(ConsoleHost, ProgressBarLineAndQuestionPath) {
  // Positions below the start show 0% and positions past the end show 100%, with the count of
  // hashes following the percent.
  EXPECT_EQ(ProgressBarLine("P", 0, 10), "P [          ]   0%");
  EXPECT_EQ(ProgressBarLine("P", 101, 10), "P [#####     ]  50%");
  EXPECT_EQ(ProgressBarLine("P", 500, 10), "P [##########] 100%");
  EXPECT_EQ(ProgressBarLine("P", -3, 10), "P [          ]   0%");
  // The path is recovered even when it contains the question's own words; text that is not a
  // question comes back whole.
  EXPECT_EQ(PathOfOverwriteQuestion(question("dir/File x exists")), "dir/File x exists");
  EXPECT_EQ(PathOfOverwriteQuestion("something else"), "something else");
}
