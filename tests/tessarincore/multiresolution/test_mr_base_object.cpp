/*
 * Replays small hand-built record streams into a VectorObject and checks the level, geometry and
 * state that follow. A typical test fills a byte block and a matching Header, loads both, asks for
 * a ratio or point count, and compares the returned count with the stored points and faces.
 * Key-frame atoms are the levels a replay can stop at, so expected counts are running sums of the
 * points added up to a key frame. Other tests feed the bytes in pieces, set a detail limit, copy
 * or freeze the object, or make a replay throw.
 */
#include <gtest/gtest.h>

#include <thread>

#include "mr_test_support.h"
#include "qorltools/runtime/xexception.h"

using namespace mrtest;

namespace {

// The two-atom object of the format.
Header Example(Bytes& data) {
  // Callers write o.Load(Example(data), data). That works whatever the order of argument
  // evaluation, because Load takes data by reference and reads it after this assignment has run.
  data = kExample;
  return ExampleHeader();
}

// One key-frame atom per group, each adding the given number of points.
Header Groups(Bytes& data, std::initializer_list<unsigned> groups) {
  RecordWriter w;
  Header h;
  unsigned total = 0;
  // Each group takes 3 bytes for its atom start and 13 for each point, so {100, 50, 50} gives 1303
  // + 653 + 653 = 2609 bytes and the levels 100, 150 and 200.
  for (unsigned n : groups) {
    w.Atom(0, true);
    // Numbering continues from total, so the x of a point equals its index; a test can check
    // points[199][0] against 199.
    w.Points(n, total);
    total += n;
    ++h.atoms;
  }
  data = w.bytes;
  h.size = data.size();
  h.keyFrames = h.atoms;
  // The first group is the lowest level, so the list must not be empty.
  h.lowPoints = *groups.begin();
  h.points = total;
  return h;
}

}  // namespace

TEST(MRBaseObject, ExampleReplaysToEachKeyFrameLevel) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Example(data), data));
  ASSERT_EQ(data.size(), 91u);
  EXPECT_EQ(o.SetObjectRatio(0, 3, MRRATIO_AT_MOST), 3);
  EXPECT_EQ(o.Faces(), 1);
  EXPECT_EQ(o.faces[0], (VectorObject::Tri{0, 1, 2}));
  // AdjustGeometry is expected at the full level alone: the count is still 0 here and becomes 1
  // once 4 points are reached.
  EXPECT_EQ(o.adjusts, 0);
  EXPECT_EQ(o.SetObjectRatio(0, 4, MRRATIO_AT_MOST), 4);
  EXPECT_EQ(o.Faces(), 2);
  // Atom 1 stores 0x63 = 0x03 + 3 * 32, a corner change with corner value 3, so the third entry of
  // face 0 goes from 2 to the new point 3.
  EXPECT_EQ(o.faces[0], (VectorObject::Tri{0, 1, 3}));
  EXPECT_EQ(o.faces[1], (VectorObject::Tri{0, 3, 2}));
  EXPECT_EQ(o.points[0][0], -1.0f);
  EXPECT_EQ(o.points[3][0], 0.5f);
  EXPECT_EQ(o.adjusts, 1);
  EXPECT_FALSE(o.lastRebuild);
  // Every PrepareChanges must be paired with a ReleaseChanges, also after several replays.
  EXPECT_EQ(o.prepares, o.releases);
  // Ratios outside 0..1 act as 0 and 1; shrinking rebuilds.
  EXPECT_EQ(o.SetObjectRatio(-3, 0, MRRATIO_RATIO), 3);
  EXPECT_TRUE(o.lastRebuild);
  EXPECT_EQ(o.faces[0], (VectorObject::Tri{0, 1, 2}));
  // Atom 1 had moved point 0 to x = -1. The original 0 returns because the rebuild replays atom 0
  // and stops there.
  EXPECT_EQ(o.points[0][0], 0.0f);
  EXPECT_EQ(o.GetPreviousRatio(), 0.0);
  EXPECT_EQ(o.SetObjectRatio(7, 0, MRRATIO_RATIO), 4);
  EXPECT_EQ(o.GetPreviousRatio(), 1.0);
  EXPECT_DOUBLE_EQ(o.GetCurrentRatio(), 1.0);
}

TEST(MRBaseObject, ShrinkingStepsDownToTheKeyFrameLevelAtOrAboveTheTarget) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Groups(data, {100, 50, 50}), data));
  // The steps depend on their order: each smaller target is asked for from the full level of 200.
  // From there both 180 and 120 land on 150, so the result may lie on either side of the target,
  // while 99 gives the lowest level, 100.
  struct Step {
    int target, expect;
  } steps[] = {{200, 200}, {180, 150}, {200, 200}, {120, 150}, {200, 200}, {250, 200}, {99, 100}};
  for (const Step& s : steps) EXPECT_EQ(o.SetObjectRatio(0, s.target, MRRATIO_AT_MOST), s.expect) << s.target;
  // At the full level a target of 200 or more changes nothing.
  EXPECT_EQ(o.SetObjectRatio(0, 200, MRRATIO_AT_MOST), 200);
  // An unchanged prepare count shows that no replay was started, which the returned 200 alone
  // would not tell.
  const int prepares = o.prepares;
  EXPECT_EQ(o.SetObjectRatio(0, 200, MRRATIO_AT_MOST), 200);
  EXPECT_EQ(o.SetObjectRatio(0, 300, MRRATIO_AT_MOST), 200);
  EXPECT_EQ(o.prepares, prepares);
  EXPECT_EQ(o.points[199][0], 199.0f);
}

TEST(MRBaseObject, DetailLimitStepsBackBelowTheGroupThatCrossesIt) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Groups(data, {100, 50, 50}), data));
  // The level after 150 is 200, which passes 160, so the replay ends at 150. As 150 is still under
  // the limit, the limit does not count as reached.
  o.SetDetailLimit(160);
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 150);
  EXPECT_FALSE(o.IsLimitReached());
  // A group ending at the limit is kept, and growing stops there.
  VectorObject at;
  ASSERT_TRUE(at.Load(Groups(data, {100, 50, 50}), data));
  at.SetDetailLimit(150);
  EXPECT_EQ(at.SetObjectRatio(1, 0, MRRATIO_RATIO), 150);
  EXPECT_TRUE(at.IsLimitReached());
  EXPECT_EQ(at.SetObjectRatio(0, 200, 0), 150);
  // A limit of 0 means no limit, so the last group can be replayed again.
  at.SetDetailLimit(0);
  EXPECT_FALSE(at.IsLimitReached());
  EXPECT_EQ(at.SetObjectRatio(1, 0, MRRATIO_RATIO), 200);
}

TEST(MRBaseObject, DetailLimitCutsTheArrivingStream) {
  // With 400 the total of 1200 passes the limit of 1000 and the second atom is cut off; with 200
  // the total is exactly 1000 and both atoms stay.
  for (unsigned second : {400u, 200u}) {
    Bytes data;
    const Header h = Groups(data, {800, second});
    RecordingReader* reader = new RecordingReader;
    {
      // The inner block ends the object's life before the reader's calls are checked a second
      // time, as its destruction makes a call of its own.
      VectorObject o;
      o.SetMRID(reader, 1);
      o.SetDetailLimit(1000);
      const Bytes hb = h.Build();
      ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
      // The first group and the start record of the second.
      const size_t first = 3 + 800 * 13 + 3;
      ASSERT_TRUE(o.AddMRData(data.data(), first));
      EXPECT_FALSE(o.IsLimitReached());
      EXPECT_TRUE(o.HasNewDataAvailable());
      ASSERT_TRUE(o.AddMRData(data.data() + first, data.size() - first));
      EXPECT_TRUE(o.IsLimitReached());
      ASSERT_EQ(reader->calls.size(), 1u);
      EXPECT_EQ(reader->calls[0].object, &o);
      EXPECT_FALSE(reader->calls[0].remove);
      const unsigned kept = second == 400 ? 1 : 2;
      EXPECT_EQ(o.GetContractions()->GetAvailableAtomNbr(), kept) << second;
      // Cutting the stream also completes it, even when the declared second group was dropped.
      EXPECT_TRUE(o.GetContractions()->IsDataComplete());
      // Further data is ignored.
      EXPECT_TRUE(o.AddMRData(data.data(), 1));
      // Following the download, the groups that arrived with the piece
      // that reached the limit are shown too.
      o.SetAutoUpdate(true);
      EXPECT_TRUE(o.Update());
      EXPECT_EQ(o.Points(), second == 400 ? 800 : 1000);
      EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), second == 400 ? 800 : 1000);
    }
    // The second call, with remove set, comes from the object going out of scope. The reader has
    // to outlive the object for this to be recorded.
    ASSERT_EQ(reader->calls.size(), 2u);
    EXPECT_TRUE(reader->calls[1].remove);
    DeleteMe(reader);
  }
}

TEST(MRBaseObject, PartialStreamReplaysToTheLastCompleteKeyFrame) {
  Bytes data;
  Header h = Groups(data, {100, 400, 400});
  VectorObject o;
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  // The groups end at bytes 1303, 6506 and 11709, so 6000 bytes hold one whole group and 10500
  // hold two.
  ASSERT_TRUE(o.AddMRData(data.data(), 6000));  // inside the second group
  EXPECT_FALSE(o.IsComplete());
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 100);
  // The piece is larger than 4096 bytes on purpose: a smaller one that does not complete the data
  // may stay unindexed, and the level would remain 100.
  ASSERT_TRUE(o.AddMRData(data.data() + 6000, 4500));  // inside the third
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 500);
  EXPECT_EQ(o.adjusts, 0);
  ASSERT_TRUE(o.AddMRData(data.data() + 10500, data.size() - 10500));
  EXPECT_TRUE(o.IsComplete());
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 900);
  EXPECT_EQ(o.adjusts, 1);
  // The amount is the offset at which the last replayed atom starts, 1303 + 5203 = 6506, not the
  // end of the data.
  EXPECT_EQ(o.GetDataAmount(), o.GetContractions()->GetAtomOffset(2));
}

TEST(MRBaseObject, UpdateFollowsArrivingDataToTheMagicTarget) {
  Bytes data;
  Header h = Groups(data, {100, 400, 400});
  h.magic = 500;
  VectorObject o;
  o.SetAutoUpdate(true);
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  EXPECT_FALSE(o.NeedUpdate());
  ASSERT_TRUE(o.AddMRData(data.data(), 6000));
  EXPECT_TRUE(o.NeedUpdate());
  EXPECT_TRUE(o.Update());
  EXPECT_EQ(o.GetMagicTarget(), 500u);
  EXPECT_EQ(o.Points(), 100);
  EXPECT_FALSE(o.HasNewDataAvailable());
  // The first Update used up the new data, so a second one without another piece has nothing to
  // do.
  EXPECT_FALSE(o.Update());
  ASSERT_TRUE(o.AddMRData(data.data() + 6000, data.size() - 6000));
  EXPECT_TRUE(o.Update());
  // All 900 points have arrived, but following stops at the magic target of 500, and reaching it
  // clears the auto-update flag.
  EXPECT_EQ(o.Points(), 500);
  EXPECT_FALSE(o.IsMultiResFlagSet(MROBJECT_AUTO_UPDATE));
  // The ratio is measured between the lowest and the full level: (500 - 100) / (900 - 100) = 0.5.
  EXPECT_DOUBLE_EQ(o.GetMagicRatio(), 0.5);
}

TEST(MRBaseObject, LockedRatioLeavesTheLevel) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Example(data), data));
  EXPECT_EQ(o.SetObjectRatio(0, 0, MRRATIO_RATIO), 3);
  o.LockRatio(true);
  // A locked object returns its current face count unless MRRATIO_POINTS is given, whereas the
  // unlocked call above returned points. The 1 is therefore a face count, not a level.
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 1);  // faces
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO | MRRATIO_POINTS), 3);
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO | MRRATIO_IGNORE_LOCK), 4);
}

TEST(MRBaseObject, FreezeKeepsTheCurrentLevelOnly) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Example(data), data));
  o.SetObjectRatio(0, 0, MRRATIO_RATIO);
  o.FreezeObject();
  EXPECT_EQ(o.GetContractions(), nullptr);
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 0);
  int f, p;
  o.GetMinSize(f, p);
  // One face and three points are packed into a single number, 1 * 10 + 3 = 13, so one comparison
  // covers both.
  EXPECT_EQ(f * 10 + p, 13);
  o.GetMaxSize(f, p);
  EXPECT_EQ(f * 10 + p, 13);
  o.GetCurrentSize(f, p);
  EXPECT_EQ(f * 10 + p, 13);
  // After freezing, the minimum and maximum sizes are the same, and an empty range gives the ratio
  // 1.
  EXPECT_EQ(o.GetCurrentRatio(), 1.0);
}

TEST(MRBaseObject, HeaderAndData) {
  Bytes data;
  Header h = Example(data);
  VectorObject o;
  EXPECT_FALSE(o.AddMRData(data.data(), data.size()));  // no stream
  EXPECT_FALSE(o.SetMRHeader(nullptr, 0));
  h.materials = 2;
  h.mats = {5};  // one id for two slots: the identity
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  unsigned n = 0;
  const unsigned* ids = o.GetMaterials(n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(ids[1], 1u);
  // The id list {5} is too short for two slots and is dropped as a whole, so the ids are 0 and 1
  // and 5 is unknown.
  EXPECT_TRUE(o.HasMaterial(1));
  EXPECT_FALSE(o.HasMaterial(5));
  EXPECT_FALSE(o.AddMRData(data.data(), 0));
  EXPECT_TRUE(o.AddMRData(data.data(), data.size()));
  EXPECT_TRUE(o.IsComplete());
  EXPECT_FALSE(o.PerVertex());
  EXPECT_EQ(o.GetRemovablePtNbr(), 1);
  EXPECT_EQ(o.GetRemovableFaceNbr(), 1);
}

TEST(MRBaseObject, Settings) {
  VectorObject o;
  o.SetProgressiveThreshold(0);
  // The threshold is held within 0.0001 to 1, so 0 is raised and 2 is lowered.
  EXPECT_EQ(o.GetProgressiveThreshold(), 0.0001);
  o.SetProgressiveThreshold(2);
  EXPECT_EQ(o.GetProgressiveThreshold(), 1.0);
  o.SetProgressiveThreshold(0.25);
  EXPECT_EQ(o.GetProgressiveThreshold(), 0.25);
  EXPECT_EQ(o.GetCurrentRatio(), 1.0);  // min and max faces equal
  EXPECT_EQ(o.GetMagicRatio(), 1.0);    // min and max points equal
  EXPECT_EQ(o.GetPreviousRatio(), 1.0);
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 0);  // no stream
}

TEST(MRBaseObject, SortByMaterialsSkipsEmptySlots) {
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  // A material record applies to the faces after it, so faces 0 and 2 get slot 2 (id 9) and face 1
  // gets slot 0 (id 7). Slot 1 (id 8) stays empty.
  w.Material(2);
  w.Face(0, 1, 2);
  w.Material(0);
  w.Face(0, 2, 1);
  w.Material(2);
  w.Face(1, 2, 0);
  Header h;
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 1;
  h.points = h.lowPoints = 3;
  h.faces = h.lowFaces = 3;
  h.materials = 3;
  h.mats = {7, 8, 9};
  VectorObject o;
  ASSERT_TRUE(o.Load(h, w.bytes));
  CMatSortHelper helper;
  EXPECT_EQ(o.SortByMaterials(helper), 0);  // not prepared yet
  ASSERT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 3);
  ASSERT_EQ(o.SortByMaterials(helper), 3);
  EXPECT_EQ(helper.GetMaterialNbr(), 3u);
  unsigned id = 0, count = 0;
  const unsigned* faces = helper.GetSortIndex(0, id, count);
  ASSERT_NE(faces, nullptr);
  EXPECT_EQ(id, 7u);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(faces[0], 1u);
  faces = helper.GetSortIndex(1, id, count);
  EXPECT_EQ(id, 9u);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(faces[0], 0u);
  EXPECT_EQ(faces[1], 2u);
  // Groups in use are packed to the front, so index 1 already held slot 2. Index 2 is still valid
  // but empty, and index 3 is past the three slots and yields null.
  helper.GetSortIndex(2, id, count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(helper.GetSortIndex(3, id, count), nullptr);
  // A copy has arrays of its own.
  CMatSortHelper copy = helper;
  EXPECT_NE(copy.GetSortIndex(0, id, count), helper.GetSortIndex(0, id, count));
}

TEST(MRBaseObject, UVRecordsReachTheirChannel) {
  RecordWriter w;
  w.channel = true;
  w.u = 3;
  // UVPoint writes as many floats as its list holds, so each list needs three values to match
  // MRFORM_UVW; otherwise the records after it would be read at wrong offsets.
  w.Atom(0, true);
  w.Points(3);
  w.UVPoint({0, 0, 0}, 1);
  w.UVPoint({1, 0, 0}, 1);
  w.UVPoint({5, 5, 5}, 0);
  w.Face(0, 1, 2);
  w.UVFace(0, 0, 0, 0);
  w.UVFace(0, 1, 1, 1, true);
  w.Atom(1, true);
  w.Point(7, 7, 7);
  w.UVPoint({0, 1, 0}, 1);
  w.MoveUVPoint({2, 2, 2}, 0, 0);
  w.ChangeFace(0, 0);
  // The record carries UV point 2, corner 3 and channel 1. It turns (0, 1, 1) into (0, 1, 2),
  // where UV point 2 is the one this atom added, since UV points are numbered separately in each
  // channel.
  w.ChangeUVFace(2, 3, 1);
  Header h;
  h.form = 1 | MRFORM_UVW;
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 2;
  h.points = 4;
  h.lowPoints = 3;
  h.faces = h.lowFaces = 1;
  h.uv = {{1, 1}, {1, 3}};
  VectorObject o;
  ASSERT_TRUE(o.Load(h, w.bytes));
  ASSERT_FALSE(o.GetContractions()->IsDamaged());
  EXPECT_EQ(o.SetObjectRatio(0, 3, MRRATIO_AT_MOST), 3);
  EXPECT_EQ(o.uvFaces[1][0], (VectorObject::Tri{0, 1, 1}));
  EXPECT_TRUE(o.uvFlags[1][0]);
  EXPECT_FALSE(o.uvFlags[0][0]);
  o.SetObjectRatio(1, 0, MRRATIO_RATIO | MRRATIO_IGNORE_LOCK);
  EXPECT_EQ(o.uvFaces[1][0], (VectorObject::Tri{0, 1, 2}));
  EXPECT_EQ(o.uvPoints[0][0][2], 2.0f);
  EXPECT_EQ(o.uvPoints[1][2][1], 1.0f);
}

TEST(MRBaseObject, PerVertexFacesSetTheUVFacesToo) {
  RecordWriter w;
  w.Atom(0, true);
  // Per-vertex UV points are numbered as the points.
  w.Points(3);
  w.UVPoint({0, 0});
  w.UVPoint({1, 0});
  w.UVPoint({0, 1});
  w.Face(0, 1, 2);
  w.Atom(0, true);
  w.Point(9, 9, 9);
  w.UVPoint({1, 1});
  // No UV face record is written. Corner value 2 puts the new point 3 in the second entry, and (0,
  // 1, 2) becomes (0, 3, 2) in both the face and its UV face.
  w.ChangeFace(0, 2);
  Header h;
  h.form = 1 | MRFORM_PER_VERTEX;
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 2;
  h.points = 4;
  h.lowPoints = 3;
  h.faces = h.lowFaces = 1;
  // One UV face is declared although none is stored, because the faces supply it.
  h.uv = {{1, 4}};
  VectorObject o;
  ASSERT_TRUE(o.Load(h, w.bytes));
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
  EXPECT_TRUE(o.PerVertex());
  EXPECT_EQ(o.faces[0], (VectorObject::Tri{0, 3, 2}));
  EXPECT_EQ(o.uvFaces[0][0], (VectorObject::Tri{0, 3, 2}));
}

TEST(MRBaseObject, ACopyHoldsItsOwnReferences) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Example(data), data));
  o.SetObjectRatio(1, 0, MRRATIO_RATIO);
  {
    VectorObject copy(o);
    // The copy shares the stream and adds one reference, which its destruction at the end of the
    // block gives back.
    EXPECT_EQ(copy.GetContractions(), o.GetContractions());
    EXPECT_EQ(o.GetContractions()->GetRefCount(), 2);
    EXPECT_EQ(copy.Points(), 4);
  }
  EXPECT_EQ(o.GetContractions()->GetRefCount(), 1);
}

namespace {

// Refuses the point with index failAt while fail is set.
class FailingObject : public VectorObject {
 public:
  // Point 3 is the one atom 1 adds, so the exception comes after atom 0 has already been replayed.
  unsigned failAt = 3;
  bool fail = true;
  float* AddPoint(unsigned p) override {
    if (fail && p == failAt) XThrowException<CXInvalidArgException>();
    return VectorObject::AddPoint(p);
  }
  bool InChanges() const { return IsInChanges(); }
};

}  // namespace

TEST(MRBaseObject, AFailedReplayLeavesNothingHeld) {
  Bytes data;
  FailingObject o;
  ASSERT_TRUE(o.Load(Example(data), data));
  EXPECT_TRUE(Throws([&] { o.SetObjectRatio(1, 0, MRRATIO_RATIO); }));
  EXPECT_FALSE(o.InChanges());
  // Equal counts show that ReleaseChanges also ran on the way out through the exception.
  EXPECT_EQ(o.prepares, o.releases);
  // The stream's lock is free: another thread takes it.
  std::thread other([&] { CMRContractionsLock lock(o.GetContractions()); });
  // If the failed replay still held the lock, the thread could not finish and this join would not
  // return.
  other.join();
  // The next replay starts again from an empty geometry.
  o.fail = false;
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
  EXPECT_EQ(o.faces[0], (VectorObject::Tri{0, 1, 3}));
}

TEST(MRBaseObject, APlainPointCountOnlyGrowsWhileAnAtMostCountAlsoShrinks) {
  Bytes data;
  VectorObject o;
  ASSERT_TRUE(o.Load(Groups(data, {100, 50, 50}), data));
  ASSERT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 200);
  // Without a mode bit the count is a level to grow to: nothing to undo.
  EXPECT_EQ(o.SetObjectRatio(0, 120, 0), 200);
  // Asked as a count at most, the same level is reached from below.
  EXPECT_EQ(o.SetObjectRatio(0, 120, MRRATIO_AT_MOST), 150);
}
