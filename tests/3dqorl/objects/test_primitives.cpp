// The solid generators' objects: counts, layouts and texture coordinates,
// the plane's side vectors, refused counts; the object built from arrays;
// one texture coordinate per point.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/objects/channel_kinds.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/primitives.h"
#include "held_object.h"

namespace {

const C3DTPoint<float> kOrigin(0.0f, 0.0f, 0.0f);

using HeldObject = Held<C3DObject>;

// The reference points into the object's own point list, so it must not be used once the object is
// released.
const C3DTPoint<float>& PointOf(const C3DObject* object, int i) { return *(*object->GetPointList())[i]; }

// GetIndexes hands back a pointer to the face's corners and writes their number to n. Copying them
// into a vector lets a whole face be compared in one EXPECT_EQ, order included, and the order is
// what fixes the side a face looks to.
std::vector<int> Corners(const CFaceList& faces, unsigned int f) {
  int n = 0;
  const int* c = faces.GetIndexes(f, n);
  return std::vector<int>(c, c + n);
}

// The first texture-coordinate channel's lists, or nulls.
struct UVLists {
  // Both pointers start as null because UVOf ignores the lookup's outcome. For an object without a
  // channel they have to stay null, which ExpectWellFormed relies on.
  CUVWFaceList* faces = nullptr;
  CUVWPointList* points = nullptr;
};
UVLists UVOf(const C3DObject* object) {
  UVLists lists;
  object->GetChannels()->GetUVWChannelByIndex(0, lists.faces, lists.points);
  return lists;
}
// The list yields a more general point type and the downcast is unchecked, so this only holds for
// lists taken from a texture-coordinate channel. Callers need a non-null uv.points.
const CUVWPoint& UVPoint(const UVLists& uv, int i) { return *static_cast<const CUVWPoint*>((*uv.points)[i]); }

// Every corner names a point, every face carries the material and the
// texture faces mirror the object's with corners inside their values.
void ExpectWellFormed(const C3DObject* object, unsigned int material, bool uvw) {
  const C3DFaceList& faces = *object->GetFaceList();
  const int points = int(object->GetPointNbr());
  const UVLists uv = UVOf(object);
  // A failed ASSERT leaves only this helper, not the test that called it. The comparison also
  // covers the opposite case: a solid made without texture must have no channel at all.
  ASSERT_EQ(uv.faces != nullptr, uvw);
  // The loop below reads texture face f with the object's face index, so the two lists must have
  // equal length first.
  if (uvw) {
    ASSERT_EQ(uv.faces->GetSize(), faces.GetSize());
  }
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    const std::vector<int> c = Corners(faces, f);
    ASSERT_GE(c.size(), 3u) << "face " << f;
    EXPECT_FALSE(faces.IsFaceFlagSet(f, FACE_INVALID)) << "face " << f;
    EXPECT_EQ(faces.GetFaceMaterial(f), material);
    // The corners are signed, so a negative index is tested for as well as one past the last
    // point.
    for (int k : c) ASSERT_TRUE(k >= 0 && k < points) << "face " << f << " corner " << k;
    if (!uvw) continue;
    const std::vector<int> t = Corners(*uv.faces, f);
    ASSERT_EQ(t.size(), c.size()) << "face " << f;
    for (int k : t) ASSERT_TRUE(k >= 0 && k < uv.points->GetSize()) << "texture face " << f;
  }
}

// Each case stores a function rather than a finished object, so a solid is built inside the loop,
// under its own trace name, and only one is held at a time.
struct CountCase {
  std::string name;
  std::function<C3DObject*()> make;
  unsigned int points, triangles, quadrangles;
  bool uvw;
};

}  // namespace

TEST(Primitives, CountsLayoutsAndChannels) {
  const C3DTVector<float> up(0, 1, 0);
  // The sphere, cylinder and cone repeat the first column at the seam, so 4 segments give 5 points
  // per row: the sphere has (2 + 1) * 5 = 15. Its triangles also count that extra column, 2 * 5 *
  // 2 = 20. Cylinder caps add 2 * (4 + 2) points and 2 * 4 triangles, taking 10 and 10 to 22 and
  // 18. The cone's side has no extra column: 4 * 2 triangles and 4 for the base make 12.
  const std::vector<CountCase> cases = {
      {"cube", [] { return CreateCubeObject(kOrigin, 2, 4, 6, true, 7, kNoChannelID); }, 8, 0, 6, true},
      {"sphere", [] { return CreateSphereObject(kOrigin, 2, 2, 4, true, 7, kNoChannelID); }, 15, 20, 0, true},
      {"cylinder", [] { return CreateCylinderObject(kOrigin, 1, 2, 4, 1, false, true, 7, kNoChannelID); }, 10, 10, 0,
       true},
      {"cylinder with caps", [] { return CreateCylinderObject(kOrigin, 1, 2, 4, 1, true, true, 7, kNoChannelID); },
       22, 18, 0, true},
      {"cone", [] { return CreateConeObject(kOrigin, 1, 2, 4, 1, true, 7, kNoChannelID); }, 16, 12, 0, true},
      {"cone without texture", [] { return CreateConeObject(kOrigin, 1, 2, 6, 3, false, 7, kNoChannelID); },
       7 * 5 + 1, 6 * 7, 0, false},
      {"plane", [=] { return CreatePlaneObject(kOrigin, up, 3, 2, 3, 2, true, 7, kNoChannelID); }, 12, 0, 6, true},
      {"capsule", [] { return CreateCapsuleObject(kOrigin, 1, 4, 8, 2, 1, AXIS_Y, 7); }, 34, 16, 24, false},
      {"long capsule", [] { return CreateCapsuleObject(kOrigin, 1, 6, 6, 3, 4, AXIS_Z, 7); }, 6 * 9 + 2, 12,
       6 * 10 - 12, false},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeldObject object(c.make());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetPointNbr(), c.points);
    // This count must hold before faces are visited. Together with the triangle count below it
    // also settles the quadrangles, as ExpectWellFormed refuses faces with fewer than three
    // corners.
    ASSERT_EQ(object->GetFaceNbr(), c.triangles + c.quadrangles);
    unsigned int triangles = 0;
    for (unsigned int f = 0; f < object->GetFaceNbr(); ++f)
      triangles += object->GetFaceList()->GetFaceSize(f) == 3 ? 1 : 0;
    EXPECT_EQ(triangles, c.triangles);
    // The 7 is the material passed by every case in the table, so the two must change together.
    ExpectWellFormed(object.object, 7, c.uvw);
    if (c.uvw) {
      // The cube's six faces share four texture points, while the other textured solids have one
      // for each object point. The choice hangs on the case's name, so renaming "cube" in the
      // table would break it.
      EXPECT_EQ(UVOf(object.object).points->GetSize(), c.name == "cube" ? 4 : int(c.points));
    }
  }
}

TEST(Primitives, CubeCornersAndTextureFaces) {
  // Three different edge lengths make a mix-up of axes visible: half of 2, 4 and 6 gives corner 0
  // at (1, 2, 3) and corner 6 opposite it.
  HeldObject cube(CreateCubeObject(kOrigin, 2, 4, 6, true, 0, kNoChannelID));
  const C3DTPoint<float>& p6 = PointOf(cube.object, 6);
  EXPECT_EQ(p6.x, -1.0f);
  EXPECT_EQ(p6.y, -2.0f);
  EXPECT_EQ(p6.z, -3.0f);
  EXPECT_EQ(PointOf(cube.object, 0), C3DTPoint<float>(1, 2, 3));
  EXPECT_EQ(Corners(*cube->GetFaceList(), 2), (std::vector<int>{5, 6, 2, 1}));
  const UVLists uv = UVOf(cube.object);
  EXPECT_EQ(Corners(*uv.faces, 1), (std::vector<int>{0, 3, 2, 1}));
  EXPECT_EQ(UVPoint(uv, 2).u, 1.0f);
  EXPECT_EQ(UVPoint(uv, 2).v, 1.0f);
  EXPECT_EQ(UVPoint(uv, 3).u, 0.0f);
  EXPECT_EQ(UVPoint(uv, 3).v, 1.0f);

  // The texture channel takes the id asked, or its type's first free id.
  EXPECT_EQ(uv.faces, static_cast<CUVWFaceList*>(cube->GetChannels()->GetChannelByID(100, CHANNEL_UVW)->GetFaceList()));
  // With an explicit id of 105 the channel must be found under that number, not under 100 as for
  // the cube above.
  HeldObject named(CreateSphereObject(kOrigin, 1, 2, 3, true, 0, 105));
  EXPECT_NE(named->GetChannels()->GetChannelByID(105, CHANNEL_UVW), nullptr);

  // Off the origin every point moves with the centre.
  HeldObject moved(CreateCubeObject(C3DTPoint<float>(10, 0, 0), 2, 2, 2, false, 0, kNoChannelID));
  EXPECT_EQ(PointOf(moved.object, 6).x, 9.0f);
  EXPECT_EQ(moved->GetChannels()->GetSize(), 0);
}

TEST(Primitives, SpherePolesSeamAndTexture) {
  // Two rings of four segments give three rows of five points: 0 to 4 at the top pole, 5 to 9 on
  // the equator, 10 to 14 at the bottom pole. With the centre at y = 1 and radius 2 the poles lie
  // at 3 and -1.
  HeldObject sphere(CreateSphereObject(C3DTPoint<float>(0, 1, 0), 2, 2, 4, true, 0, kNoChannelID));
  for (int i = 0; i <= 4; ++i) {
    EXPECT_NEAR(PointOf(sphere.object, i).x, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(PointOf(sphere.object, i).y, 3.0f);
    EXPECT_NEAR(PointOf(sphere.object, 10 + i).y, -1.0f, 1e-6);  // the bottom pole
  }
  // The equator ring, j = 1 at a quarter turn: (r, c.y, 0).
  EXPECT_NEAR(PointOf(sphere.object, 6).x, 2.0f, 1e-6);
  EXPECT_NEAR(PointOf(sphere.object, 6).z, 0.0f, 1e-6);
  // The seam column repeats the first.
  EXPECT_NEAR(PointOf(sphere.object, 9).x, PointOf(sphere.object, 5).x, 1e-6);
  EXPECT_NEAR(PointOf(sphere.object, 9).z, PointOf(sphere.object, 5).z, 1e-6);
  const UVLists uv = UVOf(sphere.object);
  EXPECT_FLOAT_EQ(UVPoint(uv, 7).u, 0.5f);  // A(1, 2): (2 / 4, 1 / 2)
  EXPECT_FLOAT_EQ(UVPoint(uv, 7).v, 0.5f);
  // First ring, first step: the triangle across the seam, then the next.
  EXPECT_EQ(Corners(*sphere->GetFaceList(), 0), (std::vector<int>{4, 5, 0}));
  // Points 0 and 1 belong to the pole row and 5 to the equator row. The texture face uses the same
  // three numbers because the sphere's texture points run parallel to its points.
  EXPECT_EQ(Corners(*sphere->GetFaceList(), 1), (std::vector<int>{0, 5, 1}));
  EXPECT_EQ(Corners(*uv.faces, 1), (std::vector<int>{0, 5, 1}));
}

TEST(Primitives, ConeBaseAndCylinderCaps) {
  C3DTPoint<float> centre(0, 0, 0);
  // The flag marks the centre so the test can tell which points are copied from it: the base's
  // middle point keeps 0x40, the side points have no flags.
  centre.flags = 0x40;
  HeldObject cone(CreateConeObject(centre, 1, 3, 4, 1, true, 0, kNoChannelID));
  // Two rows of five side points take 0 to 9, so the base's middle point is 10 and its rim follows
  // from 11.
  const int q = 10;  // A(H, S) + 1
  EXPECT_EQ(PointOf(cone.object, q).flags, 0x40u);
  EXPECT_EQ(PointOf(cone.object, 0).flags, 0u);
  const UVLists uv = UVOf(cone.object);
  EXPECT_EQ(UVPoint(uv, q).u, 0.0f);
  EXPECT_EQ(UVPoint(uv, q).v, 1.0f);
  EXPECT_FLOAT_EQ(PointOf(cone.object, 5).y, 3.0f);  // row H is the apex
  EXPECT_NEAR(PointOf(cone.object, 5).x, 0.0f, 1e-6);
  // The side's 4 * 2 triangles are faces 0 to 7, so the base fan begins at face 8.
  EXPECT_EQ(Corners(*cone->GetFaceList(), 8), (std::vector<int>{q, q + 1, q + 2}));

  HeldObject cylinder(CreateCylinderObject(kOrigin, 2, 4, 4, 1, true, true, 0, kNoChannelID));
  EXPECT_FLOAT_EQ(PointOf(cylinder.object, 0).y, -2.0f);
  EXPECT_FLOAT_EQ(PointOf(cylinder.object, 9).y, 2.0f);
  // Each cap has its own middle point and 4 + 1 rim points, six in all, so the bottom cap starts
  // at 10 and the top cap at 16.
  const int bottom = 10, top = bottom + 4 + 2;
  EXPECT_FLOAT_EQ(PointOf(cylinder.object, bottom).y, -2.0f);
  EXPECT_FLOAT_EQ(PointOf(cylinder.object, top).y, 2.0f);
  // Cap texture coordinates are the raw cosine and sine.
  const UVLists cuv = UVOf(cylinder.object);
  // The middle point sits at bottom and rim point k at bottom + 1 + k. The values are not moved
  // into the range 0 to 1, hence a u of -1.
  EXPECT_NEAR(UVPoint(cuv, bottom + 3).u, -1.0f, 1e-6);  // k = 2: half a turn
  EXPECT_NEAR(UVPoint(cuv, bottom + 3).v, 0.0f, 1e-6);
  EXPECT_EQ(Corners(*cylinder->GetFaceList(), 10), (std::vector<int>{bottom, bottom + 1, bottom + 2}));
  // Ten side triangles and four bottom ones come first, so face 14 opens the top cap. Its corners
  // run the other way round from the bottom's, since the two caps face in opposite directions.
  EXPECT_EQ(Corners(*cylinder->GetFaceList(), 14), (std::vector<int>{top + 2, top + 1, top}));
}

TEST(Primitives, PlaneSideVectorsHaveUnitLength) {
  struct Case {
    C3DTVector<float> normal;
    C3DTVector<float> side1, side2;
  };
  // The square root of one half is each component of the unit vector along a diagonal, as needed
  // for the tilted normal (1, 1, 0).
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
      {{0, 5, 0}, {0, 0, -1}, {-1, 0, 0}},  // the normal's length does not matter
      {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // the fallback side
      // Tilted: the sides keep the full size asked.
      {{1, 1, 0}, {0, 0, -1}, {-h, h, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
    // 4 by 6 in 2 by 3 steps: each step 2 long along both sides.
    HeldObject plane(CreatePlaneObject(kOrigin, c.normal, 4, 6, 2, 3, true, 0, kNoChannelID));
    ASSERT_TRUE(plane);
    const C3DTPoint<float>& o = PointOf(plane.object, 0);
    // Three steps along the second side make four points per row, so A(i, j) is i * 4 + j: A(1, 0)
    // is 4 and the last point, A(2, 3), is 11.
    const C3DTPoint<float>& along1 = PointOf(plane.object, 4);  // A(1, 0)
    const C3DTPoint<float>& along2 = PointOf(plane.object, 1);  // A(0, 1)
    const C3DTVector<float> s1 = along1 - o, s2 = along2 - o;
    EXPECT_NEAR(s1.x, 2 * c.side1.x, 1e-5);
    EXPECT_NEAR(s1.y, 2 * c.side1.y, 1e-5);
    EXPECT_NEAR(s1.z, 2 * c.side1.z, 1e-5);
    EXPECT_NEAR(s2.x, 2 * c.side2.x, 1e-5);
    EXPECT_NEAR(s2.y, 2 * c.side2.y, 1e-5);
    EXPECT_NEAR(s2.z, 2 * c.side2.z, 1e-5);
    // Centred on the centre.
    const C3DTPoint<float>& last = PointOf(plane.object, 11);
    // Points 0 and 11 are opposite corners. With the centre at the origin they must cancel out in
    // each coordinate.
    EXPECT_NEAR(o.x + last.x, 0, 1e-5);
    EXPECT_NEAR(o.y + last.y, 0, 1e-5);
    EXPECT_NEAR(o.z + last.z, 0, 1e-5);
  }
  HeldObject plane(CreatePlaneObject(kOrigin, C3DTVector<float>(0, 1, 0), 4, 6, 2, 3, true, 0, kNoChannelID));
  // The quadrangle goes round A(0, 0), A(1, 0), A(1, 1), A(0, 1).
  EXPECT_EQ(Corners(*plane->GetFaceList(), 0), (std::vector<int>{0, 4, 5, 1}));
  EXPECT_FLOAT_EQ(UVPoint(UVOf(plane.object), 5).u, 0.5f);  // A(1, 1): (1 / 2, 1 / 3)
  EXPECT_FLOAT_EQ(UVPoint(UVOf(plane.object), 5).v, 1.0f / 3.0f);
}

TEST(Primitives, PlaneRowsBeyondSixteenBits) {
  // 70,000 steps one way: every face still has its own corners.
  HeldObject plane(CreatePlaneObject(kOrigin, C3DTVector<float>(0, 1, 0), 70000, 1, 70000, 1, false, 0, kNoChannelID));
  ASSERT_TRUE(plane);
  ASSERT_EQ(plane->GetPointNbr(), 70001u * 2);
  ASSERT_EQ(plane->GetFaceNbr(), 70000u);
  // The last face starts at point 139998, far above 65535, so an index cut to 16 bits anywhere
  // would give other corners.
  EXPECT_EQ(Corners(*plane->GetFaceList(), 69999), (std::vector<int>{69999 * 2, 70000 * 2, 70000 * 2 + 1, 69999 * 2 + 1}));
  // Floats near 35000 are about 0.004 apart, which is why the tolerance is wider here than in the
  // other tests.
  EXPECT_NEAR(PointOf(plane.object, 70000 * 2).z, -35000.0f, 1e-2);
}

TEST(Primitives, CountsOutsideTheirRangeGiveNull) {
  const C3DTVector<float> up(0, 1, 0);
  // The two large cases guard the size arithmetic. A plane of 2^20 by 2^20 steps needs (2^20 +
  // 1)^2 points, which would wrap to 2097153 in 32 bits and look like a valid small count. For the
  // cone, adding 1 to 0xFFFFFFFF already wraps to 0.
  const std::vector<std::pair<std::string, std::function<C3DObject*()>>> cases = {
      {"sphere without rings", [] { return CreateSphereObject(kOrigin, 1, 0, 4, true, 0, 0); }},
      {"sphere with negative segments", [] { return CreateSphereObject(kOrigin, 1, 4, -2, true, 0, 0); }},
      {"cone without segments", [] { return CreateConeObject(kOrigin, 1, 1, 0, 1, true, 0, 0); }},
      {"cone without rows", [] { return CreateConeObject(kOrigin, 1, 1, 4, 0, true, 0, 0); }},
      {"cylinder without rows", [] { return CreateCylinderObject(kOrigin, 1, 1, 4, 0, true, true, 0, 0); }},
      {"plane without width steps", [=] { return CreatePlaneObject(kOrigin, up, 1, 1, 0, 1, true, 0, 0); }},
      {"plane without length steps", [=] { return CreatePlaneObject(kOrigin, up, 1, 1, 1, 0, true, 0, 0); }},
      {"plane beyond 32 bits", [=] { return CreatePlaneObject(kOrigin, up, 1, 1, 1u << 20, 1u << 20, false, 0, 0); }},
      {"cone with a huge count", [] { return CreateConeObject(kOrigin, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0, 0); }},
      {"capsule of height 0", [] { return CreateCapsuleObject(kOrigin, 1, 0, 8, 2, 1, AXIS_Y, 0); }},
      {"capsule without segments", [] { return CreateCapsuleObject(kOrigin, 1, 4, 0, 2, 1, AXIS_Y, 0); }},
      {"capsule without cap rings", [] { return CreateCapsuleObject(kOrigin, 1, 4, 8, 0, 1, AXIS_Y, 0); }},
      {"capsule without body", [] { return CreateCapsuleObject(kOrigin, 1, 4, 8, 2, 0, AXIS_Y, 0); }},
      {"capsule on no axis", [] { return CreateCapsuleObject(kOrigin, 1, 4, 8, 2, 1, _AXIS_INFO(3), 0); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    C3DObject* object = make();
    // EXPECT instead of ASSERT lets the loop go on to the remaining cases and still reach the
    // release below if an object was built after all.
    EXPECT_EQ(object, nullptr);
    DeleteMe(object);
  }
}

TEST(Primitives, CapsuleRingsAndOutwardFaces) {
  C3DTPoint<float> centre(1, 2, 3);
  centre.flags = 0x100;
  // Points are laid out as top pole 0, top rings 1 to 24, bottom pole 25, bottom rings 26 to 49,
  // then the body rings from 50. The height of 6 includes both caps, so the poles lie 3 from the
  // centre's x of 1.
  HeldObject capsule(CreateCapsuleObject(centre, 1, 6, 8, 3, 4, AXIS_X, 5));
  ASSERT_TRUE(capsule);
  // The poles lie half the height away along the axis.
  EXPECT_FLOAT_EQ(PointOf(capsule.object, 0).x, 4.0f);
  EXPECT_FLOAT_EQ(PointOf(capsule.object, 1 + 3 * 8).x, -2.0f);
  // Here every point takes over the centre's flags, unlike the cone, where the side points stay at
  // 0.
  for (unsigned int i = 0; i < capsule->GetPointNbr(); ++i) EXPECT_EQ(PointOf(capsule.object, int(i)).flags, 0x100u);
  // Body rings step evenly from the top hemisphere's base to the bottom's.
  const int firstBody = 2 + 2 * 3 * 8;
  // The straight part reaches e = 6 / 2 - 1 = 2 to each side of the centre. Four body steps over
  // 2e = 4 are 1 long each, so the first inner ring lies at 1 + 2 - 1 = 2.
  EXPECT_FLOAT_EQ(PointOf(capsule.object, firstBody).x, 1.0f + 2.0f - 1.0f);  // c + e - 2e / B
  // Every face looks away from the axis (the corner orders are outward).
  for (unsigned int f = 0; f < capsule->GetFaceNbr(); ++f) {
    const std::vector<int> c = Corners(*capsule->GetFaceList(), f);
    // n sums a term for each edge (Newell's method), which gives a normal for triangles and
    // quadrangles alike. For (0, 0, 0), (1, 0, 0), (0, 1, 0) only the middle edge adds to n[2], (1
    // - 0) * (0 + 1) = 1, so a counter-clockwise order points towards the viewer.
    double n[3] = {0, 0, 0}, mid[3] = {0, 0, 0};
    for (size_t k = 0; k < c.size(); ++k) {
      const C3DTPoint<float>& p = PointOf(capsule.object, c[k]);
      const C3DTPoint<float>& q = PointOf(capsule.object, c[(k + 1) % c.size()]);
      n[0] += (double(p.y) - q.y) * (double(p.z) + q.z);
      n[1] += (double(p.z) - q.z) * (double(p.x) + q.x);
      n[2] += (double(p.x) - q.x) * (double(p.y) + q.y);
      mid[0] += p.x / double(c.size()), mid[1] += p.y / double(c.size()), mid[2] += p.z / double(c.size());
    }
    // The constants are the centre (1, 2, 3). The capsule is convex, so a face looks outward
    // exactly when its normal and the direction from the centre to its middle have a positive dot
    // product.
    const double out = n[0] * (mid[0] - 1) + n[1] * (mid[1] - 2) + n[2] * (mid[2] - 3);
    EXPECT_GT(out, 0) << "face " << f;
  }
}

TEST(Primitives, ObjectFromArrays) {
  const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const int triangle[] = {0, 1, 2};
  const int quad[] = {0, 1, 3, 2};
  {
    // Sizes are in bytes: 36 is three points of three 4-byte floats, 12 is one triangle of three
    // 4-byte ints.
    HeldObject object(CreateObjectFromArrays(points, 36, triangle, 12, nullptr, 0));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetPointNbr(), 3u);
    ASSERT_EQ(object->GetFaceNbr(), 1u);
    EXPECT_EQ(Corners(*object->GetFaceList(), 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PointOf(object.object, 1), C3DTPoint<float>(1, 0, 0));
    EXPECT_EQ(object->GetChannels()->GetSize(), 0);
    EXPECT_EQ(object->GetRefCount(), 1);
  }
  {
    // Remainders are dropped; triangles come before quadrangles.
    HeldObject object(CreateObjectFromArrays(points, 50, triangle, 14, quad, 19));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetPointNbr(), 4u);
    ASSERT_EQ(object->GetFaceNbr(), 2u);
    EXPECT_EQ(Corners(*object->GetFaceList(), 1), (std::vector<int>{0, 1, 3, 2}));
  }
  // A corner that names no point, or a missing array, is refused.
  const int outside[] = {0, 1, 3};
  EXPECT_EQ(CreateObjectFromArrays(points, 36, outside, 12, nullptr, 0), nullptr);
  const int negative[] = {0, -1, 2};
  EXPECT_EQ(CreateObjectFromArrays(points, 36, negative, 12, nullptr, 0), nullptr);
  EXPECT_EQ(CreateObjectFromArrays(nullptr, 36, triangle, 12, nullptr, 0), nullptr);
  // Null arrays are accepted when their sizes are 0. The result is an object without faces, not
  // null.
  HeldObject empty(CreateObjectFromArrays(nullptr, 0, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetFaceNbr(), 0u);
}

TEST(Primitives, OneTextureCoordinatePerPoint) {
  // Two triangles over points 0 to 3 and an unused point 4.
  const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  HeldObject object(CreateObjectFromArrays(points, sizeof points, triangles, sizeof triangles, nullptr, 0));
  auto* uv = new CUVWChannel(100);
  uv->GetPointList()->SetSize(6);
  uv->GetFaceList()->SetSize(2, CFaceList::SETSIZE_NORMAL, 3);
  // The two texture triangles share no values, although the object's triangles share points 0 and
  // 2. This is what makes the choice between values visible.
  const int uvCorners[2][3] = {{0, 1, 2}, {3, 4, 5}};
  for (unsigned int f = 0; f < 2; ++f) {
    // SetFaceSize returns the face's corner array, which then has to be filled in.
    int* c = uv->GetFaceList()->SetFaceSize(f, 3);
    for (int k = 0; k < 3; ++k) c[k] = uvCorners[f][k];
  }
  // The test goes on changing the channel through uv, so the object has to hold this very channel
  // for the later checks to mean anything.
  object->AddChannel(uv, 100);

  // A count of -5 cannot come from a valid result, so it shows that the function writes count,
  // also when it returns null.
  int count = -5;
  int* entries = GetOneUVPerVertex(object.object, 100, count);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(count, 5);
  // Points 0 and 2 keep the second face's values; point 4 has none.
  EXPECT_EQ(std::vector<int>(entries, entries + 5), (std::vector<int>{3, 1, 4, 5, -1}));
  // The array belongs to the caller and is released with delete[] before the next call replaces
  // the pointer.
  delete[] entries;

  // A channel face without data and a deleted object face are passed over.
  uv->GetFaceList()->SetFaceFlag(1, FACE_UNDEFINED, true);
  entries = GetOneUVPerVertex(object.object, 100, count);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(std::vector<int>(entries, entries + 5), (std::vector<int>{0, 1, 2, -1, -1}));
  delete[] entries;
  // Texture face 1 is still marked undefined from the step above, so with object face 0 gone no
  // face supplies a value. The result is then null with a count of 0, not an array full of -1.
  object->GetFaceList()->SetFaceFlag(0, FACE_INVALID, true);
  count = -5;
  EXPECT_EQ(GetOneUVPerVertex(object.object, 100, count), nullptr);
  EXPECT_EQ(count, 0);

  count = -5;
  EXPECT_EQ(GetOneUVPerVertex(object.object, 101, count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(GetOneUVPerVertex(nullptr, 100, count), nullptr);
  HeldObject bare(new C3DObject);
  EXPECT_EQ(GetOneUVPerVertex(bare.object, 100, count), nullptr);
}
