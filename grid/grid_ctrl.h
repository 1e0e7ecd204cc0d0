// CGridCtrl: the preview grid, a spreadsheet-like widget of text cells whose first rows and
// columns can be fixed headers that never scroll.
//
// It is a QAbstractScrollArea whose viewport it paints itself. The table lives in a CGridModel
// (Model()); CGridGeometry maps it onto the viewport for the scroll positions (Geometry()); and
// CGridPainter draws it, through the overridable PaintAll, PaintHeaderCell and PaintCell. The
// operations below forward to those pieces and add what a window needs: repainting, and the scroll
// bars. Scrolling moves by whole rows and columns for line steps and by pixels for the bars.
//
// The user's side (grid_ctrl_input.cpp): clicks, drags and keys move the focus cell and select
// cells, rows, columns or everything (CGridSelection, NextCellForKey); header borders are dragged
// to size rows and columns; typing or clicking the focus cell edits it in place
// (CGridInPlaceEdit); a cut text shows in full in a title tip (CGridTitleTip); the selection is
// copied, cut, pasted and dragged as tab-separated text (grid_clipboard.h, CGridDropHandler).
// The owner hears of it through gridNotify and the focus, selection and text signals.
//
// Its object name is "TrellionGrid" until the owner names it otherwise.
#pragma once

#include "grid/grid_geometry.h"
#include "grid/grid_model.h"
#include "grid/grid_painter.h"
#include "grid/grid_selection.h"
#include "grid/grid_types.h"
#include "grid/in_place_edit.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace trellion {

// Scroll requests, as a scroll bar or a key makes them (the same codes for both directions: up is
// left, down is right, top is the left end, bottom the right end).
enum GridScrollCode : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};

// The grid's switches. The widget reads them as it works; changing one takes effect at the next
// action that consults it.
struct GridOptions {
  bool editable = true;          // cells may be edited, cut, pasted into and dropped on
  bool modified = false;         // the user changed a cell
  bool dragDrop = false;         // the selection may be dragged and text dropped
  bool rowSelectMode = false;    // clicks select whole rows
  bool selectable = true;        // cells can be selected
  bool sortOnHeaderClick = true; // in row-select mode a header click sorts
  bool wantTab = true;           // Tab moves between cells
  bool doubleBuffer = true;      // kept for callers; the viewport is always painted off screen
  bool titleTips = true;         // show a cut text in full on hover
  bool rowResize = true;         // row borders can be dragged in the header column
  bool columnResize = true;      // column borders can be dragged in the header row
  int resizeRange = 3;           // pixels beside a border that grab it
  int timerInterval = 25;        // auto-scroll interval while selecting, milliseconds
  bool sortAscending = true;     // direction of the last header sort
  int sortColumn = -1;           // column of the last header sort
};

class CGridCtrl;
class CGridDropHandler;
class CGridTitleTip;

// The record of a notification to the grid's owner (see GridNotifyCode).
struct GridNotify {
  CGridCtrl* grid = nullptr;
  int id = 0;
  int code = 0;
  int row = -1;
  int col = -1;
};

class CGridCtrl : public QAbstractScrollArea, public GridCellDrawer {
  Q_OBJECT
  Q_CLASSINFO("WindowClass", "TrellionGrid")

public:
  // A grid with the given counts, the system colours, the message-box font and both grid lines.
  explicit CGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0,
                     QWidget* parent = nullptr);
  ~CGridCtrl() override;

  CGridModel& Model() { return m_model; }
  const CGridModel& Model() const { return m_model; }
  // The layout for the current scroll positions and viewport size.
  CGridGeometry Geometry() const;
  GridOptions& Options() { return m_options; }
  const GridOptions& Options() const { return m_options; }

  // --- Counts (each repaints and resets the scroll bars; see CGridModel for the rules) --------
  bool SetRowCount(int n);
  bool SetColumnCount(int n);
  bool SetFixedRowCount(int n);
  bool SetFixedColumnCount(int n);
  int GetRowCount() const { return m_model.GetRowCount(); }
  int GetColumnCount() const { return m_model.GetColumnCount(); }
  int GetFixedRowCount() const { return m_model.GetFixedRowCount(); }
  int GetFixedColumnCount() const { return m_model.GetFixedColumnCount(); }
  bool IsValid(int row, int col) const { return m_model.IsValid(row, col); }

  // --- Items (nothing is repainted; call InvalidateCell or update() after changes) -------------
  bool SetItem(const GridItemInfo& info) { return m_model.SetItem(info); }
  // Reads the fields of info.mask; the text through the overridable GetItemText.
  bool GetItem(GridItemInfo& info) const;
  bool SetItemText(int row, int col, std::string_view bytes) { return m_model.SetItemText(row, col, bytes); }
  bool SetItemText(int row, int col, const char* bytes) {
    return SetItemText(row, col, std::string_view(bytes));
  }
  // Stores a typed or pasted text as UTF-8.
  bool SetItemText(int row, int col, const QString& text);
  // The cell's bytes; "" outside the table. Painting and GetItem read texts through it.
  virtual std::string GetItemText(int row, int col) const { return m_model.GetItemText(row, col); }
  bool SetItemFormat(int row, int col, std::uint32_t format) {
    return m_model.SetItemFormat(row, col, format);
  }
  std::uint32_t GetItemFormat(int row, int col) const { return m_model.GetItemFormat(row, col); }
  int GetItemImage(int row, int col) const { return m_model.GetItemImage(row, col); }
  bool SetItemFont(int row, int col, const LogFont& font) { return m_model.SetItemFont(row, col, font); }
  const LogFont* GetItemFont(int row, int col) const { return m_model.GetItemFont(row, col); }
  // Writes the state, keeping the selected-cell map in step.
  bool SetItemState(int row, int col, std::uint32_t state);
  std::uint32_t GetItemState(int row, int col) const { return m_model.GetItemState(row, col); }

  // --- Sizes (no repaint) ----------------------------------------------------------------------
  int GetRowHeight(int row) const { return m_model.GetRowHeight(row); }
  int GetColumnWidth(int col) const { return m_model.GetColumnWidth(col); }
  bool SetRowHeight(int row, int height) { return m_model.SetRowHeight(row, height); }
  bool SetColumnWidth(int col, int width) { return m_model.SetColumnWidth(col, width); }
  int GetFixedRowHeight() const { return m_model.GetFixedRowHeight(); }
  int GetFixedColumnWidth() const { return m_model.GetFixedColumnWidth(); }
  int GetTotalHeight() const { return m_model.GetTotalHeight(); }
  int GetTotalWidth() const { return m_model.GetTotalWidth(); }

  // --- Font ------------------------------------------------------------------------------------
  // Makes `font` the grid's and every cell's font (margin and default sizes follow) and repaints;
  // setFont() on the widget does the same.
  void SetGridFont(const LogFont& font);
  const LogFont& GetGridFont() const { return m_model.GetLogFont(); }

  // --- Automatic sizing ------------------------------------------------------------------------
  // A cell's extent: its text on one line plus margins (see CGridModel::MeasureCell).
  virtual QSize MeasureCell(int row, int col) const { return m_model.MeasureCell(row, col); }
  bool AutoSizeColumn(int col);
  bool AutoSizeRow(int row);
  // Sizes every column and row to its content; a column stops at the width the grid shows.
  void AutoSize();

  // Clears selection and focus and orders the non-fixed rows by a column's bytes; repaints.
  bool SortRowsByText(int col, bool ascending);

  // --- Focus and selection state ---------------------------------------------------------------
  GridCellPos GetCurrentCell() const { return m_model.GetFocusCell(); }
  // Moves the focus cell (a non-fixed cell, or (-1, -1) for none) and repaints the old and new
  // cells and their headers; returns the previous focus.
  GridCellPos SetCurrentCell(const GridCellPos& cell);
  GridCellSpan GetSelectedSpan() const { return m_model.GetSelectedSpan(); }
  // The selection becomes the remembered (Ctrl-click) selection plus the span; an invalid span
  // adds nothing. `repaintNow` repaints the changed cells at once rather than on the next paint.
  void SelectSpan(int firstRow, int firstCol, int lastRow, int lastCol, bool repaintNow);
  // Selects every non-fixed cell.
  virtual void SelectAll();
  void ClearSelection() { SelectSpan(-1, -1, -1, -1, false); }
  // Extends the selection from the anchor to `cell` as the mouse mode says.
  void ExtendSelection(const GridCellPos& cell);
  // The mouse state, for the owner and tests.
  GridMouseMode GetMouseMode() const { return m_mouseMode; }
  GridCellPos GetAnchorCell() const { return m_anchor; }

  // --- Notifications ---------------------------------------------------------------------------
  // The control id carried by the notifications (1010 in the wizard's pages).
  void SetControlId(int id) { m_controlId = id; }
  int GetControlId() const { return m_controlId; }
  // Sends gridNotify; returns 0.
  virtual int NotifyOwner(int row, int col, int code);

  // --- Header clicks ---------------------------------------------------------------------------
  // A press in a fixed row: selects columns (or everything from the corner), or in row-select
  // mode sorts by that column (again: the other way round).
  virtual void OnHeaderRowClick(const GridCellPos& cell);
  // A press in a fixed column below the fixed rows: selects rows (or everything from the corner).
  virtual void OnHeaderColumnClick(const GridCellPos& cell);

  // --- In-place editing ------------------------------------------------------------------------
  // Begins editing a cell that is editable, shown and not read-only; `firstKey` as for
  // CGridInPlaceEdit. Returns true when an editor was opened.
  virtual bool StartEdit(int row, int col, int firstKey);
  // Makes the editor over `rect` with the cell's text.
  virtual CGridInPlaceEdit* CreateEditor(const QRect& rect, Qt::Alignment alignment, int id, int row, int col,
                                         const QString& text, int firstKey);
  // Stores an edited text.
  virtual void EndEditCell(int row, int col, const QString& text);
  // The editor while a cell is edited, else null.
  CGridInPlaceEdit* GetEditor() const { return m_editor; }
  CGridTitleTip* GetTitleTip() const { return m_titleTip; }

  // --- Clipboard and drag-and-drop -------------------------------------------------------------
  // The selection as text/plain, or null when nothing is selected.
  virtual QMimeData* CopyToDataSource() const;
  // Empties every selected cell that is not read-only (only when editable).
  virtual void CutSelectedText();
  // Fills the block from `cell` with the offered text; false when not editable, no text is
  // offered, or the cell is invalid or read-only.
  virtual bool PasteFromDataObject(const GridCellPos& cell, const QMimeData* data);
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  // Drop target callbacks (points in viewport coordinates).
  virtual Qt::DropAction OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point);
  virtual Qt::DropAction OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point);
  virtual void OnDragLeave();
  virtual bool OnDrop(const QMimeData* data, Qt::DropAction action, QPoint point);
  // Drags the selection out as text, allowing copy and move; a move empties the source cells.
  virtual void StartDrag();
  GridCellPos GetLastDragOverCell() const { return m_lastDragOver; }
  // The sizing band's position while a row or column border is dragged, else -1.
  int GetSizingBand() const { return m_band; }

  // --- Geometry (see CGridGeometry) ------------------------------------------------------------
  GridCellPos GetTopLeftScrollCell() const { return Geometry().GetTopLeftScrollCell(); }
  GridCellSpan GetVisibleScrollRange(QRect* covered = nullptr) const;
  GridCellSpan GetUnobstructedScrollRange() const { return Geometry().GetUnobstructedScrollRange(); }
  bool GetCellTopLeft(int row, int col, QPoint* point) const {
    return Geometry().GetCellTopLeft(row, col, point);
  }
  bool GetCellBounds(int row, int col, QRect* rect) const { return Geometry().GetCellBounds(row, col, rect); }
  bool IsCellShown(int row, int col) const { return Geometry().IsCellShown(row, col); }
  GridCellPos GetCellFromPoint(QPoint point, bool allowFixed = true) const;

  // --- Repainting ------------------------------------------------------------------------------
  // Schedules a shown cell for repainting (with its grid lines); false when it is not shown or
  // redraw is off.
  bool InvalidateCell(const GridCellPos& cell);
  // Repaints a shown cell at once; false when it is not shown or redraw is off.
  bool RepaintCell(int row, int col);
  // With `redraw` off nothing is painted and the scroll bars stay; turning it on repaints.
  void SetRedraw(bool redraw);
  bool GetRedraw() const { return m_paint.redraw; }

  // --- Scrolling -------------------------------------------------------------------------------
  // Recomputes the scroll bar ranges for the table and the viewport; they are left as they are
  // when the viewport shows no non-fixed area or no whole cell.
  void UpdateScrollBars();
  // One scroll request; `trackPos` is the position for the thumb codes.
  void OnHScroll(GridScrollCode code, int trackPos = 0);
  void OnVScroll(GridScrollCode code, int trackPos = 0);
  // Scrolls by whole rows and columns until the cell is shown completely where possible.
  void ScrollIntoView(int row, int col);
  // The last pixel offset of the non-fixed area, or 0 when it fits (see GridScrollRanges).
  int GetHScrollMax() const { return m_hScrollMax; }
  int GetVScrollMax() const { return m_vScrollMax; }
  QPoint GetScrollPos() const;

  // Wheel notches scroll this many lines; -1 scrolls a page per notch. Read from the platform's
  // settings at construction and when they change.
  int GetWheelLines() const { return m_wheelLines; }
  // Overrides the platform's value until its settings next change (Qt keeps no "page per notch"
  // setting, so an owner that wants one sets -1 here).
  void SetWheelLines(int lines) {
    m_wheelLines = lines;
    m_wheelRemainder = 0;
  }

  // --- Colours and lines -----------------------------------------------------------------------
  void SetTextColor(ColorRef color);
  void SetTextBkColor(ColorRef color);
  void SetBkColor(ColorRef color);
  void SetFixedTextColor(ColorRef color);
  void SetFixedBkColor(ColorRef color);
  void SetGridLineColor(ColorRef color);
  void SetGridLines(int mode);
  const GridColors& GetColors() const { return m_paint.colors; }
  int GetGridLines() const { return m_paint.gridLines; }

  // --- Overridable drawing ---------------------------------------------------------------------
  // Paints everything inside `clip` (viewport coordinates).
  virtual void PaintAll(QPainter& painter, const QRect& clip);
  void PaintHeaderCell(QPainter& painter, int row, int col, QRect rect, bool erase) override;
  void PaintCell(QPainter& painter, int row, int col, QRect rect, bool erase) override;

Q_SIGNALS:
  // The focus cell moved; (-1, -1) when there is none.
  void focusCellChanged(int row, int col);
  // The set of selected cells changed.
  void selectionChanged();
  // The user changed a cell's text: an edit ended with a change, a cut, a paste or a drop.
  void cellTextEdited(int row, int col);
  // A notification for the owner (codes in GridNotifyCode).
  void gridNotify(const trellion::GridNotify& notify);
  // The left button was released over the grid after a press on a cell.
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Runs the drag loop; tests replace it to drive a drop without a window system.
  virtual Qt::DropAction ExecDrag(QDrag* drag);
  // The end of an edit, from the editor.
  void OnEndInPlaceEdit(const GridEditNotify& notify);

private:
  void LimitAutoSizedWidths();
  // Emits focusCellChanged and selectionChanged, when they changed, as it goes out of scope.
  class StateWatch {
  public:
    explicit StateWatch(CGridCtrl& grid);
    ~StateWatch();

  private:
    CGridCtrl& m_grid;
    GridCellPos m_focus;
    std::uint64_t m_selection;
  };

  void InitInput();
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void MoveFocusTo(const GridCellPos& next, bool extend);
  bool OnChar(const QString& text, int key, Qt::KeyboardModifiers modifiers);
  void OnAutoScrollTick();
  void MoveWithoutButton(QPoint point, bool offerTip);
  void BeginSizing(QPoint point);
  void EndSizing(QPoint point);
  void SetBand(int position);
  void SetMouseCursor();
  void RepaintSpan(const GridCellSpan& span, bool now);
  void MarkDropCell(const GridCellPos& cell);
  Qt::DropAction DropEffect(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint point, bool enter);
  void StopAutoScroll();
  void ClearCellByUser(int row, int col);
  void AfterCountChange();
  void FollowSystemColors();
  void ReadWheelLines();
  void EndEditing();
  int LineStepsTarget(bool horizontal, int steps, int position) const;
  int ScrollTarget(bool horizontal, GridScrollCode code, int position, int trackPos) const;
  void OnScroll(bool horizontal, GridScrollCode code, int trackPos);
  void InvalidateHeaders(int row, int col);

  CGridModel m_model;
  GridOptions m_options;
  GridPaintOptions m_paint;
  // The system colours the grid colours were last derived from: window text, window, button face,
  // button shadow.
  ColorRef m_sysWindowText = 0;
  ColorRef m_sysWindow = 0;
  ColorRef m_sysButtonFace = 0;
  ColorRef m_sysButtonShadow = 0;
  int m_hScrollMax = 0;
  int m_vScrollMax = 0;
  int m_wheelLines = 3;
  int m_wheelRemainder = 0;
  bool m_applyingFont = false;
  // The painter of the paint in progress, so that cell callbacks reuse its layout.
  CGridPainter* m_activePainter = nullptr;

  // Mouse and selection state.
  CGridSelection m_selection{m_model};
  GridMouseMode m_mouseMode = GM_IDLE;
  QPoint m_pressPoint;
  GridCellPos m_pressCell;
  QPoint m_lastMouse;
  QPoint m_pointer; // where the pointer last was, inside the window or not
  GridCellPos m_anchor;
  QBasicTimer m_autoScroll;
  int m_sizingOrigin = 0;        // start of the row or column being sized
  int m_band = -1;               // the sizing band's x (columns) or y (rows), -1 when none
  bool m_focusFromClick = false; // the focus came with the press being handled
  int m_controlId = 0;
  QPointer<CGridInPlaceEdit> m_editor;
  CGridTitleTip* m_titleTip = nullptr;
  CGridDropHandler* m_dropHandler = nullptr;
  GridCellPos m_lastDragOver;
};

} // namespace trellion
