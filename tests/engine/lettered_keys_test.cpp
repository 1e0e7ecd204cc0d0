// Numeric keys (N), keys without their quotes (Q) and one line per key, against a reference that
// reads the fields the way a user means them, written apart from the engine's code.
#include "base/recording_host.h"
#include "engine/keys.h"
#include "engine/lines.h"
#include "engine/sort_engine.h"
#include "engine/sort_job.h"
#include "engine/sorted_buffer.h"
#include "support/engine_settings.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <regex>

using namespace trellion;

namespace {

// Collapses a comparison result of any size to -1, 0 or 1.
int sign(int v) {
  return (v > 0) - (v < 0);
}

// ---- The reference ----

// A field that starts and ends with a double quote is the text between them, each "" read as one.
std::string refUnquote(const std::string& field) {
  // Fields shorter than two characters, or not quoted at both ends, come back unchanged, so a lone
  // quote stays a quote.
  if (field.size() < 2 || field.front() != '"' || field.back() != '"')
    return field;
  std::string out;
  // The loop stops before the closing quote. It drops the second quote of a doubled pair only when
  // the pair lies before the closing quote, so "a""b" reads as a"b while a lone inner quote
  // ("a"b") is kept.
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    out += field[i];
    if (field[i] == '"' && i + 2 < field.size() && field[i + 1] == '"')
      ++i;
  }
  return out;
}

// The decimal number a field starts with, after blanks: sign, digits with a '.' fraction, exponent.
std::optional<double> refNumber(const std::string& field) {
  // The match must start at the first character. The exponent counts only with its digits, so "1e"
  // matches just "1". The regex needs a digit, so "inf" and "nan" never match. strtod reads only
  // the matched part, and values out of range come back as plus or minus HUGE_VAL.
  static const std::regex number(R"(^[ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
  std::smatch m;
  if (!std::regex_search(field, m, number, std::regex_constants::match_continuous))
    return std::nullopt;
  return std::strtod(m.str(0).c_str(), nullptr);
}

struct RefKey {
  int column;
  bool ascending, caseSensitive, numeric, unquote;
};

// Reads "3DN;1AIQ;" the way the format describes keys: column, then letters in any order.
std::vector<RefKey> refKeys(const std::string& format) {
  std::vector<RefKey> keys;
  std::size_t i = 0;
  while (i < format.size()) {
    RefKey k{0, true, false, false, false};
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
      k.column = k.column * 10 + (format[i++] - '0');
    for (; i < format.size() && format[i] != ';'; ++i) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
      k.ascending = k.ascending && c != 'D';
      k.caseSensitive = k.caseSensitive || c == 'S';
      k.numeric = k.numeric || c == 'N';
      k.unquote = k.unquote || c == 'Q';
    }
    // Steps past the ';', or past the end of the format.
    ++i;
    keys.push_back(k);
  }
  return keys;
}

struct RefLine {
  std::string line;
  std::vector<std::string> texts;            // per key, unquoted for Q keys
  std::vector<std::optional<double>> values; // per key, for N keys
};

// Columns count from 1. The split is the engine's own SplitColumns with '"' as the quote, so the
// reference and the engine find the same field bytes.
std::string field(const std::string& line, int column) {
  LineRecord record;
  SplitColumns(line, '"', ',', record);
  return std::string(record.column(static_cast<std::size_t>(column - 1)));
}

// Key by key: numbers by value, fields without a number before numbers, texts (and fields without a
// number among themselves) by the digit-aware comparison, with the first key's case rule.
int refCompareKeys(const std::vector<RefKey>& keys, const RefLine& a, const RefLine& b) {
  for (std::size_t j = 0; j < keys.size(); ++j) {
    int c = 0;
    const auto &va = a.values[j], &vb = b.values[j];
    if (keys[j].numeric && va && vb)
      c = *va < *vb ? -1 : (*vb < *va ? 1 : 0);
    else if (keys[j].numeric && (va || vb))
      c = va ? 1 : -1;
    else
      c = keys[0].caseSensitive ? CompareNatural(a.texts[j], b.texts[j])
                                : CompareNaturalNoCase(a.texts[j], b.texts[j]);
    if (c != 0)
      return keys[j].ascending ? c : -c;
  }
  return 0;
}

// The lines sorted by the keys, then by their bytes; with `uniqueKey` only the first of each group
// of equal keys.
std::vector<std::string> refSort(const std::vector<std::string>& lines, const std::string& format,
                                 bool uniqueKey) {
  // The byte tie-break makes the order total. The unique filter then keeps, from each group of
  // equal keys, the line with the smallest bytes.
  const std::vector<RefKey> keys = refKeys(format);
  std::vector<RefLine> ref;
  for (const std::string& line : lines) {
    RefLine r{line, {}, {}};
    for (const RefKey& k : keys) {
      std::string text = field(line, k.column);
      if (k.unquote)
        text = refUnquote(text);
      r.values.push_back(k.numeric ? refNumber(text) : std::nullopt);
      r.texts.push_back(text);
    }
    ref.push_back(std::move(r));
  }
  std::sort(ref.begin(), ref.end(), [&](const RefLine& a, const RefLine& b) {
    int c = refCompareKeys(keys, a, b);
    return c != 0 ? c < 0 : a.line < b.line;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ref.size(); ++i)
    if (!uniqueKey || i == 0 || refCompareKeys(keys, ref[i - 1], ref[i]) != 0)
      out.push_back(ref[i].line);
  return out;
}

// ---- Random fields ----

std::string randomNumber(std::mt19937& rng) {
  // digits(most) yields between 1 and `most` digits, since n runs down to 0 inclusive.
  auto digits = [&](int most) {
    std::string d;
    for (int n = static_cast<int>(rng() % most); n >= 0; --n)
      d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  // Two of the four signs are empty, so about half the numbers have no sign.
  static const char* const signs[] = {"", "", "-", "+"};
  std::string s = signs[rng() % 4];
  if (rng() % 4 == 0)
    s += "00";
  switch (rng() % 5) {
  case 0:
    s += digits(4);
    break;
  case 1:
    s += digits(3) + "." + digits(4);
    break;
  case 2:
    s += "." + digits(3);
    break;
  case 3:
    s += digits(2) + ".";
    break;
  default:
    // The exponent "400" pushes the value past the double range, covering the overflow case.
    s += digits(2) + (rng() % 2 ? "e" : "E") + signs[rng() % 4] + (rng() % 8 == 0 ? "400" : digits(1));
  }
  return s;
}

std::string randomField(std::mt19937& rng) {
  static const char* const texts[] = {"abc", "10abc", "Abc", "inf", "nan", "-",
                                      ".",   "e5",    "x1",  "+",   "-.",  "1e"};
  // These spell the same value several ways ("1", "1.0", "+1", "01", "1e0", "10e-1", and "-0",
  // "0", ".0"), so numeric keys tie often and the line bytes must decide. The quoted "1" is a
  // number only under Q.
  static const char* const ties[] = {"1", "1.0", "+1", "01", "1e0", "\"1\"", "10e-1", "x", "-0", "0", ".0"};
  switch (rng() % 10) {
  case 0:
    return "";
  case 1:
  case 2:
    return randomNumber(rng);
  case 3:
    return std::string(rng() % 2 ? " " : "\t ") + randomNumber(rng);
  case 4:
    return texts[rng() % std::size(texts)];
  case 5:
    return "\"" + randomNumber(rng) + "\"";
  case 6: // quoted, with doubled quotes and delimiters inside
    return rng() % 2 ? "\"a,b\"\"c\"" : "\"\"\"q\"\" , " + randomNumber(rng) + "\"";
  case 7:
    return randomNumber(rng) + (rng() % 2 ? "kg" : " apples");
  default:
    return ties[rng() % std::size(ties)];
  }
}

// Each line has two random fields and a third column from 0 to 49.
std::vector<std::string> randomLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(randomField(rng) + "," + randomField(rng) + "," + std::to_string(rng() % 50));
  return lines;
}

// Every line, the last one included, ends with LF, as the engine's output does.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines)
    s += line + "\n";
  return s;
}

// ---- The engine ----

struct Settings {
  // The buffer size in bytes, the thread count and the fan-in, all passed to EngineSettings.
  std::uint32_t buffer;
  unsigned threads;
  std::size_t fanIn;
  bool pumps = false; // a host that pumps events: the in-memory sort compares record by record
};

// Each call gets its own directory, sorts one file to out/in.txt, expects the result Written, and
// returns the output bytes.
std::string runEngine(const JobFields& job, const std::string& input, const Settings& s) {
  TempDir dir;
  const std::string in = dir.write("in.txt", input);
  RecordingHost host;
  host.countPumps = s.pumps;
  CSortEngine engine(host, EngineSettings(job, s.buffer, s.threads, s.fanIn));
  EXPECT_EQ(engine.Process(in, dir.file("out/in.txt"), nullptr), FileResult::Written);
  return TempDir::read(dir.file("out/in.txt"));
}

// The output is the whole line. uniqueKey turns on deletion of duplicate keys.
JobFields wholeLines(const std::string& sort, bool uniqueKey) {
  JobFields job;
  job.m_sortFormat = sort;
  job.m_delimiter = ",";
  job.m_wholeLines = 1;
  job.m_deleteDuplicateKeys = uniqueKey ? 1 : 0;
  return job;
}

std::vector<SortKey> parsed(const std::string& format) {
  std::vector<SortKey> keys;
  ParseSortFormat(keys, format);
  return keys;
}

} // namespace

TEST(LetteredKeys, FormatReadsLettersInAnyOrderAndWritesThemLast) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"3DN;", "3DIN;"},
      {"1QNAS", "1ASNQ;"},
      {"2nq;4q", "2AINQ;4AIQ;"},
      {"5DSQN;", "5DSNQ;"},
      // A digit after letters ends the key, as before.
      {"1N2Q", "1AIN;"},
      // Keys without the letters are written as before.
      {"1AI;", "1AI;"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetSortFormat(parsed(c.text)), c.printed) << c.text;
  // A reader that stops a key at an unknown letter keeps the rest of every written key.
  std::string written = GetSortFormat(parsed("2DSNQ;1AIN;"));
  std::string withoutLetters;
  for (char c : written)
    if (c != 'N' && c != 'Q')
      withoutLetters += c;
  EXPECT_EQ(withoutLetters, "2DS;1AI;");
}

TEST(LetteredKeys, KeyListShowsTheLetters) {
  EXPECT_EQ(KeyListEntries(parsed("3AIN;1DSQ;2AINQ;4AI;")),
            (std::vector<std::string>{"Column 3(C) - ascending, case-insensitive, numeric",
                                      "Column 1(A) - descending, case-sensitive, ignoring quotes",
                                      "Column 2(B) - ascending, case-insensitive, numeric, ignoring quotes",
                                      "Column 4(D) - ascending, case-insensitive"}));
}

TEST(LetteredKeys, ReadKeyNumber) {
  struct Case {
    const char* field;
    bool number;
    double value;
  };
  const Case cases[] = {
      {"-5", true, -5},
      {"+7", true, 7},
      {"007", true, 7},
      {"1.25", true, 1.25},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"1e3", true, 1000},
      {"1E-2", true, 0.01},
      {"  -1.5e3kg", true, -1500},
      {"\t 3", true, 3},
      {"1e", true, 1},
      {"1e+", true, 1},
      {"2.5.1", true, 2.5},
      {"12 apples", true, 12},
      {"0x10", true, 0},
      {"-0", true, 0},
      {"1e999", true, HUGE_VAL},
      {"-1e999", true, -HUGE_VAL},
      {"1e-999", true, 0},
      {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e400",
       true, HUGE_VAL},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"+.", false, 0},
      {"inf", false, 0},
      {"NaN", false, 0},
      {"- 5", false, 0},
      {"e5", false, 0},
      {"\"5\"", false, 0},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    // The value starts at 42 and is checked only when a number is read. A read of "-0" must store
    // +0, not -0.
    double value = 42;
    // Hex is not read ("0x10" reads as 0). A quoted field is not a number, since unquoting is a
    // separate step. Values outside the double range give plus or minus HUGE_VAL or 0.
    EXPECT_EQ(ReadKeyNumber(c.field, value), c.number) << c.field;
    if (c.number) {
      EXPECT_EQ(value, c.value) << c.field;
      EXPECT_FALSE(std::signbit(value) && value == 0) << c.field << ": -0 reads as 0";
    }
  }
}

TEST(LetteredKeys, NumberKeysOrderAsTheValues) {
  const char* const ascending[] = {"-1e999", "-1e300", "-10", "-5", "-1.25", "-0.5",  "0",    "1e-300",
                                   "1.25",   "1.5",    "2",   "10", "1e3",   "1e300", "1e999"};
  // Text without a number maps to 0. Every number maps above 0 and strictly increases with its
  // value, so in prefix order non-numbers come before numbers.
  EXPECT_EQ(NumberKey("text"), 0u);
  EXPECT_EQ(NumberKey(""), 0u);
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    EXPECT_GT(NumberKey(ascending[i]), 0u) << ascending[i];
    if (i > 0) {
      EXPECT_LT(NumberKey(ascending[i - 1]), NumberKey(ascending[i])) << ascending[i];
    }
  }
  // Equal values must give equal keys whatever the spelling or trailing text.
  for (auto [a, b] : {std::pair{"-0", "0"}, {"1.50", "+1.5"}, {"1e2", "100"}, {" 7", "7x"}})
    EXPECT_EQ(NumberKey(a), NumberKey(b)) << a << " " << b;
}

TEST(LetteredKeys, UnquotedKey) {
  struct Case {
    const char* field;
    const char* key;
  };
  const Case cases[] = {
      {"\"abc\"", "abc"}, {"\"a\"\"b\"", "a\"b"}, {"\"\"", ""},       {"\"", "\""},       {"abc\"", "abc\""},
      {"\"abc", "\"abc"}, {"\"a\"b\"", "a\"b"},   {"\"\"\"\"", "\""}, {"\"x,y\"", "x,y"}, {"plain", "plain"},
      {"", ""},
  };
  // The scratch string gives room for the result where doubled quotes must be merged. The expected
  // keys follow the same rules as refUnquote.
  for (const Case& c : cases) {
    std::string scratch;
    EXPECT_EQ(UnquotedKey(c.field, scratch), c.key) << c.field;
  }
}

TEST(LetteredKeys, EverydayColumns) {
  struct Case {
    const char* sort;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"1AN;",
       {"-5", "-10", "1.5", "1.25", "1e3", "999", "n/a"},
       {"n/a", "-10", "-5", "1.25", "1.5", "999", "1e3"}},
      {"1DN;", {"2", "10", "-1"}, {"10", "2", "-1"}},
      // Equal numbers go on to the line bytes.
      {"1AN;", {"2", "+2", "2.0"}, {"+2", "2", "2.0"}},
      {"1AIQ;",
       {"\"São Paulo, Brazil\",3", "Berlin,1", "\"New York, NY\",2", "Kraków,5", "\"Paris, France\",4"},
       {"Berlin,1", "Kraków,5", "\"New York, NY\",2", "\"Paris, France\",4", "\"São Paulo, Brazil\",3"}},
      // Without Q a quoted number is text, and text comes before numbers.
      {"1AIN;2AIQ;", {"\"3\",b", "3,\"a\"", "\"x\",c", "3,b"}, {"\"3\",b", "\"x\",c", "3,\"a\"", "3,b"}},
      {"1AINQ;", {"\"-3\"", "2", "\"1e1\""}, {"\"-3\"", "2", "\"1e1\""}},
  };
  for (const Case& c : cases) {
    // All cases use a 1 MiB buffer, one thread and a fan-in of 64. Each expectation is checked
    // against both the engine and the reference.
    std::string output = runEngine(wholeLines(c.sort, false), joined(c.lines), {1 << 20, 1, 64});
    EXPECT_EQ(output, joined(c.expected)) << c.sort;
    EXPECT_EQ(joined(refSort(c.lines, c.sort, false)), joined(c.expected)) << "reference: " << c.sort;
  }
}

TEST(LetteredKeys, CompareKeyFieldsAgreesWithThePrefixesWherePrefixesDiffer) {
  std::mt19937 rng(11);
  const char* const formats[] = {"1AN;", "1AQ;", "1ANQ;", "1ASQ;", "1ASNQ;"};
  for (const char* format : formats) {
    // Only the first key of each format is used. Its case rule is passed on, as the first key's
    // rule applies to all keys.
    const SortKey key = parsed(format)[0];
    const bool cs = key.caseSensitive != 0;
    for (int i = 0; i < 4000; ++i) {
      const std::string a = randomField(rng), b = randomField(rng);
      // Swapping the fields must flip the sign. Where the prefixes differ, they must agree with
      // the comparison. Where they are equal and PrefixDecides says the prefix is final, the
      // fields must compare equal.
      const int c = CompareKeyFields(a, b, key, cs);
      EXPECT_EQ(c, -CompareKeyFields(b, a, key, cs)) << a << " " << b;
      const std::uint64_t pa = SortKeyPrefix(a, key, cs), pb = SortKeyPrefix(b, key, cs);
      if (pa != pb) {
        EXPECT_EQ(sign(c), pa < pb ? -1 : 1) << format << " " << a << " " << b;
      } else if (PrefixDecides(pa, a.size(), b.size(), key)) {
        EXPECT_EQ(c, 0) << format << " " << a << " " << b;
      }
    }
  }
}

// In memory (one part or several), through runs merged at once or in passes, on one thread or
// several: the same bytes, and those of the reference.
TEST(LetteredKeys, EngineMatchesTheReferenceWhateverTheBufferAndThreads) {
  const std::vector<std::string> lines = randomLines(22000, 5);
  const std::string input = joined(lines);
  // The input must exceed kParallelThreshold so that the in-memory sort works in parts.
  ASSERT_GT(input.size(), SortedBuffer::kParallelThreshold) << "sorted in parts in memory";
  // The 4 MiB buffers hold the input in memory, one of them with a pumping host. The 16 KiB
  // buffers force runs, merged with a fan-in of 256 or of 4.
  const Settings settings[] = {
      {1 << 22, 1, 64}, {1 << 22, 3, 64}, {1 << 22, 1, 64, true}, {16384, 1, 256}, {16384, 3, 4}};
  const char* const formats[] = {"1AIN;",      "1DSN;",      "2AIQ;",          "1AINQ;2DIQ;",
                                 "2DSQ;1AIN;", "1AIN;2AIN;", "2AINQ;1DSQ;3AI;"};
  for (const char* format : formats) {
    for (bool uniqueKey : {false, true}) {
      // The reference is computed once per format and unique setting and shared by all engine
      // settings.
      const std::string expected = joined(refSort(lines, format, uniqueKey));
      for (const Settings& s : settings)
        EXPECT_EQ(runEngine(wholeLines(format, uniqueKey), input, s), expected)
            << format << (uniqueKey ? " unique key" : "") << " buffer " << s.buffer << " threads "
            << s.threads << " fan-in " << s.fanIn;
    }
  }
}

// Groups of equal keys that span many runs keep their first line only, and deleting duplicate
// lines then works on what is left.
TEST(LetteredKeys, UniqueKeyAcrossRunBoundariesThenDuplicateLines) {
  std::mt19937 rng(3);
  std::vector<std::string> lines;
  // "7", "07" and "7.0" tie under N, and "\"7\"" joins them under Q. "x" and "X" tie without case,
  // so equal-key groups are large. The 4096-byte buffers split them across many runs.
  static const char* const ids[] = {"7", "07", "7.0", "\"7\"", "8", "x", "X", ""};
  for (int i = 0; i < 6000; ++i)
    lines.push_back(std::string(ids[rng() % std::size(ids)]) + "," + std::to_string(rng() % 3) + ",v" +
                    std::to_string(rng() % 4));
  const std::string input = joined(lines);
  const Settings settings[] = {{1 << 22, 1, 64}, {1 << 22, 2, 64}, {4096, 1, 256}, {4096, 2, 3}};
  for (const char* format : {"1AIN;", "1AINQ;2DI;", "1AIQ;2AI;", "2AI;1ASN;"}) {
    const std::vector<std::string> kept = refSort(lines, format, true);
    // Keys first, then equal output lines (the third column) side by side.
    std::string expected;
    std::string last;
    for (const std::string& line : kept) {
      const std::string out = field(line, 3) + "\n";
      if (out != last)
        expected += out;
      last = out;
    }
    JobFields job = wholeLines(format, true);
    job.m_outputFormat = "<<3>>";
    job.m_wholeLines = 0;
    job.m_deleteDuplicates = 1;
    for (const Settings& s : settings)
      EXPECT_EQ(runEngine(job, input, s), expected)
          << format << " buffer " << s.buffer << " threads " << s.threads;
    // Without an output format or duplicate deletion, the output must be exactly the kept lines.
    job.m_deleteDuplicates = 0;
    job.m_outputFormat.clear();
    job.m_wholeLines = 1;
    for (const Settings& s : settings)
      EXPECT_EQ(runEngine(job, input, s), joined(kept)) << format << " buffer " << s.buffer;
  }
}

TEST(LetteredKeys, UniqueKeyWithoutUsableKeysKeepsEveryLineAndTheRunRefuses) {
  // The engine itself keeps every line; the run says why it does not start.
  EXPECT_EQ(runEngine(wholeLines("", true), "b\na\na\n", {1 << 20, 1, 64}), "b\na\na\n");
  SortJob job;
  static_cast<JobFields&>(job) = wholeLines("0AI;", true);
  RecordingHost host;
  // A "0AI;" format with unique keys makes the run count one failure, write nothing, and send
  // exactly one message that names the option.
  RunSummary summary = job.Run(host);
  EXPECT_EQ(summary.written, 0);
  EXPECT_EQ(summary.failed, 1);
  const std::vector<std::string> messages = host.texts("message");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Delete Duplicate Keys"), std::string::npos);
}
