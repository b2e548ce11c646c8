// The Maya bridge program: one Maya library session for the program's life,
// serving the exchange messages of the scene library until it is closed or
// has been idle for fifteen seconds.
#include "appplugins/maya/bridge_shell.h"

int main(int argc, char** argv) {
  mayabridge::CMayaApp app(argc > 1 ? argv[1] : nullptr);
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
