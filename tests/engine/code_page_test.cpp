// Single-byte code pages: tables from the system's converter, and what a case mapping makes of a
// character the code page cannot hold.
#include "engine/code_page.h"
#include "engine/encoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace trellion;

namespace {
std::string decode(const CodePage& page, std::string_view bytes) {
  std::string out;
  page.decode(bytes, out);
  return out;
}

std::string encode(const CodePage& page, std::string_view utf8) {
  std::string out;
  page.encode(utf8, out);
  return out;
}
} // namespace

TEST(CodePage, EveryKnownCodePageOpensAndGivesEveryByteBack) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  for (const std::string& name : KnownEncodings()) {
    if (ChoiceOf(name) != EncodingChoice::CodePage)
      continue;
    SCOPED_TRACE(name);
    std::unique_ptr<CodePage> page = CodePage::Open(name);
    ASSERT_TRUE(page);
    // Undefined bytes too (0x81 in Windows-1252): the output holds what the input held.
    EXPECT_TRUE(encode(*page, decode(*page, all)) == all);
  }
}

TEST(CodePage, CharactersAndTheirCasePartners) {
  const std::unique_ptr<CodePage> cp1252 = CodePage::Open("Windows-1252");
  const std::unique_ptr<CodePage> latin1 = CodePage::Open("ISO-8859-1");
  ASSERT_TRUE(cp1252 && latin1);
  struct Case {
    const CodePage& page;
    const char* utf8;
    std::string bytes;
  } cases[] = {
      {*cp1252, "Zoë", "Zo\xEB"}, {*cp1252, "ZOË €", "ZO\xCB \x80"},
      {*cp1252, "Ÿ", "\x9F"}, // Windows-1252 holds it
      {*latin1, "Ÿ", "\xFF"}, // ISO-8859-1 does not: ÿ stays
      {*cp1252, "Μ", "\xB5"}, // the Greek capital of µ: µ stays
      {*latin1, "€", "?"},    // no form of it at all
      {*latin1, "\xFF", "?"}, // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(encode(c.page, c.utf8), c.bytes);
  }
  EXPECT_EQ(decode(*cp1252, "Zo\xEB \x80"), "Zoë €");
}

TEST(Encodings, NamesAreKnownWhateverTheirCase) {
  EXPECT_EQ(KnownEncodingName("windows-1252"), "Windows-1252");
  EXPECT_EQ(KnownEncodingName("utf-16"), "UTF-16");
  EXPECT_EQ(KnownEncodingName(""), "Automatic");
  EXPECT_EQ(KnownEncodingName("EBCDIC-US"), "");
  EXPECT_EQ(ChoiceOf("iso-8859-15"), EncodingChoice::CodePage);
  EXPECT_EQ(ChoiceOf("nonsense"), EncodingChoice::Automatic);
}

TEST(Encodings, TheChoiceDecidesWhatAMarkMeans) {
  struct Case {
    EncodingChoice choice;
    std::string start;
    TextForm form;
    std::size_t mark;
  } cases[] = {
      {EncodingChoice::Automatic, "\xEF\xBB\xBFx", TextForm::Utf8, 3},
      {EncodingChoice::Automatic, "\xFF\xFEx", TextForm::Utf16LE, 2},
      {EncodingChoice::Automatic, "\xFE\xFFx", TextForm::Utf16BE, 2},
      {EncodingChoice::Automatic, "\xEF\xBB", TextForm::Bytes, 0},
      {EncodingChoice::Utf8, "\xFF\xFEx", TextForm::Bytes, 0},
      {EncodingChoice::Utf16, "\xFE\xFFx", TextForm::Utf16BE, 2},
      {EncodingChoice::Utf16, "abc", TextForm::Utf16LE, 0},
      {EncodingChoice::CodePage, "\xEF\xBB\xBFx", TextForm::Bytes, 0},
  };
  for (const Case& c : cases) {
    std::size_t mark = 99;
    EXPECT_EQ(FormToRead(c.choice, c.start, mark), c.form) << c.start;
    EXPECT_EQ(mark, c.mark) << c.start;
  }
}
