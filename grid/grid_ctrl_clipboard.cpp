// CGridCtrl's text exchange: copy, cut and paste through the clipboard, dragging the selection out
// and dropping text onto a cell. The text format is grid_clipboard's.
#include "grid/cell_text.h"
#include "grid/grid_clipboard.h"
#include "grid/grid_ctrl.h"
#include "grid/grid_drop_handler.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <typeinfo>

namespace trellion {

// --- Clipboard ----------------------------------------------------------------------------------

QMimeData* CGridCtrl::CopyToDataSource() const {
  // SelectionText gathers the selected cells' text in grid_clipboard's format, reading each cell
  // through GetItemText. When it yields no value, no data object is made.
  std::optional<std::string> text =
      SelectionText(m_model, [this](int r, int c) { return GetItemText(r, c); });
  // A null result lets copy, cut and drag each stop before touching the clipboard or starting a
  // drag.
  if (!text)
    return nullptr;
  // The caller hands this object to the clipboard or to a QDrag, and either one takes ownership of
  // it.
  auto* data = new QMimeData();
  // Cells hold bytes: UTF-8 goes out as it is; other bytes as the characters the grid shows.
  if (IsValidUtf8(*text))
    data->setData(QStringLiteral("text/plain"), QByteArray(text->data(), qsizetype(text->size())));
  else
    data->setText(CellFullText(*text));
  return data;
}

// Only the focus bit of the state survives, so every other state flag (selected, read-only) goes
// along with the text. CutSelectedText skips read-only cells before calling this.
void CGridCtrl::ClearCellByUser(int row, int col) {
  // The focus stays where it is, with its outline.
  m_model.SetItemState(row, col, m_model.GetItemState(row, col) & GCS_FOCUSED);
  m_model.SetItemText(row, col, std::string_view());
}

// Read-only cells are skipped, so they keep both their text and their selected state.
void CGridCtrl::CutSelectedText() {
  if (!m_options.editable)
    return;
  std::vector<GridCellPos> cells = m_model.GetSelectedList();
  std::vector<GridCellPos> cut;
  for (const GridCellPos& cell : cells) {
    if (m_model.GetItemState(cell.row, cell.col) & GCS_READONLY)
      continue;
    ClearCellByUser(cell.row, cell.col);
    cut.push_back(cell);
  }
  m_options.modified = true;
  viewport()->update();
  // Signals go out only after every cell is cleared and the repaint is queued, so handlers see the
  // finished state.
  if (!cut.empty())
    Q_EMIT selectionChanged();
  for (const GridCellPos& cell : cut)
    Q_EMIT cellTextEdited(cell.row, cell.col);
}

// Returns false and changes nothing when the grid is not editable, the data has no text, or the
// target is invalid or read-only. Otherwise it returns true, even when no cell took a field.
bool CGridCtrl::PasteFromDataObject(const GridCellPos& cell, const QMimeData* data) {
  if (!m_options.editable || !data || !data->hasText() || !m_model.IsValid(cell) ||
      (m_model.GetItemState(cell.row, cell.col) & GCS_READONLY))
    return false;
  // Turns the clipboard's text back into the byte form the cells hold.
  const std::string text = CellBytes(data->text());
  std::vector<GridCellPos> stored;
  bool deselected = false;
  // The room left from the target is passed as the limit. With 10 rows and the target in row 7,
  // that is 3 rows (7 to 9); with 8 columns and the target in column 5, it is 3 columns.
  SplitPastedText(text, m_model.GetRowCount() - cell.row, m_model.GetColumnCount() - cell.col,
                  [&](int line, int field, std::string_view value) {
                    const int row = cell.row + line;
                    const int col = cell.col + field;
                    std::uint32_t state = m_model.GetItemState(row, col);
                    // A read-only cell inside the pasted block keeps its text, and its neighbours
                    // still take their fields.
                    if (state & GCS_READONLY)
                      return;
                    m_model.SetItemText(row, col, value);
                    // A cell that was pasted over leaves the selection. Setting deselected means
                    // selectionChanged is owed once the paste is done.
                    if (state & GCS_SELECTED) {
                      m_model.SetItemState(row, col, state & ~GCS_SELECTED);
                      deselected = true;
                    }
                    stored.push_back(GridCellPos(row, col));
                  });
  // The grid is marked modified only if at least one cell was written.
  if (!stored.empty())
    m_options.modified = true;
  viewport()->update();
  if (deselected)
    Q_EMIT selectionChanged();
  for (const GridCellPos& c : stored)
    Q_EMIT cellTextEdited(c.row, c.col);
  return true;
}

void CGridCtrl::OnEditCopy() {
  // With nothing to copy, the clipboard keeps what it had.
  if (QMimeData* data = CopyToDataSource())
    QGuiApplication::clipboard()->setMimeData(data);
}

void CGridCtrl::OnEditCut() {
  if (!m_options.editable)
    return;
  // The text is placed on the clipboard before the cells are cleared, because copying reads their
  // current text.
  QMimeData* data = CopyToDataSource();
  if (!data)
    return;
  QGuiApplication::clipboard()->setMimeData(data);
  CutSelectedText();
}

void CGridCtrl::OnEditPaste() {
  if (!m_options.editable)
    return;
  // The paste goes to the focus cell; without one, it goes to the top-left scrolled cell.
  GridCellPos target = m_model.GetFocusCell();
  if (!m_model.IsValid(target))
    target = GetTopLeftScrollCell();
  if (!m_model.IsValid(target))
    return;
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
    PasteFromDataObject(target, data);
}

// --- Drag-and-drop ------------------------------------------------------------------------------

void CGridCtrl::StartDrag() {
  if (!m_options.dragDrop)
    return;
  QMimeData* data = CopyToDataSource();
  if (!data)
    return;
  GridCellSpan span = m_model.GetSelectedSpan();
  // The owner is told the top-left corner of the selected span.
  NotifyOwner(span.minRow, span.minCol, GRIDN_BEGINDRAG);
  // GM_DRAGGING stops SetMouseCursor from resetting the cursor and lets mouseMoveEvent accept
  // points outside the viewport while the drag runs.
  m_mouseMode = GM_DRAGGING;
  StopAutoScroll();
  // exec runs its own event loop, and the grid may be destroyed inside it; self shows afterwards
  // whether it still exists.
  QPointer<CGridCtrl> self(this);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The QDrag may already be gone when exec returns, so deleteLater runs only if the guard still
  // holds it.
  QPointer<QDrag> dragGuard(drag);
  Qt::DropAction result = ExecDrag(drag);
  if (dragGuard)
    dragGuard->deleteLater();
  if (!self)
    return;
  // A move means the drop target accepted the text as moved, so the source cells are cleared as in
  // a cut.
  if (result == Qt::MoveAction)
    CutSelectedText();
  m_mouseMode = GM_IDLE;
  SetMouseCursor();
}

Qt::DropAction CGridCtrl::ExecDrag(QDrag* drag) {
  // Copy and move are both offered, with move as the default.
  return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void CGridCtrl::MarkDropCell(const GridCellPos& cell) {
  // Repeated drag-over events on the same cell return here, so the cell is not repainted each
  // time.
  if (cell == m_lastDragOver)
    return;
  // The old cell loses its highlight first. An invalid cell only clears the highlight and marks
  // nothing new.
  if (m_model.IsValid(m_lastDragOver)) {
    m_model.SetItemState(m_lastDragOver.row, m_lastDragOver.col,
                         m_model.GetItemState(m_lastDragOver.row, m_lastDragOver.col) & ~GCS_DROPHIGHLIGHT);
    InvalidateCell(m_lastDragOver);
  }
  m_lastDragOver = cell;
  if (m_model.IsValid(cell)) {
    m_model.SetItemState(cell.row, cell.col, m_model.GetItemState(cell.row, cell.col) | GCS_DROPHIGHLIGHT);
    InvalidateCell(cell);
  }
}

Qt::DropAction CGridCtrl::DropEffect(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point,
                                     bool enter) {
  if (!m_options.dragDrop || !m_options.editable || !OffersPlainText(data))
    return Qt::IgnoreAction;
  GridCellPos cell = GetCellFromPoint(point, false);
  // Outside the cells or over a fixed cell, the highlight is removed and the drop is refused.
  if (!m_model.IsValid(cell) || m_model.IsFixed(cell.row, cell.col)) {
    MarkDropCell(GridCellPos());
    return Qt::IgnoreAction;
  }
  if (m_model.GetItemState(cell.row, cell.col) & GCS_READONLY) {
    // On drag-over, the previous highlight is left as it is; only on enter is it cleared.
    if (enter)
      MarkDropCell(GridCellPos());
    return Qt::IgnoreAction;
  }
  MarkDropCell(cell);
  // Holding Ctrl copies. Otherwise the drop is a move, which clears the source cells in StartDrag.
  return (keys & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
}

Qt::DropAction CGridCtrl::OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point) {
  return DropEffect(data, keys, point, true);
}

Qt::DropAction CGridCtrl::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point) {
  return DropEffect(data, keys, point, false);
}

void CGridCtrl::OnDragLeave() {
  MarkDropCell(GridCellPos());
}

bool CGridCtrl::OnDrop(const QMimeData* data, Qt::DropAction, QPoint) {
  // The drop goes to the cell highlighted by the last enter or drag-over, not to the drop point.
  const GridCellPos target = m_lastDragOver;
  if (!m_options.dragDrop || !m_options.editable || !OffersPlainText(data) || !m_model.IsValid(target) ||
      (m_model.GetItemState(target.row, target.col) & GCS_READONLY)) {
    // The highlight is removed whether the drop succeeds or is refused.
    MarkDropCell(GridCellPos());
    return false;
  }
  m_mouseMode = GM_IDLE;
  MarkDropCell(GridCellPos());
  return PasteFromDataObject(target, data);
}

} // namespace trellion
