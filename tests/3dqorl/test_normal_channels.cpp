// Normal channels: face normals, smoothed point normals with grouping by
// angle and sharing, explicit normals generated, normalised, compared and
// break-marked, and the corner look-up that prefers explicit normals.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "channel_kind_support.h"
#include "channel_test_support.h"
#include "test_face_graph_support.h"

namespace {

using chtest::Ref;
using graphtest::Fill;

constexpr double kPi = 3.14159265358979323846;

// The unit cube, point i at (i & 1, i >> 1 & 1, i >> 2 & 1), its six quads
// facing out: -z, +z, -y, +y, -x, +x.
struct Cube {
  Ref<C3DPointList> points{new C3DPointList};
  Ref<C3DFaceList> faces{new C3DFaceList};
  CGeomInfo info{faces.p, points.p};
  Cube() {
    points->SetSize(8);
    for (int i = 0; i < 8; ++i) (*points)[i]->Set(float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1));
    Fill(*faces, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
  }
  unsigned int Flags(int p) const { return (*points)[p]->flags; }
};

std::set<std::tuple<float, float, float>> Distinct(const C3DVectorList& list) {
  std::set<std::tuple<float, float, float>> out;
  for (int i = 0; i < list.GetSize(); ++i) out.insert({list[i]->x, list[i]->y, list[i]->z});
  return out;
}

// The normal at corner c of face f of a point-normal channel.
const C3DTVector<float>& At(CPointNormalChannel& channel, unsigned int f, int c) {
  int k = 0;
  return *channel.GetNormalVectorList()->ElementAt(channel.GetNormalFaceList()->GetIndexes(f, k)[c]);
}

TEST(NormalChannels, FaceNormals) {
  Cube cube;
  Ref<CFaceNormalChannel> channel(new CFaceNormalChannel(kNoChannelID));
  cube.faces->SetFaceFlags(5, FACE_UNDEFINED, true);
  channel->InitNormals(&cube.info);
  ASSERT_EQ(channel->GetNormalVectorList()->GetSize(), 6);
  EXPECT_EQ(*(*channel->GetNormalVectorList())[0], C3DTVector<float>(0, 0, -1));
  EXPECT_EQ(*(*channel->GetNormalVectorList())[3], C3DTVector<float>(0, 1, 0));
  EXPECT_EQ(*(*channel->GetNormalVectorList())[5], C3DTVector<float>(0, 0, 0));  // skipped, left as it was
  EXPECT_FALSE(channel->IsOneFlagSet(CHANNEL_OUTDATED));
}

TEST(NormalChannels, SmoothingGroupsByAngle) {
  Cube cube;
  Ref<CPointNormalChannel> channel(new CPointNormalChannel(kNoChannelID));
  channel->InitNormals(&cube.info, float(kPi / 4));
  EXPECT_EQ(channel->GetNormalVectorList()->GetSize(), 6);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(cube.Flags(p), 0x8000u) << p;
  // Every corner of face 1 (+z) uses the one normal (0, 0, 1).
  for (int c = 0; c < 4; ++c) EXPECT_EQ(At(*channel.p, 1, c), C3DTVector<float>(0, 0, 1));

  channel->InitNormals(&cube.info, float(kPi));
  EXPECT_EQ(channel->GetNormalVectorList()->GetSize(), 8);
  EXPECT_EQ(Distinct(*channel->GetNormalVectorList()).size(), 8u);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(cube.Flags(p), 0u) << p;
  const float d = float(1 / std::sqrt(3.0));
  const C3DTVector<float>& n7 = At(*channel.p, 1, 2);
  EXPECT_NEAR(n7.x, d, 1e-6);
  EXPECT_NEAR(n7.y, d, 1e-6);
  EXPECT_NEAR(n7.z, d, 1e-6);

  // The same angle again recomputes nothing: a change made to the list
  // stays; a new angle recomputes.
  channel->GetNormalVectorList()->SetSize(1);
  channel->InitNormals(&cube.info, float(kPi));
  EXPECT_EQ(channel->GetNormalVectorList()->GetSize(), 1);
  channel->InitNormals(&cube.info, float(kPi / 4));
  EXPECT_EQ(channel->GetNormalVectorList()->GetSize(), 6);
}

TEST(NormalChannels, GroupJoinsByTheAngleToItsFirstFace) {
  // Three faces around point 0 in a fan: normals at 0, 40 and 80 degrees
  // about the x axis. With 50 degrees, the third is within 50 degrees of the
  // second but not of the first, the seed: it starts its own group.
  Ref<C3DPointList> points(new C3DPointList);
  Ref<C3DFaceList> faces(new C3DFaceList);
  points->SetSize(5);
  (*points)[0]->Set(0, 0, 0), (*points)[1]->Set(1, 0, 0);
  auto dir = [](double deg) { return std::tuple<float, float>(float(std::cos(deg * kPi / 180)), float(std::sin(deg * kPi / 180))); };
  // Face k lies in the plane through the x axis whose normal is at angle
  // a_k; its other points are along the in-plane direction perpendicular to x.
  const double angles[3] = {0, 40, 80};
  for (int k = 0; k < 3; ++k) {
    auto [c, s] = dir(angles[k]);
    (*points)[2 + k]->Set(0, -s, c);  // in-plane direction for normal (0, c, s) with x: normal = x cross dir
  }
  Fill(*faces, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}});
  CGeomInfo info(faces.p, points.p);
  Ref<CPointNormalChannel> channel(new CPointNormalChannel(kNoChannelID));
  channel->InitNormals(&info, float(50 * kPi / 180));
  int k = 0;
  const int g0 = channel->GetNormalFaceList()->GetIndexes(0, k)[0];
  const int g1 = channel->GetNormalFaceList()->GetIndexes(1, k)[0];
  const int g2 = channel->GetNormalFaceList()->GetIndexes(2, k)[0];
  EXPECT_EQ(g0, g1);
  EXPECT_NE(g0, g2);
  EXPECT_EQ((*points)[0]->flags, 0x8000u);
}

// An explicit channel over the cube: generated, then checked.
struct Explicit : Cube {
  Ref<CSpecNormalChannel> spec{new CSpecNormalChannel(6400)};
  int Corner(int face, int corner) const {
    int k = 0;
    return spec->GetNormalFaceList()->GetIndexes(unsigned(face), k)[corner];
  }
  const C3DTVector<float>& Normal(int i) const { return *(*spec->GetNormalVectorList())[i]; }
};

TEST(NormalChannels, GenerateSharedAndFlat) {
  {
    Explicit e;
    e.spec->GenerateNormals(&e.info, 1 | 4, kPi, NORMAL_SMOOTH_AREA);
    ASSERT_EQ(e.spec->GetNormalFaceList()->GetSize(), 6u);
    for (unsigned int f = 0; f < 6; ++f) {
      EXPECT_EQ(e.spec->GetNormalFaceList()->GetFaceSize(f), 4) << f;
      EXPECT_FALSE(e.spec->GetNormalFaceList()->IsFaceSkipped(f)) << f;
    }
    EXPECT_EQ(e.spec->GetNormalVectorList()->GetSize(), 8);
    EXPECT_FALSE(e.spec->IsOneFlagSet(CHANNEL_INVALID));
    // One normal per point; neighbouring corners' normals are 70.5 degrees
    // apart, a break at 45 degrees and none at 120.
    e.spec->InitNormalBreakFlag(&e.info, float(2 * kPi / 3), true, 2);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(e.Flags(p), 0u) << p;
    EXPECT_FALSE(e.spec->IsNormalFrontier(&e.info, 2 * kPi / 3, C3DEdge(0, 1), 0, 2));
    EXPECT_TRUE(e.spec->IsNormalFrontier(&e.info, kPi / 4, C3DEdge(0, 1), 0, 2));
    e.spec->InitNormalBreakFlag(&e.info, float(kPi / 4), true, 2);
    EXPECT_EQ(e.Flags(0), 0x4000u);
  }
  Explicit e;
  e.spec->GenerateNormals(&e.info, 1 | 8, 0.0, NORMAL_SMOOTH_AREA);
  ASSERT_EQ(e.spec->GetNormalVectorList()->GetSize(), 6);
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(e.Corner(f, c), e.Corner(f, 0)) << f;
  EXPECT_EQ(e.Normal(e.Corner(0, 0)), C3DTVector<float>(0, 0, -1));
  EXPECT_EQ(e.Normal(e.Corner(5, 0)), C3DTVector<float>(1, 0, 0));
  e.spec->InitNormalBreakFlag(&e.info, float(kPi / 4), true, 2);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(e.Flags(p), 0x4000u) << p;
  EXPECT_TRUE(e.spec->IsNormalFrontier(&e.info, kPi / 18, C3DEdge(0, 1), 0, 2));
  // Flag 2 alone with no unset normal changes nothing.
  e.spec->GenerateNormals(&e.info, 2 | 4, kPi, NORMAL_SMOOTH_AREA);
  EXPECT_EQ(e.spec->GetNormalVectorList()->GetSize(), 6);
}

TEST(NormalChannels, UnsetNormalsAreRenewed) {
  Explicit e;
  e.spec->GenerateNormals(&e.info, 1 | 8, 0.0, NORMAL_SMOOTH_AREA);
  // The normal of face 1 becomes unset; regeneration gives it a new one and
  // drops the unset one.
  C3DTVector<float>& top = const_cast<C3DTVector<float>&>(e.Normal(e.Corner(1, 0)));
  top.flags |= 0x4;
  e.spec->GenerateNormals(&e.info, 2 | 8, 0.0, NORMAL_SMOOTH_AREA);
  EXPECT_EQ(e.spec->GetNormalVectorList()->GetSize(), 6);
  EXPECT_EQ(e.Normal(e.Corner(1, 0)), C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(e.Normal(e.Corner(1, 0)).flags & 0x4, 0u);
}

TEST(NormalChannels, NormalizeNullNormals) {
  Explicit e;
  e.spec->GenerateNormals(&e.info, 1 | 8, 0.0, NORMAL_SMOOTH_AREA);
  for (int i = 0; i < 6; ++i) const_cast<C3DTVector<float>&>(e.Normal(i)).Set(0, 0, 0);
  EXPECT_FALSE(e.spec->Normalize());
  EXPECT_TRUE(e.spec->IsOneFlagSet(CHANNEL_INVALID));
  for (unsigned int f = 0; f < 6; ++f) {
    EXPECT_EQ(e.spec->GetNormalFaceList()->GetFaceFlags(f) & 3u, 3u);
    EXPECT_EQ(e.spec->GetNormalFaceList()->GetFaceSize(f), 0);
  }
  Explicit kept;
  kept.spec->GenerateNormals(&kept.info, 1 | 8, 0.0, NORMAL_SMOOTH_AREA);
  const_cast<C3DTVector<float>&>(kept.Normal(0)).Set(0, 0, -3);
  EXPECT_TRUE(kept.spec->Normalize());
  EXPECT_EQ(kept.Normal(0), C3DTVector<float>(0, 0, -1));
}

TEST(NormalChannels, ExplicitComparisonIsAnAngle) {
  Ref<CSpecNormalChannel> spec(new CSpecNormalChannel(6400));
  const double a = 10 * kPi / 180;
  const C3DTVector<float> x(1, 0, 0), y(float(std::cos(a)), float(std::sin(a)), 0);
  EXPECT_TRUE(spec->Compare(&x, &y, 0.06));
  EXPECT_FALSE(spec->Compare(&x, &y, 0.05));
  EXPECT_FALSE(spec->Compare(&x, &y, 0.0));
  C3DTVector<float> unset(1, 0, 0);
  unset.flags = 0x4;
  EXPECT_FALSE(spec->Compare(&x, &unset, 0.5));
  EXPECT_TRUE(spec->Compare(&unset, &unset, 0.5));
}

TEST(NormalChannels, CornerLookUpPrefersSetExplicitNormals) {
  Explicit e;
  e.spec->GenerateNormals(&e.info, 1 | 8, 0.0, NORMAL_SMOOTH_AREA);
  Ref<CPointNormalChannel> smooth(new CPointNormalChannel(kNoChannelID));
  smooth->InitNormals(&e.info, float(kPi));
  smooth->PrepareSmoothing(&e.info, e.spec.p);
  unsigned int source = 99;
  EXPECT_EQ(*smooth->GetSmoothNormalByCorner(1, 0, &source), C3DTVector<float>(0, 0, 1));
  EXPECT_EQ(source, 2u);
  const_cast<C3DTVector<float>&>(e.Normal(e.Corner(1, 0))).flags |= 0x8;
  smooth->GetSmoothNormalByIndex(1, 4, &source);
  EXPECT_EQ(source, 5u);
  const_cast<C3DTVector<float>&>(e.Normal(e.Corner(1, 0))).flags |= 0x4;
  const C3DTVector<float>* n = smooth->GetSmoothNormalByIndex(1, 7, &source);
  EXPECT_EQ(source, 9u);
  EXPECT_NEAR(n->z, 1 / std::sqrt(3.0), 1e-6);
  EXPECT_EQ(smooth->GetSmoothNormalByIndex(1, 0, &source), nullptr);  // point 0 is no corner of face 1
  EXPECT_EQ(source, 0u);
  smooth->PrepareSmoothing(&e.info, nullptr);
  smooth->GetSmoothNormalByCorner(0, 0, &source);
  EXPECT_EQ(source, 9u);
}

}  // namespace
