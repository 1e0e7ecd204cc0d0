// /C and /F with a display: the job runs with the GUI host and no page, or the wizard takes over.
#include "gui/gui_test_support.h"
#include "wizard/gui_app.h"
#include "wizard/sort_sheet.h"
#include "wizard/start_page.h"
#include "wizard/ui_text.h"

#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QtTest>

using namespace trellion;
using namespace trellion::test;

// Drives RunCommandLineJob with /C and /F requests on a fresh TestFolders per test, and runs the
// real executable once without a display.
class CommandLineTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolders> folders;

  QString dataPath(const QString& name) const { return folders->dataPath(name); }
  std::string path(const QString& name) const { return PathToCore(dataPath(name)); }
  // Writes job.tsc with output <<2>>-<<1>>, a sort on column 1 ascending and case-sensitive, a
  // comma delimiter and one skipped line. It adds a File Name line only when fileName is not
  // empty.
  QString script(const std::string& fileName) {
    std::string text = "[Action]\r\nOutput format=<<2>>-<<1>>\r\n";
    if (!fileName.empty())
      text += "File Name=" + fileName + "\r\n";
    text += "Sort format=1AS;\r\nDelimiter=,\r\nSkip Lines=1\r\n";
    return WriteFile(dataPath("job.tsc"), text);
  }

private Q_SLOTS:
  void init() {
    folders = std::make_unique<TestFolders>();
    WriteFile(dataPath("in/a.csv"), "head\nb,2\na,1\n");
  }
  void cleanup() { folders.reset(); }

  // Each row pairs a script File Name with a /F value, and every row must end up processing
  // in/a.csv. So /F overrides the script's files and fills in when the script has none.
  void aScriptThatLoadsRunsWithoutPages_data() {
    QTest::addColumn<QString>("scriptFileName");
    QTest::addColumn<QString>("fileSpec");
    QTest::newRow("the script's files") << "<data>/in/*.csv"
                                        << "";
    QTest::newRow("/F wins over the script's files") << "<data>/elsewhere/*.txt"
                                                     << "<data>/in/a.csv";
    QTest::newRow("/F when the script has none") << ""
                                                 << "<data>/in/a.csv";
  }
  void aScriptThatLoadsRunsWithoutPages() {
    QFETCH(QString, scriptFileName);
    QFETCH(QString, fileSpec);
    scriptFileName.replace("<data>", folders->data.path());
    fileSpec.replace("<data>", folders->data.path());
    CSortSheet sheet;
    ModalAnswerer answerer;
    int status = -1;
    // The script comes from script() with the row's File Name, and the /F spec comes from the row.
    // In anUnreadableCommandLineIsShownThenTheWizard the fourth field carries a message instead.
    StartRequest request{true, PathToCore(script(PathToCore(scriptFileName))), PathToCore(fileSpec), {}};
    QVERIFY(RunCommandLineJob(sheet, request, status));
    QCOMPARE(status, 0);
    QVERIFY(!sheet.isVisible());
    QCOMPARE(answerer.texts(), QStringList{"Sorted file was written to :\n" + dataPath("output/a.csv")});
    QVERIFY(answerer.boxes[0].parent != &sheet); // the sheet is never shown
    // Skipping "head" and sorting on column 1 gives a,1 then b,2, and <<2>>-<<1>> turns them into
    // 1-a and 2-b.
    QCOMPARE(ReadFile(dataPath("output/a.csv")), std::string("1-a\n2-b\n"));
    // A command-line run must leave no settings file in the test home.
    QVERIFY(!QFile::exists(folders->home.settingsFile()));
    // The GUI host still opens exactly one progress window, though no page is shown.
    QCOMPARE(sheet.m_host.progressWindowsOpened(), 1);
  }

  // The wizard takes over, holding what was loaded: a script that does not load (the user is
  // told), no script, or no file specification at all.
  void theWizardTakesOver_data() {
    QTest::addColumn<QString>("scriptPath");
    QTest::addColumn<QString>("fileSpec");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keptFormat");
    QTest::newRow("missing script") << "<data>/none.tsc"
                                    << "<data>/in/*.csv"
                                    << "The script <data>/none.tsc could not be loaded: cannot be read"
                                    << "";
    QTest::newRow("no script") << ""
                               << "<data>/in/*.csv"
                               << ""
                               << "";
    QTest::newRow("empty specification") << "<script>"
                                         << ""
                                         << ""
                                         << "<<2>>-<<1>>";
  }
  void theWizardTakesOver() {
    QFETCH(QString, scriptPath);
    QFETCH(QString, fileSpec);
    QFETCH(QString, message);
    QFETCH(QString, keptFormat);
    // The marker stands for a script that loads but names no files.
    if (scriptPath == "<script>")
      scriptPath = script("");
    scriptPath.replace("<data>", folders->data.path());
    fileSpec.replace("<data>", folders->data.path());
    message.replace("<data>", folders->data.path());
    CSortSheet sheet;
    ModalAnswerer answerer;
    int status = -1;
    // A false return means the wizard takes over, and what was loaded stays in the sheet's job.
    QVERIFY(!RunCommandLineJob(sheet, StartRequest{true, PathToCore(scriptPath), PathToCore(fileSpec), {}},
                               status));
    // Only the missing-script row shows a box, and its text is checked by prefix.
    QCOMPARE(answerer.boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
      QVERIFY2(answerer.boxes[0].text.startsWith(message), qPrintable(answerer.boxes[0].text));
    QCOMPARE(sheet.job().m_fileSpec, PathToCore(fileSpec));
    // Only the row whose script loaded keeps its output format.
    QCOMPARE(ToQt(sheet.job().m_outputFormat), keptFormat);
    QVERIFY(!QFile::exists(dataPath("output/a.csv")));
    // The wizard then shows the /F value rather than the last processed name.
    QSettings("Brisbel", "Trellion").setValue("Settings/File Processed", "/somewhere/else.txt");
    sheet.show();
    QCOMPARE(sheet.startPage()->findChild<QComboBox*>("fileNameCombo")->currentText(),
             fileSpec.isEmpty() ? QString("/somewhere/else.txt") : fileSpec);
  }

  void nothingMatchingIsReported() {
    CSortSheet sheet;
    ModalAnswerer answerer;
    int status = -1;
    QVERIFY(
        RunCommandLineJob(sheet, StartRequest{true, PathToCore(script("")), path("in/*.zzz"), {}}, status));
    QCOMPARE(status, 2);
    QCOMPARE(answerer.texts(), QStringList{"No files match '" + dataPath("in/*.zzz") + "'."});
  }

  // Without a display the executable keeps to the console: the wizard says why it cannot open, and
  // /C /F runs with the console's messages.
  void withoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("wizard")
        << QStringList{} << 2 << ""
        << "trellion: the wizard needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
    QTest::newRow("switches") << QStringList{"/C<script>", "/F<data>/in/a.csv"} << 0
                              << "Sorted file was written to : <data>/output/a.csv\n"
                              << "";
  }
  void withoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QString scriptPath = script("");
    for (QString* text : {&out, &err})
      text->replace("<data>", folders->data.path());
    for (QString& argument : arguments)
      argument.replace("<script>", scriptPath).replace("<data>", folders->data.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The display variables and the Qt platform override are removed so the child sees no display.
    // HOME and XDG_CONFIG_HOME point into the test home, so a stray settings file would show
    // there.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(name);
    environment.insert("HOME", folders->home.path());
    environment.insert("XDG_CONFIG_HOME", folders->home.path() + "/.config");
    QProcess trellion;
    trellion.setProcessEnvironment(environment);
    trellion.start(TRELLION_EXE, arguments);
    // Waits up to 60 seconds. Standard output must match exactly, standard error only by prefix.
    QVERIFY(trellion.waitForFinished(60000));
    QCOMPARE(trellion.exitCode(), status);
    QCOMPARE(QString::fromUtf8(trellion.readAllStandardOutput()), out);
    QString errors = QString::fromUtf8(trellion.readAllStandardError());
    QVERIFY2(err.isEmpty() ? errors.isEmpty() : errors.startsWith(err), qPrintable(errors));
    QVERIFY(!QFile::exists(folders->home.settingsFile()));
  }

  void anUnreadableCommandLineIsShownThenTheWizard() {
    CSortSheet sheet;
    ModalAnswerer answerer;
    int status = -1;
    // A request with no script or spec but with a message: the message is shown as given, and the
    // false return means the wizard opens.
    QVERIFY(!RunCommandLineJob(sheet, StartRequest{true, "", "", "cannot pass '/Ca b\\'"}, status));
    QCOMPARE(answerer.texts(), QStringList{"cannot pass '/Ca b\\'"});
  }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
