// The link control: colours by state, opening, the context menu, the clipboard and shortcut files.
#include "controls/hyperlink_edit.h"
#include "gui/gui_test_support.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

using namespace trellion;
using namespace trellion::test;

// Stands in for the desktop's handler of a URL scheme.
class UrlCatcher : public QObject {
  Q_OBJECT
public:
  // URLs in the order the desktop services handed them over; init clears it, so each test counts
  // opens from zero.
  QList<QUrl> opened;
public Q_SLOTS:
  // Registered by its name "open" in initTestCase, and QDesktopServices calls it through that
  // string, so renaming the slot silently stops the catching.
  void open(const QUrl& url) { opened << url; }
};

// Every test gets a fresh TemporaryHome, so shortcut files land in a throwaway home; the catcher
// lives for the whole run and takes every https open.
class HyperlinkEditTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TemporaryHome> home;
  // Must outlive its registration as the https handler, which cleanupTestCase removes.
  UrlCatcher catcher;

  // A shown link in a window, with the pointer outside it.
  struct Shown {
    // Parent of the layout and the link, so destroying the Shown destroys both; it sits behind a
    // unique_ptr because they keep pointers to it and it must not move.
    QWidget window;
    // Owned by window; valid as long as the Shown is.
    CHyperlinkEdit* link;
  };
  static std::unique_ptr<Shown> show(const QString& target, const QString& text) {
    auto shown = std::make_unique<Shown>();
    auto* layout = new QVBoxLayout(&shown->window);
    shown->link = new CHyperlinkEdit(&shown->window);
    layout->addWidget(shown->link);
    layout->addStretch();
    shown->link->SetLink(target, text, true);
    shown->window.resize(300, 100);
    shown->window.show();
    // A grab or a click on an unmapped window would test nothing, yet a failure only warns so that
    // the checks below report what went wrong.
    if (!QTest::qWaitForWindowExposed(&shown->window))
      qWarning("window not exposed");
    return shown;
  }
  static void enter(CHyperlinkEdit* link) {
    // Sent synchronously with matching local and global points at (2, 2), so the hover colour can
    // be compared right after the call without waiting for the event loop.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(link, &event);
  }
  static void leave(CHyperlinkEdit* link) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(link, &event);
  }

private Q_SLOTS:
  // Keeps a click from starting a real browser: https links reach the catcher instead.
  void initTestCase() { QDesktopServices::setUrlHandler("https", &catcher, "open"); }
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler("https"); }
  void init() {
    home = std::make_unique<TemporaryHome>();
    catcher.opened.clear();
  }
  void cleanup() { home.reset(); }

  void coloursFollowTheState() {
    auto shown = show("https://www.brisbel.example/", "Visit us");
    CHyperlinkEdit* link = shown->link;
    QCOMPARE(link->textColor(), QColor(0, 0, 238));
    enter(link);
    QCOMPARE(link->textColor(), QColor(255, 0, 0));
    leave(link);
    QCOMPARE(link->textColor(), QColor(0, 0, 238));
    // The click lands inside the link; the open and the change to the visited colour may arrive
    // through the event loop, hence the QTRY checks.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_COMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened[0], QUrl("https://www.brisbel.example/"));
    QTRY_COMPARE(link->textColor(), QColor(85, 26, 139));
    enter(link);
    QCOMPARE(link->textColor(), QColor(255, 0, 0));
    leave(link);
    QCOMPARE(link->textColor(), QColor(85, 26, 139));
    // The text is drawn underlined in the state's colour.
    QImage picture = link->grab().toImage();
    bool blueOrPurple = false;
    // Stops at the first pixel of exactly the visited colour, which only the drawn text can have.
    for (int x = 0; x < picture.width() && !blueOrPurple; ++x)
      for (int y = 0; y < picture.height() && !blueOrPurple; ++y)
        blueOrPurple = picture.pixelColor(x, y) == QColor(85, 26, 139);
    QVERIFY(blueOrPurple);
  }

  // A target that cannot be opened leaves the link unvisited, and a message says so.
  void aFailedOpenKeepsTheColour() {
    auto shown = show("", "Nowhere");
    // Made before OnOpen so it is there when that call raises its message box.
    ModalAnswerer answerer;
    shown->link->OnOpen();
    QCOMPARE(answerer.texts(), QStringList{"The link could not be opened:\n"});
    QCOMPARE(answerer.boxes[0].title, QString("Trellion"));
    QCOMPARE(shown->link->state(), int(CHyperlinkEdit::kNotVisited));
    QCOMPARE(shown->link->textColor(), QColor(0, 0, 238));
  }

  void keyboardOpensAndFitsToText() {
    auto shown = show("https://www.brisbel.example/k", "Keyboard");
    shown->link->setFocus();
    // Compared without QTRY: the key press must have opened the target by the time keyClick
    // returns.
    QTest::keyClick(shown->link, Qt::Key_Space);
    QCOMPARE(catcher.opened.size(), 1);
    // The layout gives the link a 300-pixel-wide row, so a width equal to the size hint shows that
    // it keeps to its text.
    QCOMPARE(shown->link->width(), shown->link->sizeHint().width());
    QCOMPARE(shown->link->accessibleName(), QString("Keyboard"));
    QCOMPARE(shown->link->cursor().shape(), Qt::PointingHandCursor);
  }

  // The menu key opens the menu 5 pixels inside the top-left corner, with the four commands.
  void contextMenuFromTheKeyboard() {
    auto shown = show("https://www.brisbel.example/", "Visit us");
    QPoint menuAt;
    QStringList items;
    // sendEvent below does not return while the menu is up, so this zero timer fires inside the
    // menu's own loop; it records the position and the entries and then closes the menu, which
    // lets sendEvent return.
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(QApplication::activePopupWidget());
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      menuAt = menu->pos();
      for (QAction* action : menu->actions())
        items << action->text();
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            shown->link->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(shown->link, &event);
    QCOMPARE(menuAt, shown->link->mapToGlobal(QPoint(5, 5)));
    // The ampersands mark each command's mnemonic letter.
    QCOMPARE(items, (QStringList{"&Open", "Copy Shor&tcut", "Add to &Favorites", "Add to &Desktop"}));
  }

  void copyShortcutPutsTheTarget() {
    CHyperlinkEdit link;
    // The text differs from the target, so the clipboard check shows that the target is what gets
    // copied.
    link.SetLink("mailto:trellion@brisbel.example", "Write", false);
    link.OnCopyShortcut();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("mailto:trellion@brisbel.example"));
  }

  void shortcutName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "www.brisbel.example/trellion"
                           << "trellion";
    QTest::newRow("colon") << "mailto:trellion"
                           << "trellion";
    QTest::newRow("backslash") << "a\\b"
                               << "b";
    // A slash outranks a colon: the name is what follows the last slash, not the last colon, which
    // would leave "w".
    QTest::newRow("slash before colon") << "x:y/z:w"
                                        << "z:w";
    QTest::newRow("none") << "Visit the web site"
                          << "Visit the web site";
  }
  void shortcutName() {
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(CHyperlinkEdit::ShortcutName(text), name);
  }

  void shortcutsAreLinkEntries() {
    CHyperlinkEdit link;
    link.SetLink("https://www.brisbel.example/trellion/", "Visit the web site", false);
    QVERIFY(link.OnAddToDesktop());
    QString desktop = home->path() + "/Desktop/Visit the web site.desktop";
    QCOMPARE(CHyperlinkEdit::DesktopFolder(), home->path() + "/Desktop");
    QCOMPARE(ReadFile(desktop),
             std::string("[Desktop Entry]\nVersion=1.0\nType=Link\nName=Visit the web site\n"
                         "URL=https://www.brisbel.example/trellion/\nIcon=text-html\n"));
    QVERIFY(link.OnAddToFavorites());
    QVERIFY(QFile::exists(home->path() + "/Favorites/Visit the web site.desktop"));
    WriteFile(home->path() + "/blocked", "a file");
    // "blocked" is a plain file, so a folder cannot be made under it and SaveShortcut must return
    // false.
    QVERIFY(!link.SaveShortcut(home->path() + "/blocked/inside"));
  }
};

QTEST_MAIN(HyperlinkEditTest)
#include "hyperlink_edit_test.moc"
