// CGridCtrl: the preview grid, a spreadsheet-like widget of text cells whose first rows and
// columns can be fixed headers that never scroll.
//
// It is a QAbstractScrollArea whose viewport it paints itself. The table lives in a CGridModel
// (Model()); CGridGeometry maps it onto the viewport for the scroll positions (Geometry()); and
// CGridPainter draws it, through the overridable PaintAll, PaintHeaderCell and PaintCell. The
// operations below forward to those pieces and add what a window needs: repainting, and the scroll
// bars. Scrolling moves by whole rows and columns for line steps and by pixels for the bars.
//
// Its object name is "TrellionGrid" until the owner names it otherwise.
#pragma once

#include "grid/grid_geometry.h"
#include "grid/grid_model.h"
#include "grid/grid_painter.h"
#include "grid/grid_types.h"

#include <QAbstractScrollArea>
#include <QString>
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
  bool SetItemState(int row, int col, std::uint32_t state) { return m_model.SetItemState(row, col, state); }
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
  void AutoSize();

  // Clears selection and focus and orders the non-fixed rows by a column's bytes; repaints.
  bool SortRowsByText(int col, bool ascending);

  // --- Focus and selection state ---------------------------------------------------------------
  GridCellPos GetCurrentCell() const { return m_model.GetFocusCell(); }
  // Moves the focus cell (a non-fixed cell, or (-1, -1) for none) and repaints the old and new
  // cells and their headers; returns the previous focus.
  GridCellPos SetCurrentCell(const GridCellPos& cell);
  GridCellSpan GetSelectedSpan() const { return m_model.GetSelectedSpan(); }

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

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;

private:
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
};

} // namespace trellion
