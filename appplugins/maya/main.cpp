// The Maya bridge program: one Maya library session for the program's life,
// serving the exchange messages of the scene library until it is closed or
// has been idle for fifteen seconds.
#include <cstdio>
#include <cstring>

#include "appplugins/maya/bridge_shell.h"

namespace {

void PrintUsage(FILE* to) {
  std::fprintf(to,
               "usage: Maya2Kelvane [APPLICATION_FOLDER]\n"
               "The Maya bridge: it reads and writes Maya files for TessarinApp, which starts it when a Maya file\n"
               "is read or written (tell TessarinApp where it is with: TessarinApp -conf-maya PATH). Started\n"
               "without options it serves until it is closed or has been idle for fifteen seconds; the\n"
               "application folder is the one of the program it serves.\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The bridge takes no options: one asks how it is used.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    const bool help = std::strcmp(argv[i], "-help") == 0 || std::strcmp(argv[i], "--help") == 0 ||
                      std::strcmp(argv[i], "-h") == 0;
    if (!help) std::fprintf(stderr, "Maya2Kelvane: unknown option %s\n", argv[i]);
    PrintUsage(help ? stdout : stderr);
    return 2;
  }
  mayabridge::CMayaApp app(argc > 1 ? argv[1] : nullptr);
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
