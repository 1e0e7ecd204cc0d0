/*
 * Checks ExpandEscapes against a table: named control escapes, decimal numbers after a backslash,
 * octal after \0 and hex after \0x. Only the low byte of a large number is kept, a digit that does
 * not belong ends the number, and a trailing lone backslash is dropped.
 */
#include "match/escape.h"

#include <gtest/gtest.h>

using trellion::ExpandEscapes;

TEST(Escapes, Table) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"\\t", "\t"},
      {"a\\nb", "a\nb"},
      {"\\a\\b\\f\\r\\v", "\a\b\f\r\v"},
      {"\\*\\[", "*["},
      {"\\x", "x"},
      {"\\0x41", "A"},
      {"\\101", "e"},
      {"\\0101", "A"},
      {"\\12345", "\xd2"
                  "5"}, // 1234 & 0xFF
      {"\\\\", "\\"},
      {"\\\"", "\""},
      {"abc\\", "abc"},
      {"\\0", std::string(1, '\0')},
      {"\\08", std::string(1, '\0') + "8"},
      {"\\0xg", std::string(1, '\0') + "xg"},
      {",", ","},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandEscapes(c.in), c.out) << "input: " << c.in;
}
