// A command frame on an X11 display: a real key press runs a command by its
// shortcut, the command's dialog opens, a real Escape closes it and the
// command with it; the view's background is read back from the display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "command_test_support.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode

namespace {

using namespace command_test;

const DialogTemplate& PanelTemplate() {
  static const DialogTemplate dialog = {
      DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE,
      0, 40, 40, 120, 50, L"Zoom options", L"MS Shell Dlg", 8,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 8, 30, 45, 14, IDOK, WC_BUTTON, L"OK"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 64, 30, 45, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  return dialog;
}

// A tool that opens a modeless options dialog.
class ZoomCommand : public TestCommand {
 public:
  ZoomCommand() : TestCommand("INTE", 60, L"Zoom") {
    hasDialog = 1;
    SetOptions(OPT_VALIDATE | OPT_CANCEL | OPT_OPTIONS);
    initAccess = [](CCommandAccess& access) { access.AddKeyAccess('Z', KEY_VIRTUAL); };
  }
  int OnOpenDialog() override {
    log.push_back("dialog");
    auto* dialog = new CCommandDlg(this, 0);
    dialog->m_lpDialogTemplate = &PanelTemplate();
    return dialog->OpenDialog(1, 0);
  }
};

// The program's loop: pre-translation, then dispatch, until done or two
// seconds have passed.
template <typename F>
bool LoopUntil(F done) {
  return command_test::AppPumpUntil(done, 2);
}

// The X window that has the input focus, once it is the one of that title.
::Window FocusNamed(Display* x, const char* title) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  return focus != 0 && focus != PointerRoot && wintest::XWindowName(x, focus) == title ? focus : 0;
}

TEST(CommandFrameDisplay, ARealKeyRunsTheCommandAndItsDialogOpensAndCloses) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  {
    TestFrame frame;
    ZoomCommand zoom;
    Start(frame, {&zoom});
    frame.SetBackgroundColor(RGB(40, 120, 200));
    frame.ViewWindow().Invalidate();
    frame.SetFocus();
    ::Window xFrame = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xFrame = FocusNamed(x, "Commands")) != 0; }));
    SetFocus(frame.ViewWindow().m_hWnd);
    // The view shows its background once painted.
    POINT inView{150, 100};
    frame.ViewWindow().ClientToScreen(&inView);
    RECT frameRect;
    frame.GetWindowRect(&frameRect);
    EXPECT_TRUE(LoopUntil([&] {
      return GetDisplayedPixel(frame.m_hWnd, inView.x - frameRect.left, inView.y - frameRect.top) == RGB(40, 120, 200);
    }));

    wintest::SendXKey(x, xFrame, XK_z);
    HWND dialog = nullptr;
    ASSERT_TRUE(LoopUntil([&] { return (dialog = FindWindowW(nullptr, L"Zoom options")) != nullptr; }));
    EXPECT_EQ(frame.GetCurrentCommand(), &zoom);
    EXPECT_EQ(zoom.GetDialogCount(), 1);
    ::Window xDialog = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xDialog = FocusNamed(x, "Zoom options")) != 0; }));

    wintest::SendXKey(x, xDialog, XK_Escape);
    EXPECT_TRUE(LoopUntil([&] { return FindWindowW(nullptr, L"Zoom options") == nullptr; }));
    EXPECT_EQ(frame.GetCurrentCommand(), nullptr);
    EXPECT_EQ(zoom.GetDialogCount(), 0);
    EXPECT_EQ(std::count(zoom.log.begin(), zoom.log.end(), "cancel"), 1);
  }
  XCloseDisplay(x);
}

}  // namespace
