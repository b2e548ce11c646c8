// The render preference sheet on a private X server, clicked through the X
// server as a user clicks: the page is drawn, a click of the X server
// toggles "Double-sided display", another on OK applies it.
#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/render_sheet.h"
#include "platform/win32/display_x11.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

namespace fs = std::filesystem;

class DisplayFrame : public C3DFrameViewer {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE && !steps.empty()) {
      // A step that returns false waits for the next idle moment.
      if (steps.front()()) steps.pop_front();
      return 0;
    }
    return C3DFrameViewer::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override {}
  std::deque<std::function<bool()>> steps;
};

using wintest::CentreIn;

}  // namespace

TEST(RenderSheetDisplay, ClickedThroughTheXServer) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  command_test::UseTestPreferences();
  const fs::path dir = fs::temp_directory_path() / ("rendersheet_x_" + std::to_string(getpid()));
  fs::create_directories(dir);
  CApplicationProfile profile;
  profile.SetProfileFile(CXTString<wchar_t>((dir / "profile.ini").c_str()));
  SetApplicationProfile(&profile);
  {
    DisplayFrame frame;
    frame.SetViewClass(nullptr);
    frame.Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    C3DView view;
    frame.SetViewer(&view);
    const unsigned long long before = view.GetViewSettings().viewFlags;
    CRenderSheet sheet(&frame, &view);
    bool drawn = false, checked = false;
    // The steps run each time the sheet's loop is idle, as often as a busy
    // machine lets it: the wait is bounded by time, not by a count of steps.
    const auto start = std::chrono::steady_clock::now();
    auto give_up = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(60); };
    // Wait until the X server shows the page, then click the check box.
    frame.steps.push_back([&] {
      HWND box = ::GetDlgItem(sheet.GetGeneralPage().m_hWnd, 9103);
      const POINT at = CentreIn(sheet.m_hWnd, box);
      if (GetDisplayedPixel(sheet.m_hWnd, at.x, at.y) == CLR_INVALID && !give_up()) return false;
      drawn = GetDisplayedPixel(sheet.m_hWnd, at.x, at.y) != CLR_INVALID;
      RECT r{};
      ::GetWindowRect(box, &r);
      RECT outer{};
      ::GetWindowRect(sheet.m_hWnd, &outer);
      // The box itself sits at the left of the control.
      SendDisplayClick(sheet.m_hWnd, r.left + 6 - outer.left, (r.top + r.bottom) / 2 - outer.top);
      return true;
    });
    const bool wasChecked = (before & GLVIEW_CULL_BACKFACES) == 0;
    frame.steps.push_back([&] {
      checked = ::IsDlgButtonChecked(sheet.GetGeneralPage().m_hWnd, 9103) == BST_CHECKED;
      if (checked == wasChecked && !give_up()) return false;
      const POINT ok = CentreIn(sheet.m_hWnd, ::GetDlgItem(sheet.m_hWnd, IDOK));
      SendDisplayClick(sheet.m_hWnd, ok.x, ok.y);
      return true;
    });
    // Nothing else may stop the sheet: a stuck click ends it.
    frame.steps.push_back([&] {
      if (!give_up()) return false;
      ::PostMessageW(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
      return true;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(sheet.DoModal(), IDOK);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(drawn);
    EXPECT_NE(checked, wasChecked);
    unsigned long long stored = 0;
    GetProfileLongUInt(L"Render", L"viewmode", stored, 0);
    EXPECT_EQ((stored & GLVIEW_CULL_BACKFACES) != 0, wasChecked);
    EXPECT_EQ((view.GetViewSettings().viewFlags & GLVIEW_CULL_BACKFACES) != 0, wasChecked);
    frame.SetViewer(nullptr);
    frame.DestroyWindow();
  }
  SetApplicationProfile(nullptr);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}
