// The Maya parser of the scene layer with no path service installed: the
// bridge starts from the path the 3D preferences of the viewer layer hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/preferences_3d.h"
#include "qorltools/services/app_paths.h"
#include "tests/support/scoped_variable.h"

namespace fs = std::filesystem;

TEST(HostBridgePreferences, TheBridgeStartsFromThePathInThePreferences) {
  const fs::path dir = fs::temp_directory_path() / ("host_bridge_preferences_" + std::to_string(getpid()));
  fs::create_directories(dir / "prefs");
  const CXTString<wchar_t> product = GetInternalProductName();
  const testsupport::ScopedVariable runtimeDir("XDG_RUNTIME_DIR", dir.string());
  const fs::path log = dir / "bridge.log";
  setenv("FAKE_BRIDGE_LOG", log.c_str(), 1);
  unsetenv("FAKE_BRIDGE_MODE");
  SetUserPreferencesPath(CXTString<wchar_t>((dir / "prefs/").c_str()));
  SetHostBridgeServices(CHostBridgeServices());
  C3DPreferences* preferences = C3DPreferences::Get3DPreferences();
  preferences->SetMayaPath(CXTString<wchar_t>(TESSARIN_FAKE_BRIDGE), true, false);
  {
    C3DIo io(CMayaIo::kFileClass, FILE_PARSER_SILENT, nullptr);
    CMayaIo parser(io);
    CSceneImportOptions import(0x1000000);
    C3DScene* scene = parser.Read(CXTString<wchar_t>((dir / "a.ma").c_str()), import);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    EXPECT_NE(scene, nullptr) << text.str();
    DeleteMe(scene);
    parser.SetScene(nullptr);
    EXPECT_EQ(text.str().find("args "), 0u);
  }
  CloseMayaBridge();
  preferences->SetMayaPath(CXTString<wchar_t>(), true, true);
  unsetenv("FAKE_BRIDGE_LOG");
  // The preference folders are found again: later tests and the end of the
  // process must not write into the removed folder (and make it anew).
  SetInternalProductName(product, true);
  fs::remove_all(dir);
}
