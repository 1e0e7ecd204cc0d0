// The progress window, the GUI host's closed-flag protocol, its cursor and its pump.
#include "base/file_error.h"
#include "engine/sort_job.h"
#include "gui/gui_test_support.h"
#include "wizard/gui_host.h"
#include "wizard/progress_dlg.h"
#include "wizard/run_summary_dlg.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <random>

using namespace trellion;
using namespace trellion::test;

class ProgressTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;
  QString dataPath(const QString& name) const { return folders->dataPath(name); }

  // Lines "k<n>,<payload>" for n below `lines`, in a scrambled order.
  static std::string scrambled(int lines, int seed) {
    std::vector<int> keys(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i)
      keys[static_cast<std::size_t>(i)] = i;
    std::mt19937 random(static_cast<unsigned>(seed));
    std::shuffle(keys.begin(), keys.end(), random);
    std::string in;
    for (int key : keys)
      in += "k" + std::to_string(key) + ",payload of some length for line " + std::to_string(key) + "\n";
    return in;
  }

  // The keys of scrambled(lines) in the order the job sorts them (plain byte order: they start
  // with a letter, so the digit-aware comparison does not apply).
  static std::string sortedKeys(int lines) {
    std::vector<std::string> keys;
    for (int key = 0; key < lines; ++key)
      keys.push_back("k" + std::to_string(key));
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (const std::string& key : keys)
      out += key + "\n";
    return out;
  }

public Q_SLOTS:
  // Stands in for the desktop's file manager.
  void openUrl(const QUrl& url) { opened << url; }

private:
  QList<QUrl> opened;

private Q_SLOTS:
  void init() { folders = std::make_unique<TestFolders>(); }
  void cleanup() { folders.reset(); }

  void windowShowsTextBarAndCancel() {
    int closed = 0;
    QWidget owner;
    owner.show();
    CProgressDlg dialog("Processing", &closed, &owner);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Processing"));
    QCOMPARE(dialog.findChild<QLabel*>("progressText")->text(), QString("Processing"));
    QCOMPARE(dialog.findChild<QProgressBar*>("progressBar")->maximum(), 200);
    QCOMPARE(QApplication::activeModalWidget(), &dialog);
    dialog.SetPosition(100);
    QCOMPARE(dialog.position(), 100);
    dialog.SetPosition(500);
    QCOMPARE(dialog.position(), 200);
    QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    QCOMPARE(closed, 1);
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.closed());
    QVERIFY(QApplication::activeModalWidget() != &dialog);
  }

  void closeBoxAndEscapeCloseItToo() {
    for (int way = 0; way < 2; ++way) {
      int closed = 0;
      CProgressDlg dialog("Processing", &closed, nullptr);
      dialog.show();
      if (way == 0)
        dialog.close();
      else
        QTest::keyClick(&dialog, Qt::Key_Escape);
      QCOMPARE(closed, 1);
      QVERIFY(!dialog.isVisible());
    }
  }

  // Without a flag the user cannot close the window.
  void withoutAFlagItCannotBeClosed() {
    CProgressDlg dialog("Processing", nullptr, nullptr);
    dialog.show();
    QVERIFY(!dialog.findChild<QPushButton*>("cancelButton")->isEnabled());
    dialog.close();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.closed());
  }

  // One file of 1000 bytes sorted in memory: the bar stops at 100 of 200 (half the bytes count).
  void inMemorySortShowsHalfTheBar() {
    std::string text;
    while (text.size() < 1000)
      text += "line " + std::to_string(text.size()) + "\n";
    text.resize(999);
    text += "\n";
    WriteFile(dataPath("in/a.txt"), text);
    QWidget owner;
    owner.show();
    CGuiHost host(&owner);
    ModalAnswerer answerer;
    SortJob job;
    job.m_fileSpec = PathToCore(dataPath("in/a.txt"));
    int lastPosition = -1;
    answerer.onBox = [&](const ModalAnswerer::Box&) {
      if (CProgressDlg* window = host.progressWindow())
        lastPosition = window->position();
    };
    RunSummary summary = job.Run(host);
    QCOMPARE(summary.written, 1);
    QCOMPARE(lastPosition, 100);
    QVERIFY(!host.progressWindow());
    QCOMPARE(host.strayProgressCalls(), 0);
  }

  // Cancel during a long sort asks the run to stop: the window stays, saying it is cancelling,
  // until the run closes it; no later file brings a window back or reaches it. Whatever the run
  // wrote before it stopped is complete.
  void cancelDuringALongSortAsksTheRunToStop() {
    WriteFile(dataPath("in/a.csv"), scrambled(60000, 1));
    WriteFile(dataPath("in/b.csv"), scrambled(30000, 2));
    QWidget owner;
    owner.show();
    CGuiHost host(&owner);
    ModalAnswerer answerer;
    bool cancelled = false, asked = false, stillShown = false, cancelGreyed = false;
    QString shown;
    answerer.onWindow = [&](QWidget* window) {
      auto* progress = qobject_cast<CProgressDlg*>(window);
      if (!progress || cancelled)
        return false;
      cancelled = true;
      auto* cancel = progress->findChild<QPushButton*>("cancelButton");
      QTest::mouseClick(cancel, Qt::LeftButton);
      asked = host.cancelRequested();
      stillShown = progress->isVisible() && host.progressWindow() == progress;
      cancelGreyed = !cancel->isEnabled();
      shown = progress->findChild<QLabel*>("progressText")->text();
      return true;
    };
    SortJob job;
    job.m_fileSpec = PathToCore(dataPath("in/*.csv"));
    job.m_bufferSize = JobFields::kMinBufferSize; // many runs to merge: a long sort
    job.m_delimiterText = job.m_delimiter = ",";
    job.m_sortFormat = "1AS;";
    job.m_outputFormat = "<<1>>";
    RunSummary summary = job.Run(host);
    QVERIFY(cancelled);
    QVERIFY(asked);
    QVERIFY(stillShown);
    QVERIFY(cancelGreyed);
    QCOMPARE(shown, QString("Cancelling..."));
    QVERIFY(!host.progressWindow());
    QCOMPARE(host.progressWindowsOpened(), 1);
    QCOMPARE(host.strayProgressCalls(), 0);
    int written = 0;
    if (QFileInfo::exists(dataPath("output/a.csv"))) {
      ++written;
      QCOMPARE(ReadFile(dataPath("output/a.csv")), sortedKeys(60000));
    }
    if (QFileInfo::exists(dataPath("output/b.csv"))) {
      ++written;
      QCOMPARE(ReadFile(dataPath("output/b.csv")), sortedKeys(30000));
    }
    QCOMPARE(summary.written, written);
  }

  // How a run ends: one file shows the message it always did; several end in one summary, with
  // no message box of their own while they run.
  void runsEndInOneMessage_data() {
    QTest::addColumn<QStringList>("inputs"); // names under in/; a name with "bin" holds binary bytes
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("written");    // of the summary, names under output/
    QTest::addColumn<QStringList>("notWritten"); // of the summary, names under in/
    DataRow("one file", QStringList{"a.csv"}, QStringList{"Sorted file was written to :\n<out>/a.csv"},
            QStringList{}, QStringList{});
    DataRow("three files", QStringList{"a.csv", "b.csv", "c.csv"}, QStringList{},
            QStringList{"a.csv", "b.csv", "c.csv"}, QStringList{});
    DataRow("one of two written", QStringList{"a.csv", "bin.csv"}, QStringList{}, QStringList{"a.csv"},
            QStringList{"bin.csv: Cannot process binary files"});
  }
  void runsEndInOneMessage() {
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, written);
    QFETCH(QStringList, notWritten);
    for (const QString& name : inputs)
      WriteFile(dataPath("in/" + name), name.contains("bin") ? std::string("x\1\2\n") : "b\na\n");
    QWidget owner;
    owner.show();
    CGuiHost host(&owner);
    ModalAnswerer answerer;
    SortJob job;
    job.m_fileSpec = PathToCore(dataPath(inputs.size() == 1 ? "in/" + inputs[0] : "in/*.csv"));
    job.Run(host);
    QCOMPARE(host.showRunSummary({}, dataPath("output")), inputs.size() > 1);
    QStringList expected;
    for (const QString& text : messages)
      expected << QString(text).replace("<out>", dataPath("output"));
    QCOMPARE(answerer.texts(), expected);
    QCOMPARE(answerer.summaries.size(), inputs.size() > 1 ? 1 : 0);
    if (answerer.summaries.isEmpty())
      return;
    const ModalAnswerer::Summary& summary = answerer.summaries[0];
    QStringList outputs, failures;
    for (const QString& name : written)
      outputs << dataPath("output/" + name);
    for (const QString& line : notWritten)
      failures << dataPath("in/" + line);
    QCOMPARE(summary.written, outputs);
    QCOMPARE(summary.notWritten, failures);
    QCOMPARE(summary.parent, &owner);
  }

  // While a run of several files goes on, its progress window counts the files and lists each one
  // finished: written, failed with its message, or kept when the overwrite question says No, which
  // is still asked, on the progress window.
  void progressWindowListsTheFilesOfARun() {
    for (const char* name : {"a.csv", "c.csv", "d.csv"})
      WriteFile(dataPath(QString("in/") + name), "b\na\n");
    WriteFile(dataPath("in/b.csv"), "x\1\n");
    WriteFile(dataPath("output/d.csv"), "old\n");
    QWidget owner;
    owner.show();
    CGuiHost host(&owner);
    ModalAnswerer answerer;
    answerer.answers = {QMessageBox::No};
    QPointer<CProgressDlg> progress;
    answerer.onWindow = [&](QWidget* window) {
      if (auto* shown = qobject_cast<CProgressDlg*>(window))
        progress = shown;
      return progress == window;
    };
    SortJob job;
    job.m_fileSpec = PathToCore(dataPath("in/*.csv"));
    RunSummary summary = job.Run(host);
    QCOMPARE(summary.written, 2);
    QVERIFY(progress);
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes[0].text,
             "File " + dataPath("output/d.csv") + " exists\nWould you like to overwrite it?");
    QCOMPARE(answerer.boxes[0].parent, progress.data());
    auto* list = Child<QListWidget>(progress, "progressFiles");
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
      listed << list->item(i)->text();
    const QStringList expected{
        dataPath("output/a.csv"), dataPath("in/b.csv") + ": Cannot process binary files",
        dataPath("output/c.csv"), dataPath("output/d.csv") + " exists and was not overwritten"};
    QCOMPARE(listed, expected);
    QVERIFY(list->item(0)->icon().isNull());
    QVERIFY(!list->item(1)->icon().isNull());
    QVERIFY2(Child<QLabel>(progress, "progressCounter")->text().startsWith("File 4 of 4 ("),
             qPrintable(Child<QLabel>(progress, "progressCounter")->text()));
    QCOMPARE(Child<QLabel>(progress, "progressFile")->toolTip(), dataPath("in/d.csv"));
    QCOMPARE(host.writtenFiles(), (QStringList{expected[0], expected[2]}));
    QCOMPARE(host.troubles(), (QStringList{expected[1], expected[3]}));
  }

  // The summary works from the keyboard: its mnemonics reach both lists and the button, which
  // opens the output folder in the file manager; Return closes it. It is centred on its owner.
  void summaryWorksFromTheKeyboard() {
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    QWidget owner;
    owner.setGeometry(40, 60, 900, 700);
    owner.show();
    RunReport report{
        {}, {"/out/a.csv", "/out/b.csv"}, {"/in/c.csv: Cannot process binary files"}, dataPath("out")};
    CRunSummaryDlg summary(report, &owner);
    summary.show();
    QVERIFY(QTest::qWaitForWindowExposed(&summary));
    QCOMPARE(summary.geometry().center(), owner.geometry().center());
    QCOMPARE(Child<QLabel>(&summary, "summaryWrittenLabel")->text(), QString("&Sorted files written: 2"));
    QCOMPARE(Child<QLabel>(&summary, "summaryNotWrittenLabel")->text(), QString("Files &not written: 1"));
    QTest::keyClick(&summary, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QListWidget>(&summary, "summaryNotWritten"));
    QTest::keyClick(&summary, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QListWidget>(&summary, "summaryWritten"));
    QTest::keyClick(&summary, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dataPath("out"))});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!summary.isVisible());
    QCOMPARE(summary.result(), int(QDialog::Accepted));
    QDesktopServices::unsetUrlHandler("file");
  }

  // The wait cursor shows while busy and gives way to the arrow while a message is open.
  void busyCursorAndMessages() {
    CGuiHost host;
    ModalAnswerer answerer;
    host.setBusy(true);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    host.message("note");
    QCOMPARE(answerer.boxes.size(), 1);
    QVERIFY(!answerer.boxes[0].cursorOverridden);
    QCOMPARE(answerer.boxes[0].title, QString("Trellion"));
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    host.setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
  }

  void questionsAndFileErrors() {
    CGuiHost host;
    ModalAnswerer answerer;
    answerer.answers = {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Yes};
    QCOMPARE(host.askYesNoCancel("File x exists\nWould you like to overwrite it?"), Host::Answer::No);
    QCOMPARE(host.askYesNoCancel("q"), Host::Answer::Cancel);
    QCOMPARE(host.askYesNoCancel("q"), Host::Answer::Yes);
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Question);
    host.fileError(FileError("/no/such/file", ENOENT, "open"));
    QCOMPARE(answerer.boxes.size(), 4);
    QCOMPARE(answerer.boxes[3].text,
             QString("An error occurred while accessing /no/such/file.\nNo such file or directory"));
    QCOMPARE(answerer.boxes[3].icon, QMessageBox::Critical);
    QCOMPARE(host.fileErrors(), 1);
  }

  // Every message and question is centred on its window, whatever the length of its text (the box
  // settles its size only as it is shown).
  void messagesAreCentredOnTheirWindow() {
    QWidget owner;
    owner.setGeometry(40, 60, 700, 500);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    ModalAnswerer answerer;
    QList<QPoint> centres;
    answerer.onBox = [&](const ModalAnswerer::Box&) {
      if (QWidget* box = QApplication::activeModalWidget())
        centres << box->frameGeometry().center();
    };
    const QString longName = "/a/rather/long/folder/name/" + QString(60, 'x') + ".csv";
    ShowMessage(&owner, "Sorted file was written to :\n" + longName);
    AskYesNoCancel(&owner, "File " + longName + " exists\nWould you like to overwrite it?");
    AskYesNo(&owner, "short");
    QCOMPARE(centres.size(), 3);
    for (QPoint centre : centres) {
      QPoint off = centre - owner.frameGeometry().center();
      QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
               qPrintable(QString("off by %1, %2").arg(off.x()).arg(off.y())));
    }
  }

  // The pump lets pending events through within its interval, however often it is called.
  void pumpDeliversPendingEvents() {
    CGuiHost host;
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    QElapsedTimer bound;
    bound.start();
    while (!fired && bound.elapsed() < 10000)
      host.pump();
    QVERIFY(fired);
  }
};

QTEST_MAIN(ProgressTest)
#include "progress_test.moc"
