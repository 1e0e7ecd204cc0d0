// How a cell's bytes become the text a user sees.
//
// Cells hold bytes as they came from a file. Valid UTF-8 shows as UTF-8; every byte that does not
// belong to a valid UTF-8 sequence shows as its Windows-1252 character (U+FFFD for the five bytes
// that code page leaves unassigned), so such bytes stay visible one by one and are never dropped.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace trellion {

// Characters at most shown or measured for one cell; a longer text is cut there and ends in an
// ellipsis. No cell is this wide on a screen, and it keeps a megabyte text from stalling painting.
constexpr int kMaxShownCellChars = 4096;

// The text shown for a cell's bytes (see above), cut at kMaxShownCellChars characters.
QString CellDisplayText(std::string_view bytes);

// The same, uncut (for the clipboard and drags).
QString CellFullText(std::string_view bytes);

// The same, cut at `maxChars` characters (none when negative).
QString CellText(std::string_view bytes, int maxChars);

// True when the bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view bytes);

// The bytes stored for a text the user typed or pasted: UTF-8.
std::string CellBytes(const QString& text);

} // namespace trellion
