#include "wizard/gui_app.h"

#include "base/exit_status.h"
#include "res/strings.h"
#include "wizard/qt_translations.h"
#include "wizard/sort_sheet.h"
#include "wizard/ui_text.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>

namespace trellion {

bool RunCommandLineJob(CSortSheet& sheet, const StartRequest& request, int& status) {
  if (!request.error.empty()) {
    ShowMessage(nullptr, ToQt(request.error), QMessageBox::Warning);
    return false;
  }
  // Shown by the wizard should the script not load.
  if (!request.fileSpec.empty())
    sheet.m_fileSpec = request.fileSpec;
  // Blanks between the switch and its value ("/C /path/job.tsc" given as one argument) are not
  // part of the path, as the masks of /F ignore them.
  std::string scriptPath = request.scriptPath;
  scriptPath.erase(0, scriptPath.find_first_not_of(" \t"));
  if (scriptPath.empty())
    return false;
  ScriptLoadResult loaded = sheet.LoadScript(scriptPath);
  if (!loaded.ok()) {
    ShowMessage(nullptr, Text(IDS_SCRIPT_NOT_LOADED).replace("%s", ToQt(scriptPath)) + ToQt(loaded.message()),
                QMessageBox::Warning);
    return false;
  }
  // /F, when given, wins over the script's "File Name", as FILES do over --script.
  if (!request.fileSpec.empty()) {
    sheet.m_fileSpec = request.fileSpec;
    sheet.m_fileSet.clear();
  }
  if (sheet.m_fileSpec.empty())
    return false;
  status = sheet.RunJob() ? sheet.exitStatus() : kExitUsage;
  return true;
}

int RunWizardApp(int argc, char** argv, const StartRequest& request) {
  QApplication app(argc, argv);
  // Watched by the main thread's event loop (the run pumps it too), so that a signal is handled
  // between two steps of the work on this thread, which alone creates and renames files.
  std::unique_ptr<QSocketNotifier> signalWatch;
  if (request.signalDescriptor >= 0 && request.signalPending) {
    signalWatch = std::make_unique<QSocketNotifier>(request.signalDescriptor, QSocketNotifier::Read);
    QObject::connect(
        signalWatch.get(), &QSocketNotifier::activated,
        [descriptor = request.signalDescriptor, pending = request.signalPending] { pending(descriptor); });
  }
  // The program's loop is the wizard's (or none, for a command-line run): closing the progress
  // window or a message box must not end anything.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtTranslations(app);
  QGuiApplication::setDesktopFileName("example.trellion.Trellion");
  QApplication::setWindowIcon(AppIcon());
  QApplication::setApplicationName(Text(IDS_APP_NAME));
  CSortSheet sheet;
  sheet.m_runThreads = request.threads;
  int status = 0;
  if (request.commandLine && RunCommandLineJob(sheet, request, status))
    return status;
  if (sheet.exec() == QDialog::Accepted)
    return sheet.exitStatus();
  return kExitWritten;
}

} // namespace trellion
