// Characters of UTF-8 text for the pattern language, with Unicode's simple case mappings (ICU).
//
// A value that is valid UTF-8 and holds a non-ASCII character is matched character by character;
// anything else (ASCII, or text that is not valid UTF-8) byte by byte, as it always was. Valid
// means: no overlong forms, no surrogates, nothing past U+10FFFF, no cut sequence.
//
// Case rules are Unicode's simple (one character to one character) mappings: a character whose
// full mapping has several characters (ß, the ligature ﬁ) keeps itself, so changing case never
// changes the number of characters (the number of bytes can change: ı upper-cases to I).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// Decodes `text` when it is valid UTF-8 and holds at least one non-ASCII character: `characters`
// gets its code points and `offsets` the byte offset of each, plus the text's size at the end.
// False (and both left empty) for ASCII text and for text that is not valid UTF-8.
bool DecodeNonAsciiUtf8(std::string_view text, std::u32string& characters, std::vector<int>& offsets);

// Decodes pattern text: valid UTF-8 sequences give their character, any other byte the
// character of the same number (so the escape \0xe9 stands for U+00E9).
std::u32string DecodePatternText(std::string_view text);

// Reads one pattern character at text[i] the way DecodePatternText does; advances i.
char32_t DecodePatternCharacter(std::string_view text, std::size_t& i);

// The length of the valid UTF-8 sequence at text[i] (1 for ASCII), or 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

// Appends the UTF-8 form of code point c.
void AppendUtf8(std::string& out, char32_t c);

// Unicode simple case folding, upper-case and lower-case mapping of one character.
char32_t FoldCase(char32_t c);
char32_t UpperCase(char32_t c);
char32_t LowerCase(char32_t c);

// Upper- or lower-cases every character of valid UTF-8 `text` into `out` (appended).
void AppendCaseMapped(std::string& out, std::string_view text, bool upper);

} // namespace trellion
