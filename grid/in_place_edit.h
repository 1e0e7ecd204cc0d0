// CGridInPlaceEdit: the one-line editor laid over a grid cell while it is edited.
//
// It starts with the cell's text and a first key (see below), ends when it loses the focus, and
// then reports the text and the key that ended it to its grid and deletes itself. The grid gets
// the focus back on Tab, Return and Escape (Escape first restores the text) and, when the edit was
// started from the keyboard or with Ctrl held, on Page Up, Page Down and the arrows, which the grid
// then carries on to the neighbouring cell.
#pragma once

#include "grid/grid_types.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

namespace trellion {

// The first key of an edit: kEditByMouse for a click, a Qt key code for Return, Backspace and the
// navigation keys, or a character's code point (a space is Qt::Key_Space and selects the text).
constexpr int kEditByMouse = 1;
// Page Up, Page Down and the arrows: the keys that can end an edit and carry it on to the
// neighbouring cell.
bool IsNavigationKey(int key);
// The editor's control id.
constexpr int kInPlaceEditId = 8;

// The record an editor sends when it ends: the text and, as param, the key that ended it.
struct GridEditNotify {
  int id = kInPlaceEditId;
  int code = 0;
  GridItemInfo item;
};

class CGridInPlaceEdit : public QLineEdit {
  Q_OBJECT

public:
  using EndHandler = std::function<void(const GridEditNotify&)>;

  // Lays the editor over `rect` (in `parent`'s coordinates), gives it the text, the grid's font
  // and the focus, and applies the first key.
  CGridInPlaceEdit(QWidget* parent, const QRect& rect, Qt::Alignment alignment, int id, int row, int col,
                   const QString& text, int firstKey, EndHandler onEnd);

  int Row() const { return m_row; }
  int Column() const { return m_col; }
  int LastKey() const { return m_lastKey; }
  bool ExitsOnArrows() const { return m_exitOnArrows; }
  // True once the edit ended; the editor is then only waiting to be deleted.
  bool HasEnded() const { return m_ended; }
  // Ends the edit now: reports the text to the grid, hides and deletes itself later. Once only.
  void EndEdit();
  // Cuts the editor off from its grid (which is going away): it reports nothing any more.
  void Detach() {
    m_onEnd = nullptr;
    m_ended = true;
  }

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void ApplyFirstKey(int firstKey);
  void LeaveWith(int key);
  void WidenToText();

  int m_row;
  int m_col;
  int m_id;
  int m_lastKey = 0;
  bool m_exitOnArrows;
  bool m_ended = false;
  QString m_initialText;
  EndHandler m_onEnd;
};

} // namespace trellion
