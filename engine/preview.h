// The previews of the wizard: the start of the first input file, the guessed delimiter, and the
// lines the preview grids show. Pure text work, so it is tested without a window.
//
// A preview text holds up to kPreviewBytes bytes of the file after the skipped lines. When the read
// stopped at that limit it is cut after its last line break so that it ends with a whole line; a
// text that has no line break at all is kept whole (its one line is shown as far as it was read).
// The last line of a file that ends without a line break is kept too: the run sorts it as well.
#pragma once

#include "engine/format.h"

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

constexpr std::size_t kPreviewBytes = 32767;
constexpr std::size_t kSniffBytes = 2048;

// What reading the start of a file gave.
enum class PreviewRead {
  Text,     // `text` holds the preview
  Binary,   // a byte 0x00 to 0x08: the run refuses the file, the preview stays empty
  TooShort, // the file ends among the skipped lines: the run has nothing to sort
};

// Reads the preview text of `path`: skips `skipLines` lines as the run does (each ending at CR,
// LF or CR LF, of any length), then takes up to kPreviewBytes bytes, as UTF-8 when the file is in
// UTF-16 or in the code page `encoding` names (encoding.h). Throws FileError when the file cannot
// be opened or read.
PreviewRead ReadPreviewText(const std::string& path, int skipLines, std::string& text,
                            const std::string& encoding = {});

// The length `text` keeps: after the last CR or LF found from the last byte down to the second
// when `cut` (the read stopped at the limit) and there is one; otherwise the whole text.
std::size_t PreviewCut(std::string_view text, bool cut);

// The first `n` lines of `text`: a line ends at LF, CR LF or a lone CR (as the run reads lines),
// and the text after the last line end (when there is any) is the last line.
std::vector<std::string_view> PreviewLines(std::string_view text, int n);

// The largest number of columns among the first `n` lines: the delimiter bytes outside double
// quotes, plus 1; 0 for an empty text.
int CountColumns(std::string_view text, char delimiter, int n);

// The delimiter guessed from the first kSniffBytes bytes of `text`: the most frequent byte from 8
// up that is no letter, digit, byte above 127, LF, CR, '"', '-' or '_' (ties to the lower byte);
// TAB when none occurs.
char GuessDelimiter(std::string_view text);

// The column count the guess gives: 1 for a space that makes up less than a tenth of the text,
// otherwise CountColumns over the first `n` lines.
int GuessedColumnCount(std::string_view text, char delimiter, int n);

// The output preview: for each of the first `n` lines of `text`, the line the run writes for it,
// split at `delimiter` with `quote` and formatted with `items`, ended by LF. A line the run drops
// (empty, or only spaces and TABs) gives an empty line, so rows stay beside their input lines.
std::string FormatPreview(std::string_view text, char delimiter, char quote, OutputItems& items, int n);

// The default output format for `columns` columns: "<<1>>", then the delimiter (none when NUL)
// and "<<i>>" for every further column.
std::string DefaultOutputFormat(int columns, char delimiter);

} // namespace trellion
