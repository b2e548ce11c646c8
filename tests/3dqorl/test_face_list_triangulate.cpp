// Whole-list triangulation into a geometry bundle, and sorting by material.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channel_test_support.h"
#include "3dqorl/geometry/face_list_triangulate.h"
#include "test_face_mesh_support.h"
#include "test_obj_reader.h"

namespace {

// A strip: triangle 0, quadrangle 1, pentagon 2 (non-convex), triangle 3.
meshtest::Mesh Strip() {
  return meshtest::Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0, 3, 1, 0, 2.5f, 0.5f, 0, 4, 0, 0},
                        {{0, 1, 2}, {1, 4, 5, 3}, {4, 6, 7, 5, 8}, {6, 9, 7}});
}

// The faces' total area, skipped faces included.
double TotalArea(const CFaceList& faces, const C3DPointList& points) {
  double area = 0;
  for (unsigned int f = 0; f < faces.GetSize(); ++f) area += meshtest::PolygonArea(points, meshtest::CornersOf(faces, f));
  return area;
}

}  // namespace

TEST(FaceListTriangulate, SelectedPolygonsAreSplitAndTheRestKept) {
  meshtest::Mesh m = Strip();
  for (unsigned int f = 0; f < 4; ++f) m.faces->SetFaceMaterial(f, 10 + f);
  EXPECT_EQ(m.faces->Triangulate(&m.info, 0xFF, _FACE_PROPERTIES(0), true), 1 + 2 + 3 + 1);
  C3DFaceList* out = m.info.GetDst3DFaceList(false);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out, m.faces.get());
  EXPECT_EQ(m.info.GetDst3DPointList(false), m.points.get());
  EXPECT_TRUE(out->IsFlagSet(FACELIST_CHANGED));
  const unsigned int materials[] = {10, 11, 11, 12, 12, 12, 13};
  for (unsigned int t = 0; t < out->GetSize(); ++t) {
    EXPECT_EQ(out->GetFaceSize(t), 3);
    EXPECT_EQ(out->GetFaceMaterial(t), materials[t]);
  }
  EXPECT_EQ(meshtest::CornersOf(*out, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_NEAR(TotalArea(*out, *m.points), TotalArea(*m.faces, *m.points), 1e-5);
  // The source list is unchanged.
  EXPECT_EQ(m.faces->GetFaceSize(2), 5);
}

TEST(FaceListTriangulate, OnlyFacesWithTheProperty) {
  meshtest::Mesh m = Strip();
  m.faces->SetFaceFlag(2, FACE_SELECTED, true);
  EXPECT_EQ(m.faces->Triangulate(&m.info, 0, FACE_SELECTED, true), 1 + 1 + 3 + 1);
  C3DFaceList* out = m.info.GetDst3DFaceList(false);
  EXPECT_EQ(out->GetFaceSize(1), 4);
  EXPECT_TRUE(out->IsFaceFlagSet(2, FACE_SELECTED));
}

TEST(FaceListTriangulate, QuadranglesOnlyDoubleTheCount) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}, {{0, 1, 2, 3}, {1, 4, 5, 2}});
  EXPECT_EQ(m.faces->Triangulate(&m.info, 0, _FACE_PROPERTIES(0), true), 4);
  EXPECT_TRUE(m.info.GetDst3DFaceList(false)->IsTriangular(_FACE_PROPERTIES(0), true));
}

TEST(FaceListTriangulate, NothingSelectedSharesTheList) {
  meshtest::Mesh m = Strip();
  const int refs = m.faces->GetRefCount();
  EXPECT_EQ(m.faces->Triangulate(&m.info, 0, _FACE_PROPERTIES(0), false), 4);
  EXPECT_EQ(m.info.GetDst3DFaceList(false), m.faces.get());
  EXPECT_EQ(m.faces->GetRefCount(), refs + 1);
}

TEST(FaceListTriangulate, ChannelsAreTriangulatedAndShareTheirValues) {
  meshtest::Mesh m = Strip();
  CDependentChannels* channels = new CDependentChannels;
  CUVWFaceList* uvFaces = new CUVWFaceList;
  uvFaces->SetSize(4);
  const meshtest::Corners uvCorners = {{20, 21, 22}, {21, 24, 25, 23}, {24, 26, 27, 25, 28}, {26, 29, 27}};
  for (unsigned int f = 0; f < 4; ++f) {
    int* c = uvFaces->SetFaceSize(f, int(uvCorners[f].size()));
    for (size_t k = 0; k < uvCorners[f].size(); ++k) c[k] = uvCorners[f][k];
  }
  CUVWPointList* uvValues = new CUVWPointList;
  chtest::AddChannel(*channels, CHANNEL_UVW, 5, uvFaces, uvValues);
  // A colour channel that is not asked for.
  chtest::AddChannel(*channels, CHANNEL_VC, 6);
  m.info.SetChannels(channels, nullptr, 0x1);

  EXPECT_EQ(m.faces->Triangulate(&m.info, CHANNEL_UVW, _FACE_PROPERTIES(0), true), 7);
  CDependentChannels* out = m.info.GetDstChannels(false);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetSize(), 1);
  CChannel* target = out->GetChannelByIndex(0);
  EXPECT_EQ(target->GetChannelID(), 5);
  EXPECT_EQ(target->GetPointList(), uvValues);
  ASSERT_NE(target->GetFaceList(), nullptr);
  ASSERT_EQ(target->GetFaceList()->GetSize(), 7u);
  // Channel corners follow the geometry corner for corner (index + 20).
  const C3DFaceList* geometry = m.info.GetDst3DFaceList(false);
  for (unsigned int t = 0; t < 7; ++t) {
    std::vector<int> expected = meshtest::CornersOf(*geometry, t);
    for (int& c : expected) c += 20;
    EXPECT_EQ(meshtest::CornersOf(*target->GetFaceList(), t), expected);
  }
}

TEST(FaceListTriangulate, ReferenceMeshesKeepTheirArea) {
  // Suzanne's quadrangles all give two triangles. A few dozen of the
  // beast's quadrangles are twisted (their corners cross in the face's
  // plane): the cutting stops after one triangle there, as no convex corner
  // is left. Non-plane quadrangles make the triangles' area differ a little
  // from the polygons' projected one.
  struct Case {
    const char* name;
    double lostShare;
  };
  for (const Case& c : {Case{"suzanne.obj", 0.0}, Case{"beast.obj", 1e-3}}) {
    objtest::ObjMesh obj;
    if (!objtest::ReadObj(objtest::MeshFolder() + c.name, obj)) GTEST_SKIP() << "reference meshes absent";
    SCOPED_TRACE(c.name);
    meshtest::Mesh m(obj.xyz, obj.faces);
    int expected = 0;
    for (const auto& f : obj.faces) expected += int(f.size()) - 2;
    const int written = m.faces->Triangulate(&m.info, 0, _FACE_PROPERTIES(0), true);
    EXPECT_LE(written, expected);
    EXPECT_GE(written, expected - int(c.lostShare * expected));
    const C3DFaceList* out = m.info.GetDst3DFaceList(false);
    EXPECT_TRUE(out->IsTriangular(_FACE_PROPERTIES(0), true));
    const double before = TotalArea(*m.faces, *m.points), after = TotalArea(*out, *m.points);
    EXPECT_NEAR(after, before, 0.02 * before);
  }
}

// ---- sorting

TEST(FaceListSort, ByMaterialUnsignedWithNoneLast) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
  const unsigned int materials[] = {5, 0xFFFFFFFFu, 2, 9};
  for (unsigned int f = 0; f < 4; ++f) m.faces->SetFaceMaterial(f, materials[f]);
  unsigned int count = 0;
  bool changed = false;
  int* order = m.faces->Sort(FACESORT_MATERIAL_FLAGS, count, changed);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(std::vector<int>(order, order + count), (std::vector<int>{2, 0, 3, 1}));
  EXPECT_TRUE(changed);
  delete[] order;
  // An unknown key keeps the order.
  order = m.faces->Sort(7, count, changed);
  EXPECT_FALSE(changed);
  delete[] order;
}

TEST(FaceListSort, FlagsKeyIsAStrictOrder) {
  // Equal materials: larger property bits (mask 0x74) first, then face
  // index. Faces 0 and 2 have equal flags, face 1 differs outside the mask;
  // all three must come out in index order.
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
  m.faces->SetFaceFlags(1, FACE_MARKED, true);
  m.faces->SetFaceFlags(3, FACE_SELECTED, true);
  unsigned int count = 0;
  bool changed = false;
  int* order = m.faces->Sort(FACESORT_MATERIAL_FLAGS, count, changed);
  EXPECT_EQ(std::vector<int>(order, order + count), (std::vector<int>{3, 0, 1, 2}));
  delete[] order;

  // Many faces with mixed flags: the result is sorted and a permutation.
  std::vector<float> xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  meshtest::Corners faces(500, {0, 1, 2});
  meshtest::Mesh big(xyz, faces);
  for (unsigned int f = 0; f < 500; ++f) {
    big.faces->SetFaceMaterial(f, (f * 7) % 3);
    big.faces->SetFaceFlags(f, ((f * 13) % 5 == 0 ? FACE_SELECTED : 0u) | ((f % 3) ? FACE_MARKED : 0u), true);
  }
  order = big.faces->Sort(FACESORT_MATERIAL_FLAGS, count, changed);
  ASSERT_EQ(count, 500u);
  std::vector<bool> seen(500, false);
  for (unsigned int e = 0; e < count; ++e) {
    seen[unsigned(order[e])] = true;
    if (e == 0) continue;
    const unsigned int a = unsigned(order[e - 1]), b = unsigned(order[e]);
    const unsigned int ma = big.faces->GetFaceMaterial(a), mb = big.faces->GetFaceMaterial(b);
    ASSERT_LE(ma, mb);
    if (ma != mb) continue;
    const unsigned int fa = big.faces->GetFaceFlags(a) & 0x74, fb = big.faces->GetFaceFlags(b) & 0x74;
    ASSERT_GE(fa, fb);
    if (fa == fb) {
      ASSERT_LT(a, b);
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 500);
  delete[] order;
}

// A list found in order is left as it is; one out of order only at its
// last face, or only at its first, is still sorted.
TEST(FaceListSort, OrderSeenToTheLastFace) {
  struct Case {
    std::vector<unsigned int> materials;
    std::vector<int> order;
    bool changed;
  };
  const Case cases[] = {
      {{1, 1, 2, 2, 5}, {0, 1, 2, 3, 4}, false},
      {{1, 1, 2, 2, 0}, {4, 0, 1, 2, 3}, true},
      {{9, 1, 2, 2, 5}, {1, 2, 3, 4, 0}, true},
  };
  for (const Case& c : cases) {
    meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, meshtest::Corners(c.materials.size(), {0, 1, 2}));
    for (unsigned int f = 0; f < c.materials.size(); ++f) m.faces->SetFaceMaterial(f, c.materials[f]);
    unsigned int count = 0;
    bool changed = !c.changed;
    int* order = m.faces->Sort(FACESORT_MATERIAL_FLAGS, count, changed);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(std::vector<int>(order, order + count), c.order);
    EXPECT_EQ(changed, c.changed);
    delete[] order;
  }
}

TEST(FaceListSort, BackSides) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 1, 2}});
  m.faces->SetFaceMaterial(0, 4);
  m.faces->SetFaceMaterial(1, 1);
  unsigned int count = 9;
  bool changed = true;
  EXPECT_EQ(m.faces->Sort(FACESORT_BACK, count, changed), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(changed);
  // Both sides without 'BKMT': cleared unless back sides are said to exist.
  int* order = m.faces->Sort(FACESORT_BOTH | 1, count, changed);
  EXPECT_EQ(count, 2u);
  delete[] order;
  order = m.faces->Sort(FACESORT_BOTH | FACESORT_BACK_EXISTS | 1, count, changed);
  ASSERT_EQ(count, 4u);
  EXPECT_TRUE(changed);
  // Back sides take the front material: 1, 1, 4, 4.
  EXPECT_EQ(std::vector<int>(order, order + count), (std::vector<int>{1, ~1, 0, ~0}));
  delete[] order;

  // With 'BKMT' the back of face 1 is material 7; back-only entries come
  // back as plain face indices.
  m.faces->AddDataChunk(FCC("BKMT"), new CBackFaceMaterialMethods);
  *static_cast<uint32_t*>(m.faces->GetData(FCC("BKMT"), 1)) = 7;
  order = m.faces->Sort(FACESORT_BACK, count, changed);
  EXPECT_EQ(std::vector<int>(order, order + count), (std::vector<int>{0, 1}));
  EXPECT_FALSE(changed);
  delete[] order;
}

TEST(FaceListSort, ReordersTheListAndItsChannels) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 3, 2}});
  m.faces->SetFaceMaterial(0, 8);
  m.faces->SetFaceMaterial(1, 3);
  CDependentChannels* channels = new CDependentChannels;
  CUVWFaceList* uvFaces = new CUVWFaceList;
  uvFaces->SetSize(2);
  int* c = uvFaces->SetFaceSize(0, 3);
  c[0] = 10, c[1] = 11, c[2] = 12;
  c = uvFaces->SetFaceSize(1, 3);
  c[0] = 11, c[1] = 13, c[2] = 12;
  chtest::AddChannel(*channels, CHANNEL_UVW, 0, uvFaces);
  m.info.SetChannels(channels, nullptr, 0x1);

  EXPECT_FALSE(m.faces->Sort(&m.info, FACESORT_BOTH));
  EXPECT_TRUE(m.faces->Sort(&m.info, FACESORT_MATERIAL));
  EXPECT_EQ(meshtest::CornersOf(*m.faces, 0), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(meshtest::CornersOf(*uvFaces, 0), (std::vector<int>{11, 13, 12}));
  EXPECT_EQ(m.faces->GetFaceMaterial(0), 3u);
  EXPECT_FALSE(m.faces->Sort(&m.info, FACESORT_MATERIAL));
}
