// The sample scene's cube as the program's two renderers shade it: at a
// small smoothing angle each side keeps one shade; at a wide one the sides
// run into each other.
#include <gtest/gtest.h>

#include "samples/sample_scene.h"
#include "tests/3dqorl/render/renderer_pair_support.h"

namespace {

using namespace rendererpair;

TEST_F(RendererPair, TheSampleCubeAtASmallSmoothingAngleHasFlatFaces) {
  const sample::Materials m{Material(CRGBColor(200, 60, 60)), Material(CRGBColor(200, 60, 60)),
                            Material(CRGBColor(200, 60, 60))};
  C3DSceneNode* node = scenetest::Add(*scene_, nullptr, L"Cube", sample::CreateSubdividedBox(2.0f, 8, m.red, m.blue));
  C3DGeomObject* cube = node->GetGeomObject();
  ASSERT_NE(cube, nullptr);
  for (const bool gl2 : {true, false}) {
    SCOPED_TRACE(gl2 ? "fixed pipeline" : "OpenGL 3");
    cube->SetSmoothAngle(10 * kRadiansPerDegree);
    const Picture flat = Render(gl2, GLVIEW_GOURAUD, GLVIEW_SPEC_NORMALS);
    if (flat.pixels.empty()) {
      if (gl2) ADD_FAILURE() << "no fixed-pipeline view";
      continue;
    }
    cube->SetSmoothAngle(180 * kRadiansPerDegree);
    const Picture rounded = Render(gl2, GLVIEW_GOURAUD, GLVIEW_SPEC_NORMALS);
    // A few shades a side (the second light is a point light, so a flat
    // side still darkens a little away from it); smoothed over, the sides
    // run into each other in many.
    EXPECT_LE(InnerShades(flat), 12);
    EXPECT_GT(InnerShades(rounded), 2 * InnerShades(flat));
    // The user's normals (one a side) keep the sides flat at any angle.
    if (gl2) {
      EXPECT_LE(InnerShades(Render(gl2, GLVIEW_GOURAUD | GLVIEW_SPEC_NORMALS)), 12);
    }
  }
}



}  // namespace
