// A 3D view in a real X11 window under Xvfb: the picture the display shows
// after the exposure matches the view's off-screen rendering.
#include <gtest/gtest.h>

#include <cstdlib>

#include "3dqorl/render/view_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "platform/win32/display_x11.h"
#include "tests/platform/win32/window_test_support.cpp"
#include "view_test_support.h"

using namespace viewtest;

namespace {

void ExpectNear(COLORREF shown, const rgbPixel& off) {
  EXPECT_NEAR(GetRValue(shown), off.r, 2);
  EXPECT_NEAR(GetGValue(shown), off.g, 2);
  EXPECT_NEAR(GetBValue(shown), off.b, 2);
}

// A view of the library's renderer filling a new shown top-level window of
// width x height at (50, 50); null when a window could not be made.
C3DView* ShowView(HWND& top, int width, int height) {
  top = wintest::MakeTopLevel(L"3D view", WS_POPUP | WS_VISIBLE, RECT{50, 50, 50 + width, 50 + height});
  if (top == nullptr) return nullptr;
  auto* view = new C3DView;
  CREATESTRUCTW cs{};
  view->PreCreateWindow(cs);
  if (view->CreateEx(0, cs.lpszClass, L"", WS_CHILD | WS_VISIBLE | cs.style, 0, 0, width, height, top, nullptr))
    return view;
  delete view;
  return nullptr;
}

}  // namespace

TEST(View3DDisplay, TheWindowShowsTheOffScreenPicture) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  SetRendererFactory(&MakeFake);
  C3DScene* scene = new C3DScene;

  // Off screen first.
  C3DView offscreen;
  ASSERT_EQ(offscreen.CreateMemoryRendering(80, 60, 24), 1);
  offscreen.SetScene(scene, 0);
  offscreen.SetBackgroundColor(0, 128, 255);
  Bitmap* picture = offscreen.CreateBitmapFromScene();
  ASSERT_NE(picture, nullptr);

  // The same view in a window: a child of a shown top-level window.
  ViewInWindow shown;
  ASSERT_NE(shown.view, nullptr);
  HWND top = shown.top;
  C3DView* view = shown.view;
  view->SetScene(scene, 0);
  view->SetBackgroundColor(0, 128, 255);
  const int renders = FakeRenderer::renders;
  ASSERT_TRUE(wintest::PumpUntil([&] {
    return FakeRenderer::renders > renders && GetDisplayedPixel(top, 40, 50) != CLR_INVALID &&
           GetRValue(GetDisplayedPixel(top, 40, 50)) > 200;
  }));
  // Upper half the background, lower half the quad, as off screen.
  for (int y : {5, 25, 35, 55})
    for (int x : {3, 40, 76}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ExpectNear(GetDisplayedPixel(top, x, y), static_cast<const rgbPixel*>(picture->GetLine(y))[x]);
    }
  DeleteMe(picture);
  offscreen.DeleteMemoryRendering();
  DeleteMe(scene);
  SetRendererFactory(nullptr);
}

TEST(View3DDisplay, TheOpenGL3RendererDrawsTheSceneInAWindow) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  SetRendererFactory(nullptr);
  C3DScene* scene = new C3DScene;
  scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0)), true);

  HWND top = nullptr;
  C3DView* view = ShowView(top, 80, 60);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRendererClass(), 0x474C3320u);
  view->SetScene(scene, GLUPDATE_FRAME);
  view->SetBackgroundColor(0, 0, 255);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  // The background at a corner, the lit white cube in the middle.
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF corner = GetDisplayedPixel(top, 2, 2), centre = GetDisplayedPixel(top, 40, 30);
    return corner != CLR_INVALID && GetBValue(corner) > 200 && GetRValue(corner) < 50 && centre != CLR_INVALID &&
           GetRValue(centre) > 100;
  }));
  // On screen the grid and the normals of the selected cube draw too.
  scene->GetChildNode(scene->GetRoot())->SetFlags(2, true);
  GlViewSettings s = view->GetViewSettings();
  s.viewFlags |= GLVIEW_ORBIT_GIZMO | GLVIEW_SELECTION_NORMALS;
  s.changeMask = 0xFFFFFFFF;
  view->SetViewSettings(s);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF centre = GetDisplayedPixel(top, 40, 30);
    return centre != CLR_INVALID && GetRValue(centre) > 100;
  }));
  view->DestroyWindow();
  DestroyWindow(top);
  DeleteMe(scene);
}

TEST(View3DDisplay, OnScreenTheCaptionAndTheSelectionOverlaysShow) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  SetRendererFactory(nullptr);
  C3DScene* scene = new C3DScene;
  HWND top = nullptr;
  C3DView* view = ShowView(top, 120, 90);
  ASSERT_NE(view, nullptr);
  view->SetScene(scene, GLUPDATE_FRAME);
  view->SetBackgroundColor(0, 0, 255);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  // Pixels of the window's area, every second one, that pass a test.
  auto count = [&](int x0, int y0, int x1, int y1, auto pass) {
    int n = 0;
    for (int y = y0; y < y1; y += 2)
      for (int x = x0; x < x1; x += 2) {
        const COLORREF c = GetDisplayedPixel(top, x, y);
        if (c != CLR_INVALID && pass(GetRValue(c), GetGValue(c), GetBValue(c))) ++n;
      }
    return n;
  };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  // Box lines are thin and smoothed over the blue background.
  auto green = [](int r, int g, int b) { return g > 80 && g > r + 60 && g + 40 > b; };
  // An empty scene: the background, the tripod and the caption's white
  // letters along the bottom left.
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF corner = GetDisplayedPixel(top, 118, 2);
    return corner != CLR_INVALID && GetBValue(corner) > 200 && count(0, 50, 120, 90, white) > 4;
  }));
  EXPECT_EQ(count(0, 0, 120, 40, white), 0);

  // A selected cube: its bounding box draws in green with the flag only.
  C3DScene* cube = new C3DScene;
  cube->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0)), true);
  cube->GetChildNode(cube->GetRoot())->SetFlags(2, true);
  view->SetScene(cube, GLUPDATE_FRAME);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  auto box = [&](bool on) {
    GlViewSettings s = view->GetViewSettings();
    s.viewFlags = on ? (s.viewFlags | GLVIEW_SELECTION_BBOX) : (s.viewFlags & ~GLVIEW_SELECTION_BBOX);
    s.changeMask = GlViewSettings::GLVS_APPLY_FLAGS;
    view->SetViewSettings(s);
    view->UpdateView(0);
  };
  box(false);
  // The selected cube, drawn in its highlight, before its box.
  wintest::PumpUntil([&] { return count(40, 20, 80, 60, [](int r, int, int b) { return b > 200 && r > 80; }) > 20; });
  const int without = count(0, 0, 120, 90, green);
  box(true);
  EXPECT_TRUE(wintest::PumpUntil([&] { return count(0, 0, 120, 90, green) > without + 10; })) << without;
  view->DestroyWindow();
  DestroyWindow(top);
  DeleteMe(scene);
  DeleteMe(cube);
}
