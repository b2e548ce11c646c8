// The contraction stream of one multiresolution object: the data block of
// packed variable-length records that, replayed from an empty mesh, rebuilds
// the object from its lowest to its full level, and the header block (a
// property bag) that declares its counts and format.
//
// Records. Byte 0 of a record is its opcode: bits 0-4 the record type,
// bits 5-7 an argument. Sizes follow from the type, the index width q
// (2, 3 or 4 bytes), the number u of UV coordinates (2 or 3) and C, 1 when
// the object has two or more UV channels (a channel byte follows), else 0:
//   0 CMRTrackAtom               q + 1           atom start, point P; 0x20 key frame
//   1 CMRTrackSetMaterial        3               16-bit material slot
//   2 CMRTrackAddFace            3q + 1          three point indices
//   3 CMRTrackChangeFaceIndex    q + 1           face F; corner k = argument (0-3)
//   4 CMRTrackAddPoint           13              x, y, z
//   5 CMRTrackMovePoint          13              x, y, z of the atom's point
//   6 CMRTrackPointReference     q + 1           a point index
//   7 CMRTrackAddUVFace          3q + 1 + C      three UV indices [channel]; 0x20 UV face flag
//   8 CMRTrackChangeUVFaceIndex  q + 1 + C       UV index [channel]; corner k = argument (1-3)
//   9 CMRTrackAddUVPoint         4u + 1 + C      u floats [channel]
//  10 CMRTrackMoveUVPoint        4u + 1 + C + q  u floats [channel] UV index
// Every index is a little-endian unsigned integer of q bytes, every float an
// IEEE binary32, packed without alignment.
//
// CMRContractions holds such a stream in memory with the header's values and
// an index of where each atom starts. It fills as data arrives (at once, or
// piece by piece from a download) and makes atoms available up to the last
// complete key-frame atom. Everything that comes from outside is checked
// while it is indexed: every record type, every index against the counts
// the header declares and against what the records before it have built,
// and every count against the size of the data. An atom that fails a check
// ends the usable part of the stream (IsDamaged); replay only ever sees
// checked atoms. The container's recursive lock guards its buffer and
// index, so a download thread may append while another thread replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/offset_array.h"
#include "qorltools/runtime/xthread.h"
#include "tessarincore/multiresolution/mr_array.h"

// Record types (bits 0-4 of the opcode).
enum MRTrackType : unsigned char {
  MRTRACK_ATOM = 0,
  MRTRACK_SET_MATERIAL = 1,
  MRTRACK_ADD_FACE = 2,
  MRTRACK_CHANGE_FACE_INDEX = 3,
  MRTRACK_ADD_POINT = 4,
  MRTRACK_MOVE_POINT = 5,
  MRTRACK_POINT_REFERENCE = 6,
  MRTRACK_ADD_UV_FACE = 7,
  MRTRACK_CHANGE_UV_FACE_INDEX = 8,
  MRTRACK_ADD_UV_POINT = 9,
  MRTRACK_MOVE_UV_POINT = 10,
};
constexpr unsigned int MRTRACK_TYPE_COUNT = 11;
constexpr unsigned char MRTRACK_TYPE_MASK = 0x1F;
// Argument bit of an atom start: the atom closes a key-frame group.
constexpr unsigned char MRTRACK_KEY_FRAME = 0x20;
// Argument bit of an add-UV-face record: the UV face flag.
constexpr unsigned char MRTRACK_UV_FACE_FLAG = 0x20;

inline unsigned int MRRecordType(unsigned char opcode) { return opcode & MRTRACK_TYPE_MASK; }
// The corner number k of change-face-index and change-UV-face-index records.
inline unsigned int MRRecordCorner(unsigned char opcode) { return opcode >> 5; }

// The FORM word of the header block.
enum : unsigned int {
  MRFORM_WIDTH_MASK = 0x3,        // index width code: 1 two bytes, 2 three, 3 (or 0) four
  MRFORM_PER_VERTEX = 0x10,       // UV faces are the geometry faces
  MRFORM_UVW = 0x20,              // UV points have three coordinates
  MRFORM_ONE_UV_PER_VERTEX = 0x100,
  MRFORM_STORED_MASK = 0xFFFFF,   // the bits ever written
  MRFORM_READY = 0x80000000u,     // header values in place; never written
};

// Keys of the header block and of its object-data bag.
namespace mrkey {
constexpr unsigned int SIZE = FCC("SIZE");
constexpr unsigned int ATOM = FCC("ATOM");
constexpr unsigned int KEYF = FCC("KEYF");
constexpr unsigned int FORM = FCC("FORM");
constexpr unsigned int MGTG = FCC("MGTG");
constexpr unsigned int LWPT = FCC("LWPT");
constexpr unsigned int LWFA = FCC("LWFA");
constexpr unsigned int PNTS = FCC("PNTS");
constexpr unsigned int FACE = FCC("FACE");
constexpr unsigned int MTCT = FCC("MTCT");
constexpr unsigned int CHUV = FCC("CHUV");
constexpr unsigned int CHVC = FCC("CHVC");
constexpr unsigned int CHNR = FCC("CHNR");
constexpr unsigned int UVIN = FCC("UVIN");
constexpr unsigned int VCIN = FCC("VCIN");
constexpr unsigned int NRIN = FCC("NRIN");
constexpr unsigned int ODAT = FCC("ODAT");
constexpr unsigned int UDAT = FCC("UDAT");
constexpr unsigned int MATS = FCC("MATS");
constexpr unsigned int UVBD = FCC("UVBD");
}  // namespace mrkey

// The width code for indices that must reach largest: 1 up to 0xFFFF, 2 up
// to 0xFFFFFF, else 3.
unsigned int MRWidthCode(uint64_t largest);
// q for the width code of a FORM word.
inline int MRIndexWidth(unsigned int form) {
  const unsigned int code = form & MRFORM_WIDTH_MASK;
  return code == 1 ? 2 : code == 2 ? 3 : 4;
}

inline uint32_t MRReadIndex(const unsigned char* p, int width) {
  uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
  if (width > 2) v |= uint32_t(p[2]) << 16;
  if (width > 3) v |= uint32_t(p[3]) << 24;
  return v;
}
inline void MRWriteIndex(unsigned char* p, int width, uint32_t v) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline float MRReadFloat(const unsigned char* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
inline void MRWriteFloat(unsigned char* p, float f) { std::memcpy(p, &f, 4); }

// Where the fields of each record type lie for one stream's q, u and C.
struct MRRecordLayout {
  MRRecordLayout() = default;
  MRRecordLayout(int indexWidth, int uvSize, bool channelByte);

  int q = 4;
  int u = 2;
  int c = 0;
  // Size by record type; 0 for the types that do not exist.
  uint32_t sizes[32] = {};

  uint32_t SizeOf(unsigned char opcode) const { return sizes[MRRecordType(opcode)]; }
  // The channel of a UV record (types 7 to 10); 0 without a channel byte.
  unsigned int ChannelOf(const unsigned char* record) const {
    return c ? record[ChannelOffset(MRRecordType(record[0]))] : 0u;
  }
  // Offset of the channel byte of a UV record type.
  uint32_t ChannelOffset(unsigned int type) const {
    switch (type) {
      case MRTRACK_ADD_UV_FACE: return uint32_t(1 + 3 * q);
      case MRTRACK_CHANGE_UV_FACE_INDEX: return uint32_t(1 + q);
      default: return uint32_t(1 + 4 * u);
    }
  }
  // Offset of the UV index of a move-UV-point record.
  uint32_t MoveUVIndexOffset() const { return uint32_t(1 + 4 * u + c); }
};

// Face and point count of one channel.
struct MRChannelInfo {
  uint32_t faceCount;
  uint32_t pointCount;
};
static_assert(sizeof(MRChannelInfo) == 8);

// The counts of a stream, in the order of the header values: what a writer
// fills while it produces records and what replay works with.
struct MRContractionsCounts {
  uint32_t magicTarget = 0;
  uint32_t lowestFaces = 0;
  uint32_t lowestPoints = 0;
  uint32_t fullFaces = 0;
  uint32_t fullPoints = 0;
  uint16_t materialCount = 0;
  uint8_t uvChannels = 0;
  uint8_t vcChannels = 0;
  uint8_t nrChannels = 0;
  MRChannelInfo* uvInfo = nullptr;
  MRChannelInfo* vcInfo = nullptr;
  MRChannelInfo* nrInfo = nullptr;
};

// What indexing has built so far, in replay order: points, faces, the
// material slot in force and the UV points of each channel.
struct MRDecodeTotals {
  uint32_t points = 0;
  uint32_t faces = 0;
  uint16_t material = 0;
  CMRArray<uint32_t> uvPoints;
};

// Largest index + 1 that the atoms of the open key-frame group refer to:
// references that may point forward within the group (a face corner to a
// point the group adds later), checked when the group closes.
struct MRGroupRefs {
  uint64_t points = 0;
  uint64_t faces = 0;
  CMRArray<uint64_t> uvPoints;
};

// The header values, record sizes and atom index of a stream; owned by it.
struct MRInternalContractionsInfo {
  MRInternalContractionsInfo() = default;
  MRInternalContractionsInfo(const MRInternalContractionsInfo&) = delete;
  MRInternalContractionsInfo& operator=(const MRInternalContractionsInfo&) = delete;
  // Frees the three channel-info arrays.
  virtual ~MRInternalContractionsInfo();

  MRContractionsCounts counts;
  bool perVertex = false;
  int32_t indexWidth = 4;
  int32_t uvSize = 2;
  uint32_t format = 0;
  uint32_t decodedPoints = 0;
  MRRecordLayout layout;
  bool hasLayout = false;
  COffsetArray atomOffsets;
  CCustomData objectData;
  CCustomData userData;
  uint32_t atomCount = 0;
  uint32_t keyFrameCount = 0;
  uint32_t atomsAvailable = 0;

  // Indexing: where the next atom starts, what the indexed atoms built,
  // what the available ones built, the open group's references, the points
  // the atom checked last adds, and whether a check failed.
  uint64_t indexedEnd = 0;
  MRDecodeTotals indexed;
  MRDecodeTotals available;
  MRGroupRefs group;
  uint32_t atomPoints = 0;
  bool damaged = false;
};

class CMRContractions : public CInstanciatedObject {
 public:
  // The counts and format values replay works with; the channel-info
  // arrays are the stream's own (not copied).
  struct _ParsingInfo : MRContractionsCounts {
    bool perVertex = false;
    int32_t indexWidth = 4;
    int32_t uvSize = 2;
  };

  CMRContractions();

  // Back to empty: no data, no header values, no index.
  void Reset();
  // Enters (true) or leaves (false) the stream's recursive lock.
  void Lock(bool on);
  // Storage for the data: exactly n bytes, or room for n more bytes grown by
  // a factor (0.4, halved down to 0.1 while the memory is refused). On the
  // reading side the storage never grows past the declared data size, so a
  // header that claims more than arrives costs nothing. False when the
  // memory cannot be had; the old buffer then stays.
  bool Reserve(size_t n, bool exact);
  // Reallocates the buffer to exactly the bytes used.
  void ShrinkToFit();
  // Parses a header block (a serialised property bag); false, leaving no
  // parsed header, when it does not parse, declares no data or declares
  // counts that no data block of its size could hold.
  bool ReadHeader(const void* header, size_t size);
  // Appends data-block bytes; true when new key-frame groups became
  // available. Refused (false, nothing appended) before a header, for no
  // bytes, once the data is complete and for a piece that would go past the
  // declared size. Pieces under 4096 bytes are indexed with a later piece.
  bool AddData(const void* bytes, size_t size);
  // As AddData; accepted tells whether the bytes were taken.
  bool AddData(const void* bytes, size_t size, bool& accepted);
  // Indexes atoms: incrementally after the last indexed one, or all over
  // again from the first byte. newKeyFrame tells whether more atoms became
  // available. The number of atoms indexed.
  unsigned int IndexAtoms(bool incremental, bool* newKeyFrame = nullptr);
  // Cuts the stream after a number of atoms (0 or more than available: all
  // available ones); the stream is then complete.
  void Truncate(unsigned int atoms);

  // False until the header values are in place.
  bool GetParsingInfo(_ParsingInfo& info) const;
  // The layout of this stream's records (valid once the header values are in place).
  const MRRecordLayout& GetLayout() const { return m_pInfo->layout; }

  // Record walkers; they take no lock. Null past the used bytes.
  const unsigned char* GetAtom(unsigned int i) const;
  // The byte after the last record of indexed atom i; null when i is not
  // below the atoms indexed.
  const unsigned char* GetAtomEnd(unsigned int i) const;
  const unsigned char* FirstRecord(const unsigned char* atom) const;
  const unsigned char* NextRecord(const unsigned char* record, bool stopAtAtom) const;
  const unsigned char* NextAtom(const unsigned char* record) const;
  unsigned int GetRecordSize(unsigned int type) const;
  unsigned int GetRecordSize(const unsigned char* record) const;

  // The data bytes (size := used); null and 0 while nothing is used or no
  // atom is indexed.
  const unsigned char* GetData(size_t& size) const;
  CCustomData& GetObjectData() { return m_pInfo->objectData; }
  CCustomData& GetUserData() { return m_pInfo->userData; }
  const CCustomData& GetObjectData() const { return m_pInfo->objectData; }
  const CCustomData& GetUserData() const { return m_pInfo->userData; }

  // The declared data size of a header block; 0 when it does not parse.
  static size_t ReadDataSize(const void* header, size_t size);

  unsigned int GetAtomNbr() const { return m_pInfo->atomOffsets.GetSize(); }
  unsigned int GetAvailableAtomNbr() const { return m_pInfo->atomsAvailable; }
  unsigned int GetDecodedPointNbr() const { return m_pInfo->decodedPoints; }
  // ATOM and KEYF as the header declares them (or the writer counted).
  unsigned int GetDeclaredAtomNbr() const { return m_pInfo->atomCount; }
  unsigned int GetDeclaredKeyFrameNbr() const { return m_pInfo->keyFrameCount; }
  // Byte offset of atom i from the start of the data; 0 past the indexed atoms.
  uint64_t GetAtomOffset(unsigned int i) const { return m_pInfo->atomOffsets.GetAt(i); }
  size_t GetDataSize() const { return size_t(m_nUsed); }
  size_t GetTargetSize() const { return size_t(m_nTarget); }
  bool IsDataComplete() const { return m_nTarget > 0 && m_nUsed == m_nTarget; }
  bool IsDamaged() const { return m_pInfo->damaged; }
  unsigned int GetFormat() const { return m_pInfo->format; }
  bool PerVertex() const { return (m_pInfo->format & MRFORM_PER_VERTEX) != 0; }
  bool OneUVPerVertex() const { return (m_pInfo->format & MRFORM_ONE_UV_PER_VERTEX) != 0; }
  // What the available atoms build: points, faces and UV points of a
  // channel. The decoded geometry never needs room beyond these.
  uint32_t GetAvailablePointNbr() const { return m_pInfo->available.points; }
  uint32_t GetAvailableFaceNbr() const { return m_pInfo->available.faces; }
  uint32_t GetAvailableUVPointNbr(unsigned int channel) const;

 protected:
  ~CMRContractions() override;

  // The record sizes and index width from the format and channel counts.
  void ComputeRecordSizes();
  // Empties the atom index and the indexing state.
  void ClearIndex();
  // The declared data size becomes the bytes used: the stream is complete.
  void SetComplete() { m_nTarget = m_nUsed; }

  MRInternalContractionsInfo* m_pInfo = nullptr;
  unsigned char* m_pData = nullptr;
  uint64_t m_nCapacity = 0;
  uint64_t m_nUsed = 0;
  // The declared size of the data block; 0 while none is declared.
  uint64_t m_nTarget = 0;
  mutable CXCriticalSection m_lock;

 private:
  // Checks and indexes atoms from the indexing state on; see IndexAtoms.
  // With treatComplete the data ends where the bytes end.
  void IndexFrom(bool incremental, bool treatComplete, bool& anyKeyFrame, bool& newAvailable);
  // Checks the records of the atom that starts at begin against the
  // header's counts and the indexing state, which it advances; false when a
  // record is unsound, of an unknown type or runs past end. The atom ends
  // at the next atom start or at end; atomEnd is where. Q is the index width.
  template <int Q>
  bool CheckAtom(uint64_t begin, uint64_t end, uint64_t& atomEnd);
};

// Holds a stream's lock for a scope.
class CMRContractionsLock {
 public:
  explicit CMRContractionsLock(CMRContractions* stream) : m_pStream(stream) {
    if (m_pStream) m_pStream->Lock(true);
  }
  ~CMRContractionsLock() {
    if (m_pStream) m_pStream->Lock(false);
  }
  CMRContractionsLock(const CMRContractionsLock&) = delete;
  CMRContractionsLock& operator=(const CMRContractionsLock&) = delete;

 private:
  CMRContractions* m_pStream;
};
