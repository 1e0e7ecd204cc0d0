// Case folding shared by the pattern compiler, the matcher and the replacement.
//
// Bytes below 0x80 fold by ASCII rules only (a to z), so the result never depends on a locale's
// idea of 'i'; bytes from 0x80 up use the C library's mapping for the current locale (in a UTF-8
// locale they stay as they are, so multibyte sequences are never altered). Pattern and text fold
// through the same function, so they always agree.
#pragma once

#include <cctype>
#include <string>

namespace trellion::reference {

// The upper-case form of byte c.
inline unsigned char FoldUpper(unsigned char c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
  return static_cast<unsigned char>(std::toupper(c));
}

// The lower-case form of byte c.
inline unsigned char FoldLower(unsigned char c) {
  if (c < 0x80)
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
  return static_cast<unsigned char>(std::tolower(c));
}

// Upper-cases every byte of s in place.
inline void UpperCaseInPlace(std::string& s) {
  for (char& c : s)
    c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
}

// Lower-cases every byte of s in place.
inline void LowerCaseInPlace(std::string& s) {
  for (char& c : s)
    c = static_cast<char>(FoldLower(static_cast<unsigned char>(c)));
}

} // namespace trellion::reference
