#include "wizard/gui_app.h"

#include <QApplication>
#include <cstdlib>

namespace trellion {

static bool hasValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool DisplayAvailable() {
  return hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
}

int RunWizardApp(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}

} // namespace trellion
