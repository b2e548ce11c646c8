// What a contraction must never leave: two faces on the same points, or an
// edge of more than two faces where the edges merged into it had at most
// two; checked on small fixtures, next to a hub, and by counting both in
// the reductions of the reference meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "3dqorl/geometry/geom_info.h"
#include "decimation_test_support.h"
#include "tessarincore/decimation/contraction_check.h"
#include "tessarincore/decimation/ext_object.h"
#include "tessarincore/decimation/mr_object_properties.h"
#include "tests/3dqorl/test_obj_reader.h"

using dectest::MakeFaces;
using dectest::MakePoints;

namespace {

using P = C3DTPoint<float>;

// Points and faces with their point graph, released together.
struct Fixture {
  dectest::ExtPointsPtr points;
  dectest::FacesPtr faces;
  Fixture(const std::vector<dectest::XYZ>& xyz, const dectest::Corners& corners)
      : points(MakePoints(xyz)), faces(MakeFaces(corners)) {
    CGeomInfo info(faces.get(), points.get());
    faces->InitPointToFaceGraph(&info);
  }
  ~Fixture() { faces->DeletePointToFaceGraph(); }
  CContractionCheck::Fault Examine(int kept, int removed, P position, const CMeasuredMove* measured = nullptr) {
    CContractionCheck check;
    return check.Examine(*points, *faces, kept, removed, position, measured);
  }
};

}  // namespace

TEST(ContractionCheck, SmallFixtures) {
  // K = 0 and R = 1 share the face (0, 1, 2); X = 3 lies beside both.
  const std::vector<dectest::XYZ> xyz = {{0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0.3f}, {0.5f, 1, 0.6f},
                                         {-0.5f, 1.5f, 0.3f}, {-0.5f, 0.5f, -0.3f}, {1.5f, 1.5f, 0.2f},
                                         {0.2f, 2, 0.5f}};
  struct Case {
    const char* what;
    dectest::Corners faces;
    CContractionCheck::Fault expected;
  };
  const Case cases[] = {
      // Two triangles on an edge: an ordinary contraction.
      {"two triangles", {{0, 1, 2}, {0, 3, 1}}, CContractionCheck::kNone},
      // A closed tetrahedron: (0, 3, 4) and (1, 3, 4) end on the same points.
      {"tetrahedron", {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}, {0, 3, 1}}, CContractionCheck::kDuplicateFace},
      // Also with the second face's corners in the other order.
      {"tetrahedron reversed", {{0, 1, 2}, {0, 3, 2}, {1, 3, 2}, {0, 3, 1}}, CContractionCheck::kDuplicateFace},
      // The edge (0, 3) has two faces and (1, 3) one, and no face holds 0, 1
      // and 3: after the contraction (0, 3) would have three.
      {"third face", {{0, 1, 2}, {0, 3, 4}, {0, 5, 3}, {1, 6, 3}}, CContractionCheck::kNonManifoldEdge},
      // The same with the face (0, 1, 3) that collapses: two faces remain.
      {"collapsing face", {{0, 1, 2}, {0, 3, 1}, {0, 4, 3}, {1, 3, 6}}, CContractionCheck::kNone},
      // (0, 3) has three faces already: the fourth is not new damage.
      {"already non-manifold", {{0, 1, 2}, {0, 3, 4}, {0, 5, 3}, {0, 3, 7}, {1, 6, 3}}, CContractionCheck::kNone},
      // (1, 3) has three faces already and (0, 3) one: not new either.
      {"already non-manifold removed side", {{0, 1, 2}, {0, 3, 4}, {1, 3, 6}, {1, 5, 3}, {1, 3, 7}},
       CContractionCheck::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(xyz, c.faces);
    EXPECT_EQ(f.Examine(0, 1, P(0.5f, 0, 0)), c.expected);
  }
}

TEST(ContractionCheck, HubStayingAndMoving) {
  // A hub of 300 faces on a closed rim, and one face off it on the point
  // 301: taking 301 into the hub is judged the same whether the hub stays
  // (its neighbours' faces are searched) or moves (its own are).
  constexpr int kRim = 300;
  std::vector<dectest::XYZ> xyz = {{0, 0, 0}};
  for (int i = 0; i < kRim; ++i) {
    const double a = 2 * 3.14159265358979 * i / kRim;
    xyz.push_back({float(std::cos(a)), float(std::sin(a)), 0});
  }
  xyz.push_back({0.5f, 0.5f, 1});
  xyz.push_back({0.6f, 0.5f, 1.2f});
  xyz.push_back({0.5f, 0.6f, 1.3f});
  const int off = kRim + 1;
  dectest::Corners faces;
  for (int i = 0; i < kRim; ++i) faces.push_back({0, 1 + i, 1 + (i + 1) % kRim});
  dectest::Corners doubled = faces, third = faces, clear = faces;
  doubled.push_back({off, 6, 7});
  // On two rim points that are not neighbours: nothing is doubled, but the
  // hub's edge to either gains a third face.
  third.push_back({off, 6, 9});
  // Away from the rim: nothing is spoiled.
  clear.push_back({off, off + 1, off + 2});
  ASSERT_GE(kRim, kHubFaces);
  struct Case {
    const char* what;
    const dectest::Corners* faces;
    P position;
    CContractionCheck::Fault expected;
  };
  const Case cases[] = {
      {"doubled, hub stays", &doubled, P(0, 0, 0), CContractionCheck::kDuplicateFace},
      {"doubled, hub moves", &doubled, P(0.01f, 0, 0.01f), CContractionCheck::kDuplicateFace},
      {"third face, hub stays", &third, P(0, 0, 0), CContractionCheck::kNonManifoldEdge},
      {"third face, hub moves", &third, P(0.01f, 0, 0.01f), CContractionCheck::kNonManifoldEdge},
      {"clear, hub stays", &clear, P(0, 0, 0), CContractionCheck::kNone},
      {"clear, hub moves", &clear, P(0.01f, 0, 0.01f), CContractionCheck::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(xyz, *c.faces);
    EXPECT_EQ(f.Examine(0, off, c.position), c.expected);
  }
}

TEST(ContractionCheck, FlatFacesFromTheGradingsMeasure) {
  // R = 1 taken to (0.5, 0, 0), in line with 3 and 4, lays (1, 3, 4) flat;
  // taken to (0.6, 0.1, 0) it does not. The grading's own measure of the
  // same contraction gives the check's answer; a measure made by hand is
  // taken at its word for its own contraction only.
  Fixture f({{0, 0, 0}, {1, 0, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}, {0.5f, 2, 0}}, {{0, 1, 2}, {1, 3, 4}});
  const P flat(0.5f, 0, 0), sound(0.6f, 0.1f, 0);
  CPairCostContext context;
  context.mode = OPTIMIZE_COMPACT_FACES;
  context.qualityMin.Set(-10, -10, -10);
  context.qualityMax.Set(10, 10, 10);
  for (const P& position : {flat, sound}) {
    CPairCosting costing;
    costing.VerifyPairQuality(context, *f.points, *f.faces, 0, 1, position);
    EXPECT_EQ(f.Examine(0, 1, position, &costing.measured), f.Examine(0, 1, position));
  }
  EXPECT_EQ(f.Examine(0, 1, flat), CContractionCheck::kFlatFace);
  EXPECT_EQ(f.Examine(0, 1, sound), CContractionCheck::kNone);

  struct Case {
    const char* what;
    bool complete;
    int removed;
    P position;
    std::vector<int> flatFaces;
    CContractionCheck::Fault expected;
  };
  const Case cases[] = {
      {"measured flat", true, 1, flat, {1}, CContractionCheck::kFlatFace},
      {"measured sound", true, 1, flat, {}, CContractionCheck::kNone},
      {"incomplete", false, 1, flat, {}, CContractionCheck::kFlatFace},
      {"another position", true, 1, sound, {}, CContractionCheck::kFlatFace},
      {"another pair", true, 2, flat, {}, CContractionCheck::kFlatFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMeasuredMove measured;
    measured.complete = c.complete;
    measured.kept = 0, measured.removed = c.removed;
    measured.position = c.position;
    measured.flat = c.flatFaces;
    EXPECT_EQ(f.Examine(0, 1, flat, &measured), c.expected);
  }

  // A needle laid flat: the grading does not judge a needle by its fall in
  // compactness, so it measures the contraction to the end, and its measure
  // names the flat face the check then takes from it.
  Fixture needle({{0, 0, 0}, {1, 1e-6f, 0}, {0.5f, -1, 0}, {3, 0, 0}, {5, 0, 0}}, {{0, 1, 2}, {1, 3, 4}});
  const P onTheLine(1, 0, 0);
  CPairCosting costing;
  costing.VerifyPairQuality(context, *needle.points, *needle.faces, 0, 1, onTheLine);
  ASSERT_TRUE(costing.measured.complete);
  EXPECT_EQ(costing.measured.flat, std::vector<int>{1});
  EXPECT_EQ(needle.Examine(0, 1, onTheLine, &costing.measured), CContractionCheck::kFlatFace);
  EXPECT_EQ(needle.Examine(0, 1, onTheLine), CContractionCheck::kFlatFace);
}

namespace {

using Triple = std::array<int, 3>;

Triple Sorted(const int* c) {
  Triple t = {c[0], c[1], c[2]};
  std::sort(t.begin(), t.end());
  return t;
}

// The triangles of a face list by face, empty for a removed face.
std::vector<Triple> LiveTriangles(const C3DFaceList& faces) {
  std::vector<Triple> out(faces.GetSize(), Triple{-1, -1, -1});
  for (unsigned int f = 0; f < faces.GetSize(); ++f) {
    int n = 0;
    const int* c = faces.GetIndexes(f, n);
    if (!faces.IsFaceFlagSet(f, FACE_INVALID) && c != nullptr && n == 3) out[f] = Sorted(c);
  }
  return out;
}

struct Damage {
  int duplicates = 0, nonManifold = 0;
};

// Duplicate faces and edges of more than two faces among the live faces,
// leaving out those the input had: a duplicate with a face that was one in
// the input, an edge with a face that lay on such an edge in the input.
Damage Count(const std::vector<Triple>& now, const std::set<int>& inputDuplicates,
             const std::set<int>& inputNonManifold, std::set<int>* duplicates = nullptr,
             std::set<int>* nonManifold = nullptr) {
  std::map<Triple, std::vector<int>> same;
  std::map<std::pair<int, int>, std::vector<int>> edges;
  for (int f = 0; f < int(now.size()); ++f) {
    const Triple& t = now[f];
    if (t[0] < 0) continue;
    same[t].push_back(f);
    edges[{t[0], t[1]}].push_back(f);
    edges[{t[0], t[2]}].push_back(f);
    edges[{t[1], t[2]}].push_back(f);
  }
  auto known = [](const std::vector<int>& list, const std::set<int>& old) {
    return std::any_of(list.begin(), list.end(), [&](int f) { return old.count(f) != 0; });
  };
  Damage d;
  for (const auto& [t, list] : same) {
    if (list.size() < 2) continue;
    if (duplicates != nullptr) duplicates->insert(list.begin(), list.end());
    if (!known(list, inputDuplicates)) d.duplicates += int(list.size()) - 1;
  }
  for (const auto& [e, list] : edges) {
    if (list.size() <= 2) continue;
    if (nonManifold != nullptr) nonManifold->insert(list.begin(), list.end());
    if (!known(list, inputNonManifold)) ++d.nonManifold;
  }
  return d;
}

class ReferenceMesh : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(ReferenceMesh, ReductionLeavesNoDuplicateFaceAndNoNewNonManifoldEdge) {
  objtest::ObjMesh mesh;
  if (!objtest::ReadObj(objtest::MeshFolder() + GetParam() + ".obj", mesh)) GTEST_SKIP() << "no reference meshes";
  std::vector<dectest::XYZ> xyz;
  for (int i = 0; i < mesh.VertexCount(); ++i) xyz.push_back({mesh.xyz[3 * i], mesh.xyz[3 * i + 1], mesh.xyz[3 * i + 2]});
  dectest::Corners corners;
  for (const auto& face : mesh.faces)
    for (size_t k = 2; k < face.size(); ++k) corners.push_back({face[0], face[k - 1], face[k]});
  dectest::ObjectPtr o(new C3DExtObject(MakePoints(xyz).release(), MakeFaces(corners).release(), nullptr));
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode, false));
  std::set<int> inputDuplicates, inputNonManifold;
  // Faces keep their numbers through the reduction, so what the input had
  // is known by face.
  {
    const dectest::FacesPtr list = MakeFaces(corners);
    Count(LiveTriangles(*list), {}, {}, &inputDuplicates, &inputNonManifold);
  }
  for (const double ratio : {0.5, 0.1, 0.01}) {
    SCOPED_TRACE(testing::Message() << GetParam() << " at " << ratio);
    bool cancelled = false;
    o->Optimize(ratio, cancelled, MRRATIO_RATIO);
    ASSERT_FALSE(cancelled);
    EXPECT_GT(o->GetRemovedFacesNumber(), 0);
    const Damage d = Count(LiveTriangles(*o->GetOptimizedFaceList()), inputDuplicates, inputNonManifold);
    EXPECT_EQ(d.duplicates, 0);
    EXPECT_EQ(d.nonManifold, 0);
  }
}

TEST(ContractionCheck, AClosedSurfaceStopsAtATetrahedron) {
  // Reduced as far as it goes, a sphere ends as four faces on four points:
  // any further contraction would leave two faces on the same points.
  dectest::ObjectPtr o = dectest::Icosphere(2);
  CSceneOptimizer inPlace(0);
  o->SetOptimizer(inPlace, nullptr);
  ASSERT_TRUE(o->SetOptimizeMode(kDefaultOptimizeMode, false));
  bool cancelled = false;
  o->Optimize(0.0, cancelled, MRRATIO_RATIO);
  const std::vector<Triple> live = LiveTriangles(*o->GetOptimizedFaceList());
  std::set<Triple> faces;
  std::set<int> points;
  for (const Triple& t : live)
    if (t[0] >= 0) faces.insert(t), points.insert(t.begin(), t.end());
  EXPECT_EQ(faces.size(), 4u);
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(std::count_if(live.begin(), live.end(), [](const Triple& t) { return t[0] >= 0; }), 4);
}

INSTANTIATE_TEST_SUITE_P(Meshes, ReferenceMesh,
                         testing::Values("beast", "cow", "fandisk", "homer", "rocker-arm", "spot", "stanford-bunny",
                                         "suzanne", "teapot"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
