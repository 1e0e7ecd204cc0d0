/*
 * Paints a link's text in a colour chosen by its state and opens its target through the desktop's
 * URL handler. m_state moves between not visited, visited and hovering. Entering saves the current
 * state in m_savedState and leaving restores it, so a link opened while hovered shows as visited
 * once the pointer leaves. Clicks reach OnOpen through the event queue, keys call it at once, and
 * the context menu offers the same commands, two of which write a .desktop link entry through
 * SaveShortcut.
 */
#include "controls/hyperlink_edit.h"

#include "res/strings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace trellion {

const QColor CHyperlinkEdit::kUnvisitedColor(0, 0, 238);
const QColor CHyperlinkEdit::kVisitedColor(85, 26, 139);
const QColor CHyperlinkEdit::kHoverColor(255, 0, 0);

static QString stringText(int id) {
  std::string_view t = LoadString(id);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

// A value of a desktop entry: backslashes and line breaks escaped.
static QString entryValue(QString value) {
  // Backslashes are escaped first, so the backslashes added by the other escapes are not doubled:
  // a tab becomes \t, not \\t.
  value.replace('\\', "\\\\");
  value.replace('\n', "\\n");
  value.replace('\r', "\\r");
  value.replace('\t', "\\t");
  return value;
}

// Strong focus lets Tab reach the link for Enter and Space. The fixed policy makes layouts keep
// sizeHint.
CHyperlinkEdit::CHyperlinkEdit(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Fit-to-text is set first because SetText reads it. The target is set before the text because
// SetText makes it the accessible description.
void CHyperlinkEdit::SetLink(const QString& target, const QString& text, bool fitToText) {
  m_fitToText = fitToText;
  SetTarget(target);
  SetText(text);
}

void CHyperlinkEdit::SetTarget(const QString& target) {
  m_target = target;
}

void CHyperlinkEdit::SetText(const QString& text) {
  m_linkText = text;
  setAccessibleName(text);
  setAccessibleDescription(m_target);
  if (m_fitToText)
    FitToText();
  updateGeometry();
  update();
}

void CHyperlinkEdit::SetHoverShadow(bool on) {
  m_hoverShadow = on;
  repaint();
}

QFont CHyperlinkEdit::linkFont() const {
  QFont f = font();
  f.setUnderline(m_underline);
  return f;
}

QSize CHyperlinkEdit::sizeHint() const {
  QFontMetrics metrics(linkFont());
  // Two pixels more each way for the hover shadow, drawn 2 pixels right and down.
  return {metrics.horizontalAdvance(m_linkText) + 2, metrics.height() + 2};
}

// Does nothing without a parent. The height is fixed on every call, the width only when it
// changed.
void CHyperlinkEdit::FitToText() {
  if (!parentWidget())
    return;
  QSize size = sizeHint();
  if (width() != size.width())
    setFixedWidth(size.width());
  setFixedHeight(size.height());
}

QColor CHyperlinkEdit::textColor() const {
  switch (m_state) {
  case kVisited:
    return m_visitedColor;
  case kHovering:
    return m_hover;
  default:
    return m_unvisited;
  }
}

// The widget fills its own background. The shadow is drawn before the text so the text covers it,
// and the ascent is the baseline, so the glyphs start at the top edge.
void CHyperlinkEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(linkFont());
  QFontMetrics metrics(linkFont());
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (m_state == kHovering && m_hoverShadow) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(2, 2 + metrics.ascent(), m_linkText);
  }
  painter.setPen(textColor());
  painter.drawText(0, metrics.ascent(), m_linkText);
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void CHyperlinkEdit::enterEvent(QEnterEvent* event) {
  // Only when not already hovering, so a second enter cannot save kHovering and leave the link
  // stuck red.
  if (m_hoverTracking && m_state != kHovering) {
    m_savedState = m_state;
    m_state = kHovering;
    update();
  }
  QWidget::enterEvent(event);
}

void CHyperlinkEdit::leaveHovering() {
  if (m_state != kHovering)
    return;
  m_state = m_savedState;
  update();
}

void CHyperlinkEdit::leaveEvent(QEvent* event) {
  leaveHovering();
  QWidget::leaveEvent(event);
}

void CHyperlinkEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(event);
  // Opened once the click is done, as a posted command.
  QMetaObject::invokeMethod(this, &CHyperlinkEdit::OnOpen, Qt::QueuedConnection);
}

void CHyperlinkEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
    return OnOpen();
  QWidget::keyPressEvent(event);
}

void CHyperlinkEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The hover colour is dropped first so the link is not left red behind the menu. From the
  // keyboard, the menu opens 5 pixels inside the top-left corner.
  leaveHovering();
  QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
  QMenu menu(this);
  menu.setObjectName("linkMenu");
  menu.addAction(stringText(IDS_LINK_OPEN), this, &CHyperlinkEdit::OnOpen)->setObjectName("openAction");
  menu.addAction(stringText(IDS_LINK_COPY), this, &CHyperlinkEdit::OnCopyShortcut)
      ->setObjectName("copyAction");
  menu.addAction(stringText(IDS_LINK_FAVORITES), this, &CHyperlinkEdit::OnAddToFavorites)
      ->setObjectName("favoritesAction");
  menu.addAction(stringText(IDS_LINK_DESKTOP), this, &CHyperlinkEdit::OnAddToDesktop)
      ->setObjectName("desktopAction");
  // The cursor is an arrow while the menu is open; exec blocks until the menu closes.
  m_menuShowing = true;
  setCursor(Qt::ArrowCursor);
  menu.exec(at);
  m_menuShowing = false;
  setCursor(Qt::PointingHandCursor);
}

bool CHyperlinkEdit::OpenTarget() {
  QUrl url = QUrl::fromUserInput(m_target);
  // An invalid or empty URL is refused without calling the desktop handler.
  return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

void CHyperlinkEdit::OnOpen() {
  if (!OpenTarget()) {
    // Qt says why only on standard error, which a desktop user never sees.
    QMessageBox box(QMessageBox::Warning, stringText(IDS_APP_NAME),
                    stringText(IDS_LINK_NOT_OPENED).arg(m_target), QMessageBox::Ok, this);
    box.exec();
    return;
  }
  // While hovering, the visible state is kHovering, so visited goes into the saved state that
  // leaving restores.
  if (m_state == kHovering)
    m_savedState = kVisited;
  else
    m_state = kVisited;
  update();
}

void CHyperlinkEdit::OnCopyShortcut() {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(m_target);
}

QString CHyperlinkEdit::ShortcutName(const QString& linkText) {
  for (QChar separator : {QChar('/'), QChar(':'), QChar('\\')}) {
    qsizetype at = linkText.lastIndexOf(separator);
    if (at >= 0)
      return linkText.mid(at + 1);
  }
  return linkText;
}

QString CHyperlinkEdit::FavoritesFolder() {
  return QDir::homePath() + "/Favorites";
}

QString CHyperlinkEdit::DesktopFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool CHyperlinkEdit::SaveShortcut(const QString& folder) const {
  QString name = ShortcutName(m_linkText);
  // False on an empty name, an empty folder (no desktop location) or a folder that cannot be
  // created.
  if (name.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder))
    return false;
  // QSaveFile writes to a temporary file, and commit replaces an entry of the same name only if
  // all went well.
  QSaveFile file(folder + '/' + name + ".desktop");
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // Both values pass through entryValue, so a line break in them cannot start a new key.
  QString entry = QString("[Desktop Entry]\nVersion=1.0\nType=Link\nName=%1\nURL=%2\nIcon=text-html\n")
                      .arg(entryValue(m_linkText), entryValue(m_target));
  file.write(entry.toUtf8());
  return file.commit();
}

bool CHyperlinkEdit::OnAddToFavorites() {
  return SaveShortcut(FavoritesFolder());
}

bool CHyperlinkEdit::OnAddToDesktop() {
  return SaveShortcut(DesktopFolder());
}

} // namespace trellion
