// Point lists: change stamp and flags, chunks in step with the points,
// copies, point status, the flag checksum and the stored form.
#include <gtest/gtest.h>

#include <cstring>

#include "3dqorl/geometry/point_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "geometry_test_support.h"
#include "qorltools/services/worker_count.h"

using namespace geomtest;

namespace {

// Id of the chunk that SavePointsIndex creates; the tests look it up to compare its element count
// with the point count.
const unsigned int kPOOI = FCC("POOI");

// A point list over any layout.
class CAnyPointList : public CPointList {
 public:
  // The element layout is chosen at run time by the methods object. Callers hand over a fresh one
  // and keep no pointer to it.
  explicit CAnyPointList(CElementMethods* methods) { SetMethods(methods); }
  using CPointList::UpdateList;
};

// A 3D list with points (i, 2i, 3i) and flags i.
void Fill(C3DPointList& list, int n) {
  // The size has to be set first, because indexing past the current count gives null.
  list.SetSize(n);
  for (int i = 0; i < n; ++i) {
    list[i]->Set(float(i), float(2 * i), float(3 * i));
    list[i]->flags = unsigned(i);
  }
}

}  // namespace

// The stamp counts changes and does not go back, while the changed bit only lasts until UpdateList
// reports it: the first call returns true and clears the bit, the second returns false.
TEST(PointList, StampAndChangedBit) {
  C3DPointList list;
  EXPECT_EQ(list.GetChangedStamp(), 0u);
  list.SetSize(3);
  EXPECT_EQ(list.GetChangedStamp(), 1u);
  EXPECT_TRUE(list.IsFlagSet(POINTLIST_CHANGED));
  EXPECT_TRUE(list.UpdateList(nullptr));
  EXPECT_FALSE(list.UpdateList(nullptr));
  list.SetSize(3);  // same count: nothing changes
  EXPECT_EQ(list.GetChangedStamp(), 1u);
  EXPECT_FALSE(list.IsFlagSet(POINTLIST_CHANGED));
  // Setting the bit by hand counts as a change as well, so the stamp goes from 1 to 2.
  list.SetFlag(POINTLIST_CHANGED, true);
  EXPECT_EQ(list.GetChangedStamp(), 2u);
  list.RemoveAll();
  EXPECT_EQ(list.GetChangedStamp(), 3u);
  // RemoveAll raises the stamp but leaves no list flag behind, not even the changed bit set just
  // above.
  EXPECT_EQ(list.GetListFlags(), 0u);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(PointList, NegativeSizeIsRefused) {
  C3DPointList list;
  list.SetSize(2);
  bool thrown = false;
  try {
    list.SetSize(-1);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  // The exception arrives as a pointer that the handler does not free, so this call follows the
  // handler.
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // The refusal comes before any change: both points are still there.
  EXPECT_EQ(list.GetSize(), 2);
}

TEST(PointList, AccessOutsideIsNull) {
  C3DPointList list;
  EXPECT_EQ(list[0], nullptr);
  Fill(list, 2);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_EQ(list[-1], nullptr);
  CPointList& base = list;
  // Stepping through the base class must advance by the real element size, so GetNext lands on the
  // same address as index 1.
  EXPECT_EQ(base.GetNext(base.GetFirst()), base[1]);
}

TEST(PointList, ChunksFollowThePoints) {
  C3DPointList list;
  Fill(list, 4);
  // Records each point's present index in the chunk; later reorders and copies carry that number
  // along with the point.
  list.SavePointsIndex();
  EXPECT_EQ(list.GetOriginalIndex(3), 3u);
  // 0xFFFFFFFF is the answer for an index outside the list, for a point added after the save and
  // for a list with no saved indices.
  EXPECT_EQ(list.GetOriginalIndex(4), 0xFFFFFFFFu);
  list.SetSize(6);
  EXPECT_EQ(list.GetDataChunks().GetData(kPOOI)->GetSize(), 6);
  EXPECT_EQ(list.GetOriginalIndex(5), 0xFFFFFFFFu);
  // Entry i names the old position of the point that moves to place i. Place 0 therefore receives
  // old point 3, with x 3 and original index 3.
  const unsigned int order[6] = {3, 0, 1, 2, 5, 4};
  EXPECT_TRUE(list.Reorder(order, 6, false));
  EXPECT_EQ(list.GetOriginalIndex(0), 3u);
  EXPECT_EQ(list[0]->x, 3.0f);
  // The destination comes first, then the source. Point 1 becomes a copy of point 0, which is old
  // point 3 with y = 2 * 3 = 6.
  EXPECT_TRUE(list.CopyPoint(1, 0));
  EXPECT_EQ(list.GetOriginalIndex(1), 3u);
  EXPECT_EQ(list[1]->y, 6.0f);
  // Copying a point onto itself succeeds, while a destination equal to the count of 6 is refused.
  EXPECT_TRUE(list.CopyPoint(2, 2));
  EXPECT_FALSE(list.CopyPoint(6, 0));
  list.RemoveAll();
  // RemoveAll empties the chunk but keeps it attached, so the list still has its chunk layout when
  // it is filled again.
  EXPECT_EQ(list.GetDataChunkNbr(), 1u);
  EXPECT_EQ(list.GetOriginalIndex(0), 0xFFFFFFFFu);
}

TEST(PointList, CopyPointFromAnotherList) {
  C3DPointList a, b;
  Fill(a, 3);
  a.SavePointsIndex();
  Fill(b, 2);
  // Gives b the chunk layout of a without the values, so the points of b have no original index
  // until one is copied in.
  b.AppendDataChunks(&a, true);
  EXPECT_EQ(b.GetOriginalIndex(1), 0xFFFFFFFFu);
  // Copies both the point and its chunk element: z = 3 * 2 = 6 and original index 2 come from
  // point 2 of a.
  EXPECT_TRUE(b.CopyPoint(1, 2, a));
  EXPECT_EQ(b[1]->z, 6.0f);
  EXPECT_EQ(b.GetOriginalIndex(1), 2u);
  EXPECT_FALSE(b.CopyPoint(0, 3, a));
  // A null source list has to be accepted.
  b.AppendDataChunks(nullptr, false);
}

TEST(PointList, AssignmentCopiesEverything) {
  C3DPointList src;
  Fill(src, 3);
  src.SavePointsIndex();
  C3DPointList dst;
  // Taken before the assignment, since assigning must count as a change of the destination.
  const unsigned int before = dst.GetChangedStamp();
  dst = src;
  EXPECT_EQ(dst.GetSize(), 3);
  EXPECT_EQ(*dst[2], *src[2]);
  // Point comparison looks at the coordinates only, so the flags need a check of their own.
  EXPECT_EQ(dst[2]->flags, 2u);
  EXPECT_EQ(dst.GetOriginalIndex(2), 2u);
  EXPECT_GT(dst.GetChangedStamp(), before);
  EXPECT_TRUE(dst.IsFlagSet(POINTLIST_CHANGED));
  // A source list gives its chunk layout to a new list, without data.
  C3DPointList fromSource(&src);
  EXPECT_EQ(fromSource.GetDataChunkNbr(), 1u);
  EXPECT_EQ(fromSource.GetSize(), 0);
}

TEST(PointList, AssignmentBetweenUnrelatedLayoutsIsRefused) {
  C3DPointList points;
  Fill(points, 2);
  C3DVectorList vectors;
  vectors.SetSize(5);
  bool thrown = false;
  try {
    // The cast to the base class selects the assignment that takes any layout and has to compare
    // layouts at run time.
    points = static_cast<const CPointList&>(vectors);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // A refused assignment leaves the destination as it was: two points, with y = 2 * 1 at index 1.
  EXPECT_EQ(points.GetSize(), 2);
  EXPECT_EQ(points[1]->y, 2.0f);
}

TEST(PointList, PointStatus) {
  C3DPointList list;
  Fill(list, 4);  // flags 0, 1, 2, 3
  // The argument type picks the rule. An unsigned mask matches points with any of its bits, here
  // flags 1, 2 and 3; the _POINT_PROPERTIES overload asks for all of them, which only flags 3 has.
  // Passing false counts the points that do not match.
  EXPECT_EQ(list.GetNumberOfPoints(0x3u, true), 3);
  EXPECT_EQ(list.GetNumberOfPoints(0x3u, false), 1);
  EXPECT_EQ(list.GetNumberOfPoints(static_cast<_POINT_PROPERTIES>(3), true), 1);
  EXPECT_EQ(list.GetNumberOfPoints(POINT_INVALID, false), 2);
  list.SetPointsFlags(0x100, true);
  EXPECT_EQ(list.GetNumberOfPoints(POINT_3D_CORNER, true), 4);
  list.SetPointsFlags(0x101, false);
  // Point 3 held 0x103 after the call before; clearing 0x101 leaves 2.
  EXPECT_EQ(list[3]->flags, 2u);
}

TEST(PointList, LargeListsSetAndCountFlagsOnAnyTeam) {
  // Enough points for the team's blocks, with a count that ends inside a
  // block: every point is set and counted once whatever the thread count.
  constexpr int kPoints = 100003;
  // The thread limit outlives the list, so each round saves and restores it. The checks in between
  // are EXPECT, not ASSERT, so a failure still reaches the restoring call.
  for (const unsigned int threads : {1u, 3u, 8u}) {
    const unsigned int saved = unsigned(OMPGetMaxThreadCount());
    OMPSetMaxThreadCount(threads);
    C3DPointList list;
    Fill(list, kPoints);  // flags i
    // Bit 0x100000 lies above every index up to 100002, so no point has it before this call.
    list.SetPointsFlags(0x100000, true);
    list.SetPointsFlags(0x1, false);
    EXPECT_EQ(list.GetNumberOfPoints(0x100000u, true), kPoints) << threads;
    EXPECT_EQ(list.GetNumberOfPoints(0x1u, true), 0) << threads;
    // Any of the bits 0x6: all but i % 8 of 0 and 1; both: i % 8 of 6 and 7.
    EXPECT_EQ(list.GetNumberOfPoints(0x6u, true), kPoints - (kPoints + 7) / 8 - (kPoints + 6) / 8) << threads;
    // 100003 is 8 * 12500 + 3, so remainders 0, 1 and 2 occur 12501 times and the others 12500.
    // Remainders 6 and 7 hold both bits, which leaves 100003 - 25000 = 75003 points here; the line
    // above expects 100003 - 25002 = 75001.
    EXPECT_EQ(list.GetNumberOfPoints(static_cast<_POINT_PROPERTIES>(0x6), false),
              kPoints - (kPoints + 1) / 8 - kPoints / 8)
        << threads;
    // The last point lies in the incomplete final block, where a wrong block end would show.
    EXPECT_EQ(list[kPoints - 1]->flags, (unsigned(kPoints - 1) | 0x100000u) & ~1u) << threads;
    OMPSetMaxThreadCount(saved);
  }
}

TEST(PointList, FlagChecksum) {
  C3DPointList list;
  // The qualified call bypasses the 3D override and reaches the base checksum. Bit 2 of the
  // argument selects the flags; without it the result is 0.
  EXPECT_EQ(list.CPointList::GetChecksum(2), 0u);
  list.SetSize(1);
  EXPECT_EQ(list.CPointList::GetChecksum(1), 0u);
  EXPECT_EQ(list.CPointList::GetChecksum(2), 0x4636B9C9u);  // Wang(0)
  list[0]->flags = 1;
  EXPECT_EQ(list.CPointList::GetChecksum(2), 0x4636B9C9u + 0x10u);
  // The flags of an invalid point do not count.
  list.SetSize(2);
  list[1]->flags = POINT_INVALID;
  const unsigned int sum = list.CPointList::GetChecksum(2);
  list[1]->flags = POINT_INVALID | POINT_BORDER | 0x8000;
  EXPECT_EQ(list.CPointList::GetChecksum(2), sum);
  // Both points are invalid now, so nothing is left to sum.
  list[0]->flags = POINT_INVALID;
  EXPECT_EQ(list.CPointList::GetChecksum(2), 0u);
}

TEST(PointList, PreAllocateAndFreeExtra) {
  C3DPointList list;
  list.SavePointsIndex();
  // Reserves room only; the count stays 0 until SetSize, which then has to grow the chunk to 10
  // elements too.
  list.PreAllocate(100, true);
  EXPECT_EQ(list.GetSize(), 0);
  list.SetSize(10, true);
  EXPECT_EQ(list.GetDataChunks().GetData(kPOOI)->GetSize(), 10);
  EXPECT_EQ(list[9]->x, 0.0f);
  list.FreeExtra();
  EXPECT_EQ(list.GetSize(), 10);
  // SetGrowFactor returns the previous value. The refused -2 leaves 0 in place, so setting 7 still
  // returns 0 and setting 3 returns 7.
  EXPECT_EQ(list.SetGrowFactor(-2), 0);  // a negative value changes nothing
  EXPECT_EQ(list.SetGrowFactor(7), 0);
  EXPECT_EQ(list.SetGrowFactor(3), 7);
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// Pairs the type code a list must report with a function that makes its methods object. A row
// added to the table puts another layout through the round trip.
struct Layout {
  const char* type;
  CElementMethods* (*make)();
};

template <class M>
CElementMethods* Make() {
  // Each call makes a new object, because every list needs methods of its own.
  return new M;
}

const Layout kLayouts[] = {
    {"2DPT", Make<C2DPointMethods>},  {"3DPT", Make<C3DPointMethods>},   {"3DVE", Make<C3DVectorMethods>},
    {"UVWP", Make<CUVWPointMethods>}, {"VCPT", Make<CVCPointMethods>}, {"WGPT", Make<CWeightPointMethods>},
};

// Distinct values in every coordinate and flags word of element i.
void Mark(CPt* p, int i) {
  // Element i gets 10 * i + 1 to 10 * i + 4, for example 11 to 14 for element 1, so a swapped
  // element or coordinate cannot go unnoticed.
  C4DPoint v(4, true);
  for (int k = 0; k < 4; ++k) v[k] = 10 * i + k + 1;
  *p = v;
  p->flags = 0x100u + unsigned(i);
}

}  // namespace

TEST(PointListStored, RoundTripOfEveryLayoutAtVersionsThreeAndTwo) {
  for (const Layout& layout : kLayouts) {
    for (uint32_t version : {3u, 2u}) {
      SCOPED_TRACE(std::string(layout.type) + " v" + std::to_string(version));
      CAnyPointList list(layout.make());
      list.SetSize(3);
      for (int i = 0; i < 3; ++i) Mark(list[i], i);
      list.SavePointsIndex();
      // Writers always lead the list and its chunk set with schema word 1;
      // version 2 files lack both words.
      Bytes bytes = Store([&](CXArchive& ar) { list.Serialize(ar); });
      // Three little-endian words: the list schema, the chunk set schema and a chunk count of 1.
      // The first two are the 8 bytes removed below for version 2.
      ASSERT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
      if (version == 2) bytes.erase(bytes.begin(), bytes.begin() + 8);
      // Starts with the 3D layout on purpose: loading must replace it with the stored one.
      CAnyPointList back(new C3DPointMethods);
      Load(bytes, [&](CXArchive& ar) { back.Serialize(ar); }, version);
      ASSERT_EQ(back.GetSize(), 3);
      EXPECT_EQ(back.GetTypeOfElement(), Code(layout.type));
      for (int i = 0; i < 3; ++i) {
        C4DPoint a, b;
        list[i]->To4DPoint(a);
        back[i]->To4DPoint(b);
        EXPECT_EQ(a.dimension, b.dimension);
        // The loop ends at the dimension the layout reports, so layouts with fewer than four
        // coordinates are compared on what they hold.
        for (int k = 0; k < a.dimension; ++k) EXPECT_EQ(a[k], b[k]);
        EXPECT_EQ(back[i]->flags, list[i]->flags);
        EXPECT_EQ(back.GetOriginalIndex(unsigned(i)), unsigned(i));
      }
    }
  }
}

namespace {

// A 3D list of one point (flags 5; 1, 2, 3) with a 'POOI' chunk, written out
// from the layout.
Bytes OnePointList(const char* methodsClass = "C3DPointMethods") {
  // ChunksMustMatchThePoints patches these bytes by offset, so a change to the order or size of a
  // field here must be carried over there.
  Bytes b;
  PutU32(b, 1);  // list schema
  PutU32(b, 1);  // chunk set schema
  PutU32(b, 1), PutU32(b, 1), PutU32(b, 0xFFFFFFFF);
  PutFcc(b, "POOI"), PutU32(b, 1), PutU32(b, 0);
  PutU16(b, 1), PutU32(b, 0), PutNewClass(b, "COriginalIndexMethods"), PutU32(b, 0);
  PutU16(b, 1), PutU32(b, 0), PutNewClass(b, methodsClass);
  // In the stored form the flags word comes before the coordinates.
  PutU32(b, 5), PutF32(b, 1), PutF32(b, 2), PutF32(b, 3);
  return b;
}

}  // namespace

TEST(PointListStored, BytesOfAThreeDimensionalList) {
  C3DPointList list;
  list.SetSize(1);
  list[0]->Set(1, 2, 3);
  list[0]->flags = 5;
  list.SavePointsIndex();
  // Compares with bytes built by hand, so a mistake made alike in writing and reading cannot hide
  // as it could in a round trip.
  EXPECT_EQ(Store([&](CXArchive& ar) { list.Serialize(ar); }), OnePointList());
  C3DPointList back;
  Load(OnePointList(), [&](CXArchive& ar) { back.Serialize(ar); });
  ASSERT_EQ(back.GetSize(), 1);
  EXPECT_EQ(*back[0], C3DTPoint<float>(1, 2, 3));
  EXPECT_EQ(back.GetOriginalIndex(0), 0u);
}

TEST(PointListStored, ListsRefuseAnotherLayout) {
  C3DPointList points;
  Fill(points, 2);
  // The stream is well formed but names the methods of another layout, which a 3D list must not
  // take over.
  EXPECT_EQ(CauseOf([&] { Load(OnePointList("CUVWPointMethods"), [&](CXArchive& ar) { points.Serialize(ar); }); }),
            CXArchiveException::badClass);
  // The list is left empty, with its own layout.
  EXPECT_EQ(points.GetSize(), 0);
  EXPECT_EQ(points.GetTypeOfElement(), FCC("3DPT"));
  // The refused load must leave usable methods behind: the list can still be sized and indexed.
  points.SetSize(1);
  EXPECT_NE(points[0], nullptr);

  C3DVectorList vectors;
  EXPECT_EQ(CauseOf([&] { Load(OnePointList(), [&](CXArchive& ar) { vectors.Serialize(ar); }); }),
            CXArchiveException::badClass);
  EXPECT_EQ(vectors.GetTypeOfElement(), FCC("3DVE"));
}

TEST(PointListStored, ChunksMustMatchThePoints) {
  Bytes b = OnePointList();
  // Two chunk elements, one point.
  b[12] = 2;
  // Byte 12 is the element count of the chunk set and byte 32 that of the chunk itself. Both say 2
  // now, and the value 9 goes in at byte 65, just after the class name, so the chunk data agrees
  // with itself and only the point count differs.
  b[32] = 2;
  b.insert(b.begin() + 65, {9, 0, 0, 0});
  C3DPointList list;
  EXPECT_GE(CauseOf([&] { Load(b, [&](CXArchive& ar) { list.Serialize(ar); }); }), 0);
  EXPECT_EQ(list.GetSize(), 0);
  // The chunks were read before the mismatch showed, so they have to be dropped along with the
  // points.
  EXPECT_EQ(list.GetDataChunkNbr(), 0u);
}

TEST(PointListStored, TruncatedStreamsNeverCrash) {
  const Bytes full = OnePointList();
  // Tries every proper prefix, from no bytes to all but the last. Each must raise an archive
  // exception and leave no half-read points.
  for (size_t n = 0; n < full.size(); ++n) {
    C3DPointList list;
    const Bytes part(full.begin(), full.begin() + long(n));
    EXPECT_NE(CauseOf([&] { Load(part, [&](CXArchive& ar) { list.Serialize(ar); }); }), -1) << n;
    EXPECT_EQ(list.GetSize(), 0);
  }
}

TEST(PointListStored, ExtendedPointsReadBackAsPlainPoints) {
  C2DPointExtList ext;
  ext.SetSize(2);
  ext[1]->x = 4;
  // The stored layout is that of the plain 2D points; the scratch data of the extended elements is
  // not kept.
  const Bytes bytes = Store([&](CXArchive& ar) { ext.Serialize(ar); });
  C2DPointList plain;
  Load(bytes, [&](CXArchive& ar) { plain.Serialize(ar); });
  EXPECT_EQ(plain.GetTypeOfElement(), FCC("2DPT"));
  EXPECT_EQ(plain[1]->x, 4.0f);
  // The extended list, whose elements carry scratch data, refuses them.
  C2DPointExtList back;
  EXPECT_EQ(CauseOf([&] { Load(bytes, [&](CXArchive& ar) { back.Serialize(ar); }); }), CXArchiveException::badClass);
  // The refused load has not exchanged the layout, so the element size is still that of the
  // extended points.
  EXPECT_EQ(back.GetSizeOfElement(), 64u);
}

TEST(PointListStored, ListsAreCreatableByName) {
  for (const char* name : {"C2DPointList", "C3DPointList", "C3DVectorList"}) {
    const CXRuntimeClass* cls = CXRuntimeClass::FromName(name);
    ASSERT_NE(cls, nullptr) << name;
    // The object comes back as a CXObject, so the cast both proves that it is a point list and
    // gives the pointer that DeleteMe needs.
    CXObject* o = cls->CreateObject();
    ASSERT_NE(o, nullptr);
    EXPECT_NE(dynamic_cast<CPointList*>(o), nullptr);
    DeleteMe(dynamic_cast<CPointList*>(o));
  }
}
