// The program asks for the Maya bridge when the one of its settings is
// missing: the open dialog it shows is titled with what to choose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "3dqorl/scene/host_scene_io.h"
#include "3dqorl/scene/scene.h"
#include "tessarinapp/main_dialog.h"
#include "tessarinapp/tessarin_app.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarinapp/private_home_support.h"

namespace fs = std::filesystem;

namespace {

// The caption of the first dialog the program showed; each is cancelled
// as soon as it is the active window.
std::wstring g_caption;
void CancelTheDialog(HWND, UINT, UINT_PTR, DWORD) {
  HWND active = ::GetActiveWindow();
  if (active == nullptr || !::IsWindowVisible(active)) return;
  wchar_t text[256] = {};
  ::GetWindowTextW(active, text, 256);
  if (g_caption.empty()) g_caption = text;
  ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
}

TEST(BridgeChooser, TheOpenDialogForTheBridgeSaysWhatToChoose) {
  if (!fs::exists(apptest::kTessarinApp)) GTEST_SKIP() << "the program is not built";
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  apptest::PrivateHome home;
  ASSERT_TRUE(home.Made());
  // The user's bridge is one that is not there.
  testsupport::RunProgram(apptest::kTessarinApp, {"-conf-maya", (home.Root() / "gone" / "Maya2Kelvane").string()});
  const fs::path scene = home.Root() / "x.ma";
  std::ofstream(scene) << "//Maya ASCII 2020 scene\n";
  CTessarinApp app;
  app.StartUp();
  g_caption.clear();
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CancelTheDialog);
  C3DScene* read = TessarinReadScene(frontendtest::Wide(scene.string()));
  ::KillTimer(nullptr, timer);
  EXPECT_EQ(read, nullptr);
  if (read != nullptr) DeleteMe(read);
  EXPECT_EQ(g_caption, L"Select the plugin Maya2Kelvane[_Maya Version][_x64].exe");
  CMayaIo::SetMayAskForBridge(true);
  wintest::DestroyAll();
  app.ShutDown();
}

}  // namespace
