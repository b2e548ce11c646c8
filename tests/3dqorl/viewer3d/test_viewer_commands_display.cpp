// The viewer frame on an X11 display: real key and wheel events reach the
// navigation commands through the frame's shortcuts and the select tool,
// and the picture read back from the display shows the scene zoomed.
#include <gtest/gtest.h>


#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/scene.h"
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

// Pixels of the view, every fourth one, brighter in red than the blue
// background: the lit cube.
int CubePixels(ShownViewer& frame) {
  POINT origin{0, 0};
  frame.view.ClientToScreen(&origin);
  RECT outer;
  frame.GetWindowRect(&outer);
  // The frame lays its view out: every pixel of it counts.
  RECT view{};
  frame.view.GetClientRect(&view);
  int n = 0;
  for (int y = 0; y < view.bottom; y += 4)
    for (int x = 0; x < view.right; x += 4) {
      const COLORREF c = GetDisplayedPixel(frame.m_hWnd, origin.x - outer.left + x, origin.y - outer.top + y);
      if (c != CLR_INVALID && GetRValue(c) > 100) ++n;
    }
  return n;
}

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
    for (int i = 0; i < 4; ++i) SendXWheel(x, xFrame, 60, 45, Button5);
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
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  ScratchProfile scratch("smoothing");
  CApplicationProfile& profile = scratch.profile;
  {
    ShownViewer frame;
    ASSERT_NE(frame.view.m_hWnd, nullptr);
    C3DScene* scene = new C3DScene;
    scene->AddNode(nullptr,
                   new C3DSceneNode(CreateCylinderObject(C3DTPoint<float>(0, 0, 0), 1, 2, 16, 1, true, false, 0, 0)),
                   true);
    scene->SetSmoothAngle(float(10 * kDegree), true);
    frame.SetCurrentScene(scene, true);
    frame.view.SetBackgroundColor(0, 0, 255);
    // The smoothing submenu comes with smooth shading.
    frame.SetViewFlags(GLVIEW_GOURAUD, 1);
    ASSERT_TRUE(LoopUntil(frame, [&] { return CubePixels(frame) > 0; }));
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
