// Editing the section plane of a view: opening at the scene centre or on
// the first plane, turning by left drags and moving by middle drags, the
// angle decomposition, closing, and the display switch that an open edit
// blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/objects/primitives.h"
#include "3dqorl/render/layer_postfx.h"
#include "3dqorl/viewer3d/section_plane_edit.h"
#include "tests/3dqorl/render/gl3_test_support.h"

using namespace gl3test;

namespace {

// The plane's normal: the third column of its rotation.
C3DTVector<float> Normal(const C3DTVector<float>& angles) {
  const C4x4TMatrix<float> m = C3DSectionPlaneEdit::Rotation(angles);
  return C3DTVector<float>(m.m[0][2], m.m[1][2], m.m[2][2]);
}

double Dot(const C3DTVector<float>& a, const C3DTVector<float>& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

TEST(SectionAngles, TheDecompositionRoundTrips) {
  struct Case {
    float x, y, z;
  } cases[] = {{0, 0, 1}, {30, 20, 10}, {-120, 45, 170}, {10, -80, -30}, {0, 0, 0}};
  for (const Case& c : cases) {
    const C3DTVector<float> back = C3DSectionPlaneEdit::Angles(C3DSectionPlaneEdit::Rotation(C3DTVector<float>(c.x, c.y, c.z)));
    EXPECT_NEAR(back.x, c.x, 1e-3) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(back.y, c.y, 1e-3);
    EXPECT_NEAR(back.z, c.z, 1e-3);
  }
  // Past the pole guard the third angle is 0, the rotation the same.
  const C3DTVector<float> pole(25, 89, 40);
  const C3DTVector<float> read = C3DSectionPlaneEdit::Angles(C3DSectionPlaneEdit::Rotation(pole));
  EXPECT_EQ(read.z, 0.0f);
  EXPECT_NEAR(read.y, 90.0f, 1e-3);
  // A scaled rotation reads as the rotation.
  C4x4TMatrix<float> scaled = C3DSectionPlaneEdit::Rotation(C3DTVector<float>(30, 20, 10));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) scaled.m[r][c] *= 3;
  EXPECT_NEAR(C3DSectionPlaneEdit::Angles(scaled).x, 30.0f, 1e-3);
}

class SectionEdit : public GL3Fixture {
 protected:
  void TearDown() override {
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  C3DRendererOpenGL3* Open() {
    C3DRendererOpenGL3* r = MakeView(200, 100);
    if (r == nullptr) return nullptr;
    auto* scene = new C3DScene;
    scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(4, 5, 6), 2, 2, 2, false, 0, 0)), true);
    View().SetScene(scene, GLUPDATE_FRAME);
    DeleteMe(scene);
    View().UpdateView(GLUPDATE_FLUSH_ALL);
    return r;
  }
  int Planes() {
    const GlViewSettings& s = View().GetViewSettings();
    return s.sections != nullptr ? s.sections->GetSize() : 0;
  }
};

TEST_F(SectionEdit, OpeningWithoutPlanesUsesTheSceneCentre) {
  C3DRendererOpenGL3* r = Open();
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  EXPECT_TRUE(C3DSectionPlaneEdit::IsEnabled(&View()));
  EXPECT_FALSE(View().GetViewFlags() & GLVIEW_SECTION);
  C3DSectionPlaneEdit edit(&View());
  ASSERT_EQ(edit.Open(), C3DSectionPlaneEdit::RESULT_OK);
  EXPECT_NE(dynamic_cast<C3DLayerSlice*>(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_OVERLAY)), nullptr);
  EXPECT_TRUE(View().GetViewFlags() & GLVIEW_SECTION);
  ASSERT_EQ(Planes(), 1);
  const C3DPlaneSection& plane = (*View().GetViewSettings().sections)[0];
  const C3DTPoint<float> centre = View().GetSceneCenter();
  EXPECT_EQ(plane.position, centre);
  EXPECT_NEAR(centre.x, 4.0f, 1e-4);
  EXPECT_EQ(plane.angles, C3DTVector<float>(0, 0, 1));
  // Display switching does nothing while the edit is open.
  EXPECT_EQ(C3DSectionPlaneEdit::ToggleDisplay(&View(), edit.IsOpen()), C3DSectionPlaneEdit::RESULT_NOTHING);
  EXPECT_TRUE(View().GetViewFlags() & GLVIEW_SECTION);
  EXPECT_EQ(Planes(), 1);
  edit.Close();
  EXPECT_EQ(r->GetLayer(C3DRendererOpenGL3::GL3_LAYER_OVERLAY), nullptr);
  EXPECT_TRUE(View().GetViewFlags() & GLVIEW_SECTION);  // the display stays
  EXPECT_EQ(Planes(), 1);
  EXPECT_EQ(C3DSectionPlaneEdit::ToggleDisplay(&View(), edit.IsOpen()), C3DSectionPlaneEdit::RESULT_OK);
  EXPECT_FALSE(View().GetViewFlags() & GLVIEW_SECTION);
  EXPECT_EQ(Planes(), 1);
}

TEST_F(SectionEdit, OpeningOnSeveralPlanesEditsTheFirstOnly) {
  C3DRendererOpenGL3* r = Open();
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  GlViewSettings s = View().GetViewSettings();
  s.sections = new C3DPlaneSection::Array;
  C3DPlaneSection a, b;
  a.angles = C3DTVector<float>(10, 20, 30), a.position = C3DTPoint<float>(1, 2, 3);
  b.angles = C3DTVector<float>(90, 0, 0);
  s.sections->Add(a);
  s.sections->Add(b);
  s.changeMask = GlViewSettings::GLVS_APPLY_SECTIONS;
  View().SetViewSettings(s);
  ASSERT_EQ(Planes(), 2);
  C3DSectionPlaneEdit edit(&View());
  ASSERT_EQ(edit.Open(), C3DSectionPlaneEdit::RESULT_OK);
  ASSERT_EQ(Planes(), 1);
  EXPECT_EQ((*View().GetViewSettings().sections)[0].angles, a.angles);
  EXPECT_EQ((*View().GetViewSettings().sections)[0].position, a.position);
  // Another layer already in the overlay slot is kept; the edit still runs.
  edit.Close();
}

TEST_F(SectionEdit, DragsTurnAboutTheCameraAxesAndMoveInTheViewPlane) {
  C3DRendererOpenGL3* r = Open();
  if (r == nullptr) GTEST_SKIP() << "no OpenGL 3 off screen";
  C3DSectionPlaneEdit edit(&View());
  ASSERT_EQ(edit.Open(), C3DSectionPlaneEdit::RESULT_OK);
  const C4x4TMatrix<float>& camera = View().GetViewSettings().camera.GetViewMatrix();
  const C3DTVector<float> right(camera.m[0][0], camera.m[0][1], camera.m[0][2]);
  const C3DTVector<float> up(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
  const C3DTVector<float> back(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
  // No movement, no click: nothing.
  EXPECT_FALSE(edit.Drag(C3DSectionPlaneEdit::CLICK_LEFT, POINT{50, 50}, POINT{50, 50}));
  EXPECT_FALSE(edit.Drag(0, POINT{50, 50}, POINT{60, 50}));
  // Ten pixels up: one degree about the right axis, which stays as it is.
  const C3DTVector<float> before = Normal(edit.GetPlane().angles);
  ASSERT_TRUE(edit.Drag(C3DSectionPlaneEdit::CLICK_LEFT, POINT{50, 50}, POINT{50, 40}));
  const C3DTVector<float> after = Normal(edit.GetPlane().angles);
  EXPECT_NEAR(std::acos(std::min(1.0, Dot(before, after))) * 180 / M_PI, 1.0, 1e-2);
  // (The turn composes with the plane's own 1 degree about Z: the axis is
  // the right axis to within that.)
  EXPECT_NEAR(Dot(before, right), Dot(after, right), 1e-3);
  // Sideways: about the viewing direction.
  const C3DTVector<float> turned = Normal(edit.GetPlane().angles);
  ASSERT_TRUE(edit.Drag(C3DSectionPlaneEdit::CLICK_LEFT, POINT{50, 40}, POINT{70, 40}));
  const C3DTVector<float> side = Normal(edit.GetPlane().angles);
  EXPECT_NEAR(Dot(turned, back), Dot(side, back), 1e-3);
  EXPECT_LT(Dot(turned, side), 1.0 - 1e-6);
  // The view holds the edited plane after every drag.
  EXPECT_EQ((*View().GetViewSettings().sections)[0].angles, edit.GetPlane().angles);
  // A middle drag moves the plane along the right and up axes.
  const C3DTPoint<float> start = edit.GetPlane().position;
  const double d = View().GetViewSettings().camera.GetDist2Target();
  ASSERT_TRUE(edit.Drag(C3DSectionPlaneEdit::CLICK_MIDDLE, POINT{50, 50}, POINT{90, 30}));
  const C3DTPoint<float> moved = edit.GetPlane().position;
  const C3DTVector<float> shift(moved.x - start.x, moved.y - start.y, moved.z - start.z);
  EXPECT_NEAR(Dot(shift, right), 40 * 0.5 / 200 * d, 1e-3 * d);
  EXPECT_NEAR(Dot(shift, up), 20 * 0.5 / 100 * d, 1e-3 * d);
  EXPECT_EQ((*View().GetViewSettings().sections)[0].position, moved);
  edit.Close();
}

TEST_F(SectionEdit, OtherRenderersRefuseTheEdit) {
  SetRendererFactory([](C3DView* view, unsigned int) -> C3DRendererBase* { return new C3DClearRenderer(view, 0x474C3220); });
  auto view = std::make_unique<C3DView>();
  if (view->CreateMemoryRendering(16, 16, 32) != 1) GTEST_SKIP() << "no OpenGL off screen";
  EXPECT_FALSE(C3DSectionPlaneEdit::IsEnabled(view.get()));
  C3DSectionPlaneEdit edit(view.get());
  EXPECT_EQ(edit.Open(), C3DSectionPlaneEdit::RESULT_REFUSED);
  EXPECT_FALSE(edit.IsOpen());
  EXPECT_FALSE(view->GetViewFlags() & GLVIEW_SECTION);
  view->DeleteMemoryRendering();
  SetRendererFactory(nullptr);
}

}  // namespace
