/*
 * Converts the grid's Windows-style values into Qt types, and draws text with them. Colours are
 * 0x00BBGGRR integers that are unpacked and packed byte by byte. System colours are read from the
 * active group of a widget palette. A font description converts to and from QFont through a pixel
 * height. DrawFormattedText turns the format flags into Qt flags with ToQtTextFlags and draws
 * through the given painter, eliding single lines first when asked.
 */
#include "grid/win_mapping.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace trellion {

QColor ToQColor(ColorRef color) {
  // The low byte is red, the next green and the third blue. For example, 0x00336699 gives red
  // 0x99, green 0x66 and blue 0x33.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QColor ToQColor(ColorRef color, const QColor& fallback) {
  // CLR_DEFAULT is tested before unpacking, so it never turns into a real colour.
  return color == CLR_DEFAULT ? fallback : ToQColor(color);
}

ColorRef ToColorRef(const QColor& color) {
  // Alpha is dropped, so a translucent colour comes back opaque through ToQColor.
  return RGBColor(color.red(), color.green(), color.blue());
}

ColorRef GetSysColor(const QPalette& palette, SysColor which) {
  // Reading only the Active group keeps the grid's colours the same whether or not the window has
  // focus.
  auto role = [&](QPalette::ColorRole r) { return ToColorRef(palette.color(QPalette::Active, r)); };
  switch (which) {
  case SysColor::WindowText:
    return role(QPalette::Text);
  case SysColor::Window:
    return role(QPalette::Base);
  case SysColor::ButtonFace:
    return role(QPalette::Button);
  case SysColor::ButtonShadow:
    return role(QPalette::Dark);
  case SysColor::Highlight3D:
    return role(QPalette::Light);
  case SysColor::Light3D:
    return role(QPalette::Midlight);
  case SysColor::DarkShadow3D:
    return role(QPalette::Shadow);
  case SysColor::Highlight:
    return role(QPalette::Highlight);
  case SysColor::HighlightText:
    return role(QPalette::HighlightedText);
  }
  // This is reached only for a value outside the enumerators, and gives 0, which ToQColor turns
  // into black.
  return 0;
}

QFont ToQFont(const LogFont& logFont, const QFont& base) {
  QFont font(base);
  if (!logFont.faceName.empty())
    font.setFamily(QString::fromStdString(logFont.faceName));
  // Both signs name a pixel size here; a cell height is close enough to the em size.
  if (logFont.height != 0)
    font.setPixelSize(std::clamp(logFont.height < 0 ? -logFont.height : logFont.height, 1, 0x3FFF));
  // A weight of 0 means normal (400). Other weights are clamped to 1..1000 before the cast, so
  // 1200 becomes 1000.
  int weight = logFont.weight == 0 ? 400 : logFont.weight;
  font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
  font.setItalic(logFont.italic);
  font.setUnderline(logFont.underline);
  font.setStrikeOut(logFont.strikeOut);
  return font;
}

LogFont ToLogFont(const QFont& font) {
  LogFont logFont;
  // pixelSize() is not positive for a font sized in points, so QFontInfo supplies the pixel size
  // actually resolved.
  int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  // The height is stored negative, and ToQFont accepts either sign, so a round trip keeps the
  // size.
  logFont.height = -pixels;
  logFont.weight = int(font.weight());
  logFont.italic = font.italic();
  logFont.underline = font.underline();
  logFont.strikeOut = font.strikeOut();
  logFont.faceName = font.family().toStdString();
  return logFont;
}

int ToQtTextFlags(std::uint32_t format) {
  int flags = 0;
  // Centre wins over right when both bits are set. With neither bit set the text is left-aligned.
  if (format & DT_CENTER)
    flags |= Qt::AlignHCenter;
  else if (format & DT_RIGHT)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  // Vertical alignment bits are read only here. Multi-line text ignores them.
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    if (format & DT_VCENTER)
      flags |= Qt::AlignVCenter;
    else if (format & DT_BOTTOM)
      flags |= Qt::AlignBottom;
    else
      flags |= Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
      flags |= Qt::TextWordWrap;
  }
  return flags;
}

void DrawFormattedText(QPainter& painter, const QRect& rect, const QString& text, std::uint32_t format) {
  // An empty or inverted rectangle, or empty text, draws nothing.
  if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty())
    return;
  int flags = ToQtTextFlags(format);
  // Multi-line text goes to Qt unchanged, so Qt breaks lines at '\n' and wraps at words when
  // asked.
  if (!(format & DT_SINGLELINE)) {
    painter.drawText(rect, flags, text);
    return;
  }
  // One line: line breaks show as blanks, so that eliding measures what is drawn.
  QString line = text;
  // CR and LF each become one space, so a CRLF pair shows as two spaces.
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  if (format & DT_END_ELLIPSIS)
    line = painter.fontMetrics().elidedText(line, Qt::ElideRight, rect.width());
  painter.drawText(rect, flags, line);
}

} // namespace trellion
