#include "grid/grid_drop_handler.h"

#include "grid/grid_ctrl.h"

#include <QDropEvent>
#include <QMimeData>

namespace trellion {

bool OffersPlainText(const QMimeData* data) {
  // Files and pictures are not cell text, even when the source also offers their names as text.
  return data && data->hasText() && !data->hasUrls() && !data->hasImage();
}

// --- Drop target --------------------------------------------------------------------------------

bool CGridDropHandler::Register(CGridCtrl* grid) {
  if (m_registered || !grid)
    return false;
  m_grid = grid;
  grid->viewport()->setAcceptDrops(true);
  grid->viewport()->installEventFilter(this);
  m_registered = true;
  return true;
}

void CGridDropHandler::Revoke() {
  if (!m_registered)
    return;
  if (m_grid) {
    m_grid->viewport()->removeEventFilter(this);
    m_grid->viewport()->setAcceptDrops(false);
  }
  m_registered = false;
}

bool CGridDropHandler::eventFilter(QObject* watched, QEvent* event) {
  // Only drag-and-drop is ours. Other events also arrive while the grid is being destroyed, when
  // it may no longer be looked at as a grid.
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
      type != QEvent::Drop)
    return false;
  if (!m_grid || watched != m_grid->viewport())
    return false;
  switch (event->type()) {
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    auto* drag = static_cast<QDragMoveEvent*>(event);
    const QPoint point = drag->position().toPoint();
    Qt::DropAction effect = event->type() == QEvent::DragEnter
                                ? m_grid->OnDragEnter(drag->mimeData(), drag->modifiers(), point)
                                : m_grid->OnDragOver(drag->mimeData(), drag->modifiers(), point);
    if (event->type() == QEvent::DragEnter && effect == Qt::IgnoreAction &&
        !OffersPlainText(drag->mimeData())) {
      drag->ignore();
      return true;
    }
    // An entered drag stays ours so that moves keep coming; a cell that takes nothing says so.
    if (effect == Qt::IgnoreAction) {
      if (event->type() == QEvent::DragEnter)
        drag->accept();
      else
        drag->ignore();
      drag->setDropAction(Qt::IgnoreAction);
      return true;
    }
    drag->setDropAction(effect);
    drag->accept();
    return true;
  }
  case QEvent::DragLeave:
    m_grid->OnDragLeave();
    return true;
  case QEvent::Drop: {
    auto* drop = static_cast<QDropEvent*>(event);
    Qt::DropAction effect = (drop->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
    if (m_grid->OnDrop(drop->mimeData(), effect, drop->position().toPoint())) {
      drop->setDropAction(effect);
      drop->accept();
    } else {
      drop->setDropAction(Qt::IgnoreAction);
      drop->ignore();
    }
    return true;
  }
  default:
    return false;
  }
}

} // namespace trellion
