// The contraction log of a reducible object: one byte buffer of packed
// records, each starting with a header byte whose high nibble is its kind
// and whose low nibble is a small parameter, plus an index of where each
// contraction (a kind 1 record) starts. A contraction is its kind 1 record
// and the records that follow it up to the next kind 1 record.
//
//   kind  header   size  record                      fields (offset: width)
//   1     0x10     24    CTrackEdgeContraction       4: float x3 position, 16: removed, 20: kept
//   2     0x20     24    CTrackUVContraction         4: float x3 uvw, 16: point index, 20: u8 channel
//   3     0x30     20    CTrackNormalContraction     4: float x3 normal, 16: normal index
//   4     0x40+n    8    CTrackInvalidFace           4: face (n: points the face alone restores)
//   5     0x50+c    8    CTrackFace                  4: face (c: corner + 2, 1: already kept)
//   6     0x60+c   12    CTrackChannelFace           4: previous channel index, 8: u8 channel
//   7     0x70+c    8    CTrackNormalFace            4: previous normal index
//   8     0x80+s    8    CTrackMoveDuplicatedPoint   4: point (s 2: the removed point is the source)
//
// Little-endian; padding bytes are written as 0 and ignored when read.
// Records are swapped in place on replay, so one log serves both ways.
#pragma once

#include <cstdint>
#include <cstring>

#include "3dqorl/geometry/point_types.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/offset_array.h"
#include "qorltools/runtime/xarray.h"

// The kinds of record, the high nibble of their header byte.
enum TrackRecordKind : int {
  TRACK_EDGE_CONTRACTION = 1,
  TRACK_UV_CONTRACTION = 2,
  TRACK_NORMAL_CONTRACTION = 3,
  TRACK_INVALID_FACE = 4,
  TRACK_FACE = 5,
  TRACK_CHANNEL_FACE = 6,
  TRACK_NORMAL_FACE = 7,
  TRACK_MOVE_DUPLICATED_POINT = 8,
};

// The parameter of a face record whose face the contraction keeps as it is
// (any other parameter is the changed corner + 2).
inline constexpr unsigned int kTrackFaceAlreadyKept = 1;

// The header byte of a record of kind with its parameter (low nibble).
constexpr uint8_t TrackHeader(TrackRecordKind kind, unsigned int parameter) {
  return uint8_t((unsigned(kind) << 4) | (parameter & 0x0F));
}

// The header byte every record starts with.
class CTrackInfo {
 public:
  uint8_t header = 0;

  int GetKind() const { return header >> 4; }
  int GetParameter() const { return header & 0x0F; }
  // The size of a record of the kind; 0 for the invalid kinds 0 and 9-15.
  static unsigned int GetSizeOfKind(int kind) {
    static constexpr unsigned int kSizes[16] = {0, 24, 24, 20, 8, 8, 12, 8, 8, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[kind & 15];
  }
  unsigned int GetSize() const { return GetSizeOfKind(GetKind()); }

 protected:
  // Field access at a byte offset from the header.
  template <class T>
  T Read(unsigned int offset) const {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(this) + offset, sizeof(T));
    return v;
  }
  template <class T>
  void Write(unsigned int offset, T v) {
    std::memcpy(reinterpret_cast<uint8_t*>(this) + offset, &v, sizeof(T));
  }
};

// A record of N bytes: the header and N - 1 bytes of fields.
template <unsigned int N>
class CTrackRecord : public CTrackInfo {
 public:
  static constexpr unsigned int kSize = N;
  CTrackRecord() { std::memset(rest, 0, sizeof rest); }
  CTrackRecord(const CTrackRecord&) = default;
  CTrackRecord& operator=(const CTrackRecord&) = default;
  CTrackRecord(CTrackRecord&&) = default;
  CTrackRecord& operator=(CTrackRecord&&) = default;

 protected:
  uint8_t rest[N - 1];
  const float* FloatsAt4() const { return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(this) + 4); }
};

class CTrackEdgeContraction : public CTrackRecord<24> {
 public:
  void GetEdgeContraction(int& removed, int& kept) const { removed = Read<int32_t>(16), kept = Read<int32_t>(20); }
  void SetEdgeContraction(int removed, int kept) { Write<int32_t>(16, removed), Write<int32_t>(20, kept); }
  void GetPoint(C3DTPoint<float>& p) const { p.Set(Read<float>(4), Read<float>(8), Read<float>(12)); }
  const float* GetPoint() const { return FloatsAt4(); }
  void SetPoint(const C3DTPoint<float>& p) { Write(4, p.x), Write(8, p.y), Write(12, p.z); }
};

class CTrackUVContraction : public CTrackRecord<24> {
 public:
  int GetUVWIndex() const { return Read<int32_t>(16); }
  void SetUVWIndex(int i) { Write<int32_t>(16, i); }
  unsigned char GetChannel() const { return Read<uint8_t>(20); }
  void SetChannel(unsigned char c) { Write<uint8_t>(20, c); }
  void GetUVWPoint(CUVWPoint& p) const { p.u = Read<float>(4), p.v = Read<float>(8), p.w = Read<float>(12); }
  const float* GetUVWPoint() const { return FloatsAt4(); }
  void SetUVWPoint(const CUVWPoint& p) { Write(4, p.u), Write(8, p.v), Write(12, p.w); }
};

class CTrackNormalContraction : public CTrackRecord<20> {
 public:
  int GetNormalIndex() const { return Read<int32_t>(16); }
  void SetNormalIndex(int i) { Write<int32_t>(16, i); }
  void GetNormal(C3DTVector<float>& n) const { n.Set(Read<float>(4), Read<float>(8), Read<float>(12)); }
  void SetNormal(const C3DTVector<float>& n) { Write(4, n.x), Write(8, n.y), Write(12, n.z); }
};

// The records whose one field is the int32 at offset 4.
class CTrackIndexRecord : public CTrackRecord<8> {
 protected:
  int GetValue() const { return Read<int32_t>(4); }
  void SetValue(int v) { Write<int32_t>(4, v); }
};

class CTrackInvalidFace : public CTrackIndexRecord {
 public:
  int GetFace() const { return GetValue(); }
  void SetFace(int f) { SetValue(f); }
  int GetIsolatedFacePointNumber() const { return GetParameter(); }
  // Keeps the kind; stores the low four bits of n.
  void SetIsolatedFacePointNumber(int n) { header = uint8_t((header & 0xF0) | (n & 0x0F)); }
};

class CTrackFace : public CTrackIndexRecord {
 public:
  int GetCurrentFace() const { return GetValue(); }
  void SetCurrentFace(int f) { SetValue(f); }
};

class CTrackChannelFace : public CTrackRecord<12> {
 public:
  int GetIndex() const { return Read<int32_t>(4); }
  void SetIndex(int i) { Write<int32_t>(4, i); }
  unsigned char GetChannel() const { return Read<uint8_t>(8); }
  void SetChannel(unsigned char c) { Write<uint8_t>(8, c); }
};

class CTrackNormalFace : public CTrackIndexRecord {
 public:
  int GetIndex() const { return GetValue(); }
  void SetIndex(int i) { SetValue(i); }
};

class CTrackMoveDuplicatedPoint : public CTrackIndexRecord {
 public:
  int GetIndex() const { return GetValue(); }
  void SetIndex(int i) { SetValue(i); }
};

// Header and one int32, the index change; no log kind writes it.
class CTrackCell : public CTrackIndexRecord {
 public:
  int GetIndexChange() const { return GetValue(); }
  void SetIndexChange(int v) { SetValue(v); }
};

static_assert(sizeof(CTrackEdgeContraction) == 24 && sizeof(CTrackUVContraction) == 24 &&
              sizeof(CTrackNormalContraction) == 20 && sizeof(CTrackInvalidFace) == 8 && sizeof(CTrackFace) == 8 &&
              sizeof(CTrackChannelFace) == 12 && sizeof(CTrackNormalFace) == 8 &&
              sizeof(CTrackMoveDuplicatedPoint) == 8);

class CTrackContractions : public CInstanciatedObject {
 public:
  // An empty log; the size fields take the counts (-1: not known).
  CTrackContractions(int faces, int points);

  // Empties the log and reserves room for about one contraction per three
  // cost records.
  void ReserveContractions(unsigned int costRecords, int textureChannels);
  // Appends a copy of a record of a valid kind (false for null or an
  // invalid kind); a kind 1 record is also indexed.
  bool AddRecord(const CTrackInfo* record);
  // Append an empty record of the kind (header set, parameter 0, fields 0)
  // and return it for the caller to fill before the next append.
  CTrackEdgeContraction* AddEdgeContraction();
  CTrackUVContraction* AddUVContraction();
  CTrackNormalContraction* AddNormalContraction();
  CTrackInvalidFace* AddInvalidFace();
  CTrackFace* AddFace();
  CTrackChannelFace* AddChannelFace(unsigned char header);
  CTrackNormalFace* AddNormalFace();
  CTrackMoveDuplicatedPoint* AddMoveDuplicatedPoint();

  int GetContractionCount() const { return m_count; }
  // The kind 1 record of contraction i; null outside 0 .. count-1.
  CTrackEdgeContraction* GetContraction(int i) const {
    if (i < 0 || i >= m_count) return nullptr;
    return static_cast<CTrackEdgeContraction*>(RecordAt(m_index[unsigned(i)]));
  }
  // The record after a contraction's kind 1 record, null when there is
  // none; the record after record, null at the next contraction or the end.
  CTrackInfo* GetFirstRecord(const CTrackEdgeContraction* contraction) const;
  CTrackInfo* GetNextRecord(const CTrackInfo* record) const;
  // The record after record, across contractions; null at the end.
  CTrackInfo* GetNextAnyRecord(const CTrackInfo* record) const;
  // Collects the contraction's other records and returns the last of them
  // (null when there are none); PopRecord then hands out the others from
  // last to first, null when done.
  CTrackInfo* GetRecords(const CTrackEdgeContraction* contraction);
  CTrackInfo* PopRecord();

  int GetCurrentContraction() const { return m_current; }
  void SetCurrentContraction(int i) { m_current = i; }

  const void* GetData(unsigned long long& length) const {
    length = m_used;
    return m_buffer;
  }
  const uint8_t* GetBuffer() const { return m_buffer; }
  uint64_t GetCapacity() const { return m_capacity; }
  // Replaces the content by a copy of bytes and rebuilds the index. False,
  // the log unchanged, for a null pointer or a record of an invalid kind.
  bool SetData(const void* bytes, unsigned long long length);
  // Empties the log and reserves other's used length and contraction count.
  void ReserveLike(const CTrackContractions* other);
  void RemoveAll();
  // Trims the index and the buffer to what they hold.
  void FreeExtra();
  // Renumbers every point and face index from old to new; an index outside
  // its map throws CXInvalidArgException. Then recomputes the size fields.
  void Remap(const CXArray<unsigned int>& faceMap, const CXArray<unsigned int>& pointMap);
  // The size fields after a remap: with no contraction, the counts given;
  // otherwise the last contraction's removed point (current position below
  // count - 1) or kept point, and the smallest face its kind 4 records name.
  void UpdateSizes(int points, int faces);

  // Changes whenever records are added, replaced, renumbered or moved to
  // another buffer (not when a replay swaps values in place): a form derived
  // from the records is still valid while the stamp and the buffer are the
  // same.
  uint64_t GetChangeStamp() const { return m_stamp; }

  int GetPointsNumber() const { return m_points; }
  int GetFacesNumber() const { return m_faces; }
  // Kind 4 records over all contractions.
  int GetInvalidFaceCount() const;

 protected:
  ~CTrackContractions() override;

 private:
  // Room for n more bytes (growth by 40 % of the capacity, at least n;
  // CXMemoryException when even 10 % cannot be had or the size overflows).
  uint8_t* Append(unsigned int n, uint8_t header);
  template <class R>
  R* AddOf(int kind) {
    return reinterpret_cast<R*>(Append(R::kSize, uint8_t(kind << 4)));
  }
  // The record at offset when it lies whole inside the used length.
  CTrackInfo* RecordAt(uint64_t offset) const {
    if (offset >= m_used) return nullptr;
    CTrackInfo* r = reinterpret_cast<CTrackInfo*>(m_buffer + offset);
    const unsigned int n = r->GetSize();
    if (n == 0 || n > m_used - offset) return nullptr;
    return r;
  }
  uint64_t OffsetOf(const CTrackInfo* record) const {
    return uint64_t(reinterpret_cast<const uint8_t*>(record) - m_buffer);
  }
  void Index(uint64_t offset);

  int m_cursor = 0;
  CXArray<CTrackInfo*> m_records;
  COffsetArray m_index;
  uint8_t* m_buffer = nullptr;
  uint64_t m_capacity = 0;
  uint64_t m_used = 0;
  int m_count = 0;
  int m_points = -1;
  int m_faces = -1;
  int m_current = 0;
  uint64_t m_stamp = 0;
};
