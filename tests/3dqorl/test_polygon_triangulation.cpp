// Ear clipping of polygons given by plain 2D coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "channel_test_support.h"
#include "3dqorl/geometry/polygon_triangulation.h"
#include "test_face_mesh_support.h"

namespace {

struct Clipped {
  int count = 0;
  std::vector<int> tri;  // corner ranks, three per triangle
};

Clipped Clip(C2DPointExtList& work, const std::vector<float>& xy, const std::vector<int>& points = {}) {
  const int n = int(xy.size() / 2);
  Clipped r;
  r.tri.assign(3 * std::max(n - 2, 1), -1);
  r.count = TriangulatePolygon2D(work, xy.data(), points.empty() ? nullptr : points.data(), n, r.tri.data());
  r.tri.resize(3 * r.count);
  return r;
}

double SignedArea(const std::vector<float>& xy) {
  double a = 0;
  const size_t n = xy.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    a += double(xy[2 * i]) * xy[2 * j + 1] - double(xy[2 * j]) * xy[2 * i + 1];
  }
  return a / 2;
}

double TriangleArea(const std::vector<float>& xy, int a, int b, int c) {
  return ((double(xy[2 * b]) - xy[2 * a]) * (double(xy[2 * c + 1]) - xy[2 * a + 1]) -
          (double(xy[2 * c]) - xy[2 * a]) * (double(xy[2 * b + 1]) - xy[2 * a + 1])) /
         2;
}

// Every triangle keeps the polygon's turning sense and together they cover
// its area exactly.
void ExpectCovers(const std::vector<float>& xy, const Clipped& r) {
  double sum = 0;
  for (int t = 0; t < r.count; ++t) {
    const double a = TriangleArea(xy, r.tri[3 * t], r.tri[3 * t + 1], r.tri[3 * t + 2]);
    EXPECT_GE(a, 0) << "triangle " << t << " is turned the wrong way";
    sum += a;
  }
  EXPECT_NEAR(sum, SignedArea(xy), 1e-4 * std::max(1.0, std::fabs(SignedArea(xy))));
}

}  // namespace

TEST(PolygonTriangulation, SquareCutsCornerOneThenCornerZero) {
  C2DPointExtList work;
  const Clipped r = Clip(work, {0, 0, 1, 0, 1, 1, 0, 1});
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.tri, (std::vector<int>{1, 2, 0, 0, 2, 3}));
}

TEST(PolygonTriangulation, ArrowheadAvoidsItsReflexCorner) {
  C2DPointExtList work;
  const Clipped r = Clip(work, {0, 0, 2, 1, 0, 2, 1, 1});
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.tri, (std::vector<int>{2, 3, 1, 1, 3, 0}));
}

TEST(PolygonTriangulation, RepeatedPointIndexDropsTheFold) {
  // A pentagon whose corners 1 and 2 are the same point.
  C2DPointExtList work;
  const Clipped r = Clip(work, {0, 0, 2, 0, 2, 0, 2, 2, 0, 2}, {10, 11, 11, 12, 13});
  EXPECT_EQ(r.count, 2);
  for (int t = 0; t < r.count; ++t) EXPECT_FALSE(r.tri[3 * t] == 2 && r.tri[3 * t + 1] == 1);
}

TEST(PolygonTriangulation, BluntCornerWaitsForSharperOnes) {
  // Corner 1 is straight (π); the cuts take the sharp corners first and no
  // triangle of zero area is made while others are left.
  C2DPointExtList work;
  const std::vector<float> xy{0, 0, 1, 0, 2, 0, 2, 2, 0, 2};
  const Clipped r = Clip(work, xy);
  ASSERT_EQ(r.count, 3);
  ExpectCovers(xy, r);
  for (int t = 0; t < r.count; ++t) EXPECT_GT(TriangleArea(xy, r.tri[3 * t], r.tri[3 * t + 1], r.tri[3 * t + 2]), 0);
}

TEST(PolygonTriangulation, NonConvexAndCollinearShapesAreCovered) {
  struct Case {
    const char* name;
    std::vector<float> xy;
  };
  const std::vector<Case> cases = {
      {"comb", {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}},
      {"L shape", {0, 0, 2, 0, 2, 1, 1, 1, 1, 2, 0, 2}},
      // Straight corners on every side, both directions of every axis.
      {"collinear runs", {0, 0, 1, 0, 2, 0, 3, 0, 3, 1, 3, 2, 2, 2, 1, 2, 0, 2, 0, 1}},
      {"U with collinear bottom", {0, 0, 1, 0, 2, 0, 3, 0, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}},
      {"spiral", {0, 0, 4, 0, 4, 4, 1, 4, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 0, 1}},
  };
  C2DPointExtList work;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Clipped r = Clip(work, c.xy);
    EXPECT_EQ(r.count, int(c.xy.size() / 2) - 2);
    ExpectCovers(c.xy, r);
  }
}

TEST(PolygonTriangulation, StarPolygonsOfManySizes) {
  // Stars alternate a far and a near radius: every second corner is reflex.
  C2DPointExtList work;  // reused, as across the faces of a list
  for (int spikes : {3, 5, 8, 17, 64}) {
    std::vector<float> xy;
    for (int i = 0; i < 2 * spikes; ++i) {
      const double a = M_PI * i / spikes;
      const double r = (i % 2) ? 0.4 : 1.0;
      xy.push_back(float(r * std::cos(a)));
      xy.push_back(float(r * std::sin(a)));
    }
    SCOPED_TRACE(spikes);
    const Clipped r = Clip(work, xy);
    EXPECT_EQ(r.count, 2 * spikes - 2);
    ExpectCovers(xy, r);
  }
}

// A long convex stretch cut corner after corner would make one corner the
// apex of thousands of triangles (a point no reduction can work around in
// reasonable time): large stars and a regular polygon are cut with no
// corner in more than a few hundred, and still covered in their turning
// sense.
TEST(PolygonTriangulation, LargePolygonsCrowdNoCorner) {
  C2DPointExtList work;
  for (const double inner : {0.3, 0.5, 1.0}) {
    constexpr int n = 20000;
    std::vector<float> xy;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      const double r = (i % 2) ? 1.0 : inner;
      xy.push_back(float(r * std::cos(a)));
      xy.push_back(float(r * std::sin(a)));
    }
    SCOPED_TRACE(inner);
    const Clipped r = Clip(work, xy);
    EXPECT_EQ(r.count, n - 2);
    ExpectCovers(xy, r);
    std::vector<int> held(n, 0);
    for (const int corner : r.tri) ++held[size_t(corner)];
    EXPECT_LE(*std::max_element(held.begin(), held.end()), 256);
  }
}

// Large polygons are cut through an ordered index of their corners; the
// cuts are those of the walk around the ring, ties between equal angles
// included, whatever the work list held before.
TEST(PolygonTriangulation, IndexedCuttingMatchesTheRingWalk) {
  struct Case {
    const char* name;
    std::vector<float> xy;
  };
  auto ring = [](int n, auto radius) {
    std::vector<float> xy;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n;
      xy.push_back(float(radius(i) * std::cos(a)));
      xy.push_back(float(radius(i) * std::sin(a)));
    }
    return xy;
  };
  // A staircase: right angles only, so most cuts choose among equal angles.
  std::vector<float> stairs = {0, 0};
  for (int i = 0; i < 40; ++i) stairs.insert(stairs.end(), {float(i + 1), float(i), float(i + 1), float(i + 1)});
  stairs.insert(stairs.end(), {0, 40});
  // A spike hollowed from below: a notch rises into it, so that the ear of
  // its tip, the sharpest corner, holds the notch's reflex corner.
  std::vector<float> spike = {-1, 0};
  for (int i = 0; i <= 30; ++i) spike.insert(spike.end(), {-1 + 0.9f * i / 30, -1});
  spike.insert(spike.end(), {0, 5});
  for (int i = 0; i <= 30; ++i) spike.insert(spike.end(), {0.1f + 0.9f * i / 30, -1});
  spike.insert(spike.end(), {1, 0, 0, 10});
  const std::vector<Case> cases = {
      {"regular 200", ring(200, [](int) { return 1.0; })},
      {"regular 2000", ring(2000, [](int) { return 1.0; })},
      {"star 150", ring(300, [](int i) { return i % 2 ? 0.4 : 1.0; })},
      {"wobbly 500", ring(500, [](int i) { return 1.0 + 0.3 * std::sin(i * 0.7) + 0.1 * std::sin(i * 3.1); })},
      {"staircase", stairs},
      // Radii at random: many ears are blocked, by corners of other parts
      // of the polygon's box.
      {"jagged 1500", ring(1500, [](int i) { return 0.2 + 0.8 * double((i * 2654435761u) % 1000u) / 1000.0; })},
      {"hollow spike", spike},
  };
  C2DPointExtList walked, indexed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.xy.size() / 2);
    Clip(walked, c.xy);  // sizes and fills the work lists
    Clip(indexed, c.xy);
    std::vector<int> a(size_t(3 * (n - 2)), -1), b(a);
    // The work list's scratch as an earlier use may leave it: undefined
    // angles on every node.
    for (int i = 0; i < n; ++i) {
      auto* node = reinterpret_cast<CTriangulationNode*>(reinterpret_cast<uint8_t*>(indexed.ElementAt(i)) +
                                                         kTriangulationNodeOffset);
      node->angle = std::nan("");
      node->convex = true;
    }
    const int na = ClipPolygonEarsWith(walked, n, a.data(), false);
    const int nb = ClipPolygonEarsWith(indexed, n, b.data(), true);
    EXPECT_GT(na, 0);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(a, b);
  }
}

TEST(PolygonTriangulation, TooFewCornersGiveNothing) {
  C2DPointExtList work;
  int tri[3] = {-1, -1, -1};
  const float xy[4] = {0, 0, 1, 0};
  EXPECT_EQ(TriangulatePolygon2D(work, xy, nullptr, 2, tri), 0);
  EXPECT_EQ(tri[0], -1);
}

// ---- one face of a 3D face list, with its channel faces

namespace {

// A UVW channel over the same corner table as the geometry, and an empty
// destination channel beside it.
struct ChannelPair {
  CDependentChannels* source = new CDependentChannels;
  CDependentChannels* destination = new CDependentChannels;
  CUVWFaceList* sourceFaces = new CUVWFaceList;
  CUVWFaceList* destinationFaces = new CUVWFaceList;

  explicit ChannelPair(const meshtest::Corners& corners) {
    sourceFaces->SetSize(int(corners.size()));
    for (unsigned int f = 0; f < corners.size(); ++f) {
      int* c = sourceFaces->SetFaceSize(f, int(corners[f].size()));
      for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
    }
    chtest::AddChannel(*source, CHANNEL_UVW, 0, sourceFaces);
    chtest::AddChannel(*destination, CHANNEL_UVW, 0, destinationFaces);
  }
  ~ChannelPair() {
    DeleteMe(source);
    DeleteMe(destination);
  }
};

struct Destination {
  C3DFaceList* faces = new C3DFaceList;
  ~Destination() { DeleteMe(faces); }
};

}  // namespace

TEST(FaceTriangulation, SquareWithItsOwnDestination) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
  m.faces->SetFaceMaterial(0, 7);
  m.faces->SetFaceFlags(0, FACE_SELECTED | FACE_INVALID, true);
  Destination dst;
  m.info.SetFaceList(m.faces.get(), dst.faces, 0);
  C3DFace face;
  ASSERT_TRUE(m.faces->GetFace(0, face));
  EXPECT_EQ(face.Triangulate(&m.info, 0, -1), 2);
  ASSERT_EQ(dst.faces->GetSize(), 2u);
  EXPECT_EQ(meshtest::CornersOf(*dst.faces, 0), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(meshtest::CornersOf(*dst.faces, 1), (std::vector<int>{0, 2, 3}));
  for (unsigned int t = 0; t < 2; ++t) {
    EXPECT_EQ(dst.faces->GetFaceMaterial(t), 7u);
    EXPECT_EQ(dst.faces->GetFaceFlags(t), unsigned(FACE_SELECTED));
  }
}

TEST(FaceTriangulation, AFoldedQuadSplitsIntoTwoTrianglesThatCoverIt) {
  // Quads folded over a diagonal, their corners crossing seen along their
  // normals: a scanned one, and a square with one corner lifted past the
  // opposite side. Both triangles are written, every side of the quad on
  // one of them, split along the diagonal whose triangles face most alike.
  const struct {
    const char* name;
    std::vector<float> xyz;
    std::vector<std::vector<int>> triangles;
  } cases[] = {
      {"scanned", {6.019983f, 230.393051f, 60.566204f, 4.936369f, 230.517258f, 61.220093f, 4.669376f, 230.438675f,
                   61.033863f, 6.120641f, 230.402542f, 60.586071f},
       {{0, 1, 2}, {0, 2, 3}}},
      {"lifted corner", {0, 0, 0, 1, 0, 0, -0.5f, 1, 0.3f, 0, 1, 0}, {{0, 1, 3}, {1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    meshtest::Mesh m(c.xyz, {{0, 1, 2, 3}});
    Destination dst;
    m.info.SetFaceList(m.faces.get(), dst.faces, 0);
    C3DFace face;
    ASSERT_TRUE(m.faces->GetFace(0, face));
    EXPECT_EQ(face.Triangulate(&m.info, 0, -1), 2);
    ASSERT_EQ(dst.faces->GetSize(), 2u);
    std::vector<std::vector<int>> written;
    for (unsigned int t = 0; t < 2; ++t) written.push_back(meshtest::CornersOf(*dst.faces, t));
    EXPECT_EQ(written, c.triangles);
  }
}

TEST(FaceTriangulation, TrianglesAndSmallerFacesAreCopied) {
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{2, 0, 1}});
  m.faces->SetFaceMaterial(0, 3);
  Destination dst;
  m.info.SetFaceList(m.faces.get(), dst.faces, 0);
  C3DFace face;
  m.faces->GetFace(0, face);
  EXPECT_EQ(face.Triangulate(&m.info, 0, -1), 1);
  ASSERT_EQ(dst.faces->GetSize(), 1u);
  EXPECT_EQ(meshtest::CornersOf(*dst.faces, 0), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(dst.faces->GetFaceMaterial(0), 3u);
}

TEST(FaceTriangulation, RepeatedPointTrimsTheDestination) {
  // A pentagon whose corners 1 and 2 are the same point.
  meshtest::Mesh m({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0}, {{0, 1, 1, 2, 3}});
  Destination dst;
  ChannelPair uvw({{0, 1, 2, 3, 4}});
  m.info.SetFaceList(m.faces.get(), dst.faces, 0);
  m.info.SetChannels(uvw.source, uvw.destination, 0);
  C3DFace face;
  m.faces->GetFace(0, face);
  EXPECT_EQ(face.Triangulate(&m.info, 0, -1), 2);
  EXPECT_EQ(dst.faces->GetSize(), 2u);
  EXPECT_EQ(uvw.destinationFaces->GetSize(), 2u);
}

TEST(FaceTriangulation, ChannelFacesFollowTheCornersOrAreMarked) {
  // Three quadrangles written side by side from index 0 on; the channel
  // faces: matching, of another corner count, invalid.
  meshtest::Mesh m({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}});
  ChannelPair uvw({{10, 11, 12, 13}, {10, 11, 12}, {10, 11, 12, 13}});
  uvw.sourceFaces->SetFaceFlag(2, FACE_INVALID, true);
  Destination dst;
  dst.faces->SetSize(6, 3, CFaceList::SETSIZE_NORMAL, -1);
  uvw.destinationFaces->SetSize(6, 3, CFaceList::SETSIZE_NORMAL, -1);
  m.info.SetFaceList(m.faces.get(), dst.faces, 0);
  m.info.SetChannels(uvw.source, uvw.destination, 0);
  CTriangulateFaceHelper* helper = C3DFace::InitTriangulation(&m.info);
  C3DFace face;
  for (int f = 0; f < 3; ++f) {
    m.faces->GetFace(unsigned(f), face);
    EXPECT_EQ(face.Triangulate(helper, f, 2 * f), 2);
  }
  C3DFace::ReleaseTriangulation(helper);
  const CFaceList& ch = *uvw.destinationFaces;
  EXPECT_EQ(meshtest::CornersOf(ch, 0), (std::vector<int>{11, 12, 10}));
  EXPECT_EQ(meshtest::CornersOf(ch, 1), (std::vector<int>{10, 12, 13}));
  EXPECT_FALSE(ch.IsFaceOneFlagSet(0, FACE_INVALID | FACE_UNDEFINED));
  for (unsigned int t : {2u, 3u}) EXPECT_TRUE(ch.IsFaceFlagSet(t, FACE_UNDEFINED));
  for (unsigned int t : {4u, 5u}) {
    EXPECT_TRUE(ch.IsFaceFlagSet(t, FACE_INVALID));
    EXPECT_EQ(ch.GetFaceSize(t), 0);
  }
}
