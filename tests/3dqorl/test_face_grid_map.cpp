// The face grid map: sizing, registration, sharing, and closest-face
// queries checked against an exhaustive search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "3dqorl/geometry/face_distance.h"
#include "3dqorl/geometry/face_grid_map.h"
#include "test_face_mesh_support.h"
#include "test_obj_reader.h"

namespace {

// GetClosestFace returns this value when no face lies below the distance limit, so the tests
// compare against it rather than against a negative number.
constexpr unsigned int kNone = 0xFFFFFFFFu;
// Passed as the distance limit when a query should accept a face however far away it is.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The nearest face by trying every one.
double NearestByExhaustion(meshtest::Mesh& m, const C3DTPoint<float>& p) {
  // Starting from infinity lets the first face win, and a mesh without faces yields infinity.
  double best = kInf;
  for (unsigned int f = 0; f < m.faces->GetSize(); ++f) best = std::min(best, m.faces->GetDistanceToFace(&m.info, f, p));
  return best;
}

// Queries around and inside a box, the same for every run.
std::vector<C3DTPoint<float>> QueryPoints(int count, float lo, float hi, unsigned int seed) {
  std::mt19937 rng(seed);
  // One range serves all three axes, so the points fill a cube. Callers pick lo and hi wider than
  // the mesh to get queries outside its box.
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<C3DTPoint<float>> points;
  for (int i = 0; i < count; ++i) points.emplace_back(u(rng), u(rng), u(rng));
  return points;
}

// Each query's face is at the exhaustive distance (ties may pick either).
void ExpectMatchesExhaustion(meshtest::Mesh& m, C3DFaceGridMap* grid, const std::vector<C3DTPoint<float>>& queries) {
  for (const C3DTPoint<float>& q : queries) {
    // A distance is never negative, so if the query left d untouched the comparison below would
    // fail.
    double d = -1;
    const unsigned int f = m.faces->GetClosestFace(&m.info, grid, C3DTPoint<double>(q), d, kInf);
    const double expected = NearestByExhaustion(m, q);
    ASSERT_NE(f, kNone);
    // The tolerance is absolute for small distances and relative for large ones: at distance 9 it
    // is 1e-5 * 10 = 1e-4.
    EXPECT_NEAR(d, expected, 1e-5 * (1 + expected)) << q.x << " " << q.y << " " << q.z;
    // Measures the returned face again. The check on d alone would accept a right distance paired
    // with the wrong face number.
    EXPECT_NEAR(m.faces->GetDistanceToFace(&m.info, f, q), expected, 1e-5 * (1 + expected));
  }
}

}  // namespace

// Builds maps directly from a box and a face count, with no mesh, so the dimensions depend on the
// extents, the count and the flags alone. For the small flat square the diagonal is 0.0707 and the
// margin 0.0014, which leaves the z axis 0.0028 thick and therefore thin. The 10 by 10 square gets
// a margin of 0.283, so its z axis is 0.566 thick and no longer counts as thin.
TEST(FaceGridMapSizing, DimensionsFollowTheExtents) {
  struct Case {
    const char* name;
    C3DTPoint<float> lo, hi;
    unsigned int faces, flags;
    int x, y, z;
  };
  // The box is enlarged by 2% of its diagonal on every side first, so an
  // axis stays thin (0.005 or less) only for small geometry.
  const Case cases[] = {
      // A flat square: the thin axis keeps one cell, three once refined.
      {"flat, box registration", {0, 0, 0}, {0.05f, 0.05f, 0}, 100, FACEGRID_BOX_REGISTRATION, 10, 10, 1},
      {"flat, refined", {0, 0, 0}, {0.05f, 0.05f, 0}, 100, 0, 30, 30, 3},
      // A large flat square: its margin makes the thin axis thick, with too
      // few cells along it to count.
      {"large flat, refined", {0, 0, 0}, {10, 10, 0}, 100, 0, 36, 36, 1},
      // A cube: about n^(1/3) cells per axis, truncated, then times 3.
      {"cube, box registration", {0, 0, 0}, {1, 1, 1}, 500, FACEGRID_BOX_REGISTRATION, 7, 7, 7},
      {"cube, refined", {0, 0, 0}, {1, 1, 1}, 500, 0, 21, 21, 21},
      // A million faces still give at most 100 cells per axis.
      {"cube, a million faces", {0, 0, 0}, {1, 1, 1}, 1000000, 0, 100, 100, 100},
      {"a short line", {0, 0, 0}, {0.1f, 0, 0}, 7, FACEGRID_BOX_REGISTRATION, 7, 1, 1},
      {"a point", {1, 1, 1}, {1, 1, 1}, 7, 0, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C3DTBBox<float> box;
    // The corners are assigned directly instead of being grown from points, so the box has to be
    // marked valid by hand.
    box.valid = true;
    box.min = c.lo, box.max = c.hi;
    C3DFaceGridMap* grid = new C3DFaceGridMap(box, c.faces, c.flags);
    EXPECT_EQ(grid->GetDimensions().x, c.x);
    EXPECT_EQ(grid->GetDimensions().y, c.y);
    EXPECT_EQ(grid->GetDimensions().z, c.z);
    // The same 2% of the diagonal is added on both sides of every axis, hence one margin below the
    // origin and two in the cell size.
    const double margin = float((c.hi - c.lo).Length() * 0.02);
    EXPECT_NEAR(grid->origin.x, c.lo.x - margin, 1e-6);
    // The point case has no extent and no margin, so the expected size is 0 / 3 = 0. The absolute
    // part of the tolerance covers it, since a purely relative one would leave almost no room.
    EXPECT_NEAR(grid->cellSize[0], (c.hi.x - c.lo.x + 2 * margin) / c.x, 1e-6 + 1e-4 * grid->cellSize[0]);
    // The map was created here and not by a face list, so this test gives back its reference
    // itself.
    DeleteMe(grid);
  }
}

// Each GetFaceGridMap call with an info and flags takes a reference that one DeleteFaceGridMap
// call must return. Two requests with equal flags give one map with a count of 2; the first
// release leaves it in the list, and the second removes it together with its data chunk.
TEST(FaceGridMap, SharedByFlagsAndReleasedByTheLastHolder) {
  meshtest::Mesh m = meshtest::HeightField(4, 1);
  C3DFaceGridMap* a = m.faces->GetFaceGridMap(&m.info, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(m.faces->GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
  EXPECT_EQ(m.faces->GetFaceGridMapFlags(), 0u);
  C3DFaceGridMap* b = m.faces->GetFaceGridMap(&m.info, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRefCount(), 2);
  m.faces->DeleteFaceGridMap();
  // This overload only looks the map up and takes no reference; otherwise the single release that
  // follows could not empty the list.
  EXPECT_EQ(m.faces->GetFaceGridMap(false), a);
  m.faces->DeleteFaceGridMap();
  EXPECT_EQ(m.faces->GetFaceGridMap(false), nullptr);
  EXPECT_FALSE(m.faces->GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
}

// Asking for other flags puts a new map in the list, but the earlier one stays alive through the
// reference its holder still has. From then on that holder must name its map when releasing it,
// because the call without an argument releases the list's current map.
TEST(FaceGridMap, OtherFlagsReplaceTheMapWhileItsHolderKeepsIt) {
  meshtest::Mesh m = meshtest::HeightField(4, 1);
  C3DFaceGridMap* old = m.faces->GetFaceGridMap(&m.info, 0);
  C3DFaceGridMap* box = m.faces->GetFaceGridMap(&m.info, FACEGRID_BOX_REGISTRATION);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(old, box);
  EXPECT_EQ(m.faces->GetFaceGridMapFlags(), unsigned(FACEGRID_BOX_REGISTRATION));
  // The replaced map still answers.
  double d = 0;
  EXPECT_NE(m.faces->GetClosestFace(&m.info, old, C3DTPoint<double>(0.5, 0.5, 1), d, kInf), kNone);
  // Releasing the replaced map by pointer must leave the current one in place.
  m.faces->DeleteFaceGridMap(old);
  EXPECT_EQ(m.faces->GetFaceGridMap(false), box);
  m.faces->DeleteFaceGridMap();
  EXPECT_FALSE(m.faces->GetDataChunks().HasDataChunk(kFaceGridCacheChunk));
}

// Covers four ways to get no map: a list of quads only, an empty mesh, a null info, and an info
// without a point list. Each returns null, so callers must test the result before using or
// releasing it.
TEST(FaceGridMap, NotBuiltWithoutTrianglesOrPoints) {
  meshtest::Mesh quads({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
  EXPECT_EQ(quads.faces->GetFaceGridMap(&quads.info, 0), nullptr);
  meshtest::Mesh empty({}, {});
  EXPECT_EQ(empty.faces->GetFaceGridMap(&empty.info, 0), nullptr);
  meshtest::Mesh tri({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  EXPECT_EQ(tri.faces->GetFaceGridMap(nullptr, 0), nullptr);
  CGeomInfo noPoints(tri.faces.get(), nullptr);
  EXPECT_EQ(tri.faces->GetFaceGridMap(&noPoints, 0), nullptr);
}

// The triangle lies in the plane z = 1 with its normal along +z, so the plane equation z + offset
// = 0 gives offset -1. Edge 1 runs from corner 1 to corner 2: (0, 2) - (2, 0) = (-2, 2).
TEST(FaceGridMap, CacheRecordOfATriangle) {
  CGridFaceCache r;
  FillGridFaceCache(r, C3DTPoint<float>(0, 0, 1), C3DTPoint<float>(2, 0, 1), C3DTPoint<float>(0, 2, 1));
  EXPECT_FLOAT_EQ(r.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(r.offset, -1.0f);
  EXPECT_EQ(r.dominantAxis, 3);
  EXPECT_DOUBLE_EQ(r.edge[1].x, -2.0);
  EXPECT_DOUBLE_EQ(r.edge[1].y, 2.0);
  unsigned int segments = 0;
  const double above[3] = {0.5, 0.5, 4};
  // The third argument is the point's distance to the plane, 4 - 1 = 3. The foot (0.5, 0.5) falls
  // inside the triangle, so that distance is the answer and no segment is counted.
  EXPECT_DOUBLE_EQ(C3DFaceGridMap::GetCachedFaceDistance(r, above, 3.0, segments), 3.0);
  EXPECT_EQ(segments, 0u);
  const double beyond[3] = {-3, -4, 1};
  // This point is in the plane, distance 0, but outside the triangle. The nearest spot is the
  // corner (0, 0, 1), giving sqrt(3*3 + 4*4) = 5, and the segment counter goes up by one.
  EXPECT_DOUBLE_EQ(C3DFaceGridMap::GetCachedFaceDistance(r, beyond, 0.0, segments), 5.0);
  EXPECT_EQ(segments, 1u);
}

// The flags change how faces are registered in cells, never which distance is found, so every
// combination is held to the same exhaustive result.
TEST(FaceGridMap, ClosestFaceMatchesExhaustiveSearch) {
  meshtest::Mesh m = meshtest::HeightField(12, 2);
  for (unsigned int flags : {0u, unsigned(FACEGRID_BOX_REGISTRATION), unsigned(FACEGRID_SKIP_REPEATED)}) {
    SCOPED_TRACE(flags);
    C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, flags);
    ASSERT_NE(grid, nullptr);
    // Inside the box, and well outside it on every side.
    ExpectMatchesExhaustion(m, grid, QueryPoints(150, -0.1f, 2.1f, 7));
    ExpectMatchesExhaustion(m, grid, QueryPoints(60, -6.0f, 8.0f, 8));
    // Returns this round's reference before the next flags are requested, so no replaced map is
    // left held.
    m.faces->DeleteFaceGridMap();
  }
}

TEST(FaceGridMap, MaxDistanceIsExclusive) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, 0);
  ASSERT_NE(grid, nullptr);
  // The foot (0.25, 0.25) is inside the triangle, so the true distance is exactly 0.5, a value
  // floating point holds without rounding. That makes the test at the limit itself reliable.
  const C3DTPoint<double> above(0.25, 0.25, 0.5);
  double d = 0;
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, above, d, 0.75), 0u);
  EXPECT_DOUBLE_EQ(d, 0.5);
  // Exactly at the limit: not returned, but the distance is.
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, above, d, 0.5), kNone);
  EXPECT_DOUBLE_EQ(d, 0.5);
  // No distance is below zero, so a limit of zero or less can never return a face.
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, above, d, 0.0), kNone);
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, above, d, -1.0), kNone);
  // A point just outside the box, whose search starts from one cell.
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, C3DTPoint<double>(1.03, 0.0, 0.0), d, kInf), 0u);
  // The box margin is 0.02 * sqrt(2) = 0.0283, so the box ends near x = 1.0283 and 1.03 is barely
  // outside. The nearest spot is the corner (1, 0, 0), 0.03 away.
  EXPECT_NEAR(d, 0.03, 1e-6);
  CGeomInfo noPoints(m.faces.get(), nullptr);
  // Without points there is nothing to measure: no face is returned, and the distance is set to
  // infinity rather than keeping its earlier value.
  EXPECT_EQ(m.faces->GetClosestFace(&noPoints, grid, above, d, kInf), kNone);
  EXPECT_TRUE(std::isinf(d));
  m.faces->DeleteFaceGridMap();
}

TEST(FaceGridMap, FacesAreRegisteredWhereTheyPassAndNearThemOnly) {
  // Every cell a face passes through holds it (points sampled over each
  // face find it in their cell), and a long face is not registered in
  // every cell of its box that its plane crosses: a fan, whose faces run
  // from the centre to the rim, has far fewer registrations than that. A
  // fan, triangles facing every way, and a height field.
  struct Case {
    const char* name;
    meshtest::Mesh mesh;
  };
  // Point 0 is the centre and points 1 to 400 form the rim.
  std::vector<float> fan = {0, 0, 0};
  meshtest::Corners fanFaces;
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * M_PI * i / 400;
    fan.insert(fan.end(), {float(std::cos(a)), float(std::sin(a)), float(0.05 * std::sin(7 * a))});
    // The modulo closes the fan: for i = 399 the face is {0, 400, 1}. The small wave in z keeps
    // the faces from sharing one plane.
    fanFaces.push_back({0, i + 1, (i + 1) % 400 + 1});
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> soup;
  meshtest::Corners soupFaces;
  for (int i = 0; i < 300; ++i) {
    for (int k = 0; k < 9; ++k) soup.push_back(u(rng));
    // Each triangle owns three points, so none share corners: face 2 uses points 6, 7 and 8.
    soupFaces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
  }
  Case cases[] = {{"fan", meshtest::Mesh(fan, fanFaces)},
                  {"soup", meshtest::Mesh(soup, soupFaces)},
                  {"height field", meshtest::HeightField(12, 2.0f)}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    C3DTBBox<float> box;
    box.Reset();
    c.mesh.points->GetBoundingBox(box, 0, false, nullptr);
    const unsigned int n = c.mesh.faces->GetSize();
    C3DFaceGridMap& grid = *new C3DFaceGridMap(box, n, 0);  // reference counted
    // Build fills one record per face, so the array needs n entries. The checks below read
    // corners, normal and offset from these records.
    std::vector<CGridFaceCache> records(n);
    const unsigned int registered = grid.Build(*c.mesh.faces, *c.mesh.points, records.data());
    unsigned int planeCells = 0;
    for (unsigned int f = 0; f < n; ++f) {
      const CGridFaceCache& rec = records[f];
      constexpr int kSteps = 60;
      // Walks a triangular lattice with s + t <= 1, which includes the edges and corners: 61 * 62
      // / 2 = 1891 samples per face.
      for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; i + j <= kSteps; ++j) {
          const double s = double(i) / kSteps, t = double(j) / kSteps;
          int32_t cell[3];
          for (int a = 0; a < 3; ++a)
            cell[a] = grid.CellOf(rec.corner[0][a] + s * (rec.corner[1][a] - rec.corner[0][a]) +
                                      t * (rec.corner[2][a] - rec.corner[0][a]),
                                  a);
          int held = 0;
          // The entries listed for a cell are face numbers here, which is why f is searched for
          // among them.
          const unsigned int* list = grid.GetPointsInCell(cell[0], cell[1], cell[2], held);
          ASSERT_NE(std::find(list, list + held, f), list + held)
              << "face " << f << " cell " << cell[0] << " " << cell[1] << " " << cell[2];
        }
      // The cells of its box that its plane crosses.
      double lo[3], hi[3];
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::fmin(std::fmin(rec.corner[0][a], rec.corner[1][a]), rec.corner[2][a]);
        hi[a] = std::fmax(std::fmax(rec.corner[0][a], rec.corner[1][a]), rec.corner[2][a]);
      }
      // The range includes both ends, so the loops run with <=.
      const CCellRange range = grid.CellsOf(lo, hi);
      for (int32_t x = range.min[0]; x <= range.max[0]; ++x)
        for (int32_t y = range.min[1]; y <= range.max[1]; ++y)
          for (int32_t z = range.min[2]; z <= range.max[2]; ++z) {
            double ref = 0;
            bool crosses = false;
            // The three bits of k choose a corner of the cell: k = 5 is (x + 1, y, z + 1). The
            // plane crosses the cell when some corner's signed value differs in sign from that of
            // corner 0. A product of zero counts as crossing, so a plane that only touches a
            // corner is included.
            for (int k = 0; k < 8 && !crosses; ++k) {
              const double q[3] = {grid.origin.x + (x + (k & 1)) * grid.cellSize[0],
                                   grid.origin.y + (y + ((k >> 1) & 1)) * grid.cellSize[1],
                                   grid.origin.z + (z + ((k >> 2) & 1)) * grid.cellSize[2]};
              const double v = double(rec.normal.x) * q[0] + double(rec.normal.y) * q[1] +
                               double(rec.normal.z) * q[2] + double(rec.offset);
              if (k == 0) ref = v;
              else crosses = v * ref <= 0;
            }
            planeCells += crosses ? 1 : 0;
          }
    }
    // planeCells is the number of registrations a plane-against-box test alone would make, so it
    // is the upper limit. The long, narrow fan faces must stay under half of it.
    EXPECT_LE(registered, planeCells);
    if (std::string(c.name) == "fan") {
      EXPECT_LT(registered * 2, planeCells);
    }
    DeleteMe(&grid);
  }
}

// Only a repeat with the corners in the same order is skipped; face 2, a rotation of face 0, stays
// registered.
TEST(FaceGridMap, RepeatedFacesAreRegisteredOnce) {
  // Face 1 repeats face 0; face 2 has the same corners in another order.
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}});
  // Registration by box makes all three faces occupy the same cells, so the counts are exact
  // multiples. If each takes 8 cells, the plain map holds 24 entries and the skipping one 16, and
  // 16 * 3 = 24 * 2.
  C3DFaceGridMap* plain = m.faces->GetFaceGridMap(&m.info, FACEGRID_BOX_REGISTRATION);
  const unsigned int all = plain->GetIndexCount();
  m.faces->DeleteFaceGridMap();
  C3DFaceGridMap* skip = m.faces->GetFaceGridMap(&m.info, FACEGRID_BOX_REGISTRATION | FACEGRID_SKIP_REPEATED);
  EXPECT_EQ(skip->GetIndexCount() * 3, all * 2);
  double d = 0;
  // Faces 0 and 2 are equally near and either may be returned, so the test only rules out face 1.
  EXPECT_NE(m.faces->GetClosestFace(&m.info, skip, C3DTPoint<double>(0.2, 0.2, 1), d, kInf), 1u);
  m.faces->DeleteFaceGridMap();
}

TEST(FaceGridMap, DeletedFacesAreNeverFound) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 1, 0, 5, 0, 1, 5}, {{0, 1, 2}, {3, 4, 5}});
  // The flag is set before the map is built. The query at z = 4.9 is 0.1 from the deleted face and
  // 4.9 from face 0, so finding face 1 would show at once.
  m.faces->SetFaceFlag(1, FACE_INVALID, true);
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, 0);
  double d = 0;
  EXPECT_EQ(m.faces->GetClosestFace(&m.info, grid, C3DTPoint<double>(0.2, 0.2, 4.9), d, kInf), 0u);
  EXPECT_NEAR(d, 4.9, 1e-6);
  m.faces->DeleteFaceGridMap();
}

TEST(FaceGridMap, QueriesFromSeveralThreadsAtOnce) {
  meshtest::Mesh m = meshtest::HeightField(20, 3);
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, 0);
  ASSERT_NE(grid, nullptr);
  const std::vector<C3DTPoint<float>> queries = QueryPoints(400, -1.0f, 4.0f, 11);
  // The answers of one thread first, then four threads asking together.
  std::vector<unsigned int> expected(queries.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    double d;
    // Face numbers are compared here, not distances, so even ties must be settled the same way in
    // every thread.
    expected[i] = m.faces->GetClosestFace(&m.info, grid, C3DTPoint<double>(queries[i]), d, kInf);
  }
  std::vector<std::vector<unsigned int>> got(4, std::vector<unsigned int>(queries.size()));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < queries.size(); ++i) {
          double d;
          got[t][i] = m.faces->GetClosestFace(&m.info, grid, C3DTPoint<double>(queries[i]), d, kInf);
        }
    });
  // All threads must finish before their answers are read and before the map is released.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(got[t], expected);
  m.faces->DeleteFaceGridMap();
}

TEST(FaceGridMap, ReferenceMeshQueries) {
  objtest::ObjMesh obj;
  // The mesh is read from disk, so the test is skipped, not failed, when it cannot be loaded.
  if (!objtest::ReadObj(objtest::MeshFolder() + "cow.obj", obj)) GTEST_SKIP() << "reference meshes absent";
  meshtest::Mesh m(obj.xyz, obj.faces);
  C3DFaceGridMap* grid = m.faces->GetFaceGridMap(&m.info, 0);
  ASSERT_NE(grid, nullptr);
  const C3DTBBox<float>& box = grid->GetBox();
  // Takes the smallest and largest coordinate over all axes, so along the shorter sides of the box
  // some queries can fall outside it.
  const float lo = std::min({box.min.x, box.min.y, box.min.z}), hi = std::max({box.max.x, box.max.y, box.max.z});
  ExpectMatchesExhaustion(m, grid, QueryPoints(40, lo, hi, 3));
  m.faces->DeleteFaceGridMap();
}
