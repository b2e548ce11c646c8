// The optimizer window on screens of two sizes under a window manager
// (openbox) with a panel along the bottom edge: it opens maximised inside
// the work area the panel leaves, with its Save and Exit buttons shown on
// the screen, and it opens again as the user left it (maximised, or at the
// size it was given) from the application profile; the wheel over its 3D
// view zooms the view wherever the focus is.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#undef DestroyAll

#include <map>
#include <memory>
#include <string>

#include "3dqorl/scene/scene.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/geometry/face_list.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/menus.h"
#include "platform/win32/monitors.h"
#include "samples/sample_scene.h"
#include "3dqorl/render/view_3d.h"
#include "tessarincore/frontend/optimizer_session.h"
#include "tessarincore/frontend/optimizer_window.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessarin_object_creator.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/support/window_manager.h"
#include "3dqorl/viewer3d/render_status_bar.h"
#include "3dqorl/render/face_selection.h"
#include "bitmapqorl/commands/command_status_bar.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "tessarincore/frontend/optimizer_panes.h"
#include "tests/platform/win32/x11_key_events.h"
#include "qorltools/framework/notify_dialog.h"
#include "qorltools/runtime/fourcc.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"
#include "tests/tessarincore/frontend/modal_loop_support.h"

namespace {

constexpr int kPanel = 40;  // the panel's height

// A dock along the bottom edge that reserves its height, as a desktop's
// panel does.
::Window MakePanel(Display* x, int width, int height) {
  XSetWindowAttributes a{};
  const ::Window panel = XCreateWindow(x, DefaultRootWindow(x), 0, height - kPanel, unsigned(width), kPanel, 0,
                                       CopyFromParent, InputOutput, CopyFromParent, 0, &a);
  const Atom dock = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(x, panel, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  const long strut[12] = {0, 0, 0, kPanel, 0, 0, 0, 0, 0, 0, 0, long(width - 1)};
  XChangeProperty(x, panel, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  // Where it asked to be, not where the manager would place it.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | PPosition;
  hints->x = 0, hints->y = height - kPanel;
  XSetWMNormalHints(x, panel, hints);
  XFree(hints);
  XMapWindow(x, panel);
  XFlush(x);
  return panel;
}

// A wheel notch at a point of a top-level window, delivered by the X server
// to the X window there.
bool SendDisplayWheel(Display* x, HWND top, POINT at, bool up) {
  RECT frame;
  ::GetWindowRect(top, &frame);
  int rx = 0, ry = 0;
  ::Window window = 0;
  XTranslateCoordinates(x, DefaultRootWindow(x), DefaultRootWindow(x), frame.left + at.x, frame.top + at.y, &rx, &ry,
                        &window);
  if (window == 0) return false;
  // The deepest window there: the manager's frame holds the client.
  for (::Window child = window; child != 0;) {
    window = child;
    int cx = 0, cy = 0;
    XTranslateCoordinates(x, DefaultRootWindow(x), window, frame.left + at.x, frame.top + at.y, &cx, &cy, &child);
    rx = cx, ry = cy;
  }
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.type = type;
    e.xbutton.window = window;
    e.xbutton.root = DefaultRootWindow(x);
    e.xbutton.x = rx, e.xbutton.y = ry;
    e.xbutton.button = up ? Button4 : Button5;
    e.xbutton.same_screen = True;
    XSendEvent(x, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(x);
  return true;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

// One optimizer session's window, opened on the sample scene as the
// program opens it, stopped (and its state stored) at the end.
class Session {
 public:
  explicit Session(const std::string& root) {
    C3DScene* scene = sample::CreateSampleScene(1);
    C3DTessarinObjectCreator creator(TESSARIN_CREATOR_SHARE_POINTS);
    TessorConvertScene(*scene, creator);
    CFileNameSpec file(frontendtest::Wide(root + "/sample.3dif"), 0);
    info_ = InitOptimizer(scene, file, nullptr, OPTIMIZER_SESSION_SAVE);
    if (info_ != nullptr) info_->window->UnlockWindow();  // as the modal loop's start does
  }
  ~Session() {
    if (info_ != nullptr) StopOptimizer(info_, nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  _TessorInfo* info() const { return info_; }
  // The centre of the 3D view in the window's coordinates, once the display
  // shows it (else (-1, -1)).
  POINT ShownViewCentre() const {
    RECT f, v;
    ::GetWindowRect(top(), &f);
    ::GetWindowRect(info_->window->Get3DView()->m_hWnd, &v);
    const POINT at{(v.left + v.right) / 2 - f.left, (v.top + v.bottom) / 2 - f.top};
    return wintest::PumpUntil([&] { return GetDisplayedPixel(top(), at.x, at.y) != CLR_INVALID; }) ? at : POINT{-1, -1};
  }
  HWND top() const { return info_->window->m_hWnd; }
  HWND Button(int id) const { return ::GetDlgItem(info_->sheet->GetRatioBar().m_hWnd, id); }
  // The button's rectangle on the screen once the display shows it.
  bool Shown(int id, RECT& r) const {
    return wintest::PumpUntil(
        [&] {
          RECT f;
          ::GetWindowRect(top(), &f);
          ::GetWindowRect(Button(id), &r);
          return ::IsWindowVisible(Button(id)) &&
                 GetDisplayedPixel(top(), (r.left + r.right) / 2 - f.left, (r.top + r.bottom) / 2 - f.top) != CLR_INVALID;
        },
        10);
  }

 private:
  _TessorInfo* info_ = nullptr;
};

class OptimizerScreenFit : public frontendtest::ScratchProduct {};

using frontendtest::LoopUntil;

}  // namespace

TEST_F(OptimizerScreenFit, TheWindowOpensInsideTheWorkAreaWithSaveAndExitOnScreen) {
  int paneWidth = 0;  // the pane's client width without a scroll bar
  for (const auto& [width, height] : {std::pair{1600, 1000}, std::pair{1024, 700}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    wintest::VirtualDisplay display(screen.c_str());
    if (!display.open()) GTEST_SKIP() << "no X server";
    testsupport::Openbox openbox(display.name());
    if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    MakePanel(x, width, height);
    const RECT work{0, 0, width, height - kPanel};
    // The layer learns the work area from the manager.
    EXPECT_TRUE(wintest::PumpUntil([&] { const RECT now = ScreenWorkArea();
      return EqualRect(&work, &now) != 0; }, 10));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), height);
    InitTessarin(0);
    {
      Session session(m_root);
      ASSERT_NE(session.info(), nullptr);
      EXPECT_TRUE(::IsZoomed(session.top()));
      RECT frame, client;
      ::GetWindowRect(session.top(), &frame);
      ::GetClientRect(session.top(), &client);
      ::MapWindowPoints(session.top(), nullptr, reinterpret_cast<POINT*>(&client), 2);
      EXPECT_TRUE(Inside(client, work)) << client.left << "," << client.top << " " << client.right << "," << client.bottom;
      // A pane too short for its sheet scrolls it: real wheel notches over
      // it bring the buttons below into view.
      const HWND pane = ::GetParent(session.info()->sheet->m_hWnd);
      const bool scrolls = (::GetWindowLongPtrW(pane, GWL_STYLE) & WS_VSCROLL) != 0;
      EXPECT_EQ(scrolls, height < 800);
      RECT inside;
      ::GetClientRect(pane, &inside);
      if (!scrolls) paneWidth = inside.right;
      if (scrolls) {
        // The bar takes no room from the sheet: the pane is wider by it.
        EXPECT_EQ(inside.right, paneWidth);
        RECT p;
        ::GetWindowRect(pane, &p);
        const POINT at{(p.left + p.right) / 2 - frame.left, (p.top + p.bottom) / 2 - frame.top};
        ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(session.top(), at.x, at.y) != CLR_INVALID; }, 10));
        for (int notch = 0; notch < 20; ++notch) ASSERT_TRUE(SendDisplayWheel(x, session.top(), at, false));
        wintest::PumpUntil([] { return false; });
      }
      for (int id : {int(IDC_APPLY), int(IDC_EXIT)}) {
        RECT r{};
        EXPECT_TRUE(session.Shown(id, r)) << id;
        EXPECT_TRUE(Inside(r, work)) << id << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
      }
    }
    CloseTessarin(0);
    XCloseDisplay(x);
  }
}

TEST_F(OptimizerScreenFit, TheWindowOpensAgainMaximisedOrAtTheSizeItWasLeft) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  InitTessarin(0);
  const RECT normal{60, 80, 1060, 830};
  RECT left{};
  {
    Session first(m_root);
    ASSERT_NE(first.info(), nullptr);
    EXPECT_TRUE(::IsZoomed(first.top()));
  }
  {
    Session second(m_root);
    ASSERT_NE(second.info(), nullptr);
    EXPECT_TRUE(::IsZoomed(second.top())) << "maximised again";
    ::ShowWindow(second.top(), SW_RESTORE);
    ::SetWindowPos(second.top(), nullptr, normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top,
                   SWP_NOZORDER);
    wintest::PumpUntil([] { return false; });
    ::GetWindowRect(second.top(), &left);
  }
  {
    Session third(m_root);
    ASSERT_NE(third.info(), nullptr);
    EXPECT_FALSE(::IsZoomed(third.top()));
    RECT r;
    ::GetWindowRect(third.top(), &r);
    EXPECT_EQ(r.right - r.left, left.right - left.left);
    EXPECT_EQ(r.bottom - r.top, left.bottom - left.top);
    EXPECT_NEAR(double(r.right - r.left), double(normal.right - normal.left), 40.0);
  }
  CloseTessarin(0);
}

TEST_F(OptimizerScreenFit, TheWheelOverTheViewZoomsItWhileTheFocusIsInThePane) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    C3DView* view = session.info()->window->Get3DView();
    ASSERT_NE(view, nullptr);
    ::SetFocus(session.Button(IDC_RATIO_SLIDER));
    RECT f, v;
    ::GetWindowRect(session.top(), &f);
    ::GetWindowRect(view->m_hWnd, &v);
    const POINT at{(v.left + v.right) / 2 - f.left, (v.top + v.bottom) / 2 - f.top};
    ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(session.top(), at.x, at.y) != CLR_INVALID; }, 10));
    ASSERT_EQ(::GetFocus(), session.Button(IDC_RATIO_SLIDER));
    const float before = view->GetViewSettings().camera.GetDist2Target();
    for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(SendDisplayWheel(x, session.top(), at, false));
    EXPECT_TRUE(wintest::PumpUntil([&] { return view->GetViewSettings().camera.GetDist2Target() > before * 1.05f; }, 10));
  }
  CloseTessarin(0);
  XCloseDisplay(x);
}

// View > Full Screen, then Escape, in the maximised window under a window
// manager: the manager's frame goes while the window covers the screen and
// comes back after, every bar (a floating toolbar too) is hidden and comes
// back where it was, the menu bar first of all.
TEST_F(OptimizerScreenFit, EscapeFromFullScreenGivesTheMaximisedWindowItsMenuBarBack) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  InitTessarin(0);
  CNotifyDlg::SetDefaultAnswer(3000, 1);  // the full-screen notice, seen before
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    COptimizerWnd& window = *session.info()->window;
    const HWND top = session.top();
    ASSERT_TRUE(::IsZoomed(top));
    const HWND menuBar = window.GetMenuBar().m_hWnd;
    ASSERT_TRUE(LoopUntil(top, [&] { return ::IsWindowVisible(menuBar) && GetDisplayWindow(top) != 0; }));
    // The Tools toolbar floats beside the window.
    CCustomToolbar& tools = window.GetToolsToolbar();
    window.FloatControlBar(&tools, CPoint(700, 300));
    ASSERT_TRUE(LoopUntil(top, [&] { return tools.GetFloatingFrame() != nullptr && tools.GetFloatingFrame()->IsWindowVisible(); }));
    const HWND floating = tools.GetFloatingFrame()->m_hWnd;
    window.GetViewToolbar().ShowWindow(SW_HIDE);  // a toolbar the user hid stays hidden
    window.RecalcLayout();
    // Where the X server shows the menu bar's first item: the client's top
    // on the display.
    RECT before{}, client{};
    ASSERT_TRUE(LoopUntil(top, [&] {
      ::GetWindowRect(menuBar, &before);
      int cx = 0, cy = 0;
      ::Window child = 0;
      XTranslateCoordinates(x, GetDisplayWindow(top), DefaultRootWindow(x), 0, 0, &cx, &cy, &child);
      ::GetClientRect(top, &client);
      POINT origin{0, 0};
      ::ClientToScreen(top, &origin);
      return origin.x == cx && origin.y == cy && before.top == origin.y && before.top > 0;
    }));
    EXPECT_TRUE(window.AreToolbarsShown());

    const unsigned fullId = window.GetCommands()->GetWindowsId(window.FindCommand(FCC("FULL")));
    ::SetForegroundWindow(top);
    ::PostMessageW(top, WM_COMMAND, fullId, 0);
    ASSERT_TRUE(LoopUntil(top, [&] { return window.IsFullScreen(); }));
    EXPECT_TRUE(LoopUntil(top, [&] { return !::IsWindowVisible(menuBar) && !::IsWindowVisible(floating); }))
        << "full screen shows no bar, floating or docked";
    // The X window covers the screen, without the manager's title above it.
    EXPECT_TRUE(LoopUntil(top, [&] {
      XWindowAttributes a{};
      int cx = -1, cy = -1;
      ::Window child = 0;
      XGetWindowAttributes(x, GetDisplayWindow(top), &a);
      XTranslateCoordinates(x, GetDisplayWindow(top), DefaultRootWindow(x), 0, 0, &cx, &cy, &child);
      return cx == 0 && cy == 0 && a.width == 1600 && a.height == 1000;
    }));
    EXPECT_FALSE(window.AreToolbarsShown());

    // Escape typed in the view leaves it.
    ::SetFocus(window.Get3DView()->m_hWnd);
    wintest::SendXKey(x, GetDisplayWindow(top), XK_Escape);
    ASSERT_TRUE(LoopUntil(top, [&] { return !window.IsFullScreen(); }));
    RECT now{};
    int shownAt = -1;
    EXPECT_TRUE(LoopUntil(top, [&] {
      ::GetWindowRect(menuBar, &now);
      int cx = 0, cy = 0;
      ::Window child = 0;
      XTranslateCoordinates(x, GetDisplayWindow(top), DefaultRootWindow(x), 0, 0, &cx, &cy, &child);
      shownAt = cy;
      return ::IsZoomed(top) && ::IsWindowVisible(menuBar) && ::EqualRect(&now, &before) && cy == before.top;
    })) << "menu bar at " << now.left << "," << now.top << ", was " << before.left << "," << before.top
        << "; the client is shown at y " << shownAt;
    EXPECT_TRUE(LoopUntil(top, [&] { return ::IsWindowVisible(floating) != FALSE; })) << "the floating toolbar is back";
    EXPECT_FALSE(window.GetViewToolbar().IsWindowVisible()) << "the toolbar the user hid stays hidden";
    EXPECT_TRUE(window.AreToolbarsShown());
  }
  CloseTessarin(0);
  XCloseDisplay(x);
}

namespace {

// Where the window's panes and view stand, in client coordinates.
struct Layout {
  RECT scene{}, view{}, optimization{};
};
Layout LayoutOf(COptimizerWnd& window) {
  Layout out;
  const auto place = [&](HWND w, RECT& r) {
    ::GetWindowRect(w, &r);
    ::MapWindowPoints(nullptr, window.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  };
  place(window.GetScenePane()->m_hWnd, out.scene);
  place(window.Get3DView()->m_hWnd, out.view);
  place(::GetParent(window.GetTessorSheet()->m_hWnd), out.optimization);
  return out;
}
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}
std::string Text(const Layout& l) { return "scene " + Text(l.scene) + ", view " + Text(l.view) + ", optimization " + Text(l.optimization); }
// The divider right of the Scene pane dragged across by dx pixels.
bool DragSceneDivider(HWND top, const Layout& layout, int dx) {
  RECT f;
  ::GetWindowRect(top, &f);
  POINT divider{layout.scene.right + 2, (layout.scene.top + layout.scene.bottom) / 2};
  ::ClientToScreen(top, &divider);
  return SendDisplayDrag(top, divider.x - f.left, divider.y - f.top, divider.x - f.left + dx, divider.y - f.top);
}
bool Same(const Layout& a, const Layout& b) {
  return ::EqualRect(&a.scene, &b.scene) && ::EqualRect(&a.view, &b.view) && ::EqualRect(&a.optimization, &b.optimization);
}

}  // namespace

// Window > Reset Window Layout after the panes were moved gives the layout
// of a first start, and the next start opens with it.
TEST_F(OptimizerScreenFit, ResetWindowLayoutGivesTheDefaultLayoutInThisRunAndTheNext) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  testsupport::Openbox openbox(display.name());
  if (!openbox.running()) GTEST_SKIP() << "openbox is not installed or did not start";
  InitTessarin(0);
  Layout first, reset, again;
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    COptimizerWnd& window = *session.info()->window;
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    LoopUntil(session.top(), [] { return false; }, 1);
    first = LayoutOf(window);
    ASSERT_TRUE(DragSceneDivider(session.top(), first, 200));
    EXPECT_TRUE(LoopUntil(session.top(), [&] { return LayoutOf(window).scene.right == first.scene.right + 200; }))
        << Text(LayoutOf(window));
    const unsigned resetId = window.GetCommands()->GetWindowsId(window.FindCommand(FCC("RSWD")));
    ASSERT_NE(resetId, 0u);
    ::PostMessageW(session.top(), WM_COMMAND, resetId, 0);
    LoopUntil(session.top(), [&] { return Same(first, LayoutOf(window)); });
    reset = LayoutOf(window);
  }
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    LoopUntil(session.top(), [] { return false; }, 1);
    again = LayoutOf(*session.info()->window);
  }
  CloseTessarin(0);
  EXPECT_TRUE(Same(first, reset)) << Text(first) << "\n" << Text(reset);
  EXPECT_TRUE(Same(first, again)) << Text(first) << "\n" << Text(again);
}

// A layout stored on a large screen that leaves the view no room on a small
// one is not put back: the window opens with its first layout.
TEST_F(OptimizerScreenFit, AStoredLayoutThatDoesNotFitTheScreenIsNotPutBack) {
  InitTessarin(0);
  {
    wintest::VirtualDisplay display("1600x1000x24");
    if (!display.open()) GTEST_SKIP() << "no X server";
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    COptimizerWnd& window = *session.info()->window;
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    const Layout first = LayoutOf(window);
    ASSERT_TRUE(DragSceneDivider(session.top(), first, 600));
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return LayoutOf(window).scene.right > first.scene.right + 500; }))
        << Text(LayoutOf(window));
  }
  wintest::VirtualDisplay small("1024x700x24");
  if (!small.open()) GTEST_SKIP() << "no X server";
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    const Layout layout = LayoutOf(*session.info()->window);
    EXPECT_GE(layout.view.right - layout.view.left, 300) << Text(layout);
    EXPECT_LE(layout.scene.right - layout.scene.left, 320) << Text(layout);
  }
  CloseTessarin(0);
}

// The optimizer window on the sample, on a display of its own without a
// window manager, and a connection to that display.
class OptimizerView : public OptimizerScreenFit {
 protected:
  void SetUp() override {
    OptimizerScreenFit::SetUp();
    if (!display.open()) return;
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    InitTessarin(0);
    session = std::make_unique<Session>(m_root);
    ASSERT_NE(session->info(), nullptr);
  }
  void TearDown() override {
    if (session != nullptr) {
      session.reset();
      CloseTessarin(0);
    }
    if (x != nullptr) XCloseDisplay(x);
    OptimizerScreenFit::TearDown();
  }
  wintest::VirtualDisplay display{"1600x1000x24"};
  Display* x = nullptr;
  std::unique_ptr<Session> session;
};

// Key F, then a drag over the ground: the rectangle shows while dragging,
// the faces inside are selected, drawn in the selection colour and counted
// in the status bar; leaving the command clears its status text.
TEST_F(OptimizerView, AFaceRectangleSelectsTheFacesItCoversAndShowsThem) {
  if (session == nullptr) GTEST_SKIP() << "no X server";
  COptimizerWnd& window = *session->info()->window;
  const HWND top = session->top();
  C3DView* view = window.Get3DView();
  const POINT centre = session->ShownViewCentre();
  ASSERT_GE(centre.x, 0);
  ::SetFocus(view->m_hWnd);
  wintest::SendXKey(x, GetDisplayWindow(top), XK_f);
  ASSERT_TRUE(LoopUntil(top, [&] {
    CQorlCommand* c = window.GetCurrentCommand();
    return c != nullptr && c->GetCommandID().GetID() == FCC("SLFC");
  }));
  const ::Window xid = GetDisplayWindow(top);
  const POINT from{centre.x - 150, centre.y + 50}, to{centre.x + 150, centre.y + 250};
  const POINT inside{centre.x, centre.y + 150}, edge{centre.x, to.y};
  const COLORREF insideBefore = GetDisplayedPixel(top, inside.x, inside.y);
  const COLORREF edgeBefore = GetDisplayedPixel(top, edge.x, edge.y);
  // Pressed, dragged, and held while the rectangle shows.
  wintest::SendXPointer(x, xid, from.x, from.y, ButtonPress, Button1);
  wintest::SendXPointer(x, xid, inside.x, inside.y, MotionNotify, 0, Button1Mask);
  wintest::SendXPointer(x, xid, to.x, to.y, MotionNotify, 0, Button1Mask);
  EXPECT_TRUE(LoopUntil(top, [&] { return GetDisplayedPixel(top, edge.x, edge.y) == (edgeBefore ^ 0xFFFFFF); }))
      << "the rectangle's edge shows while dragging";
  wintest::SendXPointer(x, xid, to.x, to.y, ButtonRelease, Button1, Button1Mask);
  CRenderStatusBar* bar = window.GetStatusBarControl();
  unsigned selected = 0;
  ASSERT_TRUE(LoopUntil(top, [&] { return (selected = CountFlaggedFaces(*view->GetScene(), FACE_SELECTED).faces) > 100; }));
  const std::wstring counts = static_cast<const wchar_t*>(bar->GetPaneText(0));
  // The sample's three materials, whatever was looked up since (the
  // default material is made by the first look-up of id 0).
  EXPECT_NE(counts.find(L"3 materials"), std::wstring::npos) << frontendtest::Narrow(CXTString<wchar_t>(counts.c_str()));
  const size_t selection = counts.find(L"<b>Selection:</b>");
  EXPECT_NE(counts.find(L"objects,  " + std::to_wstring(selected) + L" faces", selection), std::wstring::npos)
      << frontendtest::Narrow(CXTString<wchar_t>(counts.c_str()));
  // Drawn in the selection colour (red), over the ground's green.
  COLORREF now = 0;
  EXPECT_TRUE(LoopUntil(top, [&] {
    now = GetDisplayedPixel(top, inside.x, inside.y);
    return GetRValue(now) > GetRValue(insideBefore) + 60 && GetGValue(now) < GetGValue(insideBefore);
  })) << std::hex << insideBefore << " -> " << now;

  // The arrow tool (key S) ends the command: its name leaves the status bar.
  const int helpPane = bar->CommandToIndex(STATUSBAR_COMMAND_PANE);
  ASSERT_GE(helpPane, 0);
  const auto helpShown = [&] {
    return std::wstring(static_cast<const wchar_t*>(bar->GetPaneText(helpPane))).find(L"Face Selection") !=
           std::wstring::npos;
  };
  ASSERT_TRUE(LoopUntil(top, helpShown)) << "the command's name shows while it runs";
  wintest::SendXKey(x, xid, XK_s);
  EXPECT_TRUE(LoopUntil(top, [&] {
    CQorlCommand* c = window.GetCurrentCommand();
    return (c == nullptr || c->GetCommandID().GetID() != FCC("SLFC")) && !helpShown();
  })) << frontendtest::Narrow(bar->GetPaneText(helpPane)) << " current " << (window.GetCurrentCommand() ? frontendtest::Narrow(CXTString<wchar_t>(window.GetCurrentCommand()->GetName())) : std::string("none"));
}

// View > Fit On View, and keypad 0 (Num Lock on), after a wheel zoom: the
// camera comes back to the distance that shows the whole scene.
TEST_F(OptimizerView, FitOnViewBringsTheWholeSceneBackAfterAWheelZoom) {
  if (session == nullptr) GTEST_SKIP() << "no X server";
  COptimizerWnd& window = *session->info()->window;
  const HWND top = session->top();
  C3DView* view = window.Get3DView();
  const POINT at = session->ShownViewCentre();
  ASSERT_GE(at.x, 0);
  const unsigned fitId = window.GetCommands()->GetWindowsId(window.FindCommand(FCC("RSZO")));
  // The whole scene in view, as the menu fits it.
  ::PostMessageW(top, WM_COMMAND, fitId, 0);
  LoopUntil(top, [] { return false; }, 1);
  const float fitted = view->GetViewSettings().camera.GetDist2Target();
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "keypad 0" : "View > Fit On View");
    for (int notch = 0; notch < 3; ++notch) ASSERT_TRUE(SendDisplayWheel(x, top, at, true));
    ASSERT_TRUE(LoopUntil(top, [&] { return view->GetViewSettings().camera.GetDist2Target() < fitted * 0.9f; }));
    if (byKey) {
      ::SetFocus(view->m_hWnd);
      // With Num Lock on, as the pad's digits need.
      const unsigned numLock = XkbKeysymToModifiers(x, XK_Num_Lock);
      wintest::SendXKeyEdge(x, GetDisplayWindow(top), XK_KP_0, true, numLock);
      wintest::SendXKeyEdge(x, GetDisplayWindow(top), XK_KP_0, false, numLock);
    } else {
      ::PostMessageW(top, WM_COMMAND, fitId, 0);
    }
    float now = 0;
    EXPECT_TRUE(LoopUntil(top, [&] {
      now = view->GetViewSettings().camera.GetDist2Target();
      return std::abs(now - fitted) < fitted * 0.01f;
    })) << now << " for " << fitted;
  }
}

// Toolbars docked along the top in rows given out of their order (2, 0, 1)
// come back in the next run each in the row and at the offset it had.
TEST_F(OptimizerScreenFit, EveryToolbarComesBackInTheRowAndAtTheOffsetItWasLeft) {
  wintest::VirtualDisplay display("1600x1000x24");
  if (!display.open()) GTEST_SKIP() << "no X server";
  InitTessarin(0);
  std::map<int, std::pair<int, int>> left;  // bar id: row, offset
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    COptimizerWnd& window = *session.info()->window;
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    std::vector<CCustomToolbar*> bars = window.CollectToolbars();
    ASSERT_GE(bars.size(), 3u);
    // The first bar below the other two, the second above: docked row by
    // row, as a user drags them.
    const int rows[3] = {2, 0, 1};
    for (const int i : {1, 2, 0}) window.DockControlBar(bars[size_t(i)], CBRS_ALIGN_TOP, rows[i], 40 * (i + 1));
    LoopUntil(session.top(), [] { return false; }, 1);
    for (int i = 0; i < 3; ++i) left[bars[size_t(i)]->GetDlgCtrlID()] = {bars[size_t(i)]->GetDockRow(), bars[size_t(i)]->GetDockOffset()};
    ASSERT_GT(bars[0]->GetDockRow(), bars[2]->GetDockRow());
    ASSERT_GT(bars[2]->GetDockRow(), bars[1]->GetDockRow());
  }
  {
    Session session(m_root);
    ASSERT_NE(session.info(), nullptr);
    ASSERT_TRUE(LoopUntil(session.top(), [&] { return GetDisplayWindow(session.top()) != 0; }));
    for (CCustomToolbar* bar : session.info()->window->CollectToolbars()) {
      const auto was = left.find(bar->GetDlgCtrlID());
      if (was == left.end()) continue;
      EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_TOP)) << bar->GetDlgCtrlID();
      EXPECT_EQ(bar->GetDockRow(), was->second.first) << bar->GetDlgCtrlID();
      EXPECT_EQ(bar->GetDockOffset(), was->second.second) << bar->GetDlgCtrlID();
    }
  }
  CloseTessarin(0);
}

namespace {

// The faults of a menu's separators, by the menu's path: one first or
// last, two in a row, a sub-menu of separators alone.
void SeparatorFaults(HMENU menu, const std::string& path, std::vector<std::string>& faults) {
  const int count = ::GetMenuItemCount(menu);
  bool previous = false;
  int items = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
    HMENU sub = ::GetSubMenu(menu, i);
    const bool separator = sub == nullptr && ::GetMenuItemID(menu, i) == 0;
    if (separator && (i == 0 || i == count - 1)) faults.push_back(path + ": a separator at " + std::to_string(i));
    if (separator && previous) faults.push_back(path + ": two separators at " + std::to_string(i));
    previous = separator;
    if (!separator) ++items;
    if (sub != nullptr) SeparatorFaults(sub, path + " > " + frontendtest::Narrow(CXTString<wchar_t>(text)), faults);
  }
  if (count > 0 && items == 0) faults.push_back(path + ": separators alone");
}

}  // namespace

// The menus of the optimizer window hold no empty box and no run of blank
// rows where commands were left out.
TEST_F(OptimizerView, NoMenuIsEmptyOrShowsARunOfSeparators) {
  if (session == nullptr) GTEST_SKIP() << "no X server";
  // Each menu of the bar as it opens (the commands fill their sub-menus then).
  const HWND top = session->top();
  HMENU bar = session->info()->window->GetMainMenu()->m_hMenu;
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i)
    if (HMENU menu = ::GetSubMenu(bar, i)) ::SendMessageW(top, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(i, FALSE));
  std::vector<std::string> faults;
  SeparatorFaults(bar, "menu bar", faults);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// The toolbars of the optimizer window as they are drawn: where commands
// were left out no empty slot stays, no separator opens or ends a bar and
// none follows another; in the vertical bar a separator is a thin row, so
// that the arrow and the gear stand at most one such row apart.
TEST_F(OptimizerView, NoToolbarShowsAnEmptySlotOrARunOfSeparators) {
  if (session == nullptr) GTEST_SKIP() << "no X server";
  const HWND top = session->top();
  ASSERT_TRUE(LoopUntil(top, [&] { return GetDisplayWindow(top) != 0; }));
  int vertical = 0;
  for (CCustomToolbar* bar : session->info()->window->CollectToolbars()) {
    const int count = bar->GetButtonCount();
    SCOPED_TRACE(bar->GetDlgCtrlID());
    bool previous = true;  // the start counts as a separator
    for (int i = 0; i < count; ++i) {
      TBBUTTON button{};
      ASSERT_TRUE(bar->GetButton(i, &button));
      const bool separator = (button.fsStyle & BTNS_SEP) != 0;
      EXPECT_FALSE(separator && previous) << "a separator at " << i << " follows the start or a separator";
      EXPECT_FALSE(separator && i == count - 1) << "a separator ends the bar";
      previous = separator;
    }
    if ((bar->GetStyle() & CCS_VERT) == 0) continue;
    ++vertical;
    // Consecutive buttons stand no more than a thin row apart.
    RECT before{}, after{};
    for (int i = 0, last = -1; i < count; ++i) {
      TBBUTTON button{};
      bar->GetButton(i, &button);
      if (button.fsStyle & BTNS_SEP) continue;
      if (last >= 0) {
        bar->GetItemRect(last, &before);
        bar->GetItemRect(i, &after);
        EXPECT_LE(after.top - before.bottom, (before.bottom - before.top) / 2) << "buttons " << last << " and " << i;
      }
      last = i;
    }
  }
  EXPECT_GE(vertical, 1) << "the window has its vertical toolbar";
}

namespace {

// The item of a menu, searched through its sub-menus, whose text without
// '&' is name; its menu and position.
bool FindMenuItem(HMENU menu, const std::wstring& name, HMENU& holder, int& position) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
    std::wstring plain;
    for (const wchar_t* c = text; *c != 0 && *c != L'\t'; ++c)
      if (*c != L'&') plain += *c;
    if (plain == name) {
      holder = menu, position = i;
      return true;
    }
    if (HMENU sub = ::GetSubMenu(menu, i); sub != nullptr && FindMenuItem(sub, name, holder, position)) return true;
  }
  return false;
}

}  // namespace

namespace {

// The pop-up menus open on the display, the newest last.
std::vector<HWND> OpenPopups() {
  std::vector<HWND> popups;
  for (HWND w = ::FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w != nullptr;
       w = ::FindWindowExW(nullptr, w, L"#32768", nullptr))
    if (::IsWindowVisible(w)) popups.push_back(w);
  return popups;
}

// Inside the menu loop: View's pop-up shown, a click on its "Render" item,
// then the pixels of Render's pop-up read: beside each item's picture.
struct RenderMenuPlay {
  HMENU view = nullptr, render = nullptr;
  int renderAt = -1;
  std::vector<HWND> seen;
  bool clicked = false, done = false;
  std::vector<std::pair<bool, COLORREF>> corners;  // checked, pixel
  int ticks = 0, shownTicks = 0;
};
RenderMenuPlay* g_renderPlay = nullptr;

void PlayTheRenderMenu(HWND, UINT, UINT_PTR id, DWORD) {
  RenderMenuPlay& play = *g_renderPlay;
  if (play.done) return;
  const std::vector<HWND> popups = OpenPopups();
  if (++play.ticks > 3000) {  // never left open
    play.done = true;
    ::KillTimer(nullptr, id);
    ::EndMenu();
    return;
  }
  if (!play.clicked && popups.size() == 1) {
    const RECT item = GetMenuItemBounds(play.view, play.renderAt);
    RECT outer;
    ::GetWindowRect(popups[0], &outer);
    POINT origin{0, 0};
    ::ClientToScreen(popups[0], &origin);
    const int x = origin.x - outer.left + item.left + 30, y = origin.y - outer.top + (item.top + item.bottom) / 2;
    if (GetDisplayedPixel(popups[0], x, y) == CLR_INVALID) return;
    play.seen = popups;
    play.clicked = SendDisplayClick(popups[0], x, y);
    return;
  }
  if (!play.clicked || popups.size() < 2) return;
  if (++play.shownTicks < 10) return;  // a few ticks to be drawn
  HWND render = popups.back() == play.seen[0] ? popups.front() : popups.back();
  RECT outer;
  ::GetWindowRect(render, &outer);
  POINT origin{0, 0};
  ::ClientToScreen(render, &origin);
  play.corners.clear();
  for (int i = 0; i < ::GetMenuItemCount(play.render); ++i) {
    if (::GetMenuItemID(play.render, i) == 0 || ::GetSubMenu(play.render, i) != nullptr) continue;
    RECT column{};
    GetMenuItemBounds(play.render, i, &column);
    // Just left of the picture, half way down it.
    const COLORREF pixel = GetDisplayedPixel(render, origin.x - outer.left + column.left - 1,
                                             origin.y - outer.top + (column.top + column.bottom) / 2);
    if (pixel == CLR_INVALID) return;  // not drawn yet
    play.corners.push_back({(::GetMenuState(play.render, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0, pixel});
  }
  play.done = true;
  ::KillTimer(nullptr, id);
  ::EndMenu();
}

}  // namespace

// View > Render marks the render mode the view is in ("Solid" and
// "Smooth" at the window's start): in the menu's state, and on the
// display, where a checked item's picture stands on a square of its own.
TEST_F(OptimizerView, TheRenderMenuMarksTheCurrentRenderMode) {
  if (session == nullptr) GTEST_SKIP() << "no X server";
  const HWND top = session->top();
  ASSERT_TRUE(LoopUntil(top, [&] { return GetDisplayWindow(top) != 0; }));
  HMENU bar = session->info()->window->GetMainMenu()->m_hMenu;
  RenderMenuPlay play;
  for (int i = 0; i < ::GetMenuItemCount(bar) && play.view == nullptr; ++i) {
    wchar_t text[64] = {};
    ::GetMenuStringW(bar, UINT(i), text, 64, MF_BYPOSITION);
    if (std::wstring(text) == L"&View") play.view = ::GetSubMenu(bar, i);
  }
  ASSERT_NE(play.view, nullptr);
  // The menus as they open, sub-menus after their menu.
  std::vector<HMENU> opening{play.view};
  for (size_t k = 0; k < opening.size(); ++k) {
    ::SendMessageW(top, WM_INITMENUPOPUP, WPARAM(opening[k]), MAKELPARAM(k, FALSE));
    for (int i = 0; i < ::GetMenuItemCount(opening[k]); ++i)
      if (HMENU sub = ::GetSubMenu(opening[k], i)) opening.push_back(sub);
  }
  HMENU holder = nullptr;
  ASSERT_TRUE(FindMenuItem(play.view, L"Render", holder, play.renderAt));
  play.render = ::GetSubMenu(holder, play.renderAt);
  ASSERT_NE(play.render, nullptr);
  for (const wchar_t* name : {L"Solid", L"Smooth"}) {
    int position = -1;
    ASSERT_TRUE(FindMenuItem(play.render, name, holder, position)) << frontendtest::Narrow(CXTString<wchar_t>(name));
    EXPECT_NE(::GetMenuState(holder, UINT(position), MF_BYPOSITION) & MF_CHECKED, 0u)
        << frontendtest::Narrow(CXTString<wchar_t>(name)) << " is marked";
  }
  // Alt+V opens View; the play clicks "Render" and reads its pop-up.
  g_renderPlay = &play;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &PlayTheRenderMenu);
  const ::Window window = wintest::XFocusedWindow(x);
  wintest::SendXKeyEdge(x, window, XK_Alt_L, true);
  wintest::SendXKey(x, window, XK_v);
  wintest::SendXKeyEdge(x, window, XK_Alt_L, false, Mod1Mask);
  EXPECT_TRUE(LoopUntil(top, [&] { return play.done; }, 60));
  ::KillTimer(nullptr, timer);
  g_renderPlay = nullptr;
  ASSERT_TRUE(play.clicked) << "View's pop-up was shown";
  // Beside its picture a checked item shows its mark; an unchecked item
  // the menu's face (the row under the pointer aside, in the highlight).
  std::map<COLORREF, int> uncheckedPixels;
  int checked = 0;
  for (const auto& [isChecked, pixel] : play.corners) {
    if (isChecked) ++checked;
    else ++uncheckedPixels[pixel];
  }
  ASSERT_GE(checked, 1);
  ASSERT_FALSE(uncheckedPixels.empty());
  const COLORREF face = std::max_element(uncheckedPixels.begin(), uncheckedPixels.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                        })->first;
  for (const auto& [isChecked, pixel] : play.corners)
    if (isChecked) {
      EXPECT_NE(pixel, face) << "a checked item looks like an unchecked one";
    }
}
