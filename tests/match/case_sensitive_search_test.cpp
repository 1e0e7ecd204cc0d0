// Case-sensitive search: the same pattern language with letters compared as they are written.
#include "match/column_modify.h"
#include "match/search_expression.h"

#include <gtest/gtest.h>

using namespace trellion;

namespace {
// The column value after the search and replace of an item with `search`, `replace` and the case rule.
std::string replaced(const char* search, const char* replace, bool caseSensitive, const char* value) {
  OutputItem item(0, 0, "");
  item.searchText = search;
  item.replaceText = replace;
  item.caseSensitive = caseSensitive;
  EXPECT_TRUE(item.prepare()) << search;
  std::string out;
  item.replaceAll(value, out);
  return out;
}
} // namespace

// Each row: the result ignoring case (as ever) and the result with the case counting.
TEST(CaseSensitiveSearch, LettersCountOnlyWhenAsked) {
  struct Case {
    const char* search;
    const char* replace;
    const char* value;
    const char* ignoringCase;
    const char* caseSensitive;
  } cases[] = {
      {"ab", "X", "ab-AB-Ab", "X-X-X", "X-AB-Ab"},
      {"AB", "X", "ab-AB", "X-X", "ab-X"},
      {"[a-c]", "_", "aBc", "___", "_B_"},
      {"[A-C]", "_", "aBc", "___", "a_c"},
      {"+2[a-z]", "%1>", "abCD", "ABCD", "ABCD"},
      {"+[a-z]", "[%1]", "abCDef", "[abCDef]", "[ab]CD[ef]"},
      {"(ab|CD)", "#", "AB-cd-ab-CD", "#-#-#-#", "AB-cd-#-#"},
      {"a?c", "%1", "aXc-AxC", "X-x", "X-AxC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replaced(c.search, c.replace, false, c.value), c.ignoringCase) << c.search << " on " << c.value;
    EXPECT_EQ(replaced(c.search, c.replace, true, c.value), c.caseSensitive) << c.search << " on " << c.value;
  }
}

// The pattern keeps its letters as written; the ignoring-case compile upper-cases them.
TEST(CaseSensitiveSearch, CompiledItemsKeepTheirCase) {
  SearchExpression folded("ab[cd](ef|gh)", "", SearchExpression::Syntax::Pattern);
  SearchExpression exact("ab[cd](ef|gh)", "", SearchExpression::Syntax::CaseSensitivePattern);
  ASSERT_FALSE(exact.failed());
  EXPECT_EQ(folded.head()->text, "AB");
  EXPECT_EQ(exact.head()->text, "ab");
  const PatternItem* group = exact.head()->next->next;
  ASSERT_TRUE(group && group->alternative);
  EXPECT_EQ(group->text, "ef");
  EXPECT_EQ(group->alternative->text, "gh");
}

// Compile errors do not depend on the case rule.
TEST(CaseSensitiveSearch, CompileErrorsAreTheSame) {
  for (const char* search : {"[abc", "x(ab|cd"}) {
    SearchExpression folded(search, "", SearchExpression::Syntax::Pattern);
    SearchExpression exact(search, "", SearchExpression::Syntax::CaseSensitivePattern);
    EXPECT_TRUE(exact.failed()) << search;
    EXPECT_EQ(exact.compileError(), folded.compileError()) << search;
  }
}
