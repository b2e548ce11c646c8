#include <gtest/gtest.h>

#include "mr_test_support.h"
#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_contractions_creator.h"
#include "tessarincore/multiresolution/mr_object.h"

using namespace mrtest;

namespace {

struct Creator {
  CMRContractionsCreator* c = new CMRContractionsCreator;
  ~Creator() { DeleteMe(c); }
  CMRContractionsCreator* operator->() { return c; }
  Bytes Data() {
    size_t n = 0;
    const unsigned char* p = c->GetData(n);
    return Bytes(p, p + n);
  }
  // Begins with rec, appends the records of a split stream and finishes it
  // with the stream's full counts.
  void Build(const MRCreationRecord& rec, const SplitStream& s) {
    MRContractionsCounts* counts = c->Begin(rec);
    RecordWriter w;
    w.bytes = s.data;
    Put(w);
    counts->fullPoints = s.header.points;
    counts->fullFaces = s.header.faces;
    for (unsigned i = 0; i < counts->uvChannels; ++i) counts->uvInfo[i] = s.header.uv[i];
    c->Finish(*counts, MRRemapRecord());
  }
  // The stream's header and data into a decoded object at its full level.
  void DecodeInto(CMRObject& o) {
    size_t size = 0;
    void* header = c->SaveHeader(size);
    ASSERT_TRUE(o.SetMRHeader(header, size));
    CMRContractionsCreator::FreeHeader(header);
    const Bytes got = Data();
    ASSERT_TRUE(o.AddMRData(got.data(), got.size()));
    ASSERT_FALSE(o.GetContractions()->IsDamaged());
    o.SetObjectRatio(1, 0, MRRATIO_RATIO);
  }
  // Appends a record and fills it from the bytes a RecordWriter made.
  void Put(const RecordWriter& w) {
    for (size_t o = 0; o < w.bytes.size();) {
      unsigned char* r = c->AppendRecord(MRRecordType(w.bytes[o]));
      ASSERT_NE(r, nullptr);
      const unsigned size = c->GetRecordSize(r);
      std::memcpy(r, &w.bytes[o], size);
      o += size;
    }
  }
};

// Loads a stream into a decoded object at its full level.
void Decode(CMRObject& o, const Header& h, const Bytes& data) {
  const Bytes hb = h.Build();
  ASSERT_TRUE(o.SetMRHeader(hb.data(), hb.size()));
  ASSERT_TRUE(o.AddMRData(data.data(), data.size()));
  ASSERT_FALSE(o.GetContractions()->IsDamaged());
  o.SetObjectRatio(1, 0, MRRATIO_RATIO);
}


MRCreationRecord Record(uint32_t points, uint32_t faces) {
  MRCreationRecord r;
  r.fullPoints = points;
  r.fullFaces = faces;
  r.lowestPoints = 3;
  r.lowestFaces = 1;
  r.materialCount = 1;
  return r;
}

// The record with the channel table of count UV channels.
MRCreationRecord WithUVChannels(MRCreationRecord r, MRChannelInfo* uv, unsigned int count) {
  r.uvChannels = count;
  r.uvInfo = uv;
  return r;
}

}  // namespace

TEST(MRContractionsCreator, BuildsTheExampleByteForByteWithItsHeader) {
  Creator c;
  MRContractionsCounts* counts = c->Begin(Record(4, 2));
  EXPECT_EQ(counts->fullPoints, 0u);
  EXPECT_EQ(c->GetFormat() & MRFORM_WIDTH_MASK, 1u);
  unsigned char* r = c->AppendAtom();
  r[0] |= MRTRACK_KEY_FRAME;
  c->AppendSetMaterial();
  const float xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (const auto& p : xyz) std::memcpy(c->AppendAddPoint() + 1, p, 12);
  r = c->AppendAddFace();
  r[3] = 1;
  r[5] = 2;
  c->AppendAtom()[0] |= MRTRACK_KEY_FRAME;
  const float split[3] = {0.5f, 0.5f, 0}, moved[3] = {-1, 0, 0};
  std::memcpy(c->AppendAddPoint() + 1, split, 12);
  std::memcpy(c->AppendMovePoint() + 1, moved, 12);
  c->AppendChangeFaceIndex()[0] |= 3 << 5;
  r = c->AppendAddFace();
  r[3] = 3;
  r[5] = 2;
  counts->fullPoints = 4;
  counts->fullFaces = 2;
  EXPECT_EQ(c->Finish(*counts, MRRemapRecord()), 2u);
  EXPECT_EQ(c.Data(), kExample);
  EXPECT_EQ(c->GetDeclaredAtomNbr(), 2u);
  EXPECT_EQ(c->GetDeclaredKeyFrameNbr(), 2u);

  size_t size = 0;
  void* header = c->SaveHeader(size);
  ASSERT_NE(header, nullptr);
  CCustomData bag;
  ASSERT_TRUE(CCustomData::SerializeFromData(bag, header, size));
  // The keys in the stored order; MGTG and the channel arrays are absent.
  const unsigned int keys[] = {mrkey::SIZE, mrkey::ATOM, mrkey::KEYF, mrkey::FORM, mrkey::LWPT, mrkey::LWFA, mrkey::PNTS,
                               mrkey::FACE, mrkey::MTCT, mrkey::CHUV, mrkey::CHVC, mrkey::CHNR};
  ASSERT_EQ(bag.GetIDCount(), std::size(keys));
  for (unsigned i = 0; i < std::size(keys); ++i) {
    unsigned type = 0;
    EXPECT_EQ(bag.GetIDByIndex(i, type), keys[i]) << i;
  }
  unsigned long long dataSize = 0;
  bag.GetSizet(mrkey::SIZE, dataSize);
  EXPECT_EQ(dataSize, 91u);
  unsigned form = 0;
  bag.GetUInt(mrkey::FORM, form);
  EXPECT_EQ(form, 1u);  // bit 31 is never written
  CMRObject o;
  ASSERT_TRUE(o.SetMRHeader(header, size));
  CMRContractionsCreator::FreeHeader(header);
  ASSERT_TRUE(o.AddMRData(kExample.data(), kExample.size()));
  EXPECT_EQ(o.SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
}

TEST(MRContractionsCreator, FinishNarrowsTheIndicesAndKeepsChannelBytesAfterThem) {
  // Written with 3-byte indices for an estimate of 70000 points...
  RecordWriter w3, w2;
  w3.q = 3;
  for (RecordWriter* w : {&w3, &w2}) {
    w->channel = true;
    w->Atom(2, true);
    w->Points(3);
    w->UVPoint({0, 0}, 1);
    w->UVPoint({1, 0}, 1);
    w->UVPoint({0, 1}, 0);
    w->Face(0, 1, 2);
    w->UVFace(0, 0, 0, 0);
    w->UVFace(0, 1, 1, 1, true);
    w->Atom(1, true);
    w->Point(5, 5, 5);
    w->UVPoint({3, 3}, 1);
    w->MoveUVPoint({2, 2}, 0, 0);
    w->ChangeFace(0, 3);
    w->ChangeUVFace(2, 2, 1);
    w->Reference(3);
  }
  MRChannelInfo uv[2] = {{70000, 70000}, {70000, 70000}};
  Creator c;
  MRContractionsCounts* counts = c->Begin(WithUVChannels(Record(70000, 70000), uv, 2));
  EXPECT_EQ(c->GetFormat() & MRFORM_WIDTH_MASK, 2u);
  EXPECT_EQ(uv[0].faceCount, 70000u);  // the producer's table is left alone
  c.Put(w3);
  // ... and finished with counts under 65536.
  counts->fullPoints = 4;
  counts->fullFaces = 1;
  counts->uvInfo[0] = {1, 1};
  counts->uvInfo[1] = {1, 3};
  c->Finish(*counts, MRRemapRecord());
  EXPECT_EQ(c->GetFormat() & MRFORM_WIDTH_MASK, 1u);
  EXPECT_EQ(c.Data(), w2.bytes);
  EXPECT_FALSE(c->IsDamaged());
  EXPECT_EQ(c->GetAvailableAtomNbr(), 2u);
}

TEST(MRContractionsCreator, RemapBringsIndicesIntoReplayOrder) {
  RecordWriter w;
  w.Atom(12, true);
  w.Point(0, 0, 0);
  w.Point(1, 0, 0);
  w.Point(2, 0, 0);
  w.Face(10, 11, 12);
  w.Reference(11);
  w.ChangeFace(7, 0);
  Creator c;
  MRContractionsCounts* counts = c->Begin(Record(3, 1));
  c.Put(w);
  counts->fullPoints = 3;
  counts->fullFaces = 1;
  MRRemapRecord remaps;
  for (int i = 0; i < 13; ++i) remaps.points.Add(i >= 10 ? i - 10 : -1);
  for (int i = 0; i < 8; ++i) remaps.faces.Add(i == 7 ? 0 : -1);
  c->Finish(*counts, remaps);
  RecordWriter want;
  want.Atom(2, true);
  want.Point(0, 0, 0);
  want.Point(1, 0, 0);
  want.Point(2, 0, 0);
  want.Face(0, 1, 2);
  want.Reference(1);
  want.ChangeFace(0, 0);
  EXPECT_EQ(c.Data(), want.bytes);
  // An index outside its map throws.
  EXPECT_TRUE(Throws([&] { c->RemapIndices(remaps); }));
}

// Each UV channel's indices go through that channel's remap; flagged UV
// faces keep theirs.
TEST(MRContractionsCreator, UVIndicesFollowTheirChannelsRemap) {
  // The stream with the UV indices of channel 0's face and of channel 1's
  // change of UV face index.
  auto stream = [](uint32_t a, uint32_t b, uint32_t c, uint32_t changed) {
    RecordWriter r;
    r.channel = true;
    r.Atom(2, true);
    r.Points(3);
    r.Face(0, 1, 2);
    r.UVFace(a, b, c, 0);
    r.UVFace(0, 1, 2, 1, true);
    r.ChangeUVFace(changed, 1, 1);
    return r;
  };
  MRChannelInfo uv[2] = {{1, 3}, {1, 6}};
  Creator c;
  MRContractionsCounts* counts = c->Begin(WithUVChannels(Record(3, 1), uv, 2));
  c.Put(stream(0, 1, 2, 5));
  counts->fullPoints = 3;
  counts->fullFaces = 1;
  counts->uvInfo[0] = uv[0];
  counts->uvInfo[1] = uv[1];
  CXArray<int> channels[2];
  for (int i = 0; i < 3; ++i) channels[0].Add(2 - i);
  for (int i = 0; i < 6; ++i) channels[1].Add(i == 5 ? 4 : i);
  MRRemapRecord remaps;
  remaps.uv = channels;
  c->Finish(*counts, remaps);
  EXPECT_EQ(c.Data(), stream(2, 1, 0, 4).bytes);
}

TEST(MRContractionsCreator, RedundantMovesDisappear) {
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  w.Face(0, 1, 2);
  w.Atom(1, true);
  w.Move(1, 0, 0);  // point 1 is at (1, 0, 0) already
  w.Move(1, 0, 5);  // only z changes: stays
  w.Point(9, 9, 9);
  Creator c;
  MRContractionsCounts* counts = c->Begin(Record(4, 1));
  c.Put(w);
  counts->fullPoints = 4;
  counts->fullFaces = 1;
  c->Finish(*counts, MRRemapRecord());
  c->RemoveRedundantMoves(true);
  RecordWriter want;
  want.Atom(0, true);
  want.Points(3);
  want.Face(0, 1, 2);
  want.Atom(1, true);
  want.Move(1, 0, 5);
  want.Point(9, 9, 9);
  EXPECT_EQ(c->GetDataSize(), want.bytes.size());
  EXPECT_EQ(std::memcmp(c->GetBuffer(), want.bytes.data(), want.bytes.size()), 0);
}

TEST(MRContractionsCreator, CompactWritesEachElementOnceWithinAGroup) {
  // Compact(true) with 12 atoms: T = 1, atoms merge until one record is
  // superseded. Within the group point 3 is written once at its last
  // position and face 1 with its redirected corner; the moves and the
  // change record disappear.
  RecordWriter g;
  g.Atom(0, true);
  g.Points(3);
  g.Face(0, 1, 2);
  g.Atom(0, false);
  g.Point(5, 5, 5);   // point 3
  g.Face(0, 3, 2);    // face 1
  g.Atom(3, false);
  g.Move(6, 6, 6);    // point 3 moved: the add takes it
  g.Atom(3, false);
  g.Move(7, 7, 7);    // and again: superseded -> the group closes after this atom
  g.Point(1, 2, 3);   // point 4
  g.ChangeFace(1, 3); // corner 2 of face 1 := 4: the add takes it
  for (int i = 0; i < 8; ++i) g.Atom(0, i == 7);
  Creator c;
  MRContractionsCounts* counts = c->Begin(Record(5, 2));
  c.Put(g);
  counts->fullPoints = 5;
  counts->fullFaces = 2;
  c->Finish(*counts, MRRemapRecord());
  ASSERT_EQ(c->GetDeclaredAtomNbr(), 12u);
  CMRObject before;
  Header hb;
  hb.size = g.bytes.size();
  hb.atoms = 12;
  hb.keyFrames = 2;
  hb.points = 5;
  hb.lowPoints = 3;
  hb.faces = 2;
  hb.lowFaces = 1;
  Decode(before, hb, g.bytes);
  c->Compact(true);
  RecordWriter want;
  // Atoms 0 to 3 form one group: it closes after the second move of point 3.
  want.Atom(0, false);
  want.Points(3);
  want.Face(0, 1, 2);
  want.Atom(0, false);
  want.Point(7, 7, 7);
  want.Face(0, 3, 4);
  want.Atom(3, false);
  want.Atom(3, true);
  want.Point(1, 2, 3);
  for (int i = 0; i < 8; ++i) want.Atom(0, i == 7);
  const Bytes got = c.Data();
  EXPECT_EQ(got, want.bytes);
  CMRObject after;
  hb.size = got.size();
  hb.keyFrames = c->GetDeclaredKeyFrameNbr();
  Decode(after, hb, got);
  ASSERT_EQ(after.GetPoints().GetSize(), before.GetPoints().GetSize());
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(after.GetPoints()[i].x, before.GetPoints()[i].x) << i;
  for (unsigned f = 0; f < 2; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(after.GetFaces()[f].v[k], before.GetFaces()[f].v[k]);
}

TEST(MRContractionsCreator, CompactWithoutSupersededRecordsChangesNothing) {
  const SplitStream s = MakeSplits(50, 5);
  Creator c;
  c.Build(Record(s.header.points, s.header.faces), s);
  c->Compact(false);
  EXPECT_EQ(c.Data(), s.data);
}

TEST(MRContractionsCreator, CompactedStreamReplaysToTheSameGeometry) {
  const SplitStream s = MakeSplits(2000, 1);
  CMRObject before;
  Decode(before, s.header, s.data);
  Creator c;
  c.Build(Record(s.header.points, s.header.faces), s);
  c->Compact(true);
  EXPECT_LT(c->GetDeclaredKeyFrameNbr(), 2001u);
  EXPECT_LT(c->GetDataSize(), s.data.size());
  CMRObject after;
  c.DecodeInto(after);
  ASSERT_EQ(after.GetPoints().GetSize(), before.GetPoints().GetSize());
  ASSERT_EQ(after.GetFaces().GetSize(), before.GetFaces().GetSize());
  EXPECT_EQ(std::memcmp(after.GetPoints().GetData(), before.GetPoints().GetData(), sizeof(MRPoint) * before.GetPoints().GetSize()), 0);
  for (unsigned f = 0; f < before.GetFaces().GetSize(); ++f)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(after.GetFaces()[f].v[k], before.GetFaces()[f].v[k]) << f;
}

namespace {

// Point splits with one UV channel of its own numbering: each atom adds a
// point and a UV point, moves the split point and an older UV point,
// redirects a face corner and a UV face corner, and adds a face with its UV
// face. Repeated moves of the same elements give Compact work to do.
SplitStream UVSplits(unsigned atoms) {
  SplitStream s;
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  w.UVPoint({0, 0});
  w.UVPoint({1, 0});
  w.UVPoint({0, 1});
  w.Face(0, 1, 2);
  w.UVFace(0, 1, 2);
  unsigned points = 3, faces = 1, uvs = 3;
  for (unsigned i = 1; i <= atoms; ++i) {
    const unsigned p = (i * 7u) % points;
    w.Atom(p, i % 8 == 0 || i == atoms);
    w.Point(float(i), 0, 0);
    w.UVPoint({float(i), 1});
    w.Move(float(i), float(p), 2);
    w.MoveUVPoint({float(i), 2}, (i * 5u) % uvs);
    w.ChangeFace((i * 3u) % faces, 1 + i % 3);
    w.ChangeUVFace(uvs, 1 + (i + 1) % 3);
    w.Face(p, points, (i * 11u) % points);
    w.UVFace(uvs, (i * 13u) % uvs, 0, 0, i % 4 == 0);
    ++points;
    ++faces;
    ++uvs;
  }
  s.data = std::move(w.bytes);
  s.header.size = s.data.size();
  s.header.atoms = atoms + 1;
  s.header.keyFrames = 1 + atoms / 8 + (atoms % 8 != 0);
  s.header.lowPoints = 3;
  s.header.lowFaces = 1;
  s.header.points = points;
  s.header.faces = faces;
  s.header.uv = {{faces, uvs}};
  return s;
}

}  // namespace

TEST(MRContractionsCreator, CompactKeepsTheUVGeometry) {
  for (bool group : {false, true}) {
    const SplitStream s = UVSplits(300);
    CMRObject before;
    Decode(before, s.header, s.data);
    MRCreationRecord rec = Record(s.header.points, s.header.faces);
    rec.uvChannels = 1;
    MRChannelInfo uv = s.header.uv[0];
    rec.uvInfo = &uv;
    Creator c;
    c.Build(rec, s);
    c->Compact(group);
    // Alone, no atom supersedes its own records; grouped, many are.
    if (group)
      EXPECT_LT(c->GetDataSize(), s.data.size());
    else
      EXPECT_EQ(c.Data(), s.data);
    CMRObject after;
    c.DecodeInto(after);
    const CMRChannel &b = before.GetUVChannel(0), &a = after.GetUVChannel(0);
    ASSERT_EQ(a.points.GetSize(), b.points.GetSize());
    ASSERT_EQ(a.faces.GetSize(), b.faces.GetSize());
    EXPECT_EQ(std::memcmp(a.points.GetData(), b.points.GetData(), sizeof(MRPoint) * b.points.GetSize()), 0);
    for (unsigned f = 0; f < b.faces.GetSize(); ++f) {
      for (int k = 0; k < 3; ++k) ASSERT_EQ(a.faces[f].v[k], b.faces[f].v[k]) << group << " face " << f;
      ASSERT_EQ(a.faces[f].flags, b.faces[f].flags);
    }
    EXPECT_EQ(std::memcmp(after.GetPoints().GetData(), before.GetPoints().GetData(),
                          sizeof(MRPoint) * before.GetPoints().GetSize()),
              0);
  }
}

TEST(MRContractionsCreator, RedundantUVMovesDisappearAndIndicesAreChecked) {
  RecordWriter w;
  w.u = 3;
  w.Atom(0, true);
  w.Points(3);
  w.UVPoint({1, 2, 3});
  w.Face(0, 1, 2);
  w.MoveUVPoint({1, 2, 3}, 0);  // the same coordinates: removed
  w.MoveUVPoint({1, 2, 4}, 0);  // stays
  MRChannelInfo uv = {1, 1};
  MRCreationRecord rec = Record(3, 1);
  rec.threeCoordinateUVs = true;
  rec.uvChannels = 1;
  rec.uvInfo = &uv;
  Creator c;
  MRContractionsCounts* counts = c->Begin(rec);
  c.Put(w);
  counts->fullPoints = 3;
  counts->fullFaces = 1;
  counts->uvInfo[0] = uv;
  c->Finish(*counts, MRRemapRecord());
  const size_t before = c->GetDataSize();
  c->RemoveRedundantUVMoves(true);
  EXPECT_EQ(c->GetDataSize(), before - 15);
  // A UV point index beyond the channel's count throws.
  Creator bad;
  counts = bad->Begin(rec);
  RecordWriter b;
  b.u = 3;
  b.Atom(0, true);
  b.MoveUVPoint({0, 0, 0}, 5);
  bad.Put(b);
  EXPECT_TRUE(Throws([&] { bad->RemoveRedundantUVMoves(false); }));
}

TEST(MRContractionsCreator, GrowthThatWouldOverflowFailsAndKeepsTheRecords) {
  Creator c;
  c->Begin(Record(3, 1));
  c->AppendAtom();
  EXPECT_FALSE(c->Reserve(SIZE_MAX, false));
  EXPECT_EQ(c->GetDataSize(), 3u);
  EXPECT_NE(c->AppendAddPoint(), nullptr);
  EXPECT_EQ(c->GetDataSize(), 16u);
  EXPECT_EQ(c->AppendRecord(11), nullptr);
  EXPECT_EQ(c->GetDataSize(), 16u);
}

TEST(MRContractionsCreator, GroupsCloseOnceATenthOfTheAtomsIsSuperseded) {
  // 50 atoms: T = 5. Every atom after the first moves point 0 somewhere new,
  // so within a group each move after the first supersedes one.
  RecordWriter w;
  w.Atom(0, true);
  w.Points(3);
  w.Face(0, 1, 2);
  for (unsigned i = 1; i < 50; ++i) {
    w.Atom(0, i == 49);
    w.Move(float(i), 0, 0);
  }
  Creator c;
  MRContractionsCounts* counts = c->Begin(Record(3, 1));
  c.Put(w);
  counts->fullPoints = 3;
  counts->fullFaces = 1;
  c->Finish(*counts, MRRemapRecord());
  c->Compact(true);
  // Groups: atoms 0-6 (the move of atom 6 is the fifth superseding one),
  // then six atoms each, the last group atom 49 alone.
  EXPECT_EQ(c->GetDeclaredAtomNbr(), 50u);
  EXPECT_EQ(c->GetDeclaredKeyFrameNbr(), 9u);
  // The first group adds point 0 itself: the add takes the last move's
  // position and every move goes; each later group keeps its last move.
  EXPECT_EQ(c->GetDataSize(), 50u * 3 + 3 * 13 + 7 + 8 * 13);
  EXPECT_EQ(MRReadFloat(c->GetAtom(0) + 4), 6.0f);
  EXPECT_EQ(c->GetAtom(6)[0], 0x20);
  EXPECT_EQ(c->GetAtom(5)[0], 0x00);
  const unsigned char* a = c->GetAtom(12);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0x20);
  EXPECT_EQ(a[3], MRTRACK_MOVE_POINT);
  EXPECT_EQ(MRReadFloat(a + 4), 12.0f);
}
