// CGridTitleTip: a borderless tip laid exactly over a grid cell whose text does not fit, showing
// the whole text. It is shown on the first pointer move over such a cell and hidden when the
// pointer leaves the cell (not when it passes from the grid into the tip over the cell), a key or
// mouse button is pressed, or the application loses the focus.
// The pointer's moves and presses over the tip go on to the window below it.
//
// Its object name is "TrellionTitleTip".
#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QMouseEvent;

namespace trellion {

class CGridTitleTip : public QWidget {
  Q_OBJECT

public:
  // A hidden tip for the cells of `area` (the grid's viewport), whose events it watches.
  explicit CGridTitleTip(QWidget* area);
  ~CGridTitleTip() override;

  // Offers the tip for a cell: `rect` is the cell's rectangle in the area's coordinates, `text`
  // the cell text; the tip shows, `xOffset` pixels into the cell, only when the text (with a
  // space on either side) is wider than the cell. Nothing happens while the tip is shown or when
  // no window of the application has the focus. Returns true when the tip was shown.
  bool Show(QRect rect, const QString& text, int xOffset = 0);
  void Hide();
  // The shown text and the area (global coordinates) the pointer may move in.
  QString Text() const { return m_text; }
  QRect TitleRect() const { return m_titleRect; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void Forward(QMouseEvent* event);

  QPointer<QWidget> m_area;
  QString m_text;
  QRect m_titleRect;
  QPointer<QWidget> m_pressTarget; // the window a forwarded press went to, for the release
};

} // namespace trellion
