#include "grid/in_place_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace trellion {

bool IsNavigationKey(int key) {
  switch (key) {
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Left:
  case Qt::Key_Up:
  case Qt::Key_Right:
  case Qt::Key_Down:
    return true;
  default:
    return false;
  }
}

CGridInPlaceEdit::CGridInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id,
                                   int row, int col, const QString& text, int firstKey, EndHandler onEnd)
    : QLineEdit(parent), m_row(row), m_col(col), m_id(id), m_exitOnArrows(firstKey != kEditByMouse),
      m_initialText(text), m_onEnd(std::move(onEnd)) {
  setObjectName(QStringLiteral("InPlaceEdit"));
  setAlignment(alignment | Qt::AlignVCenter);
  setFrame(true);
  setFont(parent->font());
  setGeometry(rect);
  setText(text);
  show();
  setFocus(Qt::OtherFocusReason);
  ApplyFirstKey(firstKey);
}

void CGridInPlaceEdit::ApplyFirstKey(int firstKey) {
  switch (firstKey) {
  case kEditByMouse:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    end(false);
    return;
  case Qt::Key_Backspace:
    end(false);
    backspace();
    return;
  case Qt::Key_Space:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_End:
  case Qt::Key_Home:
  case Qt::Key_Left:
  case Qt::Key_Up:
  case Qt::Key_Right:
  case Qt::Key_Down:
    selectAll();
    return;
  default:
    selectAll();
    if (firstKey > 0 && firstKey < 0x110000)
      insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&firstKey), 1));
    WidenToText();
    return;
  }
}

// Tab, Return and Escape end the edit here rather than moving the dialog's focus or pressing its
// default button.
bool CGridInPlaceEdit::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      event->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CGridInPlaceEdit::keyPressEvent(QKeyEvent* event) {
  if (m_ended) {
    // Waiting to be deleted: the cell's text is already stored.
    event->accept();
    return;
  }
  const int key = event->key();
  if (IsNavigationKey(key) && (m_exitOnArrows || (event->modifiers() & Qt::ControlModifier))) {
    LeaveWith(key);
    return;
  }
  switch (key) {
  case Qt::Key_Escape:
    setText(m_initialText);
    LeaveWith(key);
    return;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Return:
  case Qt::Key_Enter:
    LeaveWith(key == Qt::Key_Enter ? int(Qt::Key_Return) : key);
    return;
  default:
    break;
  }
  QLineEdit::keyPressEvent(event);
  if (!event->text().isEmpty())
    WidenToText();
}

void CGridInPlaceEdit::LeaveWith(int key) {
  m_lastKey = key;
  if (QWidget* grid = parentWidget() ? parentWidget()->parentWidget() : nullptr; grid && grid->isVisible())
    grid->setFocus(Qt::OtherFocusReason);
  else
    EndEdit();
  // The focus may not move (another window is active): end the edit all the same.
  if (!m_ended)
    EndEdit();
}

void CGridInPlaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup (a context menu) takes the focus only for a while.
  if (event->reason() != Qt::PopupFocusReason)
    EndEdit();
}

void CGridInPlaceEdit::EndEdit() {
  if (m_ended)
    return;
  m_ended = true;
  GridEditNotify notify;
  notify.id = m_id;
  notify.code = GRIDN_ENDEDIT;
  notify.item.row = m_row;
  notify.item.col = m_col;
  notify.item.mask = GIM_TEXT | GIM_PARAM;
  notify.item.text = text().toStdString();
  notify.item.param = std::uint32_t(m_lastKey);
  hide();
  deleteLater();
  if (m_onEnd)
    m_onEnd(notify);
}

// The editor grows to the right as the text gets longer, up to the right edge of its parent.
void CGridInPlaceEdit::WidenToText() {
  QWidget* area = parentWidget();
  if (!area)
    return;
  int needed = fontMetrics().horizontalAdvance(text()) + 5 + 2 * 4; // text, slack, frame and margins
  if (width() >= needed)
    return;
  int right = std::min(x() + needed, area->width());
  if (right > x() + width())
    resize(right - x(), height());
}

} // namespace trellion
