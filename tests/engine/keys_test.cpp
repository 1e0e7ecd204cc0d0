/*
 * Tests the sort keys. It checks how a sort format is parsed and printed and how it is listed for
 * the user. It checks the digit-aware comparison with and without case. It checks that SortLines
 * orders fixed and random lines as RecordOrder compares them, with or without a pumping host. It
 * checks that KeyPrefix never contradicts the full comparison and that sorting memory stays within
 * a fixed number of bytes per record. The sorted() helper parses the format, splits the text with
 * no host, sorts, and reads the lines back in record order.
 */
#include "base/recording_host.h"
#include "engine/keys.h"
#include "engine/lines.h"
#include "engine/record_order.h"
#include "support/line_oracles/line_oracles.h"

#include "allocation_meter.h"

#include <gtest/gtest.h>
#include <random>

using namespace trellion;

namespace {
// Collapses a comparison result of any size to -1, 0 or 1.
int sign(int v) {
  return (v > 0) - (v < 0);
}

// Sorts the lines of `text` (LF separated) by `format` and returns them in order.
std::vector<std::string> sorted(const std::string& text, const std::string& format, char delimiter = ',') {
  std::vector<SortKey> keys;
  ParseSortFormat(keys, format);
  LineList list;
  EXPECT_TRUE(SplitLines(list, text.data(), text.size(), delimiter, keys, nullptr));
  SortLines(list, keys, nullptr);
  std::vector<std::string> out;
  for (const SortRecord& r : list.records)
    out.emplace_back(list.line(r));
  return out;
}
} // namespace

// The returned count must equal the number of keys. A missing column prints as 0, missing letters
// default to A and I, blanks and stray characters split keys apart, and a column too large
// saturates at 2147483647. Text with no digits or key letters yields no key at all.
TEST(SortFormat, ParseAndPrint) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"3DS;1AI;", "3DS;1AI;"},
      {"2AI;1DS;5AI;", "2AI;1DS;5AI;"},
      {"1A2D", "1AI;"}, // a digit after letters ends the key
      {"0AI;", "0AI;"}, // column -1
      {"AI;", "0AI;"},
      {"", ""},
      {"  7 d s ; x 9", "7AI;0DI;0AS;9AI;"}, // every run is its own key
      {"2as;3dI", "2AS;3DI;"},
      {"99999999999999999999A;", "2147483647AI;"},
      {"@@@;;;---", ""},
  };
  for (const Case& c : cases) {
    std::vector<SortKey> keys;
    int n = ParseSortFormat(keys, c.text);
    EXPECT_EQ(n, static_cast<int>(keys.size()));
    EXPECT_EQ(GetSortFormat(keys), c.printed) << c.text;
  }
}

// The letter in parentheses is the column's spreadsheet name: 3 is C and 28 is AB.
TEST(SortFormat, KeyListEntries) {
  std::vector<SortKey> keys;
  ParseSortFormat(keys, "3AI;28DS;");
  // The direction and the case rule show beside the column: a key is descending unless ticked.
  EXPECT_EQ(KeyListEntries(keys), (std::vector<std::string>{"Column 3(C) - ascending, case-insensitive",
                                                            "Column 28(AB) - descending, case-sensitive"}));
}

// Each pair is checked both ways, so every result must flip its sign when the arguments swap. The
// table shows that digits compare by value when a field starts with them ("2" before "10", "007"
// equal to "7"). After a leading blank, minus or letter the table orders " 10" before " 2" and
// "a10" before "a2". Case-sensitive order puts capitals before small letters ("B" before "a"), and
// "_" falls between them. Without case, "_" comes before both. The byte 0xE9 sorts after "z".
TEST(CompareNatural, Table) {
  struct Case {
    const char* a;
    const char* b;
    int natural;
    int noCase;
  };
  const Case cases[] = {
      {"2", "10", -1, -1},        {"007", "7", 0, 0},
      {"10abc", "10abd", -1, -1}, {"1.5", "1.25", -1, -1},
      {"1.05", "1.5", 1, 1},      {"9", "9a", -1, -1},
      {"-2", "-10", 1, 1},        {" 2", " 10", 1, 1},
      {"a2", "a10", 1, 1},        {"2", "a", -1, -1},
      {"", "a", -1, -1},          {"", "", 0, 0},
      {"0", "00", 0, 0},          {"_", "a", -1, -1},
      {"_", "Z", 1, -1},          {"B", "a", -1, 1},
      {"abc", "ABC", 1, 0},       {"1.2.10", "1.2.9", 1, 1},
      {"12", "1a", 1, 1},         {"1a", "12", -1, -1},
      {"\xe9", "z", 1, 1},        {"3.14", "3.14.159", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNatural(c.a, c.b), c.natural) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareNatural(c.b, c.a), -c.natural) << c.b << " vs " << c.a;
    EXPECT_EQ(CompareNaturalNoCase(c.a, c.b), c.noCase) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareNaturalNoCase(c.b, c.a), -c.noCase) << c.b << " vs " << c.a;
  }
}

// A column-0 key, or no key at all, leaves the input order as it was, even after a real key
// ("1AI;0AI;"). A line without column 2 ("y") sorts first, as an empty key.
TEST(SortLines, Orders) {
  using V = std::vector<std::string>;
  EXPECT_EQ(sorted("10\n9\n100\n9a\n", "1AI;"), (V{"9", "9a", "10", "100"}));
  EXPECT_EQ(sorted("10\n9\n100\n9a\n", "1DI;"), (V{"100", "10", "9a", "9"}));
  EXPECT_EQ(sorted("b\nB\na\nA\n", "1AS;"), (V{"A", "B", "a", "b"}));
  EXPECT_EQ(sorted("c\nb\na\n", "0AI;"), (V{"c", "b", "a"}));
  EXPECT_EQ(sorted("c\nb\na\n", "1AI;0AI;"), (V{"c", "b", "a"}));
  EXPECT_EQ(sorted("c\nb\na\n", ""), (V{"c", "b", "a"}));
  EXPECT_EQ(sorted("x,b\ny\nz,a\n", "2AI;"), (V{"y", "z,a", "x,b"}));
  // Second key uses the first key's case rule but its own direction.
  EXPECT_EQ(sorted("a,k\nb,k\nB,k\nA,k\n", "2AS;1DI;"), (V{"b,k", "a,k", "B,k", "A,k"}));
}

// Only the grouping is checked: which of "a" and "A" comes first is left open.
TEST(SortLines, CaseInsensitiveGroupsLettersTogether) {
  auto out = sorted("b\nB\na\nA\n", "1AI;");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(CompareNaturalNoCase(out[0], "a"), 0);
  EXPECT_EQ(CompareNaturalNoCase(out[1], "a"), 0);
  EXPECT_EQ(CompareNaturalNoCase(out[2], "b"), 0);
}

// A RecordOrder built from no keys reports itself unusable. With a host it must pump at least once
// while comparing.
TEST(RecordOrder, NeedsKeysAndPumpsAsItCompares) {
  RecordingHost host;
  host.countPumps = true;
  std::vector<SortKey> none;
  EXPECT_FALSE(RecordOrder(none, &host).usable());

  std::string_view a[1] = {"z"}, b[1] = {"a"};
  std::vector<SortKey> keys;
  ParseSortFormat(keys, "1AI;");
  RecordOrder order(keys, &host);
  EXPECT_TRUE(order.usable());
  EXPECT_EQ(sign(order.compare(a, b)), 1);
  EXPECT_GT(host.pumps, 0);
}

// Over 3000 random lines, every adjacent pair must compare as less or equal, and equal keys must
// be in byte order. The run with a pumping host must then give the same lines at every position.
TEST(SortLines, AgreesWithTheComparisonOnRandomKeys) {
  std::mt19937 rng(99);
  const std::string alphabet = "aAbBzZ0001299._- ";
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    int len = static_cast<int>(rng() % 13);
    if (rng() % 3 == 0)
      text += std::string(rng() % 3, '0') + std::to_string(rng() % 100000000);
    for (int k = 0; k < len; ++k)
      text += alphabet[rng() % alphabet.size()];
    text += "," + std::string(1, alphabet[rng() % alphabet.size()]) + std::to_string(rng() % 5) + "\n";
  }
  for (const char* format :
       {"1AI;", "1AS;", "1DI;", "1DS;2AI;", "1AI;2DS;", "2AI;1AI;", "2AI;1DI;", "2DS;1DS;2AI;"}) {
    std::vector<SortKey> keys;
    ParseSortFormat(keys, format);
    LineList list;
    ASSERT_TRUE(SplitLines(list, text.data(), text.size(), ',', keys, nullptr));
    SortLines(list, keys, nullptr);
    RecordOrder order(keys, nullptr);
    for (std::size_t i = 1; i < list.records.size(); ++i) {
      const SortRecord &a = list.records[i - 1], &b = list.records[i];
      const int c = order.compare(list, a, list, b);
      ASSERT_LE(c, 0) << format << ": " << list.line(a) << " before " << list.line(b);
      // Equal keys: the line bytes decide.
      if (c == 0) {
        ASSERT_LE(list.line(a), list.line(b)) << format;
      }
    }
    // A host that pumps takes another sort path to the same order.
    RecordingHost host;
    host.countPumps = true;
    LineList pumped;
    ASSERT_TRUE(SplitLines(pumped, text.data(), text.size(), ',', keys, nullptr));
    SortLines(pumped, keys, &host);
    for (std::size_t i = 0; i < list.records.size(); ++i)
      ASSERT_EQ(pumped.line(pumped.records[i]), list.line(list.records[i])) << format << " at " << i;
  }
}

// The prefixes are 64-bit summaries of a key. Equal prefixes say nothing and are skipped. Unequal
// ones must order the two keys as the full comparison does, both with and without case.
TEST(KeyPrefix, OrdersLikeTheComparisonWhereverPrefixesDiffer) {
  std::mt19937 rng(5);
  const std::string alphabet = "aAzZ_009.12- ";
  auto key = [&] {
    std::string k;
    if (rng() % 2)
      k += std::string(rng() % 3, '0') + std::to_string(rng() % 10000000);
    for (int n = static_cast<int>(rng() % 10); n > 0; --n)
      k += alphabet[rng() % alphabet.size()];
    return k;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string a = key(), b = key();
    for (bool cs : {true, false}) {
      std::uint64_t pa = KeyPrefix(a, cs), pb = KeyPrefix(b, cs);
      if (pa == pb)
        continue;
      int expected = cs ? CompareNatural(a, b) : CompareNaturalNoCase(a, b);
      ASSERT_EQ(pa < pb ? -1 : 1, expected) << a << " vs " << b << (cs ? " (case)" : "");
    }
  }
}

// Many keys take the same paths as a few: random key lists over lines whose columns tie often, so
// that every key gets its turn, come out in the comparison's order (the line bytes last).
TEST(SortLines, ManyKeysAgreeWithTheComparison) {
  // Each line has 1 to 7 columns drawn from nine values, some equal by value or without case, so
  // long key lists are reached.
  std::mt19937 rng(17);
  const char* values[] = {"a", "A", "b", "10", "9", "09", "", "z", "1.5"};
  std::string text;
  for (int i = 0; i < 4000; ++i) {
    const int columns = 1 + static_cast<int>(rng() % 7);
    for (int c = 0; c < columns; ++c)
      text += std::string(c ? "," : "") + values[rng() % std::size(values)];
    text += "\n";
  }
  for (int job = 0; job < 40; ++job) {
    std::string format;
    // Each job uses 2 to 31 keys over columns 1 to 9, each with a random direction and case
    // letter.
    for (int k = 0, n = 2 + static_cast<int>(rng() % 30); k < n; ++k)
      format += std::to_string(1 + rng() % 9) + (rng() % 2 ? "A" : "D") + (rng() % 2 ? "S" : "I") + ";";
    std::vector<SortKey> keys;
    ParseSortFormat(keys, format);
    LineList list;
    ASSERT_TRUE(SplitLines(list, text.data(), text.size(), ',', keys, nullptr));
    SortLines(list, keys, nullptr);
    // The reference: one comparison sort over all keys at once, as a host that pumps gets.
    RecordingHost host;
    host.countPumps = true;
    LineList reference;
    ASSERT_TRUE(SplitLines(reference, text.data(), text.size(), ',', keys, nullptr));
    SortLines(reference, keys, &host);
    for (std::size_t i = 0; i < list.records.size(); ++i)
      ASSERT_EQ(list.line(list.records[i]), reference.line(reference.records[i])) << format << " at " << i;
  }
}

// Ordering records whose first keys tie takes a few bytes per record, however many keys follow.
TEST(SortLines, MemoryDoesNotGrowWithTheNumberOfKeys) {
  // The first column is always "x", so the first key always ties. Columns 2 and 3 take 1000 and 7
  // values, and any later keys name columns that are missing.
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "x," + std::to_string(i % 1000) + "," + std::to_string(i % 7) + "\n";
  for (int count : {2, 10, 40}) {
    std::string format;
    for (int k = 1; k <= count; ++k)
      format += std::to_string(k) + "AI;";
    std::vector<SortKey> keys;
    ParseSortFormat(keys, format);
    LineList list;
    ASSERT_TRUE(SplitLines(list, text.data(), text.size(), ',', keys, nullptr));
    // The meter starts right before SortLines, so only the sort's own allocations count against
    // the limit of 40 bytes per record.
    AllocationMeter meter;
    SortLines(list, keys, nullptr);
    EXPECT_LE(meter.peak(), 40 * list.records.size()) << count << " keys";
  }
}
