/*
 * Appends, walks and renumbers the records of the contraction log. Additions go through Append,
 * which grows the buffer, sets the header and indexes kind 1 records, so the index follows buffer
 * order. Walking steps by the size each header's kind implies and hands out pointers into the
 * buffer, valid only until it is replaced. GetRecords must run before PopRecord, as both share one
 * list and cursor.
 */
#include "tessarincore/decimation/track_contractions.h"

#include <algorithm>
#include <new>

#include "qorltools/runtime/xexception.h"

CTrackContractions::CTrackContractions(int faces, int points) : m_points(points), m_faces(faces) {}

CTrackContractions::~CTrackContractions() { delete[] m_buffer; }

// The stamp counts on instead of returning to 0; otherwise a form derived from the old content
// could match the stamp of the new one.
void CTrackContractions::RemoveAll() {
  delete[] m_buffer;
  m_buffer = nullptr;
  m_capacity = m_used = 0;
  m_index.RemoveAll();
  m_records.RemoveAll(false);
  m_cursor = 0;
  m_count = 0;
  m_points = m_faces = -1;
  m_current = 0;
  ++m_stamp;
}

// An estimate of 56 bytes a contraction plus 16 for each texture channel. With 300 cost records
// and 2 channels, c is 100, the index gets room for 150 entries and the buffer 100 * (56 + 32) =
// 8800 bytes.
void CTrackContractions::ReserveContractions(unsigned int costRecords, int textureChannels) {
  RemoveAll();
  uint64_t c = costRecords / 3;
  if (c == 0) c = 3;
  m_index.PreAllocate(int(std::min<uint64_t>(uint64_t(float(c) * 1.5f), 0x7FFFFFFF)));
  const uint64_t channels = textureChannels > 0 ? uint64_t(textureChannels) : 0;
  const uint64_t bytes = (14 * c + 4 * channels * c) * 4;
  m_buffer = new (std::nothrow) uint8_t[bytes];
  // A failed reservation is no error: with capacity 0 the first Append allocates for itself.
  m_capacity = m_buffer != nullptr ? bytes : 0;
}

void CTrackContractions::ReserveLike(const CTrackContractions* other) {
  RemoveAll();
  if (other == nullptr) return;
  m_index.PreAllocate(other->m_count);
  m_buffer = new (std::nothrow) uint8_t[other->m_used];
  m_capacity = m_buffer != nullptr ? other->m_used : 0;
}

// Growing moves the buffer, so record pointers taken earlier, those collected by GetRecords
// included, must not be used after this call.
uint8_t* CTrackContractions::Append(unsigned int n, uint8_t header) {
  if (m_capacity - m_used < n) {
    // The new capacity in 64 bits: a log near 4 GiB grows on rather than
    // wrapping around.
    uint8_t* grown = nullptr;
    uint64_t capacity = 0;
    // Tries 40, 20 and then 10 percent, but at least n bytes. A full buffer of 1000 bytes goes to
    // 1400 or, failing that, to 1200 or 1100; a capacity of 0 grows by n.
    for (double factor = 0.4; grown == nullptr && factor > 0.05; factor /= 2) {
      const uint64_t step = std::max<uint64_t>(n, uint64_t(double(m_capacity) * factor));
      if (step > UINT64_MAX / 2 - m_capacity) continue;
      capacity = m_capacity + step;
      grown = new (std::nothrow) uint8_t[capacity];
    }
    if (grown == nullptr) XThrowException<CXMemoryException>();
    if (m_used != 0) std::memcpy(grown, m_buffer, m_used);
    delete[] m_buffer;
    m_buffer = grown;
    m_capacity = capacity;
  }
  ++m_stamp;
  uint8_t* r = m_buffer + m_used;
  std::memset(r, 0, n);
  r[0] = header;
  m_used += n;
  // m_used already counts the new record, so its start is m_used - n.
  if ((header >> 4) == TRACK_EDGE_CONTRACTION) Index(m_used - n);
  return r;
}

void CTrackContractions::Index(uint64_t offset) {
  m_index.SetAtGrow(unsigned(m_count), offset);
  ++m_count;
}

bool CTrackContractions::AddRecord(const CTrackInfo* record) {
  if (record == nullptr) return false;
  const unsigned int n = record->GetSize();
  if (n == 0) return false;
  uint8_t* r = Append(n, record->header);
  std::memcpy(r, record, n);
  return true;
}

CTrackEdgeContraction* CTrackContractions::AddEdgeContraction() {
  return AddOf<CTrackEdgeContraction>(TRACK_EDGE_CONTRACTION);
}
CTrackUVContraction* CTrackContractions::AddUVContraction() { return AddOf<CTrackUVContraction>(TRACK_UV_CONTRACTION); }
CTrackNormalContraction* CTrackContractions::AddNormalContraction() {
  return AddOf<CTrackNormalContraction>(TRACK_NORMAL_CONTRACTION);
}
CTrackInvalidFace* CTrackContractions::AddInvalidFace() { return AddOf<CTrackInvalidFace>(TRACK_INVALID_FACE); }
CTrackFace* CTrackContractions::AddFace() { return AddOf<CTrackFace>(TRACK_FACE); }
CTrackNormalFace* CTrackContractions::AddNormalFace() { return AddOf<CTrackNormalFace>(TRACK_NORMAL_FACE); }
CTrackMoveDuplicatedPoint* CTrackContractions::AddMoveDuplicatedPoint() {
  return AddOf<CTrackMoveDuplicatedPoint>(TRACK_MOVE_DUPLICATED_POINT);
}
// Only the low four bits of header are kept, as the parameter: 3 gives the header byte 0x63.
CTrackChannelFace* CTrackContractions::AddChannelFace(unsigned char header) {
  return reinterpret_cast<CTrackChannelFace*>(
      Append(CTrackChannelFace::kSize, TrackHeader(TRACK_CHANNEL_FACE, header)));
}

CTrackInfo* CTrackContractions::GetNextAnyRecord(const CTrackInfo* record) const {
  if (record == nullptr || record->GetSize() == 0) return nullptr;
  return RecordAt(OffsetOf(record) + record->GetSize());
}

CTrackInfo* CTrackContractions::GetNextRecord(const CTrackInfo* record) const {
  CTrackInfo* next = GetNextAnyRecord(record);
  return next != nullptr && next->GetKind() != TRACK_EDGE_CONTRACTION ? next : nullptr;
}

CTrackInfo* CTrackContractions::GetFirstRecord(const CTrackEdgeContraction* contraction) const {
  return GetNextRecord(contraction);
}

// The cursor stands on the record returned here, and PopRecord steps down before it reads. With
// three records this returns the third; PopRecord then gives the second, the first and null.
CTrackInfo* CTrackContractions::GetRecords(const CTrackEdgeContraction* contraction) {
  m_records.SetSize(0);
  for (CTrackInfo* r = GetFirstRecord(contraction); r != nullptr; r = GetNextRecord(r)) m_records.Add(r);
  const int n = m_records.GetSize();
  m_cursor = n > 0 ? n - 1 : 0;
  return n > 0 ? m_records[n - 1] : nullptr;
}

CTrackInfo* CTrackContractions::PopRecord() {
  if (m_cursor <= 0) return nullptr;
  --m_cursor;
  return m_records[m_cursor];
}

bool CTrackContractions::SetData(const void* bytes, unsigned long long length) {
  if (bytes == nullptr) return false;
  // First pass: every record must have a valid kind (a record that runs
  // past the end ends the walk); count the contractions.
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  uint64_t contractions = 0;
  for (uint64_t at = 0; at < length;) {
    const unsigned int n = CTrackInfo::GetSizeOfKind(b[at] >> 4);
    if (n == 0) return false;
    if (n > length - at) break;
    if ((b[at] >> 4) == TRACK_EDGE_CONTRACTION) ++contractions;
    at += n;
  }
  if (contractions > 0x7FFFFFFF) return false;
  // The copy is made before RemoveAll frees the old buffer, so a failed allocation leaves the log
  // untouched and bytes may even point into this log.
  uint8_t* copy = new (std::nothrow) uint8_t[length == 0 ? 1 : length];
  if (copy == nullptr) return false;
  std::memcpy(copy, b, length);
  RemoveAll();
  m_buffer = copy;
  m_capacity = m_used = length;
  m_index.PreAllocate(int(contractions));
  // Second pass: the offsets.
  for (uint64_t at = 0; at < length;) {
    const unsigned int n = CTrackInfo::GetSizeOfKind(b[at] >> 4);
    if (n > length - at) break;
    if ((b[at] >> 4) == TRACK_EDGE_CONTRACTION) Index(at);
    at += n;
  }
  return true;
}

void CTrackContractions::FreeExtra() {
  m_index.FreeExtra();
  if (m_capacity == m_used) return;
  uint8_t* trimmed = nullptr;
  if (m_used != 0) {
    trimmed = new (std::nothrow) uint8_t[m_used];
    if (trimmed == nullptr) return;  // keeps the larger buffer
    std::memcpy(trimmed, m_buffer, m_used);
  }
  delete[] m_buffer;
  m_buffer = trimmed;
  m_capacity = m_used;
  // The records are the same but have moved, so pointers and forms tied to the old buffer are
  // stale.
  ++m_stamp;
}

int CTrackContractions::GetInvalidFaceCount() const {
  int n = 0;
  for (const CTrackInfo* r = RecordAt(0); r != nullptr; r = GetNextAnyRecord(r))
    n += r->GetKind() == TRACK_INVALID_FACE;
  return n;
}

namespace {

// SetData checks kinds and not indexes, so a loaded log can hold negative or too large ones; they
// are stopped here before the map is read.
unsigned int Mapped(const CXArray<unsigned int>& map, int index) {
  if (index < 0 || index >= map.GetSize()) XThrowException<CXInvalidArgException>();
  return map[index];
}

}  // namespace

void CTrackContractions::Remap(const CXArray<unsigned int>& faceMap, const CXArray<unsigned int>& pointMap) {
  // Two passes: every index is checked before any is changed, so a bad map
  // throws with the log as it was.
  for (const bool apply : {false, true}) {
    // The checking pass looks the index up, which throws when it is out of range, but hands back
    // the old value for the setters to write. With map[5] = 2, index 5 stays 5 in the first pass
    // and becomes 2 in the second.
    auto map = [apply](const CXArray<unsigned int>& m, int index) {
      const unsigned int v = Mapped(m, index);
      return apply ? int(v) : index;
    };
    for (int i = 0; i < m_count; ++i) {
      CTrackEdgeContraction* c = GetContraction(i);
      if (c == nullptr) continue;
      int removed, kept;
      c->GetEdgeContraction(removed, kept);
      c->SetEdgeContraction(map(pointMap, removed), map(pointMap, kept));
      for (CTrackInfo* r = GetFirstRecord(c); r != nullptr; r = GetNextRecord(r)) {
        switch (r->GetKind()) {
          case TRACK_INVALID_FACE: {
            auto* f = static_cast<CTrackInvalidFace*>(r);
            f->SetFace(map(faceMap, f->GetFace()));
            break;
          }
          case TRACK_FACE: {
            auto* f = static_cast<CTrackFace*>(r);
            f->SetCurrentFace(map(faceMap, f->GetCurrentFace()));
            break;
          }
          case TRACK_MOVE_DUPLICATED_POINT: {
            auto* p = static_cast<CTrackMoveDuplicatedPoint*>(r);
            p->SetIndex(map(pointMap, p->GetIndex()));
            break;
          }
          // The remaining kinds hold texture or normal indexes, which neither map describes.
          default: break;
        }
      }
    }
  }
  ++m_stamp;
  // Runs last because it reads the renumbered records.
  UpdateSizes(pointMap.GetSize(), faceMap.GetSize());
}

void CTrackContractions::UpdateSizes(int points, int faces) {
  if (m_count == 0) {
    m_points = points, m_faces = faces;
    return;
  }
  const CTrackEdgeContraction* last = GetContraction(m_count - 1);
  if (last == nullptr) return;
  int removed, kept;
  last->GetEdgeContraction(removed, kept);
  m_points = m_current < m_count - 1 ? removed : kept;
  // A last contraction that removed no face leaves the face count given.
  int smallest = -1;
  // Kind 4 records naming faces 12, 9 and 15 give a face count of 9.
  for (const CTrackInfo* r = GetFirstRecord(last); r != nullptr; r = GetNextRecord(r))
    if (r->GetKind() == TRACK_INVALID_FACE) {
      const int f = static_cast<const CTrackInvalidFace*>(r)->GetFace();
      if (smallest < 0 || f < smallest) smallest = f;
    }
  m_faces = smallest >= 0 ? smallest : faces;
}
