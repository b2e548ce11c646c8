// Move factors, pair costs with their placement rules, and the quality
// grade of a planned contraction.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "3dqorl/geometry/geom_info.h"
#include "decimation_test_support.h"
#include "tessarincore/decimation/pair_cost.h"

using dectest::MakeFaces;
using dectest::MakePoints;
using dectest::PlaneQuadric;
using dectest::PointQuadric;

namespace {

using P = C3DTPoint<float>;
constexpr unsigned int kSel = POINT_ENGINE_STATE1;

CPairCostContext Context(unsigned long long mode) {
  CPairCostContext c;
  c.mode = mode;
  c.qualityMin.Set(-10, -10, -10);
  c.qualityMax.Set(10, 10, 10);
  return c;
}

// A record over points 0 and 1 of a two-point list with given quadrics.
struct Pair {
  dectest::ExtPointsPtr points = MakePoints({{1, 0, 0}, {0, 0, 0}});
  CInitialCost record;
  Pair(unsigned int ff, unsigned int fs, const CSymMatrix& qf, const CSymMatrix& qs) {
    (*points)[0]->flags = ff, (*points)[1]->flags = fs;
    (*points)[0]->quadric = qf, (*points)[1]->quadric = qs;
    record.first = 0, record.second = 1;
  }
};

// The closed fan of triangles (0, i, i + 1) around point 0 over the rim
// points xyz[1..], with its point graph.
struct RimFan {
  explicit RimFan(const std::vector<dectest::XYZ>& xyz)
      : points(MakePoints(xyz)), faces(MakeFaces(Rim(xyz.size() - 1))) {
    faces->InitPointToFaceGraph(&info);
  }
  ~RimFan() { faces->DeletePointToFaceGraph(); }
  static dectest::Corners Rim(size_t count) {
    dectest::Corners corners;
    for (int i = 0; i < int(count); ++i) corners.push_back({0, 1 + i, 1 + (i + 1) % int(count)});
    return corners;
  }
  dectest::ExtPointsPtr points;
  dectest::FacesPtr faces;
  CGeomInfo info{faces.get(), points.get()};
};

}  // namespace

TEST(PairCost, MoveFactors) {
  CIntMap mirror;
  mirror.Insert(5, 5);
  mirror.Insert(6, 9);
  struct Case {
    unsigned long long mode;
    unsigned int flags;
    int index;
    int factor;
    bool edgeBound;
  };
  const Case cases[] = {
      {0, 0, 0, 8, false},
      {kDefaultOptimizeMode, POINT_BORDER | POINT_GRADED_APART, 0, 8, false},
      {0, kSel | POINT_GRADED_APART, 0, 7, false},
      {OPTIMIZE_SYMMETRY_XY, kSel, 5, 6, false},
      {OPTIMIZE_SYMMETRY_XY, kSel, 6, 1, false},  // paired with another point
      {0, kSel, 5, 1, false},                     // no symmetry mode
      {OPTIMIZE_BORDER_PROTECT, kSel | POINT_BORDER, 0, 5, false},
      {OPTIMIZE_BORDER_PRESERVE, kSel | POINT_BORDER | POINT_INNER_EDGE, 0, 4, false},
      {OPTIMIZE_BORDER_EXCLUDE, kSel | POINT_BORDER, 0, 1, false},  // border excluded elsewhere, not graded
      {OPTIMIZE_BORDER_PROTECT | OPTIMIZE_CORNER_PRESERVE, kSel | POINT_BORDER | POINT_3D_CORNER, 0, 5, true},
      {OPTIMIZE_BORDER_PROTECT | OPTIMIZE_CORNER_PROTECT, kSel | POINT_BORDER | POINT_INNER_EDGE, 0, 4, false},
      {OPTIMIZE_UV_KEEP, kSel | POINT_UV_SEAM, 0, 4, true},
      {OPTIMIZE_NORMAL_KEEP, kSel | POINT_NORMAL_SEAM, 0, 2, true},
      {OPTIMIZE_VC_KEEP, kSel | POINT_VC_SEAM, 0, 4, false},
      {OPTIMIZE_MATERIAL_KEEP, kSel | POINT_SEVERAL_MATERIALS, 0, 3, false},
      {OPTIMIZE_CORNER_PRESERVE, kSel | POINT_2D_CORNER, 0, 2, true},
      {OPTIMIZE_CORNER_EXCLUDE, kSel | POINT_2D_CORNER, 0, 1, false},  // corner exclusion: not graded here
      {0, kSel | POINT_UV_SEAM | POINT_NORMAL_SEAM | POINT_VC_SEAM | POINT_SEVERAL_MATERIALS | POINT_3D_CORNER, 0, 1,
       false},
  };
  for (const Case& c : cases) {
    CPairCostContext context = Context(c.mode);
    context.symmetry = &mirror;
    P p;
    p.flags = c.flags;
    bool edgeBound = false;
    EXPECT_EQ(CPairCosting::GetPointMoveFactor(context, &p, c.index, edgeBound), c.factor)
        << std::hex << c.mode << " " << c.flags;
    EXPECT_EQ(edgeBound, c.edgeBound) << std::hex << c.mode << " " << c.flags;
  }
  // The border case overwrites the flag with the corner status.
  P border;
  border.flags = kSel | POINT_BORDER;
  bool edgeBound = true;
  CPairCosting::GetPointMoveFactor(Context(OPTIMIZE_BORDER_PROTECT | OPTIMIZE_CORNER_PRESERVE), &border, 0, edgeBound);
  EXPECT_FALSE(edgeBound);
}

TEST(PairCost, PlacementRules) {
  CPairCosting costing;
  const CSymMatrix target = PointQuadric(0.25, 3, 0);  // optimum (0.25, 3, 0)
  const CSymMatrix zero(true);
  {
    // Two free points: the free optimum.
    Pair pair(kSel, kSel, target, zero);
    costing.ComputePairCost(Context(0), *pair.points, &pair.record);
    EXPECT_EQ(pair.record.flags, kCostFlagsOptimal);
    EXPECT_EQ(costing.candidate, P(0.25f, 3, 0));
    EXPECT_NEAR(pair.record.cost, 0.0f, 1e-6);
    P where;
    pair.record.GetPosition(where, *pair.points);
    EXPECT_EQ(where, costing.candidate);
  }
  {
    // Texture coordinates kept: no free optimum, the line search instead.
    Pair pair(kSel, kSel, target, zero);
    costing.ComputePairCost(Context(OPTIMIZE_UV_KEEP), *pair.points, &pair.record);
    EXPECT_EQ(pair.record.flags, kCostFlagsEdge);
    EXPECT_DOUBLE_EQ(pair.record.GetT(), 0.25);
    EXPECT_FLOAT_EQ(pair.record.cost, 9.0f);
  }
  {
    // A free point with a border point under border mode: the border end
    // only, whatever the quadric prefers.
    Pair pair(kSel, kSel | POINT_BORDER, target, zero);
    costing.ComputePairCost(Context(OPTIMIZE_BORDER_PROTECT), *pair.points, &pair.record);
    EXPECT_EQ(pair.record.flags, kCostFlagsSecond);
    EXPECT_FLOAT_EQ(pair.record.cost, float(0.25 * 0.25 + 9));
    Pair other(kSel | POINT_BORDER, kSel, target, zero);
    costing.ComputePairCost(Context(OPTIMIZE_BORDER_PROTECT), *other.points, &other.record);
    EXPECT_EQ(other.record.flags, kCostFlagsFirst);
    EXPECT_DOUBLE_EQ(other.record.GetT(), 1.0);
  }
  {
    // Position locked: ends only, a tie goes to the second point.
    Pair pair(kSel, kSel, PointQuadric(0.5, 0, 0), zero);
    costing.ComputePairCost(Context(OPTIMIZE_LOCK_POSITION), *pair.points, &pair.record);
    EXPECT_EQ(pair.record.flags, kCostFlagsSecond);
    EXPECT_DOUBLE_EQ(pair.record.GetT(), 0.0);
    EXPECT_FLOAT_EQ(pair.record.cost, 0.25f);
    EXPECT_EQ(costing.candidate, P(0, 0, 0));
    // The cheaper end wins.
    Pair near(kSel, kSel, PointQuadric(0.9, 0, 0), zero);
    costing.ComputePairCost(Context(OPTIMIZE_LOCK_POSITION), *near.points, &near.record);
    EXPECT_EQ(near.record.flags, kCostFlagsFirst);
  }
  {
    // Singular quadric, flat along the edge: the three-way choice; all three
    // cost 0, and a tie goes to the midpoint.
    Pair flat(kSel, kSel, PlaneQuadric(0, 1, 0, 0), zero);
    costing.ComputePairCost(Context(0), *flat.points, &flat.record);
    EXPECT_EQ(flat.record.flags, kCostFlagsEdge);
    EXPECT_DOUBLE_EQ(flat.record.GetT(), 0.5);
    EXPECT_EQ(costing.candidate, P(0.5f, 0, 0));
  }
}

TEST(PairCost, ThreeWayChoice) {
  // Two texture seam points under 0x400: edge or ends. Quadrics without
  // curvature along the edge make the line search give up.
  CPairCosting costing;
  struct Case {
    double q03, q33;
    uint8_t flags;
    float cost;
  };
  const Case cases[] = {
      {0.0, 1.0, kCostFlagsEdge, 1.0f},    // error 1 everywhere: the midpoint
      {0.5, 1.0, kCostFlagsSecond, 1.0f},  // error x + 1: the second point (x = 0)
      {-0.5, 1.0, kCostFlagsFirst, 0.0f},  // error 1 - x: the first point (x = 1)
  };
  for (const Case& c : cases) {
    CSymMatrix q(true);
    q.q[CSymMatrix::Q03] = c.q03, q.q[CSymMatrix::Q33] = c.q33;
    Pair pair(kSel | POINT_UV_SEAM, kSel | POINT_UV_SEAM, q, CSymMatrix(true));
    costing.ComputePairCost(Context(OPTIMIZE_UV_KEEP), *pair.points, &pair.record);
    EXPECT_EQ(pair.record.flags, c.flags) << c.q03;
    EXPECT_FLOAT_EQ(pair.record.cost, c.cost) << c.q03;
  }
}

TEST(PairCost, UndefinedErrorsNeverChooseAForbiddenMidpoint) {
  // Position locked and both ends' errors not numbers: an end is chosen,
  // never the midpoint, and the stored cost is the largest float.
  CPairCosting costing;
  CSymMatrix q(true);
  q.q[CSymMatrix::Q33] = std::numeric_limits<double>::quiet_NaN();
  Pair pair(kSel, kSel, q, CSymMatrix(true));
  costing.ComputePairCost(Context(OPTIMIZE_LOCK_POSITION), *pair.points, &pair.record);
  EXPECT_EQ(pair.record.flags, kCostFlagsSecond);
  EXPECT_EQ(pair.record.cost, FLT_MAX);
  // A border end alone allowed, with an infinite error: that end.
  CSymMatrix huge(true);
  huge.q[CSymMatrix::Q33] = 1e300;
  Pair border(kSel | POINT_BORDER, kSel, huge, CSymMatrix(true));
  costing.ComputePairCost(Context(OPTIMIZE_LOCK_POSITION | OPTIMIZE_BORDER_PROTECT), *border.points, &border.record);
  EXPECT_EQ(border.record.flags, kCostFlagsFirst);
  EXPECT_EQ(border.record.cost, FLT_MAX);
}

namespace {

// A fan of four triangles around point 4 at the origin, in the plane z = 0,
// with the point graph built.
struct Fan {
  dectest::ExtPointsPtr points = MakePoints({{2, 0, 0}, {0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {0, 0, 0}});
  dectest::FacesPtr faces = MakeFaces({{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  CGeomInfo info{faces.get(), points.get()};
  Fan() { faces->InitPointToFaceGraph(&info); }
  ~Fan() { faces->DeletePointToFaceGraph(); }
};

}  // namespace

TEST(PairQuality, FlipsCompactnessAndTheQualityBox) {
  Fan fan;
  CPairCosting costing;
  // Contract 4 into 0, keeping the position of point 4 moved slightly: no
  // harm done.
  EXPECT_EQ(costing.VerifyPairQuality(Context(OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP), *fan.points, *fan.faces,
                                      0, 4, P(0.2f, 0, 0)),
            1);
  // Moving the centre far past point 2 folds the triangles (1, 2, 4) and
  // (2, 3, 4) over.
  EXPECT_EQ(costing.VerifyPairQuality(Context(OPTIMIZE_PREVENT_FLIP), *fan.points, *fan.faces, 0, 4, P(-3, 0, 0)), 3);
  EXPECT_EQ(costing.VerifyPairQuality(Context(0), *fan.points, *fan.faces, 0, 4, P(-3, 0, 0)), 1);
  // A squashed but unflipped result: compactness falls below a fifth.
  EXPECT_EQ(
      costing.VerifyPairQuality(Context(OPTIMIZE_COMPACT_FACES), *fan.points, *fan.faces, 1, 4, P(-1.9f, 0.05f, 0)), 2);
  // The quality box: strictly outside refuses, on the boundary passes.
  CPairCostContext box = Context(0);
  box.qualityMax.Set(0.5f, 10, 10);
  EXPECT_EQ(costing.VerifyPairQuality(box, *fan.points, *fan.faces, 0, 4, P(0.5f, 0, 0)), 1);
  EXPECT_EQ(costing.VerifyPairQuality(box, *fan.points, *fan.faces, 0, 4, P(0.50001f, 0, 0)), 3);
  // Two points sharing no face change nothing.
  auto far = MakePoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
  auto two = MakeFaces({{0, 1, 2}, {3, 4, 5}});
  CGeomInfo info(two.get(), far.get());
  two->InitPointToFaceGraph(&info);
  EXPECT_EQ(costing.VerifyPairQuality(Context(OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP), *far, *two, 0, 0,
                                      P(100, 0, 0)),
            1);
  two->DeletePointToFaceGraph();
}

TEST(PairQuality, TriangleNormal) {
  EXPECT_EQ(CPairCosting::ComputeTriangleNormal(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(CPairCosting::ComputeTriangleNormal(P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)), C3DTVector<float>(1, 0, 0));
  const C3DTVector<float> n = CPairCosting::ComputeTriangleNormal(P(0, 0, 0), P(0, 0, 3), P(0, 3, 0));
  EXPECT_EQ(n, C3DTVector<float>(-1, 0, 0));
}

TEST(PairQuality, TurnOverTestAgreesWithTheNormalisedNormals) {
  // The test without roots must answer as the dot product of the two
  // normalised normals: on turned, nearly perpendicular, needle, tiny and
  // degenerate triangles alike.
  uint32_t state = 12345u;
  auto next = [&state](float scale) {
    state = state * 1664525u + 1013904223u;
    return scale * (float(state >> 8) / float(1u << 24) - 0.5f);
  };
  const float scales[] = {1.0f, 1e-3f, 1e-6f, 1e-9f, 1e-18f, 1e6f};
  for (float scale : scales) {
    for (int i = 0; i < 4000; ++i) {
      const P b0(next(scale), next(scale), next(scale)), b1(next(scale), next(scale), next(scale)),
          b2(next(scale), next(scale), next(scale));
      P a0 = b0, a1 = b1, a2 = b2;
      // Move one corner: freely, within the plane of the triangle (nearly
      // perpendicular normals after rounding) or onto another corner.
      switch (i % 4) {
        case 0:
          a0.Set(next(scale), next(scale), next(scale));
          break;
        case 1: {
          const float t = next(4.0f);
          a0.Set(b1.x + t * (b2.x - b1.x), b1.y + t * (b2.y - b1.y), b1.z + t * (b2.z - b1.z));
          a0.x += next(scale * 1e-6f);
          break;
        }
        case 2:
          a2 = a1;
          break;
        default:
          a1.Set(a1.x + next(scale * 1e-5f), a1.y, a1.z);
          break;
      }
      const bool expected =
          !((CPairCosting::ComputeTriangleNormal(b0, b1, b2) * CPairCosting::ComputeTriangleNormal(a0, a1, a2)) > 0.0);
      ASSERT_EQ(CPairCosting::TurnsOver(b0, b1, b2, a0, a1, a2), expected) << "scale " << scale << " case " << i;
    }
  }
}

TEST(PairCost, TurnsOverAtCoordinatesNearTheFloatRange) {
  // The triangle's sides and their products pass the float range; a corner
  // moved a little keeps the orientation, moved across the opposite side it
  // turns the face over. The same shapes at unit scale answer alike.
  using P = C3DTPoint<float>;
  for (const float scale : {1.0f, 1e20f, 1e30f, 3e38f}) {
    SCOPED_TRACE(scale);
    const P b0(-scale, -scale, 0), b1(scale, -scale, 0), b2(0, scale, 0.1f * scale);
    const P nudged(0.1f * scale, scale, 0.1f * scale), across(0, -1.05f * scale, 0);
    EXPECT_FALSE(CPairCosting::TurnsOver(b0, b1, b2, b0, b1, nudged));
    EXPECT_TRUE(CPairCosting::TurnsOver(b0, b1, b2, b0, b1, across));
  }
}

TEST(PairQuality, ShapesKeptBetweenGradingsGradeAsFreshMeasures) {
  // A star fan of 400 triangles around point 0 (a hub): rim radii 1 and
  // 0.5 in turn, and every tenth step a hair back along a ray, so that its
  // triangle is a needle turned against its neighbours, graded by the next
  // face's orientation. Moving the hub onto its rim
  // points, halfway, beyond them refuses for turned faces and for lost
  // compactness; leaving it in place or moving it a little passes. A costing whose shapes stay open across all the
  // gradings grades each as a fresh costing does; after the hub moves and
  // the shapes are opened again, it still does.
  constexpr int kRim = 400;
  std::vector<dectest::XYZ> xyz = {{0, 0, 0}};
  double angle = 0.0;
  for (int i = 0; i < kRim; ++i) {
    const double r = i % 2 == 0 ? 1.0 : 0.5;
    xyz.push_back({float(r * std::cos(angle)), float(r * std::sin(angle)), 0.0f});
    angle += i % 10 == 9 ? -1e-7 : 2 * M_PI / (kRim - kRim / 10);
  }
  RimFan fan(xyz);
  auto& points = fan.points;
  auto& faces = fan.faces;
  const CPairCostContext context = Context(OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP);
  CPairCosting kept;
  int grades[4] = {};
  for (int round = 0; round < 2; ++round) {
    kept.OpenShapes();
    for (int x = 1; x <= kRim; ++x) {
      const P& at = *(*points)[x];
      const P& hub = *(*points)[0];
      const P positions[] = {at, P(0.5f * (at.x + hub.x), 0.5f * (at.y + hub.y), 0), P(1.3f * at.x, 1.3f * at.y, 0),
                             hub, P(hub.x + 1e-3f * (at.x - hub.x), hub.y + 1e-3f * (at.y - hub.y), 0)};
      for (const P& position : positions) {
        for (const auto& [k, r] : {std::pair{0, x}, std::pair{x, 0}}) {
          CPairCosting fresh;
          const int expected = fresh.VerifyPairQuality(context, *points, *faces, k, r, position);
          ASSERT_EQ(kept.VerifyPairQuality(context, *points, *faces, k, r, position), expected)
              << "round " << round << " kept " << k << " removed " << r;
          ++grades[expected];
        }
      }
    }
    kept.CloseShapes();
    // The hub moves: what was kept of its faces is no longer their shape.
    (*points)[0]->Set(0.05f, -0.03f, 0);
  }
  EXPECT_GT(grades[1], 0);
  EXPECT_GT(grades[2], 0);
  EXPECT_GT(grades[3], 0);
}

TEST(PairQuality, HubsGradedFromBoundsGradeAsTheWalk) {
  // Fans of 300 triangles around point 0: flat stars (rim radii 1 and 0.5
  // in turn), a cone (the hub raised over a round rim), rims with noise out
  // of their plane, and rims crowded with slivers; with needles a hair back along a ray (turned against their
  // neighbours, graded by the next face's orientation) or a hair forward.
  // The hub moves onto its rim points, between them, beyond them and by
  // random steps, kept or removed, with and without the compactness test.
  // A costing that grades hubs from its bounds answers every one as the
  // walk of the changed faces does, and its bounds decide many of them.
  constexpr int kRim = 300;
  struct Shape {
    const char* name;
    float height;    // of the hub above the rim
    float noise;     // of the rim out of its plane
    double needles;  // the needles' step: -1e-7 back, 1e-7 forward, 0 none
    int needleCount;
    bool slivers;  // most steps a fortieth of the even step
    bool round;    // a rim of radius 1, else radii 1 and 0.5 in turn
    bool decides;  // whether the bounds decide many gradings
  };
  const Shape shapes[] = {
      {"flat star, a needle turned back", 0.0f, 0.0f, -1e-7, 1, false, false, true},
      {"flat star, two needles", 0.0f, 0.0f, 1e-7, 2, false, false, true},
      // A needle may stand in for the other: the walk decides.
      {"flat star, two needles turned back", 0.0f, 0.0f, -1e-7, 2, false, false, false},
      {"cone, a needle turned back", 0.3f, 0.0f, -1e-7, 1, false, true, true},
      {"noisy star, a needle", 0.0f, 0.002f, 1e-7, 1, false, false, false},
      {"slivers", 0.0f, 0.0f, 0.0, 0, true, false, true},
  };
  unsigned int seed = 12345;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xffff) / 65535.0f;
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<dectest::XYZ> xyz = {{0, 0, shape.height}};
    double angle = 0.0;
    const double even = 2 * M_PI / (kRim - shape.needleCount);
    for (int i = 0; i < kRim; ++i) {
      const double r = i % 2 == 0 || shape.round ? 1.0 : 0.5;
      xyz.push_back({float(r * std::cos(angle)), float(r * std::sin(angle)), shape.noise * (random() - 0.5f)});
      if (i == 100 || (shape.needleCount == 2 && i == 200))
        angle += shape.needles;
      else if (shape.slivers)
        angle += i % 20 == 0 ? even * 20 * (1 - 19.0 / 40) : even / 40;
      else
        angle += even;
    }
    RimFan fan(xyz);
    auto& points = fan.points;
    auto& faces = fan.faces;
    for (const unsigned long long mode :
         {OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP, (unsigned long long)OPTIMIZE_PREVENT_FLIP}) {
      const CPairCostContext context = Context(mode);
      CPairCosting bounded, walked;
      walked.boundHubs = false;
      bounded.OpenShapes(), walked.OpenShapes();
      int grades[4] = {};
      const P& hub = *(*points)[0];
      for (int x = 1; x <= kRim; ++x) {
        const P& at = *(*points)[x];
        const P& next = *(*points)[x % kRim + 1];
        const float t = random() * 2.0f - 0.5f;
        const P positions[] = {at,
                               P(0.5f * (at.x + next.x), 0.5f * (at.y + next.y), 0.5f * (at.z + next.z)),
                               P(hub.x + 1.2f * (at.x - hub.x), hub.y + 1.2f * (at.y - hub.y), at.z),
                               P(hub.x + t * (at.x - hub.x), hub.y + t * (at.y - hub.y), hub.z + t * (at.z - hub.z)),
                               P(hub.x + 0.05f * (random() - 0.5f), hub.y + 0.05f * (random() - 0.5f), hub.z),
                               hub};
        for (const P& position : positions) {
          for (const auto& [k, r] : {std::pair{0, x}, std::pair{x, 0}}) {
            const int expected = walked.VerifyPairQuality(context, *points, *faces, k, r, position);
            ASSERT_EQ(bounded.VerifyPairQuality(context, *points, *faces, k, r, position), expected)
                << "kept " << k << " removed " << r << " at " << position.x << " " << position.y << " " << position.z;
            ASSERT_EQ(bounded.measured.complete, walked.measured.complete);
            ++grades[expected];
          }
        }
      }
      EXPECT_GT(grades[3], 0);
      EXPECT_GT(grades[1], 0);
      EXPECT_EQ(walked.hubBoundsDecided, 0u);
      if (shape.decides) {
        EXPECT_GT(bounded.hubBoundsDecided, 500u);
      }
    }
  }
}
