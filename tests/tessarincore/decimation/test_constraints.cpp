// Constraints: the selection marks per mode and point properties, excluded
// materials, symmetry pairs and the constraint planes of protected features.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "decimation_test_support.h"
#include "qorltools/services/worker_count.h"
#include "tessarincore/decimation/ext_object.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

// Opens the object's protected steps to the tests.
class Probe : public C3DExtObject {
 public:
  Probe(C3DPointList* points, C3DFaceList* faces) : C3DExtObject(points, faces, nullptr) {
    static CSceneOptimizer inPlace(0);
    SetOptimizer(inPlace, nullptr);
  }
  using C3DExtObject::InitConstraints;
  using C3DExtObject::SelectionMarks;
  using C3DExtObject::SetSelectedFaces;
  using C3DExtObject::SetSelectedPoints;
};
struct ReleaseProbe {
  void operator()(Probe* p) const { DeleteMe(p); }
};
using ProbePtr = std::unique_ptr<Probe, ReleaseProbe>;

constexpr unsigned int kSel = 0x1000000, kPres = 0x4000000, kProt = 0x7000000;

// The unit square as two triangles.
ProbePtr Square() {
  return ProbePtr(new Probe(MakePoints({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).release(),
                            MakeFaces({{0, 1, 2}, {0, 2, 3}}).release()));
}

}  // namespace

TEST(Constraints, SelectionMarksPerModeAndProperties) {
  struct Case {
    OPTIMIZE_MODE_WORD mode;
    unsigned int flags;
    bool ownMirror;
    unsigned int marks;
  } cases[] = {
      {0, 0, false, kSel},
      {0x40, 0x10, false, 0},                // border excluded
      {0x20, 0x10, false, kProt},            // border protected
      {0x10, 0x10, false, kSel | kPres},     // border preserved
      {0x10, 0x20, false, kSel},             // an inner-edge point is no border
      {0x280, 0x40000, false, 0},            // material frontier excluded
      {0x180, 0x40000, false, kProt},
      {0x80, 0x40000, false, kSel | kPres},
      {0xC00, 0x1000, false, kProt},         // texture seam protected
      {0xC00, 0x10000, false, 0},            // texture protect, seam junction: unselected
      {0xC00, 0x11000, false, 0},
      {0x1400, 0x1000, false, 0},            // texture excluded
      {0x400, 0x1000, false, kSel | kPres},
      {0xA000, 0x2000, false, 0},            // colours
      {0x6000, 0x2000, false, kProt},
      {0x2000, 0x2000, false, kSel | kPres},
      {0x50000, 0x4000, false, 0},           // normals
      {0x30000, 0x4000, false, kProt},
      {0x10000, 0x4000, false, kSel | kPres},
      {0x1, 0x1, false, 0},                  // user selection excluded
      {0x1, 0x0, false, kSel},
      {0x2, 0x0, false, 0},
      {0x2, 0x1, false, kSel},
      {0x10000000, 0x100, false, 0},         // corners
      {0x10000000, 0x200, false, 0},
      {0x8000000, 0x200, false, kProt},
      {0x4000000, 0x100, false, kSel | kPres},
      {0x200000, 0, true, kSel | kPres},     // on the symmetry plane
      {0x200000, 0, false, kSel},
      {0, 0, true, kSel},                    // no plane: its own mirror means nothing
      {0x20 | 0x4000000, 0x110, false, kProt},  // protect wins over preserve
  };
  for (const Case& c : cases)
    EXPECT_EQ(Probe::SelectionMarks(c.mode, c.flags, c.ownMirror), c.marks)
        << std::hex << "mode 0x" << c.mode << " flags 0x" << c.flags;
}

TEST(Constraints, ExcludedMaterialUnselectsItsCornersAndFacesFollow) {
  ProbePtr o = Square();
  C3DFaceList& faces = *o->GetInitialFaceList();
  C3DPointList& points = *o->GetInitialPointList();
  faces.SetFaceMaterial(0, 7);
  faces.SetFaceMaterial(1, 8);
  (*points[3]).flags |= 0x7000000;  // stale marks are cleared first
  EXPECT_TRUE(o->SelectMaterial(7, false));
  o->SetSelectedPoints(points, faces);
  o->SetSelectedFaces(points, faces);
  // Face 0 holds 0, 1, 2: all unselected, though 0 and 2 also belong to face 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(points[i]->flags & 0x7000000, 0u) << i;
  EXPECT_EQ(points[3]->flags & 0x7000000, kSel);
  EXPECT_EQ(faces.GetFaceFlags(0) & 0x3000000, 0u);
  EXPECT_EQ(faces.GetFaceFlags(1) & 0x3000000, 0x1000000u);  // some corner, not all

  EXPECT_TRUE(o->SelectMaterial(7, true));
  o->SetSelectedPoints(points, faces);
  o->SetSelectedFaces(points, faces);
  EXPECT_EQ(faces.GetFaceFlags(1) & 0x3000000, 0x3000000u);
}

TEST(Constraints, ProtectedBordersAddOnePlanePerBorderEdgeAndEnd) {
  ProbePtr o = Square();
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_BORDER_PROTECT, true));
  ASSERT_TRUE(o->InitOptimization(true));
  CExtPointList& p = *o->GetOptimizedPointList();
  for (int i = 0; i < 4; ++i) p[i]->quadric.Init();
  o->InitConstraints(o->GetOptimizedFaceList());
  // Point 0 lies on the borders y = 0 and x = 0; the diagonal (interior)
  // adds nothing, so there is no xy term.
  const CSymMatrix& q0 = p[0]->quadric;
  EXPECT_EQ(q0(0, 0), 1.0);
  EXPECT_EQ(q0(1, 1), 1.0);
  EXPECT_EQ(q0(0, 1), 0.0);
  EXPECT_EQ(q0(2, 2), 0.0);
  EXPECT_EQ(q0(3, 3), 0.0);
  // Point 1: y = 0 and x = 1.
  const CSymMatrix& q1 = p[1]->quadric;
  EXPECT_EQ(q1(0, 0), 1.0);
  EXPECT_EQ(q1(0, 3), -1.0);
  EXPECT_EQ(q1(3, 3), 1.0);
  // The coplanar mark is cleared on constrained points.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(p[i]->IsFlagSet(POINT_COPLANAR_FACES)) << i;
}

TEST(Constraints, CornerProtectWeightsOnlyTheCornerEnds) {
  ProbePtr o = Square();
  // Corner weights need another feature at the protect level (borders).
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_MODE_WORD(0x8000000 | 0x20), false));
  ASSERT_TRUE(o->InitOptimization(true));
  CExtPointList& p = *o->GetOptimizedPointList();
  for (int i = 0; i < 4; ++i) {
    C3DExtPoint* point = p[i];
    ASSERT_NE(point, nullptr);
    point->quadric.Init();
    point->flags &= ~0x300u;
  }
  p[0]->flags |= POINT_3D_CORNER;
  o->InitConstraints(o->GetOptimizedFaceList());
  constexpr double w = 0.20000000298023224;
  // The border edges 0-1 and 0-3 weigh 1; the interior edge 0-2 (two
  // faces, planes along the diagonal, normal (1, -1, 0)/√2) weighs w at the
  // corner and nothing at point 2, which is no corner.
  EXPECT_NEAR(p[0]->quadric(0, 0), 1 + 2 * w * 0.5, 1e-12);
  EXPECT_NEAR(p[0]->quadric(0, 1), -2 * w * 0.5, 1e-12);
  EXPECT_EQ(p[2]->quadric(0, 1), 0.0);
  EXPECT_EQ(p[2]->quadric(0, 0), 1.0);

  // Without a protect level nothing is added.
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_MODE_WORD(0x4000000 | 0x10), false));
  p[0]->quadric.Init();
  o->InitConstraints(o->GetOptimizedFaceList());
  EXPECT_EQ(p[0]->quadric, CSymMatrix(true));
}

TEST(Constraints, SymmetryPairsBothWaysAndMirroredEdges) {
  // Two quads side by side, mirror plane x = 1.
  ProbePtr o(new Probe(MakePoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}).release(),
                       MakeFaces({{0, 1, 4, 3}, {1, 2, 5, 4}}).release()));
  EXPECT_EQ(o->GetSymetricPairsNumber(), 0);  // no plane
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_SYMMETRY_YZ, true));
  // 0-1 ↔ 1-2, 3-4 ↔ 4-5, 0-3 ↔ 2-5 and 1-4 itself: seven distinct edges.
  EXPECT_EQ(o->GetSymetricPairsNumber(), 7);
  const C3DPointSymetryMap* pairs = o->GetSymmetryPairs();
  ASSERT_NE(pairs, nullptr);
  const int expected[6] = {2, 1, 0, 5, 4, 3};
  for (int i = 0; i < 6; ++i) {
    const int* m = pairs->Find(i);
    ASSERT_NE(m, nullptr) << i;
    EXPECT_EQ(*m, expected[i]) << i;
  }
  ASSERT_TRUE(o->InitOptimization(true));
  // The points on the plane are preserved, the others only selected.
  const C3DPointList& points = *o->GetInitialPointList();
  EXPECT_EQ(points[1]->flags & 0x7000000, kSel | kPres);
  EXPECT_EQ(points[4]->flags & 0x7000000, kSel | kPres);
  EXPECT_EQ(points[0]->flags & 0x7000000, kSel);
}

TEST(Constraints, PlanesThroughThePointGraphMatchTheEdgeGraph) {
  // A bumpy 6 x 5 grid with scrambled face order: the planes gathered
  // through the point graph the object holds and those from an edge graph
  // of a copy of its faces are the same, bit for bit and in the same order.
  std::vector<dectest::XYZ> xyz;
  for (int y = 0; y <= 5; ++y)
    for (int x = 0; x <= 6; ++x) xyz.push_back({float(x), float(y), float(0.3 * std::sin(x * 1.7 + y * 0.9))});
  dectest::Corners faces;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const int a = y * 7 + x, b = a + 1, c = a + 8, d = a + 7;
      faces.push_back({a, b, c});
      faces.push_back({a, c, d});
    }
  for (size_t i = 0; i < faces.size(); i += 3) std::swap(faces[i], faces[faces.size() - 1 - i]);
  ProbePtr o(new Probe(MakePoints(xyz).release(), MakeFaces(faces).release()));
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_MODE_WORD(0x8000000 | 0x20), false));
  ASSERT_TRUE(o->InitOptimization(true));
  CExtPointList& p = *o->GetOptimizedPointList();
  C3DFaceList& held = *o->GetOptimizedFaceList();
  // The graph the preparation handed over is the one a build gives now.
  ASSERT_NE(held.GetPointGraph(), nullptr);
  CPointToFaceGraph fresh;
  fresh.Build(held, unsigned(p.GetSize()));
  for (int i = 0; i < p.GetSize(); ++i) {
    unsigned int n = 0, m = 0;
    const int* a = held.GetPointGraph()->GetFaces(i, n);
    const int* b = fresh.GetFaces(i, m);
    ASSERT_EQ(std::vector<int>(a, a + n), std::vector<int>(b, b + m)) << i;
  }
  for (int i : {0, 9, 17, 33}) p[i]->flags |= POINT_3D_CORNER;
  auto planes = [&](C3DFaceList* list) {
    for (int i = 0; i < p.GetSize(); ++i) p[i]->quadric.Init();
    o->InitConstraints(list);
    std::vector<CSymMatrix> q;
    for (int i = 0; i < p.GetSize(); ++i) q.push_back(p[i]->quadric);
    return q;
  };
  const std::vector<CSymMatrix> walked = planes(&held);
  dectest::FacesPtr copy(new C3DFaceList);
  *copy = held;
  const std::vector<CSymMatrix> graphed = planes(copy.get());
  int constrained = 0;
  for (size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(std::memcmp(&walked[i], &graphed[i], sizeof(CSymMatrix)), 0) << i;
    constrained += walked[i] == CSymMatrix(true) ? 0 : 1;
  }
  EXPECT_GT(constrained, 20);
}

TEST(Constraints, PlanesOnTheTeamAreThoseOfOneThread) {
  // A bumpy open grid of 150 x 150 squares (enough points for the team)
  // with corners marked here and there: the planes of borders and corners
  // are listed by blocks of points side by side and added in the order of
  // one pass, so every quadric is the same to the bit at any thread count.
  constexpr int n = 150;
  const dectest::Mesh m = dectest::GridMesh(n, [](int x, int y) {
    return dectest::XYZ{float(x), float(y), float(0.4 * std::sin(x * 0.73) * std::cos(y * 0.41))};
  });
  ProbePtr o(new Probe(MakePoints(m.points).release(), MakeFaces(m.faces).release()));
  ASSERT_TRUE(o->SetOptimizeMode(OPTIMIZE_MODE_WORD(0x8000000 | 0x20), false));
  ASSERT_TRUE(o->InitOptimization(true));
  CExtPointList& p = *o->GetOptimizedPointList();
  C3DFaceList& held = *o->GetOptimizedFaceList();
  ASSERT_NE(held.GetPointGraph(), nullptr);
  ASSERT_GT(p.GetSize(), 16384);
  for (int i = 0; i < p.GetSize(); i += 7) p[i]->flags |= POINT_3D_CORNER;
  auto planes = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    // A start of its own at each point, so that the order of the planes
    // added shows in the sums' last bits.
    for (int i = 0; i < p.GetSize(); ++i) {
      p[i]->quadric.Init();
      p[i]->quadric.q[CSymMatrix::Q00] = 1.0 / (i + 3);
    }
    o->InitConstraints(&held);
    OMPSetMaxThreadCount(saved);
    std::vector<CSymMatrix> q;
    for (int i = 0; i < p.GetSize(); ++i) q.push_back(p[i]->quadric);
    return q;
  };
  const std::vector<CSymMatrix> serial = planes(1);
  int constrained = 0;
  for (size_t i = 0; i < serial.size(); ++i) {
    CSymMatrix start(true);
    start.q[CSymMatrix::Q00] = 1.0 / (double(i) + 3);
    constrained += std::memcmp(&serial[i], &start, sizeof(CSymMatrix)) == 0 ? 0 : 1;
  }
  EXPECT_GT(constrained, 3000);
  for (unsigned int threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    const std::vector<CSymMatrix> team = planes(threads);
    for (size_t i = 0; i < serial.size(); ++i)
      ASSERT_EQ(std::memcmp(&serial[i], &team[i], sizeof(CSymMatrix)), 0) << i;
  }
}

TEST(Constraints, FeaturesNotKeptClearTheirStaleSeamFlags) {
  // Seam flags left on the points from an earlier setting: each feature not
  // kept clears its own, whether or not a step between them detects.
  struct Case {
    OPTIMIZE_MODE_WORD mode;
    unsigned int cleared;
  };
  const Case cases[] = {
      {OPTIMIZE_MODE_WORD(0), POINT_UV_MASK | POINT_VC_SEAM | POINT_NORMAL_SEAM},
      {OPTIMIZE_MODE_WORD(OPTIMIZE_UV_KEEP), POINT_VC_SEAM | POINT_NORMAL_SEAM},
      {OPTIMIZE_MODE_WORD(OPTIMIZE_VC_KEEP), POINT_UV_MASK | POINT_NORMAL_SEAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ProbePtr o = Square();
    C3DPointList& p = *o->GetInitialPointList();
    for (int i = 0; i < 4; ++i) p[i]->flags |= POINT_UV_MASK | POINT_VC_SEAM | POINT_NORMAL_SEAM;
    o->SetOptimizeMode(c.mode, false);
    ASSERT_TRUE(o->InitOptimization(true));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i]->flags & c.cleared, 0u) << i;
  }
}
