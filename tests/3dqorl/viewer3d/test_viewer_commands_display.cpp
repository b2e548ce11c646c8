// The viewer frame on an X11 display: real key and wheel events reach the
// navigation commands through the frame's shortcuts and the select tool,
// and the picture read back from the display shows the scene zoomed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/resources/cursor_resources.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/smooth_preferences.h"
#include "3dqorl/viewer3d/panels_3d.h"
#include "tests/platform/win32/window_test_support.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "shown_viewer_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode

namespace {

using namespace viewertest;

// The view's picture, every step-th pixel of every step-th row.
std::vector<COLORREF> ViewPicture(ShownViewer& frame, int step) {
  POINT origin{0, 0};
  frame.view.ClientToScreen(&origin);
  RECT outer;
  frame.GetWindowRect(&outer);
  // The frame lays its view out: every pixel of it counts.
  RECT view{};
  frame.view.GetClientRect(&view);
  std::vector<COLORREF> picture;
  for (int y = 0; y < view.bottom; y += step)
    for (int x = 0; x < view.right; x += step)
      picture.push_back(GetDisplayedPixel(frame.m_hWnd, origin.x - outer.left + x, origin.y - outer.top + y));
  return picture;
}

// Pixels of the view, every fourth one, brighter in red than the blue
// background: the lit cube.
int CubePixels(ShownViewer& frame) {
  int n = 0;
  for (const COLORREF c : ViewPicture(frame, 4))
    if (c != CLR_INVALID && GetRValue(c) > 100) ++n;
  return n;
}

// How many pixels of two pictures differ by more than a few levels.
int DifferentPixels(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int d = std::abs(int(GetRValue(a[i])) - int(GetRValue(b[i]))) +
                  std::abs(int(GetGValue(a[i])) - int(GetGValue(b[i]))) +
                  std::abs(int(GetBValue(a[i])) - int(GetBValue(b[i])));
    if (d > 6) ++n;
  }
  return n;
}

// Whether the view's picture comes to differ from the one before in more
// than 2000 of its sampled pixels.
testing::AssertionResult PictureChangesFrom(ShownViewer& frame, const std::vector<COLORREF>& before) {
  std::vector<COLORREF> now;
  if (LoopUntil(frame, [&] {
        now = ViewPicture(frame, 2);
        return DifferentPixels(before, now) > 2000;
      }))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << DifferentPixels(before, now) << " pixels of " << now.size() << " changed";
}

// Degrees in radians.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A turn of the wheel (button 4 forward, 5 back) at a point of the window.
void SendXWheel(Display* x, ::Window to, int px, int py, unsigned int button) {
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.type = type;
    e.xbutton.display = x;
    e.xbutton.window = to;
    e.xbutton.root = DefaultRootWindow(x);
    e.xbutton.x = px;
    e.xbutton.y = py;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(x, to, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(x);
}

}  // namespace

TEST(ViewerCommandsDisplay, RealKeysAndTheWheelZoomTheShownScene) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  SetRendererFactory(nullptr);
  {
    ShownViewer frame;
    ASSERT_NE(frame.view.m_hWnd, nullptr);
    C3DScene* scene = new C3DScene;
    scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0)), true);
    frame.SetCurrentScene(scene, true);
    frame.view.SetBackgroundColor(0, 0, 255);
    ASSERT_TRUE(frame.RunCommand(FCC("SELC"), 0, nullptr));
    GlViewSettings s = frame.view.GetViewSettings();
    s.camera.SetEyeFromTargetDistance(C3DTVector<float>(0, 0, 0), 14);
    s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA | GlViewSettings::GLVS_APPLY_UPDATE;
    frame.view.SetViewSettings(s);
    frame.view.UpdateView(GLUPDATE_FLUSH_ALL);
    frame.SetFocus();
    ::Window xFrame = 0;
    ASSERT_TRUE(LoopUntil(frame, [&] { return (xFrame = FocusNamed(x, "Viewer")) != 0; }));
    SetFocus(frame.view.m_hWnd);
    int before = 0;
    ASSERT_TRUE(LoopUntil(frame, [&] { return (before = CubePixels(frame)) > 0; }));

    // Numeric-pad + three times: the camera comes closer, the cube grows.
    const float far = frame.view.GetViewSettings().camera.GetDist2Target();
    for (int i = 0; i < 3; ++i) wintest::SendXKey(x, xFrame, XK_KP_Add);
    ASSERT_TRUE(LoopUntil(frame, [&] { return frame.view.GetViewSettings().camera.GetDist2Target() < far * 0.8f; }));
    int closer = 0;
    EXPECT_TRUE(LoopUntil(frame, [&] { return (closer = CubePixels(frame)) > before; })) << before << " " << closer;

    // The wheel turned back zooms out again.
    const float near = frame.view.GetViewSettings().camera.GetDist2Target();
    // Over the view: the wheel turns what is under the pointer.
    RECT v{};
    ::GetClientRect(frame.view.m_hWnd, &v);
    ::MapWindowPoints(frame.view.m_hWnd, frame.m_hWnd, reinterpret_cast<POINT*>(&v), 2);
    for (int i = 0; i < 4; ++i) SendXWheel(x, xFrame, (v.left + v.right) / 2, (v.top + v.bottom) / 2, Button5);
    EXPECT_TRUE(LoopUntil(frame, [&] { return frame.view.GetViewSettings().camera.GetDist2Target() > near; }));
    EXPECT_TRUE(LoopUntil(frame, [&] { return CubePixels(frame) < closer; }));

    // The section plane: opening puts one plane through the scene centre
    // and switches the display on; the display switch does nothing while
    // it is open and flips the display once it is closed.
    if (frame.view.GetRendererClass() == FCC("GL3 ")) {
      ASSERT_TRUE(frame.RunCommand(FCC("SCPL"), 0, nullptr));
      ASSERT_NE(frame.view.GetViewSettings().sections, nullptr);
      EXPECT_EQ(frame.view.GetViewSettings().sections->GetSize(), 1);
      EXPECT_TRUE(frame.view.GetViewFlags() & GLVIEW_SECTION);
      frame.RunCommand(FCC("SHSC"), 0, nullptr);
      EXPECT_TRUE(frame.view.GetViewFlags() & GLVIEW_SECTION);
      EXPECT_EQ(frame.GetCurrentCommand()->GetID(), FCC("SCPL"));
      frame.GetCommands()->CloseCurrentCommand(VALIDATE_APPLY);
      EXPECT_TRUE(frame.view.GetViewFlags() & GLVIEW_SECTION);
      frame.RunCommand(FCC("SHSC"), 0, nullptr);
      EXPECT_FALSE(frame.view.GetViewFlags() & GLVIEW_SECTION);
    }
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
  XCloseDisplay(x);
}

TEST(ViewerCommandsDisplay, CustomSmoothingAppliesTheAngleEnteredInItsDialog) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  SetRendererFactory(nullptr);
  ScratchProfile scratch("smoothing");
  CApplicationProfile& profile = scratch.profile;
  {
    ShownViewer frame;
    ASSERT_NE(frame.view.m_hWnd, nullptr);
    C3DScene* scene = new C3DScene;
    // On its side, its axis across the view: the round side faces the camera.
    C3DObject* cylinder = CreateCylinderObject(C3DTPoint<float>(0, 0, 0), 1, 2, 16, 1, true, false, 0, 0);
    C4x4TMatrix<float> turn;
    turn.SetRotation(90 * kDegree, 0, 0, 1);
    cylinder->MatrixTransform(turn);
    scene->AddNode(nullptr, new C3DSceneNode(cylinder), true);
    scene->SetSmoothAngle(float(10 * kDegree), true);
    frame.SetCurrentScene(scene, true);
    frame.view.SetBackgroundColor(0, 0, 255);
    // The smoothing submenu comes with smooth shading.
    frame.SetViewFlags(GLVIEW_GOURAUD, 1);
    ASSERT_TRUE(LoopUntil(frame, [&] { return CubePixels(frame) > 0; }));
    const std::vector<COLORREF> at10 = ViewPicture(frame, 2);
    CQorlCommand* group = frame.GetCommands()->GetCommandById(FCC("RDMD"));
    ASSERT_NE(group, nullptr);
    // The render-mode pop-up: its smoothing submenu by the mnemonic, down to
    // the custom entry; in the dialog a page along the slider (20 degrees)
    // and OK.
    for (WORD key : {WORD('S'), WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_RETURN),
                     WORD(VK_NEXT), WORD(VK_RETURN)})
      wintest::Tap(key);
    CPoint at(60, 60);
    EXPECT_EQ(group->OnToolbarMenu(at), 1);
    EXPECT_NEAR(scene->GetSmoothAngle() / kDegree, 30, 0.01);
    // The sides meet at 22.5 degrees: flat bands at 10, shaded round at 30.
    EXPECT_TRUE(PictureChangesFrom(frame, at10));
    // Cancelled, the dialog leaves the angle; the profile keeps the last
    // custom angle.
    for (WORD key : {WORD('S'), WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_RETURN), WORD(VK_ESCAPE)})
      wintest::Tap(key);
    EXPECT_EQ(group->OnToolbarMenu(at), 1);
    EXPECT_NEAR(scene->GetSmoothAngle() / kDegree, 30, 0.01);
    EXPECT_EQ(profile.GetProfileInt(L"Render", L"smoothAngle", 0), 30u);
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

// Quadrangles are drawn from a triangulated copy of the object: the copy
// smooths at the scene's angle, not at the preferences'.
TEST(ViewerCommandsDisplay, AnObjectOfQuadranglesIsSmoothedAtTheScenesAngle) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  SetRendererFactory(nullptr);
  ScratchProfile scratch("quadsmoothing");
  {
    ShownViewer frame;
    ASSERT_NE(frame.view.m_hWnd, nullptr);
    C3DScene* scene = new C3DScene;
    // A plane of 8 by 8 quadrangles facing the view, bent across into half
    // a cylinder: its facets meet at 22.5 degrees.
    C3DObject* bent = CreatePlaneObject(C3DTPoint<float>(0, 0, 0), C3DTVector<float>(0, -1, 0), 2, 2, 8, 8, false,
                                        0, 0);
    C3DPointList& points = *bent->GetPointList();
    for (int i = 0; i < points.GetSize(); ++i) {
      C3DTPoint<float>& p = *points[i];
      const double a = (double(p.x) + 1) * 90 * kDegree;
      p.x = float(-std::cos(a));
      p.y = float(-std::sin(a));
    }
    bent->Invalidate(1, true);
    ASSERT_FALSE(bent->IsTriangular(_FACE_PROPERTIES(0), true));
    scene->AddNode(nullptr, new C3DSceneNode(bent), true);
    // The preferences smooth wide; the scene does not store its angle there.
    Set3DPreferencesSmoothAngle(float(60 * kDegree));
    scene->SetSmoothAngle(float(10 * kDegree), false);
    frame.SetCurrentScene(scene, true);
    frame.view.SetBackgroundColor(0, 0, 255);
    frame.SetViewFlags(GLVIEW_GOURAUD, 1);
    ASSERT_TRUE(LoopUntil(frame, [&] { return CubePixels(frame) > 0; }));
    const std::vector<COLORREF> at10 = ViewPicture(frame, 2);
    scene->SetSmoothAngle(float(30 * kDegree), false);
    frame.UpdateView(0x10000);
    EXPECT_TRUE(PictureChangesFrom(frame, at10));
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

namespace {

using wintest::SendXKeyEdge;

// The viewer, counting the scene-time changes it is told of.
class TimeViewer : public ShownViewer {
 public:
  void SceneChanged(uint32_t kind, void* data, bool redraw) override {
    if (kind & 0x8000) ++timeChanges;
    ShownViewer::SceneChanged(kind, data, redraw);
  }
  int timeChanges = 0;
};

// A cube whose node has keys at 0 and 10: the scene's time runs from 0 to 10.
C3DScene* AnimatedCube() {
  C3DScene* scene = new C3DScene;
  auto* node = new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0));
  scene->AddNode(nullptr, node, true);
  node->CreateKey(0, kKeyIDMatrix);
  node->CreateKey(10, kKeyIDMatrix);
  return scene;
}

// A private X server, a connection of the test's own to send events
// through, and the real renderers.
class ViewerOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "no X server";
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    SetRendererFactory(nullptr);
  }
  void TearDown() override {
    if (x != nullptr) XCloseDisplay(x);
  }
  // Shows the scene in the frame, runs the tool and gives the frame the
  // focus; the frame's X window (0 when the tool did not run).
  ::Window Show(ShownViewer& frame, C3DScene* scene, unsigned int tool) {
    frame.SetCurrentScene(scene, true);
    if (!frame.RunCommand(tool, 0, nullptr) || frame.GetCurrentCommand() == nullptr ||
        frame.GetCurrentCommand()->GetID() != tool)
      return 0;
    frame.SetFocus();
    ::Window xFrame = 0;
    EXPECT_TRUE(LoopUntil(frame, [&] { return (xFrame = FocusNamed(x, "Viewer")) != 0; }));
    SetFocus(frame.view.m_hWnd);
    return xFrame;
  }
  // A point of the view in the frame window's coordinates, as X events
  // to the frame give it.
  static POINT InFrame(ShownViewer& frame, int x, int y) {
    POINT origin{0, 0};
    frame.view.ClientToScreen(&origin);
    RECT outer;
    frame.GetWindowRect(&outer);
    return POINT{origin.x - outer.left + x, origin.y - outer.top + y};
  }
  testsupport::VirtualDisplay display;
  Display* x = nullptr;
};

}  // namespace

TEST_F(ViewerOnDisplay, ShiftHeldGivesTheSelectToolForTheWhileAndTheStatusHelpSaysSo) {
  {
    ShownViewer frame;
    C3DScene* scene = AnimatedCube();
    const ::Window xFrame = Show(frame, scene, FCC("CTPI"));
    ASSERT_NE(xFrame, 0u);
    // Another tool runs: the status help adds how Shift gives the view.
    CXTString<wchar_t> help;
    EXPECT_TRUE(frame.GetCommands()->GetCommandHelp(frame.GetCurrentCommand(), HELP_KEYS, help));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(help)), L"<b><k>Shift: </k>Modify point of view</b>");
    SendXKeyEdge(x, xFrame, XK_Shift_L, true);
    EXPECT_TRUE(LoopUntil(frame, [&] { return frame.GetCurrentCommand()->GetID() == FCC("SELC"); }));
    CXTString<wchar_t> none;
    EXPECT_FALSE(frame.GetCommands()->GetCommandHelp(frame.GetCurrentCommand(), HELP_KEYS, none));
    SendXKeyEdge(x, xFrame, XK_Shift_L, false);
    EXPECT_TRUE(LoopUntil(frame, [&] { return frame.GetCurrentCommand()->GetID() == FCC("CTPI"); }));
    // The select tool itself gets no such line.
    ASSERT_TRUE(frame.RunCommand(FCC("SELC"), 0, nullptr));
    EXPECT_FALSE(frame.GetCommands()->GetCommandHelp(frame.GetCurrentCommand(), HELP_KEYS, none));
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

TEST_F(ViewerOnDisplay, TheWheelWithRightCtrlOrRightShiftStepsTheSceneTime) {
  {
    TimeViewer frame;
    C3DScene* scene = AnimatedCube();
    const ::Window xFrame = Show(frame, scene, FCC("SELC"));
    ASSERT_NE(xFrame, 0u);
    const POINT at = InFrame(frame, 60, 60);
    const int px = at.x, py = at.y;
    // Right Ctrl: one time unit. Backwards from 0 the scene refuses -1 and
    // the frame hears nothing: the step forward after it is the only one
    // told.
    SendXKeyEdge(x, xFrame, XK_Control_R, true);
    ASSERT_TRUE(LoopUntil(frame, [&] { return (::GetKeyState(VK_RCONTROL) & 0x8000) != 0; }));
    SendXWheel(x, xFrame, px, py, Button5);
    SendXWheel(x, xFrame, px, py, Button4);
    EXPECT_TRUE(LoopUntil(frame, [&] { return scene->GetCurrentTime() == 1; }));
    EXPECT_EQ(frame.timeChanges, 1);
    SendXKeyEdge(x, xFrame, XK_Control_R, false);
    // Right Shift: to the next key.
    SendXKeyEdge(x, xFrame, XK_Shift_R, true);
    ASSERT_TRUE(LoopUntil(frame, [&] { return (::GetKeyState(VK_RSHIFT) & 0x8000) != 0; }));
    SendXWheel(x, xFrame, px, py, Button4);
    EXPECT_TRUE(LoopUntil(frame, [&] { return scene->GetCurrentTime() == 10; }));
    EXPECT_EQ(frame.timeChanges, 2);
    SendXKeyEdge(x, xFrame, XK_Shift_R, false);
    // Without them the wheel is the tool's (a zoom): the time stays, as the
    // Right Ctrl step back after it shows.
    ASSERT_TRUE(LoopUntil(frame, [&] { return (::GetKeyState(VK_SHIFT) & 0x8000) == 0; }));
    const float distance = frame.view.GetViewSettings().camera.GetDist2Target();
    SendXWheel(x, xFrame, px, py, Button5);
    EXPECT_TRUE(LoopUntil(frame, [&] { return frame.view.GetViewSettings().camera.GetDist2Target() != distance; }));
    SendXKeyEdge(x, xFrame, XK_Control_R, true);
    ASSERT_TRUE(LoopUntil(frame, [&] { return (::GetKeyState(VK_RCONTROL) & 0x8000) != 0; }));
    SendXWheel(x, xFrame, px, py, Button5);
    EXPECT_TRUE(LoopUntil(frame, [&] { return scene->GetCurrentTime() == 9; }));
    EXPECT_EQ(frame.timeChanges, 3);
    SendXKeyEdge(x, xFrame, XK_Control_R, false);
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

namespace {

// A button pressed or let go, or the pointer moved (a button given then
// as held), at a point of the window.
void SendXButton(Display* x, ::Window to, int px, int py, int type, unsigned int button) {
  wintest::SendXPointer(x, to, px, py, type, type == MotionNotify ? 0 : button, type == MotionNotify ? button : 0);
}

// The resource id of the cursor shown; 0 for another cursor.
unsigned int ShownCursor() {
  const CursorResource* cursor = GetCursorPicture(::GetCursor());
  return cursor != nullptr ? cursor->picture.id : 0;
}

}  // namespace

TEST_F(ViewerOnDisplay, TheToolsShowTheirOwnCursorsWithTheirHotSpots) {
  {
    ShownViewer frame;
    C3DScene* scene = AnimatedCube();
    const ::Window xFrame = Show(frame, scene, FCC("SELC"));
    ASSERT_NE(xFrame, 0u);
    const POINT at = InFrame(frame, 60, 60);
    const int px = at.x, py = at.y;
    // Moving with the middle button down pans: the hand.
    SendXButton(x, xFrame, px, py, MotionNotify, 0);
    SendXButton(x, xFrame, px, py, ButtonPress, Button2);
    SendXButton(x, xFrame, px + 10, py + 6, MotionNotify, 0);
    EXPECT_TRUE(LoopUntil(frame, [&] { return ShownCursor() == IDC_VIEWER_PAN; })) << ShownCursor();
    const CursorResource* pan = GetCursorPicture(::GetCursor());
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->hotX, 16);
    EXPECT_EQ(pan->hotY, 16);
    EXPECT_EQ(pan->picture.width, 32);
    // The X server shows it over the frame.
    unsigned long panning = 0;
    EXPECT_TRUE(LoopUntil(frame, [&] { return (panning = GetDisplayedCursor(frame.m_hWnd)) != 0; }));
    SendXButton(x, xFrame, px + 10, py + 6, ButtonRelease, Button2);
    // Idle again, the tool shows the system arrow, and so does the server.
    SendXButton(x, xFrame, px + 12, py + 6, MotionNotify, 0);
    EXPECT_TRUE(LoopUntil(frame, [&] { return ::GetCursor() == ::LoadCursorW(nullptr, IDC_ARROW); }));
    EXPECT_TRUE(LoopUntil(frame, [&] {
      const unsigned long idle = GetDisplayedCursor(frame.m_hWnd);
      return idle != 0 && idle != panning;
    }));
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

namespace {

// The context menus made and gone, and whether the last was up while its
// pop-up loop ran (the loop's timer then closes it with Escape).
int g_menusMade = 0, g_menusGone = 0;
bool g_menuTracked = false;
void CloseMenuLater(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  if (g_menusMade == 0) return;
  g_menuTracked = g_menusGone == 0;
  ::KillTimer(hwnd, id);
  wintest::Tap(VK_ESCAPE);
}

// A context menu that says when it goes.
class CountedMenu : public CCommandMenu {
 public:
  explicit CountedMenu(int* gone) : m_gone(gone) {}
  ~CountedMenu() override { ++*m_gone; }

 private:
  int* m_gone;
};

}  // namespace

TEST_F(ViewerOnDisplay, ARightClickPopsTheViewsContextMenuUpWhenItHasOne) {
  {
    ShownViewer frame;
    C3DScene* scene = AnimatedCube();
    const ::Window xFrame = Show(frame, scene, FCC("SELC"));
    ASSERT_NE(xFrame, 0u);
    g_menusMade = g_menusGone = 0;
    g_menuTracked = false;
    frame.view.menu = [&]() -> CCommandMenu* {
      ++g_menusMade;
      auto* menu = new CountedMenu(&g_menusGone);
      CMenu popup;
      if (!menu->CreateMenu() || !popup.CreatePopupMenu()) return menu;
      popup.AppendMenu(MF_STRING, 48100, L"Entry");
      ::AppendMenuW(menu->m_hMenu, MF_POPUP, UINT_PTR(popup.Detach()), L"Context");
      return menu;
    };
    const POINT at = InFrame(frame, 60, 60);
    ::SetTimer(frame.m_hWnd, 77, 20, &CloseMenuLater);
    SendXButton(x, xFrame, at.x, at.y, ButtonPress, Button3);
    SendXButton(x, xFrame, at.x, at.y, ButtonRelease, Button3);
    EXPECT_TRUE(LoopUntil(frame, [&] { return g_menusGone == 1; }));
    EXPECT_EQ(g_menusMade, 1);
    EXPECT_TRUE(g_menuTracked) << "the menu was up while its loop ran";
    ::KillTimer(frame.m_hWnd, 77);
    frame.view.menu = nullptr;
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

namespace {

// The faces of the object that carry the selected mark.
int SelectedFaces(C3DObject* object) {
  return C3DBaseObject::ToGeomObject(object)->GetFaceList()->CountFacesWithFlags(FACE_SELECTED, FACE_SELECTED);
}

}  // namespace

TEST_F(ViewerOnDisplay, AFaceRectangleDraggedOverASphereSelectsTheFacesInsideThatFaceTheViewer) {
  // The OpenGL 3 renderer, then the fixed pipeline the profile asks for.
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed pipeline" : "OpenGL 3");
    ScratchProfile scratch(fixed ? "facesfixed" : "faces");
    if (fixed) scratch.profile.WriteProfileInt(L"Render", L"GL2", 1);
    ShownViewer frame;
    ASSERT_EQ(frame.view.GetRendererClass(), fixed ? C3DRendererOpenGL2::kRendererClass : FCC("GL3 "));
    C3DScene* scene = new C3DScene;
    C3DObject* sphere = CreateSphereObject(C3DTPoint<float>(0, 0, 0), 1.5, 16, 32, false, 0, 0);
    scene->AddNode(nullptr, new C3DSceneNode(sphere), true);
    const int total = C3DBaseObject::ToGeomObject(sphere)->GetFaceList()->GetSize();
    // The F key, as the frame's shortcut, gives the face selection tool.
    const ::Window xFrame = Show(frame, scene, FCC("SELC"));
    ASSERT_NE(xFrame, 0u);
    wintest::Tap('F');
    ASSERT_TRUE(LoopUntil(frame, [&] {
      const CQorlCommand* current = frame.GetCurrentCommand();
      return current != nullptr && current->GetID() == FCC("SLFC");
    }));
    RECT client{};
    frame.view.GetClientRect(&client);
    CCommandMgr* manager = frame.GetCommands();
    // Each step is taken in before the next goes, as a hand gives them.
    const auto drag = [&](int x0, int y0, int x1, int y1) {
      const POINT from = InFrame(frame, x0, y0), to = InFrame(frame, x1, y1);
      SendXButton(x, xFrame, from.x, from.y, MotionNotify, 0);
      SendXButton(x, xFrame, from.x, from.y, ButtonPress, Button1);
      ASSERT_TRUE(LoopUntil(frame, [&] { return manager->IsClick(); }));
      for (const CPoint at : {CPoint((x0 + x1) / 2, (y0 + y1) / 2), CPoint(x1, y1)}) {
        const POINT in = InFrame(frame, at.x, at.y);
        SendXButton(x, xFrame, in.x, in.y, MotionNotify, Button1Mask);
        ASSERT_TRUE(LoopUntil(frame, [&] { return manager->GetPrevMousePos() == at; }));
      }
      SendXButton(x, xFrame, to.x, to.y, ButtonRelease, Button1);
      ASSERT_TRUE(LoopUntil(frame, [&] { return !manager->IsClick(); }));
    };
    // Over the whole view: the half of the sphere turned towards the viewer.
    drag(1, 1, client.right - 2, client.bottom - 2);
    ASSERT_TRUE(LoopUntil(frame, [&] { return SelectedFaces(sphere) > 0; }));
    const int front = SelectedFaces(sphere);
    EXPECT_GT(front, total * 3 / 10) << "of " << total;
    EXPECT_LT(front, total * 7 / 10) << "of " << total;
    // A small rectangle at the centre, dragged up and to the left: a few
    // faces, which replace the others.
    const int cx = client.right / 2, cy = client.bottom / 2;
    drag(cx + 25, cy + 25, cx - 25, cy - 25);
    ASSERT_TRUE(LoopUntil(frame, [&] { return SelectedFaces(sphere) < front; }));
    EXPECT_GT(SelectedFaces(sphere), 0);
    // Over the background alone: none is left.
    drag(1, 1, 12, 12);
    EXPECT_TRUE(LoopUntil(frame, [&] { return SelectedFaces(sphere) == 0; }));
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}

namespace {

// The colours displayed in a rectangle of the frame window.
size_t Colours(ShownViewer& frame, const RECT& r) {
  std::vector<COLORREF> seen;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetDisplayedPixel(frame.m_hWnd, x, y);
      if (c != CLR_INVALID && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
  return seen.size();
}

}  // namespace

TEST_F(ViewerOnDisplay, ThePanesShowTheirToolbarsIconsAndTheButtonsOfTheirCommands) {
  {
    ShownViewer frame;
    C3DScene* scene = AnimatedCube();
    ASSERT_NE(Show(frame, scene, FCC("SELC")), 0u);
    CCommandMgr* manager = frame.GetCommands();
    const struct {
      unsigned int panel, toolbar, command, showCommand;
    } panes[] = {{PANEL3D_NOTES, 59444, FCC("DLPI"), FCC("SHNT")},
                 {PANEL3D_OBJECTS, 59443, FCC("SWAL"), FCC("SHOB")},
                 {PANEL3D_MATERIALS, 59445, FCC("MPRO"), FCC("SHMA")}};
    for (const auto& p : panes) {
      auto* control = dynamic_cast<C3DPaneControl*>(frame.GetFramePanels()->GetPanelControl(p.panel));
      ASSERT_NE(control, nullptr) << p.toolbar;
      CCustomToolbar& bar = control->GetPaneToolbar();
      ASSERT_NE(bar.m_hWnd, nullptr) << p.toolbar;
      EXPECT_EQ(bar.GetDlgCtrlID(), int(p.toolbar));
      const int index = bar.CommandToIndex(manager->GetWindowsId(frame.FindCommand(p.command)));
      ASSERT_GE(index, 0) << p.toolbar;
      // The pane shown, its button is drawn: more than one colour in it.
      if (!::IsWindowVisible(bar.m_hWnd)) frame.RunCommand(p.showCommand, 0, nullptr);
      RECT r{};
      bar.GetItemRect(index, &r);
      ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
      RECT outer{};
      frame.GetWindowRect(&outer);
      ::OffsetRect(&r, -outer.left, -outer.top);
      ::InflateRect(&r, -3, -3);
      EXPECT_TRUE(LoopUntil(frame, [&] { return ::IsWindowVisible(bar.m_hWnd) && Colours(frame, r) > 2; }))
          << "toolbar " << p.toolbar;
      // Its tab shows the pane's small icon before the title.
      CCustomDockablePane* pane = frame.GetFramePanels()->GetPanelPane(p.panel);
      ASSERT_NE(pane, nullptr);
      EXPECT_NE(pane->SendMessage(WM_GETICON, ICON_SMALL, 0), 0) << p.toolbar;
      CTabbedPane* group = pane->GetParentTabbedPane();
      ASSERT_NE(group, nullptr) << p.toolbar;
      // Drawn without it, the tab looks otherwise. The tab is found where
      // it is now: the group may lay its tabs out again meanwhile.
      const auto tabPixels = [&] {
        RECT tab = group->GetTabRect(group->FindTab(pane));
        tab.right = tab.left + 3 + ::GetSystemMetrics(SM_CXSMICON);
        ::MapWindowPoints(group->GetTabWnd()->m_hWnd, nullptr, reinterpret_cast<POINT*>(&tab), 2);
        RECT now{};
        frame.GetWindowRect(&now);
        ::OffsetRect(&tab, -now.left, -now.top);
        std::vector<COLORREF> pixels;
        for (int y = tab.top; y < tab.bottom; ++y)
          for (int x = tab.left; x < tab.right; ++x) pixels.push_back(GetDisplayedPixel(frame.m_hWnd, x, y));
        return pixels;
      };
      const std::vector<COLORREF> withIcon = tabPixels();
      const LRESULT icon = pane->SendMessage(WM_SETICON, ICON_SMALL, 0);
      group->GetTabWnd()->Invalidate();
      EXPECT_TRUE(LoopUntil(frame, [&] { return tabPixels() != withIcon; })) << "tab of " << p.toolbar;
      pane->SendMessage(WM_SETICON, ICON_SMALL, icon);
      group->GetTabWnd()->Invalidate();
      EXPECT_TRUE(LoopUntil(frame, [&] { return tabPixels() == withIcon; })) << "tab of " << p.toolbar;
    }
    frame.view.SetScene(nullptr, 0);
    DeleteMe(scene);
  }
}
