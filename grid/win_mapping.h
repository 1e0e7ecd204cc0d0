// The grid's Windows vocabulary mapped onto Qt, each piece in one place: colour values
// (0x00BBGGRR, CLR_DEFAULT), the system colours (read from a widget palette), the LOGFONT-like font
// description, and the DrawText format flags the pages use (alignment, single line, word break,
// end ellipsis).
//
// The window messages map onto Qt events in CGridCtrl: WM_PAINT/WM_ERASEBKGND to paintEvent with an
// opaque viewport, WM_SIZE to resizeEvent, WM_HSCROLL/WM_VSCROLL to the scroll bars' actions,
// WM_SYSCOLORCHANGE to palette changes, WM_SETTINGCHANGE to theme and style changes, WM_SETFONT to
// SetGridFont and font changes.
#pragma once

#include "grid/grid_types.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QPalette;
class QRect;
class QFontMetrics;

namespace trellion {

// --- Colours ---------------------------------------------------------------------------------

// The colour of a 0x00BBGGRR value; the high byte is ignored.
QColor ToQColor(ColorRef color);
// As above, but CLR_DEFAULT gives `fallback`.
QColor ToQColor(ColorRef color, const QColor& fallback);
// The 0x00BBGGRR value of an opaque colour.
ColorRef ToColorRef(const QColor& color);

// The system colours the grid uses.
enum class SysColor {
  WindowText,   // text on a window
  Window,       // window background
  ButtonFace,   // 3-D face
  ButtonShadow, // 3-D shadow
  Highlight3D,  // 3-D highlight (lit edge)
  Light3D,      // 3-D light (outer lit edge)
  DarkShadow3D, // 3-D dark shadow
  Highlight,    // selected item background
  HighlightText // selected item text
};

// A system colour taken from the active group of `palette`.
ColorRef GetSysColor(const QPalette& palette, SysColor which);

// --- Fonts -----------------------------------------------------------------------------------

// The Qt font of a font description; fields the description leaves open (no face name, height 0)
// come from `base`.
QFont ToQFont(const LogFont& logFont, const QFont& base);
// The font description of a Qt font (pixel height as a negative character height).
LogFont ToLogFont(const QFont& font);

// --- Text drawing ----------------------------------------------------------------------------

// Qt alignment and text flags for DrawText format flags. The vertical flags only count for a single
// line; otherwise text starts at the top. Mnemonic '&' is never interpreted: cell text is data.
int ToQtTextFlags(std::uint32_t format);

// Draws `text` in `rect` (inclusive pixels, clipped to it) by the DrawText format flags: alignment,
// single line or line breaks, word wrapping, and the end ellipsis on a single line.
void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t format);

} // namespace trellion
