// The optimizer window on the sample scene's file under a window manager
// (openbox), moved away from the screen's corner: the sheets it opens come
// up centred on it, as the X server places their windows: a node's
// Properties, a modeless sheet.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

#include <string>

#include "3dqorl/viewer3d/callback_wnd.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "platform/win32/display_x11.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/optimizer_panes.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_trees.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/window_manager.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// A window's rectangle on the screen as the X server has it.
RECT XRectOf(Display* x, HWND hwnd) {
  const ::Window w = ::Window(GetDisplayWindow(hwnd));
  ::Window root = 0, child = 0;
  int gx = 0, gy = 0, sx = 0, sy = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (w == 0 || !XGetGeometry(x, w, &root, &gx, &gy, &width, &height, &border, &depth) ||
      !XTranslateCoordinates(x, w, root, 0, 0, &sx, &sy, &child))
    return RECT{};
  return RECT{sx, sy, sx + int(width), sy + int(height)};
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Centred on the other within what the window manager's frames add.
bool CentredOn(const RECT& inner, const RECT& outer) {
  const POINT a = CentreOf(inner), b = CentreOf(outer);
  return inner.right > inner.left && std::abs(a.x - b.x) <= 16 && std::abs(a.y - b.y) <= 24;
}

class SheetsOverOwner : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    if (!m_display.open()) GTEST_SKIP() << "no X server";
    m_x = XOpenDisplay(m_display.name().c_str());
    ASSERT_NE(m_x, nullptr);
    m_manager = std::make_unique<testsupport::Openbox>(m_display.name());
    if (!m_manager->running()) GTEST_SKIP() << "openbox is not installed or did not start";
    InitTessarin(0);
    m_sample = m_root + "/sample.3dif";
    ASSERT_TRUE(apptest::WriteSampleFile(m_sample));
    C3DScene* scene = TessarinReadScene(frontendtest::Wide(m_sample));
    ASSERT_NE(scene, nullptr);
    CFileNameSpec file(frontendtest::Wide(m_sample), 0);
    info = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
    ASSERT_NE(info, nullptr);
    info->window->UnlockWindow();  // as the modal loop's start does
    // Away from the corner, smaller than the screen.
    ::ShowWindow(Top(), SW_RESTORE);
    ::SetWindowPos(Top(), nullptr, 300, 160, 1100, 760, SWP_NOZORDER);
    ASSERT_TRUE(wintest::PumpUntil([&] {
      const RECT r = XRectOf(m_x, Top());
      return r.left >= 250 && r.top >= 120 && r.right - r.left >= 1000;
    })) << "the window manager placed the window where it was asked";
  }
  void TearDown() override {
    if (info != nullptr) StopOptimizer(info, nullptr);
    info = nullptr;
    wintest::DestroyAll();
    AfxDeleteTempMap();
    if (m_x != nullptr) {
      CloseTessarin(0);
      m_manager.reset();
      XCloseDisplay(m_x);
    }
    ScratchProduct::TearDown();
  }
  HWND Top() { return info->window->m_hWnd; }
  COptimizerWnd& Window() { return *info->window; }
  // A double click with Alt held on a tree's first item.
  bool AltDoubleClick(CCustomTree& tree) {
    HTREEITEM item = tree.GetRootItem();
    RECT r{};
    if (item == nullptr || !tree.GetItemRect(item, &r, TRUE)) return false;
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(tree.m_hWnd, &at);
    RECT top;
    ::GetWindowRect(Top(), &top);
    if (!wintest::PumpUntil([&] { return GetDisplayedPixel(Top(), at.x - top.left, at.y - top.top) != CLR_INVALID; }))
      return false;
    const ::Window focused = wintest::XFocusedWindow(m_x);
    wintest::SendXKeyEdge(m_x, focused, XK_Alt_L, true);
    if (!wintest::PumpUntil([&] { return (::GetKeyState(VK_MENU) & 0x8000) != 0; })) return false;
    SendDisplayClick(Top(), at.x - top.left, at.y - top.top);
    SendDisplayClick(Top(), at.x - top.left, at.y - top.top);
    m_release = focused;
    return true;
  }
  // Alt is let go once what the double click opens is open: it goes over
  // the test's own connection, which the server may serve first.
  void ReleaseAlt() { wintest::SendXKeyEdge(m_x, m_release, XK_Alt_L, false, Mod1Mask); }

  wintest::VirtualDisplay m_display{"1600x1000x24"};
  Display* m_x = nullptr;
  std::unique_ptr<testsupport::Openbox> m_manager;
  std::string m_sample;
  _TessorInfo* info = nullptr;
  ::Window m_release = 0;
};

}  // namespace

TEST_F(SheetsOverOwner, ANodesPropertiesOpenCentredOnTheWindow) {
  if (!Window().GetScenePane()->IsPaneActive()) Window().ActivatePanel(COptimizerWnd::PANE_SCENE, false);
  wintest::Pump();
  ASSERT_TRUE(AltDoubleClick(*Window().GetScenePane()->GetObjectTree()));
  CNodeInfoSheet* sheet = nullptr;
  const bool opened = wintest::PumpUntil([&] {
    const unsigned int found = Window().FindCallbackWnd(CALLBACK_NODE_INFO_SHEET);
    sheet = found == 0xFFFFFFFFu ? nullptr : dynamic_cast<CNodeInfoSheet*>(Window().GetCallbackWnd(int(found)));
    return sheet != nullptr && sheet->m_hWnd != nullptr && IsMappedOnDisplay(sheet->m_hWnd);
  });
  ReleaseAlt();
  ASSERT_TRUE(opened);
  RECT shown{}, owner{};
  EXPECT_TRUE(wintest::PumpUntil([&] {
    shown = XRectOf(m_x, sheet->m_hWnd);
    owner = XRectOf(m_x, Top());
    return CentredOn(shown, owner);
  })) << "sheet at " << shown.left << "," << shown.top << " " << shown.right - shown.left << "x"
      << shown.bottom - shown.top << ", window at " << owner.left << "," << owner.top << " "
      << owner.right - owner.left << "x" << owner.bottom - owner.top;
  sheet->Close();
  wintest::Pump();
}
