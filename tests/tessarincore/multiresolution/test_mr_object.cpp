/*
 * Builds small headers and record streams in memory, feeds them to a CMRObject and checks the
 * arrays it then exposes. The header goes in before any data; the data may come in one piece or
 * many. A call to SetObjectRatio or Update then brings the points and faces to a level, and the
 * tests read sizes, capacities and values from them. Two things are watched throughout: that the
 * content matches the level, and that storage follows the data received instead of the header's
 * claims.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "mr_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_object.h"

using namespace mrtest;

namespace {

// The && keeps the order: data is offered only after the header was accepted, and a refusal of
// either gives false.
bool Load(CMRObject& o, const Header& h, const Bytes& data) {
  const Bytes hb = h.Build();
  return o.SetMRHeader(hb.data(), hb.size()) && o.AddMRData(data.data(), data.size());
}


}  // namespace

TEST(MRObject, ArraysFollowTheLevelWithinTheirRoom) {
  CMRObject o;
  ASSERT_TRUE(Load(o, ExampleHeader(), kExample));
  EXPECT_EQ(o.SetObjectRatio(0, 0, MRRATIO_RATIO), 3);
  EXPECT_EQ(o.GetPoints().GetSize(), 3u);
  EXPECT_EQ(o.GetFaces().GetSize(), 1u);
  // Three points are in use but there is room for four, so the step to the finer level below can
  // add its point without moving the array.
  EXPECT_EQ(o.GetPoints().GetCapacity(), 4u);
  const MRPoint* before = o.GetPoints().GetData();
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
  EXPECT_EQ(o.GetPoints().GetData(), before);  // no new storage
  EXPECT_EQ(o.GetFaces().GetSize(), 2u);
  EXPECT_EQ(o.GetFaces()[0].v[2], 3u);
  // Refining also moves point 0, from x = 0 to x = -1; going back to the coarse level further down
  // must restore the 0.
  EXPECT_EQ(o.GetPoints()[0].x, -1.0f);
  EXPECT_EQ(o.GetFaceMaterial(1), 0u);
  EXPECT_TRUE(o.IsMultiResFlagSet(MROBJECT_ADJUSTED));
  EXPECT_EQ(o.GetColourChannelNbr(), 0u);
  EXPECT_EQ(o.GetNormalChannelNbr(), 0u);
  // Two faces exist at this level, so index 2 is the first one past the end.
  EXPECT_TRUE(Throws([&] { o.GetFaceMaterial(2); }));
  o.SetObjectRatio(0, 0, MRRATIO_RATIO);
  EXPECT_EQ(o.GetFaces()[0].v[2], 2u);
  EXPECT_EQ(o.GetPoints()[0].x, 0.0f);
  // Freezing keeps the level in force, here the coarse one with three points, and drops the
  // contractions.
  o.FreezeObject();
  EXPECT_EQ(o.GetPoints().GetSize(), 3u);
  EXPECT_EQ(o.GetContractions(), nullptr);
}

TEST(MRObject, FaceMaterialReadsTheMaterialList) {
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  w.Material(1);
  w.Face(0, 1, 2);
  Header h;
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 1;
  h.points = h.lowPoints = 3;
  h.faces = h.lowFaces = 1;
  h.materials = 2;
  // The record stream selects material index 1 before its face, and index 1 of this list is 6, the
  // value expected below.
  h.mats = {4, 6};
  CMRObject o;
  ASSERT_TRUE(Load(o, h, w.bytes));
  o.SetObjectRatio(1, 0, MRRATIO_RATIO);
  EXPECT_EQ(o.GetFaceMaterial(0), 6u);
}

TEST(MRObject, ChannelsKeepTheirFacesUnlessPerVertex) {
  for (bool perVertex : {false, true}) {
    RecordWriter w;
    w.Atom(0, true);
    w.Points(3);
    w.UVPoint({0, 0});
    w.UVPoint({1, 0});
    w.UVPoint({0, 1});
    w.Face(0, 1, 2);
    // The corners run 2, 1, 0 where the mesh face has 0, 1, 2, so a channel that merely copied the
    // mesh face would be noticed.
    if (!perVertex) w.UVFace(2, 1, 0, 0, true);
    Header h;
    h.form = perVertex ? 1u | MRFORM_PER_VERTEX : 1u;
    h.size = w.bytes.size();
    h.atoms = h.keyFrames = 1;
    h.points = h.lowPoints = 3;
    h.faces = h.lowFaces = 1;
    h.uv = {{1, 3}};
    CMRObject o;
    ASSERT_TRUE(Load(o, h, w.bytes));
    ASSERT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 3);
    ASSERT_EQ(o.GetUVChannelNbr(), 1u);
    const CMRChannel& ch = o.GetUVChannel(0);
    EXPECT_EQ(ch.points.GetSize(), 3u);
    EXPECT_EQ(ch.points[1].x, 1.0f);
    if (perVertex) {
      EXPECT_EQ(ch.faces.GetSize(), 0u);
    } else {
      ASSERT_EQ(ch.faces.GetSize(), 1u);
      EXPECT_EQ(ch.faces[0].v[0], 2u);
      EXPECT_EQ(ch.faces[0].flags, 1);
    }
  }
}

TEST(MRObject, RoomGrowsWithArrivingDataOnly) {
  // A header that declares a million points but whose bytes have not
  // arrived reserves nothing for them.
  Bytes data;
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  w.Face(0, 1, 2);
  w.Atom(0, true);
  Header h;
  h.size = uint64_t(1) << 40;
  h.atoms = 2;
  h.keyFrames = 2;
  h.points = 1000000;
  h.lowPoints = 3;
  h.faces = 1000000;
  h.lowFaces = 1;
  CMRObject o;
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  w.bytes.resize(4096 + 100, 0x06);  // point references to pad the piece
  ASSERT_TRUE(o.AddMRData(w.bytes.data(), w.bytes.size()));
  // Ratio 1 asks for everything, yet only the three points of the first group can be given. The
  // capacities match those 3 points and 1 face, not the declared million.
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 3);
  EXPECT_EQ(o.GetPoints().GetCapacity(), 3u);
  EXPECT_EQ(o.GetFaces().GetCapacity(), 1u);
}

TEST(MRObject, RoomGrowsAtLeastTwofoldAsPiecesArrive) {
  RecordWriter w;
  Header h;
  for (unsigned g = 0; g < 40; ++g) {
    w.Atom(0, true);
    // The second argument numbers the points on from group to group, so that point 3999 has x =
    // 3999 at the end.
    w.Points(100, g * 100);
  }
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 40;
  h.points = 4000;
  h.lowPoints = 100;
  CMRObject o;
  o.SetAutoUpdate(true);
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  std::vector<unsigned> capacities;
  const size_t piece = 4200;  // about three groups
  for (size_t at = 0; at < w.bytes.size(); at += piece) {
    ASSERT_TRUE(o.AddMRData(w.bytes.data() + at, std::min(piece, w.bytes.size() - at)));
    o.Update();
    capacities.push_back(o.GetPoints().GetCapacity());
  }
  EXPECT_EQ(o.GetPoints().GetSize(), 4000u);
  EXPECT_EQ(o.GetPoints()[3999].x, 3999.0f);
  // Growth stops at the count the header declares and does not overshoot it.
  EXPECT_EQ(capacities.back(), 4000u);
  // Far fewer reallocations than pieces.
  std::sort(capacities.begin(), capacities.end());
  const size_t distinct = size_t(std::unique(capacities.begin(), capacities.end()) - capacities.begin());
  // If the first piece completes two groups, doubling gives 200, 400, 800, 1600, 3200 and then the
  // declared 4000, which makes six values.
  EXPECT_LE(distinct, 6u);
  // Guards the check above: with few pieces, a small number of distinct capacities would prove
  // nothing.
  EXPECT_GT(w.bytes.size() / piece, 10u);
}
