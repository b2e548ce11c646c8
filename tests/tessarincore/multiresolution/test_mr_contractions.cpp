#include <gtest/gtest.h>

#include "mr_test_support.h"

using namespace mrtest;

namespace {

// A stream that reads its header and nothing else yet.
struct Stream {
  CMRContractions* s = new CMRContractions;
  ~Stream() { DeleteMe(s); }
  CMRContractions* operator->() { return s; }
  bool Header(const mrtest::Header& h) {
    const Bytes b = h.Build();
    return s->ReadHeader(b.data(), b.size());
  }
  bool Add(const Bytes& b, size_t from, size_t n) { return s->AddData(b.data() + from, n); }
};

// Atoms of one point each (16 bytes with q = 2), every keyEvery-th one a
// key frame and the last always; the last atom is padded with point
// references up to total bytes.
Header PointAtoms(Bytes& out, unsigned atoms, unsigned keyEvery, size_t total = 0) {
  RecordWriter w;
  Header h;
  for (unsigned a = 0; a < atoms; ++a) {
    const bool key = (a + 1) % keyEvery == 0 || a + 1 == atoms;
    w.Atom(0, key);
    w.Point(float(a), 0, 0);
    h.keyFrames += key;
  }
  while (w.bytes.size() + 3 <= total) w.Reference(0);
  out = w.bytes;
  h.size = out.size();
  h.atoms = atoms;
  h.lowPoints = 1;
  h.points = atoms;
  return h;
}

}  // namespace

TEST(MRRecordLayout, SizesFollowWidthCoordinatesAndChannelByte) {
  struct Case {
    int q, u;
    bool c;
    std::array<uint32_t, 11> sizes;
  } cases[] = {
      {2, 2, false, {3, 3, 7, 3, 13, 13, 3, 7, 3, 9, 11}},
      {2, 3, false, {3, 3, 7, 3, 13, 13, 3, 7, 3, 13, 15}},
      {2, 2, true, {3, 3, 7, 3, 13, 13, 3, 8, 4, 10, 12}},
      {3, 2, false, {4, 3, 10, 4, 13, 13, 4, 10, 4, 9, 12}},
      {4, 3, true, {5, 3, 13, 5, 13, 13, 5, 14, 6, 14, 18}},
  };
  for (const Case& c : cases) {
    const MRRecordLayout l(c.q, c.u, c.c);
    for (unsigned t = 0; t < 11; ++t) EXPECT_EQ(l.sizes[t], c.sizes[t]) << "q " << c.q << " u " << c.u << " type " << t;
    for (unsigned t = 11; t < 32; ++t) EXPECT_EQ(l.sizes[t], 0u);
  }
  // The channel byte comes after the indices, and the UV index of a move
  // after the channel byte.
  const MRRecordLayout two(2, 2, true);
  EXPECT_EQ(two.ChannelOffset(MRTRACK_ADD_UV_FACE), 7u);
  EXPECT_EQ(two.ChannelOffset(MRTRACK_CHANGE_UV_FACE_INDEX), 3u);
  EXPECT_EQ(two.ChannelOffset(MRTRACK_ADD_UV_POINT), 9u);
  EXPECT_EQ(two.MoveUVIndexOffset(), 10u);
  EXPECT_EQ(MRRecordLayout(2, 2, false).MoveUVIndexOffset(), 9u);
}

TEST(MRRecordLayout, WidthCodeFromLargestCount) {
  EXPECT_EQ(MRWidthCode(0), 1u);
  EXPECT_EQ(MRWidthCode(65535), 1u);
  EXPECT_EQ(MRWidthCode(65536), 2u);
  EXPECT_EQ(MRWidthCode(16777215), 2u);
  EXPECT_EQ(MRWidthCode(16777216), 3u);
  EXPECT_EQ(MRIndexWidth(1), 2);
  EXPECT_EQ(MRIndexWidth(2), 3);
  EXPECT_EQ(MRIndexWidth(3), 4);
  EXPECT_EQ(MRIndexWidth(0), 4);
  const unsigned char three[] = {0x01, 0x02, 0x03};
  EXPECT_EQ(MRReadIndex(three, 3), 0x030201u);
}

TEST(MRContractions, ExampleIsIndexedIntoItsTwoAtoms) {
  ASSERT_EQ(kExample.size(), 91u);
  Stream s;
  ASSERT_TRUE(s.Header(ExampleHeader()));
  EXPECT_EQ(s->GetTargetSize(), 91u);
  size_t size = 1;
  EXPECT_EQ(s->GetData(size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(s.Add(kExample, 0, 91));
  EXPECT_TRUE(s->IsDataComplete());
  EXPECT_FALSE(s->IsDamaged());
  ASSERT_EQ(s->GetAtomNbr(), 2u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 2u);
  EXPECT_EQ(s->GetAtomOffset(0), 0u);
  EXPECT_EQ(s->GetAtomOffset(1), 52u);
  EXPECT_EQ(s->GetDecodedPointNbr(), 4u);
  // Walking atom 1: four records after its start, then the end.
  const unsigned char* r = s->FirstRecord(s->GetAtom(1));
  std::vector<unsigned> types;
  for (; r; r = s->NextRecord(r, true)) types.push_back(MRRecordType(r[0]));
  EXPECT_EQ(types, (std::vector<unsigned>{4, 5, 3, 2}));
  EXPECT_EQ(s->NextAtom(s->GetAtom(0)), s->GetAtom(1));
  EXPECT_EQ(s->NextAtom(s->GetAtom(1)), nullptr);
  EXPECT_EQ(s->GetAtom(2), nullptr);
  CMRContractions::_ParsingInfo info;
  ASSERT_TRUE(s->GetParsingInfo(info));
  EXPECT_EQ(info.indexWidth, 2);
  EXPECT_EQ(info.fullPoints, 4u);
  EXPECT_EQ(info.materialCount, 1);
}

TEST(MRContractions, HeaderValuesAndDefaults) {
  Stream s;
  Header h = ExampleHeader();
  h.size = 0;
  EXPECT_FALSE(s.Header(h));  // no data declared
  EXPECT_FALSE(s.Add(kExample, 0, 91));
  CMRContractions::_ParsingInfo info;
  EXPECT_FALSE(s->GetParsingInfo(info));

  // A UVIN array of two elements for three channels: no UV channel.
  h = ExampleHeader();
  h.uv = {{2, 3}, {2, 3}, {2, 3}};
  h.uvinCount = 2;
  ASSERT_TRUE(s.Header(h));
  ASSERT_TRUE(s->GetParsingInfo(info));
  EXPECT_EQ(info.uvChannels, 0);
  EXPECT_EQ(info.uvInfo, nullptr);

  // MTCT missing reads as 1.
  CCustomData bag;
  bag.SetSizet(mrkey::SIZE, 91);
  bag.SetUInt(mrkey::ATOM, 2);
  bag.SetUInt(mrkey::FORM, 1);
  bag.SetUInt(mrkey::PNTS, 4);
  bag.SetUInt(mrkey::FACE, 2);
  unsigned long long len;
  void* p = bag.SerializeToData(len);
  EXPECT_EQ(CMRContractions::ReadDataSize(p, len), 91u);
  ASSERT_TRUE(s->ReadHeader(p, len));
  CCustomData::Free(p);
  ASSERT_TRUE(s->GetParsingInfo(info));
  EXPECT_EQ(info.materialCount, 1);
  EXPECT_EQ(info.magicTarget, 0u);

  const unsigned char junk[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(CMRContractions::ReadDataSize(junk, sizeof junk), 0u);
  EXPECT_FALSE(s->ReadHeader(junk, sizeof junk));
  EXPECT_FALSE(s->GetParsingInfo(info));
}

TEST(MRContractions, HeaderClaimingMoreThanItsDataCanHoldIsRefused) {
  Stream s;
  Header h = ExampleHeader();
  h.points = 1000;  // 1000 add-point records need 13000 bytes
  EXPECT_FALSE(s.Header(h));
  h = ExampleHeader();
  h.atoms = 40;  // 40 atom starts need 120 bytes
  EXPECT_FALSE(s.Header(h));
  h = ExampleHeader();
  h.points = 1u << 31;  // beyond what a level count can hold
  h.size = uint64_t(h.points) * 13 + 1000;
  EXPECT_FALSE(s.Header(h));
  // A large declared size is accepted: storage grows only with the bytes
  // that arrive.
  h = ExampleHeader();
  h.size = uint64_t(1) << 50;
  EXPECT_TRUE(s.Header(h));
  EXPECT_EQ(s->GetTargetSize(), size_t(1) << 50);
  EXPECT_FALSE(s.Add(kExample, 0, 91));
  EXPECT_EQ(s->GetDataSize(), 91u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 0u);
}

TEST(MRContractions, PiecesUnder4096AreIndexedWhenTheDataCompletes) {
  Bytes data;
  Header h = PointAtoms(data, 61, 10, 1000);
  ASSERT_EQ(data.size(), 1000u);
  Stream s;
  ASSERT_TRUE(s.Header(h));
  EXPECT_FALSE(s.Add(data, 0, 600));
  EXPECT_EQ(s->GetAtomNbr(), 0u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 0u);
  EXPECT_EQ(s->GetDataSize(), 600u);
  EXPECT_TRUE(s.Add(data, 600, 400));
  EXPECT_TRUE(s->IsDataComplete());
  EXPECT_EQ(s->GetAtomNbr(), 61u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 61u);
  EXPECT_EQ(s->GetDecodedPointNbr(), 61u);
  // Complete: further bytes are refused.
  EXPECT_FALSE(s.Add(data, 0, 1));
  EXPECT_EQ(s->GetDataSize(), 1000u);
}

TEST(MRContractions, AtomsBecomeAvailableUpToTheLastWholeKeyFrame) {
  Bytes data;
  Header h = PointAtoms(data, 600, 100);  // 9600 bytes, key frames at atoms 99, 199, ...
  Stream s;
  ASSERT_TRUE(s.Header(h));
  // 5000 bytes end inside atom 312 (at byte 4992 + 8).
  EXPECT_TRUE(s.Add(data, 0, 5000));
  EXPECT_EQ(s->GetAtomNbr(), 312u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 300u);
  EXPECT_EQ(s->GetDecodedPointNbr(), 312u);
  // The rest of atom 312 arrives in a small piece: not indexed yet.
  EXPECT_FALSE(s.Add(data, 5000, 8));
  EXPECT_EQ(s->GetAtomNbr(), 312u);
  // 4096 bytes more end at atom 569's end: it is whole only once the
  // next byte shows an atom start.
  EXPECT_TRUE(s.Add(data, 5008, 4096));
  EXPECT_EQ(s->GetAtomNbr(), 568u);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 500u);
  // A piece that would run past the declared size is refused whole.
  const size_t left = data.size() - s->GetDataSize();
  Bytes more(left + 1, 0x04);
  EXPECT_FALSE(s->AddData(more.data(), more.size()));
  EXPECT_EQ(s->GetDataSize(), 9104u);
  EXPECT_TRUE(s.Add(data, 9104, left));
  EXPECT_EQ(s->GetAvailableAtomNbr(), 600u);
  EXPECT_EQ(s->GetDecodedPointNbr(), 600u);
}

TEST(MRContractions, TruncateCutsAtAnAtomAndCompletesTheStream) {
  Bytes data;
  Header h = PointAtoms(data, 600, 100);
  Stream s;
  ASSERT_TRUE(s.Header(h));
  s.Add(data, 0, 5000);
  s->Truncate(0);  // every available atom stays
  EXPECT_TRUE(s->IsDataComplete());
  EXPECT_EQ(s->GetDataSize(), 300u * 16);
  EXPECT_EQ(s->GetAtomNbr(), 300u);
  EXPECT_EQ(s->GetDeclaredAtomNbr(), 300u);
  EXPECT_FALSE(s.Add(data, 5000, 16));
  s->Truncate(200);
  EXPECT_EQ(s->GetDataSize(), 200u * 16);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 200u);
  EXPECT_EQ(s->GetAtomNbr(), 200u);
}

TEST(MRContractions, NotIncrementalIndexingMakesEveryAtomAvailable) {
  Stream s;
  ASSERT_TRUE(s.Header(ExampleHeader()));
  s.Add(kExample, 0, 91);
  bool key = false;
  EXPECT_EQ(s->IndexAtoms(false, &key), 2u);
  EXPECT_TRUE(key);
  EXPECT_EQ(s->GetAvailableAtomNbr(), 2u);
  EXPECT_EQ(s->GetDecodedPointNbr(), 4u);  // left as it was
}

TEST(MRContractions, Reserve) {
  Stream s;
  EXPECT_TRUE(s->Reserve(100, true));
  EXPECT_TRUE(s->Reserve(100, true));
  // Not exact grows by the larger of n and 0.4 of the capacity.
  EXPECT_TRUE(s->Reserve(101, false));
  EXPECT_TRUE(s->Reserve(10, false));
}

// A record that breaks a rule ends the usable stream before its atom.
TEST(MRContractions, UnsoundRecordsEndTheStreamBeforeTheirAtom) {
  struct Case {
    const char* what;
    void (*bad)(RecordWriter&);
  } cases[] = {
      {"record type 11", [](RecordWriter& w) { w.Byte(0x0B); }},
      {"record type 31", [](RecordWriter& w) { w.Byte(0x1F); }},
      {"corner 4 of a face", [](RecordWriter& w) { w.ChangeFace(0, 4); }},
      {"corner 7 of a face", [](RecordWriter& w) { w.ChangeFace(0, 7); }},
      {"face beyond FACE", [](RecordWriter& w) { w.ChangeFace(2, 0); }},
      {"corner beyond PNTS", [](RecordWriter& w) { w.Face(0, 1, 4); }},
      {"more faces than FACE", [](RecordWriter& w) { w.Face(0, 1, 2), w.Face(0, 1, 2); }},
      {"more points than PNTS", [](RecordWriter& w) { w.Points(2); }},
      {"material slot beyond MTCT", [](RecordWriter& w) { w.Material(1); }},
      {"UV record without UV channel", [](RecordWriter& w) { w.UVPoint({0, 0}); }},
      {"reference beyond PNTS", [](RecordWriter& w) { w.Reference(9); }},
      // Atom 1 adds no point, so the point m0 = 3 it assigns is never made.
      {"corner to a point never added", [](RecordWriter& w) { w.ChangeFace(0, 1); }},
  };
  for (const Case& c : cases) {
    RecordWriter w;
    // Atom 0 of the example, then a bad atom 1.
    w.bytes.assign(kExample.begin(), kExample.begin() + 52);
    w.Atom(0, true);
    c.bad(w);
    Header h = ExampleHeader();
    h.size = w.bytes.size();
    Stream s;
    ASSERT_TRUE(s.Header(h)) << c.what;
    s.Add(w.bytes, 0, w.bytes.size());
    EXPECT_TRUE(s->IsDamaged()) << c.what;
    EXPECT_EQ(s->GetAvailableAtomNbr(), 1u) << c.what;
  }
  // A block that does not begin with an atom.
  Stream s;
  Header h = ExampleHeader();
  h.size = 90;
  ASSERT_TRUE(s.Header(h));
  s.Add(kExample, 1, 90);
  EXPECT_TRUE(s->IsDamaged());
  EXPECT_EQ(s->GetAtomNbr(), 0u);
}

TEST(MRContractions, ChannelByteAndUVIndicesAreChecked) {
  RecordWriter w;
  w.channel = true;
  w.Atom(0, true);
  w.Points(3);
  w.UVPoint({0, 0}, 0);
  w.UVPoint({1, 0}, 1);
  w.UVPoint({0, 1}, 1);
  w.Face(0, 1, 2);
  w.UVFace(0, 0, 0, 0);
  w.UVFace(0, 1, 0, 1, true);
  const size_t good = w.bytes.size();
  w.Atom(0, true);
  w.UVFace(0, 0, 0, 2);  // channel 2 of two
  Header h;
  h.size = w.bytes.size();
  h.atoms = h.keyFrames = 2;
  h.points = h.lowPoints = 3;
  h.faces = h.lowFaces = 1;
  h.uv = {{1, 1}, {1, 2}};
  Stream s;
  ASSERT_TRUE(s.Header(h));
  s.Add(w.bytes, 0, w.bytes.size());
  EXPECT_TRUE(s->IsDamaged());
  EXPECT_EQ(s->GetAtomNbr(), 1u);
  EXPECT_EQ(s->GetAtomOffset(0), 0u);
  EXPECT_EQ(s->GetAvailableUVPointNbr(0), 1u);
  EXPECT_EQ(s->GetAvailableUVPointNbr(1), 2u);
  EXPECT_EQ(good, 3u + 39 + 10 * 3 + 7 + 8 * 2);
}
