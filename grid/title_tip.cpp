#include "grid/title_tip.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace trellion {

CGridTitleTip::CGridTitleTip(QWidget* area)
    : QWidget(area, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_area(area) {
  setObjectName(QStringLiteral("TrellionTitleTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  setForegroundRole(QPalette::ToolTipText);
  area->installEventFilter(this);
  if (area->parentWidget())
    area->parentWidget()->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive)
      Hide();
  });
}

CGridTitleTip::~CGridTitleTip() = default;

bool CGridTitleTip::Show(QRect rect, const QString& text, int xOffset) {
  if (isVisible() || !m_area || !QApplication::focusWidget())
    return false;
  QString shown = QLatin1Char(' ') + text + QLatin1Char(' ');
  setFont(m_area->font());
  int textWidth = fontMetrics().horizontalAdvance(shown);
  // The text fits when it ends inside the cell.
  if (rect.right() - xOffset >= rect.left() + textWidth + 2 * xOffset)
    return false;
  QPoint topLeft = m_area->mapToGlobal(rect.topLeft());
  m_text = shown;
  m_titleRect = QRect(topLeft.x() - xOffset - 1, topLeft.y() - 1, rect.width() + 1, rect.height() + 2);
  setGeometry(topLeft.x() + xOffset, topLeft.y(), textWidth + xOffset, rect.height());
  show();
  update();
  return true;
}

void CGridTitleTip::Hide() {
  if (isVisible())
    hide();
}

// The tip takes no input itself; it watches the grid's: a move off the cell, any press and any
// key hide it, and the event goes on to the grid as usual.
bool CGridTitleTip::eventFilter(QObject*, QEvent* event) {
  if (!isVisible())
    return false;
  switch (event->type()) {
  case QEvent::MouseMove: {
    auto* move = static_cast<QMouseEvent*>(event);
    if (!m_titleRect.contains(move->globalPosition().toPoint()))
      Hide();
    break;
  }
  case QEvent::Leave:
    // Mapping the tip under the pointer makes the grid see the pointer leave, into the tip: that
    // is not leaving the cell.
    if (!m_titleRect.contains(QCursor::pos()))
      Hide();
    break;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::FocusOut:
  case QEvent::Wheel:
  case QEvent::Hide:
    Hide();
    break;
  default:
    break;
  }
  return false;
}

// The pointer is over the tip, not the grid: a move off the cell hides the tip, and every move,
// press and release goes on to the window under the pointer as if the tip were not there.
void CGridTitleTip::Forward(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (event->type() != QEvent::MouseMove || !m_titleRect.contains(global))
    Hide();
  QWidget* target = m_pressTarget;
  if (!target || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    target = isVisible() ? nullptr : QApplication::widgetAt(global);
    if (!target || target == this)
      target = m_area;
  }
  if (!target)
    return;
  if (event->type() == QEvent::MouseButtonPress)
    m_pressTarget = target;
  else if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
    m_pressTarget = nullptr;
  if (event->type() == QEvent::MouseMove && isVisible())
    return; // still over the cut text: the grid has nothing to do
  QMouseEvent copy(event->type(), QPointF(target->mapFromGlobal(global)), event->globalPosition(),
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &copy);
}

void CGridTitleTip::leaveEvent(QEvent*) {
  if (!m_titleRect.contains(QCursor::pos()))
    Hide();
}

void CGridTitleTip::mouseMoveEvent(QMouseEvent* event) {
  Forward(event);
}

void CGridTitleTip::mousePressEvent(QMouseEvent* event) {
  Forward(event);
}

void CGridTitleTip::mouseReleaseEvent(QMouseEvent* event) {
  Forward(event);
}

void CGridTitleTip::mouseDoubleClickEvent(QMouseEvent* event) {
  Forward(event);
}

void CGridTitleTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::ToolTipText));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace trellion
