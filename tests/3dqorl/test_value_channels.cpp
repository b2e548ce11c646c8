// Texture-coordinate, vertex-colour and weight channels: tolerant value
// comparison, seam and junction marks, mirrored texture edges, colour breaks,
// the edge tests of face merging, and weight limits, normalisation and the
// per-point view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "channel_kind_support.h"
#include "channel_test_support.h"
#include "test_face_graph_support.h"

namespace {

using graphtest::Corners;
using chtest::Ref;
using graphtest::Fill;

// An object of points and faces with one channel of kind K whose face list
// mirrors the object's: channel face f uses the value indices of values[f].
template <class K>
struct Object {
  Ref<C3DPointList> points{new C3DPointList};
  Ref<C3DFaceList> faces{new C3DFaceList};
  Ref<K> channel{new K(100)};
  // Must stay below faces and points: members are initialised in declaration order, and info takes
  // the raw pointers of both. It is also destroyed before the references are released.
  CGeomInfo info{faces.p, points.p};

  // Both face tables need the same number of faces in the same order, since face f of the channel
  // describes face f of the object. The indices in channelFaces must stay below valueCount.
  Object(int pointCount, const Corners& objectFaces, const Corners& channelFaces, int valueCount) {
    points->SetSize(pointCount);
    // Points lie on a grid three wide, so point 4 sits at (1, 1, 0) and point 5 at (2, 1, 0).
    for (int i = 0; i < pointCount; ++i) (*points)[i]->Set(float(i % 3), float(i / 3), 0.0f);
    Fill(*faces, objectFaces);
    Fill(*channel->GetFaceList(), channelFaces);
    channel->GetPointList()->SetSize(valueCount);
  }
  unsigned int PointFlags(int i) const { return (*points)[i]->flags; }
  // Marks on values are kept apart from marks on object points, and the same call may use
  // different bits for the two.
  unsigned int ValueFlags(int i) const { return channel->GetPointList()->ElementAt(i)->flags; }
};

// Returns a reference so that tests can write values in place. The cast is unchecked, so i must be
// a valid index.
CUVWPoint& UV(CUVWChannel& c, int i) { return *static_cast<CUVWPoint*>(c.GetPointList()->ElementAt(i)); }
CRGBColor& RGB(CVCChannel& c, int i) { return static_cast<CVCPoint*>(c.GetPointList()->ElementAt(i))->color; }

TEST(ValueChannels, ToleranceTable) {
  Ref<CUVWChannel> uv(new CUVWChannel(100));
  Ref<CVCChannel> vc(new CVCChannel(400));
  Ref<CWeightChannel> wt(new CWeightChannel(800));
  // b differs from a by about 1e-7, enough to be a different float: tolerance 0 tells them apart,
  // 0.001 does not.
  const CUVWPoint a(0.5f, 0.5f, 0.0f), b(0.5f, 0.5000001f, 0.0f), far(0.5f, 0.6f, 0.0f);
  EXPECT_TRUE(uv->Compare(&a, &b, 0.001));
  EXPECT_FALSE(uv->Compare(&a, &b, 0.0));
  EXPECT_TRUE(uv->Compare(&a, &a, 0.0));
  EXPECT_FALSE(uv->Compare(&a, &far, 0.05));

  struct Case {
    CRGBColor x, y;
    double t;
    bool equal;
  };
  // The tolerance is a fraction of 255. 0.003 is 0.765 of a step, so colours must be equal and
  // alpha counts too; 0.004 is 1.02 steps, so channels off by one pass, off by two fail, and alpha
  // 0 against 255 is ignored.
  const Case cases[] = {
      {CRGBColor(10, 10, 10, 255), CRGBColor(11, 10, 10, 255), 0.003, false},
      {CRGBColor(10, 10, 10, 255), CRGBColor(10, 10, 10, 254), 0.003, false},
      {CRGBColor(10, 10, 10, 255), CRGBColor(10, 10, 10, 255), 0.003, true},
      {CRGBColor(10, 10, 10, 255), CRGBColor(11, 9, 11, 0), 0.004, true},
      {CRGBColor(10, 10, 10, 255), CRGBColor(12, 10, 10, 255), 0.004, false},
  };
  for (const Case& c : cases) {
    const CVCPoint x(c.x), y(c.y);
    EXPECT_EQ(vc->Compare(&x, &y, c.t), c.equal) << c.t << " " << int(c.y.r) << " " << int(c.y.a);
  }
  const CWeightPoint w1(0.25f), w2(0.5f);
  // The difference is exactly 0.25, so the limit itself still counts as equal.
  EXPECT_TRUE(wt->Compare(&w1, &w2, 0.25));
  EXPECT_FALSE(wt->Compare(&w1, &w2, 0.2));
}

// The 3x3 grid of points with four quads around point 4. Every corner away
// from the centre uses a value equal to its point's position; the centre
// corner of face f uses value 9 + f.
struct Grid : Object<CUVWChannel> {
  Grid()
      : Object(9, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}},
               {{0, 1, 9, 3}, {1, 2, 5, 10}, {3, 11, 7, 6}, {12, 5, 8, 7}}, 13) {
    // Values 9 to 12 are left for the test to set; until then the centre corners don't have the
    // position of point 4.
    for (int i = 0; i < 9; ++i) UV(*channel, i) = CUVWPoint(float(i % 3), float(i / 3), 0.0f);
  }
};

TEST(ValueChannels, SeamsAndJunctions) {
  struct Case {
    const char* name;
    std::vector<float> centreU;  // u of the centre values 9..12
    std::vector<int> outside;    // channel faces without values
    int seams;
    // 0x1000 marks a seam. 0x10000 is added when three or more different values meet at the point,
    // as in 1, 2, 3, 3.
    unsigned int centre;
  };
  const Case cases[] = {
      {"one value", {1, 1, 1, 1}, {}, 0, 0},
      {"two values", {1, 1, 2, 2}, {}, 1, 0x1000},
      {"three values", {1, 2, 3, 3}, {}, 1, 0x11000},
      {"one corner outside", {1, 1, 1, 1}, {0}, 1, 0x1000},
      {"a single corner inside", {1, 1, 1, 1}, {0, 1, 2}, 0, 0},
  };
  for (const Case& c : cases) {
    Grid g;
    for (int f = 0; f < 4; ++f) UV(*g.channel, 9 + f) = CUVWPoint(c.centreU[size_t(f)], 1.0f, 0.0f);
    // With face 0 outside, point 4 keeps three corners with values and one without, which makes a
    // seam. Points 1 and 3 keep a single corner with values and stay unmarked, so the count is 1.
    for (int f : c.outside) g.channel->GetFaceList()->SetFaceFlags(unsigned(f), FACE_INVALID | FACE_UNDEFINED, true);
    (*g.points)[4]->flags = 0x10000;  // cleared by the reset
    EXPECT_EQ(g.channel->InitShareUVFlag(&g.info, 0.0f, true), c.seams) << c.name;
    EXPECT_EQ(g.PointFlags(4) & 0x11000, c.centre) << c.name;
    EXPECT_EQ(g.PointFlags(0) & 0x11000, 0u) << c.name;
    // Value 9 belongs to face 0, the face taken out in the outside cases, so its mark is checked
    // just where that face has values. The mark is exactly 0x1000 even at a junction: the 0x10000
    // bit goes to the object point alone.
    if (c.seams != 0 && c.outside.empty()) {
      EXPECT_EQ(g.ValueFlags(9), 0x1000u) << c.name;
    }
  }
}

TEST(ValueChannels, SeamToleranceMergesNearValues) {
  Grid g;
  // The four centre values run from 1.000 to 1.003 in u, so a tolerance of 0.01 joins them and 0
  // makes the centre a seam. Points 1, 3, 5 and 7 have two corners each, which with the centre
  // gives the five seams at tolerance -1.
  for (int f = 0; f < 4; ++f) UV(*g.channel, 9 + f) = CUVWPoint(1.0f + 0.001f * float(f), 1.0f, 0.0f);
  EXPECT_EQ(g.channel->InitShareUVFlag(&g.info, 0.01f, true), 0);
  EXPECT_EQ(g.channel->InitShareUVFlag(&g.info, 0.0f, true), 1);
  // A negative tolerance makes every value distinct, even equal ones: every
  // point with two corners or more is a seam.
  EXPECT_EQ(g.channel->InitShareUVFlag(&g.info, -1.0f, true), 5);
  g.channel->SetFlag(CHANNEL_INVALID, true);
  EXPECT_EQ(g.channel->InitShareUVFlag(&g.info, 0.0f, true), 0);
  // Each call must give back the connection graph it used, the early return for an invalid channel
  // included.
  EXPECT_EQ(g.channel->GetGraphUsers(), 0);
}

// Two triangles (0 1 2) and (0 2 3) over the unit square, each with values
// of its own: face 0 uses 0 1 2, face 1 uses 3 4 5.
struct Pair : Object<CUVWChannel> {
  Pair() : Object(4, {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2}, {3, 4, 5}}, 6) {
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Gives the object point of each value, so texture coordinates equal positions. The shared
    // edge (0, 2) is values 0 and 2 in face 0 but 3 and 4 in face 1.
    const int point[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) UV(*channel, i) = CUVWPoint(xy[point[i]][0], xy[point[i]][1], 0.0f);
  }
};

TEST(ValueChannels, MirroredEdges) {
  {
    Pair plain;
    // The third corners, (1, 0) and (0, 1), lie on opposite sides of the shared edge, so nothing
    // is folded.
    EXPECT_EQ(plain.channel->InitUVSymmetryFlag(&plain.info, 0x1000, true), 0);
    EXPECT_EQ(plain.PointFlags(0), 0u);
  }
  Pair folded;
  UV(*folded.channel, 5) = CUVWPoint(1.0f, 0.0f, 0.0f);  // point 3 folded onto point 1
  EXPECT_EQ(folded.channel->InitUVSymmetryFlag(&folded.info, 0x1000, true), 2);
  EXPECT_EQ(folded.PointFlags(0), 0x1000u);
  EXPECT_EQ(folded.PointFlags(2), 0x1000u);
  EXPECT_EQ(folded.PointFlags(1), 0u);
  // The object points take the bit passed in, the values at both ends of the edge take 0x80000 in
  // either face. Value 1 is the tip of face 0 and stays clear.
  for (int v : {0, 2, 3, 4}) EXPECT_EQ(folded.ValueFlags(v), 0x80000u) << v;
  EXPECT_EQ(folded.ValueFlags(1), 0u);
  // A channel face without values takes the edge out.
  folded.channel->GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
  EXPECT_EQ(folded.channel->InitUVSymmetryFlag(&folded.info, 0x1000, true), 0);
}

TEST(ValueChannels, TextureFrontier) {
  Pair p;
  const C3DEdge edge(0, 2);
  EXPECT_FALSE(p.channel->IsUVFrontier(&p.info, 0.0f, edge, 0, 1));
  // Value 3 is point 0 as seen by face 1. Moving it by 0.1 opens the edge for tolerances 0 and
  // 0.05 and leaves it closed for 0.2.
  UV(*p.channel, 3).v = 0.1f;
  EXPECT_TRUE(p.channel->IsUVFrontier(&p.info, 0.0f, edge, 0, 1));
  EXPECT_TRUE(p.channel->IsUVFrontier(&p.info, 0.05f, edge, 0, 1));
  EXPECT_FALSE(p.channel->IsUVFrontier(&p.info, 0.2f, edge, 0, 1));
  EXPECT_TRUE(p.channel->IsUVFrontier(&p.info, 0.2f, C3DEdge(1, 2), 0, 1));  // 1 is no corner of face 1
  p.channel->GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
  EXPECT_TRUE(p.channel->IsUVFrontier(&p.info, 0.2f, edge, 0, 1));
  // One face without values makes the edge a frontier; with both faces lacking values there is
  // nothing left to separate.
  p.channel->GetFaceList()->SetFaceFlags(0, FACE_INVALID, true);
  EXPECT_FALSE(p.channel->IsUVFrontier(&p.info, 0.2f, edge, 0, 1));
}

TEST(ValueChannels, ChannelComparison) {
  Pair a, b;
  EXPECT_TRUE(a.channel->Compare(b.channel.p));
  // Whole channels are compared without a tolerance, so even 1e-7 in the third coordinate counts.
  UV(*b.channel, 4).w = 1e-7f;
  EXPECT_FALSE(a.channel->Compare(b.channel.p));
  Pair c;
  // The values are equal here; a differing face flag is enough to make the channels differ.
  c.channel->GetFaceList()->SetFaceFlags(0, FACE_SELECTED, true);
  EXPECT_FALSE(a.channel->Compare(c.channel.p));
  Ref<CVCChannel> other(new CVCChannel(100));
  EXPECT_FALSE(a.channel->Compare(other.p));
}

// Two triangles sharing the edge (0, 2); face 0 uses colours 0 1 2, face 1
// colours 3 4 5, all grey 100 at first.
struct Colours : Object<CVCChannel> {
  Colours() : Object(4, {{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2}, {3, 4, 5}}, 6) {
    for (int i = 0; i < 6; ++i) RGB(*channel, i) = CRGBColor(100, 100, 100, 255);
  }
};

TEST(ValueChannels, ColourBreaks) {
  {
    Colours c;
    // Red is off by two steps, so tolerance 2 passes and 1 fails. Alpha drops to 0 as well, yet
    // has no effect at tolerance 2.
    RGB(*c.channel, 3) = CRGBColor(102, 100, 100, 0);  // point 0 in face 1
    c.channel->InitVCFrontierFlag(&c.info, 2, true);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(c.PointFlags(p), 0u) << p;
    c.channel->InitVCFrontierFlag(&c.info, 1, true);
    // Point 0 differs between the faces; inside face 1 the corner pairs
    // (3, 0) and (0, 2) differ too.
    EXPECT_EQ(c.PointFlags(0), 0x2000u);
    EXPECT_EQ(c.PointFlags(2), 0x2000u);
    EXPECT_EQ(c.PointFlags(3), 0x2000u);
    EXPECT_EQ(c.PointFlags(1), 0u);
    // Value 0 still has its first colour; it is marked because point 0 looks different in the
    // other face.
    EXPECT_EQ(c.ValueFlags(0), 0x2000u);
    EXPECT_EQ(c.ValueFlags(1), 0u);
    EXPECT_TRUE(c.channel->IsVCFrontier(&c.info, 1, C3DEdge(0, 2), 0, 1));
    EXPECT_FALSE(c.channel->IsVCFrontier(&c.info, 2, C3DEdge(0, 2), 0, 1));
  }
  {
    // The break next to the edge inside face 1 (corner pair 2-3) is found.
    Colours c;
    // Value 5 belongs to point 3, which is not an end of the edge (0, 2); both ends keep equal
    // colours in the two faces.
    RGB(*c.channel, 5) = CRGBColor(0, 0, 0, 255);
    EXPECT_TRUE(c.channel->IsVCFrontier(&c.info, 10, C3DEdge(0, 2), 0, 1));
    c.channel->GetFaceList()->SetFaceFlags(1, FACE_UNDEFINED, true);
    c.channel->InitVCFrontierFlag(&c.info, 10, true);
    // Points 0 and 2 have a corner without colour; point 3 has none with
    // colour and so no record in the connection graph.
    EXPECT_EQ(c.PointFlags(0), 0x2000u);
    EXPECT_EQ(c.PointFlags(2), 0x2000u);
    EXPECT_EQ(c.PointFlags(1), 0u);
    EXPECT_EQ(c.PointFlags(3), 0u);
  }
}

TEST(ValueChannels, WeightLimitsAndNormalisation) {
  auto weights = [](CWeightChannel& c) {
    std::vector<float> out;
    for (int i = 0; i < c.GetPointList()->GetSize(); ++i)
      out.push_back(static_cast<CWeightPoint*>(c.GetPointList()->ElementAt(i))->weight);
    return out;
  };
  auto make = [](std::vector<float> w) {
    auto* c = new CWeightChannel(800);
    c->GetPointList()->SetSize(int(w.size()));
    for (size_t i = 0; i < w.size(); ++i) static_cast<CWeightPoint*>(c->GetPointList()->ElementAt(int(i)))->weight = w[i];
    return c;
  };
  Ref<CWeightChannel> a(make({4, 2, 6}));
  // Starting at -1 shows that GetLimits really writes both results.
  float lo = -1, hi = -1;
  a->GetLimits(lo, hi);
  EXPECT_EQ(lo, 2.0f);
  EXPECT_EQ(hi, 6.0f);
  a->Normalize(false);
  // Each weight becomes (w - 2) / (6 - 2), so 4 gives 0.5; with true the result is turned round,
  // and the smallest weight gets 1.
  EXPECT_EQ(weights(*a), (std::vector<float>{0.5f, 0.0f, 1.0f}));
  Ref<CWeightChannel> b(make({2, 4, 6}));
  b->Normalize(true);
  EXPECT_EQ(weights(*b), (std::vector<float>{1.0f, 0.5f, 0.0f}));
  // Equal weights leave a range of zero, which must give 0 and not a division by zero.
  Ref<CWeightChannel> c(make({3, 3}));
  c->Normalize(false);
  EXPECT_EQ(weights(*c), (std::vector<float>{0.0f, 0.0f}));
  Ref<CWeightChannel> empty(make({}));
  // lo and hi still hold 2 and 6 from above, so the zeros show that an empty list sets them as
  // well.
  empty->GetLimits(lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
  empty->Normalize(false);
}

TEST(ValueChannels, WeightsPerObjectPoint) {
  // Point 0 takes 0.2 in face 0 and 0.4 in face 1.
  Ref<C3DPointList> points(new C3DPointList);
  Ref<C3DFaceList> faces(new C3DFaceList);
  points->SetSize(4);
  Fill(*faces, {{0, 1, 2}, {0, 2, 3}});
  CGeomInfo info(faces.p, points.p);
  Ref<CWeightChannel> channel(new CWeightChannel(800, false));
  ASSERT_NE(channel->GetWeightFaceList(), nullptr);
  // Point 2 uses value 2 in both faces, while point 0 uses values 0 and 3, and point 3 uses value
  // 4.
  Fill(*channel->GetFaceList(), {{0, 1, 2}, {3, 2, 4}});
  channel->GetPointList()->SetSize(5);
  const float w[5] = {0.2f, 1.0f, 0.5f, 0.4f, 0.8f};
  for (int i = 0; i < 5; ++i) static_cast<CWeightPoint*>(channel->GetPointList()->ElementAt(i))->weight = w[i];
  CWeightPointList* list = channel->GetWeightPointOnlyList(&info);
  // One entry per object point, not per value: five values become four weights. Point 0 gets the
  // mean (0.2 + 0.4) / 2 = 0.3.
  ASSERT_EQ(list->GetSize(), 4);
  EXPECT_FLOAT_EQ(static_cast<CWeightPoint*>(list->ElementAt(0))->weight, 0.3f);
  EXPECT_FLOAT_EQ(static_cast<CWeightPoint*>(list->ElementAt(2))->weight, 0.5f);
  EXPECT_FLOAT_EQ(static_cast<CWeightPoint*>(list->ElementAt(3))->weight, 0.8f);
  EXPECT_EQ(channel->GetGraphUsers(), 0);
  DeleteMe(list);

  Ref<CWeightChannel> perPoint(new CWeightChannel(801));
  CWeightPointList* own = perPoint->GetWeightPointOnlyList(&info);
  EXPECT_EQ(own, perPoint->GetWeightPointList());
  // This time the channel's own list comes back with one more reference. The caller therefore
  // releases the result with DeleteMe in both cases.
  EXPECT_EQ(own->GetRefCount(), 2);
  DeleteMe(own);
}

}  // namespace

namespace {

// Thomas Wang's 32-bit integer hash, written out from its steps.
uint32_t Wang(uint32_t k) {
  // The steps rely on unsigned 32-bit wrap-around, and their order matters.
  k += ~(k << 15);
  k ^= k >> 10;
  k += k << 3;
  k ^= k >> 6;
  k += ~(k << 11);
  k ^= k >> 16;
  return k;
}

TEST(ValueChannels, ValueChecksums) {
  Ref<CUVWPointList> uv(new CUVWPointList);
  uv->SetSize(3);
  *static_cast<CUVWPoint*>(uv->ElementAt(0)) = CUVWPoint(1.0f, 0.0f, -0.0f);
  *static_cast<CUVWPoint*>(uv->ElementAt(1)) = CUVWPoint(9.0f, 9.0f, 9.0f);
  uv->ElementAt(1)->flags = 0x2;  // left out
  *static_cast<CUVWPoint*>(uv->ElementAt(2)) = CUVWPoint(0.0f, 2.0f, 0.5f);
  // The hash of the running sum plus the index is followed by adding the bit patterns of the
  // components; 0x3F800000 is 1.0f. The -0.0f adds nothing, so it counts as plain zero.
  uint32_t s = Wang(0) + 0x3F800000u;
  // Adds the element's own index 2, not a count of those used, so skipping element 1 still changes
  // the sum.
  s = Wang(s + 2) + 0x40000000u + 0x3F000000u;
  EXPECT_EQ(uv->GetChecksum(1), s);
  EXPECT_EQ(uv->GetChecksum(0), 0u);
  // Bit 1 selects the values, and the other bit brings in the base list's checksum. The qualified
  // call reaches the base version directly.
  EXPECT_EQ(uv->GetChecksum(3), s + uv->CPointList::GetChecksum(3));

  Ref<CVCPointList> vc(new CVCPointList);
  vc->SetSize(2);
  static_cast<CVCPoint*>(vc->ElementAt(0))->color = CRGBColor(1, 2, 3, 4);
  // 160 is 16 * (1 + 2 + 3 + 4), so alpha takes part in the sum.
  const uint32_t c0 = Wang(0) + 160u;
  EXPECT_EQ(vc->GetChecksum(1), Wang(c0 + 1) + 16u * 255u);  // the default colour: black, alpha 255

  Ref<CWeightPointList> w(new CWeightPointList);
  w->SetSize(2);
  static_cast<CWeightPoint*>(w->ElementAt(0))->weight = -0.0f;
  static_cast<CWeightPoint*>(w->ElementAt(1))->weight = 2.0f;
  EXPECT_EQ(w->GetChecksum(1), Wang(Wang(0) + 1) + 0x40000000u);
}

}  // namespace

namespace {

TEST(ValueChannels, ElementOperations) {
  CUVWPoint a(1.0f, 2.0f, 3.0f), b(0.5f, 0.5f, 0.5f);
  a.flags = 0x10;
  EXPECT_TRUE(a == CUVWPoint(1.0f, 2.0f, 3.0f));  // flags not compared
  const float nan = std::nanf("");
  EXPECT_FALSE(CUVWPoint(nan, 0, 0) == CUVWPoint(nan, 0, 0));
  EXPECT_EQ(a[2], 3.0f);
  // A difference starts with clear flags and doesn't inherit the 0x10 of a.
  EXPECT_EQ((a - b).flags, 0u);
  EXPECT_TRUE(a - b == CUVWPoint(0.5f, 1.5f, 2.5f));
  // Vector runs from its first argument to its second, hence a - b.
  EXPECT_EQ(CUVWPoint::Vector(b, a), C3DTVector<float>(0.5f, 1.5f, 2.5f));
  const double uv[2] = {0.25, 0.75};
  // Setting two coordinates also resets the third, which was 3, to 0.
  a.SetDouble2(uv);
  EXPECT_TRUE(a == CUVWPoint(0.25f, 0.75f, 0.0f));
  a.Init(4, 5, 6);
  EXPECT_EQ(a.flags, 0x10u);
  float s = 0, t = 0;
  // With u at 0 the pair handed back is v and w.
  CUVWPoint(0.0f, 7.0f, 8.0f).GetUVCoordinate(s, t);
  EXPECT_EQ(s, 7.0f);
  EXPECT_EQ(t, 8.0f);

  CVCPoint c;
  EXPECT_EQ(c.GetColor(), CRGBColor(0, 0, 0, 255));
  c.SetColor(1, 2, 3, 4);
  EXPECT_EQ(c[3], 4);
  EXPECT_TRUE(c == CVCPoint(CRGBColor(1, 2, 3, 4)));
  // Equality includes alpha, unlike the tolerant comparison at 0.004.
  EXPECT_FALSE(c == CVCPoint(CRGBColor(1, 2, 3, 5)));
}

}  // namespace
