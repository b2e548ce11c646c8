// The Maya bridge program: one Maya library session for the program's life,
// serving the exchange messages of the scene library until it is closed or
// has been idle for fifteen seconds.
#include <cstdio>
#include <cstring>

#include "3dqorl/scene/library_startup.h"
#include "appplugins/maya/bridge_shell.h"
#include "appplugins/maya/maya_converter.h"
#include "appplugins/maya/maya_writer.h"
#include "bitmapqorl/bitmaps/bitmap_library.h"
#include "platform/mayaapi/maya_api.h"
#include "qorltools/services/app_services.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/io_plugins.h"

namespace {

constexpr unsigned kLibraryFlags = 255;
// The 3D library registers its I/O plug-ins but no command names.
constexpr unsigned k3DLibraryFlags = 253;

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
  InitQorlTools(kLibraryFlags);
  if (argc > 1) mayabridge::ApplyFolderArgument(argv[1]);
  InitBitmapQorl(kLibraryFlags);
  FilterPlugins(FCC("WAVF"));
  Init3DQorl(k3DLibraryFlags);
  bool mayaReady = false;
  if (!mayabridge::AnotherBridgeRuns() && MLibrary::initialize("kelvane", false)) {
    mayaReady = true;
    mayabridge::MayaExchange exchange(ReadMayaFileAsScene, [](const CXTString<wchar_t>& path, C3DScene* scene) {
      return bool(mayabridge::SaveSceneAsMayaFile(path, scene));
    });
    mayabridge::BridgeWindow window;
    window.SetExchange(&exchange);
    mayabridge::SetCrashExchange(&exchange);
    std::string error;
    if (window.Create(&error)) {
      CrashInstall(mayabridge::BridgeCrashCallback, nullptr, nullptr, 257);
      window.Run();
      CrashUninstall();
    } else {
      std::fprintf(stderr, "Maya2Kelvane: %s\n", error.c_str());
    }
    mayabridge::SetCrashExchange(nullptr);
  }
  Close3DQorl(k3DLibraryFlags);
  CloseBitmapQorl(kLibraryFlags);
  CloseQorlTools(kLibraryFlags);
  if (mayaReady) MLibrary::cleanup(0, false);
  return 0;
}
