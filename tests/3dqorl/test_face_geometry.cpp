// Single-face geometry: area, centre, Newell normal, plane, compactness,
// convexity, the projection into the face's plane and the material id.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"

namespace {

// Checks the geometry of single faces against values that can be worked out by hand. OneFace
// copies a corner list into its own point list and one-face list, and ties the two together in a
// CGeomInfo, which the geometry queries take along with the face. Projected runs the projection
// into the face's plane and returns plain pairs for comparison. Regular faces come first, then
// degenerate and empty ones, convexity, the choice of projection axes and finally the material id.
struct P {
  float x, y, z;
};

// One face over its own points: corner i is point i.
class OneFace {
 public:
  // info is built from the addresses of faces and points, so both are declared before it and are
  // already constructed here.
  explicit OneFace(const std::vector<P>& corners) : info(&faces, &points) {
    points.SetSize(int(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i) points[int(i)]->Set(corners[i].x, corners[i].y, corners[i].z);
    faces.SetSize(1);
    int* c = faces.SetFaceSize(0, int(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i) c[i] = int(i);
    // Taken last, once the face has its size and its corner indices.
    faces.GetFace(0, face);
  }

  C3DPointList points;
  C3DFaceList faces;
  CGeomInfo info;
  C3DFace face;
};

const std::vector<P> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The same corners from the same start, in the opposite turning sense.
const std::vector<P> kSquareReversed = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};

std::vector<std::pair<float, float>> Projected(OneFace& f) {
  C2DPointList out;
  f.face.Get2DCoordinates(&f.info, out);
  std::vector<std::pair<float, float>> r;
  for (int i = 0; i < out.GetSize(); ++i) r.emplace_back(out[i]->x, out[i]->y);
  return r;
}

}  // namespace

TEST(FaceGeometry, UnitSquare) {
  OneFace f(kSquare);
  EXPECT_DOUBLE_EQ(f.face.Area(&f.info), 0.5);  // the first triangle only
  C3DTPoint<float> c;
  // The flags are preset to tell two behaviours apart: GetCenter resets them to 0, while GetNormal
  // below leaves its 9 alone.
  c.flags = 7;
  f.face.GetCenter(&f.info, c);
  EXPECT_EQ(c, C3DTPoint<float>(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(c.flags, 0u);
  C3DTVector<float> n;
  n.flags = 9;
  EXPECT_TRUE(f.face.GetNormal(&f.info, n, true));
  EXPECT_EQ(n, C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(n.flags, 9u);
  EXPECT_TRUE(f.face.GetNormal(&f.info, n, false));
  EXPECT_EQ(n, C3DTVector<float>(0, 0, 2));  // twice the area
  C4DTVector<float> plane;
  f.face.GetPlane(&f.info, plane);
  EXPECT_EQ(C3DTVector<float>(plane), C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(plane.w, 0.0f);
  EXPECT_TRUE(f.face.IsConvex(&f.info));
  EXPECT_TRUE(f.face.IsPlane(&f.info));
  using XY = std::vector<std::pair<float, float>>;
  EXPECT_EQ(Projected(f), (XY{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  // The right triangle of the first three corners: 4 sqrt(3) (1/2) / 4.
  EXPECT_NEAR(f.face.GetCompacityFactor(&f.info), std::sqrt(3.0) / 2.0, 1e-6);
}

TEST(FaceGeometry, ReversedSquareTurnsTheNormalButStaysCounterClockwise) {
  OneFace f(kSquareReversed);
  C3DTVector<float> n;
  EXPECT_TRUE(f.face.GetNormal(&f.info, n, true));
  EXPECT_EQ(n, C3DTVector<float>(0, 0, -1));
  using XY = std::vector<std::pair<float, float>>;
  // The first edge, now +y, becomes the x axis, and the normal (0, 0, -1) crossed with it gives +x
  // as the second axis. Corner (0, 1, 0) thus lands on (1, 0) and (1, 0, 0) on (0, 1), the same
  // outline as before.
  EXPECT_EQ(Projected(f), (XY{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(FaceGeometry, PlaneOffset) {
  OneFace f({{0, 0, 2}, {1, 0, 2}, {0, 1, 2}});
  C4DTVector<float> plane;
  f.face.GetPlane(&f.info, plane);
  EXPECT_EQ(C3DTVector<float>(plane), C3DTVector<float>(0, 0, 1));
  // The offset makes normal · point + w zero on the face: 1 * 2 - 2 = 0.
  EXPECT_EQ(plane.w, -2.0f);
}

TEST(FaceGeometry, DegenerateFacesGiveTheDefaults) {
  const std::vector<P> cases[] = {
      {{0, 0, 0}, {1, 0, 0}},             // two corners
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},  // collinear
      {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}},  // one point
  };
  for (const auto& corners : cases) {
    OneFace f(corners);
    // Preset to 5 so that the test notices if the default (1, 0, 0) is not actually written; the
    // plane below is preset likewise.
    C3DTVector<float> n(5, 5, 5);
    EXPECT_FALSE(f.face.GetNormal(&f.info, n, true));
    EXPECT_EQ(n, C3DTVector<float>(1, 0, 0));
    C4DTVector<float> plane(5, 5, 5, 5);
    f.face.GetPlane(&f.info, plane);
    EXPECT_EQ(C3DTVector<float>(plane), C3DTVector<float>(1, 0, 0));
    EXPECT_EQ(plane.w, 1.0f);
    // The projection sizes the list and writes nothing more.
    C2DPointList out;
    f.face.Get2DCoordinates(&f.info, out);
    EXPECT_EQ(out.GetSize(), int(corners.size()));
    // In the first two cases corner 1 lies at x = 1, so a 0 here shows that no coordinate was
    // projected.
    EXPECT_EQ(out[1]->x, 0.0f);
  }
}

TEST(FaceGeometry, FaceWithoutCornersHasNoCentre) {
  C3DPointList points;
  C3DFaceList faces;
  // SetSize alone gives a face without corners. Its centre is not a number rather than the origin,
  // so callers must expect that, while its area is a plain 0.
  faces.SetSize(1);
  CGeomInfo info(&faces, &points);
  C3DFace face;
  faces.GetFace(0, face);
  C3DTPoint<float> c;
  face.GetCenter(&info, c);
  EXPECT_TRUE(std::isnan(c.x) && std::isnan(c.y) && std::isnan(c.z));
  EXPECT_EQ(face.Area(&info), 0.0);
}

TEST(FaceGeometry, Convexity) {
  struct Case {
    const char* name;
    std::vector<P> corners;
    bool convex;
  };
  // A face is convex if its corners never turn both ways; straight corners count for neither, so
  // an all-collinear face passes. The dart turns by 1, 4 and 1 at corners 1 to 3 and by -2 only at
  // corner 0, so the test must wrap round to the start to find it.
  const Case cases[] = {
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
      {"L-hexagon", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, false},
      {"rectangle, collinear start", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, true},
      // The first three corners are collinear: the turning sense comes from
      // the first corner that turns, and the L-shape is still concave.
      {"L-shape, collinear start",
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
       false},
      {"dart, reflex at the closing corner", {{1, 1, 0}, {0, 2, 0}, {1, 0, 0}, {2, 2, 0}}, false},
      {"clockwise square", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, true},
      {"all collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    OneFace f(c.corners);
    EXPECT_EQ(f.face.IsConvex(&f.info), c.convex) << c.name;
  }
}

TEST(FaceGeometry, ProjectionAxisSkipsCoincidentCorners) {
  // Corner 1 repeats corner 0: the x axis comes from corner 2.
  OneFace f({{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {-1, 2, 0}});
  using XY = std::vector<std::pair<float, float>>;
  // With +y as x axis and the normal +z, the second axis is -x, so corner (-1, 2, 0) lands on (2,
  // 1).
  EXPECT_EQ(Projected(f), (XY{{0, 0}, {0, 0}, {2, 0}, {2, 1}}));
}

TEST(FaceGeometry, ProjectionOfATiltedFaceKeepsLengths) {
  OneFace f({{1, 1, 1}, {1, 4, 5}, {1, 1, 5}});
  const auto xy = Projected(f);
  ASSERT_EQ(xy.size(), 3u);
  EXPECT_NEAR(xy[1].first, 5.0f, 1e-6);  // |(0, 3, 4)|
  EXPECT_NEAR(xy[1].second, 0.0f, 1e-6);
  // Corner 2 lies (0, 0, 4) from corner 0, which projects to about (3.2, 2.4): the length stays 4.
  EXPECT_NEAR(std::hypot(xy[2].first, xy[2].second), 4.0, 1e-6);
  EXPECT_GT(xy[2].second, 0.0f);  // counter-clockwise about the normal
}

TEST(FaceGeometry, MaterialIdIsTheSecondPropertyWord) {
  OneFace f(kSquare);
  const unsigned int stamp = f.faces.GetChangedStamp();
  f.face.SetMaterialID(42);
  EXPECT_EQ(f.face.GetMaterialID(), 42u);
  EXPECT_EQ(f.faces.GetFaceMaterial(0), 42u);
  EXPECT_EQ(f.face.GetFlags(), 0u);
  // Setting a material through the face writes into the list, but neither the flags nor the
  // changed stamp move.
  EXPECT_EQ(f.faces.GetChangedStamp(), stamp);
  // A face never taken from a list has no properties to read and reports 0xFFFFFFFF.
  C3DFace empty;
  EXPECT_EQ(empty.GetMaterialID(), 0xFFFFFFFFu);
}
