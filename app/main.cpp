// trellion: the command-line executable. The wizard, and /C /F with a display, run in the desktop
// program it hands over to.
#include "app/desktop.h"
#include "app/front_door.h"

int main(int argc, char** argv) {
  trellion::FrontDoor door;
  door.withWindows = [argv](trellion::CommandLineMode) { return trellion::ExecDesktopProgram(argv); };
  return trellion::RunProgram(argc, argv, door);
}
