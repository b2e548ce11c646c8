// The multiresolution file family: its chunk layout, the keys of its header
// bag, the names of its files and the interleaving of object data; and
// CMRManager, the common base of the reader and the writer, which holds the
// header bag of one file and answers every question about it.
//
// Chunk: tag (u32), four reserved bytes (zero), payload size (u64), payload;
// little-endian. 'BKHD' and 'BMHE' enclose runs of chunks and their size is
// the length of what they enclose. Header file: the header chunk (tag 1),
// with a single file the 'BMHE' bitmaps, 'ENDH', 'BKHD' with one 'BKHE'
// object header per object, and with a single file the object data ('BKDA').
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xstring.h"
#include "tessarincore/multiresolution/mr_array.h"

enum MRMGR_FLAGS : unsigned int {
  MRMGR_RAW_DATA = 0x1,
  MRMGR_NO_SHELL_DATA = 0x2,
  MRMGR_NO_SCENE_DATA = 0x4,
  MRMGR_SINGLE_FILE = 0x10,
  MRMGR_ZIP = 0x20,
  MRMGR_SCATTERED = 0x40,
  MRMGR_NO_BITMAPS = 0x100000,
  MRMGR_NO_BITMAP_EXTRACTION = 0x2000000,
  MRMGR_THREADED_READ = 0x40000000,
};
// The bits the header's 'FLGS' keeps.
constexpr unsigned int MRMGR_STORED_FLAGS = 0xFF;

enum MRFileType : unsigned int {
  MRFILE_DATA = 1,
  MRFILE_BITMAP = 2,
};

// Node kinds and material attributes are the caller's vocabulary; the file
// only knows the node that shows a multiresolution object.
using MRNodeType = unsigned int;
constexpr MRNodeType MRNODE_OBJECT = 2;
using MRMaterialAttribute = unsigned char;
// A 16-byte colour record, carried as the caller gives it.
struct MRColor {
  float c[4];
};
static_assert(sizeof(MRColor) == 16);

namespace mrtag {
constexpr uint32_t HEADER = 1;
constexpr uint32_t BMHE = FCC("BMHE");
constexpr uint32_t BMDA = FCC("BMDA");
constexpr uint32_t ENDH = FCC("ENDH");
constexpr uint32_t BKHD = FCC("BKHD");
constexpr uint32_t BKHE = FCC("BKHE");
constexpr uint32_t BKDA = FCC("BKDA");
}  // namespace mrtag

namespace mrfkey {
constexpr unsigned int SHPA = FCC("SHPA");
constexpr unsigned int SHDA = FCC("SHDA");
constexpr unsigned int SBBX = FCC("SBBX");
constexpr unsigned int FLGS = FCC("FLGS");
constexpr unsigned int BMSZ = FCC("BMSZ");
constexpr unsigned int BMAP = FCC("BMAP");
constexpr unsigned int MROF = FCC("MROF");
constexpr unsigned int SCMK = FCC("SCMK");
constexpr unsigned int SCBK = FCC("SCBK");
constexpr unsigned int SCMZ = FCC("SCMZ");
constexpr unsigned int SCBZ = FCC("SCBZ");
constexpr unsigned int NODE = FCC("NODE");
constexpr unsigned int MATS = FCC("MATS");
constexpr unsigned int PARE = FCC("PARE");
constexpr unsigned int TYPE = FCC("TYPE");
constexpr unsigned int OBID = FCC("OBID");
constexpr unsigned int NAME = FCC("NAME");
constexpr unsigned int BBOX = FCC("BBOX");
constexpr unsigned int GUID = FCC("GUID");
constexpr unsigned int MATX = FCC("MATX");
constexpr unsigned int URDA = FCC("URDA");
constexpr unsigned int MTID = FCC("MTID");
constexpr unsigned int CHID = FCC("CHID");
constexpr unsigned int COL = FCC("COL ") & 0xFFFFFF00u;
constexpr unsigned int FAC = FCC("FAC ") & 0xFFFFFF00u;
constexpr unsigned int MAP = FCC("MAP ") & 0xFFFFFF00u;
}  // namespace mrfkey

// ---------------------------------------------------------------------------
// Chunks

struct MRChunkHeader {
  uint32_t tag = 0;
  uint32_t reserved = 0;
  uint64_t size = 0;
};
constexpr unsigned int kMRChunkHeaderSize = 16;

// Writes a chunk header and its payload.
void MRWriteChunk(CXFile& file, uint32_t tag, const void* payload, uint64_t size);
// Writes the header of an enclosing chunk with size 0; its position.
unsigned long long MRBeginChunk(CXFile& file, uint32_t tag);
// Rewrites the size of the enclosing chunk begun at position with the bytes
// written after its header, and returns to the end.
void MREndChunk(CXFile& file, unsigned long long position);

// Reads a chunk: its header (compared with required when that is not 0),
// then its payload into a block from malloc that the caller frees. Null,
// with tag and size 0, on a short read, another tag, a payload beyond what
// the file still holds or beyond 32 bits, or an error of the file layer.
void* ReadChunk(CXFile& file, MRChunkHeader& header, uint32_t required);
// ReadChunk, then the payload as a property bag.
bool ReadChunkBag(CXFile& file, CCustomData& bag, uint32_t required);

// ---------------------------------------------------------------------------
// Interleaving: turns over the objects that still have data, in object
// order, each taking min(bucket, remaining) bytes.

struct MRSlice {
  unsigned int object;
  uint64_t offset;  // in the object's data block
  uint64_t length;
};

class CMRInterleaver {
 public:
  CMRInterleaver() = default;
  // Buckets and data sizes of n objects. False when an object with data
  // has no bucket (it would never be served).
  bool Init(const uint64_t* buckets, const uint64_t* sizes, unsigned int n);
  // The next slice; false once every object is complete.
  bool Next(MRSlice& slice);
  // Total bytes of all slices.
  uint64_t GetTotal() const { return m_total; }

 private:
  std::vector<uint64_t> m_buckets, m_sizes, m_done;
  unsigned int m_next = 0;
  uint64_t m_left = 0, m_total = 0;
};

// ---------------------------------------------------------------------------
// File names. P is the header file's path, D its folder, N its name, T its
// name without extension, L "Layer%d_" (empty for layer -1).

// The header file D + L + N.
CXTString<wchar_t> MRHeaderFileName(const CXTString<wchar_t>& path, int layer);
// A data file: D + L + N + ".0" (interleaved, object 0) or D + L + N + "." +
// object + ".0" (raw, 1-based object); the bitmap file D + L + T + ".mrb.0".
// With piece >= 0 the name of that piece (the final ".0" replaced).
CXTString<wchar_t> MRDataFileName(const CXTString<wchar_t>& path, int layer, MRFileType type, unsigned int object,
                                  int piece = -1);
// P without its extension + ".mrz" or ".mrl".
CXTString<wchar_t> MRZipFileName(const CXTString<wchar_t>& path);
CXTString<wchar_t> MRLayerListName(const CXTString<wchar_t>& path);

// One layer of a layered scene: its header file name and the six values
// the writer was given for it.
struct MRLayerInfo {
  CXTString<wchar_t> name;
  float values[6] = {};
};

// ---------------------------------------------------------------------------
// The manager

// The record of one file's state; the reader's and the writer's derive.
struct MRInternalData {
  MRInternalData() = default;
  MRInternalData(const MRInternalData&) = delete;
  MRInternalData& operator=(const MRInternalData&) = delete;
  virtual ~MRInternalData() = default;
  virtual void Reset() {
    header = CCustomData();
    flags = 0;
  }
  virtual bool IsReaderData() const { return false; }

  CCustomData header;
  unsigned int flags = 0;
  unsigned int detailLimit = 0;
};

class CMRManager : public CInstanciatedObject {
 public:
  // Takes ownership of the record (a fresh one when null).
  explicit CMRManager(MRInternalData* data);
  CMRManager(const CMRManager&) = delete;
  CMRManager& operator=(const CMRManager&) = delete;

  unsigned int GetMRCount() const;
  static unsigned int GetMRObjectID(unsigned int index) { return index + 1; }
  unsigned int GetOffsets(CMRArray<uint64_t>& offsets) const;
  uint64_t GetFileDataSize(MRFileType type, unsigned int index) const;
  unsigned int GetFileCount(MRFileType type, unsigned int index) const;
  unsigned int GetScatteredBucketSize(MRFileType type) const;
  unsigned int GetBitmapCount() const;
  unsigned int GetBitmapPaths(CCustomData::CStringArray& paths) const;
  CXTString<wchar_t> GetShellFileName() const;
  bool GetSceneBBox(float box[6]) const;
  bool IsFlagSet(unsigned int bits) const { return (m_pData->flags & bits) != 0; }
  void SetFlags(unsigned int bits, bool set) {
    if (set)
      m_pData->flags |= bits;
    else
      m_pData->flags &= ~bits;
  }
  unsigned int GetDetailLimit() const { return m_pData->detailLimit; }
  void SetDetailLimit(unsigned int n) { m_pData->detailLimit = n; }

  bool GetNodesData(CCustomData& nodes) const;
  unsigned int GetNodeCount(const CCustomData& nodes) const;
  bool GetNode(const CCustomData& nodes, unsigned int index, CCustomData& node, MRNodeType& type,
               unsigned int& parent) const;
  CXTString<wchar_t> GetNodeName(const CCustomData& node) const;
  uint64_t GetNodeGuid(const CCustomData& node) const;
  unsigned int GetNodeMRObjectID(const CCustomData& node) const;
  bool GetNodeMatrix(const CCustomData& node, float matrix[16]) const;
  bool GetNodeBBox(const CCustomData& node, float box[6]) const;
  bool GetNodeUserData(const CCustomData& node, CCustomData& user) const;

  bool GetMaterialsData(CCustomData& materials) const;
  unsigned int GetMaterialCount(const CCustomData& materials) const;
  bool GetMaterial(const CCustomData& materials, unsigned int index, CCustomData& material, unsigned int& id,
                   CXTString<wchar_t>& name) const;
  bool GetMaterialColor(const CCustomData& material, MRMaterialAttribute a, MRColor& color) const;
  bool GetMaterialFactor(const CCustomData& material, MRMaterialAttribute a, float& factor) const;
  bool GetMaterialMap(const CCustomData& material, MRMaterialAttribute a, CXTString<wchar_t>& path,
                      unsigned int& channel) const;
  bool GetMaterialUserData(const CCustomData& material, CCustomData& user) const;

  CCustomData& GetHeader() { return m_pData->header; }
  const CCustomData& GetHeader() const { return m_pData->header; }
  MRInternalData* GetInternalData() const { return m_pData; }

 protected:
  ~CMRManager() override;

 private:
  bool NoSceneData() const { return IsFlagSet(MRMGR_NO_SCENE_DATA); }
  MRInternalData* m_pData;
};
