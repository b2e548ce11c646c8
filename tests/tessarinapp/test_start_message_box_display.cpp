// A message box the program shows before any window of its own (at
// start-up), on an X11 display under a window manager (openbox): it takes
// the keyboard focus, so that Return answers it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

#include <string>

#include "platform/win32/display_x11.h"
#include "platform/win32/window_timers.h"
#include "qorltools/runtime/report_hooks.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/window_manager.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

Display* g_x = nullptr;
bool g_focused = false;

// Inside the box's loop: once the box holds the X focus, Return goes there.
void AnswerWithReturn(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = ::GetActiveWindow();
  if (box == nullptr || !::IsWindowVisible(box)) return;
  ::KillTimer(nullptr, id);
  wchar_t title[128] = {};
  ::GetWindowTextW(box, title, 128);
  std::string name;
  for (const wchar_t* c = title; *c != 0; ++c) name.push_back(*c < 0x80 ? char(*c) : '?');
  g_focused = !name.empty() && wintest::PumpUntil([&] { return wintest::XWindowName(g_x, wintest::XFocusedWindow(g_x)) == name; }, 10);
  if (g_focused) {
    wintest::SendXKey(g_x, wintest::XFocusedWindow(g_x), XK_Return);
  } else {
    ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }
}

class StartMessageBoxDisplay : public frontendtest::ScratchProduct {};

}  // namespace

TEST_F(StartMessageBoxDisplay, TheBoxTakesTheFocusAndReturnAnswersIt) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  g_x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(g_x, nullptr);
  g_focused = false;
  ::SetTimer(nullptr, 0, 50, &AnswerWithReturn);
  EXPECT_EQ(xMessageBox(L"The settings could not be read.", MB_OKCANCEL, 0), IDOK);
  EXPECT_TRUE(g_focused);
  wintest::DestroyAll();
  XCloseDisplay(g_x);
}
