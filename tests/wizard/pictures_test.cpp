// Pictures of every window at a small and a large size (written to the test output folder to be
// looked at), and the checks that catch what a user would see wrong: cut texts and overlaps.
#include "gui/gui_test_support.h"
#include "res/strings.h"
#include "res/translations.h"
#include "wizard/about_dlg.h"
#include "wizard/progress_dlg.h"
#include "wizard/run_summary_dlg.h"
#include "wizard/sort_sheet.h"
#include "wizard/ui_text.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>

using namespace trellion;
using namespace trellion::test;

namespace {
// Every visible button and label of `window` shows its whole text, and no two visible controls
// of the same parent overlap.
void checkLayout(QWidget* window, const QString& name) {
  // Widgets that pass the filters below are collected here for the overlap pass, whatever their
  // type.
  QList<QWidget*> shown;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // isVisibleTo(window) counts widgets that would show when the window shows, so hidden pages
    // are skipped. Combo box popup containers and a combo box's own children are skipped so that
    // only the combo box itself is measured.
    if (!widget->isVisibleTo(window) || widget->inherits("QComboBoxPrivateContainer") ||
        widget->parentWidget()->inherits("QComboBox"))
      continue;
    // A button narrower than its minimum size hint cannot show its whole text.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      QVERIFY2(button->width() >= button->minimumSizeHint().width(),
               qPrintable(name + ": " + button->objectName() + " is cut"));
    }
    // A wrapping label can fit a narrower width by using more lines, so only single-line labels
    // are held to their minimum width.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap()) {
      QVERIFY2(label->width() >= label->minimumSizeHint().width(),
               qPrintable(name + ": " + label->objectName() + " is cut"));
    }
    shown << widget;
  }
  // Each pair is tested once, because a < b orders the two pointers and also leaves out a widget
  // paired with itself.
  for (QWidget* a : shown)
    for (QWidget* b : shown) {
      // geometry() is in parent coordinates, so only siblings can be compared. Separate windows
      // are left out of the pairs, and so are stacked widgets.
      if (a < b && a->parentWidget() == b->parentWidget() && !a->isWindow() && !b->isWindow() &&
          !a->inherits("QStackedWidget") && !b->inherits("QStackedWidget"))
        QVERIFY2(!a->geometry().intersects(b->geometry()),
                 qPrintable(name + ": " + a->metaObject()->className() + " " + a->objectName() +
                            " overlaps " + b->metaObject()->className() + " " + b->objectName()));
    }
}
// A picture's name, with the language of the run in front when it is a translation.
QString picture(const QString& name) {
#ifdef TRELLION_PICTURES_LANGUAGE
  // With the language set to "de", "about" becomes "de-about".
  return QString(TRELLION_PICTURES_LANGUAGE) + "-" + name;
#else
  return name;
#endif
}
} // namespace

class PicturesTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TemporaryHome> home;

private Q_SLOTS:
#ifdef TRELLION_PICTURES_LANGUAGE
  // The same windows in a translation, whose longer words must fit as well.
  void initTestCase() {
    // The catalogue is looked for beside the executable, under
    // locale/<language>/LC_MESSAGES/trellion.mo.
    std::string catalogue = (std::filesystem::path(TRELLION_EXE).parent_path() / "locale" /
                             TRELLION_PICTURES_LANGUAGE / "LC_MESSAGES/trellion.mo")
                                .string();
    // If loading fails, the failure message is the path that was tried.
    QVERIFY2(LoadCatalogue(catalogue, TRELLION_PICTURES_LANGUAGE), catalogue.c_str());
  }
#endif
  // Qt runs init and cleanup around every test function and every data row, so each one gets a
  // fresh TemporaryHome.
  void init() {
    home = std::make_unique<TemporaryHome>();
  }
  void cleanup() {
    home.reset();
  }

  // Each row pairs a page index with a size. Page 2 has only a small row.
  void sheetPages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("large");
    QTest::newRow("start-small") << 0 << false;
    QTest::newRow("start-large") << 0 << true;
    QTest::newRow("columns-small") << 1 << false;
    QTest::newRow("columns-large") << 1 << true;
    QTest::newRow("sort-small") << 2 << false;
    QTest::newRow("output-small") << 3 << false;
    QTest::newRow("output-large") << 3 << true;
    QTest::newRow("fin-small") << 4 << false;
    QTest::newRow("fin-large") << 4 << true;
  }
  void sheetPages() {
    QFETCH(int, page);
    QFETCH(bool, large);
    CSortSheet sheet;
    // The preview pages show a real file.
    QTemporaryDir data;
    // Pages 1 to 3 read a real file, whose rows include a quoted field that contains a comma.
    if (page >= 1 && page <= 3) {
      QString input = WriteFile(data.path() + "/customers.csv",
                                "id,name,city,since\r\n17,\"Smith, Jane\",Paris,2019\r\n"
                                "4,M\xc3\xbcller,Z\xc3\xbcrich,2021\r\n230,O'Brien,Dublin,2008\r\n");
      sheet.job().m_fileSpec = PathToCore(input);
      sheet.job().m_sortFormat = "3AI;1DI;";
    } else {
      // The other pages only show the file spec as text, so a wildcard pattern is enough.
      sheet.job().m_fileSpec = "/home/user/data/customers/2026/*.csv;~old*.csv";
    }
    sheet.job().m_outputPath = "/home/user/data/customers/output/";
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The later preview pages take what the column definition page read.
    sheet.SetActivePage(page >= 1 && page <= 3 ? 1 : page);
    // A Next that returns false fails the row instead of looping forever.
    while (sheet.GetActiveIndex() < page)
      QVERIFY(sheet.Next());
    // The small picture is the sheet at its minimum size hint. The large one is a fixed 1100 by
    // 760.
    sheet.resize(large ? QSize(1100, 760) : sheet.minimumSizeHint());
    // Processing events lets the layout follow the resize before the picture is taken.
    QApplication::processEvents();
    SavePicture(&sheet, picture(QString("sheet-") + QTest::currentDataTag()));
    checkLayout(&sheet, QTest::currentDataTag());
    // At its smallest, the sheet must fit within 640 pixels of width.
    if (!large)
      QVERIFY(sheet.width() <= 640);
  }

  void progressWindow() {
    QWidget owner;
    owner.resize(500, 300);
    owner.show();
    int closed = 0;
    CProgressDlg dialog("Processing", &closed, &owner);
    dialog.SetPosition(120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    SavePicture(&dialog, picture("progress-small"));
    checkLayout(&dialog, "progress");
    dialog.resize(700, 300);
    QApplication::processEvents();
    SavePicture(&dialog, picture("progress-large"));
    checkLayout(&dialog, "progress-large");
  }

  // The windows of a run of several files: 300 files written, or some of them failed.
  void runOfSeveralFiles_data() {
    QTest::addColumn<bool>("errors");
    QTest::newRow("files") << false;
    QTest::newRow("errors") << true;
  }
  void runOfSeveralFiles() {
    QFETCH(bool, errors);
    const QString folder = "/home/user/data/customers/2026/output/";
    RunReport report;
    report.outputFolder = folder;
    // The files spread over region-0 to region-6 by i % 7, and numbers are padded to three digits:
    // i = 7 gives region-0/orders-007.csv.
    for (int i = 1; i <= 300; ++i) {
      QString input = QString("/home/user/data/customers/2026/region-%1/orders-%2.csv")
                          .arg(i % 7)
                          .arg(i, 3, 10, QChar('0'));
      // i % 60 == 7 holds for i = 7, 67, 127, 187 and 247, so the errors row has 5 failures and
      // 295 written files.
      if (errors && i % 60 == 7)
        report.notWritten << input + ": " + Text(IDS_BINARY_FILE);
      else
        report.written << folder + QString("region-%1/orders-%2.csv").arg(i % 7).arg(i, 3, 10, QChar('0'));
    }
    if (errors)
      report.heading = Text(IDS_RUN_CANCELLED).replace("%d", QString::number(report.written.size()));
    QWidget owner;
    owner.resize(640, 480);
    owner.show();
    int closed = 0;
    CProgressDlg progress(Text(IDS_PROCESSING), &closed, &owner);
    progress.ShowFiles(300);
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    // Only the first 250 written files are added, so the progress window shows a run still under
    // way.
    for (const QString& path : report.written.mid(0, 250))
      progress.AddWrittenFile(path);
    for (const QString& line : report.notWritten)
      progress.AddFailedFile(line);
    progress.SetCurrentFile(257, "/home/user/data/customers/2026/region-5/orders-257.csv");
    progress.SetPosition(171);
    const QString tag = QTest::currentDataTag();
    // Each window is pictured first at its opened size, then shrunk to its minimum.
    for (bool smallest : {false, true}) {
      QString size = smallest ? "-small" : "";
      if (smallest)
        progress.resize(progress.minimumSize());
      QApplication::processEvents();
      SavePicture(&progress, picture("progress-" + tag + size));
      checkLayout(&progress, "progress-" + tag + size);
    }
    // The summary gets the whole report, not the part shown in the progress window.
    CRunSummaryDlg summary(report, &owner);
    summary.show();
    QVERIFY(QTest::qWaitForWindowExposed(&summary));
    for (bool smallest : {false, true}) {
      QString size = smallest ? "-small" : "";
      if (smallest)
        summary.resize(summary.minimumSizeHint());
      QApplication::processEvents();
      SavePicture(&summary, picture("summary-" + tag + size));
      checkLayout(&summary, "summary-" + tag + size);
    }
  }

  void aboutBox() {
    CAboutDlg about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    SavePicture(&about, picture("about"));
    checkLayout(&about, "about");
  }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
