/*
 * Checks how multiresolution scenes are stored in chunks, how the data of several objects is
 * interleaved, how the files of a family are named, and what the manager answers from its header
 * bag. Chunks carry a tag and a size, and a bag stored in one becomes the manager's header. The
 * interleaver turns a bucket table and the objects' data sizes into an ordered run of slices. The
 * last test joins these parts: it writes a family into one memory file, then reads headers before
 * data, because the slice order can be rebuilt only once the sizes are known.
 */
#include <gtest/gtest.h>

#include "mr_test_support.h"
#include "tessarincore/multiresolution/mr_manager.h"
#include "tessarincore/multiresolution/mr_object.h"

using namespace mrtest;

namespace {

// Takes the whole file from its first byte, whatever the current position is.
Bytes Contents(const CXMemFile& f) {
  return Bytes(f.GetBuffer(), f.GetBuffer() + f.GetLength());
}

// Owns one manager for the length of a test. The destructor also runs when a failed ASSERT returns
// early, so the manager is still released. A copy would release the same pointer twice, so pass it
// by reference.
struct Manager {
  CMRManager* m = new CMRManager(nullptr);
  ~Manager() { DeleteMe(m); }
  CMRManager* operator->() { return m; }
};

}  // namespace

// MRBeginChunk returns the position of the chunk, which MREndChunk needs to fill in the size once
// the content is known. Here the enclosing size becomes 35: a 16-byte header with 3 bytes of
// payload, then a second 16-byte header with none.
TEST(MRChunks, EnclosingChunkSizeIsRewrittenAfterItsContent) {
  CXMemFile f;
  const unsigned long long at = MRBeginChunk(f, mrtag::BKHD);
  MRWriteChunk(f, mrtag::BKHE, "abc", 3);
  MRWriteChunk(f, mrtag::ENDH, nullptr, 0);
  MREndChunk(f, at);
  // A header is the tag with its lowest byte first, four zero bytes, then the size in eight bytes,
  // lowest byte first. The size counts the payload without its own header.
  const Bytes want = {
      0x44, 0x48, 0x4B, 0x42, 0, 0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0,        // 'BKHD', 19 + 16 bytes
      0x45, 0x48, 0x4B, 0x42, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c',  // 'BKHE'
      0x48, 0x44, 0x4E, 0x45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,         // 'ENDH'
  };
  EXPECT_EQ(Contents(f), want);
  // After rewriting the size, MREndChunk must put the position back at the end, or the next chunk
  // would overwrite this one.
  EXPECT_EQ(f.GetPosition(), want.size());

  f.SeekToBegin();
  MRChunkHeader h;
  // Reading the enclosing chunk whole, then its first chunk from its payload.
  void* p = ReadChunk(f, h, mrtag::BKHD);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(h.size, 35u);
  CXMemFile inner(static_cast<unsigned char*>(p), h.size, false);
  // A required tag of 0 accepts whichever chunk comes next; the tag found is then read from h. The
  // caller frees the returned block.
  void* q = ReadChunk(inner, h, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(h.tag, mrtag::BKHE);
  EXPECT_EQ(std::memcmp(q, "abc", 3), 0);
  std::free(q);
  std::free(p);
}

// The third case declares 2 bytes where 1 is left; the last sets the top size byte to 0x40, which
// makes 2 to the power of 62 bytes. The second is well formed and is refused just for its tag.
TEST(MRChunks, DamagedChunksAreRefusedWithoutAllocatingTheirSize) {
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t required;
  } cases[] = {
      {"short header", {0x44, 0x48, 0x4B, 0x42, 0, 0, 0}, 0},
      {"other tag", {0x44, 0x48, 0x4B, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, mrtag::BKHE},
      {"size past the end", {0x44, 0x48, 0x4B, 0x42, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'x'}, 0},
      {"huge size", {0x44, 0x48, 0x4B, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}, 0},
  };
  for (const Case& c : cases) {
    CXMemFile f(c.bytes.data(), c.bytes.size(), false);
    MRChunkHeader h;
    // Starting from 7 shows that a refused read writes zeros into the header instead of leaving
    // old values there.
    h.tag = 7;
    h.size = 7;
    EXPECT_EQ(ReadChunk(f, h, c.required), nullptr) << c.what;
    EXPECT_EQ(h.tag, 0u) << c.what;
    EXPECT_EQ(h.size, 0u) << c.what;
  }
  // A bag travels as an ordinary chunk payload: it is serialized to a block, written, and the
  // block goes back through CCustomData::Free. ReadChunkBag then rebuilds the bag from the chunk.
  CCustomData bag;
  bag.SetUInt(5, 9);
  unsigned long long n = 0;
  void* block = bag.SerializeToData(n);
  CXMemFile f;
  MRWriteChunk(f, mrtag::HEADER, block, n);
  CCustomData::Free(block);
  f.SeekToBegin();
  CCustomData back;
  ASSERT_TRUE(ReadChunkBag(f, back, mrtag::HEADER));
  unsigned v = 0;
  EXPECT_TRUE(back.GetUInt(5, v));
  EXPECT_EQ(v, 9u);
}

// Each turn gives an object the smaller of its bucket and what it has left. Object 0 yields 4 and
// then 2 bytes, object 1 yields 10, 10 and 5, and object 2 is skipped because its size is 0. Once
// object 0 is used up, object 1 follows itself.
TEST(MRInterleaver, TurnsOverTheObjectsThatStillHaveData) {
  const uint64_t buckets[] = {4, 10, 7}, sizes[] = {6, 25, 0};
  CMRInterleaver il;
  ASSERT_TRUE(il.Init(buckets, sizes, 3));
  EXPECT_EQ(il.GetTotal(), 31u);
  std::vector<std::array<uint64_t, 3>> got;
  MRSlice s;
  while (il.Next(s)) got.push_back({s.object, s.offset, s.length});
  const std::vector<std::array<uint64_t, 3>> want = {{0, 0, 4}, {1, 0, 10}, {0, 4, 2}, {1, 10, 10}, {1, 20, 5}};
  EXPECT_EQ(got, want);
  // One object: its data block in one piece per bucket.
  const uint64_t one[] = {100}, size[] = {40};
  // Init can be called again on a used interleaver and starts over from offset 0. The bucket of
  // 100 is cut to the 40 bytes present.
  ASSERT_TRUE(il.Init(one, size, 1));
  ASSERT_TRUE(il.Next(s));
  EXPECT_EQ(s.length, 40u);
  EXPECT_FALSE(il.Next(s));
  // An object with data but no bucket would never be served.
  const uint64_t none[] = {0};
  EXPECT_FALSE(il.Init(none, size, 1));
}

// The layer prefix goes before the file name, not before the directory, and -1 leaves it out while
// 0 is a real layer. The last number is written even when it is 0, but the number before it is
// dropped when 0. So 3 with file 0 gives ".3.0", which can't be confused with file 3 of number 0,
// ".3".
TEST(MRFileNames, FamilyNamesFollowTheHeaderFile) {
  const CXTString<wchar_t> p(L"/data/scene.mr");
  struct Case {
    CXTString<wchar_t> got;
    const wchar_t* want;
  } cases[] = {
      {MRHeaderFileName(p, -1), L"/data/scene.mr"},
      {MRHeaderFileName(p, 1), L"/data/Layer1_scene.mr"},
      {MRDataFileName(p, -1, MRFILE_DATA, 0), L"/data/scene.mr.0"},
      {MRDataFileName(p, -1, MRFILE_DATA, 3), L"/data/scene.mr.3.0"},
      {MRDataFileName(p, 0, MRFILE_BITMAP, 0), L"/data/Layer0_scene.mrb.0"},
      {MRDataFileName(p, -1, MRFILE_DATA, 0, 2), L"/data/scene.mr.2"},
      {MRDataFileName(p, -1, MRFILE_DATA, 3, 1), L"/data/scene.mr.3.1"},
      {MRDataFileName(p, -1, MRFILE_BITMAP, 0, 4), L"/data/scene.mrb.4"},
      {MRZipFileName(p), L"/data/scene.mrz"},
      {MRLayerListName(p), L"/data/scene.mrl"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, CXTString<wchar_t>(c.want));
}

// The same header answers differently by layout flags. Scattered counts divide the total size by
// the bucket and round up: 100001 over 50000 gives 3 files, 100000 gives 2, and a total of 0 gives
// none.
TEST(MRManager, FileCountsAndSizes) {
  Manager m;
  CCustomData& h = m->GetHeader();
  const uint64_t offsets[] = {1000, 0, 30};
  h.SetArray(mrfkey::MROF, offsets, 3, 8);
  h.SetUInt(mrfkey::SCMK, 50000);
  h.SetUInt(mrfkey::SCBK, 4096);
  h.SetULongInt(mrfkey::SCMZ, 100001);
  h.SetULongInt(mrfkey::SCBZ, 0);
  EXPECT_EQ(m->GetMRCount(), 3u);
  // Object numbers start at 1 while indices start at 0.
  EXPECT_EQ(CMRManager::GetMRObjectID(0), 1u);
  CMRArray<uint64_t> got;
  EXPECT_EQ(m->GetOffsets(got), 3u);
  EXPECT_EQ(got[2], 30u);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 1u);  // not scattered
  EXPECT_EQ(m->GetScatteredBucketSize(MRFILE_DATA), 0u);
  m->SetFlags(MRMGR_SCATTERED, true);
  EXPECT_EQ(m->GetScatteredBucketSize(MRFILE_DATA), 50000u);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 3u);
  h.SetULongInt(mrfkey::SCMZ, 100000);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 2u);
  EXPECT_EQ(m->GetFileCount(MRFILE_BITMAP, 0), 0u);
  h.SetUInt(mrfkey::SCMK, 0);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 0u);  // no bucket: cannot be cut
  // Raw layout: one file per object; sizes by object number.
  m->SetFlags(MRMGR_SCATTERED, false);
  m->SetFlags(MRMGR_RAW_DATA, true);
  // Number 0 asks for the whole family and gets the object count of 3. Number 2 has a table entry
  // of 0 and therefore no file.
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 3u);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 1), 1u);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 2), 0u);
  EXPECT_EQ(m->GetFileDataSize(MRFILE_DATA, 0), 0u);
  EXPECT_EQ(m->GetFileDataSize(MRFILE_DATA, 1), 1000u);
  EXPECT_EQ(m->GetFileDataSize(MRFILE_DATA, 4), 0u);
  m->SetFlags(MRMGR_SINGLE_FILE, true);
  // The single-file flag takes precedence although the raw flag is still set, because SetFlags
  // adds to the flags already there.
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 1u);
  EXPECT_EQ(m->GetFileCount(MRFILE_BITMAP, 0), 0u);
  // One matching bit is enough: the zip flag was not set here.
  EXPECT_TRUE(m->IsFlagSet(MRMGR_RAW_DATA | MRMGR_ZIP));
  Manager empty;
  EXPECT_EQ(empty->GetMRCount(), 0u);
  EXPECT_EQ(empty->GetOffsets(got), 0u);
  // The array held three entries from the earlier call, so GetOffsets empties it when the header
  // has no table.
  EXPECT_EQ(got.GetSize(), 0u);
}

// Entries are stored under keys counting from 1 but are asked for by an index from 0, so index 1
// reads key 2. A lookup that fails also resets its outputs: the parent becomes 0xFFFFFFFF and a
// factor becomes 0.
TEST(MRManager, NodesAndMaterials) {
  Manager m;
  CCustomData nodes, node, materials, material, map;
  node.SetUInt(mrfkey::PARE, 0);
  node.SetUInt(mrfkey::TYPE, MRNODE_OBJECT);
  node.SetUInt(mrfkey::OBID, 2);
  node.SetString(mrfkey::NAME, L"wheel");
  const float box[6] = {0, 1, 2, 3, 4, 5};
  node.SetBinary(mrfkey::BBOX, box, 24);
  nodes.SetCustomData(1, node);
  nodes.SetCustomData(2, node);
  nodes.SetCustomData(4, node);
  m->GetHeader().SetCustomData(mrfkey::NODE, nodes);
  material.SetUInt(mrfkey::MTID, 77);
  material.SetString(mrfkey::NAME, L"paint");
  const MRColor red = {{1, 0, 0, 1}};
  // The slot number is combined into the low byte of the key, so color, factor and map of slot 3
  // share the same suffix.
  material.SetBinary(mrfkey::COL | 3, &red, 16);
  material.SetFloat(mrfkey::FAC | 3, 0.5f);
  map.SetString(mrfkey::BMAP, L"wood.png");
  map.SetUInt(mrfkey::CHID, 1);
  material.SetCustomData(mrfkey::MAP | 3, map);
  materials.SetCustomData(1, material);
  m->GetHeader().SetCustomData(mrfkey::MATS, materials);

  CCustomData got, one;
  ASSERT_TRUE(m->GetNodesData(got));
  EXPECT_EQ(m->GetNodeCount(got), 2u);  // keys 1, 2 and 4: consecutive only
  MRNodeType type = 0;
  unsigned parent = 0;
  ASSERT_TRUE(m->GetNode(got, 1, one, type, parent));
  EXPECT_EQ(type, MRNODE_OBJECT);
  EXPECT_EQ(parent, 0u);
  EXPECT_EQ(m->GetNodeMRObjectID(one), 2u);
  EXPECT_EQ(m->GetNodeName(one), CXTString<wchar_t>(L"wheel"));
  EXPECT_EQ(m->GetNodeGuid(one), ~0ull);
  float b[6] = {};
  EXPECT_TRUE(m->GetNodeBBox(one, b));
  EXPECT_EQ(b[5], 5.0f);
  float mx[16];
  EXPECT_FALSE(m->GetNodeMatrix(one, mx));
  // Index 2 means key 3, which is absent; the node under key 4 can't be reached past the gap.
  EXPECT_FALSE(m->GetNode(got, 2, one, type, parent));
  EXPECT_EQ(parent, 0xFFFFFFFFu);

  ASSERT_TRUE(m->GetMaterialsData(got));
  EXPECT_EQ(m->GetMaterialCount(got), 1u);
  unsigned id = 0;
  CXTString<wchar_t> name;
  ASSERT_TRUE(m->GetMaterial(got, 0, one, id, name));
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(name, CXTString<wchar_t>(L"paint"));
  MRColor c = {};
  EXPECT_TRUE(m->GetMaterialColor(one, 3, c));
  EXPECT_EQ(c.c[0], 1.0f);
  float factor = 9;
  EXPECT_TRUE(m->GetMaterialFactor(one, 3, factor));
  EXPECT_EQ(factor, 0.5f);
  EXPECT_FALSE(m->GetMaterialFactor(one, 4, factor));
  EXPECT_EQ(factor, 0.0f);
  CXTString<wchar_t> path;
  unsigned channel = 0;
  EXPECT_TRUE(m->GetMaterialMap(one, 3, path, channel));
  EXPECT_EQ(path, CXTString<wchar_t>(L"wood.png"));
  EXPECT_EQ(channel, 1u);
  EXPECT_EQ(mrfkey::COL | 3, 0x434F4C03u);

  // Without scene data every query answers nothing.
  m->SetFlags(MRMGR_NO_SCENE_DATA, true);
  // The local bags still hold their entries, so the zero counts below come from the flag and not
  // from empty input.
  EXPECT_FALSE(m->GetNodesData(got));
  EXPECT_EQ(m->GetNodeCount(nodes), 0u);
  EXPECT_EQ(m->GetNodeGuid(node), ~0ull);
  EXPECT_EQ(m->GetMaterialCount(materials), 0u);
}

// A single-file family of two objects in the interleaved layout, written
// chunk by chunk and read back the way a reader takes it apart.
TEST(MRFileFamily, SingleFileInterleavedRoundTrip) {
  const SplitStream split = MakeSplits(600, 50);
  const Bytes headers[2] = {ExampleHeader().Build(), split.header.Build()};
  const Bytes* blocks[2] = {&kExample, &split.data};
  const uint64_t buckets[2] = {40, 4096}, sizes[2] = {kExample.size(), split.data.size()};

  CXMemFile f;
  {
    CCustomData h;
    h.SetUInt(mrfkey::FLGS, MRMGR_SINGLE_FILE);
    // In this layout the table holds the bucket of each object. The 91 bytes of the example leave
    // in slices of 40, 40 and 11.
    h.SetArray(mrfkey::MROF, buckets, 2, 8);
    // The total includes the 16-byte header of the data chunk as well as its payload.
    h.SetULongInt(mrfkey::SCMZ, 16 + sizes[0] + sizes[1]);
    unsigned long long n = 0;
    void* b = h.SerializeToData(n);
    MRWriteChunk(f, mrtag::HEADER, b, n);
    CCustomData::Free(b);
    MRWriteChunk(f, mrtag::ENDH, nullptr, 0);
    const unsigned long long at = MRBeginChunk(f, mrtag::BKHD);
    // The headers carry no object number here; their order alone ties each one to its bucket and
    // to its slices.
    for (const Bytes& hb : headers) MRWriteChunk(f, mrtag::BKHE, hb.data(), hb.size());
    MREndChunk(f, at);
    const unsigned long long data = MRBeginChunk(f, mrtag::BKDA);
    CMRInterleaver il;
    ASSERT_TRUE(il.Init(buckets, sizes, 2));
    MRSlice s;
    while (il.Next(s)) f.Write(blocks[s.object]->data() + s.offset, unsigned(s.length));
    MREndChunk(f, data);
  }

  f.SeekToBegin();
  CMRManager* m = new CMRManager(nullptr);
  ASSERT_TRUE(ReadChunkBag(f, m->GetHeader(), mrtag::HEADER));
  unsigned flags = 0;
  m->GetHeader().GetUInt(mrfkey::FLGS, flags);
  // ReadChunkBag fills just the bag, so the stored flags are handed to the manager explicitly.
  m->SetFlags(flags, true);
  ASSERT_EQ(m->GetMRCount(), 2u);
  EXPECT_EQ(m->GetFileCount(MRFILE_DATA, 0), 1u);
  EXPECT_EQ(m->GetFileDataSize(MRFILE_DATA, 0), 16 + sizes[0] + sizes[1]);
  MRChunkHeader h;
  // An empty chunk still returns a block that must be freed; null is kept for failure.
  void* end = ReadChunk(f, h, mrtag::ENDH);
  ASSERT_NE(end, nullptr);
  std::free(end);
  void* objects = ReadChunk(f, h, mrtag::BKHD);
  ASSERT_NE(objects, nullptr);
  CXMemFile inner(static_cast<unsigned char*>(objects), h.size, false);
  CMRObject o[2];
  uint64_t read[2];
  for (int i = 0; i < 2; ++i) {
    void* block = ReadChunk(inner, h, mrtag::BKHE);
    ASSERT_NE(block, nullptr);
    // The data size is taken from the header block, since the interleaver needs the sizes of both
    // objects before the first data byte can be assigned.
    read[i] = CMRContractions::ReadDataSize(block, size_t(h.size));
    ASSERT_TRUE(o[i].SetMRHeader(block, size_t(h.size)));
    std::free(block);
  }
  std::free(objects);
  EXPECT_EQ(read[0], sizes[0]);
  CMRArray<uint64_t> bucketsRead;
  m->GetOffsets(bucketsRead);
  void* data = ReadChunk(f, h, mrtag::BKDA);
  ASSERT_NE(data, nullptr);
  CMRInterleaver il;
  // Nothing in the data marks where a slice ends. The reader must use the same buckets, sizes and
  // object order as the writer, or bytes would reach the wrong object.
  ASSERT_TRUE(il.Init(bucketsRead.GetData(), read, 2));
  MRSlice s;
  uint64_t at = 0;
  while (il.Next(s)) {
    // The read position runs straight through the payload; s.offset counts within one object's own
    // data and is not used here. Slices of an object arrive in ascending order, so they can simply
    // be appended.
    ASSERT_TRUE(o[s.object].AddMRData(static_cast<unsigned char*>(data) + at, size_t(s.length)));
    at += s.length;
  }
  // h still describes the data chunk, so equality means the slices used up its payload exactly.
  EXPECT_EQ(at, h.size);
  std::free(data);
  DeleteMe(m);
  // The objects are used after the manager is gone, so they don't depend on it. SetObjectRatio
  // returns the number of points reached.
  EXPECT_EQ(o[0].SetObjectRatio(1, 0, MRRATIO_RATIO), 4);
  EXPECT_EQ(o[1].SetObjectRatio(1, 0, MRRATIO_RATIO), 603);
  EXPECT_TRUE(o[1].IsComplete());
}
