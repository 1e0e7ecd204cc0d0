// The folder picker's ';' rules, FormatByteSize, the about box, and the script filter.
#include "controls/hyperlink_edit.h"
#include "controls/icon_button.h"
#include "engine/encoding.h"
#include "gui/gui_test_support.h"
#include "res/strings.h"
#include "wizard/about_dlg.h"
#include "wizard/directory_dialog.h"
#include "wizard/ui_text.h"

#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QStyle>
#include <QtTest>

#include <sys/statvfs.h>

using namespace trellion;
using namespace trellion::test;

// Each private slot is run as a test, and a slot whose name ends in _data supplies the rows for
// the slot with the same name minus that suffix; init and cleanup run around every one of them.
class SmallDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TemporaryHome> home;

private Q_SLOTS:
  // Every test function gets its own TemporaryHome, made here and destroyed in cleanup, so no test
  // shares that object with another.
  void init() { home = std::make_unique<TemporaryHome>(); }
  void cleanup() { home.reset(); }

  // SetPath(start) splits the text into path, the entry the picker works on, and earlier, the
  // entries before it. A trailing ';' keeps the last entry in earlier: "/a;/b;" gives path "/b"
  // and earlier "/a;/b", so a new choice is added after "/b" instead of replacing it. A single
  // entry such as "/out/" keeps its trailing '/'.
  void directoryListRules_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");
    QTest::newRow("one path") << "/out/"
                              << "/out/"
                              << ""
                              << "/c"
                              << "/c";
    QTest::newRow("list") << "/a;/b"
                          << "/b"
                          << "/a"
                          << "/c"
                          << "/a;/c";
    QTest::newRow("three") << "/a;/b;/d"
                           << "/d"
                           << "/a;/b"
                           << "/c"
                           << "/a;/b;/c";
    QTest::newRow("trailing ';'") << "/a;/b;"
                                  << "/b"
                                  << "/a;/b"
                                  << "/c"
                                  << "/a;/b;/c";
    QTest::newRow("only ';'") << "/a;"
                              << "/a"
                              << "/a"
                              << "/c"
                              << "/a;/c";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "/c"
                           << "/c";
  }
  // The second SetPath joins earlier and the chosen folder with ';', or uses the chosen folder
  // alone when earlier is empty. For the "list" row, "/a;/b" leaves earlier "/a", and choosing
  // "/c" gives "/a;/c".
  void directoryListRules() {
    QFETCH(QString, start);
    QFETCH(QString, path);
    QFETCH(QString, earlier);
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    CDirectoryDialog dialog(nullptr);
    dialog.SetPath(start);
    QCOMPARE(dialog.path(), path);
    QCOMPARE(dialog.earlierEntries(), earlier);
    dialog.SetPath(dialog.earlierEntries().isEmpty() ? chosen : dialog.earlierEntries() + ';' + chosen);
    QCOMPARE(dialog.GetPath(), result);
  }

  // The picker starts at the path without its trailing '/', or the nearest folder above it that
  // exists; the result has no trailing '/'; Cancel keeps the path.
  void pickerStartsAtThePath_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("opensAt");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("result");
    QTest::newRow("existing folder") << "<d>/out/"
                                     << "<d>/out" << true << "<d>/pick";
    QTest::newRow("missing folder") << "<d>/out/new/deeper/"
                                    << "<d>/out" << true << "<d>/pick";
    QTest::newRow("list") << "<d>/a;<d>/out"
                          << "<d>/out" << true << "<d>/a;<d>/pick";
    QTest::newRow("cancel") << "<d>/out/"
                            << "<d>/out" << false << "<d>/out";
  }
  // "<d>" in each row stands for the temporary folder, so the rows can name paths before that
  // folder exists; only out and pick are created, which makes "out/new/deeper" a missing folder
  // whose nearest existing parent is out.
  void pickerStartsAtThePath() {
    QFETCH(QString, start);
    QFETCH(QString, opensAt);
    QFETCH(bool, accept);
    QFETCH(QString, result);
    QTemporaryDir folder;
    QDir().mkpath(folder.path() + "/out");
    QDir().mkpath(folder.path() + "/pick");
    for (QString* text : {&start, &opensAt, &result})
      text->replace("<d>", folder.path());
    QWidget owner;
    owner.show();
    ModalAnswerer answerer;
    QString openedAt, title;
    QWidget* parent = nullptr;
    // The callback claims only a QFileDialog. It records where and how the dialog opened, then
    // accepts with pick selected or rejects. Both calls are queued, so they run from the event
    // loop instead of inside the callback.
    answerer.onWindow = [&](QWidget* window) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog)
        return false;
      openedAt = dialog->directory().absolutePath();
      title = dialog->windowTitle();
      parent = dialog->parentWidget();
      if (accept) {
        dialog->selectFile(folder.path() + "/pick");
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      } else {
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      }
      return true;
    };
    CDirectoryDialog dialog(&owner);
    dialog.SetPath(start);
    QCOMPARE(dialog.DoModal(), accept ? int(CDirectoryDialog::kOk) : int(CDirectoryDialog::kCancel));
    QCOMPARE(openedAt, opensAt);
    QCOMPARE(title, QString("Select Path"));
    // The file dialog must be parented to the widget given to CDirectoryDialog, not left without a
    // parent.
    QCOMPARE(parent, &owner);
    QCOMPARE(dialog.GetPath(), result);
  }

  // Whole bytes run up to 1023 and whole KB from 1024 bytes. MB with two decimals starts at
  // exactly 1048576, so 1048575 rounds up to "1024 KB". GB starts only above 1073741824, which
  // still reads "1024.00 MB". GB is the largest unit, so 5 TB reads "5120.00 GB".
  void formatByteSize_data() {
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "0 bytes";
    QTest::newRow("1023") << 1023.0 << "1023 bytes";
    QTest::newRow("1024") << 1024.0 << "1 KB";
    QTest::newRow("1048575") << 1048575.0 << "1024 KB";
    QTest::newRow("1048576") << 1048576.0 << "1.00 MB";
    QTest::newRow("1073741824") << 1073741824.0 << "1024.00 MB";
    QTest::newRow("1073741825") << 1073741825.0 << "1.00 GB";
    QTest::newRow("5 TB") << 5497558138880.0 << "5120.00 GB";
  }
  void formatByteSize() {
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatByteSize(bytes), text);
  }

  // MemoryText stays in KB where FormatByteSize would switch units: 2048 * 1024 bytes gives "2048
  // KB Free", not "2.00 MB". A folder that does not exist yields no value, which DiskSpaceText
  // shows as "Unavailable".
  void systemLines() {
    QCOMPARE(DiskSpaceText(1073741824ULL), QString("1024.00 MB Free"));
    QCOMPARE(DiskSpaceText(1073741825ULL), QString("1.00 GB Free"));
    QCOMPARE(DiskSpaceText(std::nullopt), QString("Unavailable"));
    QCOMPARE(MemoryText(2048ULL * 1024), QString("2048 KB Free"));
    QVERIFY(AvailableMemory().has_value());
    QVERIFY(FreeDiskSpace(QDir::currentPath()).has_value());
    QVERIFY(!FreeDiskSpace("/no/such/folder").has_value());
  }

  // The free space is what the user may write (df's "Avail"), not the file system's total free
  // space, which counts the blocks kept back for the superuser.
  void freeSpaceIsTheUsersShare() {
    QProcess df;
    // With these options df prints a header line and then one figure in bytes, which is why
    // exactly two non-empty lines are expected.
    df.start("df", {"--output=avail", "-B1", "/"});
    if (!df.waitForFinished(10000) || df.exitCode() != 0)
      QSKIP("df not available");
    QStringList lines = QString::fromLocal8Bit(df.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    unsigned long long avail = lines[1].trimmed().toULongLong();
    struct statvfs fs {};
    QCOMPARE(::statvfs("/", &fs), 0);
    unsigned long long slack = 64ULL << 20; // the disk may change a little between the two looks
    unsigned long long shown = FreeDiskSpace("/").value();
    QVERIFY2(shown + slack >= avail && shown <= avail + slack,
             qPrintable(QString("%1 vs df %2").arg(shown).arg(avail)));
    // The below-total check runs only when the blocks held back for the superuser exceed twice the
    // slack. With 4096-byte blocks the slack is 16384 blocks, so more than 32768 reserved blocks
    // are needed. A smaller gap would fall inside the tolerance and prove nothing.
    if (fs.f_bfree - fs.f_bavail > 2 * (slack / fs.f_frsize))
      QVERIFY(shown + slack < static_cast<unsigned long long>(fs.f_bfree) * fs.f_frsize);
  }

  void aboutBox() {
    QWidget owner;
    owner.show();
    CAboutDlg about(&owner);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), QString("About Trellion"));
    QCOMPARE(about.parentWidget(), &owner);
    auto* icon = about.findChild<CIconButton*>("iconButton");
    // The icon button is expected to be twice the style's large icon size plus 8. A 32-pixel large
    // icon gives a 72 by 72 button.
    int side = 2 * about.style()->pixelMetric(QStyle::PM_LargeIconSize) + 8;
    QCOMPARE(icon->size(), QSize(side, side));
    QCOMPARE(about.webLink()->target(), QString(kWebSiteUrl));
    QCOMPARE(about.webLink()->text(), Text(IDS_LINK_WEB));
    QCOMPARE(about.mailLink()->target(), QString(kMailUrl));
    QVERIFY(about.mailLink()->target().startsWith("mailto:"));
    // The web link must be sized exactly to its size hint, neither stretched nor clipped.
    QCOMPARE(about.webLink()->width(), about.webLink()->sizeHint().width());
    QVERIFY(about.findChild<QLabel*>("memoryValue")->text().endsWith(" KB Free"));
    QCOMPARE(about.findChild<QLabel*>("coprocessorValue")->text(), QString("Present"));
    QVERIFY(about.findChild<QLabel*>("diskSpaceValue")->text().endsWith(" Free"));
    QCOMPARE(about.findChild<QLabel*>("resourcesValue")->text(), QString("N/A"));
    QCOMPARE(about.findChild<QLabel*>("memoryLabel")->text(), QString("Available Memory:"));
    // Every name --list-encodings gives after Automatic, UTF-8 and UTF-16 is a code page.
    QCOMPARE(about.findChild<QLabel*>("encodingsLabel")->text(),
             QString("Encodings: UTF-8, UTF-16 and %1 code pages").arg(KnownEncodings().size() - 3));
  }

  // The icon button: black frame, dark grey shadow strips below and right, the icon inside.
  void iconButtonDrawing() {
    // The grabbed image is in device pixels. Setting its ratio to 1 makes pixelColor take raw
    // pixel positions, and at() scales logical positions by the widget's ratio. w - 5 falls on the
    // black frame and w - 2 on the right shadow strip.
    CIconButton button;
    button.setIcon(AppIcon());
    button.resize(button.sizeHint());
    QImage picture = button.grab().toImage();
    picture.setDevicePixelRatio(1);
    const int w = button.width(), h = button.height();
    qreal ratio = button.devicePixelRatioF();
    auto at = [&](int x, int y) { return picture.pixelColor(int(x * ratio), int(y * ratio)); };
    QCOMPARE(at(0, 0), QColor(Qt::black));
    QCOMPARE(at(w - 5, h / 2), QColor(Qt::black));
    QCOMPARE(at(w - 2, h / 2), QColor(Qt::darkGray));
    QCOMPARE(at(w / 2, h - 2), QColor(Qt::darkGray));
    QVERIFY(at(w / 2, h / 2) != QColor(Qt::darkGray));
    // A button with no icon must not draw the black frame, so its corner pixel is checked against
    // black.
    CIconButton empty;
    empty.resize(empty.sizeHint());
    QImage blank = empty.grab().toImage();
    QVERIFY(blank.pixelColor(0, 0) != QColor(Qt::black));
  }

  // NameFilters turns '|'-separated description and pattern pairs ending in "||" into Qt filter
  // strings. It replaces the ';' between patterns with spaces, so "Text|*.txt;*.csv||" becomes
  // "Text (*.txt *.csv)".
  void scriptFilter() {
    QCOMPARE(NameFilters(LoadString(IDS_SCRIPT_FILTER)),
             (QStringList{"Script Files (*.tsc)", "All Files (*)"}));
    QCOMPARE(NameFilters("Text|*.txt;*.csv||"), (QStringList{"Text (*.txt *.csv)"}));
  }
};

// The moc output is included here because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(SmallDialogsTest)
#include "small_dialogs_test.moc"
