// Symmetry maps: mirror pairing of points across the central plane of an
// axis, and the mirror-edge query.
#include <gtest/gtest.h>

#include <memory>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/symmetry_map.h"
#include "point_list_fill.h"

namespace {

using P = C3DTPoint<float>;

using geomtest::FillPoints;

struct MapRelease {
  void operator()(C3DPointSymetryMap* m) const { DeleteMe(m); }
};
using MapPtr = std::unique_ptr<C3DPointSymetryMap, MapRelease>;

int MirrorOf(const C3DPointSymetryMap& map, int i) {
  int v = -1;
  return map.Find(i, v) ? v : -1;
}

}  // namespace

TEST(SymmetryMap, MirroredGridFullyPaired) {
  // A 9 x 5 grid in x from -4 to 4; the column at x = 0 is on the plane.
  C3DPointList list;
  list.SetSize(45);
  for (int i = 0; i < 45; ++i) list[i]->Set(float(i % 9 - 4), float(i / 9), 0.5f * float(i / 9));
  MapPtr map(InitSymetryMap(list, AXIS_X, 0));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->GetCount(), 45u);
  for (int i = 0; i < 45; ++i) {
    const int col = i % 9, row = i / 9;
    EXPECT_EQ(MirrorOf(*map, i), row * 9 + (8 - col)) << i;
  }
  EXPECT_EQ(MirrorOf(*map, 4), 4);  // on the plane: itself
}

TEST(SymmetryMap, AxesAndOffCentreBox) {
  // Plane z = 11 (box 10 .. 12); an unknown axis value counts as x.
  C3DPointList list;
  FillPoints(list, {P(0, 0, 10), P(0, 0, 12), P(1, 0, 10.5f), P(1, 0, 11.5f), P(3, 0, 11)});
  MapPtr map(InitSymetryMap(list, AXIS_Z, 0));
  EXPECT_EQ(MirrorOf(*map, 0), 1);
  EXPECT_EQ(MirrorOf(*map, 3), 2);
  EXPECT_EQ(MirrorOf(*map, 4), 4);
  MapPtr other(InitSymetryMap(list, static_cast<_AXIS_INFO>(7), 0));
  // x from 0 to 3, plane 1.5: no point has an exact mirror.
  EXPECT_EQ(other->GetCount(), 0u);
}

TEST(SymmetryMap, EmptyAndFlat) {
  C3DPointList list;
  EXPECT_EQ(InitSymetryMap(list, AXIS_X, 0.1), nullptr);
  FillPoints(list, {P(0, 0, 0), P(0, 1, 0), P(0, 2, 0)});
  MapPtr map(InitSymetryMap(list, AXIS_X, 0.1));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->GetCount(), 0u);
}

TEST(SymmetryMap, ToleranceIsRelativeToExtent) {
  // Extent 2 on x: u = 0.1, so tolerance 0.001 accepts up to 0.0001.
  struct Case {
    float offset;
    double tolerance;
    bool paired;
  } cases[] = {
      {0.00005f, 0.001, true}, {0.00009f, 0.001, true}, {0.0002f, 0.001, false},
      {0.00005f, 0, false},    {0, 0, true},
  };
  for (const Case& c : cases) {
    C3DPointList list;
    FillPoints(list, {P(-1, 0, 0), P(1, 0, 0), P(-0.52f, 0, 0), P(0.52f + c.offset, 0, 0)});
    MapPtr map(InitSymetryMap(list, AXIS_X, c.tolerance));
    EXPECT_EQ(MirrorOf(*map, 2) == 3, c.paired) << c.offset << " " << c.tolerance;
    EXPECT_EQ(MirrorOf(*map, 3) == 2, c.paired);
    EXPECT_EQ(MirrorOf(*map, 0), 1);
  }
}

TEST(SymmetryMap, OnlyTheMirrorCellIsSearched) {
  // Edge u/2 = 0.05; the mirror of -0.4499 is 0.4499 (cell 8), the candidate
  // at 0.4501 lies in cell 9: no partner even with a large tolerance.
  C3DPointList list;
  FillPoints(list, {P(-1, 0, 0), P(1, 0, 0), P(-0.4499f, 0, 0), P(0.4501f, 0, 0)});
  MapPtr map(InitSymetryMap(list, AXIS_X, 0.5));
  EXPECT_EQ(MirrorOf(*map, 2), -1);
  EXPECT_EQ(MirrorOf(*map, 3), -1);
}

TEST(SymmetryMap, NearPlaneSkipsOwnSide) {
  // Points close to the plane x = 0 on the same side do not pair with each
  // other; the one on the other side is taken.
  C3DPointList list;
  FillPoints(list, {P(-1, 0, 0), P(1, 0, 0), P(0.01f, 0, 0), P(0.011f, 0, 0), P(-0.01f, 0, 0)});
  MapPtr map(InitSymetryMap(list, AXIS_X, 0.5));
  EXPECT_EQ(MirrorOf(*map, 2), 4);
  EXPECT_EQ(MirrorOf(*map, 4), 2);
  // The best candidate of 3 (point 4) is taken: 3 stays alone.
  EXPECT_EQ(MirrorOf(*map, 3), -1);
}

TEST(SymmetryMap, SymmetricEdge) {
  // Pairs across x = 0: 0-3, 1-2, 4 and 5 on the plane. Faces (0, 1, 4),
  // its mirror (3, 2, 4), and (0, 3, 4) crossing the plane.
  C3DPointList list;
  FillPoints(list, {P(-1, 0, 0), P(-1, 1, 0), P(1, 1, 0), P(1, 0, 0), P(0, 5, 0), P(0, 6, 0)});
  CUVWFaceList* faces = new CUVWFaceList;
  faces->SetSize(3);
  CFace f;
  faces->GetFace(0, f), f.SetTriangle(0, 1, 4);
  faces->GetFace(1, f), f.SetTriangle(3, 2, 4);
  faces->GetFace(2, f), f.SetTriangle(0, 3, 4);
  CGeomInfo info(faces, &list);
  faces->InitPointToFaceGraph(&info);
  MapPtr map(InitSymetryMap(list, AXIS_X, 0));
  ASSERT_EQ(MirrorOf(*map, 0), 3);
  ASSERT_EQ(MirrorOf(*map, 1), 2);

  C3DEdge mirror;
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(0, 1), mirror, false), C3DPointSymetryMap::SYMMETRIC_EDGE_FOUND);
  EXPECT_EQ(mirror.first, 2);
  EXPECT_EQ(mirror.second, 3);
  // Kept order: the mirror of the first end first.
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(0, 1), mirror, true), C3DPointSymetryMap::SYMMETRIC_EDGE_FOUND);
  EXPECT_EQ(mirror.first, 3);
  EXPECT_EQ(mirror.second, 2);
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(1, 4), mirror, true), C3DPointSymetryMap::SYMMETRIC_EDGE_FOUND);
  EXPECT_EQ(mirror, C3DEdge(2, 4));
  // Crossing the plane with its ends swapped: its own mirror.
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(0, 3), mirror, true), C3DPointSymetryMap::SYMMETRIC_EDGE_SELF);
  EXPECT_EQ(mirror, C3DEdge(0, 3));
  // (1, 2) mirrors onto itself but is no side of a face; nor is (4, 5).
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(1, 2), mirror, false), C3DPointSymetryMap::SYMMETRIC_EDGE_NONE);
  EXPECT_EQ(map->GetSymetricEdge(faces, C3DEdge(4, 5), mirror, false), C3DPointSymetryMap::SYMMETRIC_EDGE_NONE);
  faces->DeletePointToFaceGraph();
  faces->Delete();
}

TEST(SymmetryMap, SymmetricEdgeUnpairedEnd) {
  C3DPointList list;
  FillPoints(list, {P(-1, 0, 0), P(1, 0, 0), P(0.3f, 0.5f, 0)});
  MapPtr map(InitSymetryMap(list, AXIS_X, 0));
  C3DEdge mirror(7, 8);
  EXPECT_EQ(map->GetSymetricEdge(nullptr, C3DEdge(0, 2), mirror, false), C3DPointSymetryMap::SYMMETRIC_EDGE_NONE);
}
