// The optimizer window's toolbars, menus and bars as the program shows them
// on a private X server, driven by the clicks and keys the X server
// delivers: the buttons show their commands' pictures and follow their
// states, and leaving full screen gives every bar and pane back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#undef DestroyAll

#include <chrono>
#include <map>
#include <utility>
#include <thread>

#include "bitmapqorl/commands/command_toolbar.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/framework/notify_dialog.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/cmd_target.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/launcher_entry.h"
#include "qorltools/services/taskbar_scroller.h"
#include "platform/win32/menus.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "3dqorl/viewer3d/render_status_bar.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/keysym.h>
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"
#include "tests/support/private_session_bus.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/modal_loop_support.h"

namespace {

// The notice shown on entering full screen.
constexpr unsigned int kFullScreenNotice = 3000;

class OptimizerBars : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    InitTessarin(0);
  }
  void TearDown() override {
    if (info != nullptr) StopOptimizer(info, nullptr);
    info = nullptr;
    wintest::DestroyAll();
    AfxDeleteTempMap();
    CloseTessarin(0);
    ScratchProduct::TearDown();
  }
  // The window on a small grid, shown as the session's modal loop shows it.
  // The full-screen notice is one the user chose not to see again.
  bool Open() {
    CNotifyDlg::SetDefaultAnswer(kFullScreenNotice, 1);
    auto* scene = new C3DScene;
    opttest::AddObject(*scene, opttest::Grid(4));
    file = CFileNameSpec(frontendtest::Wide(m_root + "/grid.3dif"), 0);
    info = InitOptimizer(scene, file, nullptr, 0);
    if (info == nullptr) return false;
    top = info->window->m_hWnd;
    info->window->UnlockWindow();
    // A first start opens maximised; the user brings it back to a size.
    ::ShowWindow(top, SW_RESTORE);
    ::SetWindowPos(top, nullptr, 0, 0, 1100, 900, SWP_NOZORDER);
    Idle();
    return LoopUntil([&] { return GetDisplayedPixel(top, 0, 0) != CLR_INVALID; }, 5);
  }
  COptimizerWnd& Window() { return *info->window; }
  // The messages waiting, handled as the window's modal loop handles them
  // (each window of the chain sees it first), then its idle time.
  void Idle() { frontendtest::IdleAsModalLoop(top); }
  template <typename F>
  bool LoopUntil(F done, int seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Idle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // A rectangle of a child in the top-level window's coordinates.
  RECT InTop(HWND child, RECT r) const {
    ::MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&r), 2);
    RECT f;
    ::GetWindowRect(top, &f);
    ::OffsetRect(&r, -f.left, -f.top);
    return r;
  }
  // The displayed pixels of a rectangle of the top-level window.
  std::vector<COLORREF> Pixels(const RECT& r) const {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(GetDisplayedPixel(top, x, y));
    return out;
  }

  CFileNameSpec file;
  // The index of the menu of the menu bar that holds a command's item, -1
  // when none does.
  int BarMenuHolding(UINT windowsId) {
    HMENU main = Window().GetMainMenu()->m_hMenu;
    for (int i = 0; i < ::GetMenuItemCount(main); ++i) {
      HMENU sub = ::GetSubMenu(main, i);
      for (int k = 0; sub != nullptr && k < ::GetMenuItemCount(sub); ++k)
        if (::GetMenuItemID(sub, k) == windowsId) return i;
    }
    return -1;
  }
  // The X window the server knows the window by, 0 when it is not mapped.
  ::Window XWindowOfTop(Display* x) {
    wchar_t title[256] = {};
    ::GetWindowTextW(top, title, 256);
    const std::string name = frontendtest::Narrow(CXTString<wchar_t>(title));
    ::Window found = 0;
    LoopUntil([&] { return (found = wintest::MappedNamed(x, name)) != 0; });
    return found;
  }
  // The test's own connection to the display.
  struct XConnection {
    explicit XConnection(const wintest::VirtualDisplay& display) : x(XOpenDisplay(display.name().c_str())) {}
    ~XConnection() {
      if (x != nullptr) XCloseDisplay(x);
    }
    Display* x;
  };

  _TessorInfo* info = nullptr;
  HWND top = nullptr;
};

// Whether a button is drawn with a picture: enough pixels of its picture
// area (the arrow part left out) are not the button face; and whether all
// of them are greys.
struct ButtonLook {
  int inked = 0;
  int maxSpread = 0;
};

ButtonLook LookOf(const std::vector<COLORREF>& pixels) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ButtonLook look;
  for (COLORREF p : pixels) {
    if (p == CLR_INVALID || p == face) continue;
    ++look.inked;
    const int r = GetRValue(p), g = GetGValue(p), b = GetBValue(p);
    look.maxSpread = std::max(look.maxSpread, std::max({r, g, b}) - std::min({r, g, b}));
  }
  return look;
}

TEST_F(OptimizerBars, ButtonsShowTheirPicturesAndADisabledOneIsGreyAndInert) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  ASSERT_TRUE(Open());
  // Every button of every toolbar shows a picture.
  int buttons = 0;
  for (CCustomToolbar* bar : Window().CollectToolbars()) {
    if (!::IsWindowVisible(bar->m_hWnd)) continue;
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
      TBBUTTON b{};
      if (!bar->GetButton(i, &b) || (b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN)) continue;
      RECT r{};
      bar->GetItemRect(i, &r);
      if (b.fsStyle & BTNS_WHOLEDROPDOWN) {
        // A button that only opens its menu has the triangle in its corner.
        const RECT whole = InTop(bar->m_hWnd, r);
        COLORREF corner = CLR_INVALID;
        EXPECT_TRUE(LoopUntil([&] {
          corner = GetDisplayedPixel(top, whole.right - 3, whole.bottom - 3);
          return corner == RGB(192, 192, 192) || corner == RGB(128, 128, 128);
        })) << "button " << b.idCommand << ": " << std::hex << corner;
      }
      if (b.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) r.right -= kToolbarArrowWidth - 4;
      ::InflateRect(&r, -3, -3);
      const RECT shown = InTop(bar->m_hWnd, r);
      ButtonLook look;
      EXPECT_TRUE(LoopUntil([&] { return (look = LookOf(Pixels(shown))).inked > 40; }, 5))
          << "button " << b.idCommand << " of toolbar " << bar->GetDlgCtrlID() << ": " << look.inked;
      ++buttons;
    }
  }
  EXPECT_GE(buttons, 6);

  // Full Screen, a simple command, with the simple commands disabled: the
  // idle update greys its button and a click runs nothing.
  CCustomToolbar& viewBar = Window().GetViewToolbar();
  const unsigned int fullId = Window().GetCommands()->GetWindowsId(Window().FindCommand(FCC("FULL")));
  const int index = viewBar.CommandToIndex(fullId);
  ASSERT_GE(index, 0);
  RECT item{};
  viewBar.GetItemRect(index, &item);
  RECT picture = item;
  ::InflateRect(&picture, -3, -3);
  const RECT shown = InTop(viewBar.m_hWnd, picture);
  const ButtonLook enabled = LookOf(Pixels(shown));
  EXPECT_GT(enabled.maxSpread, 20) << "the picture has its colours";
  Window().DisableCommands(DISABLE_SIMPLE);
  Idle();
  EXPECT_FALSE(viewBar.IsButtonEnabled(int(fullId)));
  ButtonLook disabled;
  EXPECT_TRUE(LoopUntil([&] {
    disabled = LookOf(Pixels(shown));
    return disabled.inked > 0 && disabled.maxSpread <= 6;
  }, 5)) << "inked " << disabled.inked << " spread " << disabled.maxSpread;
  const RECT click = InTop(viewBar.m_hWnd, item);
  ASSERT_TRUE(SendDisplayClick(top, (click.left + click.right) / 2, (click.top + click.bottom) / 2));
  LoopUntil([] { return false; }, 1);
  EXPECT_FALSE(Window().IsFullScreen()) << "a disabled button runs nothing";
  // Enabled again at the next idle time, the same click runs the command.
  Window().DisableCommands(0);
  Idle();
  EXPECT_TRUE(viewBar.IsButtonEnabled(int(fullId)));
  ASSERT_TRUE(SendDisplayClick(top, (click.left + click.right) / 2, (click.top + click.bottom) / 2));
  EXPECT_TRUE(LoopUntil([&] { return Window().IsFullScreen(); }, 5));
}

// The opacity the compositor is asked for by the first mapped top-level
// window that asks for one; kOpaque when none does.
constexpr unsigned long kOpaque = ~0ul;
unsigned long ShownOpacity(Display* x) {
  const Atom opacity = XInternAtom(x, "_NET_WM_WINDOW_OPACITY", False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  unsigned long found = kOpaque;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) return found;
  for (unsigned int i = 0; i < count && found == kOpaque; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], opacity, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && items == 1 && format == 32)
      found = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul;
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST_F(OptimizerBars, EscapeFromFullScreenGivesBackEveryBarAndPaneWhereTheyWere) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  XConnection connection(display);
  Display* x = connection.x;
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(Open());
  Window().RecalcLayout();
  Idle();
  // The bars and panes as the window shows them.
  std::map<HWND, RECT> shown;
  const auto record = [&](HWND w) {
    if (w != nullptr && ::IsWindowVisible(w)) {
      RECT r;
      ::GetWindowRect(w, &r);
      shown[w] = r;
    }
  };
  record(Window().GetMenuBar().m_hWnd);
  for (CCustomToolbar* bar : Window().CollectToolbars()) record(bar->m_hWnd);
  record(Window().GetStatusBarControl() != nullptr ? Window().GetStatusBarControl()->m_hWnd : nullptr);
  ASSERT_NE(Window().GetTessorSheet(), nullptr);
  const HWND sheet = Window().GetTessorSheet()->m_hWnd;
  record(sheet);
  ASSERT_TRUE(shown.count(sheet)) << "the Optimization pane is shown";
  ASSERT_GE(shown.size(), 5u);

  // Full Screen from its toolbar button, by a click.
  CCustomToolbar& viewBar = Window().GetViewToolbar();
  const unsigned int fullId = Window().GetCommands()->GetWindowsId(Window().FindCommand(FCC("FULL")));
  RECT item{};
  ASSERT_TRUE(viewBar.GetItemRect(viewBar.CommandToIndex(fullId), &item));
  const RECT click = InTop(viewBar.m_hWnd, item);
  ASSERT_TRUE(SendDisplayClick(top, (click.left + click.right) / 2, (click.top + click.bottom) / 2));
  ASSERT_TRUE(LoopUntil([&] { return Window().IsFullScreen(); }));
  EXPECT_TRUE(LoopUntil([&] {
    return !::IsWindowVisible(Window().GetMenuBar().m_hWnd) && !::IsWindowVisible(viewBar.m_hWnd);
  })) << "full screen shows the view without the bars";
  // Its floating toolbar shows, faded: composited at the opacity it has.
  ASSERT_NE(Window().GetWindowPos().GetFullScreenToolbar(), nullptr);
  unsigned long opacity = 0;
  EXPECT_TRUE(LoopUntil([&] { return (opacity = ShownOpacity(x)) != kOpaque; })) << "no faded window on the display";
  EXPECT_LT(opacity, 0xFFFFFFFFul);

  // Escape typed in the window leaves full screen.
  const ::Window xTop = XWindowOfTop(x);
  ASSERT_NE(xTop, 0u);
  ::SetFocus(Window().Get3DView()->m_hWnd);
  wintest::SendXKey(x, xTop, XK_Escape);
  ASSERT_TRUE(LoopUntil([&] { return !Window().IsFullScreen(); }));
  EXPECT_EQ(Window().GetWindowPos().GetFullScreenToolbar(), nullptr);
  EXPECT_TRUE(LoopUntil([&] { return ShownOpacity(x) == kOpaque; })) << "the floating toolbar is gone";
  Window().RecalcLayout();
  for (const auto& [w, before] : shown) {
    RECT now{};
    EXPECT_TRUE(LoopUntil([&] {
      ::GetWindowRect(w, &now);
      return ::IsWindowVisible(w) && ::EqualRect(&now, &before);
    })) << "window " << w << " at " << now.left << "," << now.top << " " << now.right - now.left << "x"
        << now.bottom - now.top << ", was " << before.left << "," << before.top << " " << before.right - before.left
        << "x" << before.bottom - before.top;
  }
}


// What a script run from a timer inside the menu's own loop types, once the
// command's pop-up is in the open menu: Down to the item standing where the
// command's entry was, Right into it, Return on its first item.
struct MenuScript {
  Display* x = nullptr;
  ::Window to = 0;
  HMENU menu = nullptr;
  UINT firstId = 0;  // the first item of the built pop-up
  bool typed = false;
};
MenuScript g_script;

void TypeIntoMenu(HWND, UINT, UINT_PTR, DWORD) {
  MenuScript& s = g_script;
  if (s.typed || !::IsMenu(s.menu)) return;
  const int count = ::GetMenuItemCount(s.menu);
  int selectable = 0;
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(s.menu, i);
    if (sub != nullptr && ::GetMenuItemID(sub, 0) == s.firstId) {
      for (int k = 0; k <= selectable; ++k) wintest::SendXKey(s.x, s.to, XK_Down);
      wintest::SendXKey(s.x, s.to, XK_Right);
      wintest::SendXKey(s.x, s.to, XK_Return);
      s.typed = true;
      return;
    }
    const UINT state = ::GetMenuState(s.menu, UINT(i), MF_BYPOSITION);
    if (!(state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) ++selectable;
  }
}

TEST_F(OptimizerBars, TheRenderMenuOfTheMenuBarOpensAndItsItemsRun) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  XConnection connection(display);
  Display* x = connection.x;
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(Open());
  CCommandMgr* manager = Window().GetCommands();
  CQorlCommand* render = Window().FindCommand(FCC("RDMN"));
  CQorlCommand* wire = Window().FindCommand(FCC("WIRE"));
  ASSERT_NE(render, nullptr);
  ASSERT_NE(wire, nullptr);
  manager->UpdateState(wire);
  ASSERT_FALSE(wire->IsChecked());
  // The View menu of the menu bar holds the command's entry.
  CCustomMenuBar& bar = Window().GetMenuBar();
  HMENU main = Window().GetMainMenu()->m_hMenu;
  const int viewIndex = BarMenuHolding(manager->GetWindowsId(render));
  ASSERT_GE(viewIndex, 0);
  const ::Window xTop = XWindowOfTop(x);
  ASSERT_NE(xTop, 0u);
  g_script = MenuScript{x, xTop, ::GetSubMenu(main, viewIndex), manager->GetWindowsId(wire), false};
  ::SetTimer(top, 7301, 50, &TypeIntoMenu);
  // A click on "View": the command builds its pop-up in the open menu, whose
  // first item (Wireframe) is chosen.
  const RECT item = InTop(bar.m_hWnd, bar.GetItemRect(viewIndex));
  ASSERT_TRUE(SendDisplayClick(top, (item.left + item.right) / 2, (item.top + item.bottom) / 2));
  EXPECT_TRUE(LoopUntil([&] {
    manager->UpdateState(wire);
    return wire->IsChecked();
  })) << (g_script.typed ? "typed into the menu" : "no pop-up of the command in the menu");
  ::KillTimer(top, 7301);
  // The menu loop is over: the pop-up's ids went back.
  EXPECT_TRUE(LoopUntil([&] { return manager->GetPopupMenu(render) == nullptr; }));
}



// The titles of the menu bar lit, as a timer inside the menus' own loops
// sees them, and the keys it types once each expected title is lit.
struct BarScript {
  Display* x = nullptr;
  ::Window to = 0;
  HWND top = nullptr;
  std::vector<RECT> titles;  // in the top-level window's coordinates
  std::vector<std::pair<int, KeySym>> steps;  // the title to see lit, the key then
  size_t next = 0;
};
BarScript g_bar;

int LitTitle() {
  for (size_t i = 0; i < g_bar.titles.size(); ++i)
    if (GetDisplayedPixel(g_bar.top, g_bar.titles[i].left + 2, g_bar.titles[i].top + 2) == GetSysColor(COLOR_HIGHLIGHT))
      return int(i);
  return -1;
}

void FollowTheBar(HWND, UINT, UINT_PTR, DWORD) {
  if (g_bar.next >= g_bar.steps.size() || LitTitle() != g_bar.steps[g_bar.next].first) return;
  wintest::SendXKey(g_bar.x, g_bar.to, g_bar.steps[g_bar.next].second);
  ++g_bar.next;
}

TEST_F(OptimizerBars, MenusOpenWithAltAndTheirKeyAndWithF10AndTheArrowsMoveBetweenThem) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  XConnection connection(display);
  Display* x = connection.x;
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(Open());
  CCustomMenuBar& bar = Window().GetMenuBar();
  const int view = bar.FindMnemonic(L'v');
  const int count = ::GetMenuItemCount(bar.GetMenu());
  ASSERT_GE(view, 1);
  ASSERT_LT(view + 1, count);
  const ::Window xTop = XWindowOfTop(x);
  ASSERT_NE(xTop, 0u);
  g_bar = BarScript{x, xTop, top, {}, {}, 0};
  for (int i = 0; i < count; ++i) g_bar.titles.push_back(InTop(bar.m_hWnd, bar.GetItemRect(i)));
  // Alt+V opens View; Right goes to the next menu, Left twice to the one
  // before View; Escape closes it.
  g_bar.steps = {{view, XK_Right}, {view + 1, XK_Left}, {view, XK_Left}, {view - 1, XK_Escape}};
  ::SetFocus(Window().Get3DView()->m_hWnd);
  ::SetTimer(top, 7302, 30, &FollowTheBar);
  wintest::SendXKeyEdge(x, xTop, XK_Alt_L, true);
  wintest::SendXKey(x, xTop, XK_v);
  wintest::SendXKeyEdge(x, xTop, XK_Alt_L, false);
  EXPECT_TRUE(LoopUntil([&] { return g_bar.next == g_bar.steps.size(); })) << "steps done: " << g_bar.next;
  EXPECT_TRUE(LoopUntil([&] { return LitTitle() < 0; })) << "no menu left open";
  // F10 opens the first menu.
  g_bar.steps = {{0, XK_Escape}};
  g_bar.next = 0;
  wintest::SendXKey(x, xTop, XK_F10);
  EXPECT_TRUE(LoopUntil([&] { return g_bar.next == 1; }));
  EXPECT_TRUE(LoopUntil([&] { return LitTitle() < 0; }));
  ::KillTimer(top, 7302);
}


// What a timer sees of an open pop-up menu: the pixels of the picture
// column of one item, then Escape closes the menu.
struct PictureScript {
  Display* x = nullptr;
  ::Window to = 0;
  HWND owner = nullptr;
  HMENU menu = nullptr;
  UINT id = 0;  // the item looked at
  int inked = -1;
  RECT column{};   // the item's picture column
  RECT extent{};   // the inked pixels' bounds within the column
};
PictureScript g_picture;

void LookAtPictureColumn(HWND, UINT, UINT_PTR, DWORD) {
  PictureScript& s = g_picture;
  if (s.inked >= 0) return;
  // The pop-up: a shown top-level tool window of the frame's thread.
  HWND popup = nullptr;
  for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w != nullptr && popup == nullptr; w = ::GetWindow(w, GW_HWNDNEXT))
    if (::IsWindowVisible(w) && (::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
        (::GetWindowLongW(w, GWL_STYLE) & WS_POPUP) && ::GetWindow(w, GW_OWNER) != nullptr)
      popup = w;
  if (popup == nullptr) return;
  int position = 0;
  while (position < ::GetMenuItemCount(s.menu) && ::GetMenuItemID(s.menu, position) != s.id) ++position;
  GetMenuItemBounds(s.menu, position, &s.column);
  RECT frame, client{0, 0, 0, 0};
  ::GetWindowRect(popup, &frame);
  ::MapWindowPoints(popup, nullptr, reinterpret_cast<POINT*>(&client), 1);
  const int ox = client.left - frame.left, oy = client.top - frame.top;
  const COLORREF face = GetSysColor(COLOR_MENU);
  int inked = 0;
  RECT extent{s.column.right, s.column.bottom, s.column.left, s.column.top};
  for (int y = s.column.top; y < s.column.bottom; ++y)
    for (int x = s.column.left; x < s.column.right; ++x) {
      const COLORREF p = GetDisplayedPixel(popup, ox + x, oy + y);
      if (p == CLR_INVALID) return;  // not drawn yet
      if (p == face) continue;
      ++inked;
      extent = RECT{std::min(extent.left, LONG(x)), std::min(extent.top, LONG(y)), std::max(extent.right, LONG(x + 1)),
                    std::max(extent.bottom, LONG(y + 1))};
    }
  s.extent = extent;
  s.inked = inked;
  wintest::SendXKey(s.x, s.to, XK_Escape);
}

TEST_F(OptimizerBars, MenuItemsShowTheirCommandsPictures) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  XConnection connection(display);
  Display* x = connection.x;
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(Open());
  CCommandMgr* manager = Window().GetCommands();
  const UINT fullId = manager->GetWindowsId(Window().FindCommand(FCC("FULL")));
  CCustomMenuBar& bar = Window().GetMenuBar();
  HMENU main = Window().GetMainMenu()->m_hMenu;
  const int index = BarMenuHolding(fullId);
  ASSERT_GE(index, 0) << "Full Screen is in a menu of the bar";
  const ::Window xTop = XWindowOfTop(x);
  ASSERT_NE(xTop, 0u);
  g_picture = PictureScript{x, xTop, top, ::GetSubMenu(main, index), fullId, -1};
  ::SetTimer(top, 7303, 50, &LookAtPictureColumn);
  const RECT item = InTop(bar.m_hWnd, bar.GetItemRect(index));
  ASSERT_TRUE(SendDisplayClick(top, (item.left + item.right) / 2, (item.top + item.bottom) / 2));
  EXPECT_TRUE(LoopUntil([&] { return g_picture.inked >= 0; })) << "the menu did not open";
  ::KillTimer(top, 7303);
  EXPECT_GT(g_picture.inked, 20) << "the picture column of Full Screen is empty";
  // A command frame's menus have the large look: 32-pixel pictures, drawn
  // whole.
  EXPECT_EQ(g_picture.column.right - g_picture.column.left, 32);
  EXPECT_EQ(g_picture.column.bottom - g_picture.column.top, 32);
  EXPECT_GT(g_picture.extent.right - g_picture.extent.left, 20) << "wider than the layer's own 16 pixels";
  EXPECT_GT(g_picture.extent.bottom - g_picture.extent.top, 20);
}


// A private session bus and a monitor of the launcher-entry signals on it,
// both stopped with the object.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& folder) : socket_(folder + "/bus"), log_(folder + "/monitor.log") {
    address_ = "unix:path=" + socket_;
    daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--address=" + address_}, "/dev/null");
    for (int i = 0; i < 500 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(socket_)) return;
    monitor_ = Spawn({"dbus-monitor", "--address", address_, "type='signal',interface='com.canonical.Unity.LauncherEntry'"},
                     log_);
    // Listening once it has reported its own connection.
    for (int i = 0; i < 500 && Log().find("NameAcquired") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~PrivateBus() {
    for (pid_t pid : {monitor_, daemon_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  bool ready() const { return Log().find("NameAcquired") != std::string::npos; }
  const std::string& address() const { return address_; }
  std::string Log() const { return frontendtest::ReadBytes(log_); }

 private:
  static pid_t Spawn(std::vector<std::string> args, const std::string& out) {
    return testsupport::SpawnQuiet(std::move(args), out);
  }
  std::string socket_, log_, address_;
  pid_t daemon_ = -1, monitor_ = -1;
};

TEST_F(OptimizerBars, ProgressReachesTheDesktopsTaskBarOverTheSessionBus) {
  // Without a session bus the progress is dropped without a word.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string before = saved != nullptr ? saved : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto* scene = new C3DScene;
  opttest::AddObject(*scene, opttest::Grid(4));
  file = CFileNameSpec(frontendtest::Wide(m_root + "/grid.3dif"), 0);
  info = InitOptimizer(scene, file, nullptr, 0);
  ASSERT_NE(info, nullptr);
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("TEST"), 10, 100, &Window());
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("TEST"), 0, 0, &Window());

  PrivateBus bus(m_root);
  if (!bus.ready()) GTEST_SKIP() << "no dbus-daemon or dbus-monitor";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  // A progress window's report on the window: the program's entry shows 40 %.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("TEST"), 40, 100, &Window());
  const auto seen = [&](const char* text) {
    for (int i = 0; i < 500; ++i) {
      if (bus.Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(seen("double 0.4")) << bus.Log();
  EXPECT_NE(bus.Log().find("com.canonical.Unity.LauncherEntry; member=Update"), std::string::npos) << bus.Log();
  EXPECT_NE(bus.Log().find(LauncherEntryUri()), std::string::npos) << bus.Log();
  EXPECT_NE(bus.Log().find("boolean true"), std::string::npos) << bus.Log();
  // Its end hides the entry's progress.
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("TEST"), 0, 0, &Window());
  EXPECT_TRUE(seen("boolean false")) << bus.Log();
  if (saved != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", before.c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

namespace {

// The keys of the render-mode pop-up and of the smoothing dialog, typed
// from a timer inside their own loops once each shows.
struct SmoothingScript {
  Display* x = nullptr;
  ::Window to = 0;
  int step = 0;
};
SmoothingScript g_smoothing;

bool ShownOfClass(const wchar_t* name) {
  HWND found = ::FindWindowW(name, nullptr);
  return found != nullptr && ::IsWindowVisible(found);
}

void TypeIntoSmoothing(HWND, UINT, UINT_PTR, DWORD) {
  SmoothingScript& s = g_smoothing;
  if (s.step == 0 && ShownOfClass(L"#32768")) {
    // The smoothing submenu by its mnemonic, down to the custom entry.
    for (KeySym key : {KeySym(XK_s), KeySym(XK_Down), KeySym(XK_Down), KeySym(XK_Down), KeySym(XK_Return)})
      wintest::SendXKey(s.x, s.to, key);
    s.step = 1;
  } else if (s.step == 1 && ShownOfClass(L"#32770")) {
    // A page along the slider (20 degrees), then OK.
    wintest::SendXKey(s.x, s.to, XK_Next);
    wintest::SendXKey(s.x, s.to, XK_Return);
    s.step = 2;
  }
}

}  // namespace

TEST_F(OptimizerBars, TheRenderModesButtonReachesCustomSmoothing) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  XConnection connection(display);
  ASSERT_NE(connection.x, nullptr);
  ASSERT_TRUE(Open());
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  C3DScene* scene = Window().GetCurrentScene();
  ASSERT_NE(scene, nullptr);
  scene->SetSmoothAngle(float(10 * kDegree), false);
  // The smoothing submenu comes with smooth shading.
  Window().SetViewFlags(GLVIEW_GOURAUD, 1);
  // The group has its button on the view toolbar.
  CQorlCommand* group = Window().FindCommand(FCC("RDMD"));
  ASSERT_NE(group, nullptr);
  CCustomToolbar& viewBar = Window().GetViewToolbar();
  const int index = viewBar.CommandToIndex(Window().GetCommands()->GetWindowsId(group));
  ASSERT_GE(index, 0);
  RECT r{};
  viewBar.GetItemRect(index, &r);
  const RECT button = InTop(viewBar.m_hWnd, r);
  g_smoothing = SmoothingScript{connection.x, XWindowOfTop(connection.x), 0};
  ASSERT_NE(g_smoothing.to, 0u);
  ::SetTimer(top, 7302, 50, &TypeIntoSmoothing);
  ASSERT_TRUE(SendDisplayClick(top, (button.left + button.right) / 2, (button.top + button.bottom) / 2));
  EXPECT_TRUE(LoopUntil([&] { return std::abs(scene->GetSmoothAngle() / kDegree - 30) < 0.01; }, 10))
      << "step " << g_smoothing.step << ", angle " << scene->GetSmoothAngle() / kDegree;
  ::KillTimer(top, 7302);
}
