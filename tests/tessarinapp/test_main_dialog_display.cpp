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
#include "qorltools/framework/custom_static.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/support/screen_picture.h"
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

// Inside the batch sheet's loop: a real click on the tab of its third page,
// "Optimized files"; once that page shows, where its files go is read off
// the screen, beside the same text drawn by a markup static of the same
// size, and the sheet is cancelled.
struct OutputPagePlay {
  Display* x = nullptr;
  std::string display;
  int step = 0;
  int ticks = 0;
  HWND sheet = nullptr;
  bool done = false;
  std::wstring text;
  int lineBands = 0;
  bool sameAsMarkup = false;
  int differing = 0;
  CCustomStatic reference;
};
OutputPagePlay* g_outputPlay = nullptr;

// The runs of rows with ink in a rectangle of the screen.
int InkBands(const testsupport::ScreenPicture& screen, const RECT& r) {
  int bands = 0;
  bool inInk = false;
  for (int y = r.top; y < r.bottom; ++y) {
    bool ink = false;
    for (int px = r.left; px < r.right && !ink; ++px) ink = screen.Ink(px, y);
    if (ink && !inInk) ++bands;
    inInk = ink;
  }
  return bands;
}

void PlayTheOutputPage(HWND, UINT, UINT_PTR id, DWORD) {
  OutputPagePlay& play = *g_outputPlay;
  // The sheet is the window that became active over the main dialog.
  if (play.sheet == nullptr) {
    HWND active = ::GetActiveWindow();
    if (active != nullptr && active != g_mainDialog) play.sheet = active;
  }
  HWND sheet = play.sheet;
  if (sheet == nullptr || play.done) return;
  // The sheet is never left open: after about a minute it is cancelled.
  if (++play.ticks > 3000) {
    ::KillTimer(nullptr, id);
    play.reference.DestroyWindow();
    play.done = true;
    ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  HWND tabs = ::FindWindowExW(sheet, nullptr, L"SysTabControl32", nullptr);
  if (tabs == nullptr) return;
  RECT top;
  ::GetWindowRect(sheet, &top);
  if (play.step == 0) {
    // A real click on the third tab.
    const ::Window window = wintest::MappedNamed(play.x, "Batch optimization");
    if (window == 0) return;
    RECT tab{};
    ::SendMessageW(tabs, TCM_GETITEMRECT, 2, LPARAM(&tab));
    POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ::ClientToScreen(tabs, &at);
    wintest::SendXPointer(play.x, window, at.x - top.left, at.y - top.top, ButtonPress, Button1);
    wintest::SendXPointer(play.x, window, at.x - top.left, at.y - top.top, ButtonRelease, Button1);
    play.step = 1;
    return;
  }
  HWND info = nullptr;
  for (HWND page = ::FindWindowExW(sheet, nullptr, nullptr, nullptr); page != nullptr && info == nullptr;
       page = ::FindWindowExW(sheet, page, nullptr, nullptr))
    if (::IsWindowVisible(page) && (info = ::GetDlgItem(page, IDC_DESTINATION_INFO)) != nullptr && !::IsWindowVisible(info))
      info = nullptr;
  if (info == nullptr) return;
  RECT r;
  ::GetWindowRect(info, &r);
  wchar_t text[1024] = {};
  ::GetWindowTextW(info, text, 1024);
  if (play.step == 1) {
    // The same text in a markup static of the same size and font, away
    // from the sheet.
    play.text = text;
    CCustomStatic& reference = play.reference;
    reference.CreateEx(0, L"Static", text, WS_POPUP | WS_VISIBLE | SS_NOPREFIX, CRect(0, 0, r.right - r.left, r.bottom - r.top),
                       nullptr, 0);
    ::SendMessageW(reference.m_hWnd, WM_SETFONT, ::SendMessageW(info, WM_GETFONT, 0, 0), TRUE);
    reference.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    reference.Invalidate();
    play.step = 2;
    return;
  }
  if (play.step < 12) {  // a few ticks for both to be drawn
    ++play.step;
    return;
  }
  const testsupport::ScreenPicture screen(play.display);
  play.lineBands = InkBands(screen, r);
  play.differing = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int px = r.left; px < r.right; ++px)
      play.differing += screen.Ink(px, y) != screen.Ink(px - r.left, y - r.top) ? 1 : 0;
  play.sameAsMarkup = play.differing == 0;
  if (!play.sameAsMarkup && play.step < 400) {
    ++play.step;
    return;
  }
  ::KillTimer(nullptr, id);
  play.reference.DestroyWindow();
  play.done = true;
  ::PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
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

// A key pressed with Alt held, as the user presses an access key.
void AltKey(Display* x, ::Window window, KeySym key) {
  wintest::SendXKeyEdge(x, window, XK_Alt_L, true);
  wintest::SendXKey(x, window, key);
  wintest::SendXKeyEdge(x, window, XK_Alt_L, false);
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
    AltKey(x, window, XK_f);
    EXPECT_TRUE(command_test::AppPumpUntil([] { return g_openAsked; }, 10));
    // Alt+B: "&Batch Optimization..." opens the batch sheet.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &CancelTheSheet);
    AltKey(x, window, XK_b);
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

TEST_F(MainDialogDisplay, TheBatchSheetsOutputPageDrawsWhereTheFilesGoAsMarkupOverAllItsLines) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  OutputPagePlay play;
  play.x = x;
  play.display = display.name();
  g_outputPlay = &play;
  {
    CTessarinDlg dialog;
    ASSERT_TRUE(dialog.Create());
    g_mainDialog = dialog.m_hWnd;
    ::Window window = 0;
    ASSERT_TRUE(wintest::PumpUntil([&] { return (window = Named(x, "Tessarin")) != 0; }, 10));
    ASSERT_TRUE(wintest::PumpUntil([&] { return ::GetForegroundWindow() == dialog.m_hWnd; }, 10));
    // Alt+B opens the batch sheet; the play runs inside its loop.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &PlayTheOutputPage);
    AltKey(x, window, XK_b);
    EXPECT_TRUE(command_test::AppPumpUntil([&] { return play.done; }, 60));
    ::KillTimer(nullptr, timer);
    dialog.DestroyWindow();
  }
  g_outputPlay = nullptr;
  EXPECT_GE(play.step, 12) << "the output page was shown";
  EXPECT_NE(play.text.find(L"<b>"), std::wstring::npos) << "where the files go is said with markup";
  EXPECT_TRUE(play.sameAsMarkup) << play.differing << " pixels differ from the markup drawn";
  EXPECT_EQ(play.lineBands, 2) << "both lines are shown";
  wintest::DestroyAll();
  AfxDeleteTempMap();
  CloseTessarin(0);
  XCloseDisplay(x);
}
