// The optimizer window of the program on a small screen and a large one,
// maximised under a window manager: the Optimization pane shows all of its
// sheet's width beside the scroll bar it needs, the bar's arrow, pressed
// on the display, scrolls the sheet, and the status bar shows every line
// of its help.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef DestroyAll

#include <string>

#include "3dqorl/viewer3d/render_status_bar.h"
#include "bitmapqorl/commands/command_status_bar.h"
#include "platform/win32/display_x11.h"
#include "qorltools/framework/drawing_helpers.h"
#include "platform/win32/scroll_bars.h"
#include "samples/sample_scene.h"
#include "tessarinapp/tessarin_app.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/tessarinapp/sample_file_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/window_manager.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/modal_loop_support.h"

namespace {

class OptimizerSmallWindow : public frontendtest::ScratchProduct {};

// A screen point in the coordinates of the X window that shows top.
POINT OnDisplayWindow(Display* x, HWND top, POINT screen) {
  int wx = 0, wy = 0;
  ::Window child = 0;
  XTranslateCoordinates(x, DefaultRootWindow(x), GetDisplayWindow(top), screen.x, screen.y, &wx, &wy, &child);
  return POINT{wx, wy};
}

}  // namespace

TEST_F(OptimizerSmallWindow, ThePaneShowsAllOfItsSheetBesideItsScrollBar) {
  for (const char* screen : {"1024x700x24", "1600x1000x24"}) {
    SCOPED_TRACE(screen);
    const bool small = std::string(screen).rfind("1024", 0) == 0;
    wintest::VirtualDisplay display(screen);
    if (!display.open()) GTEST_SKIP() << "no X server";
    testsupport::Openbox openbox(display.name());
    if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    CTessarinApp app;
    app.StartUp();
    {
      _TessorInfo* info = apptest::OpenSampleSession(m_root);
      ASSERT_NE(info, nullptr);
      const HWND top = info->window->m_hWnd;
      const HWND sheet = info->sheet->m_hWnd;
      const HWND pane = ::GetParent(sheet);
      RECT frame{}, inside{}, sheetRect{};
      const auto shown = [&] {
        ::GetWindowRect(top, &frame);
        ::GetClientRect(pane, &inside);
        ::MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&inside), 2);
        ::GetWindowRect(sheet, &sheetRect);
        return ::IsZoomed(top) && GetDisplayWindow(top) != 0 &&
               GetDisplayedPixel(top, (inside.left + inside.right) / 2 - frame.left, inside.top + 10 - frame.top) !=
                   CLR_INVALID;
      };
      ASSERT_TRUE(frontendtest::LoopUntil(top, shown));
      frontendtest::LoopUntil(top, [] { return false; }, 1);
      shown();
      // The status bar shows every line of its help, wrapped at its width.
      CCommandStatusBar* bar = info->window->GetStatusBarControl();
      ASSERT_NE(bar, nullptr);
      const int help = bar->CommandToIndex(STATUSBAR_COMMAND_PANE);
      ASSERT_GE(help, 0);
      ASSERT_TRUE(frontendtest::LoopUntil(top, [&] { return bar->GetPaneText(help).Find(L'\n') >= 0; }));
      frontendtest::LoopUntil(top, [] { return false; }, 1);
      {
        const CRect text = bar->GetPaneRect(help);
        CClientDC dc(bar);
        const int needed =
            DrawEnhancedText(&dc, bar->GetPaneText(help), 0, 0, text.Width() - 5, -1, ETEXT_MULTILINE | ETEXT_MEASURE, nullptr).cy;
        EXPECT_GE(text.Height(), needed) << frontendtest::Narrow(bar->GetPaneText(help));
        RECT b, client;
        ::GetWindowRect(bar->m_hWnd, &b);
        ::GetClientRect(top, &client);
        ::MapWindowPoints(top, nullptr, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_EQ(b.bottom, client.bottom) << "the bar stands at the bottom of the window";
        EXPECT_LE(b.top, inside.bottom) << "and the pane ends above it";
      }
      const bool scrolls = (::GetWindowLongPtrW(pane, GWL_STYLE) & WS_VSCROLL) != 0;
      EXPECT_EQ(scrolls, small);
      // The sheet's whole width is in the pane's client area.
      EXPECT_GE(sheetRect.left, inside.left);
      EXPECT_LE(sheetRect.right, inside.right) << "sheet " << sheetRect.left << "-" << sheetRect.right << ", pane client "
                                               << inside.left << "-" << inside.right;
      // The sheet's face reaches its right edge; nothing else shows there.
      const COLORREF face = GetDisplayedPixel(top, sheetRect.right - 2 - frame.left, inside.top + 3 - frame.top);
      EXPECT_EQ(face, ::GetSysColor(COLOR_3DFACE));
      if (!scrolls) {
        StopOptimizer(info, nullptr);
        wintest::DestroyAll();
        app.ShutDown();
        XCloseDisplay(x);
        continue;
      }
      // Every column of the bar is drawn: its track, above the down arrow
      // and below the thumb at the top.
      const int trackY = inside.bottom - GetSystemMetrics(SM_CXVSCROLL) - 4 - frame.top;
      for (int column = inside.right; column < inside.right + GetSystemMetrics(SM_CXVSCROLL) - 2; ++column)
        EXPECT_EQ(GetDisplayedPixel(top, column - frame.left, trackY), ::GetSysColor(COLOR_SCROLLBAR)) << column;
      // A press on the bar's down arrow moves the sheet up.
      const int before = sheetRect.top;
      const POINT arrow = OnDisplayWindow(
          x, top, POINT{inside.right + GetSystemMetrics(SM_CXVSCROLL) / 2, inside.bottom - GetSystemMetrics(SM_CXVSCROLL) / 2});
      wintest::SendXPointer(x, GetDisplayWindow(top), arrow.x, arrow.y, ButtonPress, Button1);
      wintest::SendXPointer(x, GetDisplayWindow(top), arrow.x, arrow.y, ButtonRelease, Button1, Button1Mask);
      EXPECT_TRUE(frontendtest::LoopUntil(top, [&] {
        ::GetWindowRect(sheet, &sheetRect);
        return sheetRect.top < before;
      })) << "the sheet stays at " << sheetRect.top;
      EXPECT_GT(::GetScrollPos(pane, SB_VERT), 0);
      StopOptimizer(info, nullptr);
    }
    wintest::DestroyAll();
    app.ShutDown();
    XCloseDisplay(x);
  }
}
