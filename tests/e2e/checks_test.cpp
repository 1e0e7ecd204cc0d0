// The command line's checks and the file set's rules, on the built executable: what a user typing
// a job gets told, and which files a run reads and writes.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
const char* kPeople = "name,city\n\"Okafor, Ada\",Lisbon\nBram,amsterdam\n\"Chen, Li\",Boston\n";

// Each test starts in its own temporary folder holding in/people.csv.
struct ChecksTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { dir.write("in/people.csv", kPeople); }
  // cwd names a subfolder of the temporary folder, or the folder itself when empty; the last
  // member is empty, so no file is fed to standard input.
  Outcome run(std::vector<std::string> args, std::string cwd = {}) {
    return RunTrellion({std::move(args), cwd.empty() ? dir.path() : dir.file(cwd), {}});
  }
  bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};
} // namespace

TEST_F(ChecksTest, SortKeysOnTheCommandLineAreStrict) {
  struct Case {
    const char* keys;
    const char* bad; // the piece named in the usage error; null: the keys are fine
  } cases[] = {
      {"x", "'x'"},
      {"0AS", "'0AS'"},
      {"1ZS", "'1ZS'"},
      {"1DS;garbage", "'garbage'"},
      {"AS", "'AS'"},
      // One direction, one case rule, one N and one Q, in any order.
      {"1AD", "'1AD'"},
      {"1SI", "'1SI'"},
      {"1NN", "'1NN'"},
      {"3DX", "'3DX'"},
      {"99999999999AS", "'99999999999AS'"},
      {"2AI;1DS;", nullptr},
      {"1", nullptr},
      {"1d;2s", nullptr},
      {"1SA", nullptr},
      {"2AIN;1dsq", nullptr},
      {"3DN;1QNAS", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    Outcome r = run({"-d", ",", "-k", c.keys, "-q", "--overwrite", "in/people.csv"});
    if (!c.bad) {
      EXPECT_EQ(r.status, 0) << c.keys << "\n" << r.err;
      continue;
    }
    // Status 2 is a usage error, and the message quotes the offending piece of the keys.
    EXPECT_EQ(r.status, 2) << c.keys;
    EXPECT_TRUE(has(r.err, "invalid sort key " + std::string(c.bad))) << r.err;
  }
  // A script keeps its lenient reading: what it cannot read as a key is passed over.
  dir.write("job.tsc", "[Action]\r\nOutput format=<<1>>\r\nSort format=1DS;x;\r\nDelimiter=,\r\n");
  Outcome script = run({"-s", "job.tsc", "-q", "-o", "viaScript", "in/people.csv"});
  EXPECT_EQ(script.status, 0) << script.err;
  // 1DS compares bytes in descending order, and the header is not skipped: 'n' > 'B' > '"', so
  // "name" comes first and the quoted names come last, "Okafor before "Chen.
  EXPECT_EQ(TempDir::read(dir.file("viaScript/people.csv")), "name\nBram\n\"Okafor, Ada\"\n\"Chen, Li\"\n");
}

TEST_F(ChecksTest, OneLinePerKey) {
  dir.write("in/orders.csv", "\"Okafor, Ada\",12.5\nBram,-3\nOkafor,7\n\"Okafor, Ada\",1e2\nBram,+4\n");
  // A group is the lines whose keys all compare equal: one per customer, the first in byte order.
  Outcome r = run({"-d", ",", "-k", "1AIQ", "--unique-key", "-q", "in/orders.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/orders.csv")), "Bram,+4\nOkafor,7\n\"Okafor, Ada\",12.5\n");
  // A second, numeric key makes every line a group of its own, so all five stay; 2DN puts +4
  // before -3 and 1e2 (100) before 12.5.
  Outcome two = run({"-d", ",", "-k", "1AIQ;2DN", "--unique-key", "-q", "-o", "two", "in/orders.csv"});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(TempDir::read(dir.file("two/orders.csv")),
            "Bram,+4\nBram,-3\nOkafor,7\n\"Okafor, Ada\",1e2\n\"Okafor, Ada\",12.5\n");
  // Keys first, then equal output lines.
  Outcome both =
      run({"-d", ",", "-k", "2AN", "--unique-key", "-u", "-F", "<<1>>", "-q", "-o", "both", "in/orders.csv"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(TempDir::read(dir.file("both/orders.csv")), "Bram\nOkafor\n\"Okafor, Ada\"\n");

  // Without a key that orders, there are no groups to keep one line of: a usage error, before
  // anything is written.
  dir.write("keys.tsc", "[Action]\r\nOutput format=<<1>>\r\nDelimiter=,\r\nDelete Duplicate Keys=1\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"-d", ",", "--unique-key", "in/orders.csv"}, "--unique-key needs a sort key"},
      {{"-s", "keys.tsc", "in/orders.csv"}, "Delete Duplicate Keys needs at least one sort key"},
      {{"-k", "1", "--unique-key", "--no-unique-key", "in/orders.csv"}, "--unique-key and --no-unique-key"},
  };
  // Every case must fail with status 2 and name its cause.
  for (const Case& c : cases) {
    Outcome refused = run(c.args);
    EXPECT_EQ(refused.status, 2) << c.says;
    EXPECT_TRUE(has(refused.err, c.says)) << refused.err;
  }
  // --no-unique-key switches off the script's setting, and with no sort key the lines stay in
  // input order.
  EXPECT_EQ(run({"-s", "keys.tsc", "--no-unique-key", "-q", "-o", "kept", "in/orders.csv"}).status, 0);
  EXPECT_EQ(TempDir::read(dir.file("kept/orders.csv")),
            "\"Okafor, Ada\"\nBram\nOkafor\n\"Okafor, Ada\"\nBram\n");
  // A key from the command line completes the script: five lines fall into three groups, and the
  // quote byte puts the quoted name first.
  Outcome withKeys = run({"-s", "keys.tsc", "-k", "1", "-q", "-o", "grouped", "in/orders.csv"});
  EXPECT_EQ(withKeys.status, 0) << withKeys.err;
  EXPECT_EQ(TempDir::read(dir.file("grouped/orders.csv")), "\"Okafor, Ada\"\nBram\nOkafor\n");
}

TEST_F(ChecksTest, ARepeatedOptionIsNamedInOurWords) {
  Outcome r = run({"-k", "1AS", "--sort", "2AS", "in/people.csv"});
  EXPECT_EQ(r.status, 2);
  // The message is worded by trellion itself, not by the parser library, whose wording would
  // contain "At Most".
  EXPECT_TRUE(has(r.err, "trellion: --sort was given more than once")) << r.err;
  EXPECT_FALSE(has(r.err, "At Most")) << r.err;
  EXPECT_EQ(run({"-q", "--quiet", "-k", "1AS", "--overwrite", "in/people.csv"}).status, 0)
      << "flags may repeat";
}

TEST_F(ChecksTest, ADelimiterIsOneByte) {
  // "é" is two bytes in UTF-8, ",," is two characters, and "\t\t" is two escaped tabs: none of
  // them is one byte.
  for (const char* delimiter : {"é", ",,", "\\t\\t"}) {
    Outcome r = run({"-d", delimiter, "-k", "1AS", "in/people.csv"});
    EXPECT_EQ(r.status, 2) << delimiter;
    EXPECT_TRUE(has(r.err, "invalid delimiter '" + std::string(delimiter) + "'")) << r.err;
  }
  // The checks run before the output folder is made.
  EXPECT_FALSE(fs::exists(dir.file("output")));
  dir.write("in/tabs.tsv", "b\t2\na\t1\n");
  // "\t" is read as one tab byte.
  Outcome tab = run({"-d", "\\t", "-k", "1AS", "-F", "<<2>>", "-q", "in/tabs.tsv"});
  EXPECT_EQ(tab.status, 0) << tab.err;
  EXPECT_EQ(TempDir::read(dir.file("output/tabs.tsv")), "1\n2\n");
}

TEST_F(ChecksTest, FillWidthsCountUtf8Characters) {
  dir.write("in/names.txt", "é\nab\n\xff\n");
  Outcome r = run({"-k", "1AS", "-F", "<<1W3F.>>|<<1W-4Fxé>>", "-q", "in/names.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A fill cut to the width keeps whole characters; a value that is not UTF-8 counts its bytes.
  EXPECT_EQ(TempDir::read(dir.file("output/names.txt")), "ab.|xéab\né..|éxéé\n\xff..|xé\xff\n");
}

TEST_F(ChecksTest, ScriptsWithAByteOrderMarkOrCarriageReturnsAreRead) {
  // Each '@' stands for the case's line end; the skipped header and 1DS give the same three lines
  // in every case.
  const std::string body = "[Action]@Output format=<<1>>@Sort format=1DS;@Delimiter=,@Skip Lines=1@";
  struct Case {
    const char* name;
    const char* bom;
    const char* lineEnd;
  } cases[] = {
      {"bom.tsc", "\xEF\xBB\xBF", "\r\n"}, {"cr.tsc", "", "\r"}, {"bomcr.tsc", "\xEF\xBB\xBF", "\r"}};
  for (const Case& c : cases) {
    std::string text = c.bom + body;
    // Searching from the start again each time is fine because no line end contains '@'.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
      text.replace(at, 1, c.lineEnd);
    dir.write(c.name, text);
    std::string out = std::string("out-") + c.name;
    Outcome r = run({"-s", c.name, "-o", out, "-q", "in/people.csv"});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(TempDir::read(dir.file(out + "/people.csv")), "Bram\n\"Okafor, Ada\"\n\"Chen, Li\"\n")
        << c.name;
  }
}

TEST_F(ChecksTest, AScriptOverOneMebibyteIsRefused) {
  // The padding alone is ten bytes over 1 MiB, so the file is too large whatever the header
  // weighs.
  std::string big = "[Action]\r\nOutput format=<<1>>\r\n" + std::string((1 << 20) + 10, ';') + "\r\n";
  dir.write("big.tsc", big);
  Outcome r = run({"-s", "big.tsc", "in/people.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "cannot load script 'big.tsc': the file is larger than 1 MiB")) << r.err;
  // An endless device is refused too, after reading a mebibyte of it (a limit on memory makes a
  // script read without end fail rather than take the machine).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit; // a sanitizer's shadow memory needs more address space than the limit
#else
  // ulimit -v counts KiB, so this caps the process near 4 GB of address space.
  const std::string limit = "ulimit -v 4000000; ";
#endif
  // /dev/zero never ends; the script is refused once a mebibyte has been read, and the input "-"
  // reads an empty standard input.
  Outcome zero = RunShell(limit + "\"$TRELLION\" -s /dev/zero - </dev/null", dir.path());
  EXPECT_EQ(zero.status, 2) << zero.err;
  EXPECT_TRUE(has(zero.err, "larger than 1 MiB")) << zero.err;
}

TEST_F(ChecksTest, MasksMatchNamesCaseSensitively) {
  dir.write("in/DATA.csv", "B\nA\n");
  dir.write("in/data.csv", "b\na\n");
  dir.write("in/Data.CSV", "y\nx\n");
  Outcome r = run({"-k", "1AS", "-q", "in/data.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.file("output/data.csv")));
  EXPECT_FALSE(fs::exists(dir.file("output/DATA.csv"))) << "another file on Linux";
  // No shell runs the command, so trellion expands the mask itself: DATA.csv and data.csv match,
  // Data.CSV does not.
  Outcome masks = run({"-k", "1AS", "-q", "-o", "masked", "--files", "in/*.csv"});
  EXPECT_EQ(masks.status, 0) << masks.err;
  EXPECT_TRUE(fs::exists(dir.file("masked/DATA.csv")));
  EXPECT_FALSE(fs::exists(dir.file("masked/Data.CSV"))) << "*.csv does not take .CSV";
}

TEST_F(ChecksTest, SavingAJobWithoutAFormatIsRefused) {
  Outcome r = run({"-d", ",", "-k", "1AS", "--save-script", "j.tsc", "in/people.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "--save-script needs --format")) << r.err;
  // The refusal comes before anything is written, so no script file appears.
  EXPECT_FALSE(fs::exists(dir.file("j.tsc")));
  // With a format the saved job writes the same under /C as under --script.
  Outcome saved =
      run({"-d", ",", "-k", "1AS", "-F", "<<2>>,<<1>>", "--save-script", "j.tsc", "in/people.csv"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  Outcome script = run({"-s", "j.tsc", "-q", "-o", "viaScript"});
  EXPECT_EQ(script.status, 0) << script.err;
  // The /C switch runs the saved job with its own defaults and writes to output/; the two outputs
  // must match byte for byte.
  Outcome switches = run({"/Cj.tsc"});
  EXPECT_EQ(switches.status, 0) << switches.err;
  EXPECT_EQ(TempDir::read(dir.file("output/people.csv")), TempDir::read(dir.file("viaScript/people.csv")));
  // The 18 bytes are "Boston," (7), the quoted "\"Chen, Li\"" (10) and "\n" (1); the quote byte
  // makes Chen sort first under 1AS.
  EXPECT_EQ(TempDir::read(dir.file("output/people.csv")).substr(0, 18), "Boston,\"Chen, Li\"\n");
}

TEST_F(ChecksTest, TheScriptFileIsAnOutputLikeAnyOther) {
  const std::vector<std::string> job{"-d", ",", "-k", "1AS", "-F", "<<1>>", "in/people.csv", "--save-script"};
  auto save = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = job;
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  };
  dir.write("j.tsc", "mine\n");
  Outcome kept = save({"j.tsc"});
  // Status 1: the script file falls under the same no-overwrite default as any output, and the
  // user's file is kept.
  EXPECT_EQ(kept.status, 1);
  EXPECT_TRUE(has(kept.err, "j.tsc exists and was not overwritten (use --overwrite")) << kept.err;
  Outcome notClobbered = save({"j.tsc", "--no-clobber"});
  EXPECT_EQ(notClobbered.status, 1);
  EXPECT_TRUE(has(notClobbered.err, "j.tsc exists and was not overwritten")) << notClobbered.err;
  EXPECT_EQ(TempDir::read(dir.file("j.tsc")), "mine\n");
  Outcome replaced = save({"j.tsc", "--overwrite"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(has(TempDir::read(dir.file("j.tsc")), "[Action]"));
  // Never over an input of the job, whatever the policy says.
  Outcome overInput = save({"in/people.csv", "--overwrite"});
  // A usage error (2), even with --overwrite, and the input keeps its bytes.
  EXPECT_EQ(overInput.status, 2);
  EXPECT_TRUE(has(overInput.err, "'in/people.csv' is an input of the job")) << overInput.err;
  EXPECT_EQ(TempDir::read(dir.file("in/people.csv")), kPeople);
}

TEST_F(ChecksTest, OutputsAreNeverReadBackAsInputs) {
  dir.write("d/f.txt", "b\na\n");
  dir.write("d/sub/g.txt", "d\nc\n");
  // The second run would find d/output from the first one if outputs were walked as inputs.
  for (int i = 0; i < 2; ++i) {
    Outcome r = run({"-r", "-k", "1AS", "-q", "--overwrite", "."}, "d");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(TempDir::read(dir.file("d/output/f.txt")), "a\nb\n");
  EXPECT_EQ(TempDir::read(dir.file("d/output/sub/g.txt")), "c\nd\n");
  EXPECT_FALSE(fs::exists(dir.file("d/output/output"))) << "the output directory was walked";
  // An output directory inside the input tree, named any way, is kept out of the walk as well.
  for (int i = 0; i < 2; ++i) {
    // "d/./sub/../sorted" names d/sorted, and it is kept out of the walk although it is spelled
    // differently.
    Outcome r =
        run({"-r", "-k", "1AS", "-q", "--overwrite", "-o", "d/./sub/../sorted", "--files", "d/*.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_TRUE(fs::exists(dir.file("d/sorted/sub/g.txt")));
  EXPECT_FALSE(fs::exists(dir.file("d/sorted/sorted"))) << "the output directory was walked";
}

TEST_F(ChecksTest, AnOutputDirectoryThatCannotBeMadeIsNamedWithTheCause) {
  // /sys refuses new directories to everyone, root included.
  Outcome r = run({"-k", "1AS", "-o", "/sys/trellion-test-output/x", "in/people.csv"});
  // Status 1 is a failure at run time; the error names the deepest folder that could not be made,
  // with its real cause rather than a missing parent.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.err, "/sys/trellion-test-output: ")) << r.err;
  EXPECT_FALSE(has(r.err, "No such file or directory")) << r.err;
  dir.write("plain", "a file where a directory should be\n");
  // A plain file in the path makes the creation fail with "Not a directory".
  Outcome blocked = run({"-k", "1AS", "-o", "plain/out", "in/people.csv"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_TRUE(has(blocked.err, "plain/out: Not a directory")) << blocked.err;
}

TEST_F(ChecksTest, FilesInSeveralDirectoriesRunAsOneJob) {
  dir.write("data/a.csv", "b\na\n");
  dir.write("data/c.csv", "z\ny\n");
  dir.write("archive/b.csv", "d\nc\n");
  dir.write("archive/x.bin", std::string("a\x01\n", 3));
  Outcome r = run({"-k", "1AS", "data/a.csv", "archive/b.csv", "data/c.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Files are grouped by folder in the order each folder first appears: both data files come
  // before archive/b.csv.
  EXPECT_EQ(r.out, "Sorted file was written to : output/a.csv\nSorted file was written to : output/c.csv\n"
                   "Sorted file was written to : output/b.csv\n");
  EXPECT_EQ(TempDir::read(dir.file("output/b.csv")), "c\nd\n");
  // One exit status for all groups: a failure in one is the run's failure.
  Outcome mixed = run({"-k", "1AS", "-o", "mixed", "-q", "archive/x.bin", "data/a.csv"});
  // x.bin holds a control byte and its group fails, which makes the run's status 1, while a.csv is
  // still written.
  EXPECT_EQ(mixed.status, 1);
  EXPECT_TRUE(fs::exists(dir.file("mixed/a.csv")));
  // Two inputs that would be written to one output: a usage error before anything runs.
  dir.write("archive/a.csv", "old\n");
  Outcome clash = run({"-k", "1AS", "-o", "clash", "data/c.csv", "data/a.csv", "archive/a.csv"});
  EXPECT_EQ(clash.status, 2);
  EXPECT_TRUE(has(clash.err, "'clash/a.csv' would be written from two inputs")) << clash.err;
  EXPECT_TRUE(has(clash.err, "'data/a.csv', 'archive/a.csv'")) << clash.err;
  // The clash is found before anything runs, so no clash folder is made.
  EXPECT_FALSE(fs::exists(dir.file("clash")));
  // FILES in several directories cannot be saved as one script.
  Outcome save = run({"-k", "1AS", "-F", "<<1>>", "--save-script", "j.tsc", "data/a.csv", "archive/b.csv"});
  EXPECT_EQ(save.status, 2);
  EXPECT_TRUE(has(save.err, "'archive/b.csv' is in another")) << save.err;
}

TEST_F(ChecksTest, HelpSaysWhatSurprisesAUser) {
  std::string help = run({"--help"}).out;
  for (const char* said : {"Blank lines are dropped", "first key's case rule applies to every key",
                           "finds nothing in a value leaves it empty", "case-sensitively"})
    EXPECT_TRUE(has(help, said)) << said << "\n" << help;
}

// The bundled example loses nothing from its own data: every phone number reaches the output.
TEST_F(ChecksTest, TheExampleJobKeepsItsData) {
  const std::string examples = std::string(TRELLION_SOURCE_DIR) + "/examples/";
  Outcome r = run({"-s", examples + "contacts.tsc", "-f", examples + "contacts.csv", "-o", "ex", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string in = TempDir::read(examples + "contacts.csv");
  std::string out = TempDir::read(dir.file("ex/contacts.csv"));
  // Counts the input's newlines; the output must have one line fewer because the header line is
  // dropped.
  std::size_t lines = 0;
  for (std::size_t at = in.find('\n'); at != std::string::npos; at = in.find('\n', at + 1))
    ++lines;
  EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), lines - 1)
      << "header skipped";
  for (std::size_t start = in.find('\n') + 1; start < in.size();) {
    std::size_t end = in.find('\n', start);
    std::string line = in.substr(start, end - start);
    start = end + 1;
    // The phone is the field before the e-mail address, the last one.
    std::size_t mail = line.rfind(',');
    // The phone field lies between the last comma and the one before it; the output must carry it
    // after a ';' at a line's end.
    std::size_t phoneStart = line.rfind(',', mail - 1) + 1;
    std::string phone = line.substr(phoneStart, mail - phoneStart);
    EXPECT_TRUE(has(out, ";" + phone + "\n")) << line << "\n" << out;
  }
}

TEST_F(ChecksTest, SkippedAndHeaderLinesTogetherFitTheCount) {
  std::string input = dir.write("in/hba.txt", "h\nb\na\n");
  // 2147483647 is the largest int, the ceiling for skipped and header lines together.
  dir.write("skip.tsc", "[Action]\r\nOutput format=<<1>>\r\nSkip Lines=2147483647\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{"--skip", "2147483647", "--header", "1"}, 2, ""},
      {{"--skip", "1", "--header", "2147483647"}, 2, ""},
      {{"-s", "skip.tsc", "--header", "1"}, 2, ""},
      {{"--skip", "2147483646", "--header", "1"}, 0, ""},
      {{"--skip", "1", "--header", "2147483646"}, 0, "b\na\n"},
      {{"--skip", "2147483647"}, 0, ""},
      {{"--header", "2147483647"}, 0, "h\nb\na\n"},
      {{"--skip", "1", "--header", "1"}, 0, "b\na\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-k", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-");
    // The input reaches the program on standard input through the trailing "-".
    Outcome r = RunTrellion({args, dir.path(), input});
    // Labels the case with its options for the failure messages; cases with more than two
    // arguments have four.
    std::string named = c.args[0] + " " + c.args[1] + (c.args.size() > 2 ? " " + c.args[3] : "");
    EXPECT_EQ(r.status, c.status) << named << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << named;
    if (c.status == 2) {
      EXPECT_TRUE(has(r.err, "--skip and --header together come to more than 2147483647 lines")) << r.err;
    }
  }
}

TEST_F(ChecksTest, ALoneBackslashDelimiterIsTheBackslash) {
  dir.write("in/slashed.txt", "b\\2\na\\1\n");
  // A lone backslash is taken as the delimiter itself, not as the start of an escape.
  Outcome r = run({"-d", "\\", "-k", "2", "-F", "<<2>>", "-q", "in/slashed.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir.file("output/slashed.txt")), "1\n2\n");
  // Saved, it reads back as the same delimiter.
  Outcome saved =
      run({"-d", "\\", "-k", "2", "-F", "<<2>>", "-q", "--save-script", "job.tsc", "in/slashed.txt"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  Outcome again = run({"-s", "job.tsc", "-q", "-o", "again"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(TempDir::read(dir.file("again/slashed.txt")), "1\n2\n");
  // An escaped backslash is one too; a backslash after another character makes two bytes.
  Outcome escaped = run({"-d", "\\\\", "-k", "2", "-F", "<<2>>", "-q", "-o", "escaped", "in/slashed.txt"});
  EXPECT_EQ(TempDir::read(dir.file("escaped/slashed.txt")), "1\n2\n") << escaped.err;
  // "," followed by a backslash is two bytes, so it is refused as a delimiter.
  Outcome two = run({"-d", ",\\", "-k", "1", "in/slashed.txt"});
  EXPECT_EQ(two.status, 2);
  EXPECT_TRUE(has(two.err, "invalid delimiter ',\\'")) << two.err;
}

TEST_F(ChecksTest, AFlagMayRepeatAnOptionWithAValueMayNot) {
  const std::string rule = "A flag may be repeated; an option that takes a value may be given once.";
  EXPECT_TRUE(has(run({"--help"}).out, rule));
  for (const char* doc : {"/README.md", "/docs/trellion.1.in"}) {
    std::string text = TempDir::read(std::string(TRELLION_SOURCE_DIR) + doc);
    std::string flat;
    // Joins wrapped lines with single blanks and collapses runs of blanks, so a sentence broken
    // across lines in the README or the man page still matches as one line.
    for (char c : text)
      if (c != '\n' && !(c == ' ' && !flat.empty() && flat.back() == ' '))
        flat += c;
      else if (c == '\n' && !flat.empty() && flat.back() != ' ')
        flat += ' ';
    EXPECT_TRUE(has(flat, "A flag may be repeated; an option that takes a value may be given once")) << doc;
  }
  std::vector<std::string> job = {"-d", ",", "-k", "1AS", "--overwrite", "in/people.csv"};
  for (std::vector<std::string> flags : {std::vector<std::string>{"-u", "-u"},
                                         {"-q", "--quiet"},
                                         {"-q", "-q"},
                                         {"-r", "--recursive"},
                                         {"--overwrite"},
                                         {"--no-unique", "--no-unique"}}) {
    flags.insert(flags.end(), job.begin(), job.end());
    Outcome r = run(flags);
    EXPECT_EQ(r.status, 0) << flags[0] << " " << flags[1] << "\n" << r.err;
  }
  // The job already gives "-d ,", so the last case repeats it once more and is refused like the
  // others.
  for (std::vector<std::string> twice : {std::vector<std::string>{"--skip", "1", "--skip", "1"},
                                         {"-o", "a", "--output", "a"},
                                         {"-S", "1M", "-S", "1M"},
                                         {"-d", ","}}) {
    twice.insert(twice.end(), job.begin(), job.end());
    Outcome r = run(twice);
    EXPECT_EQ(r.status, 2) << twice[0];
    EXPECT_TRUE(has(r.err, "was given more than once")) << r.err;
  }
}
