#include "grid/grid_ctrl.h"

#include "grid/cell_text.h"
#include "grid/grid_accessible.h"
#include "grid/win_mapping.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace trellion {

static GridScrollCode CodeOfAction(int action, bool* known) {
  *known = true;
  switch (action) {
  case QAbstractSlider::SliderSingleStepSub:
    return SB_LINEUP;
  case QAbstractSlider::SliderSingleStepAdd:
    return SB_LINEDOWN;
  case QAbstractSlider::SliderPageStepSub:
    return SB_PAGEUP;
  case QAbstractSlider::SliderPageStepAdd:
    return SB_PAGEDOWN;
  case QAbstractSlider::SliderToMinimum:
    return SB_TOP;
  case QAbstractSlider::SliderToMaximum:
    return SB_BOTTOM;
  default:
    *known = false;
    return SB_ENDSCROLL;
  }
}

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols, QWidget* parent)
    : QAbstractScrollArea(parent) {
  InstallGridAccessibleFactory();
  setObjectName(QStringLiteral("TrellionGrid"));
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel is painted by PaintAll, so the viewport needs no erasing.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setAutoFillBackground(false);

  m_paint.palette = palette();
  m_sysWindowText = GetSysColor(m_paint.palette, SysColor::WindowText);
  m_sysWindow = GetSysColor(m_paint.palette, SysColor::Window);
  m_sysButtonFace = GetSysColor(m_paint.palette, SysColor::ButtonFace);
  m_sysButtonShadow = GetSysColor(m_paint.palette, SysColor::ButtonShadow);
  m_paint.colors = GridColors{m_sysWindowText, m_sysWindow,     m_sysButtonShadow,
                              m_sysWindowText, m_sysButtonFace, RGBColor(0, 0, 0)};
  ReadWheelLines();

  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    bool horizontal = bar == horizontalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, horizontal](int action) {
      bool known = false;
      GridScrollCode code = CodeOfAction(action, &known);
      if (!known)
        return;
      EndEditing();
      bar->setSliderPosition(ScrollTarget(horizontal, code, bar->value(), 0));
    });
  }

  SetGridFont(ToLogFont(QApplication::font("QMessageBox")));
  SetRowCount(rows);
  SetColumnCount(cols);
  SetFixedRowCount(fixedRows);
  SetFixedColumnCount(fixedCols);
  InitInput();
}

CGridCtrl::~CGridCtrl() {
  // The editor reports to this grid when it loses the focus; it must not do so from here.
  if (m_editor) {
    m_editor->Detach();
    delete m_editor;
  }
}

CGridGeometry CGridCtrl::Geometry() const {
  return CGridGeometry(m_model, GetScrollPos(), viewport()->size());
}

QPoint CGridCtrl::GetScrollPos() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// Tells the owner when an operation cleared the focus or changed the selection behind the user's
// back (a count change, a sort).
CGridCtrl::StateWatch::StateWatch(CGridCtrl& grid)
    : m_grid(grid), m_focus(grid.m_model.GetFocusCell()), m_selection(grid.m_model.GetSelectionVersion()) {}

CGridCtrl::StateWatch::~StateWatch() {
  if (m_grid.m_model.GetSelectionVersion() != m_selection)
    Q_EMIT m_grid.selectionChanged();
  GridCellPos focus = m_grid.m_model.GetFocusCell();
  if (focus != m_focus)
    Q_EMIT m_grid.focusCellChanged(focus.row, focus.col);
}

// --- Counts -------------------------------------------------------------------------------------

void CGridCtrl::AfterCountChange() {
  NotifyGridTableReset(this);
  UpdateScrollBars();
  if (m_paint.redraw)
    viewport()->update();
}

bool CGridCtrl::SetRowCount(int n) {
  StateWatch watch(*this);
  if (!m_model.SetRowCount(n))
    return false;
  AfterCountChange();
  return true;
}

bool CGridCtrl::SetColumnCount(int n) {
  StateWatch watch(*this);
  if (!m_model.SetColumnCount(n))
    return false;
  AfterCountChange();
  return true;
}

bool CGridCtrl::SetFixedRowCount(int n) {
  StateWatch watch(*this);
  if (!m_model.SetFixedRowCount(n))
    return false;
  AfterCountChange();
  return true;
}

bool CGridCtrl::SetFixedColumnCount(int n) {
  StateWatch watch(*this);
  if (!m_model.SetFixedColumnCount(n))
    return false;
  AfterCountChange();
  return true;
}

// --- Items and font -----------------------------------------------------------------------------

bool CGridCtrl::GetItem(GridItemInfo& info) const {
  if (!m_model.GetItem(info))
    return false;
  if (info.mask & GIM_TEXT)
    info.text = GetItemText(info.row, info.col);
  return true;
}

bool CGridCtrl::SetItemState(int row, int col, std::uint32_t state) {
  const bool wasSelected = m_model.GetItemState(row, col) & GCS_SELECTED;
  if (!m_model.SetItemState(row, col, state))
    return false;
  if (wasSelected != bool(state & GCS_SELECTED))
    Q_EMIT selectionChanged();
  return true;
}

bool CGridCtrl::SetItemText(int row, int col, const QString& text) {
  return m_model.SetItemText(row, col, CellBytes(text));
}

void CGridCtrl::SetGridFont(const LogFont& font) {
  m_model.SetFont(font);
  m_applyingFont = true;
  setFont(m_model.GetFont());
  m_applyingFont = false;
  viewport()->update();
}

// --- Automatic sizing and sorting ---------------------------------------------------------------

// A column sized to its content is never wider than the part of the grid that scrolls, so every
// column starts on screen; a title tip or a drag shows the rest of a longer text. A grid not yet
// shown has no width to go by and keeps the content's widths.
void CGridCtrl::LimitAutoSizedWidths() {
  if (!isVisible())
    return;
  int shown = viewport()->width();
  int fixed = 0;
  for (int col = 0; col < m_model.GetFixedColumnCount(); ++col)
    fixed += m_model.GetColumnWidth(col);
  int limit = std::max(shown - fixed, shown / 2);
  if (limit <= 0)
    return;
  for (int col = m_model.GetFixedColumnCount(); col < m_model.GetColumnCount(); ++col)
    if (m_model.GetColumnWidth(col) > limit)
      m_model.SetColumnWidth(col, limit);
}

bool CGridCtrl::AutoSizeColumn(int col) {
  if (!m_model.AutoSizeColumn(col, [this](int r, int c) { return MeasureCell(r, c); }))
    return false;
  LimitAutoSizedWidths();
  UpdateScrollBars();
  viewport()->update();
  return true;
}

bool CGridCtrl::AutoSizeRow(int row) {
  if (!m_model.AutoSizeRow(row, [this](int r, int c) { return MeasureCell(r, c); }))
    return false;
  UpdateScrollBars();
  viewport()->update();
  return true;
}

void CGridCtrl::AutoSize() {
  m_model.AutoSize([this](int r, int c) { return MeasureCell(r, c); });
  LimitAutoSizedWidths();
  if (m_paint.redraw) {
    UpdateScrollBars();
    viewport()->update();
  }
}

bool CGridCtrl::SortRowsByText(int col, bool ascending) {
  StateWatch watch(*this);
  const bool hadSelection = m_model.GetSelectedCount() > 0;
  const std::uint64_t selection = m_model.GetSelectionVersion();
  if (!m_model.SortRowsByText(col, ascending))
    return false;
  viewport()->update();
  NotifyGridTableReset(this);
  // Rows moved under a selection that stayed put: other cells are selected now.
  if (hadSelection && m_model.GetSelectionVersion() == selection)
    Q_EMIT selectionChanged();
  return true;
}

// --- Focus --------------------------------------------------------------------------------------

void CGridCtrl::InvalidateHeaders(int row, int col) {
  for (int r = 0; r < m_model.GetFixedRowCount(); ++r)
    InvalidateCell(GridCellPos(r, col));
  for (int c = 0; c < m_model.GetFixedColumnCount(); ++c)
    InvalidateCell(GridCellPos(row, c));
}

GridCellPos CGridCtrl::SetCurrentCell(const GridCellPos& cell) {
  GridCellPos target = m_model.IsValid(cell) && !m_model.IsFixed(cell.row, cell.col) ? cell : GridCellPos();
  GridCellPos focus = m_model.GetFocusCell();
  if (focus == target)
    return focus;
  if (m_model.IsValid(focus))
    NotifyOwner(focus.row, focus.col, GRIDN_CELLCHANGING);
  GridCellPos previous = m_model.SetFocusCell(target);
  // The headers of the focus row and column are drawn in their focus style.
  for (const GridCellPos& changed : {previous, target}) {
    if (!m_model.IsValid(changed))
      continue;
    InvalidateCell(changed);
    const GridCellPos& other = changed == previous ? target : previous;
    InvalidateHeaders(changed.row == other.row ? -1 : changed.row,
                      changed.col == other.col ? -1 : changed.col);
  }
  if (m_model.IsValid(target))
    NotifyOwner(target.row, target.col, GRIDN_ENTERCELL);
  Q_EMIT focusCellChanged(target.row, target.col);
  return previous;
}

// --- Geometry and repainting --------------------------------------------------------------------

GridCellSpan CGridCtrl::GetVisibleScrollRange(QRect* covered) const {
  return Geometry().GetVisibleScrollRange(covered);
}

GridCellPos CGridCtrl::GetCellFromPoint(QPoint point, bool allowFixed) const {
  return Geometry().GetCellFromPoint(point, allowFixed);
}

bool CGridCtrl::InvalidateCell(const GridCellPos& cell) {
  QRect rect;
  CGridGeometry geometry = Geometry();
  if (!m_paint.redraw || !geometry.IsCellShown(cell.row, cell.col) ||
      !geometry.GetCellBounds(cell.row, cell.col, &rect))
    return false;
  viewport()->update(rect);
  return true;
}

bool CGridCtrl::RepaintCell(int row, int col) {
  QRect rect;
  CGridGeometry geometry = Geometry();
  if (!m_paint.redraw || !geometry.IsCellShown(row, col) || !geometry.GetCellBounds(row, col, &rect))
    return false;
  viewport()->repaint(rect);
  return true;
}

void CGridCtrl::SetRedraw(bool redraw) {
  m_paint.redraw = redraw;
  if (redraw) {
    UpdateScrollBars();
    viewport()->update();
  }
}

// --- Painting -----------------------------------------------------------------------------------

void CGridCtrl::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  PaintAll(painter, event->rect());
  if (m_band >= 0) {
    // The sizing band inverts what lies under it.
    bool rows = m_mouseMode == GM_SIZING_ROW;
    QRect band = rows ? QRect(0, m_band, viewport()->width(), 2) : QRect(m_band, 0, 2, viewport()->height());
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(band, Qt::white);
  }
}

void CGridCtrl::PaintAll(QPainter& painter, const QRect& clip) {
  CGridGeometry geometry = Geometry();
  CGridPainter gridPainter(m_model, geometry, m_paint);
  gridPainter.SetTextSource([this](int row, int col) { return GetItemText(row, col); });
  m_activePainter = &gridPainter;
  gridPainter.PaintAll(painter, clip, *this);
  m_activePainter = nullptr;
}

void CGridCtrl::PaintHeaderCell(QPainter& painter, int row, int col, QRect rect, bool erase) {
  if (m_activePainter) {
    m_activePainter->PaintHeaderCell(painter, row, col, rect, erase);
    return;
  }
  CGridGeometry geometry = Geometry();
  CGridPainter cellPainter(m_model, geometry, m_paint);
  cellPainter.SetTextSource([this](int r, int c) { return GetItemText(r, c); });
  cellPainter.PaintHeaderCell(painter, row, col, rect, erase);
}

void CGridCtrl::PaintCell(QPainter& painter, int row, int col, QRect rect, bool erase) {
  if (m_activePainter) {
    m_activePainter->PaintCell(painter, row, col, rect, erase);
    return;
  }
  CGridGeometry geometry = Geometry();
  CGridPainter cellPainter(m_model, geometry, m_paint);
  cellPainter.SetTextSource([this](int r, int c) { return GetItemText(r, c); });
  cellPainter.PaintCell(painter, row, col, rect, erase);
}

// --- Colours ------------------------------------------------------------------------------------

void CGridCtrl::SetTextColor(ColorRef color) {
  m_paint.colors.text = color;
  viewport()->update();
}

void CGridCtrl::SetTextBkColor(ColorRef color) {
  m_paint.colors.textBack = color;
  viewport()->update();
}

void CGridCtrl::SetBkColor(ColorRef color) {
  m_paint.colors.back = color;
  viewport()->update();
}

void CGridCtrl::SetFixedTextColor(ColorRef color) {
  m_paint.colors.fixedText = color;
  viewport()->update();
}

void CGridCtrl::SetFixedBkColor(ColorRef color) {
  m_paint.colors.fixedBack = color;
  viewport()->update();
}

void CGridCtrl::SetGridLineColor(ColorRef color) {
  m_paint.colors.gridLines = color;
  viewport()->update();
}

void CGridCtrl::SetGridLines(int mode) {
  m_paint.gridLines = std::clamp(mode, int(GRIDLINES_NONE), int(GRIDLINES_BOTH));
  viewport()->update();
}

// Colours still equal to the system colour they came from follow it; colours the program set keep
// their value.
void CGridCtrl::FollowSystemColors() {
  m_paint.palette = palette();
  ColorRef windowText = GetSysColor(m_paint.palette, SysColor::WindowText);
  ColorRef window = GetSysColor(m_paint.palette, SysColor::Window);
  ColorRef buttonFace = GetSysColor(m_paint.palette, SysColor::ButtonFace);
  ColorRef buttonShadow = GetSysColor(m_paint.palette, SysColor::ButtonShadow);
  GridColors& colors = m_paint.colors;
  if (colors.text == m_sysWindowText)
    colors.text = windowText;
  if (colors.textBack == m_sysWindow)
    colors.textBack = window;
  if (colors.back == m_sysButtonShadow)
    colors.back = buttonShadow;
  if (colors.fixedText == m_sysWindowText)
    colors.fixedText = windowText;
  if (colors.fixedBack == m_sysButtonFace)
    colors.fixedBack = buttonFace;
  m_sysWindowText = windowText;
  m_sysWindow = window;
  m_sysButtonFace = buttonFace;
  m_sysButtonShadow = buttonShadow;
  viewport()->update();
}

void CGridCtrl::ReadWheelLines() {
  m_wheelLines = QApplication::wheelScrollLines();
}

void CGridCtrl::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  switch (event->type()) {
  case QEvent::PaletteChange:
    FollowSystemColors();
    ReadWheelLines();
    break;
  case QEvent::StyleChange:
  case QEvent::ThemeChange:
    ReadWheelLines();
    break;
  case QEvent::FontChange:
    if (!m_applyingFont)
      SetGridFont(ToLogFont(font()));
    break;
  default:
    break;
  }
}

// --- Scrolling ----------------------------------------------------------------------------------

void CGridCtrl::UpdateScrollBars() {
  if (!m_paint.redraw)
    return;
  CGridGeometry geometry = Geometry();
  std::optional<GridScrollRanges> ranges = geometry.GetScrollRanges();
  if (!ranges) {
    // An empty table cannot scroll; a viewport too small for any cell keeps its bars.
    bool noScrollArea = m_model.GetFixedRowCount() >= m_model.GetRowCount() ||
                        m_model.GetFixedColumnCount() >= m_model.GetColumnCount();
    if (!noScrollArea)
      return;
    ranges = GridScrollRanges{};
  }
  m_hScrollMax = ranges->horizontalMax;
  m_vScrollMax = ranges->verticalMax;
  horizontalScrollBar()->setPageStep(std::max(1, ranges->horizontalPage));
  verticalScrollBar()->setPageStep(std::max(1, ranges->verticalPage));
  horizontalScrollBar()->setRange(0, ranges->HorizontalBarMax());
  verticalScrollBar()->setRange(0, ranges->VerticalBarMax());
}

// Where `steps` line steps (negative: up or left) move a bar from `position`. A step down moves by
// the size of the top-left row or column, a step up by the size of the one before it, and each
// step finds the new top-left one, as a single line request would; stepping stops where it no
// longer moves.
int CGridCtrl::LineStepsTarget(bool horizontal, int steps, int position) const {
  const int fixed = horizontal ? m_model.GetFixedColumnCount() : m_model.GetFixedRowCount();
  const int count = horizontal ? m_model.GetColumnCount() : m_model.GetRowCount();
  const int maximum = horizontal ? m_hScrollMax : m_vScrollMax;
  const int barMax = (horizontal ? horizontalScrollBar() : verticalScrollBar())->maximum();
  auto size = [&](int i) { return horizontal ? m_model.GetColumnWidth(i) : m_model.GetRowHeight(i); };
  // The top-left index is the first whose start is at or beyond the position.
  int first = fixed;
  std::int64_t start = 0;
  auto settle = [&] {
    while (start < position && first < count - 1)
      start += size(first++);
    while (first > fixed && start - size(first - 1) >= position)
      start -= size(--first);
  };
  settle();
  for (int i = 0; i < steps && position < maximum && first < count; ++i) {
    int next = int(std::min<std::int64_t>(std::int64_t(position) + size(first), barMax));
    if (next <= position)
      break;
    position = next;
    settle();
  }
  for (int i = 0; i < -steps && position >= 1 && first > fixed; ++i) {
    position = int(std::max<std::int64_t>(0, std::int64_t(position) - size(first - 1)));
    settle();
  }
  return position;
}

// Where a scroll request moves a bar from `position`.
int CGridCtrl::ScrollTarget(bool horizontal, GridScrollCode code, int position, int trackPos) const {
  CGridGeometry geometry = Geometry();
  int maximum = horizontal ? m_hScrollMax : m_vScrollMax;
  int page = horizontal ? viewport()->width() - geometry.FixedWidth()
                        : viewport()->height() - geometry.FixedHeight();
  auto clamp = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, INT_MAX)); };
  switch (code) {
  case SB_LINEUP:
    return LineStepsTarget(horizontal, -1, position);
  case SB_LINEDOWN:
    return LineStepsTarget(horizontal, 1, position);
  case SB_PAGEUP:
    if (position >= 1)
      return clamp(std::int64_t(position) - std::max(0, page));
    break;
  case SB_PAGEDOWN:
    if (position < maximum)
      return std::min(maximum, clamp(std::int64_t(position) + std::max(0, page)));
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    return trackPos;
  case SB_TOP:
    if (position > 0)
      return 0;
    break;
  case SB_BOTTOM:
    if (position < maximum)
      return maximum;
    break;
  case SB_ENDSCROLL:
    break;
  }
  return position;
}

void CGridCtrl::OnScroll(bool horizontal, GridScrollCode code, int trackPos) {
  EndEditing();
  QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  bar->setValue(ScrollTarget(horizontal, code, bar->value(), trackPos));
}

void CGridCtrl::OnHScroll(GridScrollCode code, int trackPos) {
  OnScroll(true, code, trackPos);
}

void CGridCtrl::OnVScroll(GridScrollCode code, int trackPos) {
  OnScroll(false, code, trackPos);
}

void CGridCtrl::ScrollIntoView(int row, int col) {
  if (!m_model.IsValid(row, col))
    return;
  GridCellSpan shown = GetVisibleScrollRange();
  EndEditing();
  // As many line steps as the cell lies beyond the rows and columns shown, taken at once.
  QScrollBar* horizontal = horizontalScrollBar();
  QScrollBar* vertical = verticalScrollBar();
  int columnSteps = col > shown.maxCol ? col - shown.maxCol : (col < shown.minCol ? col - shown.minCol : 0);
  int rowSteps = row > shown.maxRow ? row - shown.maxRow : (row < shown.minRow ? row - shown.minRow : 0);
  horizontal->setValue(LineStepsTarget(true, columnSteps, horizontal->value()));
  vertical->setValue(LineStepsTarget(false, rowSteps, vertical->value()));
  QRect rect;
  if (GetCellBounds(row, col, &rect)) {
    if (rect.right() >= viewport()->width())
      OnHScroll(SB_LINEDOWN);
    if (rect.bottom() >= viewport()->height())
      OnVScroll(SB_LINEDOWN);
  }
}

// The viewport shows whole rows and columns from the top-left scroll cell, so a new scroll position
// moves the picture by the sizes of the rows or columns that left or entered, not by the pixels
// the bar moved. A move smaller than the scrolled area shifts the pixels and repaints the strip
// that was uncovered; a larger one repaints the scrolled area.
void CGridCtrl::scrollContentsBy(int dx, int dy) {
  if (!m_paint.redraw)
    return;
  QPoint now = GetScrollPos();
  CGridGeometry before(m_model, now + QPoint(dx, dy), viewport()->size());
  CGridGeometry after(m_model, now, viewport()->size());
  const QSize client = viewport()->size();
  auto shiftBetween = [&](bool horizontal) {
    int from = horizontal ? before.GetTopLeftScrollCell().col : before.GetTopLeftScrollCell().row;
    int to = horizontal ? after.GetTopLeftScrollCell().col : after.GetTopLeftScrollCell().row;
    std::int64_t shift = 0;
    for (int i = std::min(from, to); i < std::max(from, to); ++i)
      shift += horizontal ? m_model.GetColumnWidth(i) : m_model.GetRowHeight(i);
    return to >= from ? shift : -shift;
  };
  if (dx != 0) {
    QRect area(after.FixedWidth(), 0, client.width() - after.FixedWidth(), client.height());
    std::int64_t shift = shiftBetween(true);
    if (shift != 0 && std::abs(shift) < area.width())
      viewport()->scroll(int(-shift), 0, area);
    else if (shift != 0)
      viewport()->update(area);
  }
  if (dy != 0) {
    QRect area(0, after.FixedHeight(), client.width(), client.height() - after.FixedHeight());
    std::int64_t shift = shiftBetween(false);
    if (shift != 0 && std::abs(shift) < area.height())
      viewport()->scroll(0, int(-shift), area);
    else if (shift != 0)
      viewport()->update(area);
  }
}

void CGridCtrl::resizeEvent(QResizeEvent* event) {
  EndEditing();
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// A notch (120) scrolls m_wheelLines lines, or a page when it is -1; finer wheels add up.
void CGridCtrl::wheelEvent(QWheelEvent* event) {
  int delta = event->angleDelta().y();
  bool horizontal = false;
  if (delta == 0) {
    delta = event->angleDelta().x();
    horizontal = true;
  }
  bool pages = m_wheelLines == -1;
  m_wheelRemainder += pages ? delta : delta * std::max(0, m_wheelLines);
  int steps = m_wheelRemainder / 120;
  m_wheelRemainder -= steps * 120;
  GridScrollCode code = steps > 0 ? (pages ? SB_PAGEUP : SB_LINEUP) : (pages ? SB_PAGEDOWN : SB_LINEDOWN);
  for (int i = 0; i < std::abs(steps); ++i)
    OnScroll(horizontal, code, 0);
  event->accept();
}

// Anything that moves the picture ends an in-place edit: the grid takes the focus back from its
// editor. Focus elsewhere in the window is left alone.
void CGridCtrl::EndEditing() {
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != this && isAncestorOf(focus))
    setFocus(Qt::OtherFocusReason);
}

} // namespace trellion
