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

  HWND top = wintest::MakeTopLevel(L"3D view", WS_POPUP | WS_VISIBLE, RECT{50, 50, 130, 110});
  ASSERT_NE(top, nullptr);
  C3DView* view = new C3DView;
  CREATESTRUCTW cs{};
  view->PreCreateWindow(cs);
  ASSERT_TRUE(view->CreateEx(0, cs.lpszClass, L"", WS_CHILD | WS_VISIBLE | cs.style, 0, 0, 80, 60, top, nullptr));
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
