// CIconButton: the about box's picture of the application icon.
//
// The icon is drawn at twice the system icon size in a black frame with a dark grey drop shadow
// along the right and bottom edges. The button's size is twice the icon size plus 8 pixels each
// way. Without an icon it draws nothing. It takes no focus: it is a picture, not a command.
#pragma once

#include <QAbstractButton>

namespace trellion {

class CIconButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit CIconButton(QWidget* parent = nullptr);

  // The system icon size the drawing doubles (the style's large icon size).
  int systemIconSize() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace trellion
