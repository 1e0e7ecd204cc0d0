#include "controls/icon_button.h"

#include <QPainter>
#include <QStyle>

namespace trellion {

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int CIconButton::systemIconSize() const {
  return style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
}

QSize CIconButton::sizeHint() const {
  int side = 2 * systemIconSize() + 8;
  return {side, side};
}

void CIconButton::paintEvent(QPaintEvent*) {
  if (icon().isNull())
    return;
  const int w = width(), h = height();
  QPainter painter(this);
  // The frame covers (0, 0) to (w - 5, h - 5); the shadow the 4-pixel strips right and below it.
  painter.fillRect(QRect(0, 0, w - 4, h - 4), palette().color(QPalette::Button));
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(0, 0, w - 5, h - 5));
  painter.fillRect(QRect(w - 4, 4, 4, h - 4), Qt::darkGray);
  painter.fillRect(QRect(4, h - 4, w - 4, 4), Qt::darkGray);
  // Rendered at the target size rather than stretched, so it stays sharp on any screen.
  icon().paint(&painter, QRect(2, 2, w - 8, h - 8));
}

} // namespace trellion
