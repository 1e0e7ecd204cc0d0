/*
 * Tests SaveScript and LoadScript on JobFields through files in a temporary directory. For saving,
 * they check the exact bytes written: an [Action] section, CRLF line ends, a fixed key order, and
 * keys that appear only for some jobs. For loading, they check which keys are applied and which
 * fields are kept, that the delimiter is recomputed, which keys are reported as ignored, and that
 * a failed load or save changes neither the job nor the file. Fixed-seed random jobs must load
 * back to the same fields and save again to the same bytes.
 */
#include "script/job_script.h"

#include <climits>
#include <gtest/gtest.h>
#include <random>

#include "engine/keys.h"
#include "match/escape.h"
#include "script/profile_file.h"
#include "support/temp_dir.h"

using trellion::JobFields;
using trellion::LoadScript;
using trellion::SaveScript;
using trellion::ScriptError;

static std::string describe(const JobFields& job) {
  // Flattens the fields into one string, so a single EXPECT_EQ on two jobs shows every field that
  // differs. It includes m_bufferSize, which scripts do not carry, so a loaded job must be given
  // the buffer size before it is compared.
  return "fileSpec=" + job.m_fileSpec + " subdirs=" + std::to_string(job.m_searchSubdirs) +
         " buffer=" + std::to_string(job.m_bufferSize) + " skip=" + std::to_string(job.m_skipLines) +
         " delimText=" + job.m_delimiterText + " delim=" + job.m_delimiter + " sort=" + job.m_sortFormat +
         " output=" + job.m_outputFormat + " dups=" + std::to_string(job.m_deleteDuplicates) +
         " dupKeys=" + std::to_string(job.m_deleteDuplicateKeys) + " outPath=" + job.m_outputPath +
         " encoding=" + job.m_encoding + " header=" + std::to_string(job.m_headerLines);
}

// A job whose every field differs from what the test scripts set.
static JobFields startingJob() {
  JobFields job;
  job.m_fileSpec = "/cmd/line/*.txt";
  job.m_searchSubdirs = 1;
  job.m_bufferSize = 64000;
  job.m_skipLines = 7;
  // The escaped text "\\t" differs from m_delimiter's "stale". A load that recomputes the
  // delimiter therefore shows up as "\t" even when the script has no Delimiter line.
  job.m_delimiterText = "\\t";
  job.m_delimiter = "stale";
  job.m_sortFormat = "9DS;";
  job.m_outputFormat = "<<9>>";
  job.m_deleteDuplicates = 1;
  job.m_outputPath = "/out/";
  return job;
}

TEST(SaveScript, WritesTheSevenKeysInOrder) {
  TempDir dir;
  JobFields job;
  job.m_outputFormat = "<<2>>,<<1>>";
  job.m_fileSpec = "/data/*.csv";
  job.m_sortFormat = "2AI;";
  job.m_delimiterText = ",";
  job.m_skipLines = 1;
  // The buffer size is set but is missing from the expected bytes: no script line carries it.
  job.m_bufferSize = 5000000;
  job.m_outputPath = "/elsewhere/";
  job.m_headerLines = 2;
  ASSERT_TRUE(SaveScript(job, dir.file("job.tsc")).ok());
  // Lines follow a fixed key order, whatever order the fields were set in. Defaults such as Search
  // Subdirectories=0 are written out as well.
  const std::string expected = "[Action]\r\n"
                               "Output format=<<2>>,<<1>>\r\n"
                               "File Name=/data/*.csv\r\n"
                               "Search Subdirectories=0\r\n"
                               "Sort format=2AI;\r\n"
                               "Delimiter=,\r\n"
                               "Skip Lines=1\r\n"
                               "Delete Duplicates=0\r\n"
                               "Output Path=/elsewhere/\r\n"
                               "Header Lines=2\r\n";
  EXPECT_EQ(TempDir::read(dir.file("job.tsc")), expected);

  // Without an output path and header lines the script holds the seven keys alone, as scripts
  // always did.
  JobFields noPath = job;
  noPath.m_outputPath.clear();
  noPath.m_headerLines = 0;
  ASSERT_TRUE(SaveScript(noPath, dir.file("seven.tsc")).ok());
  // The expected text cut just before "Output Path" is exactly the seven-key script.
  EXPECT_EQ(TempDir::read(dir.file("seven.tsc")), expected.substr(0, expected.find("Output Path")));

  // Saving over an existing script replaces it without reading it first.
  dir.write("other.tsc", "[Action]\r\nExtra=1\r\n[More]\r\n");
  ASSERT_TRUE(SaveScript(job, dir.file("other.tsc")).ok());
  // The Extra key and the [More] section of the old file are gone, because the whole file is
  // rewritten.
  EXPECT_EQ(TempDir::read(dir.file("other.tsc")), expected);
}

// One line per key is a line of its own after the others, only in scripts that ask for it, so that
// every other script is written as before; a script without it asks for every line.
TEST(ScriptKeys, DeleteDuplicateKeys) {
  TempDir dir;
  JobFields job;
  job.m_outputFormat = "<<1>>";
  job.m_sortFormat = "1AIQ;3DIN;";
  job.m_deleteDuplicateKeys = 1;
  ASSERT_TRUE(SaveScript(job, dir.file("keys.tsc")).ok());
  const std::string saved = TempDir::read(dir.file("keys.tsc"));
  EXPECT_NE(saved.find("Sort format=1AIQ;3DIN;\r\n"), std::string::npos);
  // The 46 bytes are "Delete Duplicates=0\r\n" (21) plus "Delete Duplicate Keys=1\r\n" (25), so
  // the new key comes last.
  EXPECT_EQ(saved.substr(saved.size() - 46), "Delete Duplicates=0\r\nDelete Duplicate Keys=1\r\n");
  job.m_deleteDuplicateKeys = 0;
  ASSERT_TRUE(SaveScript(job, dir.file("plain.tsc")).ok());
  // A zero value writes no line at all.
  EXPECT_EQ(TempDir::read(dir.file("plain.tsc")).find("Duplicate Keys"), std::string::npos);

  struct Case {
    const char* lines;
    int keys;
    int dups;
  };
  const Case cases[] = {
      {"Delete Duplicate Keys=1\r\n", 1, 1},
      {"Delete Duplicate Keys=1\r\nDelete Duplicates=0\r\n", 1, 0},
      {"Delete Duplicates=0\r\nDelete Duplicate Keys=0\r\n", 0, 0},
      {"Delete Duplicates=0\r\n", 0, 0}, // absent: off, whatever the job held
  };
  for (const Case& c : cases) {
    dir.write("load.tsc", std::string("[Action]\r\nOutput format=x\r\n") + c.lines);
    JobFields loaded = startingJob();
    // The flag is set to 1 before each load, so the last row proves that a missing key resets it
    // to 0 instead of keeping the job's value. The second row shows that the order of lines in the
    // file does not matter.
    loaded.m_deleteDuplicateKeys = 1;
    ASSERT_TRUE(LoadScript(loaded, dir.file("load.tsc")).ok()) << c.lines;
    EXPECT_EQ(loaded.m_deleteDuplicateKeys, c.keys) << c.lines;
    EXPECT_EQ(loaded.m_deleteDuplicates, c.dups) << c.lines;
  }
}

// An older program ends a key at a letter it does not know, so a script has N and Q after each key's
// other letters: "3NDS" would read there as column 3 ascending and a key without a column, which
// leaves the file unsorted; "3DSN;" loses only the numeric reading. Formats without the letters
// are written exactly as the job holds them.
TEST(ScriptKeys, LettersOlderProgramsDoNotKnowGoLast) {
  struct Case {
    const char* format;
    const char* saved;
  };
  const Case cases[] = {
      {"3NDS", "3DSN;"}, {"1qa;2", "1AIQ;2AI;"}, {"2QNd;1AI", "2DINQ;1AI;"}, {"1AIQ;3DIN;", "1AIQ;3DIN;"},
      {"2ai", "2ai"},    {"1DS;x;", "1DS;x;"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    JobFields job;
    job.m_outputFormat = "<<1>>";
    job.m_sortFormat = c.format;
    ASSERT_TRUE(SaveScript(job, dir.file("keys.tsc"), true).ok()) << c.format;
    EXPECT_NE(TempDir::read(dir.file("keys.tsc")).find(std::string("\r\nSort format=") + c.saved + "\r\n"),
              std::string::npos)
        << c.format;
    // The same keys as before.
    std::vector<trellion::SortKey> given, saved;
    trellion::ParseSortFormat(given, c.format);
    trellion::ParseSortFormat(saved, c.saved);
    // Parsing both texts and comparing their canonical form proves that moving the letters changed
    // no key.
    EXPECT_EQ(trellion::GetSortFormat(saved), trellion::GetSortFormat(given)) << c.format;
  }
}

TEST(LoadScript, AppliesPresentKeysAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string script;
    // Each expect starts from startingJob(), so it lists only the fields the script changes. Every
    // other field must survive the load.
    void (*expect)(JobFields&); // applied to startingJob() to give the expected job
    std::vector<std::string> ignored;
  };
  const Case cases[] = {
      {"complete",
       "[Action]\r\nOutput format=<<2>>,<<1>>\r\nFile Name=/data/*.csv\r\nSearch Subdirectories=0\r\n"
       "Sort format=2AI;\r\nDelimiter=,\r\nSkip Lines=1\r\nDelete Duplicates=0\r\n",
       [](JobFields& j) {
         j.m_outputFormat = "<<2>>,<<1>>";
         j.m_fileSpec = "/data/*.csv";
         j.m_searchSubdirs = 0;
         j.m_sortFormat = "2AI;";
         j.m_delimiterText = ",";
         j.m_delimiter = ",";
         j.m_skipLines = 1;
         j.m_deleteDuplicates = 0;
       },
       {}},
      {"only output format; delimiter recomputed anyway",
       "[Action]\nOutput format=x",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         // With no Delimiter line the delimiter is still rebuilt from the kept "\\t", giving a
         // real tab.
         j.m_delimiter = "\t";
       },
       {}},
      {"section and key in other case",
       "[action]\noutput FORMAT=x\nskip LINES=3\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
         j.m_skipLines = 3;
       },
       {}},
      {"leading blank kept",
       "[Action]\nOutput format= <<1>>\nSkip Lines= 12\n",
       [](JobFields& j) {
         // Everything after '=' is kept, so a leading blank is part of the value.
         j.m_outputFormat = " <<1>>";
         j.m_delimiter = "\t";
         j.m_skipLines = 12;
       },
       {}},
      {"malformed integers leave their fields",
       "[Action]\nOutput format=x\nSkip Lines=12 \nSearch Subdirectories=yes\nDelete Duplicates\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
       },
       {"Search Subdirectories", "Skip Lines", "Delete Duplicates"}},
      {"empty integer is 0",
       "[Action]\nOutput format=x\nSkip Lines=\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
         // An empty integer value reads as 0 and is not treated as malformed.
         j.m_skipLines = 0;
       },
       {}},
      {"output path; an empty one keeps the job's",
       "[Action]\nOutput format=x\nOutput Path=/saved/out/\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
         j.m_outputPath = "/saved/out/";
       },
       {}},
      {"header lines",
       "[Action]\nOutput format=x\nHeader Lines=3\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
         j.m_headerLines = 3;
       },
       {}},
      {"empty output path",
       "[Action]\nOutput format=x\nOutput Path=\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         // An empty Output Path keeps "/out/" from the job.
         j.m_delimiter = "\t";
       },
       {}},
      {"empty file name keeps the command line's",
       "[Action]\nOutput format=x\nFile Name=\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         j.m_delimiter = "\t";
       },
       {}},
      {"prefix match takes the first line",
       "[Action]\nDelimiter2=;\nOutput format=x\nDelimiter=,\n",
       [](JobFields& j) {
         j.m_outputFormat = "x";
         // Keys match by prefix and the first matching line wins, so "Delimiter2=;" sets the
         // delimiter, and the later "Delimiter=," is not applied.
         j.m_delimiterText = ";";
         j.m_delimiter = ";";
       },
       {}},
      {"escaped delimiter and values with '='",
       "[Action]\nOutput format=<<1>>=<<2>>\nDelimiter=\\0x3b\nSort format=1AS;=\n",
       [](JobFields& j) {
         j.m_outputFormat = "<<1>>=<<2>>";
         j.m_delimiterText = "\\0x3b";
         // m_delimiterText keeps the escape text exactly as written, while m_delimiter holds the
         // character the test expects after expansion. Values are split at the first '=' only, so
         // later '=' signs stay in the value.
         j.m_delimiter = ";";
         j.m_sortFormat = "1AS;=";
       },
       {}},
      {"REGEDIT4 banner and a later duplicate section",
       "REGEDIT4\n[Action]\nOutput format=first\n[ACTION]\nOutput format=second\n",
       [](JobFields& j) {
         j.m_outputFormat = "first";
         // The banner line before the section is skipped, and only the first section whose name
         // matches "[Action]" in any case is read.
         j.m_delimiter = "\t";
       },
       {}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    JobFields job = startingJob();
    JobFields expected = startingJob();
    c.expect(expected);
    auto result = LoadScript(job, dir.write("job.tsc", c.script));
    // dir.write returns the path of the file it wrote, so each case loads its own script.
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.message();
    EXPECT_EQ(describe(job), describe(expected)) << c.name;
    EXPECT_EQ(result.ignoredKeys, c.ignored) << c.name;
  }
}

TEST(LoadScript, FailureLeavesTheJobUnchanged) {
  const std::string longValue(1024, 'x');
  struct Case {
    // An empty script here means no file is written, so reading fails, which is a different case
    // from an existing empty file.
    std::string script; // empty: no file at all
    ScriptError error;
    std::string key;
  };
  const Case cases[] = {
      {"", ScriptError::CannotRead, ""},
      {"\n", ScriptError::NoAction, ""},
      {"[Other]\nOutput format=x\n", ScriptError::NoAction, ""},
      {"[Action]\nFile Name=/a\nSkip Lines=3\n", ScriptError::NoOutputFormat, ""},
      {"[Action]\nOutput format\nFile Name=/a\n", ScriptError::NoOutputFormat, ""},
      {"[Action]\nOutput format=" + longValue + "\n", ScriptError::ValueTooLong, "Output format"},
      {"[Action]\nOutput format=x\nFile Name=/a\nSort format=" + longValue, ScriptError::ValueTooLong,
       "Sort format"},
      {"[Action]\nOutput format=x\nSkip Lines=" + std::string(1020, ' ') + "1234", ScriptError::ValueTooLong,
       "Skip Lines"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = c.script.empty() ? dir.file("missing.tsc") : dir.write("job.tsc", c.script);
    JobFields job = startingJob();
    auto result = LoadScript(job, path);
    EXPECT_EQ(result.error, c.error) << c.script;
    EXPECT_EQ(result.key, c.key) << c.script;
    EXPECT_FALSE(result.message().empty());
    // Each failure, whatever its kind, leaves every field as startingJob() set it.
    EXPECT_EQ(describe(job), describe(startingJob())) << c.script;
  }
  JobFields job;
  auto empty = LoadScript(job, dir.write("empty.tsc", ""));
  // A file that exists but is empty reports Empty, not CannotRead.
  EXPECT_EQ(empty.error, ScriptError::Empty);
}

TEST(LoadScript, ReportsWhetherTheFileSpecificationChanged) {
  TempDir dir;
  JobFields job;
  job.m_fileSpec = "/in/*.txt";
  EXPECT_FALSE(LoadScript(job, dir.write("a.tsc", "[Action]\nOutput format=x\nFile Name=/in/*.txt\n"))
                   .fileSpecChanged);
  EXPECT_FALSE(LoadScript(job, dir.write("b.tsc", "[Action]\nOutput format=x\n")).fileSpecChanged);
  // File names compare case-sensitively: "*.TXT" against "*.txt" counts as a change. A script
  // without File Name does not.
  EXPECT_TRUE(LoadScript(job, dir.write("c.tsc", "[Action]\nOutput format=x\nFile Name=/in/*.TXT\n"))
                  .fileSpecChanged);
  EXPECT_EQ(job.m_fileSpec, "/in/*.TXT");
}

TEST(SaveScript, RefusesValuesAScriptCannotCarry) {
  TempDir dir;
  // The file is read again after every refused save, to prove that refusing happens before the
  // file is touched.
  const std::string previous = dir.write("job.tsc", "[Action]\r\nOutput format=keep\r\n");
  struct Case {
    void (*change)(JobFields&);
    ScriptError error;
    std::string key;
  };
  const Case cases[] = {
      {[](JobFields& j) { j.m_outputFormat.assign(1024, 'x'); }, ScriptError::ValueTooLong, "Output format"},
      {[](JobFields& j) { j.m_fileSpec = "/a\nSkip Lines=99"; }, ScriptError::LineBreakInValue, "File Name"},
      {[](JobFields& j) { j.m_delimiterText = "\n"; }, ScriptError::LineBreakInValue, "Delimiter"},
      // A CR alone ends a script line as well.
      {[](JobFields& j) { j.m_outputFormat = "<<1>>\r<<2>>"; }, ScriptError::LineBreakInValue,
       "Output format"},
  };
  for (const Case& c : cases) {
    JobFields job;
    c.change(job);
    auto result = SaveScript(job, previous);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(TempDir::read(previous), "[Action]\r\nOutput format=keep\r\n");
  }
  auto result = SaveScript(JobFields{}, dir.file("no/such/dir/job.tsc"));
  EXPECT_EQ(result.error, ScriptError::CannotWrite);
  // A missing directory reports CannotWrite and keeps the system error code in osError.
  EXPECT_EQ(result.osError, ENOENT);
}

// Values a script must carry unharmed: blanks at either end, '=', brackets, backslashes, tabs and
// bytes above 0x7F.
static std::string randomText(std::mt19937& rng, std::size_t maxLength) {
  static const std::string alphabet = "abcXYZ019 =[];,<>*?/\\\t\"'~\x80\xe9";
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // Lengths run from 0 up to maxLength, so empty values are covered too.
  std::string text(length(rng), ' ');
  for (char& c : text)
    c = alphabet[pick(rng)];
  return text;
}

// "Encoding" is written only for a job that names one, so other scripts keep their bytes; a
// script without it means automatic, and one with a name this program does not know is read so too.
TEST(ScriptEncoding, WrittenWhenNamedAndReadLeniently) {
  TempDir dir;
  JobFields job;
  job.m_outputFormat = "<<1>>";
  job.m_encoding = "Windows-1252";
  ASSERT_TRUE(SaveScript(job, dir.file("job.tsc")).ok());
  // Only a job that names an encoding gets an Encoding line.
  EXPECT_NE(TempDir::read(dir.file("job.tsc")).find("\r\nEncoding=Windows-1252\r\n"), std::string::npos);
  struct Case {
    const char* line;
    const char* encoding;
    bool ignored;
  } cases[] = {
      {"Encoding=iso-8859-15\r\n", "ISO-8859-15", false},
      {"Encoding=UTF-16\r\n", "UTF-16", false},
      {"Encoding=Automatic\r\n", "", false},
      {"", "", false},
      {"Encoding=EBCDIC\r\n", "", true},
  };
  for (const Case& c : cases) {
    dir.write("in.tsc", std::string("[Action]\r\nOutput format=<<1>>\r\n") + c.line);
    JobFields loaded;
    // The job is seeded with "stale", so rows that expect "" show that loading overwrites the
    // encoding, including when the script has no Encoding line.
    loaded.m_encoding = "stale";
    auto result = LoadScript(loaded, dir.file("in.tsc"));
    ASSERT_TRUE(result.ok()) << c.line;
    EXPECT_EQ(loaded.m_encoding, c.encoding) << c.line;
    // Names are upper-cased, and "Automatic" reads as empty. An unknown name also reads as empty,
    // but its key is reported as ignored.
    EXPECT_EQ(!result.ignoredKeys.empty(), c.ignored) << c.line;
  }
}

TEST(ScriptRoundTrip, SavedJobsLoadBackAndSaveToTheSameBytes) {
  TempDir dir;
  // A fixed seed makes a failing round reproducible.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> anyInt(INT_MIN, INT_MAX);
  for (int round = 0; round < 200; ++round) {
    JobFields job;
    // Round 0 tries an empty output format and round 1 the longest value a script can carry. Later
    // rounds use random text.
    job.m_outputFormat = randomText(rng, round == 0 ? 0 : 60);
    job.m_fileSpec = "/" + randomText(rng, 40);
    job.m_searchSubdirs = round % 2;
    job.m_sortFormat = randomText(rng, 20);
    job.m_delimiterText = randomText(rng, 4);
    // After round 100 the skip count takes any int, negatives included, so the full range must
    // come back as written.
    job.m_skipLines = round < 100 ? round : anyInt(rng);
    job.m_deleteDuplicates = anyInt(rng);
    job.m_deleteDuplicateKeys = round % 3 == 0 ? 0 : (round % 3 == 1 ? 1 : anyInt(rng));
    if (round == 1)
      job.m_outputFormat.assign(trellion::ProfileSection::kMaxValueLength, '<');

    const std::string path = dir.file("job.tsc");
    ASSERT_TRUE(SaveScript(job, path).ok());
    const std::string bytes = TempDir::read(path);

    JobFields loaded;
    // Scripts do not carry the buffer size, so it is copied over to let describe() compare the
    // rest.
    loaded.m_bufferSize = job.m_bufferSize;
    auto result = LoadScript(loaded, path);
    ASSERT_TRUE(result.ok()) << result.message();
    EXPECT_TRUE(result.ignoredKeys.empty());
    // The expected delimiter is whatever ExpandEscapes makes of the text, because loading rebuilds
    // it that way.
    job.m_delimiter = trellion::ExpandEscapes(job.m_delimiterText);
    ASSERT_EQ(describe(loaded), describe(job)) << "round " << round;

    ASSERT_TRUE(SaveScript(loaded, path).ok());
    // Saving the loaded job must give back the first file byte for byte.
    ASSERT_EQ(TempDir::read(path), bytes) << "round " << round;
  }
}
