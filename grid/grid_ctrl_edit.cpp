// CGridCtrl's in-place editing: opening the editor over a cell and taking its text back.
#include "grid/cell_text.h"
#include "grid/grid_ctrl.h"
#include "grid/title_tip.h"

namespace trellion {

// --- In-place editing ---------------------------------------------------------------------------

bool CGridCtrl::StartEdit(int row, int col, int firstKey) {
  // One editor at a time: a previous one that kept its place (its window was not active) ends.
  if (m_editor && !m_editor->HasEnded())
    m_editor->EndEdit();
  ScrollIntoView(row, col);
  QRect rect;
  if (!m_options.editable || !m_model.IsValid(row, col) || !IsCellShown(row, col) ||
      (m_model.GetItemState(row, col) & GCS_READONLY) || !GetCellBounds(row, col, &rect))
    return false;
  NotifyOwner(row, col, GRIDN_CELLCHANGING);
  std::uint32_t format = m_model.GetItemFormat(row, col);
  Qt::Alignment alignment = (format & DT_RIGHT)    ? Qt::AlignRight
                            : (format & DT_CENTER) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
  if (m_titleTip)
    m_titleTip->Hide();
  m_editor =
      CreateEditor(rect, alignment, kInPlaceEditId, row, col, CellFullText(GetItemText(row, col)), firstKey);
  return m_editor != nullptr;
}

CGridInPlaceEdit* CGridCtrl::CreateEditor(const QRect& rect, Qt::Alignment alignment, int id, int row,
                                          int col, const QString& text, int firstKey) {
  QPointer<CGridCtrl> self(this);
  return new CGridInPlaceEdit(viewport(), rect, alignment, id, row, col, text, firstKey,
                              [self](const GridEditNotify& notify) {
                                if (self)
                                  self->OnEndInPlaceEdit(notify);
                              });
}

void CGridCtrl::EndEditCell(int row, int col, const QString& text) {
  SetItemText(row, col, text);
}

void CGridCtrl::OnEndInPlaceEdit(const GridEditNotify& notify) {
  if (m_editor && m_editor->HasEnded())
    m_editor = nullptr;
  const int row = notify.item.row;
  const int col = notify.item.col;
  const int lastKey = int(notify.item.param);
  const QString text = QString::fromStdString(notify.item.text);
  // What the editor showed is compared, so that a cell whose bytes are not UTF-8 keeps them when
  // its text was not changed.
  const bool changed = text != CellFullText(GetItemText(row, col));
  if (lastKey != Qt::Key_Escape && changed)
    m_options.modified = true;
  if (changed)
    EndEditCell(row, col, text);
  InvalidateCell(GridCellPos(row, col));
  NotifyOwner(row, col, GRIDN_ENDEDIT);
  if (changed)
    Q_EMIT cellTextEdited(row, col);
  if (IsNavigationKey(lastKey)) {
    // Once the focus has settled on the grid: move, and edit the next cell.
    QMetaObject::invokeMethod(
        this,
        [this, lastKey] {
          OnKeyDown(lastKey, Qt::NoModifier);
          GridCellPos focus = m_model.GetFocusCell();
          if (m_model.IsValid(focus))
            StartEdit(focus.row, focus.col, lastKey);
        },
        Qt::QueuedConnection);
  }
}

} // namespace trellion
