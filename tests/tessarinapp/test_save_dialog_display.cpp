// The save dialog the optimizer window opens, on an X11 display, driven by
// real X events in its name field: a click puts the caret where it was
// made, Shift+End selects from there, Ctrl+A selects all, the selection is
// drawn in the highlight colour, and a name typed over the selection is
// the only name left; sized larger, the dialog gives the room to its list.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

#include <string>

#include "platform/mfc/file_dialog.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/window_timers.h"
#include "qorltools/controls/file_dialogs.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

struct Seen {
  Display* x = nullptr;
  bool found = false;
  DWORD caretAfterClick = 0, textLength = 0;
  DWORD shiftEndFrom = 0, shiftEndTo = 0;
  DWORD allFrom = 1, allTo = 0;
  bool highlightShown = false;
  std::wstring typed;
  bool resized = false;
} g_seen;

// A key pressed with a modifier held, as the keyboard sends it.
void Chord(Display* x, KeySym modifier, KeySym key) {
  wintest::SendXKeyEdge(x, wintest::XFocusedWindow(x), modifier, true);
  wintest::SendXKey(x, wintest::XFocusedWindow(x), key);
  wintest::SendXKeyEdge(x, wintest::XFocusedWindow(x), modifier, false);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  return text;
}

void Selection(HWND edit, DWORD& from, DWORD& to) {
  ::SendMessageW(edit, EM_GETSEL, WPARAM(&from), LPARAM(&to));
}

// Inside the dialog's modal loop: the name field driven, then the dialog cancelled.
void DriveTheNameField(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = ::GetActiveWindow();
  HWND edit = dialog != nullptr ? ::GetDlgItem(dialog, IDC_FILE_NAME) : nullptr;
  if (edit == nullptr) return;
  ::KillTimer(nullptr, id);
  Display* x = g_seen.x;
  RECT top, r;
  ::GetWindowRect(dialog, &top);
  ::GetWindowRect(edit, &r);
  const POINT middle{(r.left + r.right) / 2 - top.left, (r.top + r.bottom) / 2 - top.top};
  g_seen.found = wintest::PumpUntil([&] { return GetDisplayedPixel(dialog, middle.x, middle.y) != CLR_INVALID; }, 10) &&
                 wintest::PumpUntil([&] { return ::GetForegroundWindow() == dialog && wintest::XFocusedWindow(x) > PointerRoot; }, 10);
  if (g_seen.found) {
    g_seen.textLength = DWORD(TextOf(edit).size());
    // A click a few characters into the name.
    DWORD from = 0, to = 0;
    SendDisplayClick(dialog, r.left - top.left + 20, middle.y);
    wintest::PumpUntil([&] {
      Selection(edit, from, to);
      return from == to && from > 0;
    }, 5);
    g_seen.caretAfterClick = from;
    Chord(x, XK_Shift_L, XK_End);
    wintest::PumpUntil([&] {
      Selection(edit, g_seen.shiftEndFrom, g_seen.shiftEndTo);
      return g_seen.shiftEndTo == g_seen.textLength;
    }, 5);
    Chord(x, XK_Control_L, XK_a);
    wintest::PumpUntil([&] {
      Selection(edit, g_seen.allFrom, g_seen.allTo);
      return g_seen.allFrom == 0 && g_seen.allTo == g_seen.textLength;
    }, 5);
    // The selected name shows on the highlight colour.
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    g_seen.highlightShown = wintest::PumpUntil([&] {
      int hits = 0;
      for (int px = r.left + 3; px < r.left + 40; ++px)
        hits += GetDisplayedPixel(dialog, px - top.left, middle.y) == highlight ? 1 : 0;
      return hits > 5;
    }, 5);
    for (KeySym k : {XK_s, XK_a, XK_v, XK_e, XK_d, XK_5, XK_0}) wintest::SendXKey(x, wintest::XFocusedWindow(x), k);
    wintest::PumpUntil([&] { return TextOf(edit).size() == 7; }, 5);
    g_seen.typed = TextOf(edit);
    // The dialog sized larger by the X server: the list takes the room,
    // the buttons follow the corner.
    HWND list = ::GetDlgItem(dialog, IDC_FILE_LIST), cancel = ::GetDlgItem(dialog, IDCANCEL);
    RECT l0, c0;
    ::GetWindowRect(list, &l0);
    ::GetWindowRect(cancel, &c0);
    XWindowAttributes a{};
    const ::Window xDialog = wintest::XFocusedWindow(x);
    XGetWindowAttributes(x, xDialog, &a);
    XResizeWindow(x, xDialog, unsigned(a.width + 200), unsigned(a.height + 150));
    XFlush(x);
    g_seen.resized = wintest::PumpUntil([&] {
      RECT l, c;
      ::GetWindowRect(list, &l);
      ::GetWindowRect(cancel, &c);
      return l.right - l.left == l0.right - l0.left + 200 && l.bottom - l.top == l0.bottom - l0.top + 150 &&
             c.left - c0.left == 200 && c.top - c0.top == 150;
    }, 5);
  }
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

class SaveDialogDisplay : public frontendtest::ScratchProduct {};

}  // namespace

TEST_F(SaveDialogDisplay, ANameTypedOverTheSelectedNameIsTheOnlyNameLeft) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  g_seen = Seen{};
  g_seen.x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(g_seen.x, nullptr);
  CFileNameSpec name(frontendtest::Wide(m_root + "/sample.mr"), 0);
  ::SetTimer(nullptr, 0, 50, &DriveTheNameField);
  EXPECT_FALSE(fileSaveFile(nullptr, name, 0, 0, false));  // cancelled
  ASSERT_TRUE(g_seen.found) << "the save dialog was shown with its name field focused";
  EXPECT_GT(g_seen.textLength, 4u);  // the proposed name
  EXPECT_GT(g_seen.caretAfterClick, 0u);
  EXPECT_LT(g_seen.caretAfterClick, g_seen.textLength);
  EXPECT_EQ(g_seen.shiftEndFrom, g_seen.caretAfterClick);
  EXPECT_EQ(g_seen.shiftEndTo, g_seen.textLength);
  EXPECT_EQ(g_seen.allFrom, 0u);
  EXPECT_EQ(g_seen.allTo, g_seen.textLength);
  EXPECT_TRUE(g_seen.highlightShown);
  EXPECT_EQ(g_seen.typed, L"saved50");
  EXPECT_TRUE(g_seen.resized);
  wintest::DestroyAll();
  AfxDeleteTempMap();
  XCloseDisplay(g_seen.x);
}
