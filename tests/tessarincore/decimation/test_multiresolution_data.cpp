// The multiresolution data block: its stored form, rebuilding a
// multiresolution object from an unreduced object and a block, and the
// validation of the log against the object before any replay.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "mr_test_objects.h"
#include "tessarincore/decimation/mr_object_properties.h"

using namespace mrtest;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr unsigned int kFaceRatio = 0x11;
constexpr OPTIMIZE_MODE_WORD kTextureMode = kDefaultOptimizeMode | OPTIMIZE_UV_KEEP;

// Two triangles of a square whose points are not in the multiresolution
// order: A (0, 0), D (0, 1), B (1, 0), C (1, 1); faces (A, C, D) and
// (A, B, C). D is contracted into C, which moves to (0.5, 1); the first face
// goes. In the multiresolution order the points are A, B, C, D and the faces
// (A, B, C), (A, C, D).
Mesh Square() { return {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 3, 1}, {0, 2, 3}}}; }

// The block of that contraction, written out from the layout.
const Bytes kSquareBlock = {
    // 'HEAD', 24 bytes, ' BIN': version 1, reserved, mode 0x1C00020, one
    // face and three points at the coarsest level.
    0x44, 0x41, 0x45, 0x48, 0x18, 0x00, 0x00, 0x00, 0x4E, 0x49, 0x42, 0x20,  //
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          //
    0x20, 0x00, 0xC0, 0x01, 0x00, 0x00, 0x00, 0x00,                          //
    0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,                          //
    // 'TRCK', 32 bytes: the contraction (kept point's coarse position
    // 0.5, 1, 0; removed 3, kept 2), the removed face 1.
    0x4B, 0x43, 0x52, 0x54, 0x20, 0x00, 0x00, 0x00, 0x4E, 0x49, 0x42, 0x20,  //
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F,  //
    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  //
    0x40, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          //
    // 'PORD': A 0, D 3, B 1, C 2.
    0x44, 0x52, 0x4F, 0x50, 0x10, 0x00, 0x00, 0x00, 0x4E, 0x49, 0x42, 0x20,  //
    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    // 'FORD': the first face is 1, the second 0.
    0x44, 0x52, 0x4F, 0x46, 0x08, 0x00, 0x00, 0x00, 0x4E, 0x49, 0x42, 0x20,  //
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// Offsets in the block.
constexpr size_t kRemovedAt = 64, kKeptAt = 68, kInvalidFaceAt = 76, kTrackKindAt = 48, kVersionAt = 12,
                 kMinFacesAt = 28, kPointOrderAt = 92, kFaceOrderSizeAt = 112;

// A block in a buffer from the bag's allocator, as SetMultiresolutionData
// takes it.
void* Allocated(const Bytes& b) {
  void* p = C3DExtObject::AllocMultiresolutionData(uint32_t(b.size()));
  if (p != nullptr) std::memcpy(p, b.data(), b.size());
  return p;
}

MRPtr Rebuild(C3DObject& o, const Bytes& block, unsigned int mask = 0) {
  return MRPtr(C3DExtObject::SetMultiresolutionData(&o, Allocated(block), uint32_t(block.size()), mask));
}

// One entry of the block.
void Entry(Bytes& b, const char* key, const Bytes& data) {
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(key[k]));
  const uint32_t n = uint32_t(data.size());
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(n >> (8 * k)));
  for (uint8_t c : {0x4E, 0x49, 0x42, 0x20}) b.push_back(c);
  b.insert(b.end(), data.begin(), data.end());
}

// The square's block with other log records after its two, its mode
// carrying texture coordinates when asked.
Bytes SquareBlockWith(const CTrackContractions& extra, bool textured = false) {
  Bytes b(kSquareBlock.begin(), kSquareBlock.begin() + 36);
  if (textured) b[21] |= 0x04;
  Bytes track(kSquareBlock.begin() + 48, kSquareBlock.begin() + 80);
  unsigned long long n = 0;
  const auto* p = static_cast<const uint8_t*>(extra.GetData(n));
  track.insert(track.end(), p, p + n);
  Entry(b, "TRCK", track);
  b.insert(b.end(), kSquareBlock.begin() + 80, kSquareBlock.end());
  return b;
}

std::vector<int> Kinds(const CTrackContractions& log) {
  std::vector<int> kinds;
  for (int i = 0; i < log.GetContractionCount(); ++i) {
    const CTrackEdgeContraction* c = log.GetContraction(i);
    kinds.push_back(1);
    for (const CTrackInfo* r = log.GetFirstRecord(c); r != nullptr; r = log.GetNextRecord(r))
      kinds.push_back(r->GetKind());
  }
  return kinds;
}

// Reduces a copy of a mesh with tracking and the rebuild records, and gives
// its block; another copy reduced alike gives its multiresolution object.
struct Reduced {
  CSceneOptimizer optimizer{SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS};
  ExtPtr a, b;
  Bytes block;
  MRPtr mr;

  Reduced(const Mesh& m, bool textured, OPTIMIZE_MODE_WORD mode, bool rebuildData) {
    a = ExtObject(m, textured);
    b = ExtObject(m, textured);
    ReduceAll(*a, optimizer, mode, rebuildData);
    ReduceAll(*b, optimizer, mode, rebuildData);
    void* data = nullptr;
    uint32_t size = 0;
    if (a->GetMultiresolutionData(data, size)) {
      block.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      C3DExtObject::FreeMultiresolutionData(data);
    }
    bool cancelled = false;
    mr.reset(b->GetMultiresolutionObject(cancelled));
  }
};

}  // namespace

TEST(MultiresolutionData, HandWrittenBlockRebuildsTheSquare) {
  PlainPtr square = PlainObject(Square(), false);
  MRPtr mr = Rebuild(*square, kSquareBlock);
  ASSERT_NE(mr, nullptr);
  // The object now holds the multiresolution order and shares its lists.
  EXPECT_EQ(square->GetPointList(), mr->GetPointList());
  EXPECT_EQ(square->GetFaceList(), mr->GetFaceList());
  const C3DPointList& p = *mr->GetPointList();
  EXPECT_EQ(p[1]->x, 1.0f);
  EXPECT_EQ(p[1]->y, 0.0f);
  EXPECT_EQ(p[3]->y, 1.0f);
  EXPECT_EQ(p[3]->x, 0.0f);
  int n = 0;
  const int* c = mr->GetFaceList()->GetIndexes(0, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ((std::vector<int>{c[0], c[1], c[2]}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Faces(*mr), 2);
  EXPECT_EQ(Points(*mr), 4);
  EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 1);
  EXPECT_EQ(Points(*mr), 3);
  EXPECT_TRUE(mr->GetFaceList()->IsFaceFlagSet(1, FACE_INVALID));
  EXPECT_EQ(p[2]->x, 0.5f);
  EXPECT_EQ(mr->SetObjectRatio(1.0, 0, kFaceRatio), 2);
  EXPECT_EQ(p[2]->x, 1.0f);
  EXPECT_FALSE(mr->GetFaceList()->IsFaceFlagSet(1, FACE_INVALID));
}

TEST(MultiresolutionData, BadBlocksAreRefusedAndLeaveTheObjectAlone) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {"version 2", kVersionAt, 2},
      {"removed point equal to the point count", kRemovedAt, 4},
      {"kept point negative", kKeptAt + 3, 0x80},
      {"removed face equal to the face count", kInvalidFaceAt, 2},
      {"record of kind 9", kTrackKindAt, 0x90},
      {"point order not a permutation", kPointOrderAt, 3},
      {"face order of the wrong size", kFaceOrderSizeAt, 4},
      {"coarsest level above the full one", kMinFacesAt, 3},
      {"entry running past the block", 4, 0x19},
  };
  for (const Case& k : cases) {
    PlainPtr square = PlainObject(Square(), false);
    const std::vector<uint32_t> before = Picture(*square);
    const C3DFaceList* faces = square->GetFaceList();
    Bytes block = kSquareBlock;
    block[k.at] = k.value;
    EXPECT_EQ(Rebuild(*square, block), nullptr) << k.what;
    EXPECT_EQ(square->GetFaceList(), faces) << k.what;
    EXPECT_EQ(Picture(*square), before) << k.what;
  }
  // Missing entries, an empty block, and an object that is not a polygon
  // object with lists.
  PlainPtr square = PlainObject(Square(), false);
  Bytes withoutOrders(kSquareBlock.begin(), kSquareBlock.begin() + 80);
  EXPECT_EQ(Rebuild(*square, withoutOrders), nullptr);
  Bytes withoutHead(kSquareBlock.begin() + 36, kSquareBlock.end());
  EXPECT_EQ(Rebuild(*square, withoutHead), nullptr);
  EXPECT_EQ(C3DExtObject::SetMultiresolutionData(square.get(), nullptr, 0, 0), nullptr);
  PlainPtr empty(new C3DObject);
  EXPECT_EQ(Rebuild(*empty, kSquareBlock), nullptr);
  // The untouched block still works.
  EXPECT_NE(Rebuild(*square, kSquareBlock), nullptr);
}

TEST(MultiresolutionData, ChannelRecordsAreCheckedAgainstTheObject) {
  // After the square's records: the kept face (A, B, C) is rewritten at its
  // third corner, whose texture index becomes 3.
  struct Case {
    const char* what;
    int faceNibble;
    int channelNibble;
    int channel;
    int index;
    bool accepted;
  };
  const Case cases[] = {
      {"valid", 1, 4, 0, 3, true},
      {"index past the texture values", 1, 4, 0, 4, false},
      {"corner past the face", 1, 5, 0, 3, false},
      {"no corner", 1, 1, 0, 3, false},
      {"face nibble 0", 0, 4, 0, 3, false},
      {"face nibble past the corners", 5, 4, 0, 3, false},
      {"channel the object lacks: filtered", 1, 4, 2, 9, true},
  };
  for (const Case& k : cases) {
    CTrackContractions* extra = new CTrackContractions(-1, -1);
    CTrackFace* f = extra->AddFace();
    f->header = uint8_t(0x50 | k.faceNibble);
    f->SetCurrentFace(0);
    CTrackChannelFace* t = extra->AddChannelFace(uint8_t(k.channelNibble));
    t->SetChannel(uint8_t(k.channel));
    t->SetIndex(k.index);
    PlainPtr square = PlainObject(Square(), true);
    MRPtr mr = Rebuild(*square, SquareBlockWith(*extra, true));
    DeleteMe(extra);
    EXPECT_EQ(mr != nullptr, k.accepted) << k.what;
    if (mr == nullptr || k.channel == 0) continue;
    EXPECT_EQ(Kinds(*mr->GetTrackInfo()), (std::vector<int>{1, 4, 5})) << k.what;
  }
}

TEST(MultiresolutionData, NormalRecordsWithoutExplicitNormalsAreDropped) {
  CTrackContractions* extra = new CTrackContractions(-1, -1);
  extra->AddFace()->header = 0x51;
  CTrackNormalFace* nf = extra->AddNormalFace();
  nf->header = 0x74;
  nf->SetIndex(7);
  extra->AddNormalContraction()->SetNormalIndex(7);
  PlainPtr square = PlainObject(Square(), false);
  MRPtr mr = Rebuild(*square, SquareBlockWith(*extra));
  DeleteMe(extra);
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(Kinds(*mr->GetTrackInfo()), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(mr->SetObjectRatio(0.0, 0, kFaceRatio), 1);
}

TEST(MultiresolutionData, BlockEntriesFollowTheLayout) {
  Reduced r(dectest::IcosphereMesh(2), false, kDefaultOptimizeMode, true);
  ASSERT_FALSE(r.block.empty());
  ASSERT_NE(r.mr, nullptr);
  int faces = 0, points = 0;
  r.mr->GetMinSize(faces, points);
  unsigned long long logSize = 0;
  const auto* log = static_cast<const uint8_t*>(r.mr->GetTrackInfo()->GetData(logSize));
  // 'HEAD' with the mode and the coarsest counts.
  Bytes head = {0x44, 0x41, 0x45, 0x48, 0x18, 0, 0, 0, 0x4E, 0x49, 0x42, 0x20, 1, 0, 0, 0, 0, 0, 0, 0,
                0x20, 0x00, 0xC0, 0x01, 0, 0, 0, 0};
  for (int v : {faces, points})
    for (int k = 0; k < 4; ++k) head.push_back(uint8_t(uint32_t(v) >> (8 * k)));
  ASSERT_GT(r.block.size(), head.size());
  EXPECT_EQ(Bytes(r.block.begin(), r.block.begin() + 36), head);
  // 'TRCK' holds the log of the object at full resolution.
  Bytes expected;
  Entry(expected, "TRCK", Bytes(log, log + logSize));
  Entry(expected, "PORD", Bytes(4 * 162, 0));
  Entry(expected, "FORD", Bytes(4 * 320, 0));
  ASSERT_EQ(r.block.size(), 36 + expected.size());
  EXPECT_EQ(Bytes(r.block.begin() + 36, r.block.begin() + 48 + long(logSize)),
            Bytes(expected.begin(), expected.begin() + 12 + long(logSize)));
  const size_t pord = 36 + 12 + logSize;
  EXPECT_EQ(Bytes(r.block.begin() + long(pord), r.block.begin() + long(pord) + 12),
            Bytes(expected.begin() + 12 + long(logSize), expected.begin() + 24 + long(logSize)));
  // The orders went into the block and out of the object's bag.
  EXPECT_FALSE(r.a->GetCustomData().HasData(FCC("PORD")));
  EXPECT_FALSE(r.a->GetCustomData().HasData(FCC("FORD")));
  // The object keeps its geometry.
  EXPECT_EQ(r.a->GetInitialFaceList()->GetSize(), 320u);
}

TEST(MultiresolutionData, RebuiltObjectReplaysLikeTheBuiltOne) {
  struct Case {
    const char* what;
    Mesh mesh;
    bool textured;
    OPTIMIZE_MODE_WORD mode;
  };
  const Case cases[] = {
      {"sphere", dectest::IcosphereMesh(2), false, kDefaultOptimizeMode},
      {"textured sphere", dectest::IcosphereMesh(2), true, kTextureMode},
      {"quad grid, triangulated", QuadGrid(6), false, kDefaultOptimizeMode},
      // Its first row of points at one place: the quads there split into a
      // sound triangle and one of no area, which goes in either build.
      {"quad grid with a row of coincident points", [] {
         Mesh m = QuadGrid(6);
         for (int x = 0; x <= 6; ++x) m.points[size_t(x)] = {0.5f, 0, 0};
         return m;
       }(), false, kDefaultOptimizeMode},
  };
  for (const Case& k : cases) {
    Reduced r(k.mesh, k.textured, k.mode, true);
    ASSERT_NE(r.mr, nullptr) << k.what;
    ASSERT_FALSE(r.block.empty()) << k.what;
    PlainPtr plain = PlainObject(k.mesh, k.textured);
    MRPtr rebuilt = Rebuild(*plain, r.block);
    ASSERT_NE(rebuilt, nullptr) << k.what;
    for (double ratio : {1.0, 0.0, 0.25, 0.5, 1.0}) {
      EXPECT_EQ(rebuilt->SetObjectRatio(ratio, 0, kFaceRatio), r.mr->SetObjectRatio(ratio, 0, kFaceRatio))
          << k.what << " " << ratio;
      EXPECT_EQ(Points(*rebuilt), Points(*r.mr)) << k.what << " " << ratio;
      EXPECT_EQ(Surface(*rebuilt), Surface(*r.mr)) << k.what << " " << ratio;
    }
  }
}

TEST(MultiresolutionData, WithoutTheRebuildRecordsTheBlockIsRefused) {
  Reduced r(dectest::IcosphereMesh(1), false, kDefaultOptimizeMode, false);
  ASSERT_FALSE(r.block.empty());
  PlainPtr plain = PlainObject(dectest::IcosphereMesh(1), false);
  const std::vector<uint32_t> before = Picture(*plain);
  EXPECT_EQ(Rebuild(*plain, r.block), nullptr);
  EXPECT_EQ(Picture(*plain), before);
  // No log, no block.
  CSceneOptimizer track(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  ExtPtr fresh = ExtObject(dectest::IcosphereMesh(1), false);
  fresh->SetOptimizer(track, nullptr);
  void* data = nullptr;
  uint32_t size = 7;
  EXPECT_FALSE(fresh->GetMultiresolutionData(data, size));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(MultiresolutionData, TextureRecordsFollowTheChannelsKept) {
  Reduced r(dectest::IcosphereMesh(2), true, kTextureMode, true);
  ASSERT_NE(r.mr, nullptr);
  std::vector<int> withoutTexture;
  for (int kind : Kinds(*r.mr->GetTrackInfo()))
    if (kind != 2 && kind != 6) withoutTexture.push_back(kind);
  ASSERT_NE(withoutTexture.size(), Kinds(*r.mr->GetTrackInfo()).size());
  // A mask without the texture bit drops the channel and its records; so
  // does an object without texture coordinates.
  for (const bool textured : {true, false}) {
    PlainPtr plain = PlainObject(dectest::IcosphereMesh(2), textured);
    MRPtr rebuilt = Rebuild(*plain, r.block, textured ? unsigned(kTextureMode & ~OPTIMIZE_UV_KEEP) : 0u);
    ASSERT_NE(rebuilt, nullptr) << textured;
    EXPECT_EQ(rebuilt->GetChannels()->GetChannelsNumber(kModeChannelUVW, false), 0) << textured;
    EXPECT_EQ(Kinds(*rebuilt->GetTrackInfo()), withoutTexture) << textured;
    for (double ratio : {0.0, 0.5, 1.0}) {
      EXPECT_EQ(rebuilt->SetObjectRatio(ratio, 0, kFaceRatio), r.mr->SetObjectRatio(ratio, 0, kFaceRatio));
      EXPECT_EQ(Surface(*rebuilt), Surface(*r.mr));
    }
  }
}

TEST(MultiresolutionData, ReducedInPlaceTheObjectKeepsItsGeometryForAnotherRun) {
  CSceneOptimizer optimizer(SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  ExtPtr o = ExtObject(dectest::IcosphereMesh(2), false);
  o->SetOptimizer(optimizer, nullptr);
  bool cancelled = false;
  o->Optimize(0.5, cancelled, MRRATIO_RATIO);
  const int faces = 320 - o->GetRemovedFacesNumber();
  void* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(o->GetMultiresolutionData(data, size));
  C3DExtObject::FreeMultiresolutionData(data);
  // The reduced faces stay the object's; prepared again, it reduces on.
  ASSERT_NE(o->GetFaceList(), nullptr);
  EXPECT_GE(int(o->GetFaceList()->GetNumberOfFaces(FACE_INVALID, false)), faces);
  EXPECT_GT(o->Optimize(0.5, cancelled, MRRATIO_RATIO), 0);
  EXPECT_FALSE(cancelled);
  EXPECT_LT(int(o->GetFaceList()->GetNumberOfFaces(FACE_INVALID, false)), faces);
}
