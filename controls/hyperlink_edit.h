// CHyperlinkEdit: a link in a dialog.
//
// It shows its link text underlined, in blue (#0000EE) until it has been opened, purple (#551A8B)
// after a successful open, and red (#FF0000) while the pointer is over it; moving the pointer away
// restores the colour it had before. The pointer is a hand over it. A click (or Enter or Space
// when it has the focus) opens the target with the desktop's handler; it turns visited only when
// that succeeded. The context menu (right button, the menu key or Shift+F10, then 5 pixels inside
// the top-left corner) offers Open, Copy Shortcut (the target as text on the clipboard), Add to
// Favorites and Add to Desktop.
//
// A saved shortcut is a freedesktop link entry (Type=Link, URL=<target>) named after the link text
// (the part after its last '/', else after its last ':', else after its last '\', else the whole
// text) with the extension ".desktop", in the desktop folder or in "Favorites" in the home folder.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace trellion {

class CHyperlinkEdit : public QWidget {
  Q_OBJECT
public:
  enum State { kNotVisited = 0, kVisited = 1, kHovering = 2 };

  static const QColor kUnvisitedColor;
  static const QColor kVisitedColor;
  static const QColor kHoverColor;

  explicit CHyperlinkEdit(QWidget* parent = nullptr);

  // Sets fit-to-text, the target and the text.
  void SetLink(const QString& target, const QString& text, bool fitToText = true);
  void SetTarget(const QString& target);
  void SetText(const QString& text);
  void SetHoverShadow(bool on);
  // Makes the control as wide as its text (when fit-to-text is set).
  void FitToText();
  // Opens the target with the desktop's handler; true when that succeeded.
  bool OpenTarget();

  // The context menu's commands.
  void OnOpen();
  void OnCopyShortcut();
  bool OnAddToFavorites();
  bool OnAddToDesktop();

  // Writes a link entry for the target into `folder` (created when missing); true when written.
  bool SaveShortcut(const QString& folder) const;

  QString target() const { return m_target; }
  QString text() const { return m_linkText; }
  int state() const { return m_state; }
  // The colour the text is drawn in now.
  QColor textColor() const;

  // The shortcut's file name for a link text, without extension.
  static QString ShortcutName(const QString& linkText);
  // Where Add to Favorites and Add to Desktop save.
  static QString FavoritesFolder();
  static QString DesktopFolder();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void leaveHovering();
  QFont linkFont() const;

  QString m_linkText;
  QString m_target;
  QColor m_unvisited = kUnvisitedColor;
  QColor m_visitedColor = kVisitedColor;
  bool m_fitToText = true;
  bool m_hoverTracking = true;
  QColor m_hover = kHoverColor;
  int m_state = kNotVisited;
  bool m_underline = true;
  bool m_hoverShadow = true;
  int m_savedState = kNotVisited;
  bool m_menuShowing = false;
};

} // namespace trellion
