// The image viewer a material's "Open bitmap" opens, on an X11 display under
// a window manager (openbox), from a sheet centred on its owner with its
// title and tab label: its menu bar shows above its toolbars; closed
// by the manager (its close box, or
// Alt+F4, after which the Alt release goes to the manager), the keyboard
// focus goes back to the material sheet below it, no grab is left, and
// keys typed there work as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "platform/mfc/win_app.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/support/window_manager.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

namespace {

const std::wstring kImage = L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png";

// Where a frame's menu bar, toolbars and view stand in its client area.
struct Layout {
  RECT menu{}, view{};
  std::vector<RECT> toolbars;
};
Layout ChildLayout(HWND frame) {
  Layout out;
  for (HWND c = ::GetWindow(frame, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(c)) continue;
    RECT r;
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[64] = {};
    ::GetClassNameW(c, cls, 64);
    if (std::wstring(cls) == L"ToolbarWindow32") out.toolbars.push_back(r);
    else if (::GetDlgCtrlID(c) == 59398) out.menu = r;  // the menu bar
    else if (::GetDlgCtrlID(c) == int(AFX_IDW_PANE_FIRST)) out.view = r;
  }
  return out;
}

// The dark (text) pixels the display shows over a rectangle of a frame's client area.
int DarkPixelsOf(HWND frame, const RECT& r) {
  POINT origin{0, 0};
  ::ClientToScreen(frame, &origin);
  RECT outer;
  ::GetWindowRect(frame, &outer);
  int dark = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetDisplayedPixel(frame, x + origin.x - outer.left, y + origin.y - outer.top);
      if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
    }
  return dark;
}

HWND g_sheet = nullptr;
bool g_escapeLost = false;
void CancelLostSheet(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (!::IsWindow(g_sheet)) return;
  g_escapeLost = true;
  ::PostMessageW(g_sheet, WM_COMMAND, IDCANCEL, 0);
}

class ViewerCloseDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CMagickParser::InitMagick();
    CMagickParser::RegisterFiles();
  }
  void TearDown() override {
    if (owner.m_hWnd != nullptr) owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  dlgtest::CScriptOwner owner;
};

}  // namespace

TEST_F(ViewerCloseDisplay, ClosedByTheWindowManagerTheViewerGivesTheKeyboardBackToTheSheetBelow) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 700, 600, nullptr, nullptr));
  // The viewer is owned by the main window, which the modal sheet disables.
  CWinApp app;
  app.m_pMainWnd = &owner;
  C3DScene scene;
  C3DMaterial* material = scene.GetMaterials().CreateNewMaterial();
  material->SetName(L"steel");
  material->AddMaterialMap(kImage.c_str(), 100, CMaterialMap::MAP_DIFFUSE, static_cast<CMaterialMap::MapProjection>(1));
  // Each way the manager closes it: the close box, and Alt+F4 with the
  // Alt press seen by the viewer and its release taken by the manager.
  for (const bool altHeld : {false, true}) {
    SCOPED_TRACE(altHeld ? "Alt+F4" : "close box");
    CMaterialInfoSheet sheet(&scene, material->GetMaterialID(), nullptr, &owner);
    ::Window sheetX = 0;
    Layout layout;
    std::string sheetTitle;
    std::wstring tabLabel;
    POINT centreOffset{1000, 1000};
    bool menuInk = false;
    bool sheetFound = false, viewerFocused = false, viewerGone = false, sheetFocused = false, ungrabbed = false;
    owner.steps.push_back([&] {
      // The sheet holds the focus first (the owner is named "owner").
      sheetFound = wintest::PumpUntil(
          [&] {
            sheetX = wintest::XFocusedWindow(x);
            return ::GetActiveWindow() == sheet.m_hWnd && sheetX > PointerRoot && wintest::XWindowName(x, sheetX) != "owner";
          },
          10);
      if (!sheetFound) return;
      sheetTitle = wintest::XWindowName(x, sheetX);
      wchar_t label[64] = {};
      TCITEMW item{TCIF_TEXT, 0, 0, label, 64, -1, 0};
      ::SendDlgItemMessageW(sheet.m_hWnd, AFX_IDC_TAB_CONTROL, TCM_GETITEMW, 0, LPARAM(&item));
      tabLabel = label;
      RECT o, m;
      ::GetWindowRect(owner.m_hWnd, &o);
      ::GetWindowRect(sheet.m_hWnd, &m);
      centreOffset = POINT{(m.left + m.right) / 2 - (o.left + o.right) / 2, (m.top + m.bottom) / 2 - (o.top + o.bottom) / 2};
      CWnd* opened = sheet.GetSettingsPage().OpenBitmap();
      ASSERT_NE(opened, nullptr);
      const HWND viewer = opened->m_hWnd;
      ::Window viewerX = 0;
      viewerFocused = wintest::PumpUntil(
          [&] {
            viewerX = wintest::XFocusedWindow(x);
            return wintest::XWindowName(x, viewerX).find("custom-button-normal") != std::string::npos;
          },
          10);
      if (!viewerFocused) return;
      layout = ChildLayout(viewer);
      menuInk = wintest::PumpUntil([&] { return DarkPixelsOf(viewer, layout.menu) > 10; }, 5);
      if (altHeld) {
        wintest::SendXKeyEdge(x, viewerX, XK_Alt_L, true);
        wintest::PumpUntil([] { return (::GetAsyncKeyState(VK_MENU) & 0x8000) != 0; }, 5);
      }
      testsupport::AskManagerToClose(x, viewerX);
      viewerGone = wintest::PumpUntil([&] { return !::IsWindow(viewer); }, 10);
      sheetFocused = wintest::PumpUntil([&] { return wintest::XFocusedWindow(x) == sheetX; }, 10);
      // Nobody holds the keyboard: another client can take it.
      ungrabbed = XGrabKeyboard(x, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
      XUngrabKeyboard(x, CurrentTime);
      XFlush(x);
      // Escape typed where the focus is cancels the sheet.
      wintest::SendXKey(x, wintest::XFocusedWindow(x), XK_Escape);
      // The sheet's own loop takes it; should the key be lost, the sheet is
      // cancelled after a while all the same.
      g_sheet = sheet.m_hWnd;
      g_escapeLost = false;
      ::SetTimer(nullptr, 0, 10000, &CancelLostSheet);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(sheetFound);
    // It has its title and its tab's label.
    EXPECT_EQ(sheetTitle, "Material information");
    EXPECT_FALSE(tabLabel.empty());
    // The sheet opened centred on its owner.
    EXPECT_LE(std::abs(centreOffset.x), 2);
    EXPECT_LE(std::abs(centreOffset.y), 2);
    EXPECT_TRUE(viewerFocused);
    // Its menu bar shows above the toolbars, which stand side by side, and the view under them.
    EXPECT_TRUE(menuInk);
    ASSERT_EQ(layout.toolbars.size(), 3u);
    for (size_t i = 0; i < layout.toolbars.size(); ++i) {
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &layout.toolbars[i], &layout.menu)) << i;
      EXPECT_FALSE(IntersectRect(&overlap, &layout.toolbars[i], &layout.view)) << i;
      for (size_t j = i + 1; j < layout.toolbars.size(); ++j)
        EXPECT_FALSE(IntersectRect(&overlap, &layout.toolbars[i], &layout.toolbars[j])) << i << " " << j;
    }
    EXPECT_TRUE(viewerGone);
    EXPECT_TRUE(sheetFocused);
    EXPECT_TRUE(ungrabbed);
    EXPECT_FALSE(g_escapeLost);
  }
  app.m_pMainWnd = nullptr;
  owner.DestroyWindow();
  XCloseDisplay(x);
}
