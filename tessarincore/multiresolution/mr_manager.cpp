/*
 * Frames data into tagged chunks on a file and reads them back, deals object data out in turns,
 * composes file names, and answers queries from a header bag. An enclosing chunk is written in two
 * steps: MRBeginChunk leaves a size of 0, and MREndChunk patches it from the position the first
 * returned. The CMRManager getters work on one record, whose flags are tested before the bag is
 * asked, so a flag can hide data that the bag holds. Node and material queries go in steps: fetch
 * the list bag, take one entry by index, then pass that entry to the getters for its fields.
 */
#include "tessarincore/multiresolution/mr_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qorltools/runtime/xexception.h"

// ---------------------------------------------------------------------------
// Chunks

namespace {

void WriteHeader(CXFile& file, uint32_t tag, uint64_t size) {
  // Zeroed first, because bytes 4 to 7 are reserved and nothing below fills them.
  unsigned char h[kMRChunkHeaderSize] = {};
  std::memcpy(h, &tag, 4);
  std::memcpy(h + 8, &size, 8);
  file.Write(h, kMRChunkHeaderSize);
}

}  // namespace

void MRWriteChunk(CXFile& file, uint32_t tag, const void* payload, uint64_t size) {
  WriteHeader(file, tag, size);
  const unsigned char* p = static_cast<const unsigned char*>(payload);
  while (size > 0) {
    // Write takes a 32-bit count, so a large payload goes out in steps of at most 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5. A size of 0 writes the header alone.
    const unsigned int n = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    file.Write(p, n);
    p += n;
    size -= n;
  }
}

// The caller keeps the returned position for MREndChunk; until that call the chunk on file claims
// to be empty.
unsigned long long MRBeginChunk(CXFile& file, uint32_t tag) {
  const unsigned long long at = file.GetPosition();
  WriteHeader(file, tag, 0);
  return at;
}

// The file must stand at the end of the enclosed data. A chunk begun at 100 and ended at 180 gets
// size 180 - 100 - 16 = 64, written at 108, past the tag and the reserved bytes. Returning to the
// end lets chunks nest: the inner one is closed first, then the outer one measures from the same
// end.
void MREndChunk(CXFile& file, unsigned long long position) {
  const unsigned long long end = file.GetPosition();
  const uint64_t size = end - position - kMRChunkHeaderSize;
  file.Seek(static_cast<long long>(position + 8), CXFile::begin);
  file.Write(&size, 8);
  file.Seek(static_cast<long long>(end), CXFile::begin);
}

void* ReadChunk(CXFile& file, MRChunkHeader& header, uint32_t required) {
  unsigned char h[kMRChunkHeaderSize];
  // Declared outside the lambda so that the free below reaches the block when the read comes up
  // short or throws.
  void* payload = nullptr;
  void* const read = XTryDeleting(
      [&]() -> void* {
        if (file.Read(h, kMRChunkHeaderSize) != kMRChunkHeaderSize) return nullptr;
        std::memcpy(&header.tag, h, 4);
        std::memcpy(&header.reserved, h + 4, 4);
        std::memcpy(&header.size, h + 8, 8);
        // The payload is read only when the file still holds it: a damaged
        // size never decides an allocation.
        const unsigned long long pos = file.GetPosition(), length = file.GetLength();
        // The test pos <= length comes before the subtraction, which is unsigned and would
        // otherwise wrap to a huge remainder. With pos 116 and length 150, a size of 34 fits and
        // 35 is refused. The 32-bit limit keeps the casts for Read below from cutting the size.
        const bool fits = pos != CXFile::kBadPosition && pos <= length && header.size <= length - pos &&
                          header.size <= 0xFFFFFFFFu;
        if ((required != 0 && header.tag != required) || !fits) return nullptr;
        // An empty payload still gets a one-byte block, so null means failure and not an empty
        // chunk.
        payload = std::malloc(header.size > 0 ? size_t(header.size) : 1);
        if (payload != nullptr &&
            file.Read(payload, static_cast<unsigned int>(header.size)) == static_cast<unsigned int>(header.size))
          return payload;
        return nullptr;
      },
      static_cast<void*>(nullptr));
  if (read != nullptr) return read;
  std::free(payload);
  header.tag = 0;
  header.size = 0;
  return nullptr;
}

bool ReadChunkBag(CXFile& file, CCustomData& bag, uint32_t required) {
  MRChunkHeader header;
  void* payload = ReadChunk(file, header, required);
  if (payload == nullptr) return false;
  // ReadChunk has already held the size to 32 bits. The block is only a source for the bag and is
  // freed whether or not the bag accepts it.
  const bool ok = bag.SerializeFromData(payload, header.size);
  std::free(payload);
  return ok;
}

// ---------------------------------------------------------------------------
// Interleaving

bool CMRInterleaver::Init(const uint64_t* buckets, const uint64_t* sizes, unsigned int n) {
  m_buckets.assign(buckets, buckets + n);
  m_sizes.assign(sizes, sizes + n);
  m_done.assign(n, 0);
  m_next = 0;
  m_left = 0;
  for (unsigned int i = 0; i < n; ++i) {
    // Such an object would yield slices of length 0 for ever, and m_left would never reach 0.
    if (sizes[i] > 0 && buckets[i] == 0) return false;
    m_left += sizes[i];
  }
  m_total = m_left;
  return true;
}

// Bytes left over mean that some object is unfinished, so the early return also ensures that the
// skipping loop ends and that n is not 0. With buckets 4 and 4 and sizes 10 and 3, the slices as
// object, offset, length are 0,0,4, then 1,0,3, then 0,4,4, then 0,8,2; object 1 is skipped in the
// last turn because it is done.
bool CMRInterleaver::Next(MRSlice& slice) {
  if (m_left == 0) return false;
  const unsigned int n = unsigned(m_sizes.size());
  while (m_done[m_next] == m_sizes[m_next]) m_next = (m_next + 1) % n;
  const uint64_t remaining = m_sizes[m_next] - m_done[m_next];
  slice.object = m_next;
  slice.offset = m_done[m_next];
  slice.length = remaining < m_buckets[m_next] ? remaining : m_buckets[m_next];
  m_done[m_next] += slice.length;
  m_left -= slice.length;
  m_next = (m_next + 1) % n;
  return true;
}

// ---------------------------------------------------------------------------
// File names

namespace {

using WString = CXTString<wchar_t>;

// Folder part (with its separator) and file name of a path.
void SplitPath(const WString& path, WString& folder, WString& name) {
  // Both separators count and the later one wins. Without either, slash is -1, so the folder is
  // empty and the name is the whole path.
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  folder = path.Left(slash + 1);
  name = path.Mid(slash + 1);
}

WString WithoutExtension(const WString& name) {
  const int dot = name.ReverseFind(L'.');
  const int slash = std::max(name.ReverseFind(L'/'), name.ReverseFind(L'\\'));
  // A dot before the last separator belongs to a folder: "v1.2/scene" stays whole, while
  // "v1.2/scene.x" loses ".x". With neither dot nor separator both are -1 and the name is kept.
  return dot > slash ? name.Left(dot) : name;
}

WString LayerPrefix(int layer) {
  WString prefix;
  // Layer 0 is a real layer and gives "Layer0_"; only negative numbers give no prefix.
  if (layer >= 0) prefix.Format(L"Layer%d_", layer);
  return prefix;
}

WString Number(unsigned int n) {
  WString s;
  s.Format(L"%u", n);
  return s;
}

}  // namespace

CXTString<wchar_t> MRHeaderFileName(const CXTString<wchar_t>& path, int layer) {
  WString folder, name;
  SplitPath(path, folder, name);
  return folder + LayerPrefix(layer) + name;
}

CXTString<wchar_t> MRDataFileName(const CXTString<wchar_t>& path, int layer, MRFileType type, unsigned int object,
                                  int piece) {
  WString folder, name;
  SplitPath(path, folder, name);
  WString base = folder + LayerPrefix(layer);
  if (type == MRFILE_BITMAP)
    base += WithoutExtension(name) + L".mrb";
  else if (object == 0)
    base += name;
  else
    base += name + L"." + Number(object);
  // A negative piece gives the same name as piece 0. For "out/scene.x", layer 2, object 3 and no
  // piece, data gives "out/Layer2_scene.x.3.0" and bitmaps give "out/Layer2_scene.mrb.0"; the
  // object number plays no part for bitmaps.
  return base + L"." + Number(piece < 0 ? 0u : unsigned(piece));
}

CXTString<wchar_t> MRZipFileName(const CXTString<wchar_t>& path) { return WithoutExtension(path) + L".mrz"; }
CXTString<wchar_t> MRLayerListName(const CXTString<wchar_t>& path) { return WithoutExtension(path) + L".mrl"; }

// ---------------------------------------------------------------------------
// The manager

CMRManager::CMRManager(MRInternalData* data) : m_pData(data ? data : new MRInternalData) {}

// The record's destructor is virtual, so the derived record of a reader or writer is destroyed
// whole.
CMRManager::~CMRManager() { delete m_pData; }

unsigned int CMRManager::GetMRCount() const {
  unsigned int count = 0;
  CXSingleLock lock;
  const void* entries = m_pData->header.GetArray(mrfkey::MROF, count, 8, &lock);
  return entries ? count : 0;
}

unsigned int CMRManager::GetOffsets(CMRArray<uint64_t>& offsets) const {
  unsigned int count = 0;
  // The lock is handed to GetArray and stays in scope until the entries have been copied.
  CXSingleLock lock;
  const void* entries = m_pData->header.GetArray(mrfkey::MROF, count, 8, &lock);
  if (entries == nullptr) count = 0;
  offsets.RemoveAll();
  offsets.SetSize(count);
  if (count) std::memcpy(offsets.GetData(), entries, size_t(count) * 8);
  return count;
}

uint64_t CMRManager::GetFileDataSize(MRFileType type, unsigned int index) const {
  unsigned long long v = 0;
  if (type == MRFILE_DATA && IsFlagSet(MRMGR_RAW_DATA)) {
    // Raw data is asked for per object, with an index from 1, and the object's MROF entry is
    // returned as its size. With entries 500 and 700, index 2 gives 700, while 0 and 3 give 0. The
    // other cases ignore the index.
    if (index < 1 || index > GetMRCount()) return 0;
    CMRArray<uint64_t> offsets;
    GetOffsets(offsets);
    return offsets.GetSize() >= index ? offsets[index - 1] : 0;
  }
  if (type == MRFILE_DATA) {
    m_pData->header.GetULongInt(mrfkey::SCMZ, v);
    return v;
  }
  if (type == MRFILE_BITMAP) {
    m_pData->header.GetULongInt(mrfkey::SCBZ, v);
    return v;
  }
  return 0;
}

// The order of the tests matters: a single file counts as one data file and no bitmap file
// whatever the sizes say, and raw data with index 0 counts one file per object.
// CMRDownloader::AddFile refuses a stream whose count here is 0.
unsigned int CMRManager::GetFileCount(MRFileType type, unsigned int index) const {
  if (IsFlagSet(MRMGR_SINGLE_FILE)) return type == MRFILE_DATA ? 1 : 0;
  if (IsFlagSet(MRMGR_RAW_DATA) && type == MRFILE_DATA && index == 0) return GetMRCount();
  const uint64_t size = GetFileDataSize(type, index);
  if (!IsFlagSet(MRMGR_SCATTERED)) return size != 0 ? 1 : 0;
  const uint64_t bucket = GetScatteredBucketSize(type);
  // A scattered stream without a bucket size cannot be cut: no file.
  if (size == 0 || bucket == 0) return 0;
  // Rounds up without adding to size first, which could overflow: 250 bytes in buckets of 100 make
  // 3 files, 200 make 2. A count beyond 32 bits is reported as no file.
  const uint64_t files = size / bucket + (size % bucket ? 1 : 0);
  return files > 0xFFFFFFFFu ? 0 : unsigned(files);
}

unsigned int CMRManager::GetScatteredBucketSize(MRFileType type) const {
  if (!IsFlagSet(MRMGR_SCATTERED)) return 0;
  unsigned int v = 0;
  if (type == MRFILE_DATA)
    m_pData->header.GetUInt(mrfkey::SCMK, v);
  else if (type == MRFILE_BITMAP)
    m_pData->header.GetUInt(mrfkey::SCBK, v);
  return v;
}

unsigned int CMRManager::GetBitmapCount() const {
  unsigned int v = 0;
  m_pData->header.GetUInt(mrfkey::BMSZ, v);
  return v;
}

unsigned int CMRManager::GetBitmapPaths(CCustomData::CStringArray& paths) const {
  paths.SetSize(0);
  return unsigned(m_pData->header.GetStringArray(mrfkey::BMAP, paths));
}

CXTString<wchar_t> CMRManager::GetShellFileName() const {
  CXTString<wchar_t> name;
  m_pData->header.GetString(mrfkey::SHPA, name);
  return name;
}

namespace {

bool GetFloats(const CCustomData& bag, unsigned int key, float* out, unsigned int count) {
  // The bag is asked for bytes: 24 for a box of 6 floats, 64 for a matrix of 16.
  return bag.GetBinary(key, out, count * 4);
}

// Consecutive integer keys 1, 2, 3 ... of a bag.
unsigned int ConsecutiveKeys(const CCustomData& bag) {
  // Counting stops at the first gap, so keys 1, 2 and 4 count as 2. The bound in the loop keeps n
  // + 1 from wrapping to key 0.
  unsigned int n = 0;
  while (n < 0xFFFFFFFFu && bag.HasData(n + 1)) ++n;
  return n;
}

bool GetIndexed(const CCustomData& bag, unsigned int index, CCustomData& out) {
  // Callers count from 0 and keys from 1. The largest index is refused because adding 1 would wrap
  // it to key 0.
  if (index == 0xFFFFFFFFu || !bag.GetCustomData(index + 1, out)) {
    out = CCustomData();
    return false;
  }
  return true;
}

}  // namespace

// Not subject to MRMGR_NO_SCENE_DATA, unlike the node and material queries below.
bool CMRManager::GetSceneBBox(float box[6]) const { return GetFloats(m_pData->header, mrfkey::SBBX, box, 6); }

bool CMRManager::GetNodesData(CCustomData& nodes) const {
  if (NoSceneData()) {
    nodes = CCustomData();
    return false;
  }
  return m_pData->header.GetCustomData(mrfkey::NODE, nodes);
}

unsigned int CMRManager::GetNodeCount(const CCustomData& nodes) const {
  return NoSceneData() ? 0 : ConsecutiveKeys(nodes);
}

bool CMRManager::GetNode(const CCustomData& nodes, unsigned int index, CCustomData& node, MRNodeType& type,
                         unsigned int& parent) const {
  // Set before anything can fail: 0xFFFFFFFF stands for no parent, both on failure and for a node
  // without a PARE entry.
  parent = 0xFFFFFFFFu;
  type = 0;
  if (NoSceneData() || !GetIndexed(nodes, index, node)) {
    node = CCustomData();
    return false;
  }
  node.GetUInt(mrfkey::PARE, parent, 0xFFFFFFFFu);
  node.GetUInt(mrfkey::TYPE, type, 0);
  return true;
}

CXTString<wchar_t> CMRManager::GetNodeName(const CCustomData& node) const {
  CXTString<wchar_t> name;
  if (!NoSceneData()) node.GetString(mrfkey::NAME, name);
  return name;
}

uint64_t CMRManager::GetNodeGuid(const CCustomData& node) const {
  unsigned long long guid = ~0ull;
  if (!NoSceneData()) node.GetULongInt(mrfkey::GUID, guid, ~0ull);
  return guid;
}

unsigned int CMRManager::GetNodeMRObjectID(const CCustomData& node) const {
  unsigned int id = 0;
  // Object ids start at 1 (see GetMRObjectID), so 0 tells the caller that the node names no
  // object.
  if (!NoSceneData()) node.GetUInt(mrfkey::OBID, id);
  return id;
}

bool CMRManager::GetNodeMatrix(const CCustomData& node, float matrix[16]) const {
  // With scene data switched off the matrix is left untouched, so callers must check the result
  // before using it.
  return !NoSceneData() && GetFloats(node, mrfkey::MATX, matrix, 16);
}

bool CMRManager::GetNodeBBox(const CCustomData& node, float box[6]) const {
  return !NoSceneData() && GetFloats(node, mrfkey::BBOX, box, 6);
}

bool CMRManager::GetNodeUserData(const CCustomData& node, CCustomData& user) const {
  if (NoSceneData()) {
    user = CCustomData();
    return false;
  }
  return node.GetCustomData(mrfkey::URDA, user);
}

bool CMRManager::GetMaterialsData(CCustomData& materials) const {
  if (NoSceneData()) {
    materials = CCustomData();
    return false;
  }
  return m_pData->header.GetCustomData(mrfkey::MATS, materials);
}

unsigned int CMRManager::GetMaterialCount(const CCustomData& materials) const {
  return NoSceneData() ? 0 : ConsecutiveKeys(materials);
}

bool CMRManager::GetMaterial(const CCustomData& materials, unsigned int index, CCustomData& material, unsigned int& id,
                             CXTString<wchar_t>& name) const {
  id = 0;
  name = CXTString<wchar_t>();
  if (NoSceneData() || !GetIndexed(materials, index, material)) {
    material = CCustomData();
    return false;
  }
  material.GetUInt(mrfkey::MTID, id);
  material.GetString(mrfkey::NAME, name);
  return true;
}

bool CMRManager::GetMaterialColor(const CCustomData& material, MRMaterialAttribute a, MRColor& color) const {
  // The COL key has its low byte cleared and the attribute is one byte, so the OR gives each
  // attribute its own key: attribute 5 is read from COL + 5. Factors and maps build their keys the
  // same way.
  return !NoSceneData() && material.GetBinary(mrfkey::COL | a, &color, sizeof color);
}

bool CMRManager::GetMaterialFactor(const CCustomData& material, MRMaterialAttribute a, float& factor) const {
  factor = 0;
  return !NoSceneData() && material.GetFloat(mrfkey::FAC | a, factor);
}

bool CMRManager::GetMaterialMap(const CCustomData& material, MRMaterialAttribute a, CXTString<wchar_t>& path,
                                unsigned int& channel) const {
  path = CXTString<wchar_t>();
  channel = 0;
  CCustomData map;
  // A map is a bag of its own inside the material. Once it is found the result is true, even if it
  // holds no path or channel.
  if (NoSceneData() || !material.GetCustomData(mrfkey::MAP | a, map)) return false;
  map.GetString(mrfkey::BMAP, path);
  map.GetUInt(mrfkey::CHID, channel);
  return true;
}

bool CMRManager::GetMaterialUserData(const CCustomData& material, CCustomData& user) const {
  if (NoSceneData()) {
    user = CCustomData();
    return false;
  }
  return material.GetCustomData(mrfkey::URDA, user);
}
