// What the fixed-pipeline renderer draws of a mesh, next to the OpenGL 3
// renderer where both show the same thing: concave polygons, and faces
// that set their own culling.
#include <gtest/gtest.h>

#include <vector>

#include "renderer_pair_support.h"

namespace {

using namespace rendererpair;

TEST_F(RendererPair, AConcaveFaceCoversWhatTheOpenGL3RendererCoversAndNothingOfItsNotch) {
  // An L whose first corner sits beside the notch: a fan from it would
  // fill the notch.
  Polygon({{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}}, Material(CRGBColor(230, 230, 230)));
  const Picture fixed = Render(true);
  ASSERT_FALSE(fixed.pixels.empty()) << "no fixed-pipeline view";
  const Coverage c = CoverageOf(fixed);
  ASSERT_GT(c.count, 200);
  // The notch is the quarter of the box at (x > 1, z > 1), the top right
  // of the picture seen from the front, or the top left seen from behind.
  const int midX = (c.left + c.right) / 2, midY = (c.top + c.bottom) / 2;
  int topLeft = 0, topRight = 0;
  for (int y = c.top + 2; y < midY - 2; ++y) {
    for (int x = c.left + 2; x < midX - 2; ++x) topLeft += fixed.Covered(x, y) ? 1 : 0;
    for (int x = midX + 3; x <= c.right - 2; ++x) topRight += fixed.Covered(x, y) ? 1 : 0;
  }
  EXPECT_EQ(std::min(topLeft, topRight), 0) << topLeft << " " << topRight;
  EXPECT_GT(std::max(topLeft, topRight), 100);

  const Picture shader = Render(false);
  if (shader.pixels.empty()) GTEST_SKIP() << "no OpenGL 3 renderer";
  int differing = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) differing += fixed.Covered(x, y) != shader.Covered(x, y) ? 1 : 0;
  // The edges may round either way.
  EXPECT_LT(differing, c.count / 10) << differing << " of " << c.count;
}

}  // namespace

namespace {

using namespace rendererpair;

TEST_F(RendererPair, AFaceSetsItsOwnCullingAndTheNextFaceGoesBackToTheGeometrys) {
  // Two squares turned away from the view, side by side: the left one
  // carries the face flags, the right one none.
  auto* points = new C3DPointList;
  points->SetSize(8);
  const float xs[2] = {-2.0f, 0.5f};
  for (int s = 0; s < 2; ++s) {
    (*points)[4 * s + 0]->Set(xs[s], 0, 0);
    (*points)[4 * s + 1]->Set(xs[s], 0, 1.5f);
    (*points)[4 * s + 2]->Set(xs[s] + 1.5f, 0, 1.5f);
    (*points)[4 * s + 3]->Set(xs[s] + 1.5f, 0, 0);
  }
  auto* faces = new C3DFaceList;
  faces->SetSize(2);
  const unsigned int material = Material(CRGBColor(230, 230, 230));
  for (unsigned int f = 0; f < 2; ++f) {
    int* corners = faces->SetFaceSize(f, 4);
    for (int k = 0; k < 4; ++k) corners[k] = int(4 * f) + k;
    faces->SetFaceMaterial(f, material);
  }
  scenetest::Add(*scene_, nullptr, L"squares", new C3DObject(points, faces, nullptr));
  struct Case {
    unsigned int flags;
    bool culling, left, right;
  };
  for (const Case c : {Case{0, false, true, true}, Case{0x10, false, false, true}, Case{0, true, false, false},
                       Case{0x20, true, true, false}, Case{0x30, false, false, true}}) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.culling ? " culled" : ""));
    faces->SetFaceFlags(0, 0x30, false);
    faces->SetFaceFlags(0, c.flags, true);
    const Picture p = Render(true, c.culling ? 0ull + GLVIEW_CULL_BACKFACES : 0ull);
    ASSERT_FALSE(p.pixels.empty()) << "no fixed-pipeline view";
    int left = 0, right = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) (x < p.width / 2 ? left : right) += p.Covered(x, y) ? 1 : 0;
    EXPECT_EQ(left > 100, c.left) << left;
    EXPECT_EQ(right > 100, c.right) << right;
  }
}

}  // namespace
