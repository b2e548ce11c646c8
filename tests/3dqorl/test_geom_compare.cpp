// The two-way mesh distance: its value against distances known in closed
// form, its failures, the limit and cancel, the sample counts of the passes
// and the samplers, and the same result with one and two threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "3dqorl/objects/geom_compare.h"
#include "compare_mesh_support.h"
#include "qorltools/services/progress.h"
#include "qorltools/services/worker_count.h"

using namespace comparetest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr unsigned int kDefault = GC_SAMPLE_VERTEX | GC_SAMPLE_EDGE | GC_SAMPLE_FACE | GC_SAMPLES_6X;

// Restores the worker count at the end of a test.
struct ThreadCount {
  int saved = OMPGetMaxThreadCount();
  explicit ThreadCount(unsigned int n) { OMPSetMaxThreadCount(n); }
  ~ThreadCount() { OMPSetMaxThreadCount(unsigned(saved)); }
};

}  // namespace

TEST(GeomCompare, IdenticalObjectsAreZeroApart) {
  Object a = Sphere(12, 16), b = Sphere(12, 16);
  EXPECT_LE(GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), 1e-6);
  // An object against itself: both directions share one face list and grid.
  EXPECT_LE(GeomCompare(a.object, a.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | GC_USED_POINTS_ONLY), 1e-6);
  EXPECT_EQ(a->GetFaceList()->GetFaceGridMapCache(), nullptr);
}

// A plane shifted by a known offset is that offset apart everywhere, the
// joint box's diagonal is √(2 + offset²).
TEST(GeomCompare, ShiftedPlaneGivesItsOffset) {
  for (unsigned int sampler : {0u, unsigned(GC_FACE_MONTECARLO), unsigned(GC_FACE_SUBDIVISION)}) {
    Object a = Grid(10, 1, 0), b = Grid(7, 1, 0.0142f);
    const double expected = 0.0142 / std::sqrt(2 + 0.0142 * 0.0142);
    EXPECT_NEAR(GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | sampler), expected, 1e-6)
        << sampler;
  }
}

// A sphere against its inscribed icosahedron: the farthest points are the
// face centres, 1 − r_in from the sphere (r_in = 0.79465 for the unit
// circumradius); the sphere mesh lies inside the true sphere by at most
// its sagitta, which bounds the error.
TEST(GeomCompare, SphereAgainstInscribedIcosahedron) {
  Object sphere = Sphere(32, 64), ico = Icosahedron();
  const double inradius = std::sqrt((5 + 2 * std::sqrt(5.0)) / 15);
  const double expected = (1 - inradius) / (2 * std::sqrt(3.0));
  const double sagitta = 1 - std::cos(3.14159265358979 / 32);
  const double measured = GeomCompare(sphere.object, ico.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault);
  EXPECT_LE(measured, expected + 1e-4);
  EXPECT_GE(measured, expected - 2 * sagitta / (2 * std::sqrt(3.0)));
}

TEST(GeomCompare, FailuresGiveInfinity) {
  Object square = Grid(2, 1, 0);
  Object quad({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}});
  Object tiny({0, 0, 0, 1e-4f, 0, 0, 0, 1e-4f, 0}, {{0, 1, 2}});
  EXPECT_EQ(GeomCompare(square.object, quad.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), kInf);
  EXPECT_EQ(GeomCompare(tiny.object, square.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), kInf);
  EXPECT_EQ(GeomCompare(nullptr, square.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), kInf);

  // A deleted quadrangle does not matter.
  Object mixed({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 2, 3}});
  mixed->GetFaceList()->SetFaceFlags(2, 0x1, true);
  EXPECT_LE(GeomCompare(square.object, mixed.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), 1e-6);
}

TEST(GeomCompare, MethodHasNoEffectAndSmallestSideFallsBack) {
  Object a = Grid(6, 1, 0), b = Grid(5, 1, 0.02f);
  const double d = GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault);
  EXPECT_EQ(GeomCompare(a.object, b.object, MeshCompareMethod(7), kInf, kDefault), d);
  // The joint box's smallest side is 0.02: √3 × 0.02 is the length.
  EXPECT_NEAR(GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | GC_NORMALIZE_SMALLEST_SIDE),
              0.02 / (std::sqrt(3.0) * 0.02), 1e-5);
  // Two flat objects in one plane: the diagonal instead.
  Object c = Grid(4, 1, 0);
  EXPECT_LE(GeomCompare(a.object, c.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | GC_NORMALIZE_SMALLEST_SIDE),
            1e-6);
}

TEST(HausdorffSampler, LimitStopsAtTheFirstPositiveSample) {
  Object a = Grid(10, 1, 0), b = Grid(10, 1, 0.1f);
  CHausdorffSampler zero(a.object, b.object, kDefault, 0.0);
  ASSERT_TRUE(zero.Run());
  EXPECT_TRUE(zero.IsStopped());
  EXPECT_EQ(zero.GetTotalSamples(), 1u);
  CHausdorffSampler none(a.object, b.object, kDefault, kInf);
  ASSERT_TRUE(none.Run());
  EXPECT_FALSE(none.IsStopped());
  EXPECT_NEAR(none.GetMaximum(), 0.1, 1e-6);
  // A stopped direction still succeeds and its maximum is above the limit.
  EXPECT_GT(GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, 0.01, kDefault), 0.01);
}

namespace {
bool CancelAtOnce(unsigned int flags, const ProcessProgressInfo&, void* calls) {
  if (flags & PROGRESS_CANCEL) ++*static_cast<int*>(calls);
  return (flags & PROGRESS_CANCEL) != 0;
}
}  // namespace

TEST(GeomCompare, CancelGivesInfinity) {
  Object a = Grid(40, 1, 0), b = Grid(40, 1, 0.01f);  // 19,200 samples a direction
  int calls = 0;
  progressPushCallback(CancelAtOnce, &calls);
  EXPECT_EQ(GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault), kInf);
  progressPopCallback();
  EXPECT_GE(calls, 1);
}

// Sample counts of the passes on one triangle of area 1/2.
TEST(HausdorffSampler, LatticeCounts) {
  Object one({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  Object target = Grid(1, 1, 0);
  struct Case {
    unsigned int asked, produced;
  } cases[] = {{1, 1}, {2, 1}, {3, 3}, {6, 6}};
  for (const Case& c : cases) {
    CHausdorffSampler s(one.object, target.object, GC_SAMPLE_FACE, kInf);
    ASSERT_TRUE(s.Run());
    s.SetSampleCount(0);
    const unsigned int before = s.GetFaceSamples();
    s.SetSampleDensity(2.0 * c.asked);  // area 1/2
    s.SampleFacesSimilar();
    EXPECT_EQ(s.GetFaceSamples() - before, c.produced) << c.asked;
  }
}

TEST(HausdorffSampler, VertexOnlyWhenPointsReachTheTarget) {
  // One face and 13 points: the target count 4 × 1 is reached by the
  // vertex pass alone.
  std::vector<float> xyz{0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 10; ++i) xyz.insert(xyz.end(), {0.1f * i, 0.05f, 0});  // unused points
  Object fan(xyz, {{0, 1, 2}});
  CHausdorffSampler s(fan.object, fan.object, (kDefault & ~GC_SAMPLES_MASK) | GC_SAMPLES_4X, kInf);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.GetVertexSamples(), 13u);
  EXPECT_EQ(s.GetEdgeSamples() + s.GetFaceSamples(), 0u);

  CHausdorffSampler used(fan.object, fan.object, kDefault | GC_USED_POINTS_ONLY, kInf);
  ASSERT_TRUE(used.Run());
  EXPECT_EQ(used.GetVertexSamples(), 3u);
  const C3DPointList& points = *fan->GetPointList();
  EXPECT_TRUE(points[2]->flags & kUsedPointFlag);
  EXPECT_FALSE(points[3]->flags & kUsedPointFlag);
}

TEST(HausdorffSampler, SubdivisionAndRandomPassCounts) {
  Object one({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
  for (unsigned int asked : {1u, 5u, 8u}) {
    CHausdorffSampler s(one.object, one.object, GC_SAMPLE_FACE, kInf);
    ASSERT_TRUE(s.Run());
    unsigned int before = s.GetFaceSamples();
    s.SetSampleDensity(2.0 * asked);
    s.SampleFacesSubdivision();
    EXPECT_EQ(s.GetFaceSamples() - before, 1u << int(std::log2(double(asked)))) << asked;
    before = s.GetFaceSamples();
    s.SampleFacesMontecarlo();
    EXPECT_EQ(s.GetFaceSamples() - before, asked);
    EXPECT_LE(s.GetMaximum(), 1e-6);
  }
}

TEST(GeomCompare, OneThreadEqualsTwoThreads) {
  Object a = Sphere(20, 30), b = Sphere(9, 13, 1.01f);
  double one, two;
  {
    ThreadCount t(1);
    one = GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | GC_SAMPLE_EDGE);
  }
  {
    ThreadCount t(2);
    two = GeomCompare(a.object, b.object, MESHCOMPARE_HAUSDORFF, kInf, kDefault | GC_SAMPLE_EDGE);
  }
  EXPECT_EQ(one, two);
  EXPECT_GT(one, 0.0);
}
