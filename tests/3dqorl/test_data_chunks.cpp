// Per-element data chunks: adding and replacing chunks, sizing in step,
// copies between stores and the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/data_chunks.h"
#include "3dqorl/geometry/point_elements.h"
#include "geometry_test_support.h"

using namespace geomtest;

namespace {

// Runs a store that keeps equally long element arrays, one per four-letter id, through adding,
// replacing, sizing, copying and archiving. Fill sets up the common store of three 4-byte
// elements, which Word and SetWord then read and write by id and index. The stored-form tests go
// the other way: FilledBytes writes by hand the stream that such a store should produce, and the
// tests compare it, load it, or patch words in it at fixed offsets. Those offsets hold only while
// FilledBytes keeps its layout.
const unsigned int kBKMT = FCC("BKMT"), kPOOI = FCC("POOI"), kTGID = FCC("TGID");

// GetData answers null for an unknown id or an index past the end, and nothing here checks for it,
// so callers must pass an element that exists.
uint32_t Word(const CDataChunk& d, unsigned int id, unsigned int i) {
  uint32_t v;
  std::memcpy(&v, d.GetData(id, i), 4);
  return v;
}

void SetWord(CDataChunk& d, unsigned int id, unsigned int i, uint32_t v) { std::memcpy(d.GetData(id, i), &v, 4); }

// A store of three elements with one 'BKMT' chunk holding 10, 11, 12.
void Fill(CDataChunk& d, unsigned int flags = DATACHUNK_COPY) {
  d.AddDataChunk(kBKMT, new CBackFaceMaterialMethods, flags);
  // The chunk is added while the store is still empty, so this call gives it its three elements;
  // SetWord has nowhere to write before it.
  d.SetDataSize(3, false, 0xFFFFFFFFu);
  for (unsigned int i = 0; i < 3; ++i) SetWord(d, kBKMT, i, 10 + i);
}

}  // namespace

TEST(DataChunks, NewChunkTakesTheStoreSize) {
  CDataChunk d;
  d.SetDataSize(4, false, 0xFFFFFFFFu);
  EXPECT_EQ(d.AddDataChunk(kPOOI, new COriginalIndexMethods, 0x101), 1u);
  EXPECT_EQ(d.GetData(kPOOI)->GetSize(), 4);
  EXPECT_EQ(Word(d, kPOOI, 3), 0xFFFFFFFFu);
  // Four elements end at index 3, so index 4 gives null, just as an id without a chunk does.
  EXPECT_EQ(d.GetData(kPOOI, 4), nullptr);
  EXPECT_EQ(d.GetData(kBKMT, 0), nullptr);
  EXPECT_EQ(d.GetSizeOfDataChunk(kPOOI), 4u);
  EXPECT_EQ(d.GetSizeOfDataChunk(kBKMT), 0u);
}

TEST(DataChunks, AddingAgainKeepsOrReplaces) {
  struct Case {
    const char* what;
    // A function rather than an object, so that each case hands AddDataChunk a newly created
    // layout.
    CElementMethods* (*methods)();
    unsigned int flags;
    bool keeps;
  } cases[] = {
      {"same layout", [] { return static_cast<CElementMethods*>(new CBackFaceMaterialMethods); }, 0x1, true},
      {"same layout, replace", [] { return static_cast<CElementMethods*>(new CBackFaceMaterialMethods); }, 0x101,
       false},
      {"other type, same size", [] { return static_cast<CElementMethods*>(new CFaceTagIDMethods); }, 0x1, false},
      {"other size", [] { return static_cast<CElementMethods*>(new CMaxFaceMethods2); }, 0x1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataChunk d;
    Fill(d);
    // The old chunk survives only if the type matches and the 0x100 bit is clear: flags 0x1 keep
    // the 12, 0x101 drop it. Another type replaces it even at the same element size.
    EXPECT_EQ(d.AddDataChunk(kBKMT, c.methods(), c.flags), 1u);
    EXPECT_EQ(d.GetData(kBKMT)->GetSize(), 3);
    // For a replaced chunk only the loss of the old 12 is checked. With the larger layout, Word
    // sees just the first four bytes of element 2.
    if (c.keeps)
      EXPECT_EQ(Word(d, kBKMT, 2), 12u);
    else
      EXPECT_NE(Word(d, kBKMT, 2), 12u);
  }
}

TEST(DataChunks, ChunkWithoutLayoutIsRefused) {
  CDataChunk d;
  Fill(d);
  bool thrown = false;
  try {
    d.AddDataChunk(kBKMT, nullptr, DATACHUNK_REPLACE);
  } catch (CXInvalidArgException*) {
    // The exception arrives as a pointer, so leaving the handler does not destroy the object; the
    // flag carries the result past it.
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // A refused add must leave the existing chunk as it was, even though replacing was asked for.
  EXPECT_EQ(Word(d, kBKMT, 1), 11u);
}

TEST(DataChunks, MainChunk) {
  CDataChunk d;
  Fill(d, DATACHUNK_COPY | DATACHUNK_MAIN);
  EXPECT_EQ(d.GetMainChunkID(), kBKMT);
  EXPECT_EQ(d.GetMainData(1), d.GetData(kBKMT, 1));
  EXPECT_EQ(d.GetMainData(3), nullptr);
  EXPECT_TRUE(d.RemoveDataChunk(kBKMT));
  EXPECT_FALSE(d.RemoveDataChunk(kBKMT));
  // Removing the main chunk must also reset the main id, or GetMainData would go on answering for
  // a chunk that has left the store.
  EXPECT_EQ(d.GetMainChunkID(), CDataChunk::kNoChunk);
  EXPECT_EQ(d.GetMainData(0), nullptr);
}

TEST(DataChunks, SizingKeepsEveryChunkInStep) {
  CDataChunk d;
  Fill(d);
  d.AddDataChunk(kPOOI, new COriginalIndexMethods, 0x1);
  // The argument is added to the size: 3 + 2 = 5. Old elements keep their values and the new ones
  // read 0xFFFFFFFF.
  d.ExpandDataSize(2);
  EXPECT_EQ(d.GetDataSize(), 5u);
  for (unsigned int id : {kBKMT, kPOOI}) EXPECT_EQ(d.GetData(id)->GetSize(), 5);
  EXPECT_EQ(Word(d, kBKMT, 2), 12u);
  EXPECT_EQ(Word(d, kBKMT, 4), 0xFFFFFFFFu);
  // The reversal turns 10, 11, 12 and two unset elements into two unset, 12, 11, 10: index 2 keeps
  // 12 and index 4 gets 10. Being its own inverse, it does not show whether entries name old or
  // new positions.
  const unsigned int order[5] = {4, 3, 2, 1, 0};
  EXPECT_TRUE(d.Reorder(order, 5, false));
  EXPECT_EQ(Word(d, kBKMT, 2), 12u);
  EXPECT_EQ(Word(d, kBKMT, 4), 10u);
  // The order must cover the whole store; 4 entries for 5 elements are refused.
  EXPECT_FALSE(d.Reorder(order, 4, false));
  // RemoveAll drops the elements but keeps both chunks at size 0, while DeleteAll drops the chunks
  // as well.
  d.RemoveAll();
  EXPECT_EQ(d.GetChunksNbr(), 2u);
  EXPECT_EQ(d.GetData(kBKMT)->GetSize(), 0);
  d.DeleteAll();
  EXPECT_EQ(d.GetChunksNbr(), 0u);
  EXPECT_EQ(d.GetFirstChunk(), 0xFFFFFFFFu);
}

TEST(DataChunks, GrowFactor) {
  CDataChunk empty;
  EXPECT_EQ(empty.SetGrowFactor(8), 0);
  CDataChunk d;
  Fill(d);
  d.SetGrowFactor(16);
  // The call returns the factor it replaces, here 16; a store without chunks returned 0 above.
  EXPECT_EQ(d.SetGrowFactor(4), 16);
}

TEST(DataChunks, PreallocationArmsTheNextSizing) {
  CDataChunk d;
  Fill(d);
  d.PreAllocate(100, true);
  EXPECT_EQ(d.GetDataSize(), 0u);
  d.SetDataSize(2, true, 0xFFFFFFFFu);
  EXPECT_EQ(d.GetData(kBKMT)->GetSize(), 2);
  // Element 1 held 11 before the preallocation, so reading the fill value shows that old content
  // does not come back.
  EXPECT_EQ(Word(d, kBKMT, 1), 0xFFFFFFFFu);
}

TEST(DataChunks, InitAndCopyFollowTheCopyFlag) {
  CDataChunk src;
  Fill(src);
  src.AddDataChunk(kTGID, new CFaceTagIDMethods, 0);  // stays with src
  CDataChunk init;
  init.InitDataChunks(src, 2);
  EXPECT_TRUE(init.HasDataChunk(kBKMT));
  EXPECT_FALSE(init.HasDataChunk(kTGID));
  EXPECT_EQ(init.GetData(kBKMT)->GetSize(), 2);
  // Only the layout is taken over: element 0 has the fill value, not the 10 of src.
  EXPECT_EQ(Word(init, kBKMT, 0), 0xFFFFFFFFu);

  CDataChunk dst;
  dst.AddDataChunk(kPOOI, new COriginalIndexMethods, 0);  // src lacks it
  dst.AddDataChunk(kTGID, new CFaceTagIDMethods, 0);
  // Three rules meet here: the flagged 'BKMT' is brought in, 'POOI' goes because src lacks it, and
  // the unflagged 'TGID' stays because dst already had one.
  EXPECT_EQ(dst.CopyData(src), 2u);
  EXPECT_FALSE(dst.HasDataChunk(kPOOI));
  EXPECT_TRUE(dst.HasDataChunk(kTGID));
  EXPECT_EQ(dst.GetDataSize(), 3u);
  EXPECT_EQ(Word(dst, kBKMT, 2), 12u);

  CDataChunk app;
  app.SetDataSize(3, false, 0xFFFFFFFFu);
  app.AppendDataChunks(src, true);
  EXPECT_TRUE(app.HasDataChunk(kBKMT));
  EXPECT_FALSE(app.HasDataChunk(kTGID));
  EXPECT_EQ(app.GetData(kBKMT)->GetSize(), 3);
  CDataChunk withData;
  withData.SetDataSize(3, false, 0xFFFFFFFFu);
  // With false the values come along too, so element 1 arrives as 11. The target is sized to the
  // three elements of src beforehand.
  withData.AppendDataChunks(src, false);
  EXPECT_EQ(Word(withData, kBKMT, 1), 11u);
}

TEST(DataChunks, CopyOneElement) {
  CDataChunk d;
  Fill(d);
  // The destination index comes first: element 2 is copied over element 0, so 10 becomes 12. An
  // index past the end or an empty source copies nothing and returns 0.
  EXPECT_EQ(d.CopyData(0, 2, d), 1u);
  EXPECT_EQ(Word(d, kBKMT, 0), 12u);
  EXPECT_EQ(d.CopyData(3, 0, d), 0u);
  CDataChunk empty;
  EXPECT_EQ(d.CopyData(0, 0, empty), 0u);
}

// ---------------------------------------------------------------------------
// Stored form

namespace {

// The stored store of Fill: schema (version 3 only), 1 chunk, 3 elements,
// grow -1, 'BKMT', flags, marker 0, then the element array (count, grow,
// class, 12 bytes).
Bytes FilledBytes(bool schema, uint32_t flags = 1) {
  Bytes b;
  // With the schema word the chunk count is at offset 4, the element count at 8, the id at 16, the
  // flags at 20, the marker at 24 and the array at 28. Without it everything moves down by 4, so
  // tests that patch offsets pass true.
  if (schema) PutU32(b, 1);
  PutU32(b, 1), PutU32(b, 3), PutU32(b, 0xFFFFFFFF);
  PutFcc(b, "BKMT");
  PutU32(b, flags);
  PutU32(b, 0);
  PutU16(b, 3);
  PutU32(b, 0);
  PutNewClass(b, "CBackFaceMaterialMethods");
  for (uint32_t v : {10u, 11u, 12u}) PutU32(b, v);
  return b;
}

}  // namespace

TEST(DataChunksStored, BytesAtVersionsThreeAndTwo) {
  CDataChunk d;
  Fill(d, 0x101);  // only the low 8 bits are kept
  const Bytes want = FilledBytes(true);
  // The id is written as a little-endian word, so its letters appear reversed as T, M, K, B.
  // Checking this first validates the hand-made bytes before they serve as the reference.
  ASSERT_EQ(Bytes(want.begin() + 16, want.begin() + 20), (Bytes{0x54, 0x4D, 0x4B, 0x42}));
  EXPECT_EQ(Store([&](CXArchive& ar) { d.Serialize(ar); }), want);
  EXPECT_EQ(Store([&](CXArchive& ar) { d.Serialize(ar); }, 0), want);
  for (uint32_t version : {3u, 2u}) {
    SCOPED_TRACE(version);
    CDataChunk back;
    // Only version 3 has the schema word; at version 2 the same word would be read as the chunk
    // count.
    Load(FilledBytes(version > 2), [&](CXArchive& ar) { back.Serialize(ar); }, version);
    EXPECT_EQ(back.GetDataSize(), 3u);
    EXPECT_EQ(back.GetChunksNbr(), 1u);
    EXPECT_EQ(Word(back, kBKMT, 2), 12u);
    EXPECT_EQ(back.GetData(kBKMT)->GetTypeOfElement(), kBKMT);
  }
}

TEST(DataChunksStored, MainFlagIsRestored) {
  CDataChunk back;
  // Flags 3 add bit 2 to the default 1, and that bit marks the main chunk.
  Load(FilledBytes(true, 3), [&](CXArchive& ar) { back.Serialize(ar); });
  EXPECT_EQ(back.GetMainChunkID(), kBKMT);
  EXPECT_EQ(back.GetMainData(0), back.GetData(kBKMT, 0));
}

TEST(DataChunksStored, MalformedStreamsAreRefused) {
  struct Case {
    const char* what;
    size_t offset;  // of the word replaced
    uint32_t value;
  } cases[] = {
      {"chunk count above the stream", 4, 0x7FFFFFFF},
      {"element count not the chunk's", 8, 4},
      {"unknown class marker", 24, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = FilledBytes(true);
    std::memcpy(b.data() + c.offset, &c.value, 4);
    CDataChunk back;
    // Any cause will do: the test fixes that the stream is refused, not the reason.
    EXPECT_GE(CauseOf([&] { Load(b, [&](CXArchive& ar) { back.Serialize(ar); }); }), 0);
  }
  // A second chunk: accepted under another id, refused under the same id.
  for (const char* id : {"XTRA", "BKMT"}) {
    Bytes two = FilledBytes(true);
    // Changes the low byte of the chunk count from 1 to 2.
    two[4] = 2;
    PutFcc(two, id), PutU32(two, 1), PutU32(two, 0);
    // The second array refers back to class 1, which the first chunk introduced, instead of naming
    // it again.
    PutU16(two, 3), PutU32(two, 0), PutClassRef(two, 1);
    for (uint32_t v : {1u, 2u, 3u}) PutU32(two, v);
    CDataChunk back;
    const int cause = CauseOf([&] { Load(two, [&](CXArchive& ar) { back.Serialize(ar); }); });
    EXPECT_EQ(cause >= 0, std::string(id) == "BKMT") << id;
  }
}

TEST(DataChunksStored, MarkedClassMustBeAnElementArray) {
  Bytes b = FilledBytes(true);
  const uint32_t one = 1;
  std::memcpy(b.data() + 24, &one, 4);
  // Marker 1 announces a class, so the stream is cut right after the marker, at 28, to insert one
  // before the array.
  Bytes withClass(b.begin(), b.begin() + 28);
  PutNewClass(withClass, "C3DPointMethods");  // creatable, but no array
  // The array's own class reference is now the second class of the stream.
  withClass.insert(withClass.end(), b.begin() + 28, b.end());
  CDataChunk back;
  EXPECT_EQ(CauseOf([&] { Load(withClass, [&](CXArchive& ar) { back.Serialize(ar); }); }),
            CXArchiveException::badClass);
}

TEST(DataChunksStored, TruncatedStreamsNeverCrash) {
  const Bytes full = FilledBytes(true);
  // Stops one byte short of the full stream, since that one loads; n = 0 covers the empty stream.
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes part(full.begin(), full.begin() + long(n));
    CDataChunk back;
    EXPECT_NE(CauseOf([&] { Load(part, [&](CXArchive& ar) { back.Serialize(ar); }); }), -1) << n;
  }
}
