#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cstring>

#include "platform/win32/clipboard.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/menus.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "tests/support/window_manager.h"
#include "window_test_support.h"
#include "x11_key_events.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace wintest;

namespace {

LRESULT RedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT r{0, 0, 30, 30};
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (message == WM_LBUTTONDOWN) SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(DisplayX11, RealWindowShowsThePaintedImageAndTakesClicks) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  RegisterTestClass(L"TestX11Red", &RedProc);
  HWND top = CreateWindowExW(0, L"TestX11Red", L"", WS_POPUP | WS_VISIBLE, 50, 60, 80, 80, nullptr, nullptr, nullptr,
                             nullptr);
  EXPECT_TRUE(PumpUntil([&] { return GetDisplayedPixel(top, 10, 10) == RGB(255, 0, 0); }));
  EXPECT_EQ(GetDisplayedPixel(top, 50, 50), RGB(0, 0, 0));
  ASSERT_TRUE(SendDisplayClick(top, 12, 17));
  PumpUntil([&] { return GetWindowLongPtrW(top, GWLP_USERDATA) != 0; });
  const LPARAM at = GetWindowLongPtrW(top, GWLP_USERDATA);
  EXPECT_EQ(GET_X_LPARAM(at), 12);
  EXPECT_EQ(GET_Y_LPARAM(at), 17);
  DestroyWindow(top);
  Pump();
  UnregisterClassW(L"TestX11Red", nullptr);
}

// A connection of the test's own to the display, reading what the window
// manager would see.
class Observer {
 public:
  explicit Observer(const std::string& name) : x_(XOpenDisplay(name.c_str())) {}
  ~Observer() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  Display* x() const { return x_; }
  Atom atom(const char* name) const { return XInternAtom(x_, name, False); }

  // The bytes of a property (empty when it is not set), and its type.
  std::string Property(::Window w, const char* name, Atom* type = nullptr) const {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(x_, w, atom(name), 0, 1024, False, AnyPropertyType, &actual, &format, &count, &rest, &data) ==
            Success &&
        data != nullptr) {
      out.assign(reinterpret_cast<const char*>(data), count * size_t(format == 32 ? sizeof(long) : format / 8));
      XFree(data);
    }
    if (type != nullptr) *type = actual;
    return out;
  }
  Atom AtomProperty(::Window w, const char* name) const {
    const std::string bytes = Property(w, name);
    return bytes.size() >= sizeof(long) ? Atom(*reinterpret_cast<const long*>(bytes.data())) : None;
  }
  // The mapped window at the top of the root's children whose _NET_WM_NAME is utf8.
  ::Window Named(const std::string& utf8) const {
    ::Window found = 0;
    ForEachMapped([&](::Window w) {
      if (Property(w, "_NET_WM_NAME") == utf8) found = w;
    });
    return found;
  }
  // The mapped override-redirect window at a place of the screen.
  ::Window PopUpAt(int x, int y, int width, int height) const {
    ::Window found = 0;
    ForEachMapped([&](::Window w) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_, w, &a) && a.override_redirect && a.x == x && a.y == y && a.width == width &&
          a.height == height)
        found = w;
    });
    return found;
  }

 private:
  template <typename F>
  void ForEachMapped(F f) const {
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    XSync(x_, False);
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable) f(children[i]);
    }
    if (children != nullptr) XFree(children);
  }
  Display* x_;
};

// A private X server and a connection of the test's own to it.
class X11Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.open()) GTEST_SKIP() << "no X server could be started";
    observer_ = std::make_unique<Observer>(display_.name());
    ASSERT_NE(observer_->x(), nullptr);
  }
  void TearDown() override { DestroyAll(); }
  VirtualDisplay display_;
  std::unique_ptr<Observer> observer_;
};

TEST_F(X11Windows, TopLevelWindowsAreManagedWithTheirTitleClassAndOwner) {
  const Observer& wm = *observer_;
  HWND main = MakeTopLevel(L"R\u00E9duction \u2713", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{40, 50, 440, 350});
  HWND dialog = CreateWindowExW(0, RecorderClass(), L"Options", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 80, 90,
                                200, 120, main, nullptr, nullptr, nullptr);
  HWND popUp = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, RecorderClass(), L"", WS_POPUP | WS_BORDER | WS_VISIBLE,
                               300, 310, 90, 60, main, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(popUp, nullptr);
  ::Window mainX = 0, dialogX = 0, popUpX = 0;
  ASSERT_TRUE(PumpUntil([&] {
    mainX = wm.Named("R\xC3\xA9" "duction \xE2\x9C\x93");
    dialogX = wm.Named("Options");
    popUpX = wm.PopUpAt(300, 310, 90, 60);
    return mainX != 0 && dialogX != 0 && popUpX != 0;
  }));
  // The frame windows are the window manager's; only the pop-up places itself.
  for (::Window w : {mainX, dialogX}) {
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(wm.x(), w, &a));
    EXPECT_FALSE(a.override_redirect);
  }
  Atom type = None;
  EXPECT_EQ(wm.Property(mainX, "WM_NAME", &type), "R\xE9" "duction ?");  // Latin-1, what it cannot hold as '?'
  EXPECT_EQ(type, XA_STRING);
  wm.Property(mainX, "_NET_WM_NAME", &type);
  EXPECT_EQ(type, wm.atom("UTF8_STRING"));
  const std::string cls = wm.Property(mainX, "WM_CLASS");
  EXPECT_EQ(cls.substr(0, cls.find('\0')), program_invocation_short_name);
  EXPECT_EQ(wm.AtomProperty(mainX, "_NET_WM_WINDOW_TYPE"), wm.atom("_NET_WM_WINDOW_TYPE_NORMAL"));
  EXPECT_EQ(wm.AtomProperty(dialogX, "_NET_WM_WINDOW_TYPE"), wm.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
  ::Window transientFor = 0;
  EXPECT_TRUE(XGetTransientForHint(wm.x(), dialogX, &transientFor));
  EXPECT_EQ(transientFor, mainX);
  EXPECT_EQ(wm.AtomProperty(mainX, "WM_PROTOCOLS"), wm.atom("WM_DELETE_WINDOW"));
  // Size hints: where the program put the window, the least a sizing frame allows, a fixed size without one.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(wm.x(), mainX, &hints, &supplied));
  EXPECT_TRUE(hints.flags & USPosition);
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_FALSE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.min_width, GetSystemMetrics(SM_CXMINTRACK));
  ASSERT_TRUE(XGetWMNormalHints(wm.x(), dialogX, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.max_width, 200);
  EXPECT_EQ(hints.min_height, 120);
  // A new title reaches the window manager.
  SetWindowTextW(main, L"Renamed");
  EXPECT_TRUE(PumpUntil([&] { return wm.Property(mainX, "_NET_WM_NAME") == "Renamed"; }));
  EXPECT_EQ(wm.Property(mainX, "WM_NAME"), "Renamed");
  // The close box: WM_DELETE_WINDOW becomes WM_CLOSE.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = mainX;
  e.xclient.message_type = wm.atom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(wm.atom("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(wm.x(), mainX, False, NoEventMask, &e);
  XFlush(wm.x());
  EXPECT_TRUE(PumpUntil([&] { return !Messages(WM_CLOSE, main).empty(); }));
}

TEST_F(X11Windows, TheBigIconGoesToTheWindowManagerAsWidthHeightAndArgbPixels) {
  const Observer& wm = *observer_;
  static const uint32_t first[4] = {0xFF102030u, 0x80FFFFFFu, 0xFF000000u, 0xFFABCDEFu};
  static const uint32_t second[1] = {0xFF00FF00u};
  static const std::vector<BitmapResource> icons = {{1, 2, 2, first}, {2, 1, 1, second}};
  HINSTANCE module = reinterpret_cast<HINSTANCE>(uintptr_t(0x7100));
  RegisterIcons(module, &icons);
  HWND top = MakeTopLevel(L"With icon", WS_OVERLAPPEDWINDOW, RECT{40, 50, 340, 250});
  SendMessageW(top, WM_SETICON, ICON_BIG, LPARAM(LoadIconW(module, MAKEINTRESOURCEW(1))));
  ShowWindow(top, SW_SHOW);
  ::Window x = 0;
  ASSERT_TRUE(PumpUntil([&] { return (x = wm.Named("With icon")) != 0; }));
  // Each value one long, as Xlib hands out format 32 (sign-extended): the
  // 32 bits the server keeps.
  const auto values = [&] {
    const std::string bytes = wm.Property(x, "_NET_WM_ICON");
    std::vector<unsigned long> out(bytes.size() / sizeof(long));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(long));
    for (unsigned long& v : out) v &= 0xFFFFFFFFul;
    return out;
  };
  // The property may reach the server after the window is named.
  const std::vector<unsigned long> expected{2, 2, 0xFF102030u, 0x80FFFFFFu, 0xFF000000u, 0xFFABCDEFu};
  EXPECT_TRUE(PumpUntil([&] { return values() == expected; })) << values().size();
  // A new icon replaces it; none takes it away.
  SendMessageW(top, WM_SETICON, ICON_BIG, LPARAM(LoadIconW(module, MAKEINTRESOURCEW(2))));
  EXPECT_TRUE(PumpUntil([&] { return values() == std::vector<unsigned long>{1, 1, 0xFF00FF00u}; }));
  SendMessageW(top, WM_SETICON, ICON_BIG, 0);
  EXPECT_TRUE(PumpUntil([&] { return values().empty(); }));
  DestroyWindow(top);
  RegisterIcons(module, nullptr);
}

TEST_F(X11Windows, ManagedWindowsAddNoFrameOfTheirOwnSoRectanglesMatchTheScreen) {
  const Observer& wm = *observer_;
  HWND plain = MakeTopLevel(L"Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 20, 310, 220});
  ::Window plainX = 0;
  ASSERT_TRUE(PumpUntil([&] { return (plainX = wm.Named("Plain")) != 0; }));
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(wm.x(), plainX, &a));
  EXPECT_EQ(std::vector<int>({a.x, a.y, a.width, a.height}), std::vector<int>({10, 20, 300, 200}));
  RECT client;
  GetClientRect(plain, &client);
  POINT origin{0, 0};
  ClientToScreen(plain, &origin);
  EXPECT_EQ(std::vector<long>({client.right, client.bottom, origin.x, origin.y}), std::vector<long>({300, 200, 10, 20}));
  RECT adjusted{0, 0, 300, 200};
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(std::vector<long>({adjusted.left, adjusted.top, adjusted.right, adjusted.bottom}),
            std::vector<long>({0, 0, 300, 200}));
  // A menu bar is the layer's own: it takes its row from the client area.
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, L"&File");
  SetMenu(plain, bar);
  GetClientRect(plain, &client);
  EXPECT_EQ(client.bottom, 200 - GetSystemMetrics(SM_CYMENU));
  adjusted = RECT{0, 0, 300, 200};
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(adjusted.top, -GetSystemMetrics(SM_CYMENU));
  // A pop-up keeps the border it draws.
  HWND popUp = CreateWindowExW(0, RecorderClass(), L"", WS_POPUP | WS_BORDER | WS_VISIBLE, 400, 20, 100, 50, nullptr,
                               nullptr, nullptr, nullptr);
  GetClientRect(popUp, &client);
  EXPECT_EQ(client.right, 98);
  // A client edge is the layer's own: drawn at the top of the X11 window,
  // with no caption's height above it (the manager draws the caption).
  HWND edged = CreateWindowExW(WS_EX_CLIENTEDGE, RecorderClass(), L"Edged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 300,
                               200, 150, nullptr, nullptr, nullptr, nullptr);
  POINT inside{0, 0};
  ClientToScreen(edged, &inside);
  EXPECT_EQ(std::vector<long>({inside.x, inside.y}), std::vector<long>({12, 302}));
  EXPECT_TRUE(PumpUntil([&] {
    return GetDisplayedPixel(edged, 0, 0) == GetSysColor(COLOR_3DSHADOW) &&
           GetDisplayedPixel(edged, 1, 1) == GetSysColor(COLOR_3DDKSHADOW);
  }));
}

void SendKey(Display* x, ::Window to, KeySym sym) { SendXKey(x, to, sym); }

// What a modal message box looked like from the timer that then answered it with Return.
struct ModalLook {
  const Observer* wm = nullptr;
  HWND owner = nullptr;
  bool ownerEnabled = true, modal = false, dialog = false, transient = false, focused = false;
  int tries = 0;
  int sinceKey = -1;  // ticks since Return was sent
};
ModalLook* gModal = nullptr;

void LookAtModalBox(HWND, UINT, UINT_PTR id, DWORD) {
  ModalLook& look = *gModal;
  const Observer& wm = *look.wm;
  if (look.sinceKey >= 0) {
    // A box the key did not reach is cancelled, so that the test fails rather than waits.
    if (++look.sinceKey > 100) {
      KillTimer(nullptr, id);
      if (HWND box = FindWindowW(L"#32770", L"Question")) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  const ::Window boxX = wm.Named("Question");
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(wm.x(), &focus, &revert);
  if ((boxX == 0 || focus != boxX) && ++look.tries < 200) return;
  look.sinceKey = 0;
  look.ownerEnabled = IsWindowEnabled(look.owner) != 0;
  look.focused = focus == boxX && boxX != 0;
  look.modal = wm.AtomProperty(boxX, "_NET_WM_STATE") == wm.atom("_NET_WM_STATE_MODAL");
  look.dialog = wm.AtomProperty(boxX, "_NET_WM_WINDOW_TYPE") == wm.atom("_NET_WM_WINDOW_TYPE_DIALOG");
  ::Window to = 0;
  look.transient = XGetTransientForHint(wm.x(), boxX, &to) && to == wm.Named("Owner");
  SendKey(wm.x(), focus, XK_Return);  // wherever the pointer is, the key goes to the focus: the box
}

TEST_F(X11Windows, AModalMessageBoxDisablesItsOwnerAndTakesTheKeys) {
  ModalLook look;
  look.wm = observer_.get();
  look.owner = MakeTopLevel(L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(PumpUntil([&] { return observer_->Named("Owner") != 0; }));
  SetForegroundWindow(look.owner);
  gModal = &look;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, &LookAtModalBox);
  EXPECT_EQ(MessageBoxW(look.owner, L"Go on?", L"Question", MB_OKCANCEL | MB_ICONQUESTION), IDOK);
  KillTimer(nullptr, timer);
  gModal = nullptr;
  EXPECT_FALSE(look.ownerEnabled);
  EXPECT_TRUE(look.focused);
  EXPECT_TRUE(look.modal);
  EXPECT_TRUE(look.dialog);
  EXPECT_TRUE(look.transient);
  EXPECT_TRUE(IsWindowEnabled(look.owner));
}

TEST_F(X11Windows, TheActiveWindowHoldsTheFocusAndAnOpenListGrabsTheInput) {
  const Observer& wm = *observer_;
  HWND first = MakeTopLevel(L"First", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200});
  HWND second = MakeTopLevel(L"Second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{400, 0, 700, 200});
  ::Window firstX = 0, secondX = 0;
  ASSERT_TRUE(PumpUntil([&] {
    firstX = wm.Named("First"), secondX = wm.Named("Second");
    return firstX != 0 && secondX != 0;
  }));
  auto focus = [&] {
    ::Window w = 0;
    int revert = 0;
    XGetInputFocus(wm.x(), &w, &revert);
    return w;
  };
  for (auto [hwnd, xid] : {std::pair{first, firstX}, std::pair{second, secondX}, std::pair{first, firstX}}) {
    SetForegroundWindow(hwnd);
    EXPECT_TRUE(PumpUntil([&] { return focus() == xid; }));
  }
  // Keys go to whatever window holds the focus: the active one.
  Log().clear();
  SendKey(wm.x(), focus(), XK_A);
  EXPECT_TRUE(PumpUntil([&] { return !Messages(WM_KEYDOWN, first).empty(); }));
  // An open drop list holds pointer and keyboard: no other client can take them.
  HWND combo = CreateWindowExW(0, WC_COMBOBOX, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 120, 100, first,
                               nullptr, nullptr, nullptr);
  for (const wchar_t* t : {L"One", L"Two"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(t));
  auto othersCanGrab = [&] {
    const int got = XGrabPointer(wm.x(), DefaultRootWindow(wm.x()), False, ButtonPressMask, GrabModeAsync,
                                 GrabModeAsync, None, None, CurrentTime);
    if (got == GrabSuccess) XUngrabPointer(wm.x(), CurrentTime);
    XSync(wm.x(), False);
    return got == GrabSuccess;
  };
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(PumpUntil([&] { return !othersCanGrab(); }));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info));
  ASSERT_NE(info.hwndList, nullptr);
  // A click outside every window of ours arrives at the grabbing list, outside it: the list closes.
  ASSERT_TRUE(SendDisplayClick(info.hwndList, 300, -5));
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  EXPECT_TRUE(PumpUntil(othersCanGrab));
  // Escape, arriving at the grabbing list, closes it too.
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  SetFocus(combo);
  EXPECT_TRUE(PumpUntil([&] { return !othersCanGrab(); }));
  SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info));
  RECT lr;
  GetWindowRect(info.hwndList, &lr);
  const ::Window listX = wm.PopUpAt(lr.left, lr.top, lr.right - lr.left, lr.bottom - lr.top);
  ASSERT_NE(listX, 0u);
  SendKey(wm.x(), listX, XK_Escape);
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
}

// The client window anywhere in the tree whose _NET_WM_NAME is utf8 (a
// window manager puts it inside a frame of its own).
::Window FindNamed(const Observer& wm, ::Window in, const std::string& utf8) {
  if (wm.Property(in, "_NET_WM_NAME") == utf8) return in;
  ::Window root, parent, *children = nullptr, found = 0;
  unsigned int n = 0;
  if (!XQueryTree(wm.x(), in, &root, &parent, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = FindNamed(wm, children[i], utf8);
  if (children != nullptr) XFree(children);
  return found;
}

// The window's outermost ancestor below the root (its manager's frame) and
// where an X11 window is on the screen.
::Window FrameOf(const Observer& wm, ::Window w) {
  for (;;) {
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(wm.x(), w, &root, &parent, &children, &n)) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
}

std::vector<long> ScreenGeometry(const Observer& wm, ::Window w) {
  XWindowAttributes a;
  int x = 0, y = 0;
  ::Window child;
  XSync(wm.x(), False);
  if (!XGetWindowAttributes(wm.x(), w, &a) ||
      !XTranslateCoordinates(wm.x(), w, DefaultRootWindow(wm.x()), 0, 0, &x, &y, &child))
    return {};
  return {x, y, x + a.width, y + a.height};
}

std::vector<long> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// _NET_FRAME_EXTENTS of a client window as left, top, right, bottom.
std::vector<long> Extents(const Observer& wm, ::Window w) {
  const std::string bytes = wm.Property(w, "_NET_FRAME_EXTENTS");
  if (bytes.size() != 4 * sizeof(long)) return {};
  const long* v = reinterpret_cast<const long*>(bytes.data());
  return {v[0], v[2], v[1], v[3]};
}

TEST_F(X11Windows, UnderAWindowManagerRectanglesFollowTheFrameItDraws) {
  const Observer& wm = *observer_;
  testsupport::Openbox openbox(display_.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  // The layer learns the manager's frame when it starts: AdjustWindowRectEx counts it from then on.
  RECT adjusted{};
  ASSERT_TRUE(PumpUntil([&] {
    adjusted = RECT{0, 0, 300, 200};
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return adjusted.top < 0;
  }));
  RegisterTestClass(L"TestFramedRed", &RedProc);
  const std::string title = "Cadre \xC3\xA9 \xE2\x9C\x93";
  HWND framed = CreateWindowExW(0, L"TestFramedRed", L"Cadre \u00E9 \u2713", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(framed, nullptr);
  ::Window client = 0;
  std::vector<long> extents;
  ASSERT_TRUE(PumpUntil([&] {
    client = FindNamed(wm, DefaultRootWindow(wm.x()), title);
    if (client != 0) extents = Extents(wm, client);
    return client != 0 && FrameOf(wm, client) != client && extents.size() == 4 && GetDisplayedPixel(framed, int(extents[0]) + 5, int(extents[1]) + 5) == RGB(255, 0, 0);
  }));
  // The manager framed the window, with a title bar, and the frame is what the layer counts.
  EXPECT_EQ(wm.Property(client, "WM_NAME"), "Cadre \xE9 ?");
  EXPECT_GT(extents[1], extents[3]);
  EXPECT_EQ(std::vector<long>({-extents[0], -extents[1], 300 + extents[2], 200 + extents[3]}), Corners(adjusted));
  // The window keeps the rectangle the program gave it: the frame's outer
  // edge; the X11 window, the client area, lies inside it.
  RECT r, c;
  GetWindowRect(framed, &r);
  EXPECT_EQ(Corners(r), std::vector<long>({100, 120, 500, 420}));
  EXPECT_EQ(ScreenGeometry(wm, FrameOf(wm, client)), Corners(r));
  const std::vector<long> inner{100 + extents[0], 120 + extents[1], 500 - extents[2], 420 - extents[3]};
  EXPECT_EQ(ScreenGeometry(wm, client), inner);
  GetClientRect(framed, &c);
  MapWindowPoints(framed, nullptr, reinterpret_cast<POINT*>(&c), 2);
  EXPECT_EQ(Corners(c), inner);
  // The image is shown inside the frame, and clicks land where they are made.
  EXPECT_EQ(GetDisplayedPixel(framed, int(extents[0]) + 35, int(extents[1]) + 5), RGB(0, 0, 0));
  EXPECT_EQ(GetDisplayedPixel(framed, 2, 2), CLR_INVALID);  // the manager's frame
  ASSERT_TRUE(SendDisplayClick(framed, int(extents[0]) + 12, int(extents[1]) + 17));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowLongPtrW(framed, GWLP_USERDATA) != 0; }));
  const LPARAM at = GetWindowLongPtrW(framed, GWLP_USERDATA);
  EXPECT_EQ(std::vector<int>({GET_X_LPARAM(at), GET_Y_LPARAM(at)}), std::vector<int>({12, 17}));
  // Moved by the manager (as a user drags its title bar), the window follows.
  XEvent move{};
  move.xclient.type = ClientMessage;
  move.xclient.window = client;
  move.xclient.message_type = wm.atom("_NET_MOVERESIZE_WINDOW");
  move.xclient.format = 32;
  move.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);  // x and y, from a pager
  move.xclient.data.l[1] = 200, move.xclient.data.l[2] = 150;
  XSendEvent(wm.x(), DefaultRootWindow(wm.x()), False, SubstructureRedirectMask | SubstructureNotifyMask, &move);
  XFlush(wm.x());
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowRect(framed, &r);
    return r.left != 100;
  }));
  EXPECT_EQ(ScreenGeometry(wm, FrameOf(wm, client)), Corners(r));
  GetClientRect(framed, &c);
  MapWindowPoints(framed, nullptr, reinterpret_cast<POINT*>(&c), 2);
  EXPECT_EQ(Corners(c), ScreenGeometry(wm, client));
  // A dialog without a sizing frame gets the frame the manager gives such
  // windows, and AdjustWindowRectEx foretold it.
  const DWORD fixed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  RECT wanted{0, 0, 200, 100};
  AdjustWindowRectEx(&wanted, fixed, FALSE, 0);
  HWND dialog = CreateWindowExW(0, RecorderClass(), L"Fixed", fixed, 600, 300, wanted.right - wanted.left,
                                wanted.bottom - wanted.top, framed, nullptr, nullptr, nullptr);
  ::Window dialogX = 0;
  ASSERT_TRUE(PumpUntil([&] {
    dialogX = FindNamed(wm, DefaultRootWindow(wm.x()), "Fixed");
    return dialogX != 0 && FrameOf(wm, dialogX) != dialogX && Extents(wm, dialogX).size() == 4;
  }));
  GetClientRect(dialog, &c);
  EXPECT_EQ(std::vector<long>({c.right, c.bottom}), std::vector<long>({200, 100}));
  GetWindowRect(dialog, &r);
  EXPECT_EQ(ScreenGeometry(wm, FrameOf(wm, dialogX)), Corners(r));
  DestroyAll();
  Pump();
  UnregisterClassW(L"TestFramedRed", nullptr);
}

// A frame the manager of one display drew is no frame on the next display
// the process opens: neither for a window that outlived the first display
// nor for a new window made in the slot of one that was framed there.
TEST(DisplayX11, AFrameDrawnOnOneDisplayIsNoFrameOnTheNext) {
  RegisterTestClass(L"TestFramedRed", &RedProc);
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  auto framed = [](HWND hwnd) {
    RECT r, c;
    GetWindowRect(hwnd, &r);
    GetClientRect(hwnd, &c);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&c), 2);
    return !EqualRect(&r, &c);
  };
  HWND survivor = nullptr;
  uint32_t goneSlot = 0;
  {
    VirtualDisplay first;
    if (!first.open()) GTEST_SKIP() << "no X server could be started";
    testsupport::Openbox openbox(first.name());
    if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
    survivor = CreateWindowExW(0, L"TestFramedRed", L"Survivor", style, 100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND gone = CreateWindowExW(0, L"TestFramedRed", L"Gone", style, 200, 200, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(survivor, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return framed(survivor) && framed(gone); }));
    goneSlot = uint32_t(uintptr_t(gone)) & ((1u << 18) - 1);
    DestroyWindow(gone);
    // The layer's connection ends while the manager still runs.
    CloseDisplay();
  }
  VirtualDisplay second;
  ASSERT_TRUE(second.open());
  SetWindowPos(survivor, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_FALSE(framed(survivor)) << "the window that outlived the first display";
  // Windows made and destroyed until one takes the framed window's slot.
  std::vector<HWND> held;
  for (int i = 0; i < 80; ++i)
    held.push_back(CreateWindowExW(0, L"TestFramedRed", L"Held", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr));
  for (HWND hwnd : held) DestroyWindow(hwnd);
  HWND reused = nullptr;
  for (int i = 0; i < 100000 && reused == nullptr; ++i) {
    HWND hwnd = CreateWindowExW(0, L"TestFramedRed", L"Reused", style, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    if ((uint32_t(uintptr_t(hwnd)) & ((1u << 18) - 1)) == goneSlot)
      reused = hwnd;
    else
      DestroyWindow(hwnd);
  }
  ASSERT_NE(reused, nullptr);
  EXPECT_FALSE(framed(reused)) << "the window made in the framed window's slot";
  DestroyAll();
  Pump();
  UnregisterClassW(L"TestFramedRed", nullptr);
}

}  // namespace

namespace {

void PutText(const wchar_t* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(block), text, bytes);
  GlobalUnlock(block);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
}

std::wstring TakeText() {
  if (!OpenClipboard(nullptr)) return L"<not open>";
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  std::wstring text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : L"<none>";
  CloseClipboard();
  return text;
}

TEST(Clipboard, TextRoundTripsHeadless) {
  PutText(L"Vertices: 1\u00E9");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(TakeText(), L"Vertices: 1\u00E9");
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  EXPECT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 4)), nullptr);  // text is wide text here
  CloseClipboard();
}

TEST(Clipboard, TextGoesThroughTheDisplaysSelection) {
  VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  PutText(L"from the layer");
  EXPECT_EQ(TakeText(), L"from the layer");  // our own selection answers from memory
}

}  // namespace
