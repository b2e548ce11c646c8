// Point classification: several materials, coplanar faces, 2D corners
// along the borders and 3D corners of the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_material_graph.h"
#include "qorltools/services/worker_count.h"

namespace {

using P = C3DTPoint<float>;
constexpr double kCornerAngle = 1.3089969389957472;  // 75 degrees

// A list of faces of any corner counts over a point list; the face list is
// released with the fixture.
struct Mesh {
  C3DPointList points;
  CUVWFaceList* faces = new CUVWFaceList;

  ~Mesh() { faces->Delete(); }
  void SetFaces(const std::vector<std::vector<int>>& corners) {
    faces->SetSize(int(corners.size()));
    for (size_t f = 0; f < corners.size(); ++f) {
      int* c = faces->SetFaceSize(unsigned(f), int(corners[f].size()));
      for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
    }
  }
  std::vector<int> Flagged(unsigned int flag) const {
    std::vector<int> out;
    for (int i = 0; i < points.GetSize(); ++i)
      if (points[i]->flags & flag) out.push_back(i);
    return out;
  }
};

// The closed cube of six outward quads over (±1, ±1, ±1).
void Cube(Mesh& m) {
  m.points.SetSize(8);
  for (int i = 0; i < 8; ++i) m.points[i]->Set(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
  m.SetFaces({{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

// A flat grid of n × n points (n - 1 squared quads) in the plane z = 0.
void Grid(Mesh& m, int n) {
  m.points.SetSize(n * n);
  for (int i = 0; i < n * n; ++i) m.points[i]->Set(float(i % n), float(i / n), 0);
  std::vector<std::vector<int>> quads;
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) quads.push_back({y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x});
  m.SetFaces(quads);
}

}  // namespace

TEST(CornerStatus, ThreeDCornersOfCubeAndGrid) {
  Mesh cube;
  Cube(cube);
  EXPECT_EQ(cube.points.Set3DCornerPointsStatus(cube.faces, kCornerAngle), 8u);
  EXPECT_EQ(cube.Flagged(POINT_3D_CORNER).size(), 8u);
  EXPECT_FALSE(cube.faces->HasPointToFaceGraph());  // released again

  Mesh grid;
  Grid(grid, 4);
  grid.points[5]->flags = POINT_3D_CORNER;  // cleared first
  EXPECT_EQ(grid.points.Set3DCornerPointsStatus(grid.faces, kCornerAngle), 0u);
  EXPECT_TRUE(grid.Flagged(POINT_3D_CORNER).empty());
  EXPECT_EQ(grid.points.Set3DCornerPointsStatus(nullptr, kCornerAngle), 0u);
}

TEST(CornerStatus, ThreeDCornerJudgedAgainstFirstFace) {
  // Two triangles folded by 60 degrees along (0, 1): no corner at 75; a
  // face turned back (normal reversed) is more than 75 degrees away.
  auto fold = [](Mesh& m, const std::vector<int>& second) {
    m.points.SetSize(4);
    m.points[0]->Set(0, 0, 0), m.points[1]->Set(1, 0, 0), m.points[2]->Set(0, 1, 0);
    m.points[3]->Set(0, -0.5f, std::sqrt(3.f) / 2);
    m.SetFaces({{0, 1, 2}, second});
  };
  Mesh folded;
  fold(folded, {1, 0, 3});
  EXPECT_EQ(folded.points.Set3DCornerPointsStatus(folded.faces, kCornerAngle), 0u);
  Mesh turned;
  fold(turned, {0, 1, 3});
  // 3 is first met in the turned face, its only face: no corner.
  EXPECT_EQ(turned.points.Set3DCornerPointsStatus(turned.faces, kCornerAngle), 2u);
  EXPECT_EQ(turned.Flagged(POINT_3D_CORNER), (std::vector<int>{0, 1}));
}

TEST(CornerStatus, SkippedFacesTakeNoPartInThreeDCorners) {
  // A flat grid plus a deleted face standing upright on its corner 0.
  Mesh m;
  m.points.SetSize(11);
  for (int i = 0; i < 9; ++i) m.points[i]->Set(float(i % 3), float(i / 3), 0);
  m.points[9]->Set(1, 0, 1), m.points[10]->Set(0, 0, 1);
  std::vector<std::vector<int>> faces = {{0, 1, 9, 10}, {0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
  m.SetFaces(faces);
  for (unsigned int flag : {unsigned(FACE_INVALID), unsigned(FACE_UNDEFINED)}) {
    m.faces->SetFaceFlags(0, FACE_INVALID | FACE_UNDEFINED, false);
    m.faces->SetFaceFlags(0, flag, true);
    EXPECT_EQ(m.points.Set3DCornerPointsStatus(m.faces, kCornerAngle), 0u) << flag;
  }
  // Live, the upright face makes 0 and 1 corners (9 and 10 have no other
  // face).
  m.faces->SetFaceFlags(0, FACE_INVALID | FACE_UNDEFINED, false);
  EXPECT_EQ(m.points.Set3DCornerPointsStatus(m.faces, kCornerAngle), 2u);
  EXPECT_EQ(m.Flagged(POINT_3D_CORNER), (std::vector<int>{0, 1}));
}

TEST(CornerStatus, TwoDCornersOfSquareBorder) {
  Mesh m;
  Grid(m, 4);
  CGeomInfo info(m.faces, &m.points);
  m.points[5]->flags = POINT_2D_CORNER;
  m.faces->InitEdgeToFaceGraph(&info);
  EXPECT_EQ(m.points.Set2DCornerPointsStatus(m.faces->GetEdgeGraph(), kCornerAngle), 4u);
  EXPECT_EQ(m.Flagged(POINT_2D_CORNER), (std::vector<int>{0, 3, 12, 15}));
  m.faces->DeleteEdgeToFaceGraph();

  // A closed cube has no border edge.
  Mesh cube;
  Cube(cube);
  CGeomInfo cubeInfo(cube.faces, &cube.points);
  cube.faces->InitEdgeToFaceGraph(&cubeInfo);
  EXPECT_EQ(cube.points.Set2DCornerPointsStatus(cube.faces->GetEdgeGraph(), kCornerAngle), 0u);
  EXPECT_TRUE(cube.Flagged(POINT_2D_CORNER).empty());
  cube.faces->DeleteEdgeToFaceGraph();
}

// The edge-to-face association map of the callers that name it so gives
// the same border and corner status as the face list's own graph.
TEST(CornerStatus, EdgeToFaceAssociationMapGivesTheSameStatus) {
  Mesh m;
  Grid(m, 4);
  CEdgeToFaceMap edges;
  edges.Build(*m.faces);
  m.points.SetBorderPointsStatus(edges, false);
  EXPECT_EQ(m.Flagged(POINT_BORDER), (std::vector<int>{0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15}));
  EXPECT_EQ(m.Flagged(POINT_INNER_EDGE).size(), 12u);  // all but the four corners
  EXPECT_EQ(m.points.Set2DCornerPointsStatus(edges, kCornerAngle), 4u);
  EXPECT_EQ(m.Flagged(POINT_2D_CORNER), (std::vector<int>{0, 3, 12, 15}));
}

TEST(CornerStatus, TwoDCornerAngles) {
  // A fan of two triangles around point 0 whose border edges at 0 meet at
  // the given angle; sharp spikes and straight borders are no corners.
  struct Case {
    double degrees;
    bool corner;
  } cases[] = {{90, true}, {80, true}, {100, true}, {60, false}, {120, false}, {10, false}};
  for (const Case& c : cases) {
    Mesh m;
    const double a = c.degrees * M_PI / 180;
    m.points.SetSize(4);
    m.points[0]->Set(0, 0, 0), m.points[1]->Set(1, 0, 0);
    m.points[2]->Set(float(std::cos(a / 2)), float(std::sin(a / 2)), 0);
    m.points[3]->Set(float(std::cos(a)), float(std::sin(a)), 0);
    m.SetFaces({{0, 1, 2}, {0, 2, 3}});
    CGeomInfo info(m.faces, &m.points);
    m.faces->InitEdgeToFaceGraph(&info);
    m.points.Set2DCornerPointsStatus(m.faces->GetEdgeGraph(), kCornerAngle);
    EXPECT_EQ((m.points[0]->flags & POINT_2D_CORNER) != 0, c.corner) << c.degrees;
    m.faces->DeleteEdgeToFaceGraph();
  }
}

TEST(CornerStatus, CoplanarFaces) {
  Mesh grid;
  Grid(grid, 3);
  CGeomInfo info(grid.faces, &grid.points);
  grid.points.InitShareCoplanarFacesFlag(&info, 0);
  // Corners of the grid have one face; the rest two or four.
  EXPECT_EQ(grid.Flagged(POINT_COPLANAR_FACES), (std::vector<int>{1, 3, 4, 5, 7}));
  grid.faces->DeletePointToFaceGraph();

  Mesh cube;
  Cube(cube);
  for (int i = 0; i < 8; ++i) cube.points[i]->flags = POINT_COPLANAR_FACES;
  CGeomInfo cubeInfo(cube.faces, &cube.points);
  cube.points.InitShareCoplanarFacesFlag(&cubeInfo, 0);
  EXPECT_TRUE(cube.Flagged(POINT_COPLANAR_FACES).empty());
  // With an angle above 90 degrees the cube's faces count as coplanar.
  cube.points.InitShareCoplanarFacesFlag(&cubeInfo, 1.6);
  EXPECT_EQ(cube.Flagged(POINT_COPLANAR_FACES).size(), 8u);
  cube.faces->DeletePointToFaceGraph();
  cube.faces->DeletePointToFaceGraph();
}

TEST(CornerStatus, ThreeDCornersAndCoplanarFacesAreTheSameOnOneThreadAndOnSeveral) {
  // A rough height field large enough for the team: steep steps make 3D
  // corners, flat patches coplanar points. Deleted faces are put into
  // point records once the point graph is built, as an edit of a held graph
  // may leave it: a flat one back at its corners inside a flat patch, and an
  // upright one at a point of another flat patch (which it makes a corner).
  // Their normals are not computed up front, so the points they touch are
  // judged once the team is done.
  constexpr int n = 200;
  auto judge = [&](unsigned int threads) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    Mesh m;
    m.points.SetSize(n * n + 3);
    m.points[n * n]->Set(0, 0, 0), m.points[n * n + 1]->Set(1, 0, 0), m.points[n * n + 2]->Set(0, 0, 1);
    uint32_t seed = 12345;
    for (int i = 0; i < n * n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const int x = i % n, y = i / n;
      const float height = (x / 20 + y / 20) % 3 == 0 ? 0.0f : float(seed >> 29);
      m.points[i]->Set(float(x), float(y), height);
    }
    std::vector<std::vector<int>> triangles;
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        const int p = y * n + x;
        triangles.push_back({p, p + 1, p + n + 1});
        triangles.push_back({p, p + n + 1, p + n});
      }
    const int flat = 4000, upright = int(triangles.size());
    triangles.push_back({n * n, n * n + 1, n * n + 2});
    m.SetFaces(triangles);
    m.faces->SetFaceFlags(unsigned(flat), FACE_INVALID, true);
    m.faces->SetFaceFlags(unsigned(upright), FACE_INVALID, true);
    CGeomInfo info(m.faces, &m.points);
    m.faces->InitPointToFaceGraph(&info);
    for (const int p : triangles[size_t(flat)]) m.faces->GraphConnectFace(p, flat);
    m.faces->GraphConnectFace(5 * n + 65, upright);
    const unsigned int corners = m.points.Set3DCornerPointsStatus(m.faces, kCornerAngle);
    m.points.InitShareCoplanarFacesFlag(&info, 0);
    m.faces->DeletePointToFaceGraph();
    m.faces->DeletePointToFaceGraph();
    OMPSetMaxThreadCount(saved);
    return std::vector<std::vector<int>>{
        {int(corners)}, m.Flagged(POINT_3D_CORNER), m.Flagged(POINT_COPLANAR_FACES)};
  };
  const auto serial = judge(1);
  EXPECT_TRUE(std::binary_search(serial[1].begin(), serial[1].end(), 5 * n + 65));
  EXPECT_TRUE(std::binary_search(serial[2].begin(), serial[2].end(), 10 * n + 10));
  ASSERT_GT(serial[0][0], 1000);
  EXPECT_EQ(int(serial[1].size()), serial[0][0]);
  EXPECT_GT(serial[2].size(), 1000u);
  EXPECT_EQ(judge(3), serial);
  EXPECT_EQ(judge(8), serial);
}

namespace {

// A fan of triangles around point 0 (points 1 .. n on a circle) with the
// given front materials, in a 3D face list.
struct Fan {
  C3DPointList points;
  C3DFaceList faces;
  CGeomInfo info{&faces, &points};

  explicit Fan(const std::vector<unsigned>& materials) {
    const int n = int(materials.size());
    points.SetSize(n + 2);
    points[0]->Set(0, 0, 0);
    for (int i = 0; i <= n; ++i) points[i + 1]->Set(float(std::cos(i * 0.5)), float(std::sin(i * 0.5)), 0);
    faces.SetSize(n);
    for (int f = 0; f < n; ++f) {
      int* c = faces.SetFaceSize(unsigned(f), 3);
      c[0] = 0, c[1] = f + 1, c[2] = f + 2;
      faces.SetFaceMaterial(unsigned(f), materials[f]);
    }
  }
  std::vector<unsigned> Materials(int i) const {
    int count = 0;
    const unsigned* m = points.GetMaterialsConnectedToPoint(i, count);
    std::vector<unsigned> out(m, m + count);
    std::sort(out.begin(), out.end());
    return out;
  }
};

constexpr unsigned kNone = 0xFFFFFFFFu;

}  // namespace

TEST(PointMaterialGraph, EntriesOfMixedPoints) {
  struct Case {
    std::vector<unsigned> materials;
    std::vector<unsigned> entry;  // of the fan's centre
  } cases[] = {
      {{1, 1, 2}, {1, 2}},
      {{3, 3, 3}, {}},
      {{2, 1, 2, 3}, {1, 2, 3}},
      {{kNone, 4, 4}, {}},         // missing before the first real one: ignored
      {{4, kNone}, {4, kNone}},    // after it: a material of its own
  };
  for (const Case& c : cases) {
    Fan fan(c.materials);
    fan.points.InitPointMaterialGraph(&fan.info);
    EXPECT_EQ(fan.Materials(0), c.entry);
    EXPECT_EQ(fan.points.GetNumberOfMaterialsConnectedToPoint(0), c.entry.empty() ? 1 : int(c.entry.size()));
    // Rim points between two faces of different materials.
    EXPECT_EQ(fan.points.GetNumberOfMaterialsConnectedToPoint(1), 1);
    EXPECT_FALSE(fan.faces.HasPointToFaceGraph());
    fan.points.DeletePointMaterialGraph();
    EXPECT_EQ(fan.points.GetNumberOfMaterialsConnectedToPoint(0), 0);
  }
}

TEST(PointMaterialGraph, SkippedFacesLeftOut) {
  Fan fan({1, 2, 1});
  fan.faces.SetFaceFlags(1, FACE_UNDEFINED, true);
  fan.points.InitPointMaterialGraph(&fan.info);
  EXPECT_TRUE(fan.Materials(0).empty());
  fan.points.DeletePointMaterialGraph();
}

TEST(PointMaterialGraph, UsersAndSeveralMaterialsFlag) {
  Fan fan({1, 1, 2});
  fan.points[0]->flags = POINT_SEVERAL_MATERIALS;
  fan.points[1]->flags = POINT_SEVERAL_MATERIALS;
  // Without a graph nothing changes.
  EXPECT_FALSE(fan.points.InitShareSeveralMaterialsFlag());
  EXPECT_TRUE(fan.points[1]->flags & POINT_SEVERAL_MATERIALS);

  fan.points.InitPointMaterialGraph(&fan.info);
  fan.points.InitPointMaterialGraph(&fan.info);
  EXPECT_TRUE(fan.points.InitShareSeveralMaterialsFlag());
  // Point 0 (1, 1, 2) and point 3 (faces 1 and 2: 1, 2) are mixed.
  std::vector<int> flagged;
  for (int i = 0; i < fan.points.GetSize(); ++i)
    if (fan.points[i]->flags & POINT_SEVERAL_MATERIALS) flagged.push_back(i);
  EXPECT_EQ(flagged, (std::vector<int>{0, 3}));

  fan.points.DeletePointMaterialGraph();
  EXPECT_NE(fan.points.GetPointMaterialGraph(true), nullptr);
  fan.points.DeletePointMaterialGraph();
  EXPECT_EQ(fan.points.GetPointMaterialGraph(true), nullptr);
  fan.points.DeletePointMaterialGraph();  // no user left: nothing
  EXPECT_FALSE(fan.points.InitShareSeveralMaterialsFlag());
}

TEST(PointMaterialGraph, BackMaterialsAddTheFlag) {
  // One front material; the back graph reads the raw 'BKMT' values, so a
  // face without a back material counts as 0xFFFFFFFF there.
  Fan fan({1, 1, 1});
  fan.faces.SetBackFaceMaterial(0, 5);
  fan.points.InitPointMaterialGraph(&fan.info);
  ASSERT_NE(fan.points.GetPointMaterialGraph(false), nullptr);
  EXPECT_TRUE(fan.Materials(0).empty());  // the front graph
  int count = 0;
  const unsigned* back = fan.points.GetPointMaterialGraph(false)->GetMaterials(0, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::min(back[0], back[1]), 5u);
  EXPECT_EQ(std::max(back[0], back[1]), kNone);
  EXPECT_TRUE(fan.points.InitShareSeveralMaterialsFlag());
  EXPECT_TRUE(fan.points[0]->flags & POINT_SEVERAL_MATERIALS);
  EXPECT_TRUE(fan.points[2]->flags & POINT_SEVERAL_MATERIALS);  // faces 0 and 1
  EXPECT_FALSE(fan.points[3]->flags & POINT_SEVERAL_MATERIALS);
  // The back graph stays after the last user.
  fan.points.DeletePointMaterialGraph();
  EXPECT_NE(fan.points.GetPointMaterialGraph(false), nullptr);
}

TEST(PointMaterialGraph, LargeListsGiveTheSameFlagsOnAnyTeam) {
  // 200 x 200 points in rows, two triangles a square: whether one material
  // covers the live faces is asked block by block of faces on the team,
  // and each point is flagged by itself; the flags are those of one thread
  // whether the blocks agree, differ from each other though each holds one
  // material, or have no live face at all.
  constexpr int n = 200, squares = (n - 1) * (n - 1);
  struct Case {
    const char* name;
    std::function<unsigned(int)> material;  // of face f, or 0 for a removed face
    bool several;
    int flagged;
  };
  const Case cases[] = {
      {"one material", [](int) { return 3u; }, false, 0},
      {"another on removed faces only", [](int f) { return f % 5 == 0 ? 0u : 3u; }, false, 0},
      {"a second material on the last face", [](int f) { return f == 2 * squares - 1 ? 4u : 3u; }, true, 3},
      {"halves of their own, a removed band between",
       [](int f) { return f < squares - 20000 ? 3u : f < squares + 20000 ? 0u : 4u; }, false, 0},
      {"halves of their own", [](int f) { return f < squares ? 3u : 4u; }, true, n + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto flags = [&](unsigned int threads, bool& several) {
      C3DPointList points;
      C3DFaceList faces;
      points.SetSize(n * n);
      for (int i = 0; i < n * n; ++i) points[i]->Set(float(i % n), float(i / n), 0);
      faces.SetSize(2 * squares);
      for (int s = 0; s < squares; ++s) {
        const int p = s / (n - 1) * n + s % (n - 1);
        const int corners[2][3] = {{p, p + 1, p + n + 1}, {p, p + n + 1, p + n}};
        for (int k = 0; k < 2; ++k) {
          const unsigned int f = unsigned(2 * s + k);
          int* at = faces.SetFaceSize(f, 3);
          std::copy(corners[k], corners[k] + 3, at);
          const unsigned m = c.material(int(f));
          faces.SetFaceMaterial(f, m == 0 ? 7u : m);
          if (m == 0) faces.SetFaceFlags(f, FACE_INVALID, true);
        }
      }
      CGeomInfo info(&faces, &points);
      const unsigned int saved = unsigned(OMPGetMaxThreadCount());
      OMPSetMaxThreadCount(threads);
      points.InitPointMaterialGraph(&info);
      several = points.InitShareSeveralMaterialsFlag();
      points.DeletePointMaterialGraph();
      OMPSetMaxThreadCount(saved);
      std::vector<int> out;
      for (int i = 0; i < n * n; ++i)
        if (points[i]->flags & POINT_SEVERAL_MATERIALS) out.push_back(i);
      return out;
    };
    bool serialSeveral = false;
    const std::vector<int> serial = flags(1, serialSeveral);
    EXPECT_EQ(serialSeveral, c.several);
    if (c.flagged != 0) {
      EXPECT_EQ(int(serial.size()), c.flagged);
    }
    for (unsigned int threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      bool several = false;
      EXPECT_EQ(flags(threads, several), serial);
      EXPECT_EQ(several, serialSeveral);
    }
  }
}
