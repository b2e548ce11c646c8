// The bounding-volume tree of the closest-face search: the grid's closest
// distance for every query (up to the plane distance's rounding, which can
// only hide a nearer face from the grid), on fans, height fields, degenerate
// and deleted faces and the reference meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "3dqorl/geometry/face_grid_map.h"
#include "3dqorl/geometry/face_tree.h"
#include "test_face_mesh_support.h"
#include "test_obj_reader.h"

namespace {

constexpr unsigned int kNone = 0xFFFFFFFFu;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A fan of n triangles: a centre and rim points (cos a, sin a, 0.05 sin 7a)
// joined as (0, i, i+1); closed joins the last rim point to the first.
meshtest::Mesh Fan(int n, bool closed) {
  std::vector<float> xyz = {0, 0, 0};
  const int rim = closed ? n : n + 1;
  for (int i = 0; i < rim; ++i) {
    const double a = 2 * M_PI * i / rim;
    xyz.insert(xyz.end(), {float(std::cos(a)), float(std::sin(a)), float(0.05 * std::sin(7 * a))});
  }
  meshtest::Corners faces;
  for (int i = 1; i <= n; ++i) faces.push_back({0, i, closed ? i % n + 1 : i + 1});
  return meshtest::Mesh(xyz, faces);
}

// Query points: the faces' corners, points on and just off the faces, and
// points scattered around the box.
std::vector<C3DTPoint<double>> Queries(meshtest::Mesh& m, int scattered, unsigned int seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  C3DTBBox<float> box;
  m.points->GetBoundingBox(box, 0, false, nullptr);
  const C3DTVector<float> size = box.max - box.min;
  std::vector<C3DTPoint<double>> q;
  const C3DPointList& p = *m.points;
  for (unsigned int f = 0; f < m.faces->GetSize(); f += 1 + m.faces->GetSize() / 400) {
    int n = 0;
    const int* c = m.faces->GetIndexes(f, n);
    if (n < 3) continue;
    const C3DTPoint<double> a(*p[c[0]]), b(*p[c[1]]), d(*p[c[2]]);
    double s = u(rng), t = u(rng);
    if (s + t > 1) s = 1 - s, t = 1 - t;
    const double lift = (u(rng) - 0.5) * 0.01 * size.Length();
    q.push_back(a);
    q.emplace_back(a.x + s * (b.x - a.x) + t * (d.x - a.x), a.y + s * (b.y - a.y) + t * (d.y - a.y),
                   a.z + s * (b.z - a.z) + t * (d.z - a.z) + lift);
  }
  for (int i = 0; i < scattered; ++i)
    q.emplace_back(box.min.x + (u(rng) * 1.4 - 0.2) * size.x, box.min.y + (u(rng) * 1.4 - 0.2) * size.y,
                   box.min.z + (u(rng) * 1.4 - 0.2) * size.z);
  return q;
}

// Every query finds the grid's closest distance and a face at that distance:
// the same, but where the plane distance's single-precision rounding hides
// from the grid a face that is nearer at a corner or an edge (a query on a
// corner, coordinates far from the origin), which the tree measures anyway:
// the tree's distance is never larger than the grid's, and below it by no
// more than that rounding.
void ExpectSameAsGrid(meshtest::Mesh& m, unsigned int flags, const std::vector<C3DTPoint<double>>& queries) {
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, flags);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(m.faces->PrepareFaceTree(grid), nullptr);
  // The face the query before found, tried first as the sampler does: the
  // same distance whether the point lies on it or not.
  unsigned int previous = kNone;
  for (const C3DTPoint<double>& q : queries) {
    double byGrid = -1, byTree = -1, byHint = -1;
    const unsigned int g = m.faces->GetClosestFace(&m.info, grid, q, byGrid, kInf);
    const unsigned int t = m.faces->GetClosestFaceInTree(&m.info, grid, q, byTree, kInf);
    const unsigned int h = m.faces->GetClosestFaceInTree(&m.info, grid, q, byHint, kInf, previous);
    ASSERT_EQ(byHint, byTree) << q.x << " " << q.y << " " << q.z;
    ASSERT_EQ(h == kNone, t == kNone);
    if (h != t) {
      EXPECT_EQ(byHint, 0.0);
    }
    previous = h;
    const double magnitude = 1 + std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z);
    ASSERT_LE(byTree, byGrid) << q.x << " " << q.y << " " << q.z;
    ASSERT_NEAR(byTree, byGrid, 1e-6 * magnitude) << q.x << " " << q.y << " " << q.z;
    ASSERT_EQ(t == kNone, g == kNone);
    if (t != g && t != kNone) {
      // Another face at the same distance: its own distance says so, to
      // the single precision of the coordinates.
      const C3DTPoint<float> p(float(q.x), float(q.y), float(q.z));
      EXPECT_NEAR(m.faces->GetDistanceToFace(&m.info, t, p), byTree, 1e-6 * magnitude);
    }
  }
  m.faces->DeleteFaceGridMap(grid);
}

}  // namespace

TEST(FaceTree, SameClosestDistanceAsTheGrid) {
  struct Case {
    const char* name;
    meshtest::Mesh mesh;
    unsigned int flags;
  };
  Case cases[] = {
      {"closed fan", Fan(600, true), FACEGRID_SKIP_REPEATED},
      {"open fan", Fan(257, false), FACEGRID_SKIP_REPEATED},
      {"height field", meshtest::HeightField(20, 2.0f, 0.0f), FACEGRID_SKIP_REPEATED},
      {"height field far from the origin", meshtest::HeightField(12, 0.5f, 1000.0f), 0},
      {"one triangle", meshtest::Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}), FACEGRID_BOX_REGISTRATION},
      // A zero-length edge and a face on one point: their distances are not
      // numbers and never win.
      {"degenerate faces", meshtest::Mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {{0, 1, 2}, {1, 1, 3}, {3, 3, 3}}),
       0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsGrid(c.mesh, c.flags, Queries(c.mesh, 300, 7));
  }
}

TEST(FaceTree, DeletedAndRepeatedFaces) {
  // Two squares side by side; the second's faces are deleted, and the
  // first's second face is repeated.
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0},
                   {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}, {0, 2, 3}});
  m.faces->SetFaceFlag(2, FACE_INVALID, true);
  m.faces->SetFaceFlag(3, FACE_INVALID, true);
  ExpectSameAsGrid(m, FACEGRID_SKIP_REPEATED, Queries(m, 200, 3));

  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, FACEGRID_SKIP_REPEATED);
  m.faces->PrepareFaceTree(grid);
  double d = -1;
  // Above the deleted square: the kept one's edge at x = 1 is nearest.
  const unsigned int f = m.faces->GetClosestFaceInTree(&m.info, grid, C3DTPoint<double>(1.5, 0.5, 0), d, kInf);
  EXPECT_TRUE(f == 0 || f == 1);
  EXPECT_NEAR(d, 0.5, 1e-6);
  m.faces->DeleteFaceGridMap(grid);
}

TEST(FaceTree, MaxDistanceAndMissingTree) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, 0);
  const C3DTPoint<double> above(0.25, 0.25, 0.5);
  double d = -1;
  // No tree prepared yet: nothing is searched.
  EXPECT_EQ(m.faces->GetClosestFaceInTree(&m.info, grid, above, d, kInf), kNone);
  EXPECT_EQ(d, kInf);
  ASSERT_NE(m.faces->PrepareFaceTree(grid), nullptr);
  EXPECT_EQ(m.faces->GetClosestFaceInTree(&m.info, grid, above, d, 0.75), 0u);
  EXPECT_NEAR(d, 0.5, 1e-7);
  // A face at exactly the limit is not returned, nor with no limit at all.
  EXPECT_EQ(m.faces->GetClosestFaceInTree(&m.info, grid, above, d, 0.5), kNone);
  EXPECT_EQ(m.faces->GetClosestFaceInTree(&m.info, grid, above, d, 0.0), kNone);
  EXPECT_EQ(m.faces->GetClosestFaceInTree(&m.info, grid, above, d, -1.0), kNone);
  EXPECT_EQ(m.faces->GetClosestFaceInTree(nullptr, grid, above, d, kInf), kNone);
  m.faces->DeleteFaceGridMap(grid);
}

TEST(FaceTree, AGridBuiltAsATreeHasNoCellsAndAnswersThroughTheTree) {
  meshtest::Mesh m = Fan(64, true);
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, FACEGRID_SKIP_REPEATED | FACEGRID_TREE);
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(grid->GetSearchTree(), nullptr);
  int inCell = -1;
  const C3DTPoint<double> q(0.3, 0.1, 0.2);
  double byCells = -1, byTree = -1;
  for (int x = 0; x < grid->GetDimensions().x; ++x) {
    grid->GetPointsInCell(x, 0, 0, inCell);
    EXPECT_EQ(inCell, 0);
  }
  EXPECT_NE(m.faces->GetClosestFace(&m.info, grid, q, byCells, kInf), kNone);
  EXPECT_NE(m.faces->GetClosestFaceInTree(&m.info, grid, q, byTree, kInf), kNone);
  EXPECT_EQ(byCells, byTree);
  m.faces->DeleteFaceGridMap(grid);
}

TEST(FaceTree, ReferenceMeshesSameAsTheGrid) {
  const char* const names[] = {"beast.obj", "cow.obj",       "fandisk.obj",         "homer.obj", "rocker-arm.obj",
                               "spot.obj",  "suzanne.obj",   "stanford-bunny.obj",  "teapot.obj"};
  int read = 0;
  for (const char* name : names) {
    objtest::ObjMesh obj;
    if (!objtest::ReadObj(objtest::MeshFolder() + name, obj)) continue;
    ++read;
    SCOPED_TRACE(name);
    meshtest::Corners triangles;
    for (const std::vector<int>& face : obj.faces)
      for (size_t k = 2; k < face.size(); ++k) triangles.push_back({face[0], face[k - 1], face[k]});
    meshtest::Mesh m(obj.xyz, triangles);
    ExpectSameAsGrid(m, FACEGRID_SKIP_REPEATED, Queries(m, 100, 11));
  }
  if (read == 0) GTEST_SKIP() << "reference meshes absent";
}
