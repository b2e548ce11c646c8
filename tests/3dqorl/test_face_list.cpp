// Face lists: the face records and their growth, the editing operations of
// a face view, sizing, flags and counts, copies, single faces, the checksum
// and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_checksum.h"
#include "geometry_test_support.h"
#include "qorltools/services/worker_count.h"

using namespace geomtest;

namespace {

using Corners = std::vector<int>;

// A plain face list (4-byte property records) with the given faces.
void Build(CFaceList& list, const std::vector<Corners>& faces) {
  // Sizes the list first, then fills face by face. The body returns void because gtest's ASSERT_NE
  // returns from this helper alone; the calling test carries on after a failure.
  list.SetSize(int(faces.size()));
  for (unsigned int f = 0; f < faces.size(); ++f) {
    // The corner pointer is filled before the next SetFaceSize call, since growing another face
    // may reallocate the records. An empty face must give a non-null pointer too, as several tests
    // build faces from {}.
    int* p = list.SetFaceSize(f, int(faces[f].size()));
    ASSERT_NE(p, nullptr);
    std::copy(faces[f].begin(), faces[f].end(), p);
  }
}

Corners CornersOf(const CFaceList& list, unsigned int f) {
  int n;
  const int* p = list.GetIndexes(f, n);
  // A face without corner data comes back as an empty vector, so a comparison with Corners() can't
  // tell a missing face from an empty one.
  return p ? Corners(p, p + n) : Corners();
}

// The record block exactly as the list stores it.
Bytes RecordBlock(CFaceList& list) {
  // Stores the whole list and cuts out one part. Schema, face count and list flags take 12 bytes
  // and are skipped; then come the 4-byte record count, the 8-byte used length at 16, the 8-byte
  // size at 24 and the records from 32. The offset table behind them is left out.
  Bytes all = Store([&](CXArchive& ar) { list.Serialize(ar); });
  // schema, count, flags, record count, used, size.
  uint64_t used;
  std::memcpy(&used, all.data() + 16, 8);
  return Bytes(all.begin() + 12, all.begin() + 32 + long(used));
}

}  // namespace

// ---------------------------------------------------------------------------
// Face records

TEST(FaceRecords, GrowingTheLastRecordKeepsItsOffsetAnotherMovesToTheEnd) {
  // A record is a 4-byte header plus 4 bytes for each corner of its capacity, so three corners
  // take 16 bytes and the second record starts at 16.
  CFaceRecords r(3);
  r.AddRecord(3);
  r.AddRecord(3);
  ASSERT_EQ(r.GetOffset(1), 16u);
  // Five corners need 4 + 20 = 24 bytes. Nothing lies behind the last record, so it widens where
  // it is and the used length becomes 40.
  r.Resize(1, 5);
  EXPECT_EQ(r.GetOffset(1), 16u);
  EXPECT_EQ(r.GetCapacity(1), 5u);
  EXPECT_EQ(r.GetUsedLength(), 16u + 24u);
  // Shrinking below the capacity moves nothing. The two corners written here show later that a
  // move carries the old contents along.
  int* p = r.Resize(0, 2);
  p[0] = 7, p[1] = 8;
  r.Resize(0, 4);  // beyond capacity 3, not the last: moved
  EXPECT_EQ(r.GetOffset(0), 40u);
  EXPECT_EQ(r.GetData(0)[0], 7);
  EXPECT_EQ(r.GetData(0)[1], 8);
  EXPECT_EQ(r.GetUsedLength(), 40u + 20u);
  // The move left the 16 bytes at offset 0 dead: 60 used, 44 of them live. Compact puts the
  // records back in index order, 20 bytes for record 0 and 24 for record 1, and keeps their
  // capacities.
  r.Compact();
  EXPECT_EQ(r.GetOffset(0), 0u);
  EXPECT_EQ(r.GetCapacity(0), 4u);
  EXPECT_EQ(r.GetUsedLength(), 20u + 24u);
  EXPECT_TRUE(r.IsConsistent());
}

// Count and capacity are 16-bit fields in a record, so 65535 is the largest face. A refused call
// must leave no trace: the next AddRecord still gets index 0, and a failed Resize keeps count 0
// and capacity 3.
TEST(FaceRecords, CountsAbove65535AreRefused) {
  CFaceRecords r(3);
  EXPECT_EQ(r.AddRecord(65536), -1);
  ASSERT_EQ(r.AddRecord(3), 0);
  EXPECT_EQ(r.Resize(0, 65536), nullptr);
  EXPECT_EQ(r.GetCount(0), 0u);
  EXPECT_EQ(r.GetCapacity(0), 3u);
  EXPECT_NE(r.Resize(0, 65535), nullptr);
  EXPECT_EQ(r.GetCount(0), 65535u);
}

// With one common capacity an offset can be computed as index times record size, here 3 * 16 = 48
// for record 3. An index at or past the count gives 0, which is also record 0's valid offset, so
// callers can't use it as an error sign.
TEST(FaceRecords, RecordsOfOneCapacityBackToBackNeedNoOffsetTable) {
  CFaceRecords r(3);
  for (int i = 0; i < 4; ++i) {
    const int corners[3] = {i, i + 1, i + 2};
    r.AppendRecord(corners, 3);
  }
  // The table is given up in FreeExtra, not while records are appended; a list that was just built
  // still has one.
  r.FreeExtra();
  ASSERT_TRUE(r.HasImplicitOffsets());
  EXPECT_TRUE(r.IsConsistent());
  EXPECT_EQ(r.GetOffset(3), 48u);
  EXPECT_EQ(r.GetOffset(4), 0u);
  EXPECT_EQ(r.GetData(2)[1], 3);
  // Fewer corners and another triangle keep the pattern.
  r.Resize(1, 2);
  // The pattern depends on capacity, not on the corner count: record 1 now has two corners but
  // still occupies 16 bytes, so the new triangle lands at 64 as computed.
  const int more[3] = {7, 8, 9};
  EXPECT_EQ(r.AppendRecord(more, 3, false), 4);
  EXPECT_TRUE(r.HasImplicitOffsets());
  EXPECT_EQ(r.GetData(4)[2], 9);
  EXPECT_TRUE(r.IsConsistent());
  // A record grown past its capacity brings the table back, the moved
  // record at the end.
  int* grown = r.Resize(2, 4);
  // Five records of 16 bytes end at 80, so that is where record 2 goes with its four corners. The
  // rebuilt table must still give the unmoved records their old places, such as 16 for record 1
  // and 64 for record 4.
  ASSERT_NE(grown, nullptr);
  EXPECT_FALSE(r.HasImplicitOffsets());
  EXPECT_EQ(r.GetOffset(1), 16u);
  EXPECT_EQ(r.GetOffset(2), 80u);
  EXPECT_EQ(grown[0], 2);
  EXPECT_EQ(r.GetData(4)[0], 7);
  EXPECT_TRUE(r.IsConsistent());
  // A record of another capacity does too; mixed records keep the table.
  CFaceRecords mixed(3);
  const int quad[4] = {0, 1, 2, 3};
  mixed.AppendRecord(quad, 3);
  mixed.FreeExtra();
  ASSERT_TRUE(mixed.HasImplicitOffsets());
  mixed.AppendRecord(quad, 4);
  EXPECT_FALSE(mixed.HasImplicitOffsets());
  EXPECT_EQ(mixed.GetOffset(1), 16u);
  // Records of 16 and 20 bytes have no common step, so FreeExtra has to keep the table here;
  // without it record offsets could not be found by multiplication.
  mixed.FreeExtra();
  EXPECT_FALSE(mixed.HasImplicitOffsets());
  EXPECT_TRUE(mixed.IsConsistent());
}

TEST(FaceRecords, ReserveMargin) {
  CFaceRecords r(3);
  // The second argument asks for a margin. Without it the buffer gets exactly the requested bytes;
  // with it a quarter of the request is added, but at least 16 bytes, which spares small buffers
  // from growing again at once.
  r.Reserve(100, false);
  EXPECT_EQ(r.GetBufferSize(), 100u);
  r.Reserve(200, true);  // 200 + max(50, 16)
  EXPECT_EQ(r.GetBufferSize(), 250u);
  CFaceRecords s(3);
  s.Reserve(20, true);  // 20 + max(5, 16)
  EXPECT_EQ(s.GetBufferSize(), 36u);
}

// ---------------------------------------------------------------------------
// Face views

TEST(FaceView, AddIndexSetsInvalidUntilThreeCorners) {
  CUVWFaceList list;
  list.SetSize(1);
  CFace face;
  // The view edits the list's own face, which is why the corners added through it are read back
  // from the list below.
  ASSERT_TRUE(list.GetFace(0, face));
  // AddIndex answers the new corner count and updates FACE_INVALID on each step: set at one and
  // two corners, cleared at the third.
  EXPECT_EQ(face.AddIndex(4), 1);
  EXPECT_TRUE(face.IsFlagSet(FACE_INVALID));
  EXPECT_EQ(face.AddIndex(5), 2);
  EXPECT_TRUE(face.IsFlagSet(FACE_INVALID));
  EXPECT_EQ(face.AddIndex(6), 3);
  EXPECT_FALSE(face.IsFlagSet(FACE_INVALID));
  EXPECT_EQ(CornersOf(list, 0), (Corners{4, 5, 6}));
  EXPECT_TRUE(face.IsTriangular());
}

// Removing 1 from {1, 2, 1, 3} takes the occurrence at position 2 and leaves a valid triangle. An
// absent value answers false and changes nothing. Dropping below three corners sets FACE_INVALID.
TEST(FaceView, RemoveAndReplaceIndexes) {
  CUVWFaceList list;
  Build(list, {{1, 2, 1, 3}});
  CFace face;
  list.GetFace(0, face);
  EXPECT_TRUE(face.RemoveIndex(1));  // the later occurrence
  EXPECT_EQ(CornersOf(list, 0), (Corners{1, 2, 3}));
  EXPECT_FALSE(face.IsFlagSet(FACE_INVALID));
  EXPECT_FALSE(face.RemoveIndex(9));
  EXPECT_TRUE(face.RemoveIndex(2));
  EXPECT_TRUE(face.IsFlagSet(FACE_INVALID));

  struct Case {
    Corners corners;
    int from, to, result;
    Corners after;
  };
  // Replacing a value by itself counts as no change and answers 0, like a value that isn't in the
  // face. The result is not a count of replacements: two replaced corners answer 5.
  const Case cases[] = {
      {{1, 2, 3}, 7, 8, 0, {1, 2, 3}},
      {{1, 2, 3}, 2, 2, 0, {1, 2, 3}},
      {{1, 2, 3}, 2, 9, 1, {1, 9, 3}},
      {{1, 2, 2, 3}, 2, 9, 5, {1, 9, 9, 3}},
  };
  for (const Case& c : cases) {
    CUVWFaceList l;
    Build(l, {c.corners});
    CFace f;
    l.GetFace(0, f);
    EXPECT_EQ(f.ReplaceIndex(c.from, c.to), c.result);
    EXPECT_EQ(CornersOf(l, 0), c.after);
  }
}

TEST(FaceView, CompareEdgesAndNeighbours) {
  CUVWFaceList list;
  Build(list, {{1, 2, 3}, {3, 1, 2}, {3, 2, 1}, {1, 2, 3}, {1, 2, 3, 4}, {}, {}});
  CFace a, b, c, d, e, empty1, empty2;
  list.GetFace(0, a), list.GetFace(1, b), list.GetFace(2, c), list.GetFace(3, d), list.GetFace(4, e);
  list.GetFace(5, empty1), list.GetFace(6, empty2);
  // With true the faces may start at different corners but must run the same way round: {3, 1, 2}
  // matches {1, 2, 3}, the reversed {3, 2, 1} does not. With false each position must match.
  // Different corner counts never match, and two empty faces do.
  EXPECT_TRUE(a.CompareIndexes(b, true));
  EXPECT_FALSE(a.CompareIndexes(c, true));
  EXPECT_FALSE(a.CompareIndexes(b, false));
  EXPECT_TRUE(a.CompareIndexes(d, false));
  EXPECT_FALSE(a.CompareIndexes(e, true));
  EXPECT_TRUE(empty1.CompareIndexes(empty2, true));

  // A side is named by the position of its first corner, so the one from corner 2 back to corner 0
  // is side 2. With true the direction counts and 1 to 3 is not found; with false either direction
  // will do.
  EXPECT_EQ(a.IsFaceEdge(3, 1, true), 2);  // the closing side
  EXPECT_EQ(a.IsFaceEdge(1, 3, true), -1);
  EXPECT_EQ(a.IsFaceEdge(1, 3, false), 2);
  EXPECT_EQ(a.IsFacePoint(3), 2);
  EXPECT_EQ(a.IsFacePoint(7), -1);
  // Both neighbours wrap round the face and answer point indexes, not positions: after position 2
  // comes corner 0 with value 1, before position 0 comes corner 2 with value 3.
  EXPECT_EQ(a.GetNextIndex(2), 1);
  EXPECT_EQ(a.GetPrevIndex(0), 3);
  EXPECT_EQ(list.IsFaceIndex(4, 4), 3);

  e.Flip();
  EXPECT_EQ(CornersOf(list, 4), (Corners{4, 3, 2, 1}));
}

TEST(FaceView, SetTriangleAndQuadrangleClearInvalid) {
  CUVWFaceList list;
  list.SetSize(2);
  // The flag is set on both faces first, so that its absence afterwards is due to the setters.
  list.SetFacesFlags(FACE_INVALID, true);
  CFace f;
  list.GetFace(0, f);
  f.SetTriangle(5, 6, 7);
  EXPECT_EQ(CornersOf(list, 0), (Corners{5, 6, 7}));
  EXPECT_FALSE(list.IsFaceFlagSet(0, FACE_INVALID));
  list.GetFace(1, f);
  f.SetQuadrangle(1, 2, 3, 4);
  EXPECT_EQ(CornersOf(list, 1), (Corners{1, 2, 3, 4}));
  EXPECT_FALSE(list.IsFaceFlagSet(1, FACE_INVALID));
  // The first face kept its corners while the second grew.
  EXPECT_EQ(CornersOf(list, 0), (Corners{5, 6, 7}));
}

// The 65535 limit of the records has to hold on each way into a face: SetFaceSize gives null,
// AddIndex gives -1, the view's SetSize gives false. The face keeps the size it had each time.
TEST(FaceView, FullFaceRefusesAnotherCorner) {
  CUVWFaceList list;
  list.SetSize(1);
  EXPECT_EQ(list.SetFaceSize(0, 65536), nullptr);
  EXPECT_EQ(list.GetFaceSize(0), 0);
  ASSERT_NE(list.SetFaceSize(0, 65535), nullptr);
  CFace f;
  list.GetFace(0, f);
  EXPECT_EQ(f.AddIndex(1), -1);
  EXPECT_EQ(f.GetSize(), 65535);
  EXPECT_FALSE(f.SetSize(70000));
  // Capacities passed as a table are held to the same limit; one oversized entry, here for the
  // second face, makes the whole call fail.
  unsigned int capacities[] = {3, 65536};
  EXPECT_EQ(CauseOf([&] { list.SetSize(2, capacities, 0, -1); }), -2);
}

TEST(FaceView, CopyWithinOneListSurvivesTheMove) {
  CUVWFaceList list;
  Build(list, {{1, 2, 3, 4, 5}, {6, 7, 8}});
  list.SetFaceFlags(0, FACE_SELECTED, true);
  // The arguments are target, then source. Growing the target from three to five corners may
  // reallocate the buffer that also holds the source corners, so a source pointer taken before the
  // growth can't be relied on.
  EXPECT_TRUE(list.CopyFace(1, 0, false));
  EXPECT_EQ(CornersOf(list, 1), (Corners{1, 2, 3, 4, 5}));
  EXPECT_TRUE(list.IsFaceFlagSet(1, FACE_SELECTED));
  CFace f;
  list.GetFace(0, f);
  EXPECT_TRUE(f.Copy(1));
  EXPECT_EQ(CornersOf(list, 0), (Corners{1, 2, 3, 4, 5}));
  // The list form refuses a missing or empty source face.
  CUVWFaceList other;
  Build(other, {{}});
  EXPECT_FALSE(list.CopyFace(0, 0, other, false));
  EXPECT_FALSE(list.CopyFace(0, 5, false));
  // Data only: flags without corners.
  Build(other, {{9, 9, 9}});
  other.SetFaceFlags(0, FACE_MARKED, true);
  // The target's flags are replaced, not merged: FACE_SELECTED from the earlier copy is gone and
  // FACE_MARKED stands alone, while the five corners stay.
  EXPECT_TRUE(list.CopyFace(1, 0, other, true));
  EXPECT_EQ(list.GetFaceFlags(1), unsigned(FACE_MARKED));
  EXPECT_EQ(CornersOf(list, 1), (Corners{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// Sizing

TEST(FaceListSizing, ExactModeLeavesNewFacesWithoutCapacity) {
  CUVWFaceList list;
  Build(list, {{1, 2, 3}, {4, 5, 6}});
  list.SetSize(4, CFaceList::SETSIZE_EXACT);
  EXPECT_EQ(list.GetSize(), 4u);
  EXPECT_EQ(list.GetFaceCapacity(2), 0u);
  EXPECT_EQ(list.GetFaceCapacity(3), 0u);
  // A face without capacity still needs its 4-byte header, so two triangles and two bare headers
  // use 32 + 8 = 40 bytes, with face 2 at 32 and face 3 at 36.
  EXPECT_EQ(list.GetRecords().GetUsedLength(), 2u * 16u + 2u * 4u);
  const uint64_t offset2 = list.GetRecords().GetOffset(2);
  const uint64_t offset3 = list.GetRecords().GetOffset(3);
  // The order matters. Face 3 ends the block and widens at 36 up to 52; face 2 then has a
  // neighbour behind it and moves to 52. Growing face 2 first would put it behind face 3, which
  // could then no longer grow in place.
  list.SetFaceSize(3, 3);  // the last grows in place
  EXPECT_EQ(list.GetRecords().GetOffset(3), offset3);
  list.SetFaceSize(2, 3);  // another moves to the end
  EXPECT_NE(list.GetRecords().GetOffset(2), offset2);
  EXPECT_EQ(list.GetRecords().GetOffset(2), list.GetRecords().GetUsedLength() - 16u);
  EXPECT_EQ(CornersOf(list, 0), (Corners{1, 2, 3}));
}

TEST(FaceListSizing, GrownListsStoreAsExactOnes) {
  // Faces grown in place and elsewhere store the same bytes as faces made
  // with exact capacities.
  CUVWFaceList grown;
  grown.SetSize(3, 0, CFaceList::SETSIZE_NORMAL, -1);
  // Filling face 2 first and adding corners one at a time makes faces 0 and 1 outgrow their places
  // and leave dead bytes behind. Face f ends with 4 + f corners, the same as in the exact list.
  for (unsigned int f : {2u, 0u, 1u}) {
    CFace face;
    grown.GetFace(f, face);
    for (int k = 0; k < int(4 + f); ++k) face.AddIndex(int(10 * f) + k);
  }
  CUVWFaceList exact;
  unsigned int capacities[] = {4, 5, 6};
  exact.SetSize(3, capacities, 0, -1);
  for (unsigned int f = 0; f < 3; ++f) {
    int* p = exact.SetFaceSize(f, int(4 + f));
    for (int k = 0; k < int(4 + f); ++k) p[k] = int(10 * f) + k;
  }
  EXPECT_GT(grown.GetRecords().GetUsedLength(), exact.GetRecords().GetUsedLength());
  // The exact block takes 20 + 24 + 28 = 72 bytes. Equal bytes mean that storing leaves out the
  // gaps and writes records in face order, so the editing history of a list doesn't show in its
  // stored records.
  EXPECT_EQ(RecordBlock(grown), RecordBlock(exact));
}

TEST(FaceListSizing, ModelSizesAndExpansion) {
  CUVWFaceList source;
  unsigned int capacities[] = {3, 7};
  source.SetSize(2, capacities, 0, -1);
  CUVWFaceList copy;
  // A model list lends its face count and capacities, not its corners: the copied face 1 has room
  // for seven but a size of 0.
  copy.SetSizeAndFlags(source, FACE_UNDEFINED);
  EXPECT_EQ(copy.GetSize(), 2u);
  EXPECT_EQ(copy.GetFaceCapacity(1), 7u);
  EXPECT_EQ(copy.GetFaceSize(1), 0);
  EXPECT_EQ(copy.GetNumberOfFaces(FACE_UNDEFINED, true), 2);
  // Expanding appends the model's faces behind the existing ones, so new face 3 takes its capacity
  // from source face 1. The flags go to the appended faces alone, and the per-face data grows
  // along to four entries.
  copy.ExpandSizeAndFlags(source, FACE_SELECTED);
  EXPECT_EQ(copy.GetSize(), 4u);
  EXPECT_EQ(copy.GetDataChunks().GetDataSize(), 4u);
  EXPECT_EQ(copy.GetFaceCapacity(3), 7u);
  EXPECT_EQ(copy.GetFaceFlags(3), unsigned(FACE_SELECTED));
  EXPECT_EQ(copy.GetFaceFlags(1), unsigned(FACE_UNDEFINED));

  CUVWFaceList flagged;
  flagged.SetSize(1);
  // The list already has one face, so growing to three applies the flag to faces 1 and 2 and
  // leaves face 0 as it was.
  flagged.SetSizeAndFlags(3, FACE_MARKED);
  EXPECT_EQ(flagged.GetFaceFlags(0), 0u);
  EXPECT_EQ(flagged.GetFaceFlags(2), unsigned(FACE_MARKED));

  // Giving each face two corners marks it invalid, and four corners clear the mark again, the same
  // rule that AddIndex follows.
  flagged.SetFacesSize(2);
  EXPECT_EQ(flagged.GetNumberOfFaces(FACE_INVALID, true), 3);
  flagged.SetFacesSize(4);
  EXPECT_EQ(flagged.GetNumberOfFaces(FACE_INVALID, true), 0);
  EXPECT_EQ(flagged.GetFaceSize(2), 4);
}

TEST(FaceListSizing, StampAndChangedFlag) {
  CUVWFaceList list;
  const unsigned int s0 = list.GetChangedStamp();
  list.SetSize(3);
  EXPECT_GT(list.GetChangedStamp(), s0);
  EXPECT_TRUE(list.IsFlagSet(FACELIST_CHANGED));
  // UpdateList answers whether there was a change to take up and clears FACELIST_CHANGED, so a
  // second call has nothing to report.
  EXPECT_TRUE(list.UpdateList(nullptr));
  EXPECT_FALSE(list.UpdateList(nullptr));
  const unsigned int s1 = list.GetChangedStamp();
  // None of these three calls touches the stamp or the flag, although the last two work on
  // corners. Code that edits corners and wants others to notice must set FACELIST_CHANGED itself,
  // which also raises the stamp by one.
  list.SetSize(3);  // same count
  list.SetFaceSize(0, 3);
  list.FlipNormals(_FACE_PROPERTIES(0), true);
  EXPECT_EQ(list.GetChangedStamp(), s1);
  EXPECT_FALSE(list.IsFlagSet(FACELIST_CHANGED));
  list.SetFlag(FACELIST_CHANGED, true);
  EXPECT_EQ(list.GetChangedStamp(), s1 + 1);
  list.RemoveAll();
  EXPECT_EQ(list.GetSize(), 0u);
  EXPECT_EQ(list.GetDataChunkNbr(), 1u);  // chunks kept, emptied
  EXPECT_EQ(list.GetDataChunks().GetDataSize(), 0u);
}

TEST(FaceListSizing, PreAllocateThenFill) {
  CUVWFaceList list;
  // Room for 100 faces with 400 corners in total is 100 * 4 bytes of headers plus 400 * 4 bytes of
  // corners, or 2000. The face count stays 0 until SetSize is called.
  list.PreAllocate(100, 400, false);
  EXPECT_EQ(list.GetSize(), 0u);
  EXPECT_GE(list.GetRecords().GetBufferSize(), 100u * 20u);
  list.SetSize(100, 4, CFaceList::SETSIZE_KEEP, -1);
  EXPECT_EQ(list.GetFaceCapacity(99), 4u);
  EXPECT_EQ(list.GetDataChunks().GetDataSize(), 100u);
}

// ---------------------------------------------------------------------------
// Flags and counts

TEST(FaceListCounts, CountingByFlagsAndCorners) {
  CUVWFaceList empty;
  // With no faces to contradict it, "all triangular" holds, while the two questions that need at
  // least one matching face answer false.
  EXPECT_TRUE(empty.IsTriangular(_FACE_PROPERTIES(0), true));
  EXPECT_FALSE(empty.HasQuadrangle(_FACE_PROPERTIES(0), true));
  EXPECT_FALSE(empty.HasNGons(_FACE_PROPERTIES(0), true));

  CUVWFaceList list;
  Build(list, {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}});
  list.SetFaceFlags(3, FACE_INVALID, true);
  list.SetFaceFlags(1, FACE_SELECTED | FACE_MARKED, true);
  // Property 0 asks for no particular flag but leaves out skipped faces: 3 + 4 + 5 = 12, without
  // the invalid hexagon. By FACE_SELECTED the same corners split into 4 for the quad and 3 + 5 = 8
  // for the others.
  EXPECT_EQ(list.GetIndexesCount(_FACE_PROPERTIES(0), true), 12u);
  EXPECT_EQ(list.GetIndexesCount(FACE_SELECTED, true), 4u);
  EXPECT_EQ(list.GetIndexesCount(FACE_SELECTED, false), 8u);
  EXPECT_FALSE(list.IsTriangular(_FACE_PROPERTIES(0), true));
  EXPECT_TRUE(list.IsTriangular(FACE_MARKED, false) == false);
  EXPECT_TRUE(list.HasQuadrangle(FACE_SELECTED, true));
  EXPECT_FALSE(list.HasQuadrangle(FACE_SELECTED, false));
  EXPECT_TRUE(list.HasNGons(_FACE_PROPERTIES(0), true));
  EXPECT_EQ(list.GetFaceCount(5, _FACE_PROPERTIES(0), true), 1);
  EXPECT_EQ(list.GetFaceCount(0xFFFFFFFFu, _FACE_PROPERTIES(0), true), 1);  // the 6-gon is invalid
  // Mask: any bit; property: every bit; skipped faces count.
  EXPECT_EQ(list.GetNumberOfFaces(unsigned(FACE_SELECTED | FACE_INVALID), true), 2);
  // The argument's type chooses the rule. As a plain mask these two bits match face 1 and face 3;
  // wrapped in _FACE_PROPERTIES they would have to be set on one face together, and no face has
  // both.
  EXPECT_EQ(list.GetNumberOfFaces(_FACE_PROPERTIES(FACE_SELECTED | FACE_INVALID), true), 0);
  EXPECT_EQ(list.GetNumberOfFaces(_FACE_PROPERTIES(FACE_SELECTED | FACE_MARKED), true), 1);
  EXPECT_TRUE(list.CheckFaceFlags(1, FACE_SELECTED | FACE_MARKED, true));
  // With false each of the given bits must be clear. The empty mask on face 9 still answers false,
  // so the result there comes from the index being out of range.
  EXPECT_TRUE(list.CheckFaceFlags(0, FACE_SELECTED | FACE_MARKED, false));
  EXPECT_FALSE(list.CheckFaceFlags(9, 0, false));

  // An upper bound beyond the list is cut to its size, so faces 1, 2 and 3 get the flag. The
  // invalid hexagon is among them: skipping applies to the corner questions, not to setting flags.
  list.SetFacesFlags(1, 99, FACE_BORDER, true);
  EXPECT_EQ(list.GetNumberOfFaces(FACE_BORDER, true), 3);
  list.SetFacesFlags(5, 2, FACE_BORDER, false);  // first beyond the bound: nothing
  EXPECT_EQ(list.GetNumberOfFaces(FACE_BORDER, true), 3);
}

TEST(FaceListCounts, FlipNormalsAndInheritFlags) {
  CUVWFaceList list;
  Build(list, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
  list.SetFaceFlags(1, FACE_SELECTED, true);
  list.SetFaceFlags(2, FACE_UNDEFINED, true);
  list.FlipNormals(FACE_SELECTED, true);
  EXPECT_EQ(CornersOf(list, 0), (Corners{0, 1, 2}));
  EXPECT_EQ(CornersOf(list, 1), (Corners{5, 4, 3}));
  // Face 1 is turned a second time here and is back at {3, 4, 5}; face 2 is FACE_UNDEFINED and
  // therefore left alone.
  list.FlipNormals(_FACE_PROPERTIES(0), false);  // property 0: every face not skipped
  EXPECT_EQ(CornersOf(list, 0), (Corners{2, 1, 0}));
  EXPECT_EQ(CornersOf(list, 2), (Corners{6, 7, 8}));

  CVCFaceList target;
  target.SetSize(3);
  target.SetFaceFlags(2, FACE_MARKED, true);
  // The faces are paired by index. Source face 1 is selected, so target face 1 gets FACE_MARKED
  // beside the mark face 2 already had, which makes two.
  EXPECT_TRUE(target.InheritFlags(list, FACE_SELECTED, FACE_MARKED, true));
  EXPECT_EQ(target.GetNumberOfFaces(FACE_MARKED, true), 2);
  EXPECT_TRUE(target.InheritFlags(list, FACE_SELECTED, FACE_MARKED, false));
  EXPECT_EQ(target.GetNumberOfFaces(FACE_MARKED, true), 1);
  CVCFaceList shorter;
  shorter.SetSize(2);
  // Without a partner for each face nothing can be paired, so lists of different sizes are
  // refused.
  EXPECT_FALSE(shorter.InheritFlags(list, FACE_SELECTED, FACE_MARKED, false));
}

// ---------------------------------------------------------------------------
// Copies and single faces

TEST(FaceListCopies, AssignmentCopiesFacesAndChunks) {
  CUVWFaceList source;
  Build(source, {{0, 1, 2}, {2, 1, 3, 4}});
  source.SetFaceFlags(1, FACE_SELECTED, true);
  // Each face's present index is kept in a data chunk of its own, which the assignment has to
  // carry over. Asking for a chunk that doesn't exist answers 0xFFFFFFFF rather than a face.
  source.SaveFacesIndex(FCC("FAOI"));
  source.SetFlag(FACELIST_SAVED, true);
  CUVWFaceList copy;
  // The flag is cleared beforehand so that finding it set later proves that the assignment marked
  // the change.
  copy.SetFlag(FACELIST_CHANGED, false);
  const unsigned int stamp = copy.GetChangedStamp();
  copy = source;
  EXPECT_EQ(copy.GetSize(), 2u);
  EXPECT_EQ(CornersOf(copy, 1), (Corners{2, 1, 3, 4}));
  EXPECT_EQ(copy.GetFaceFlags(1), unsigned(FACE_SELECTED));
  EXPECT_EQ(copy.GetOriginalIndex(1, FCC("FAOI")), 1u);
  EXPECT_EQ(copy.GetOriginalIndex(1, FCC("NONE")), 0xFFFFFFFFu);
  EXPECT_GT(copy.GetChangedStamp(), stamp);
  EXPECT_TRUE(copy.IsFlagSet(FACELIST_CHANGED));
  EXPECT_FALSE(copy.IsFlagSet(FACELIST_SAVED));  // Inherit clears list flags
  EXPECT_EQ(copy.GetChecksum(0xC), source.GetChecksum(0xC));
}

TEST(FaceListCopies, SingleFaceRoundTrip) {
  CUVWFaceList list;
  Build(list, {{0, 1, 2}, {2, 1, 3, 4, 5}});
  list.SetFaceFlags(1, FACE_SELECTED, true);
  CSingleFace single(list);
  list.CopyTo(1, single);
  EXPECT_EQ(single.GetSize(), 5);
  EXPECT_EQ(single.GetFace().GetFlags(), unsigned(FACE_SELECTED));
  // Face 0 grows from three to five corners here, so the copy back has to make room as well as
  // transfer corners and flags.
  list.CopyFrom(0, single);
  EXPECT_EQ(CornersOf(list, 0), (Corners{2, 1, 3, 4, 5}));
  EXPECT_EQ(list.GetFaceFlags(0), unsigned(FACE_SELECTED));
  list.CopyTo(2, single);  // at the count: no corners, chunks kept
  EXPECT_EQ(single.GetSize(), 0);
  EXPECT_EQ(single.GetDataChunks().GetDataSize(), 1u);
  list.CopyTo(3, single);  // beyond: chunks emptied
  EXPECT_EQ(single.GetDataChunks().GetDataSize(), 0u);
}

TEST(FaceListCopies, IndexCheckAgainstThePointCount) {
  CUVWFaceList list;
  Build(list, {{0, 1, 2}, {2, 1, 3}});
  // The largest index is 3, so four points are enough and three are not. An index must be below
  // the point count, and the -1 written further down shows that negative ones fail as well.
  EXPECT_TRUE(list.CheckIndexes(4));
  EXPECT_FALSE(list.CheckIndexes(3));
  list.SetFaceSize(0, 3)[0] = -1;
  EXPECT_FALSE(list.CheckIndexes(4));
  // A loader refuses the stream and keeps nothing of it.
  EXPECT_EQ(CauseOf([&] { list.RequireIndexes(4); }), CXArchiveException::badIndex);
  EXPECT_EQ(list.GetSize(), 0u);
  // The refusal above emptied the list, so there is no index left to object to and even a point
  // count of 0 passes.
  EXPECT_EQ(CauseOf([&] { list.RequireIndexes(0); }), -1);
}

// ---------------------------------------------------------------------------
// Checksum

TEST(FaceListChecksum, CornersAndChunks) {
  CUVWFaceList list;
  Build(list, {{5, 6, 7}});
  // The argument selects the parts to include: 0x4 the corners, 0x8 the data chunks, and 0 nothing
  // at all.
  EXPECT_EQ(list.GetChecksum(0), 0u);
  // The hash is chained: each corner is added to the previous hash before hashing again, so the
  // same corners in another order would normally give another value. Skipped faces contribute
  // nothing, which brings the sum back to 0 below.
  const uint32_t expected = WangHash32(WangHash32(WangHash32(0 + 5) + 6) + 7);
  EXPECT_EQ(list.GetChecksum(0x4), expected);
  list.SetFaceFlags(0, FACE_UNDEFINED, true);
  EXPECT_EQ(list.GetChecksum(0x4), 0u);

  // The chunk part is a sum over the chunks: independent of their order.
  CUVWFaceList a, b;
  Build(a, {{0, 1, 2}, {1, 2, 3}});
  Build(b, {{0, 1, 2}, {1, 2, 3}});
  a.AddDataChunk(FCC("BKMT"), new CBackFaceMaterialMethods);
  a.AddDataChunk(FCC("TGID"), new CFaceTagIDMethods);
  // Removing and re-adding the property chunk puts it last in b, while it stays first in a; the
  // other two chunks are swapped as well.
  b.RemoveDataChunk(kFacePropertyChunk);
  b.AddDataChunk(FCC("TGID"), new CFaceTagIDMethods);
  b.AddDataChunk(FCC("BKMT"), new CBackFaceMaterialMethods);
  b.AddDataChunk(kFacePropertyChunk, new CFacePropertyMethods);
  EXPECT_EQ(a.GetChecksum(0x8), b.GetChecksum(0x8));
  // Rules out that the two sums were equal merely because neither list contributed anything.
  EXPECT_NE(a.GetChecksum(0x8), 0u);
  *static_cast<uint32_t*>(b.GetData(FCC("BKMT"), 1)) = 4;
  EXPECT_NE(a.GetChecksum(0x8), b.GetChecksum(0x8));
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// Triangle (0, 1, 2) and quad (2, 1, 3, 4) selected, list flags saved.
void FillStored(CFaceList& list) {
  Build(list, {{0, 1, 2}, {2, 1, 3, 4}});
  list.SetFaceFlags(1, FACE_SELECTED, true);
  list.SetFlag(FACELIST_SAVED, true);
  // This flag must not reach the stream. The expected bytes hold 0x100000 alone, and a list read
  // back reports just FACELIST_SAVED.
  list.SetFlag(FACELIST_CHANGED, true);
}

Bytes StoredBytes(bool schema) {
  Bytes b;
  if (schema) PutU32(b, 1);
  PutU32(b, 2);         // faces
  PutU32(b, 0x100000);  // list flags kept
  PutU32(b, 2);         // records
  // Used length and size are 64-bit values written as low and high halves. Both are 36: 16 bytes
  // for the triangle and 20 for the quad.
  for (int twice = 0; twice < 2; ++twice) PutU32(b, 36), PutU32(b, 0);  // used, size
  // The record header is the corner count followed by the capacity, 16 bits each.
  PutU16(b, 3), PutU16(b, 3);
  for (uint32_t v : {0u, 1u, 2u}) PutU32(b, v);
  PutU16(b, 4), PutU16(b, 4);
  for (uint32_t v : {2u, 1u, 3u, 4u}) PutU32(b, v);
  PutU32(b, 2), PutU32(b, 2), PutU32(b, 0);  // offsets: size, split, grow-by
  // The quad's record begins right behind the 16 bytes of the triangle. These offsets count from
  // the start of the record block, not of the stream.
  PutU32(b, 0), PutU32(b, 16);
  // The chunks: one 'FCPR' chunk, main and copied.
  if (schema) PutU32(b, 1);
  PutU32(b, 1), PutU32(b, 2), PutU32(b, 0xFFFFFFFF);
  PutFcc(b, "FCPR");
  PutU32(b, 3);
  PutU32(b, 0);
  PutU16(b, 2);
  PutU32(b, 0);
  PutNewClass(b, "CFacePropertyMethods");
  // One property word for each face, in face order: the triangle has no flags, the quad has
  // FACE_SELECTED.
  PutU32(b, 0), PutU32(b, 0x40);
  return b;
}

void Read(CFaceList& list, const Bytes& bytes, uint32_t version = 3) {
  Load(bytes, [&](CXArchive& ar) { list.Serialize(ar); }, version);
}

}  // namespace

TEST(FaceListStored, BytesAtVersionsThreeAndTwo) {
  CUVWFaceList list;
  FillStored(list);
  EXPECT_EQ(Store([&](CXArchive& ar) { list.Serialize(ar); }), StoredBytes(true));
  for (uint32_t version : {3u, 2u}) {
    SCOPED_TRACE(version);
    CUVWFaceList back;
    // Version 2 streams lack the two schema words, one before the list and one before the chunks.
    // Both forms must give the same list, which is then stored again in the newer form.
    Read(back, StoredBytes(version > 2), version);
    EXPECT_EQ(back.GetSize(), 2u);
    EXPECT_EQ(CornersOf(back, 1), (Corners{2, 1, 3, 4}));
    EXPECT_EQ(back.GetFaceFlags(1), unsigned(FACE_SELECTED));
    EXPECT_EQ(back.GetListFlags(), unsigned(FACELIST_SAVED));
    EXPECT_EQ(back.GetChecksum(0xC), list.GetChecksum(0xC));
    EXPECT_EQ(Store([&](CXArchive& ar) { back.Serialize(ar); }), StoredBytes(true));
  }
}

TEST(FaceListStored, TrianglesWithoutTheirOffsetTableStoreTheTable) {
  CUVWFaceList list;
  Build(list, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}});
  // Drops the offset table, possible because the three records share one capacity. The stream
  // still has to contain offsets 0, 16 and 32, so the saving in memory stays invisible to readers.
  list.FreeExtra();
  ASSERT_TRUE(list.GetRecords().HasImplicitOffsets());
  // The record block and the offset table as a list with its table
  // stores them.
  Bytes want;
  PutU32(want, 3);                                                            // records
  for (int twice = 0; twice < 2; ++twice) PutU32(want, 48), PutU32(want, 0);  // used, size
  for (const Corners& face : {Corners{0, 1, 2}, Corners{2, 1, 3}, Corners{3, 1, 4}}) {
    PutU16(want, 3), PutU16(want, 3);
    for (int v : face) PutU32(want, uint32_t(v));
  }
  PutU32(want, 3), PutU32(want, 3), PutU32(want, 0);  // offsets: size, split, grow-by
  PutU32(want, 0), PutU32(want, 16), PutU32(want, 32);
  const Bytes all = Store([&](CXArchive& ar) { list.Serialize(ar); });
  // Stops the test if the stream is too short, because the slice below would otherwise run past
  // its end.
  ASSERT_GE(all.size(), 12 + want.size());
  EXPECT_EQ(Bytes(all.begin() + 12, all.begin() + 12 + long(want.size())), want);
  // The same list with its table stores the same bytes, and reads back.
  CUVWFaceList tabled;
  Build(tabled, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}});
  EXPECT_FALSE(tabled.GetRecords().HasImplicitOffsets());
  EXPECT_EQ(Store([&](CXArchive& ar) { list.Serialize(ar); }), Store([&](CXArchive& ar) { tabled.Serialize(ar); }));
  CUVWFaceList back;
  Read(back, Store([&](CXArchive& ar) { list.Serialize(ar); }));
  EXPECT_EQ(CornersOf(back, 2), (Corners{3, 1, 4}));
}

TEST(FaceListStored, EmptyListStoresNoRecordBlock) {
  CUVWFaceList list;
  Bytes want;
  // Schema, face count, flags and record count. After a record count of 0 neither lengths nor an
  // offset table follow; the chunk part starts at once, with its layout but no face values.
  PutU32(want, 1), PutU32(want, 0), PutU32(want, 0), PutU32(want, 0);
  PutU32(want, 1), PutU32(want, 1), PutU32(want, 0), PutU32(want, 0xFFFFFFFF);
  PutFcc(want, "FCPR"), PutU32(want, 3), PutU32(want, 0), PutU16(want, 0), PutU32(want, 0);
  PutNewClass(want, "CFacePropertyMethods");
  const Bytes got = Store([&](CXArchive& ar) { list.Serialize(ar); });
  EXPECT_EQ(got, want);
  CUVWFaceList back;
  Read(back, got);
  EXPECT_EQ(back.GetSize(), 0u);
}

TEST(FaceListStored, MalformedStreamsAreRefused) {
  const Bytes good = StoredBytes(true);
  // Overwrites bytes of a good stream from a given position. There the face count is at 4, the
  // used length at 16, the size at 24, the first record's corner count at 32, the second record's
  // capacity at 50, its offset at 84 and the face count of the chunks at 96.
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = good;
    for (uint8_t v : bytes) b.at(at++) = v;
    return b;
  };
  const Bytes cases[] = {
      patched(4, {3}),                             // face count differs from the record count
      patched(16, {40}),                           // used above size
      patched(16, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}),  // huge sizes: the stream ends first
      patched(24, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),  // huge buffer size
      patched(32, {9}),                            // corner count above the capacity
      patched(50, {200}),                          // second record beyond the used length
      patched(50, {8}),                            // capacity past the end
      patched(84, {18}),                           // misaligned offset
      patched(84, {40}),                           // offset beyond the used length
      patched(96, {3}),                           // chunk count differs from the faces
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CUVWFaceList back;
    // Each case must end in an archive cause, which is 0 or above, and leave no partly read faces
    // behind.
    EXPECT_GE(CauseOf([&] { Read(back, cases[i]); }), 0) << i;
    EXPECT_EQ(back.GetSize(), 0u) << i;
    EXPECT_EQ(back.GetMainData(0), nullptr);
    // A failed read may drop the faces but not the chunk definitions, or the list could not hold
    // face properties when used again.
    back.SetSize(1);  // the layout survives
    EXPECT_NE(back.GetMainData(0), nullptr) << i;
  }
}

TEST(FaceListStored, SmallPropertyRecordsAreRefusedByLayoutsThatNeedMore) {
  // A list of 4-byte property records read into a 3D-sized layout.
  class CWideList : public CUVWFaceList {
   public:
    // Raises the size a property record must have to 8 bytes. The stream offers 4, so accepting it
    // would leave later accesses reading past each record.
    CWideList() { m_propertySize = 8; }
  };
  CWideList back;
  EXPECT_EQ(CauseOf([&] { Read(back, StoredBytes(true)); }), CXArchiveException::badClass);
}

TEST(FaceListStored, TruncatedStreamsNeverCrash) {
  const Bytes good = StoredBytes(true);
  // Tries each proper prefix, from the empty stream to one that lacks the last byte of the quad's
  // flags. A read that ends normally would give -1, so every cut has to be noticed.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes part(good.begin(), good.begin() + long(n));
    CUVWFaceList back;
    EXPECT_NE(CauseOf([&] { Read(back, part); }), -1) << n;
  }
}

// ---------------------------------------------------------------------------
// Corner points

TEST(FaceView, CornerPointsThroughTheBundle) {
  C3DPointList points;
  points.SetSize(4);
  // Point i lies at (i, 2i, 1), so the centre of face 0 is ((0 + 1 + 2) / 3, (0 + 2 + 4) / 3, 1) =
  // (1, 2, 1).
  for (int i = 0; i < 4; ++i) points[i]->Set(float(i), float(2 * i), 1.0f);
  points[1]->flags = POINT_SELECTED;
  points[2]->flags = POINT_SELECTED | POINT_BORDER;
  CUVWFaceList faces;
  Build(faces, {{0, 1, 2}, {1, 2, 3}});
  CGeomInfo info(&faces, &points);
  CFace f;
  faces.GetFace(0, f);
  C4DPoint centre;
  f.GetCenter(&info, centre);
  EXPECT_EQ(centre.dimension, 3);
  EXPECT_DOUBLE_EQ(centre[0], 1.0);
  EXPECT_DOUBLE_EQ(centre[1], 2.0);
  EXPECT_DOUBLE_EQ(centre[2], 1.0);

  // The last argument is the state asked for, and the answer tells how many corners have it.
  // Points 1 and 2 are selected and point 0 is not, hence FLAG_SOME; no corner is invalid, so
  // asking for "not invalid" gives FLAG_ALL.
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_SELECTED, true), FLAG_SOME);
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_BORDER, false), FLAG_SOME);
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_INVALID, false), FLAG_ALL);
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_INVALID, true), FLAG_NONE);
  EXPECT_TRUE(f.IsOnePointFlagSet(&info, POINT_BORDER, true));
  EXPECT_FALSE(f.IsOnePointFlagSet(&info, POINT_INVALID, true));
  // The flag is written to the points themselves, which other faces share. Point 3 belongs to the
  // second face alone and must stay untouched.
  f.SetPointFlag(&info, POINT_INVALID, true);
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_INVALID, true), FLAG_ALL);
  EXPECT_FALSE(points[3]->IsFlagSet(POINT_INVALID));
  // Skipped faces answer nothing.
  f.SetFlag(FACE_UNDEFINED, true);
  // All three corner points still have the flag, so the negative answers come from the face being
  // skipped.
  EXPECT_EQ(f.IsPointFlagSet(&info, POINT_INVALID, true), FLAG_NONE);
  EXPECT_FALSE(f.IsOnePointFlagSet(&info, POINT_INVALID, true));
  // A face without corners leaves the centre alone.
  faces.SetFaceSize(1, 0);
  faces.GetFace(1, f);
  // An arbitrary marker: GetCenter sets the dimension when it computes a centre, so an unchanged 7
  // shows that it wrote nothing.
  centre.dimension = 7;
  f.GetCenter(&info, centre);
  EXPECT_EQ(centre.dimension, 7);
}

namespace {

// Resizing a list to the count it has, or growing it, keeps every face in a
// record of its own.
TEST(FaceList, ResizingKeepsFacesInTheirOwnRecords) {
  CUVWFaceList list;
  list.SetSize(2);
  CFace f;
  list.GetFace(0, f);
  f.SetTriangle(1, 2, 3);
  list.GetFace(1, f);
  f.SetTriangle(4, 5, 6);
  // Count 2 is the size the list already has and count 3 makes it grow. Both passes use the same
  // list, so the second also checks what the first left behind.
  for (int count : {2, 3}) {
    list.SetSize(count);
    EXPECT_EQ(CornersOf(list, 0), (Corners{1, 2, 3})) << count;
    EXPECT_EQ(CornersOf(list, 1), (Corners{4, 5, 6})) << count;
  }
}

}  // namespace

TEST(FaceList, FlagCountsOfALargeListAreTheSameOnATeam) {
  // Blocks of faces count side by side, the flags read in place.
  CUVWFaceList list;
  list.SetSize(200000);
  for (unsigned int f = 0; f < 200000; ++f) {
    if (f % 3 == 0) list.SetFaceFlags(f, FACE_MARKED, true);
    // Adds to the flags set above, so a face whose index is divisible by 21 has both.
    if (f % 7 == 0) list.SetFaceFlags(f, FACE_INVALID, true);
  }
  auto counts = [&](unsigned int threads) {
    // The thread limit outlives this call, so it is saved and put back to keep the other tests at
    // their usual count.
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    // The first count compares the masked bits with a value: marked but not invalid, 66,667 -
    // 9,524 = 57,143. The others take any of the bits, both bits, and the mark being absent.
    // Invalid faces are counted here, not skipped.
    const std::vector<int> n = {list.CountFacesWithFlags(FACE_MARKED | FACE_INVALID, FACE_MARKED),
                                list.GetNumberOfFaces(unsigned(FACE_MARKED | FACE_INVALID), true),
                                list.GetNumberOfFaces(_FACE_PROPERTIES(FACE_MARKED | FACE_INVALID), true),
                                list.GetNumberOfFaces(FACE_MARKED, false)};
    OMPSetMaxThreadCount(saved);
    return n;
  };
  // 66,667 marked, 28,572 invalid, 9,524 both.
  const std::vector<int> expected = {66667 - 9524, 66667 + 28572 - 9524, 9524, 200000 - 66667};
  // One thread gives the plain count; eight must reach the same totals, so no block of faces may
  // be missed or counted twice at its borders.
  EXPECT_EQ(counts(1), expected);
  EXPECT_EQ(counts(8), expected);
}
