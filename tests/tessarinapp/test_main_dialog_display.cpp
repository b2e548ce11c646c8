// The main dialog on an X11 display: the window manager learns the process
// that owns it (_NET_WM_PID, with the machine) and the program's icon
// (_NET_WM_ICON), its picture and its large buttons' pictures are drawn;
// Alt with a button's access key presses it, and the focused large button
// shows its focus mark.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef DestroyAll

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win32/display_x11.h"
#include "platform/win32/window_timers.h"
#include "qorltools/controls/file_dialogs.h"
#include "tessarinapp/app_resources.h"
#include "tessarinapp/main_dialog.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/screen_picture.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace {

// A property's 32-bit items (longs, as Xlib gives them) and its type.
std::vector<long> Longs(Display* x, ::Window w, const char* name, Atom* type) {
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1 << 16, False, AnyPropertyType, type, &format, &count,
                         &rest, &data) == Success &&
      data != nullptr && format == 32)
    out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data != nullptr) XFree(data);
  return out;
}

::Window Named(Display* x, const char* title) {
  ::Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i)
    if (wintest::XWindowName(x, children[i]) == title) found = children[i];
  if (children != nullptr) XFree(children);
  return found;
}

bool g_openAsked = false;
bool AskedToOpen(bool, CFileNameSpec&, unsigned int, unsigned int, void*) {
  g_openAsked = true;
  return false;  // cancelled
}

// Inside the batch sheet's loop: the sheet is cancelled.
HWND g_mainDialog = nullptr;
bool g_sheetShown = false;
void CancelTheSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = ::GetActiveWindow();
  if (active == nullptr || active == g_mainDialog) return;
  ::KillTimer(nullptr, id);
  g_sheetShown = true;
  ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
}

// The displayed pixels along the top edge of a control's focus mark.
std::vector<COLORREF> MarkLine(HWND dialog, HWND control) {
  RECT top, r;
  ::GetWindowRect(dialog, &top);
  ::GetWindowRect(control, &r);
  std::vector<COLORREF> line;
  for (int x = r.left + 6; x < r.right - 6; ++x) line.push_back(GetDisplayedPixel(dialog, x - top.left, r.top + 4 - top.top));
  return line;
}

class MainDialogDisplay : public frontendtest::ScratchProduct {};

}  // namespace

TEST_F(MainDialogDisplay, TheManagerLearnsTheProcessAndTheProgramIconAndThePictureIsDrawn) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  {
    CTessarinDlg dialog;
    ASSERT_TRUE(dialog.Create());
    ::Window window = 0;
    ASSERT_TRUE(wintest::PumpUntil([&] { return (window = Named(x, "Tessarin")) != 0; }, 10));
    Atom type = None;
    EXPECT_EQ(Longs(x, window, "_NET_WM_PID", &type), std::vector<long>{long(getpid())});
    EXPECT_EQ(type, XA_CARDINAL);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(x, window, &machine));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
    // The icon: 32 x 32 ARGB pixels, the product's blue in the corner and
    // the white face in the middle.
    const std::vector<long> icon = Longs(x, window, "_NET_WM_ICON", &type);
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    EXPECT_EQ(uint32_t(icon[2]), 0xFF2F6FC8u);
    EXPECT_EQ(uint32_t(icon[2 + 20 * 32 + 16]), 0xFFFFFFFFu);
    // Its picture is drawn, centred: the middle row of its blue band.
    RECT top, picture;
    ::GetWindowRect(dialog.m_hWnd, &top);
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, IDC_MAIN_PICTURE), &picture);
    EXPECT_TRUE(wintest::PumpUntil([&] {
      return GetDisplayedPixel(dialog.m_hWnd, (picture.left + picture.right) / 2 - top.left,
                               (picture.top + picture.bottom) / 2 - top.top) == RGB(139, 178, 255);
    }, 5));
    // The two large buttons show their pictures: the mesh's blue beside
    // their texts.
    for (const int id : {IDC_OPTIMIZE_FILE, IDC_BATCH}) {
      RECT button;
      ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &button);
      EXPECT_TRUE(wintest::PumpUntil([&] {
        const testsupport::ScreenPicture screen(display.name());
        int blue = 0;
        for (int py = button.top; py < button.bottom; ++py)
          for (int px = button.left; px < button.right; ++px) {
            const uint32_t p = screen.At(px, py);
            blue += (p & 0xFF) > 150 && (p >> 16) < 120 && ((p >> 8) & 0xFF) < 160 ? 1 : 0;
          }
        return blue > 20;
      }, 5)) << "button " << id;
    }
    dialog.DestroyWindow();
  }
  wintest::DestroyAll();
  AfxDeleteTempMap();
  CloseTessarin(0);
  XCloseDisplay(x);
}

TEST_F(MainDialogDisplay, AltWithAnAccessKeyPressesItsButtonAndTheFocusedButtonShowsItsMark) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  fileSetDialogAnswer(&AskedToOpen, nullptr);
  g_openAsked = g_sheetShown = false;
  {
    CTessarinDlg dialog;
    ASSERT_TRUE(dialog.Create());
    g_mainDialog = dialog.m_hWnd;
    ::Window window = 0;
    ASSERT_TRUE(wintest::PumpUntil([&] { return (window = Named(x, "Tessarin")) != 0; }, 10));
    ASSERT_TRUE(wintest::PumpUntil([&] { return ::GetForegroundWindow() == dialog.m_hWnd; }, 10));
    // The focus mark comes with the focus.
    HWND file = ::GetDlgItem(dialog.m_hWnd, IDC_OPTIMIZE_FILE);
    ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDOK));
    std::vector<COLORREF> unfocused;
    ASSERT_TRUE(wintest::PumpUntil([&] {
      unfocused = MarkLine(dialog.m_hWnd, file);
      return !unfocused.empty() && unfocused[0] != CLR_INVALID;
    }, 10));
    ::SetFocus(file);
    EXPECT_TRUE(wintest::PumpUntil([&] { return MarkLine(dialog.m_hWnd, file) != unfocused; }, 5));
    // Alt+F: "Optimize a &File..." asks for the file.
    wintest::SendXKeyEdge(x, window, XK_Alt_L, true);
    wintest::SendXKey(x, window, XK_f);
    wintest::SendXKeyEdge(x, window, XK_Alt_L, false);
    EXPECT_TRUE(command_test::AppPumpUntil([] { return g_openAsked; }, 10));
    // Alt+B: "&Batch Optimization..." opens the batch sheet.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CancelTheSheet);
    wintest::SendXKeyEdge(x, window, XK_Alt_L, true);
    wintest::SendXKey(x, window, XK_b);
    wintest::SendXKeyEdge(x, window, XK_Alt_L, false);
    EXPECT_TRUE(command_test::AppPumpUntil([] { return g_sheetShown; }, 10));
    ::KillTimer(nullptr, timer);
    dialog.DestroyWindow();
  }
  fileSetDialogAnswer(nullptr, nullptr);
  wintest::DestroyAll();
  AfxDeleteTempMap();
  CloseTessarin(0);
  XCloseDisplay(x);
}
