// A dialog of the dialog layer on an X11 display: opened from a registered
// template, typed into with real X key events, closed with OK, its values
// read back from the bag.
#include <gtest/gtest.h>

#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "qorltools/framework/separator_ctrl.h"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace {

using namespace dlgtest;

constexpr UINT kOptionsId = 7301;
char g_testModule;

// What the user did and saw, from the timer that plays them.
struct Play {
  Display* x = nullptr;
  HWND dialog = nullptr;
  int ticks = 0, shownAt = 0;
  bool typed = false;
  int separatorInk = 0;  // dark pixels of the separator's title row
};
Play* g_play = nullptr;


bool Dark(COLORREF c) { return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

void PlayTheUser(HWND, UINT, UINT_PTR id, DWORD) {
  Play& play = *g_play;
  if (++play.ticks > 300) {
    // The keys never arrived: the test fails rather than waits.
    KillTimer(nullptr, id);
    if (play.dialog != nullptr) PostMessageW(play.dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (play.typed) return;
  HWND dialog = FindWindowW(nullptr, L"Options");
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(play.x, &focus, &revert);
  if (dialog == nullptr || focus == 0 || wintest::XWindowName(play.x, focus) != "Options") return;
  // A few ticks for the first paint to reach the display.
  if (play.dialog == nullptr) play.shownAt = play.ticks;
  play.dialog = dialog;
  if (play.ticks < play.shownAt + 5) return;
  // The separator's title row as the display shows it.
  RECT group, frame;
  GetWindowRect(GetDlgItem(dialog, kGroup), &group);
  GetWindowRect(dialog, &frame);
  for (int y = group.top; y < group.top + 20; ++y)
    for (int x = group.left; x < group.left + 14; ++x)
      play.separatorInk += Dark(GetDisplayedPixel(dialog, x - frame.left, y - frame.top));
  // The count field has the focus with its text selected: the keys replace it.
  for (KeySym k : {XK_4, XK_2, XK_Return, XK_Return}) wintest::SendXKey(play.x, focus, k);
  play.typed = true;
}

TEST(DialogLayerDisplay, TypedValuesAreStoredInTheBagWhenOkCloses) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  ResourceSet resources{kEnglishUs, {}, {}, {}, {{kOptionsId, &OptionsTemplate()}}, {}};
  RegisterResources(&g_testModule, &resources);
  const HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(&g_testModule);

  CCustomData bag;
  bag.SetInt(kKeyCount, 10);
  Play play;
  play.x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(play.x, nullptr);
  g_play = &play;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &PlayTheUser);
  COptionsDlg dlg(&bag, nullptr, kOptionsId);
  const INT_PTR result = dlg.DoModal();
  KillTimer(nullptr, timer);
  g_play = nullptr;
  XCloseDisplay(play.x);
  AfxSetResourceHandle(previous);
  UnregisterResources(&g_testModule);

  EXPECT_TRUE(play.typed);
  EXPECT_EQ(result, IDOK);
  int count = 0, x = 0, y = 0;
  EXPECT_TRUE(bag.GetInt(kKeyCount, count, 0));
  EXPECT_EQ(count, 42);
  EXPECT_TRUE(bag.GetInt(qorl::FourCC("DGXP"), x, 0));
  EXPECT_TRUE(bag.GetInt(qorl::FourCC("DGYP"), y, 0));
  EXPECT_GT(play.separatorInk, 0) << "the group box shows as a title with a line on its left";
  wintest::DestroyAll();
}

}  // namespace
