// Escape sequences of patterns, replacement texts and the typed delimiter.
#pragma once

#include <string>
#include <string_view>

namespace trellion::reference {

// Expands the escape sequences of `text`:
//   \a \b \f \n \r \t \v      BEL, BS, FF, LF, CR, TAB, VT
//   \ and a digit             a number of at most 4 characters: "0x"/"0X" hexadecimal, a leading 0
//                             octal, otherwise decimal; the character is its low 8 bits
//   \ and any other character that character (\\ \? \' \" \* \[ ...)
//   \ at the very end         dropped
std::string ExpandEscapes(std::string_view text);

// Expands one escape sequence whose backslash stands at text[at]. Appends the character to `out`
// (nothing for a trailing backslash) and returns the index just after the sequence.
std::size_t ExpandEscapeAt(std::string_view text, std::size_t at, std::string& out);

} // namespace trellion::reference
