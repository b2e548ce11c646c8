// Geometry streams crafted to break the readers: face records that overlap
// or sit off the slot grid, chunk sets nested without end, and stored
// grow-by values no writer could mean. Each is refused with the archive
// exception and leaves an empty list.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/geometry/data_chunks.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list.h"
#include "geometry_test_support.h"

using namespace geomtest;

namespace {

// A list of count triangles as the writer stores it, with the record block
// (used and buffer lengths, the records, the offset array) replaced.
Bytes WithRecordBlock(unsigned int count, uint64_t used, const Bytes& records, const std::vector<uint32_t>& offsets) {
  C3DFaceList list;
  list.SetSize(int(count));
  for (unsigned int f = 0; f < count; ++f) {
    int* p = list.SetFaceSize(f, 3);
    p[0] = 0, p[1] = 1, p[2] = 2;
  }
  const Bytes stored = Store([&](CXArchive& ar) { list.Serialize(ar); });
  // schema, faces, flags, records; used and size (8 bytes each); the
  // compacted triangles; the offsets (size, split, grow-by, entries).
  const size_t head = 16, tail = head + 16 + 16 * count + 12 + 4 * count;
  Bytes b(stored.begin(), stored.begin() + head);
  for (int twice = 0; twice < 2; ++twice) PutU32(b, uint32_t(used)), PutU32(b, uint32_t(used >> 32));
  b.insert(b.end(), records.begin(), records.end());
  PutU32(b, uint32_t(offsets.size())), PutU32(b, uint32_t(offsets.size())), PutU32(b, 0);
  for (uint32_t o : offsets) PutU32(b, o);
  b.insert(b.end(), stored.begin() + long(tail), stored.end());
  return b;
}

}  // namespace

TEST(GeometryHostileStreams, FaceRecordsThatOverlapOrAreMisalignedAreRefused) {
  // The block as written reads back: the splice itself is sound.
  const Bytes sound = WithRecordBlock(1, 16, {3, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, {0});
  C3DFaceList back;
  Load(sound, [&](CXArchive& ar) { back.Serialize(ar); });
  EXPECT_EQ(back.GetSize(), 1u);

  const struct {
    const char* what;
    Bytes stream;
  } cases[] = {
      // Face 1's header is face 0's second corner: flipping face 1 would
      // rewrite face 0 and reverse 0x7FFF corners past the buffer.
      {"overlapping records",
       WithRecordBlock(2, 20, {4, 0, 4, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0xFF, 0x7F, 0xFF, 0x7F, 2, 0, 0, 0}, {0, 8})},
      {"records sharing one offset",
       WithRecordBlock(2, 16, {3, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, {0, 0})},
      {"records out of order that overlap",
       WithRecordBlock(2, 20, {1, 0, 1, 0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0}, {4, 0})},
      // A used length off the slot grid: growing the face moves it to
      // offset 18, where no corner is aligned.
      {"used length not a multiple of 4",
       WithRecordBlock(1, 18, {3, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0}, {0})},
  };
  for (const auto& c : cases) {
    C3DFaceList list;
    EXPECT_EQ(CauseOf([&] { Load(c.stream, [&](CXArchive& ar) { list.Serialize(ar); }); }),
              CXArchiveException::generic)
        << c.what;
    EXPECT_EQ(list.GetSize(), 0u) << c.what;
    list.FlipNormals(_FACE_PROPERTIES(0), false);
  }

  // Records out of order that do not overlap are an edited list: kept.
  const Bytes reordered =
      WithRecordBlock(2, 32, {3, 0, 3, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 3, 0, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                      {16, 0});
  C3DFaceList edited;
  Load(reordered, [&](CXArchive& ar) { edited.Serialize(ar); });
  ASSERT_EQ(edited.GetSize(), 2u);
  int n = 0;
  EXPECT_EQ(edited.GetIndexes(1, n)[0], 3);
}

// A chunk may name any element-array class, a point list among them, whose
// chunks may name a point list again: the nesting is bounded.
TEST(GeometryHostileStreams, ChunksNestedWithoutEndAreRefused) {
  const auto nested = [](int levels) {
    Bytes b;
    for (int level = 0; level < levels; ++level) {
      // The chunk set: schema, one chunk, no elements, grow-by -1; then the
      // chunk's id, flags, class marker and class.
      PutU32(b, 1), PutU32(b, 1), PutU32(b, 0), PutU32(b, 0xFFFFFFFF);
      PutFcc(b, "NEST"), PutU32(b, 0), PutU32(b, 1);
      if (level == 0)
        PutNewClass(b, "C2DPointList");
      else
        PutClassRef(b, 1);
      PutU32(b, 1);  // the point list's own schema
    }
    return b;
  };
  for (const int levels : {3, 5000}) {
    CDataChunk chunks;
    const int cause = CauseOf([&] { Load(nested(levels), [&](CXArchive& ar) { chunks.Serialize(ar); }); });
    // A shallow stream ends where its bytes do; a deep one is refused first.
    EXPECT_EQ(cause, levels < 5 ? CXArchiveException::endOfFile : CXArchiveException::badClass) << levels;
  }
}

TEST(GeometryHostileStreams, AbsurdChunkGrowByIsRefused) {
  Bytes b;
  PutU32(b, 1), PutU32(b, 0), PutU32(b, 0), PutU32(b, 0x7FFFFFFF);
  CDataChunk chunks;
  EXPECT_EQ(CauseOf([&] { Load(b, [&](CXArchive& ar) { chunks.Serialize(ar); }); }), CXArchiveException::badIndex);
  // The default -1 and ordinary steps read as before.
  for (const uint32_t grow : {0xFFFFFFFFu, 0u, 64u}) {
    Bytes ok;
    PutU32(ok, 1), PutU32(ok, 0), PutU32(ok, 0), PutU32(ok, grow);
    CDataChunk read;
    EXPECT_EQ(CauseOf([&] { Load(ok, [&](CXArchive& ar) { read.Serialize(ar); }); }), -1) << grow;
  }
}
