/*
 * Checks how SearchExpression compiles a pattern into a chain of PatternItem objects linked by
 * next. It covers each item's quantifier, symbol, count limits, text and alternatives, and it also
 * checks the any-character set, digit-only sets, compile errors, the evaluation order and the
 * wildcard syntax. The default syntax stores letters upper-cased, which is why the expected texts
 * are in capitals. expectChain compiles one pattern and compares the chain, item by item, with a
 * list of Item rows.
 */
#include "match/case_fold.h"
#include "match/search_expression.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using trellion::kMaxRepeat;
using trellion::PatternItem;
using trellion::SearchExpression;

namespace {

// One compiled item as the tests describe it. `text` "=any" stands for the any-character set.
struct Item {
  int isSet;
  // 0 for a plain literal. symbol differs from quantifier only for special items: '!' has
  // quantifier '*', while '^' and '$' have '?'.
  char quantifier;
  char symbol;
  // Limits on how many times the item repeats; M in the tables stands for kMaxRepeat.
  int minCount;
  int maxCount;
  std::string text;
  // The texts of the item's alternative chain, in order; the first alternative is the item's own
  // text.
  std::vector<std::string> alternatives = {};
};

const std::string kAny = "=any";

// Read from a compiled "?" so that the tables need not spell out its bytes.
std::string anyCharacterSet() {
  SearchExpression e("?", "");
  return e.head()->text;
}

void expectChain(const char* pattern, const std::vector<Item>& expected) {
  SCOPED_TRACE(pattern);
  SearchExpression e(pattern, "");
  EXPECT_FALSE(e.failed());
  const PatternItem* item = e.head();
  for (const Item& want : expected) {
    // ASSERT returns from expectChain at once, so a short chain is never dereferenced past its
    // end.
    ASSERT_NE(item, nullptr) << "chain too short";
    EXPECT_EQ(item->isSet, want.isSet);
    EXPECT_EQ(item->quantifier, want.quantifier);
    EXPECT_EQ(item->symbol, want.symbol);
    EXPECT_EQ(item->minCount, want.minCount);
    EXPECT_EQ(item->maxCount, want.maxCount);
    EXPECT_EQ(item->text, want.text == kAny ? anyCharacterSet() : want.text);
    std::vector<std::string> alts;
    // Alternatives hang off the first branch through alternative pointers; each must share next
    // and prev with it so that matching resumes at the same place after any branch.
    for (const PatternItem* alt = item->alternative.get(); alt; alt = alt->alternative.get()) {
      alts.push_back(alt->text);
      EXPECT_EQ(alt->next, item->next) << "alternatives share their item's next";
      EXPECT_EQ(alt->prev, item->prev) << "alternatives share their item's prev";
    }
    EXPECT_EQ(alts, want.alternatives);
    item = item->next;
  }
  EXPECT_EQ(item, nullptr) << "chain too long";
}

TEST(PatternCompile, AnyCharacterSetHas245Members) {
  // The stored text has 245 bytes, but membership is tested per byte, and the lower-case letters
  // share membership with their upper-case forms.
  EXPECT_EQ(anyCharacterSet().size(), 245u);
  SearchExpression e("?", "");
  int members = 0;
  for (int c = 0; c < 256; ++c)
    members += e.head()->isMember(static_cast<unsigned char>(c));
  // 245 bytes written; a to z fold onto A to Z after upper-casing.
  EXPECT_EQ(members, 245 - 26);
  // Line breaks and backspace are left out of the set, while tab and 0xFF are members.
  EXPECT_FALSE(e.head()->isMember('\n'));
  EXPECT_FALSE(e.head()->isMember('\r'));
  EXPECT_FALSE(e.head()->isMember(0x08));
  EXPECT_TRUE(e.head()->isMember('\t'));
  EXPECT_TRUE(e.head()->isMember(0xFF));
}

TEST(PatternCompile, Chains) {
  // Counts: "+0" is raised to 1, a maximum below the minimum ("+5-2") becomes the minimum, a
  // missing minimum ("+-4") is 1, and any count larger than kMaxRepeat is clamped to it.
  const int M = kMaxRepeat;
  expectChain("a*b", {{0, 0, 0, 1, 1, "A"}, {1, '*', '*', 0, M, kAny}, {0, 0, 0, 1, 1, "B"}});
  expectChain("+3[0-9]", {{1, '+', '+', 3, 3, "0123456789"}});
  expectChain("+0[0-9]", {{1, '+', '+', 1, 1, "0123456789"}});
  expectChain("+5-2[0-9]", {{1, '+', '+', 5, 5, "0123456789"}});
  expectChain("+3+[a]", {{1, '+', '+', 3, M, "A"}});
  expectChain("+-4[a]", {{1, '+', '+', 1, 4, "A"}});
  expectChain("+-0[a]", {{1, '+', '+', 1, 1, "A"}});
  expectChain("+2-99999999[a]", {{1, '+', '+', 2, M, "A"}});
  expectChain("+999999999[a]", {{1, '+', '+', M, M, "A"}});
  expectChain("+", {{1, '+', '+', 1, M, kAny}});
  expectChain("+2x", {{1, '+', '+', 2, 2, kAny}, {0, 0, 0, 1, 1, "X"}});
  // A '-' that is not followed by a digit ends the count and becomes literal text, just as the
  // digit after '*' is literal in "*5".
  expectChain("+3-x", {{1, '+', '+', 3, 3, kAny}, {0, 0, 0, 1, 1, "-X"}});
  expectChain("*5", {{1, '*', '*', 0, M, kAny}, {0, 0, 0, 1, 1, "5"}});
  expectChain("?[abc]", {{1, '?', '?', 1, 1, "ABC"}});
  expectChain("[abc]", {{1, '?', '?', 1, 1, "ABC"}});
  expectChain("*(ab|cd)", {{0, '*', '*', 0, M, "AB", {"CD"}}});
  expectChain("+2-4(ab|cd)x", {{0, '+', '+', 2, 4, "AB", {"CD"}}, {0, 0, 0, 1, 1, "X"}});
  // Inside a group, special characters are literal text, and nested parentheses are kept as
  // written.
  expectChain("(a*b)", {{0, '?', '?', 1, 1, "A*B"}});
  expectChain("(a(b)c)", {{0, '?', '?', 1, 1, "A(B)C"}});
  expectChain("(a\\|b|c|)", {{0, '?', '?', 1, 1, "A|B", {"C", ""}}});
  expectChain("[a-c-]", {{1, '?', '?', 1, 1, "ABC-"}});
  expectChain("[-]", {{1, '?', '?', 1, 1, "-"}});
  expectChain("[-z]", {{1, '?', '?', 1, 1, "-Z"}});
  expectChain("[(a)]", {{1, '?', '?', 1, 1, "(A)"}});
  expectChain("[a[b]c]", {{1, '?', '?', 1, 1, "A[B]C"}});
  expectChain("[\\a-\\r]", {{1, '?', '?', 1, 1, "\a\b\t\n\v\f\r"}});
  expectChain("[\\]]", {{1, '?', '?', 1, 1, "]"}});
  // A reversed range adds nothing, so the set is empty.
  expectChain("[z-a]", {{1, '?', '?', 1, 1, ""}});
  expectChain("\\*\\[", {{0, 0, 0, 1, 1, "*["}});
  expectChain("\\x", {{0, 0, 0, 1, 1, "X"}});
  // After a backslash, 0x starts a hex number, 0 starts an octal one and any other digits are
  // decimal: \101 is byte 101, 'e', upper-cased to "E".
  expectChain("\\0x41", {{0, 0, 0, 1, 1, "A"}});
  expectChain("\\101", {{0, 0, 0, 1, 1, "E"}});
  expectChain("\\0101", {{0, 0, 0, 1, 1, "A"}});
  expectChain("abc)", {{0, 0, 0, 1, 1, "ABC)"}});
  expectChain("a]|-b", {{0, 0, 0, 1, 1, "A]|-B"}});
  expectChain("\\\\*", {{0, 0, 0, 1, 1, "\\"}, {1, '*', '*', 0, M, kAny}});
  // '^' and '$' compile to line-break sets: '^' from 1 to kMaxRepeat, '$' from 1 to 2.
  expectChain("^abc", {{1, '?', '^', 1, M, "\r\n"}, {0, 0, 0, 1, 1, "ABC"}});
  expectChain("ab$cd", {{0, 0, 0, 1, 1, "AB"}, {1, '?', '$', 1, 2, "\r\n"}, {0, 0, 0, 1, 1, "CD"}});
  expectChain("!x", {{1, '*', '!', 0, M, kAny}, {0, 0, 0, 1, 1, "X"}});
  expectChain("!(ab)", {{0, '*', '!', 0, M, "AB"}});
  // An empty pattern still yields one empty literal item.
  expectChain("", {{0, 0, 0, 1, 1, ""}});
}

TEST(PatternCompile, EmptyClassHasEveryByte) {
  // Empty brackets mean every byte. Membership is checked on the upper-cased byte because the set
  // is stored folded.
  SearchExpression e("[]", "");
  for (int c = 0; c < 256; ++c)
    EXPECT_TRUE(e.head()->isMember(trellion::FoldUpper(static_cast<unsigned char>(c)))) << c;
}

TEST(PatternCompile, NumericSet) {
  // True only for a set made of digits and '-'; a '.' or a non-set item gives false.
  EXPECT_TRUE(SearchExpression("*[0-9]", "").head()->numericSet);
  EXPECT_TRUE(SearchExpression("[-0-5]", "").head()->numericSet);
  EXPECT_FALSE(SearchExpression("[0-9.]", "").head()->numericSet);
  EXPECT_FALSE(SearchExpression("*", "").head()->numericSet);
  EXPECT_FALSE(SearchExpression("(12)", "").head()->numericSet);
}

TEST(PatternCompile, UnclosedBracketFails) {
  // Brackets nest, as "[a[b]c]" shows in Chains, so "a[[b]" stays open; in "[\\]" the escaped ']'
  // cannot close the set.
  const char* failing[] = {"abc[", "(ab", "x[a-z", "+3(", "[\\]", "a[[b]"};
  for (const char* p : failing) {
    SearchExpression e(p, "");
    EXPECT_TRUE(e.failed()) << p;
  }
  SearchExpression e("abc[de", "");
  // The error text runs from the unclosed bracket to the end, and the items compiled before it are
  // kept.
  EXPECT_EQ(e.compileError(), "[de");
  EXPECT_EQ(e.head()->text, "ABC");
  int lineStart = -1, lineCount = 0;
  EXPECT_EQ(e.search("abc[de", 6, 0, lineStart, lineCount), -1) << "a failed expression finds nothing";
  // Stray closing characters, '|' outside a group and escaped brackets are plain text, not errors.
  for (const char* p : {"abc)", "a]b", "a|b", "\\[", "(a[b)"})
    EXPECT_FALSE(SearchExpression(p, "").failed()) << p;
}

TEST(PatternCompile, EvaluationOrder) {
  // literals, then '?' items, then '+' items, then exclusions, then '*' runs
  SearchExpression e("*x+?ab!(c)[d]", "");
  std::string order;
  for (const PatternItem* item = e.firstEval(); item; item = item->evalNext)
    order += item->quantifier == 0 ? item->text : std::string(1, item->symbol);
  EXPECT_EQ(order, "XAB??+!*");
}

TEST(PatternCompile, WildcardSyntax) {
  const int M = kMaxRepeat;
  // In wildcard syntax only '*' and '?' are special: brackets and '.' are literal and letters keep
  // their case.
  SearchExpression e("a[b]*.t?t", "", SearchExpression::Syntax::Wildcard);
  ASSERT_FALSE(e.failed());
  std::vector<std::string> texts;
  for (const PatternItem* item = e.head(); item; item = item->next)
    texts.push_back(item->isSet ? std::string(1, item->symbol) : item->text);
  // Kept as written: masks match case-sensitively.
  EXPECT_EQ(texts, (std::vector<std::string>{"a[b]", "*", ".t", "?", "t"}));
  EXPECT_EQ(e.head()->next->minCount, 0);
  EXPECT_EQ(e.head()->next->maxCount, M);
  SearchExpression escaped("\\*x\\\\", "", SearchExpression::Syntax::Wildcard);
  // A backslash still escapes in wildcard syntax, so "\\*x\\\\" becomes a single literal item.
  EXPECT_EQ(escaped.head()->text, "*x\\");
  EXPECT_EQ(escaped.head()->next, nullptr);
}

} // namespace
