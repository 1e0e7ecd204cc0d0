// CGridCtrl in the user's hands: selection, keyboard, mouse and the title tip. The rules live in
// CGridSelection, NextCellForKey and CGridTitleTip; the handlers here apply them to the window.
// In-place editing is in grid_ctrl_edit.cpp, clipboard and drag-and-drop in grid_ctrl_clipboard.cpp.
#include "grid/cell_text.h"
#include "grid/grid_ctrl.h"
#include "grid/grid_drop_handler.h"
#include "grid/grid_navigation.h"
#include "grid/title_tip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace trellion {

void CGridCtrl::InitInput() {
  // Mouse tracking delivers moves with no button held, which the border cursor and the title tip
  // need.
  viewport()->setMouseTracking(true);
  // CGridSelection repaints the cells it changes through RepaintSpan.
  m_selection.SetRepaint([this](const GridCellSpan& span, bool now) { RepaintSpan(span, now); });
  if (m_options.titleTips)
    m_titleTip = new CGridTitleTip(viewport());
  // setParent makes the grid own the handler; Register binds it to this grid.
  m_dropHandler = new CGridDropHandler();
  m_dropHandler->setParent(this);
  m_dropHandler->Register(this);
}

// The result is always 0.
int CGridCtrl::NotifyOwner(int row, int col, int code) {
  Q_EMIT gridNotify(GridNotify{this, m_controlId, code, row, col});
  return 0;
}

// Repaints the shown part of a block of cells.
void CGridCtrl::RepaintSpan(const GridCellSpan& span, bool now) {
  // Nothing is repainted while redraw is switched off.
  if (!m_paint.redraw)
    return;
  CGridGeometry geometry = Geometry();
  GridCellSpan shown = geometry.GetVisibleScrollRange();
  // Only the overlap with the visible range is painted. For example, span rows 2–50 with rows
  // 10–30 shown gives rows 10–30. No overlap returns without painting.
  int r1 = std::max(span.minRow, shown.minRow), r2 = std::min(span.maxRow, shown.maxRow);
  int c1 = std::max(span.minCol, shown.minCol), c2 = std::min(span.maxCol, shown.maxCol);
  if (r1 > r2 || c1 > c2)
    return;
  QRect first, last;
  if (!geometry.GetCellBounds(r1, c1, &first) || !geometry.GetCellBounds(r2, c2, &last))
    return;
  // One pixel more to the right and below for the grid lines.
  QRect area = first.united(last).adjusted(0, 0, 1, 1);
  // When now is true, the area is painted at once; otherwise the paint is queued.
  if (now)
    viewport()->repaint(area);
  else
    viewport()->update(area);
}

// --- Selection ----------------------------------------------------------------------------------

void CGridCtrl::SelectSpan(int firstRow, int firstCol, int lastRow, int lastCol, bool repaintNow) {
  // The selectable option is pushed before each change, so a change to it since the last call
  // still applies.
  m_selection.SetSelectable(m_options.selectable);
  if (m_selection.SelectSpan(GridCellSpan(firstRow, firstCol, lastRow, lastCol), repaintNow))
    Q_EMIT selectionChanged();
}

void CGridCtrl::SelectAll() {
  m_selection.SetSelectable(m_options.selectable);
  if (m_selection.SelectAll())
    Q_EMIT selectionChanged();
}

void CGridCtrl::ExtendSelection(const GridCellPos& cell) {
  m_selection.SetSelectable(m_options.selectable);
  if (m_selection.ExtendSelection(m_mouseMode, m_anchor, cell))
    Q_EMIT selectionChanged();
}

void CGridCtrl::OnHeaderRowClick(const GridCellPos& cell) {
  // Without row-select mode, a header-row click selects columns; a click on the corner cell, which
  // is also in a fixed column, selects everything.
  if (!m_options.rowSelectMode) {
    m_mouseMode = cell.col < m_model.GetFixedColumnCount() ? GM_SELECT_ALL : GM_SELECT_COLUMNS;
    ExtendSelection(cell);
    return;
  }
  if (!m_options.sortOnHeaderClick)
    return;
  // The wait cursor shows while the rows are sorted.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Clicking the sorted column again reverses the order; a new column starts ascending. So two
  // clicks on column 2 give ascending, then descending.
  if (cell.col == m_options.sortColumn) {
    m_options.sortAscending = !m_options.sortAscending;
  } else {
    m_options.sortAscending = true;
    m_options.sortColumn = cell.col;
  }
  SortRowsByText(cell.col, m_options.sortAscending);
  QApplication::restoreOverrideCursor();
  viewport()->update();
}

void CGridCtrl::OnHeaderColumnClick(const GridCellPos& cell) {
  // A fixed-column click selects rows; in the fixed corner it selects everything.
  m_mouseMode = cell.row < m_model.GetFixedRowCount() ? GM_SELECT_ALL : GM_SELECT_ROWS;
  ExtendSelection(cell);
}

// --- Keyboard -----------------------------------------------------------------------------------

static std::optional<GridKey> NavigationKey(int key, Qt::KeyboardModifiers modifiers) {
  // Ctrl turns Home and End into First and Last. Other modifiers do not change the key chosen
  // here.
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
  case Qt::Key_Tab:
    return GridKey::Tab;
  case Qt::Key_Backtab:
    return GridKey::BackTab;
  case Qt::Key_Left:
    return GridKey::Left;
  case Qt::Key_Up:
    return GridKey::Up;
  case Qt::Key_Right:
    return GridKey::Right;
  case Qt::Key_Down:
    return GridKey::Down;
  case Qt::Key_PageUp:
    return GridKey::PageUp;
  case Qt::Key_PageDown:
    return GridKey::PageDown;
  case Qt::Key_Home:
    return ctrl ? GridKey::First : GridKey::Home;
  case Qt::Key_End:
    return ctrl ? GridKey::Last : GridKey::End;
  default:
    return std::nullopt;
  }
}

bool CGridCtrl::event(QEvent* event) {
  // With wantTab set, Tab and Backtab are caught here, before Qt's focus chain would use them to
  // leave the grid.
  if (event->type() == QEvent::KeyPress && m_options.wantTab) {
    auto* key = static_cast<QKeyEvent*>(event);
    bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Ctrl+Tab and Alt+Tab are left to the window.
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      if (m_titleTip)
        m_titleTip->Hide();
      // If OnKeyDown declines, the event goes on to the base class, which moves the focus as
      // usual.
      if (OnKeyDown(key->key(), key->modifiers())) {
        key->accept();
        return true;
      }
    }
  }
  // Only a grid that has a focus cell claims these keys.
  if (event->type() == QEvent::ShortcutOverride && m_model.IsValid(m_model.GetFocusCell())) {
    // The grid's own keys win over shortcuts of the window it sits in.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
        key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
        key->key() == Qt::Key_Delete) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CGridCtrl::keyPressEvent(QKeyEvent* event) {
  // Navigation and commands are tried first, then typed characters. An ignored key goes on to the
  // parent.
  if (OnKeyDown(event->key(), event->modifiers()) ||
      OnChar(event->text(), event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  event->ignore();
}

// A key that moves or acts on the focus cell; false lets the key go on (to the dialog).
bool CGridCtrl::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const GridCellPos focus = m_model.GetFocusCell();
  // With no focus cell, every key goes on, Ctrl+C included.
  if (!m_model.IsValid(focus))
    return false;
  // These Ctrl keys are consumed even when their action does nothing, for example in a grid that
  // is not editable.
  if (modifiers & Qt::ControlModifier) {
    switch (key) {
    case Qt::Key_A:
      SelectAll();
      return true;
    case Qt::Key_C:
      OnEditCopy();
      return true;
    case Qt::Key_V:
      OnEditPaste();
      return true;
    case Qt::Key_X:
      OnEditCut();
      return true;
    default:
      break;
    }
  }
  if (key == Qt::Key_Delete) {
    // Like a cut, Delete changes nothing in a grid that is not editable.
    if (m_options.editable && !(m_model.GetItemState(focus.row, focus.col) & GCS_READONLY)) {
      SetItemText(focus.row, focus.col, std::string_view());
      RepaintCell(focus.row, focus.col);
      m_options.modified = true;
      Q_EMIT cellTextEdited(focus.row, focus.col);
    }
    // Delete is consumed in every case, so it never reaches the window.
    return true;
  }
  std::optional<GridKey> move = NavigationKey(key, modifiers);
  if (!move)
    return false;
  // pageRows holds how far the view scrolled, so NextCellForKey moves the focus by the same
  // amount. If the top row goes from 5 to 25, pageRows is 20.
  int pageRows = 0;
  if (*move == GridKey::PageUp || *move == GridKey::PageDown || *move == GridKey::Home ||
      *move == GridKey::End || *move == GridKey::First || *move == GridKey::Last) {
    int before = GetTopLeftScrollCell().row;
    const bool up = *move == GridKey::Home || *move == GridKey::First;
    OnVScroll(*move == GridKey::PageUp     ? SB_PAGEUP
              : *move == GridKey::PageDown ? SB_PAGEDOWN
              : up                         ? SB_TOP
                                           : SB_BOTTOM);
    // First and Last also scroll to the far left or far right.
    if (*move == GridKey::First || *move == GridKey::Last)
      OnHScroll(SB_THUMBPOSITION, *move == GridKey::First ? 0 : horizontalScrollBar()->maximum());
    pageRows = std::abs(GetTopLeftScrollCell().row - before);
  }
  GridKeyStep step = NextCellForKey(m_model, focus, *move, pageRows);
  if (!step.handled)
    return false;
  const GridCellPos next = step.next;
  // When the focus does not move, the key is still consumed.
  if (next == focus)
    return true;
  MoveFocusTo(next, modifiers & Qt::ShiftModifier);
  if (IsCellShown(next.row, next.col))
    return true;
  // A focus cell that ended up off screen is scrolled into view, then one line further.
  ScrollIntoView(next.row, next.col);
  // One step further, so that the cell does not sit at the very edge.
  switch (*move) {
  case GridKey::Right:
    OnHScroll(SB_LINEDOWN);
    break;
  case GridKey::Left:
    OnHScroll(SB_LINEUP);
    break;
  case GridKey::Up:
    OnVScroll(SB_LINEUP);
    break;
  case GridKey::Down:
    OnVScroll(SB_LINEDOWN);
    break;
  case GridKey::Tab:
    // A wrapped Tab lands at the start of the next row, so the view goes down a line and back to
    // the far left; a wrapped BackTab does the opposite.
    if (step.wrapped) {
      OnVScroll(SB_LINEDOWN);
      OnHScroll(SB_THUMBPOSITION, 0);
    } else {
      OnHScroll(SB_LINEDOWN);
    }
    break;
  case GridKey::BackTab:
    if (step.wrapped) {
      OnVScroll(SB_LINEUP);
      OnHScroll(SB_THUMBPOSITION, horizontalScrollBar()->maximum());
    } else {
      OnHScroll(SB_LINEUP);
    }
    break;
  default:
    break;
  }
  viewport()->update();
  return true;
}

// The focus goes to `next`, which becomes the selection alone, or the end of the span from the
// anchor when `extend` (Shift is held).
void CGridCtrl::MoveFocusTo(const GridCellPos& next, bool extend) {
  // The selection follows only when idle. During a mouse selection drag (auto-scroll calls
  // OnKeyDown), only the focus moves, and the tick extends the selection itself.
  if (m_mouseMode == GM_IDLE) {
    // Forgetting the selection kept by a Ctrl-click makes a keyboard move replace it rather than
    // add to it.
    m_selection.ForgetRemembered();
    // The mode is set only for the length of ExtendSelection, so it picks rows or cells, and is
    // then set back to idle.
    m_mouseMode = m_options.rowSelectMode ? GM_SELECT_ROWS : GM_SELECT_CELLS;
    if (!extend)
      m_anchor = next;
    ExtendSelection(next);
    m_mouseMode = GM_IDLE;
  }
  SetCurrentCell(next);
}

// A typed character starts editing the focus cell with it.
bool CGridCtrl::OnChar(const QString& text, int key, Qt::KeyboardModifiers modifiers) {
  // Ctrl chords, input during a mouse action, grids without wantTab, empty text and Tab keys are
  // all left to others.
  if ((modifiers & Qt::ControlModifier) || m_mouseMode != GM_IDLE || !m_options.wantTab || text.isEmpty() ||
      key == Qt::Key_Tab || key == Qt::Key_Backtab)
    return false;
  int firstKey = 0;
  // Return and Backspace reach the editor as key codes. A printable character goes as its code
  // point, so 'a' gives 97; toUcs4 joins a surrogate pair into one code point.
  if (key == Qt::Key_Return || key == Qt::Key_Enter)
    firstKey = Qt::Key_Return;
  else if (key == Qt::Key_Backspace)
    firstKey = Qt::Key_Backspace;
  else if (text.at(0).isPrint() || text.at(0).isSurrogate())
    firstKey = int(text.toUcs4().value(0));
  if (firstKey == 0)
    return false;
  const GridCellPos focus = m_model.GetFocusCell();
  if (!m_model.IsValid(focus))
    return false;
  // The key is consumed even when StartEdit refuses, for example on a read-only cell.
  StartEdit(focus.row, focus.col, firstKey);
  return true;
}

// --- Mouse --------------------------------------------------------------------------------------

// A grid reached from the keyboard (Tab, Shift+Tab, its label's mnemonic) starts on its first cell,
// so that the arrow keys and Ctrl+C work at once; a click chooses its own cell.
void CGridCtrl::focusInEvent(QFocusEvent* event) {
  // mousePressEvent reads this flag to tell the click that just gave the grid focus apart from a
  // click on a grid that already had it.
  m_focusFromClick = event->reason() == Qt::MouseFocusReason;
  QAbstractScrollArea::focusInEvent(event);
  const bool fromKeyboard = event->reason() == Qt::TabFocusReason ||
                            event->reason() == Qt::BacktabFocusReason ||
                            event->reason() == Qt::ShortcutFocusReason;
  // The first cell that is neither in a fixed row nor in a fixed column.
  const GridCellPos first(m_model.GetFixedRowCount(), m_model.GetFixedColumnCount());
  if (fromKeyboard && !m_model.IsValid(m_model.GetFocusCell()) && m_model.IsValid(first)) {
    MoveFocusTo(first, false);
    ScrollIntoView(first.row, first.col);
  }
}

// Losing the focus in the middle of a selection drag (another window came up) ends the drag, as
// the release may never come.
void CGridCtrl::focusOutEvent(QFocusEvent* event) {
  // Losing focus to a popup, such as a menu, keeps the drag going.
  if (m_autoScroll.isActive() && event->reason() != Qt::PopupFocusReason) {
    StopAutoScroll();
    m_mouseMode = GM_IDLE;
  }
  QAbstractScrollArea::focusOutEvent(event);
}

void CGridCtrl::SetMouseCursor() {
  switch (m_mouseMode) {
  case GM_OVER_ROW_BORDER:
  case GM_SIZING_ROW:
    viewport()->setCursor(Qt::SizeVerCursor);
    break;
  case GM_OVER_COLUMN_BORDER:
  case GM_SIZING_COLUMN:
    viewport()->setCursor(Qt::SizeHorCursor);
    break;
  // During a drag, the cursor belongs to the drag, so it is left alone.
  case GM_DRAGGING:
    break;
  default:
    viewport()->unsetCursor();
    break;
  }
}

void CGridCtrl::SetBand(int position) {
  // A row band is a 2-pixel horizontal strip across the viewport; a column band is a vertical one.
  auto bandRect = [this](int at) {
    return m_mouseMode == GM_SIZING_ROW ? QRect(0, at, viewport()->width(), 2)
                                        : QRect(at, 0, 2, viewport()->height());
  };
  // A value of -1 means no band. The old strip and the new one are both repainted.
  if (m_band >= 0)
    viewport()->update(bandRect(m_band));
  m_band = position;
  if (m_band >= 0)
    viewport()->update(bandRect(m_band));
}

void CGridCtrl::StopAutoScroll() {
  m_autoScroll.stop();
}

void CGridCtrl::mousePressEvent(QMouseEvent* event) {
  // hadFocus is false on the press that itself gave the focus, so the first click on a selected
  // cell selects instead of arming a drag.
  const bool hadFocus = hasFocus() && !m_focusFromClick;
  m_focusFromClick = false;
  // Other buttons are ignored, so they go on to the parent.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  m_pressPoint = point;
  m_pointer = point;
  m_pressCell = GetCellFromPoint(point, true);
  // After a press outside the cells, the move and release handlers skip their cell work, and
  // clicked is not emitted.
  if (!m_model.IsValid(m_pressCell))
    return;
  const GridCellPos focus = m_model.GetFocusCell();
  // With Shift held, the span runs from the current focus to the pressed cell.
  m_anchor = (event->modifiers() & Qt::ShiftModifier) ? focus : m_pressCell;
  setFocus(Qt::MouseFocusReason);
  // Sizing a column or row leaves the focus and the selection where they are.
  if (m_mouseMode == GM_OVER_COLUMN_BORDER || m_mouseMode == GM_OVER_ROW_BORDER) {
    // The press point is checked against the border range here; see BeginSizing.
    BeginSizing(point);
    m_lastMouse = point;
    return;
  }
  // A press on the focus cell waits for the release, which opens the editor; a double click
  // cancels it.
  if (m_pressCell == focus) {
    m_mouseMode = GM_PENDING_EDIT;
    return;
  }
  SetCurrentCell(GridCellPos());
  // The focus is clamped to the first non-fixed row and column. With one fixed row, a press on
  // header cell (0,3) puts the focus on (1,3).
  SetCurrentCell(GridCellPos(std::max(m_pressCell.row, m_model.GetFixedRowCount()),
                             std::max(m_pressCell.col, m_model.GetFixedColumnCount())));
  // A press on a selected cell of a grid that already had focus arms a drag. Moving far enough
  // starts it; releasing without moving clears the selection.
  if (m_options.dragDrop && hadFocus &&
      (m_model.GetItemState(m_pressCell.row, m_pressCell.col) & GCS_SELECTED)) {
    m_mouseMode = GM_PENDING_DRAG;
    return;
  }
  m_selection.ForgetRemembered();
  // Ctrl keeps the current selection, so the new one is added to it.
  if (event->modifiers() & Qt::ControlModifier)
    m_selection.RememberCurrent();
  if (m_pressCell.row < m_model.GetFixedRowCount()) {
    OnHeaderRowClick(m_pressCell);
  } else if (m_pressCell.col < m_model.GetFixedColumnCount()) {
    OnHeaderColumnClick(m_pressCell);
  } else {
    m_mouseMode = m_options.rowSelectMode ? GM_SELECT_ROWS : GM_SELECT_CELLS;
    ExtendSelection(m_pressCell);
  }
  // The timer fires at least every millisecond and drives OnAutoScrollTick until the release or a
  // loss of focus stops it.
  m_autoScroll.start(std::max(1, m_options.timerInterval), this);
  m_lastMouse = point;
}

// A press on a border: the band appears at the pointer. A press just right of (below) a border
// sizes the column left of (the row above) it. The band never goes left of (above) the start of
// the column (row) being sized, so no size becomes negative.
void CGridCtrl::BeginSizing(QPoint point) {
  const bool rows = m_mouseMode == GM_OVER_ROW_BORDER;
  QPoint origin;
  if (!GetCellTopLeft(m_pressCell.row, m_pressCell.col, &origin)) {
    m_mouseMode = GM_IDLE;
    return;
  }
  // A press within resizeRange of the cell's left (top) edge sizes the previous column (row). With
  // a range of 3 and a column starting at x=100, a press at x=102 sizes the column to its left.
  if ((rows ? point.y() - origin.y() : point.x() - origin.x()) <= m_options.resizeRange) {
    if (rows)
      --m_pressCell.row;
    else
      --m_pressCell.col;
    if (!GetCellTopLeft(m_pressCell.row, m_pressCell.col, &origin)) {
      m_mouseMode = GM_IDLE;
      return;
    }
  }
  m_mouseMode = rows ? GM_SIZING_ROW : GM_SIZING_COLUMN;
  m_sizingOrigin = rows ? origin.y() : origin.x();
  // The band starts at the pointer, but never before the start of the sized column or row.
  SetBand(std::max(m_sizingOrigin, rows ? point.y() : point.x()));
}

void CGridCtrl::EndSizing(QPoint point) {
  const bool rows = m_mouseMode == GM_SIZING_ROW;
  SetBand(-1);
  // A click without moving leaves the size unchanged.
  if (point != m_pressPoint) {
    // With the origin at 100, a release at 160 gives 60, and a release at 80 gives 0.
    int size = std::max(m_sizingOrigin, rows ? point.y() : point.x()) - m_sizingOrigin;
    if (rows)
      SetRowHeight(m_pressCell.row, size);
    else
      SetColumnWidth(m_pressCell.col, size);
    UpdateScrollBars();
    viewport()->update();
  }
}

// Without a button: the sizing cursor over a header border, the title tip over a cut text.
void CGridCtrl::MoveWithoutButton(QPoint point, bool offerTip) {
  GridMouseMode mode = GM_IDLE;
  // The header row and header column are found from the total fixed height and width.
  const bool inHeaderRow = point.y() < m_model.GetFixedRowHeight();
  const bool inHeaderColumn = point.x() < m_model.GetFixedColumnWidth();
  if ((inHeaderRow && m_options.columnResize) || (!inHeaderRow && inHeaderColumn && m_options.rowResize)) {
    GridCellPos cell = GetCellFromPoint(point, true);
    QPoint origin;
    if (!GetCellTopLeft(cell.row, cell.col, &origin))
      return;
    const int range = m_options.resizeRange;
    if (inHeaderRow) {
      int width = GetColumnWidth(cell.col);
      // Column 0 has no border on its left, so only its right edge counts.
      if ((point.x() - origin.x() <= range && cell.col != 0) || origin.x() + width - point.x() <= range)
        mode = GM_OVER_COLUMN_BORDER;
    } else {
      int height = GetRowHeight(cell.row);
      if ((point.y() - origin.y() <= range && cell.row != 0) || origin.y() + height - point.y() <= range)
        mode = GM_OVER_ROW_BORDER;
    }
  }
  // The cursor changes only when the mode changes. Any non-border position sets the mode back to
  // idle.
  if (mode != m_mouseMode) {
    m_mouseMode = mode;
    SetMouseCursor();
  }
  // The tip is offered only in idle mode with title tips enabled.
  if (!offerTip || m_mouseMode != GM_IDLE || !m_options.titleTips || !m_titleTip)
    return;
  GridCellPos cell = GetCellFromPoint(point, true);
  QRect rect;
  if (m_model.IsValid(cell) && GetCellBounds(cell.row, cell.col, &rect))
    m_titleTip->Show(rect, CellDisplayText(GetItemText(cell.row, cell.col)), 0);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  m_pointer = point;
  // Points outside the viewport are dropped except during a drag. m_pointer is stored before this
  // check, because OnAutoScrollTick reads it.
  if (!viewport()->rect().contains(point) && m_mouseMode != GM_DRAGGING)
    return;
  if (!(event->buttons() & Qt::LeftButton)) {
    MoveWithoutButton(point, true);
    m_lastMouse = point;
    return;
  }
  if (!m_model.IsValid(m_pressCell)) {
    // A press that missed every cell makes button moves do nothing.
    m_lastMouse = point;
    return;
  }
  switch (m_mouseMode) {
  case GM_SELECT_ALL:
  case GM_SELECT_COLUMNS:
  case GM_SELECT_ROWS:
  case GM_SELECT_CELLS: {
    GridCellPos cell = GetCellFromPoint(point, true);
    if (!m_model.IsValid(cell))
      return;
    ExtendSelection(cell);
    // Fixed cells can extend the selection but never take the focus.
    if (!m_model.IsFixed(cell.row, cell.col))
      SetCurrentCell(cell);
    break;
  }
  case GM_SIZING_ROW:
    SetBand(std::max(m_sizingOrigin, point.y()));
    break;
  case GM_SIZING_COLUMN:
    SetBand(std::max(m_sizingOrigin, point.x()));
    break;
  case GM_PENDING_DRAG:
    // The pointer must travel startDragDistance (as a Manhattan length) from the press before the
    // drag begins.
    if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
      StartDrag();
    break;
  default:
    break;
  }
  m_lastMouse = point;
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  StopAutoScroll();
  // The mode is saved before the switch changes it.
  const GridMouseMode mode = m_mouseMode;
  switch (mode) {
  case GM_PENDING_EDIT:
    m_mouseMode = GM_IDLE;
    StartEdit(m_model.GetFocusCell().row, m_model.GetFocusCell().col, kEditByMouse);
    break;
  case GM_PENDING_DRAG:
    m_mouseMode = GM_IDLE;
    // A press on a selected cell released without dragging clears the selection; the focus already
    // moved at the press.
    ClearSelection();
    break;
  case GM_SIZING_COLUMN:
  case GM_SIZING_ROW:
    EndSizing(point);
    break;
  default:
    break;
  }
  m_mouseMode = GM_IDLE;
  SetMouseCursor();
  if (m_model.IsValid(m_pressCell))
    QMetaObject::invokeMethod(this, &CGridCtrl::clicked, Qt::QueuedConnection);
  // The pointer may rest on a border again (a double click there follows); the title tip waits
  // for the pointer to move.
  if (viewport()->rect().contains(point) && !m_editor)
    MoveWithoutButton(point, false);
  m_lastMouse = point;
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  // The second press of a double click has already begun what a single press would do; the
  // double click replaces it.
  if (m_mouseMode == GM_SIZING_COLUMN || m_mouseMode == GM_SIZING_ROW) {
    // The second press already began sizing; the band is dropped and the mode goes back to
    // over-border, so the double click autosizes instead.
    SetBand(-1);
    m_mouseMode = m_mouseMode == GM_SIZING_COLUMN ? GM_OVER_COLUMN_BORDER : GM_OVER_ROW_BORDER;
  } else if (m_mouseMode == GM_PENDING_EDIT) {
    m_mouseMode = GM_IDLE;
  }
  GridCellPos cell = GetCellFromPoint(point, true);
  QPoint origin;
  switch (m_mouseMode) {
  case GM_OVER_COLUMN_BORDER:
    if (!GetCellTopLeft(cell.row, cell.col, &origin))
      return;
    // Same edge rule as BeginSizing: near the left edge, the column to the left is autosized.
    if (point.x() - origin.x() <= m_options.resizeRange)
      --cell.col;
    AutoSizeColumn(cell.col);
    viewport()->update();
    break;
  case GM_OVER_ROW_BORDER:
    if (!GetCellTopLeft(cell.row, cell.col, &origin))
      return;
    if (point.y() - origin.y() <= m_options.resizeRange)
      --cell.row;
    AutoSizeRow(cell.row);
    viewport()->update();
    break;
  case GM_IDLE:
    // On an ordinary cell, the focus cell is edited. In row-select mode, a double click on a fixed
    // column of a data row edits that cell itself.
    if (m_model.IsValid(m_pressCell) && !m_model.IsFixed(m_pressCell.row, m_pressCell.col)) {
      StartEdit(m_model.GetFocusCell().row, m_model.GetFocusCell().col, kEditByMouse);
    } else if (m_options.rowSelectMode && m_model.IsValid(cell) && cell.row >= m_model.GetFixedRowCount() &&
               cell.col < m_model.GetFixedColumnCount()) {
      StartEdit(cell.row, cell.col, kEditByMouse);
    }
    break;
  default:
    break;
  }
}

void CGridCtrl::timerEvent(QTimerEvent* event) {
  // Any other timer goes to the base class.
  if (event->timerId() != m_autoScroll.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  OnAutoScrollTick();
}

// While a selection is dragged out of the window, the grid scrolls towards the pointer and the
// selection follows to the cell at the edge.
void CGridCtrl::OnAutoScrollTick() {
  const QRect client = viewport()->rect();
  const int fixedHeight = m_model.GetFixedRowHeight();
  const int fixedWidth = m_model.GetFixedColumnWidth();
  const QPoint p = m_pointer;
  const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
  // Vertical and horizontal are checked separately, so a pointer outside a corner scrolls both
  // ways in one tick. The area over the header row counts as outside.
  if (p.y() > client.bottom()) {
    // OnKeyDown moves the focus one cell with the held modifiers. Because the mode is not idle,
    // MoveFocusTo moves only the focus, and the line below extends the selection to the cell at
    // the edge.
    OnKeyDown(Qt::Key_Down, keys);
    ExtendSelection(GetCellFromPoint(QPoint(std::clamp(p.x(), 0, client.right()), client.bottom()), true));
  } else if (p.y() < fixedHeight) {
    OnKeyDown(Qt::Key_Up, keys);
    ExtendSelection(GetCellFromPoint(QPoint(std::clamp(p.x(), 0, client.right()), fixedHeight + 1), true));
  }
  if (p.x() > client.right()) {
    OnKeyDown(Qt::Key_Right, keys);
    ExtendSelection(GetCellFromPoint(QPoint(client.right(), std::clamp(p.y(), 0, client.bottom())), true));
  } else if (p.x() < fixedWidth) {
    OnKeyDown(Qt::Key_Left, keys);
    ExtendSelection(GetCellFromPoint(QPoint(fixedWidth + 1, std::clamp(p.y(), 0, client.bottom())), true));
  }
}

} // namespace trellion
