// The fixed-pipeline renderer in a real X11 window under Xvfb: a lit cube
// shown after the exposure matches the same view rendered off screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/gl2_renderer.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/scene.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "platform/win32/display_x11.h"
#include "qorltools/services/app_profile.h"
#include "tests/3dqorl/scene/scene_archive_support.h"
#include "view_test_support.h"

using viewtest::ViewInWindow;

// Renders one lit red cube twice through the same scene, first into an 80 by 60 memory bitmap and
// then in an X11 window, and compares the two pixel by pixel. The bitmap is checked on its own
// first, so it can serve as the reference. The profile and renderer factory are installed before
// either view exists and withdrawn at the end.
TEST(GL2RendererDisplay, TheWindowShowsTheLitCube) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // The process id keeps test processes running at the same time out of each other's directories.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gl2_display_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  CApplicationProfile profile;
  profile.SetProfileFile(CXTString<wchar_t>((dir / "app.ini").c_str()));
  SetApplicationProfile(&profile);
  profile.WriteProfileInt(L"Render", L"GL2", 1);
  SetRendererFactory(&CreateFixedPipelineRenderer);
  C3DScene* scene = new C3DScene;
  C3DMaterial* red = scene->GetMaterials().CreateNewMaterial();
  red->SetDiffuseColor(0, CRGBColor(255, 0, 0));
  scenetest::Add(*scene, nullptr, L"cube", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, red->GetMaterialID(), 1));

  C3DView offscreen;
  ASSERT_EQ(offscreen.CreateMemoryRendering(80, 60, 24), 1);
  // Confirms which renderer was picked, since the comparison means nothing for another one.
  ASSERT_EQ(offscreen.GetRendererClass(), C3DRendererOpenGL2::kRendererClass);
  offscreen.SetScene(scene, GLUPDATE_FRAME);
  offscreen.SetBackgroundColor(0, 128, 255);
  offscreen.UpdateView(GLUPDATE_FLUSH_ALL);
  Bitmap* picture = offscreen.CreateBitmapFromScene();
  ASSERT_NE(picture, nullptr);
  // Row 30, column 40 is the middle of the picture. The background there would give red 0 and blue
  // 255, failing both checks below.
  const rgbPixel centre = static_cast<const rgbPixel*>(picture->GetLine(30))[40];
  EXPECT_GT(centre.r, 80);
  EXPECT_LT(centre.b, 40);  // the specular highlight is white

  ViewInWindow shown;
  ASSERT_NE(shown.view, nullptr);
  HWND top = shown.top;
  C3DView* view = shown.view;
  view->SetScene(scene, GLUPDATE_FRAME);
  view->SetBackgroundColor(0, 128, 255);
  view->UpdateView(GLUPDATE_FLUSH_ALL);
  view->Invalidate(FALSE);
  // Painting depends on window messages, so pump until the centre pixel stops looking like
  // background or unreadable.
  ASSERT_TRUE(wintest::PumpUntil([&] {
    const COLORREF shown = GetDisplayedPixel(top, 40, 30);
    return shown != CLR_INVALID && GetRValue(shown) > 60 && GetBValue(shown) < 40;
  }));
  // Samples the centre plus points three pixels inside the borders: 79 - 3 = 76 and 59 - 3 = 56.
  for (int y : {3, 30, 56})
    for (int x : {3, 40, 76}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const COLORREF shown = GetDisplayedPixel(top, x, y);
      const rgbPixel off = static_cast<const rgbPixel*>(picture->GetLine(y))[x];
      EXPECT_NEAR(GetRValue(shown), off.r, 3);
      EXPECT_NEAR(GetGValue(shown), off.g, 3);
      EXPECT_NEAR(GetBValue(shown), off.b, 3);
    }
  DeleteMe(picture);
  offscreen.DeleteMemoryRendering();
  DeleteMe(scene);
  SetRendererFactory(nullptr);
  // The installed profile is a local object, so its pointer is withdrawn before it is destroyed.
  SetApplicationProfile(nullptr);
  std::filesystem::remove_all(dir);
}
