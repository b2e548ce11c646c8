// The geometry layer on lists of extended points: every whole-list query and
// classification reads record i one element size past record i-1, so a list
// of 112-byte extended records gives what its plain copy gives.
#include <gtest/gtest.h>

#include <cmath>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_material_graph.h"
#include "3dqorl/geometry/symmetry_map.h"
#include "decimation_test_support.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

// A 4 x 3 grid of points with a raised middle row, eight quads split into a
// mix of triangles and quads, two materials; symmetric about x = 1.5.
struct Mesh {
  dectest::ExtPointsPtr ext;
  std::unique_ptr<C3DPointList, dectest::Release> plain{new C3DPointList};
  dectest::FacesPtr faces;
  Mesh() {
    std::vector<dectest::XYZ> xyz;
    // Points are numbered row by row, index = 4 * y + x, so point 6 is (2, 1, 0.7) and point 11,
    // the last record, is (3, 2, 0). The face corners and the fixed indices in the tests rely on
    // this order.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) xyz.push_back({float(x), float(y), y == 1 ? 0.7f : 0.0f});
    ext = MakePoints(xyz);
    *plain = *ext;
    faces = MakeFaces({{0, 1, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7, 6}, {4, 5, 9, 8}, {5, 6, 10, 9}, {6, 7, 11}, {6, 11, 10}});
    // Faces 0 to 3 fill the lower row of cells and 4 to 7 the upper one, so the two materials meet
    // along points 4 to 7. Without that seam no point would have several materials to be
    // classified by.
    for (unsigned int f = 0; f < faces->GetSize(); ++f) faces->SetFaceMaterial(f, f < 4 ? 1 : 2);
  }
};

// Runs the classifications of a reducible object's preparation on points.
void Classify(C3DPointList& points, C3DFaceList& faces) {
  CGeomInfo info(&faces, &points);
  faces.InitPointToFaceGraph(&info);
  points.InitPointMaterialGraph(&info);
  points.InitShareSeveralMaterialsFlag();
  points.DeletePointMaterialGraph();
  // The edge graph must outlive the calls below that take it from GetEdgeGraph(), so it is deleted
  // only after the last classification. The material graph above is dropped as soon as its flags
  // are set.
  faces.InitEdgeToFaceGraph(&info);
  points.SetBorderPointsStatus(faces.GetEdgeGraph(), false);
  points.Set3DCornerPointsStatus(&faces, 1.3089969389957472);
  points.Set2DCornerPointsStatus(faces.GetEdgeGraph(), 1.3089969389957472);
  points.InitShareCoplanarFacesFlag(&info, 0.0);
  faces.DeleteEdgeToFaceGraph();
  faces.DeletePointToFaceGraph();
  faces.DeletePointToFaceGraph();
}

}  // namespace

TEST(ExtPointGeometry, ListQueriesMatchThePlainCopy) {
  Mesh m;
  // The size is the premise of the test: with records as small as plain points, the comparisons
  // would say nothing about the stride.
  ASSERT_EQ(m.ext->GetSizeOfElement(), 112u);
  C3DTBBox<float> a, b;
  EXPECT_EQ(m.ext->GetBoundingBox(a, 0, false, nullptr), m.plain->GetBoundingBox(b, 0, false, nullptr));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.min[k], b.min[k]);
    EXPECT_EQ(a.max[k], b.max[k]);
  }
  // Fixed values as well, since two equally wrong boxes would pass the comparison above.
  EXPECT_EQ(a.max.x, 3.0f);
  EXPECT_EQ(a.max.z, 0.7f);
  const C3DTPoint<float> ca = m.ext->GetCenterOfBoundingBox(), cb = m.plain->GetCenterOfBoundingBox();
  EXPECT_EQ(ca.x, cb.x);
  EXPECT_EQ(ca.y, cb.y);
  EXPECT_EQ(ca.z, cb.z);
  EXPECT_EQ(m.ext->GetChecksum(3), m.plain->GetChecksum(3));
  EXPECT_EQ(m.ext->GetChecksum(1), m.plain->GetChecksum(1));
  const int tri[3] = {1, 6, 5};
  EXPECT_EQ(m.ext->GetCompacityFactor(tri), m.plain->GetCompacityFactor(tri));

  // Both infos share one face list, so a difference in box or area can come only from the points.
  CGeomInfo ie(m.faces.get(), m.ext.get()), ip(m.faces.get(), m.plain.get());
  C3DTBBox<float> fa, fb;
  m.faces->GetBoundingBox(&ie, fa, 0, false, nullptr);
  m.faces->GetBoundingBox(&ip, fb, 0, false, nullptr);
  EXPECT_EQ(fa.max.z, fb.max.z);
  C3DFace face;
  ASSERT_TRUE(m.faces->GetFace(0, face));
  EXPECT_EQ(face.Area(&ie), face.Area(&ip));

  // In-place transforms touch every extended record and leave the quadric
  // that follows the coordinates alone.
  (*m.ext)[11]->quadric = dectest::PointQuadric(1, 2, 3);
  const CSymMatrix before = (*m.ext)[11]->quadric;
  C4x4TMatrix<float> shift;
  // Entry [0][3] is added to x, so point 11 goes from 3 to 13. As the last record it is also where
  // a wrong stride would have drifted furthest.
  shift.m[0][3] = 10.0f;
  m.ext->MatrixTransform(shift, _POINT_PROPERTIES(0), true, 0, -1);
  m.plain->MatrixTransform(shift, _POINT_PROPERTIES(0), true, 0, -1);
  EXPECT_EQ(m.ext->GetChecksum(1), m.plain->GetChecksum(1));
  EXPECT_EQ((*m.ext)[11]->x, 13.0f);
  EXPECT_EQ((*m.ext)[11]->quadric, before);
}

TEST(ExtPointGeometry, ClassificationsAndSymmetryMatchThePlainCopy) {
  Mesh m;
  Classify(*m.ext, *m.faces);
  Classify(*m.plain, *m.faces);
  bool some = false;
  for (int i = 0; i < m.ext->GetSize(); ++i) {
    EXPECT_EQ((*m.ext)[i]->flags, (*m.plain)[i]->flags) << "point " << i;
    some |= (*m.ext)[i]->IsFlagSet(POINT_SEVERAL_MATERIALS);
  }
  // Equal flags alone would also hold if neither list had been classified, so at least one seam
  // point must carry the flag.
  EXPECT_TRUE(some);

  std::unique_ptr<C3DPointSymetryMap, dectest::Release> se(InitSymetryMap(*m.ext, AXIS_X, 0.1));
  std::unique_ptr<C3DPointSymetryMap, dectest::Release> sp(InitSymetryMap(*m.plain, AXIS_X, 0.1));
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->GetCount(), sp->GetCount());
  // Mirrored about x = 1.5, point 0 at (0, 0, 0) lands on (3, 0, 0), which is point 3.
  const int* mirror = se->Find(0);
  ASSERT_NE(mirror, nullptr);
  EXPECT_EQ(*mirror, 3);
}

TEST(ExtPointGeometry, TriangulationReadsExtendedRecords) {
  Mesh m;
  auto run = [&](C3DPointList* points) {
    // Each run works on its own copy of the faces, so the second does not start from the triangles
    // of the first.
    dectest::FacesPtr faces(new C3DFaceList);
    *faces = *m.faces;
    CGeomInfo info;
    info.SetPointList(points, nullptr, 0);
    info.SetFaceList(faces.get(), nullptr, 0);
    faces->Triangulate(&info, 0, _FACE_PROPERTIES(0), true);
    const C3DFaceList* result = info.GetDst3DFaceList(false);
    // With no separate destination list, the triangles are read from the working copy itself.
    if (result == nullptr) result = faces.get();
    std::vector<int> corners;
    for (unsigned int f = 0; f < result->GetSize(); ++f) {
      int n = 0;
      const int* c = result->GetIndexes(f, n);
      corners.insert(corners.end(), c, c + n);
    }
    return corners;
  };
  const std::vector<int> e = run(m.ext.get()), p = run(m.plain.get());
  EXPECT_EQ(e, p);
  // The four quads give two triangles each and the four triangles stay, 4 * 2 + 4 = 12, with three
  // corners apiece.
  EXPECT_EQ(e.size(), 3u * 12);
}
