/*
 * Keeps a mesh's polygon faces as records of corner indexes, with per-face data held in parallel
 * chunks whose main chunk starts each entry with the face's flags word. A CFace is a light view
 * attached to one record and its chunk entry, while a CSingleFace owns storage for a single
 * detached face and hands out such a view on it. Every resize has to bring the records, the chunks
 * and m_faceCount to the same count. The point and edge graphs are derived from the corners and
 * are deleted once the list has changed. Loading checks the stored records and chunks before the
 * face count is accepted.
 */
#include "3dqorl/geometry/face_list.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/face_graph.h"
#include "3dqorl/geometry/geom_info.h"
#include "3dqorl/geometry/geometry_checksum.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/worker_count.h"

XIMPLEMENT_CREATABLE_CLASS(CFacePropertyMethods, CElementMethods, 1)
XIMPLEMENT_CREATABLE_CLASS(C3DFacePropertyMethods, CElementMethods, 1)

namespace {

// The record bytes are read in pieces so that a length the stream cannot
// hold ends at the stream's end instead of in one huge allocation.
constexpr uint64_t kReadPiece = uint64_t(1) << 24;

// A property of 0 is held by every flags word, so callers that pass 0 with has true select all
// faces and with has false select none.
bool HoldsAll(unsigned int flags, unsigned int property) { return (flags & property) == property; }

}  // namespace

// ---------------------------------------------------------------------------
// CFace

void* CFace::GetData(unsigned int id) const { return m_chunks ? m_chunks->GetData(id, m_record.GetEntryIndex()) : nullptr; }

// The negative test comes first so that the unsigned comparison sees only real counts. A refused
// size leaves FACE_INVALID as it was; an accepted one sets it for fewer than three corners and
// clears it otherwise.
bool CFace::SetSize(int n) {
  if (n < 0 || unsigned(n) > CFaceList::kMaxCorners) return false;
  if (!m_record.SetSize(n)) return false;
  SetFlags(FACE_INVALID, n < 3);
  return true;
}

int CFace::AddIndex(int index) {
  int n = m_record.Add(index);
  if (n < 0) return -1;
  SetFlags(FACE_INVALID, n < 3);
  return n;
}

// Searches from the last corner and removes one occurrence only: with corners 4 7 9 7, removing 7
// takes out position 3 and leaves the 7 at position 1. FACE_INVALID is then derived from the new
// size.
bool CFace::RemoveIndex(int index) {
  for (int k = GetSize() - 1; k >= 0; --k) {
    if ((*this)[k] != index) continue;
    m_record.RemoveAt(k);
    SetFlags(FACE_INVALID, GetSize() < 3);
    return true;
  }
  return false;
}

int CFace::ReplaceIndex(int from, int to) {
  // Equal indexes report 0 even when the face holds that index, because nothing changes.
  if (from == to) return 0;
  int replaced = 0;
  for (int k = 0; k < GetSize(); ++k) {
    if ((*this)[k] == from) {
      (*this)[k] = to;
      ++replaced;
    }
  }
  // The result is a code and not the count: 0 for no replacement, 1 for exactly one, 5 for two or
  // more. A result of 5 tells the caller that the face now repeats a corner.
  return replaced == 0 ? 0 : (replaced == 1 ? 1 : 5);
}

// The two callers below pass three or four corners, which is why FACE_INVALID is cleared without
// looking at the count. GetIndexes is called after the resize because resizing can move the
// record.
void CFace::SetCorners(std::initializer_list<int> corners) {
  SetFlags(FACE_INVALID, false);
  if (m_record.SetSize(int(corners.size()))) std::copy(corners.begin(), corners.end(), GetIndexes());
}

void CFace::SetTriangle(int a, int b, int c) { SetCorners({a, b, c}); }

void CFace::SetQuadrangle(int a, int b, int c, int d) { SetCorners({a, b, c, d}); }

void CFace::Flip() {
  if (GetSize() > 1) std::reverse(GetIndexes(), GetIndexes() + GetSize());
}

int CFace::IsFacePoint(int index) const {
  for (int k = 0; k < GetSize(); ++k)
    if ((*this)[k] == index) return k;
  return -1;
}

// Returns the position of the corner where the edge starts in the face's own order; the modulo
// closes the loop from the last corner to the first. For corners 4 7 9 the edge (9, 4) is found at
// 2. The edge (4, 9) is also found at 2 when oriented is false, but gives -1 when it is true.
int CFace::IsFaceEdge(int a, int b, bool oriented) const {
  const int n = GetSize();
  for (int k = 0; k < n; ++k) {
    int p = (*this)[k];
    int q = (*this)[(k + 1) % n];
    if ((p == a && q == b) || (!oriented && p == b && q == a)) return k;
  }
  return -1;
}

// With cyclic set, the other face is read from the place where it holds this face's first corner,
// so 4 7 9 equals 9 4 7 with start 1. The direction still counts: 9 7 4 gives start 2, and its
// next corner is 9 where 7 is wanted.
bool CFace::CompareIndexes(const CFace& other, bool cyclic) const {
  const int n = GetSize();
  if (n != other.GetSize()) return false;
  if (n == 0) return true;
  int start = 0;
  if (cyclic) {
    start = other.IsFacePoint((*this)[0]);
    if (start < 0) return false;
  }
  for (int j = 0; j < n; ++j)
    if ((*this)[j] != other[(start + j) % n]) return false;
  return true;
}

// The corners go first, so a refused corner copy leaves the chunk data of this face untouched.
bool CFace::Copy(const CFace& source) {
  if (!m_record.Copy(source.m_record)) return false;
  Inherit(source);
  return true;
}

bool CFace::Copy(unsigned int index) {
  // A view without a list, such as the one inside a CSingleFace, has nowhere to look the index up.
  if (m_list == nullptr) return false;
  CFace source;
  if (!m_list->GetFace(index, source)) return false;
  // Resizing this record may move the source's record: the copy refetches it.
  return Copy(source);
}

void CFace::Inherit(const CFace& source) {
  if (m_chunks && source.m_chunks)
    m_chunks->CopyData(m_record.GetEntryIndex(), source.m_record.GetEntryIndex(), *source.m_chunks);
  // The chunk copy may have replaced the property array.
  if (m_chunks) m_property = static_cast<uint32_t*>(m_chunks->GetMainData(m_record.GetEntryIndex()));
}

// Averages the corners whose points exist, dividing by the number found and not by the face size.
// out is left untouched when there is no point list, no corner or no existing point, so the caller
// must initialise it.
void CFace::GetCenter(const CGeomInfo* info, C4DPoint& out) const {
  const CPointList* points = info ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  if (points == nullptr || GetSize() == 0) return;
  C4DPoint sum;
  int used = 0;
  for (int k = 0; k < GetSize(); ++k) {
    const CPt* p = points->ElementAt((*this)[k]);
    if (p == nullptr) continue;
    C4DPoint value;
    p->To4DPoint(value);
    // The first value is assigned and not added, so the result does not depend on how sum was
    // constructed.
    if (used++ == 0) {
      sum = value;
    } else {
      sum += value;
    }
  }
  if (used == 0) return;
  sum /= double(used);
  out = sum;
}

// A point counts as set when it has at least one bit of flags, not all of them: a mask of 0x6
// matches a point with 0x2. With set false the search is for a point that has none of the bits.
bool CFace::IsOnePointFlagSet(const CGeomInfo* info, unsigned int flags, bool set) const {
  if (IsSkipped()) return false;
  const CPointList* points = info ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  if (points == nullptr) return false;
  for (int k = 0; k < GetSize(); ++k) {
    const CPt* p = points->ElementAt((*this)[k]);
    if (p && ((p->flags & flags) != 0) == set) return true;
  }
  return false;
}

FLAGRESULT CFace::IsPointFlagSet(const CGeomInfo* info, unsigned int flags, bool set) const {
  if (IsSkipped()) return FLAG_NONE;
  const CPointList* points = info ? const_cast<CGeomInfo*>(info)->GetSrcPointList(false) : nullptr;
  if (points == nullptr || GetSize() == 0) return FLAG_NONE;
  int matching = 0;
  for (int k = 0; k < GetSize(); ++k) {
    const CPt* p = points->ElementAt((*this)[k]);
    if (p && ((p->flags & flags) != 0) == set) ++matching;
  }
  // A corner without a point never adds to matching but still counts in GetSize(), so a face with
  // such a corner can give FLAG_SOME at best, not FLAG_ALL.
  return matching == 0 ? FLAG_NONE : (matching == GetSize() ? FLAG_ALL : FLAG_SOME);
}

// The flags are written to the points themselves, so other faces that share these corners see the
// change as well.
void CFace::SetPointFlag(const CGeomInfo* info, unsigned int flags, bool set) {
  C3DPointList* points = info ? const_cast<CGeomInfo*>(info)->GetSrc3DPointList(false) : nullptr;
  if (points == nullptr) return;
  for (int k = 0; k < GetSize(); ++k) {
    C3DTPoint<float>* p = points->ElementAt((*this)[k]);
    if (p) p->SetFlags(flags, set);
  }
}

// ---------------------------------------------------------------------------
// CSingleFace

CSingleFace::CSingleFace() {
  // The view always attaches to record 0, so that record has to exist before RefreshView, even
  // with no corners.
  m_records.AddRecord(0);
  RefreshView();
}

CSingleFace::CSingleFace(const CFaceList& list) { SetList(list); }

CSingleFace::~CSingleFace() { m_chunks.DeleteAll(); }

// Rebuilds the storage as one record with room for ten corners and one chunk entry in the layout
// of the list's chunks. No corners or data are taken from the list; CopyTo supplies those. The
// view is refreshed last because both stores have been replaced.
void CSingleFace::SetList(const CFaceList& list) {
  m_records.RemoveAll();
  m_records.SetDefaultCapacity(10);
  m_records.AddRecord(10);
  m_chunks.DeleteAll();
  m_chunks.InitDataChunks(list.GetDataChunks(), 1);
  RefreshView();
}

bool CSingleFace::SetSize(unsigned int corners) {
  bool done = m_records.Resize(0, corners) != nullptr;
  RefreshView();
  return done;
}

void CSingleFace::EmptyChunks() {
  m_chunks.SetDataSize(0, false, unsigned(-1));
  RefreshView();
}

// Has to run after each change to m_records or m_chunks, since the view caches a raw pointer to
// the property word. The list pointer stays null because the record belongs to this object and not
// to a CFaceList.
void CSingleFace::RefreshView() {
  m_face.m_record.Attach(&m_records, 0);
  m_face.m_list = nullptr;
  m_face.m_chunks = &m_chunks;
  m_face.m_property = static_cast<uint32_t*>(m_chunks.GetMainData(0));
}

// ---------------------------------------------------------------------------
// CFaceList: construction, copies, updates

CFaceList::CFaceList(CFaceList* source) {
  // With a source, only the chunk layout and the property record size are taken over; the new list
  // starts without faces.
  if (source) {
    m_chunks.InitDataChunks(source->m_chunks, 0xFFFFFFFFu);
    m_propertySize = source->m_propertySize;
  } else {
    AddPropertyChunk();
  }
}

CFaceList::~CFaceList() {
  RemoveAll();
  m_chunks.DeleteAll();
}

// The property size of the list selects the element kind: the wider record once m_propertySize
// reaches sizeof(C3DFaceProperty), otherwise the plain one. Because the chunk is the main one,
// GetMainData and GetMainArray lead to the flags words.
void CFaceList::AddPropertyChunk() {
  CElementMethods* methods = m_propertySize >= sizeof(C3DFaceProperty)
                                 ? static_cast<CElementMethods*>(new C3DFacePropertyMethods)
                                 : static_cast<CElementMethods*>(new CFacePropertyMethods);
  m_chunks.AddDataChunk(kFacePropertyChunk, methods, DATACHUNK_REPLACE | DATACHUNK_MAIN | DATACHUNK_COPY);
}

void CFaceList::WidenPropertyChunk() {
  if (m_chunks.GetSizeOfDataChunk(kFacePropertyChunk) >= m_propertySize) return;
  // A smaller layout taken from another kind of list: the flags words move
  // into records of this list's own layout (material ids 0).
  const unsigned int count = m_chunks.GetDataSize();
  // The words must be saved before AddPropertyChunk replaces the chunk they are read from. An
  // entry without data keeps 0.
  std::vector<uint32_t> flags(count, 0u);
  for (unsigned int i = 0; i < count; ++i)
    if (const uint32_t* p = static_cast<const uint32_t*>(m_chunks.GetData(kFacePropertyChunk, i))) flags[i] = *p;
  AddPropertyChunk();
  for (unsigned int i = 0; i < count; ++i) Property(i)[0] = flags[i];
}

void CFaceList::Inherit(const CFaceList& source) {
  m_listFlags = 0;
  m_chunks.InitDataChunks(source.m_chunks, 0xFFFFFFFFu);
  WidenPropertyChunk();
}

CFaceList& CFaceList::operator=(const CFaceList& source) {
  if (&source == this) return *this;
  m_faceCount = source.m_faceCount;
  Inherit(source);
  m_chunks.CopyData(source.m_chunks);
  // Inherit has already widened the layout, but the copied data can bring the source's narrower
  // property records with it. The call returns at once when the records are wide enough.
  WidenPropertyChunk();
  m_records = source.m_records;
  DeleteGraphs();
  Changed();
  return *this;
}

// The graphs are dropped only when FACELIST_CHANGED is set, and clearing the flag makes a second
// call return false until the next change. The reference counts are kept, unlike in DeleteGraphs.
bool CFaceList::UpdateList(const CGeomInfo*) {
  if (!(m_listFlags & FACELIST_CHANGED)) return false;
  DropGraphs();
  m_listFlags &= ~unsigned(FACELIST_CHANGED);
  return true;
}

void CFaceList::DropGraphs() {
  delete m_pointToFaceGraph;
  m_pointToFaceGraph = nullptr;
  delete m_edgeToFaceGraph;
  m_edgeToFaceGraph = nullptr;
}

void CFaceList::DeleteGraphs() {
  DropGraphs();
  m_pointToFaceRefs = m_edgeToFaceRefs = 0;
}

// ---------------------------------------------------------------------------
// Face access

bool CFaceList::GetFace(unsigned int index, CFace& face) {
  if (index >= m_records.GetSize()) return false;
  face.m_record.Attach(&m_records, index);
  face.m_list = this;
  face.m_chunks = &m_chunks;
  // This is a raw pointer into the property chunk, so a view must be fetched again after the
  // chunks are resized or replaced.
  face.m_property = Property(index);
  return true;
}

// Returns the corner storage after the resize; pointers to the face's corners obtained earlier
// must not be used any more. A null result means that the size was refused and the flags are
// unchanged.
int* CFaceList::SetFaceSize(unsigned int index, int corners) {
  if (corners < 0) return nullptr;
  int* data = m_records.Resize(index, unsigned(corners));
  if (data == nullptr) return nullptr;
  SetFaceFlags(index, FACE_INVALID, corners <= 2);
  return data;
}

bool CFaceList::CopyFace(unsigned int destination, const CFace& source, bool dataOnly) {
  CFace target;
  if (!GetFace(destination, target)) return false;
  // With dataOnly the destination keeps its corners and takes only the chunk data.
  return dataOnly ? (target.Inherit(source), true) : target.Copy(source);
}

bool CFaceList::CopyFace(unsigned int destination, unsigned int source, const CFaceList& sourceList, bool dataOnly) {
  // A source face without corners is refused as well as one out of range, so
  // deleted-down-to-nothing faces do not overwrite the destination.
  if (source >= sourceList.GetSize() || sourceList.GetFaceSize(source) == 0) return false;
  CFace from;
  const_cast<CFaceList&>(sourceList).GetFace(source, from);
  return CopyFace(destination, from, dataOnly);
}

bool CFaceList::CopyFace(unsigned int destination, unsigned int source, bool dataOnly) {
  return CopyFace(destination, source, *this, dataOnly);
}

// An index out of range gives 0, which looks the same as a face without flags. The tests below
// therefore check the index themselves.
unsigned int CFaceList::GetFaceFlags(unsigned int index) const {
  const uint32_t* p = index < GetSize() ? Property(index) : nullptr;
  return p ? *p : 0u;
}

// Gives direct access to the flags words, stepping by the element size because each property
// record begins with its flags. The count can be smaller than the list when the main array is
// shorter; CountFaces treats the remaining faces as having flags 0.
XRecordRun<const uint32_t> CFaceList::GetFaceFlagRun(unsigned int& count) const {
  const CElementArray* main = m_chunks.GetMainArray();
  count = main != nullptr ? std::min(GetSize(), static_cast<unsigned int>(main->GetSize())) : 0;
  if (count == 0) return {};
  return {static_cast<const uint32_t*>(main->GetFirst()), main->GetSizeOfElement()};
}

bool CFaceList::CheckFaceFlags(unsigned int index, unsigned int flags, bool all) const {
  if (index >= GetSize()) return false;
  unsigned int f = GetFaceFlags(index);
  // The two modes are not opposites: all true asks for every bit and all false for none of them.
  // For a mask of 0x6, a face with flags 0x2 fails both.
  return all ? HoldsAll(f, flags) : (f & flags) == 0;
}

bool CFaceList::IsFaceFlagSet(unsigned int index, _FACE_PROPERTIES p) const {
  return index < GetSize() && HoldsAll(GetFaceFlags(index), p);
}

bool CFaceList::IsFaceOneFlagSet(unsigned int index, unsigned int mask) const {
  return index < GetSize() && (GetFaceFlags(index) & mask) != 0;
}

void CFaceList::SetFaceFlags(unsigned int index, unsigned int flags, bool set) {
  uint32_t* p = index < GetSize() ? Property(index) : nullptr;
  if (p) *p = set ? (*p | flags) : (*p & ~flags);
}

int CFaceList::IsFaceIndex(unsigned int face, int point) const {
  int count;
  const int* corners = GetIndexes(face, count);
  for (int k = 0; k < count; ++k)
    if (corners[k] == point) return k;
  return -1;
}

// Reads the entry as one 32-bit word, so chunkId must name a chunk of such words, as
// SaveFacesIndex makes. 0xFFFFFFFF stands for a missing entry.
unsigned int CFaceList::GetOriginalIndex(unsigned int face, unsigned int chunkId) const {
  const uint32_t* p = static_cast<const uint32_t*>(m_chunks.GetData(chunkId, face));
  return p ? *p : 0xFFFFFFFFu;
}

bool CFaceList::CheckIndexes(unsigned int pointCount) const {
  for (unsigned int f = 0; f < m_records.GetSize(); ++f) {
    unsigned int n = m_records.GetCount(f);
    const int* corners = m_records.GetData(f);
    for (unsigned int k = 0; k < n; ++k)
      if (corners[k] < 0 || unsigned(corners[k]) >= pointCount) return false;
  }
  return true;
}

void CFaceList::RequireIndexes(unsigned int pointCount) {
  if (CheckIndexes(pointCount)) return;
  // The list is emptied before the throw, so a caller that catches the exception does not keep
  // corners pointing outside the point list.
  RemoveAll();
  ThrowBadGeometryStream(CXArchiveException::badIndex);
}

// ---------------------------------------------------------------------------
// Sizing

void CFaceList::RemoveAll() {
  DeleteGraphs();
  m_listFlags = 0;
  m_faceCount = 0;
  m_records.RemoveAll();
  m_chunks.RemoveAll();
  Changed();
}

// Only reserves room; the list is empty afterwards, also when the arguments are refused.
void CFaceList::PreAllocate(int faces, int corners, bool constructMode) {
  RemoveAll();
  if (faces < 0 || corners < 0) XThrowException<CXInvalidArgException>();
  unsigned int records = faces == 0 ? 1u : unsigned(faces);
  // Corners per record, rounded up: 35 corners over 10 faces give (35 + 9) / 10 = 4 slots. The
  // zero-face case counts as one record to avoid a division by zero, and the list's default
  // capacity is the lower limit.
  uint64_t slots = (uint64_t(corners) + records - 1) / records;
  slots = std::max<uint64_t>(slots, m_records.GetDefaultCapacity());
  m_records.Reserve(uint64_t(records) * CFaceRecords::RecordBytes(slots), true);
  m_records.ReserveRecords(unsigned(faces));
  m_chunks.PreAllocate(faces, constructMode);
}

// Adds empty records and leaves the chunks and m_faceCount to the caller. With a source, each
// record gets the capacity of the source face at the same position and the capacity argument is
// ignored, so count must not exceed the source's size. The total is reserved up front so the
// records are not grown one at a time.
void CFaceList::AppendFaces(unsigned int count, const CFaceList* source, unsigned int capacity) {
  uint64_t bytes = m_records.GetUsedLength();
  for (unsigned int i = 0; i < count; ++i)
    bytes += CFaceRecords::RecordBytes(source ? source->GetFaceCapacity(i) : capacity);
  m_records.Reserve(bytes, true);
  m_records.ReserveRecords(m_records.GetSize() + count);
  for (unsigned int i = 0; i < count; ++i) m_records.AddRecord(source ? source->GetFaceCapacity(i) : capacity);
}

void CFaceList::SetSize(int count, int corners, SetSizeMode mode, int grow) {
  if (count < 0 || corners < 0 || unsigned(corners) > kMaxCorners) XThrowException<CXInvalidArgException>();
  if (count != m_faceCount) Changed();
  // Zero corners means that the current default capacity stays in use.
  if (corners != 0) m_records.SetDefaultCapacity(unsigned(corners));
  const unsigned int capacity = m_records.GetDefaultCapacity();
  if (m_records.GetBuffer() == nullptr) {
    // A list without record storage: room for every record, no compaction.
    m_records.RemoveAll();
    AppendFaces(unsigned(count), nullptr, capacity);
  } else {
    // Surplus records go first, so the subtraction below cannot wrap around when the list shrinks;
    // added is then 0.
    m_records.Truncate(unsigned(count));
    unsigned int added = unsigned(count) - m_records.GetSize();
    if (mode == SETSIZE_EXACT) {
      m_records.Reserve(m_records.GetUsedLength() + added * CFaceRecords::RecordBytes(capacity), false);
      for (unsigned int i = 0; i < added; ++i) m_records.AddRecord(capacity, false);
      m_records.Compact();
    } else {
      AppendFaces(added, nullptr, capacity);
      if (mode == SETSIZE_NORMAL) {
        // Compact when the gaps left by moved records exceed the margin.
        uint64_t need = m_records.GetCapacitySize();
        // The margin is a quarter of the needed bytes but at least one record. With 4000 bytes
        // needed and small records it is 1000, so compaction starts above 5000 bytes used.
        // SETSIZE_KEEP skips this test and leaves the gaps.
        uint64_t margin = std::max<uint64_t>(need / 4, CFaceRecords::RecordBytes(capacity));
        if (m_records.GetUsedLength() > need + margin) m_records.Compact();
      }
    }
  }
  m_chunks.SetDataSize(unsigned(count), mode == SETSIZE_KEEP, unsigned(grow));
  m_faceCount = count;
}

// Takes over the number of faces and each face's capacity, not the corners or flags. The source
// must be a different list, because this one is emptied before the source is read.
void CFaceList::SetSize(const CFaceList& source, int grow) {
  RemoveAll();
  m_records.SetDefaultCapacity(source.m_records.GetDefaultCapacity());
  AppendFaces(source.GetSize(), &source, 0);
  m_chunks.SetDataSize(source.GetSize(), false, unsigned(grow));
  m_faceCount = int(source.GetSize());
  Changed();
}

void CFaceList::SetSize(int count, unsigned int* capacities, int corners, int grow) {
  RemoveAll();
  if (count < 0 || corners < 0 || unsigned(corners) > kMaxCorners || (count > 0 && capacities == nullptr))
    XThrowException<CXInvalidArgException>();
  // Every capacity is checked before any record is added, so a refused array leaves the list empty
  // and not half built.
  for (int i = 0; i < count; ++i)
    if (capacities[i] > kMaxCorners) XThrowException<CXInvalidArgException>();
  if (corners != 0) m_records.SetDefaultCapacity(unsigned(corners));
  uint64_t bytes = 0;
  for (int i = 0; i < count; ++i) bytes += CFaceRecords::RecordBytes(capacities[i]);
  m_records.Reserve(bytes, true);
  m_records.ReserveRecords(unsigned(count));
  for (int i = 0; i < count; ++i) m_records.AddRecord(capacities[i]);
  m_chunks.SetDataSize(unsigned(count), false, unsigned(grow));
  m_faceCount = count;
  Changed();
}

void CFaceList::SetSizeAndFlags(const CFaceList& source, unsigned int flags) {
  SetSize(source, -1);
  SetFacesFlags(flags, true);
}

void CFaceList::SetSizeAndFlags(int count, unsigned int flags) {
  unsigned int old = GetSize();
  SetSize(count, 4, SETSIZE_NORMAL, -1);
  // Only faces beyond the old size receive the flags. When the list shrinks, old lies past the end
  // and the loop does nothing.
  SetFacesFlags(old, GetSize(), flags, true);
}

void CFaceList::ExpandSize(const CFaceList& source) { ExpandSizeAndFlags(source, 0); }

// Appends empty faces with the source's capacities; their corners and data have to be filled in by
// the caller. The old size is taken first because it marks where the new faces begin.
void CFaceList::ExpandSizeAndFlags(const CFaceList& source, unsigned int flags) {
  unsigned int old = GetSize();
  unsigned int added = source.GetSize();
  AppendFaces(added, &source, 0);
  m_chunks.ExpandDataSize(added);
  m_faceCount = int(old + added);
  Changed();
  if (flags != 0) SetFacesFlags(old, GetSize(), flags, true);
}

void CFaceList::SetFacesSize(unsigned int corners) {
  if (corners > kMaxCorners) return;
  for (unsigned int f = 0; f < GetSize(); ++f) SetFaceSize(f, int(corners));
}

void CFaceList::FreeExtra() {
  m_records.FreeExtra();
  m_chunks.FreeExtra();
}

// ---------------------------------------------------------------------------
// Flags and counts

void CFaceList::SetFacesFlags(unsigned int flags, bool set) { SetFacesFlags(0, GetSize(), flags, set); }

void CFaceList::SetFacesFlags(unsigned int first, unsigned int end, unsigned int flags, bool set) {
  end = std::min(end, GetSize());
  for (unsigned int f = first; f < end; ++f) SetFaceFlags(f, flags, set);
}

void CFaceList::SetFlag(_FACELIST_PROPERTIES flag, bool set) {
  if (!set) {
    m_listFlags &= ~unsigned(flag);
    return;
  }
  m_listFlags |= flag;
  // The stamp advances each time the flag is set, even if it was set already, so comparing stamps
  // shows changes that the flag alone cannot. Clearing the flag does not touch it.
  if (flag == FACELIST_CHANGED) ++m_changedStamp;
}

namespace {

// Large lists count their faces' flags in blocks on the team.
constexpr int kCountTeamFaces = 1 << 16;
constexpr int kCountBlock = 1 << 15;

// The faces whose flags pass test, the flags read in place.
template <class Test>
int CountFaces(const CFaceList& list, Test test) {
  // Each block counts into its own local and adds to the shared total once, which keeps the
  // threads from contending for every face. Relaxed order is enough because only the sum matters.
  unsigned int withFlags = 0;
  const XRecordRun<const uint32_t> words = list.GetFaceFlagRun(withFlags);
  std::atomic<int> count{0};
  OMPForBlocks(int(list.GetSize()), kCountBlock, kCountTeamFaces, [&](int begin, int end) {
    int here = 0;
    for (unsigned int f = unsigned(begin); f < unsigned(end); ++f)
      if (test(f < withFlags ? words[f] : 0u)) ++here;
    count.fetch_add(here, std::memory_order_relaxed);
  });
  return count.load();
}

}  // namespace

// This overload asks whether any bit of mask is present, the _FACE_PROPERTIES one whether all bits
// are. A face with 0x2 and a mask of 0x6 is counted here with has true, but there with has false.
int CFaceList::GetNumberOfFaces(unsigned int mask, bool has) const {
  return CountFaces(*this, [&](uint32_t flags) { return ((flags & mask) != 0) == has; });
}

// Compares the masked bits exactly, so a value with a bit outside mask matches no face.
int CFaceList::CountFacesWithFlags(unsigned int mask, unsigned int value) const {
  return CountFaces(*this, [&](uint32_t flags) { return (flags & mask) == value; });
}

int CFaceList::GetNumberOfFaces(_FACE_PROPERTIES property, bool has) const {
  return CountFaces(*this, [&](uint32_t flags) { return HoldsAll(flags, property) == has; });
}

namespace {
// Visits the corner counts of the faces without FACE_INVALID for which
// "holds every bit of property" equals has; stops when visit returns true.
template <class F>
bool AnyMatchingFace(const CFaceList& list, unsigned int property, bool has, F visit) {
  for (unsigned int f = 0; f < list.GetSize(); ++f) {
    unsigned int flags = list.GetFaceFlags(f);
    if ((flags & FACE_INVALID) || HoldsAll(flags, property) != has) continue;
    if (visit(unsigned(list.GetFaceSize(f)))) return true;
  }
  return false;
}
}  // namespace

unsigned int CFaceList::GetIndexesCount(_FACE_PROPERTIES property, bool has) const {
  unsigned int total = 0;
  // The visitor returns false so that the walk goes on to the last face.
  AnyMatchingFace(*this, property, has, [&](unsigned int n) {
    total += n;
    return false;
  });
  return total;
}

// Also true when no face matches, and faces with fewer than three corners do not make it false.
bool CFaceList::IsTriangular(_FACE_PROPERTIES property, bool has) const {
  return !AnyMatchingFace(*this, property, has, [](unsigned int n) { return n > 3; });
}

bool CFaceList::HasQuadrangle(_FACE_PROPERTIES property, bool has) const {
  return AnyMatchingFace(*this, property, has, [](unsigned int n) { return n == 4; });
}

bool CFaceList::HasNGons(_FACE_PROPERTIES property, bool has) const {
  return AnyMatchingFace(*this, property, has, [](unsigned int n) { return n > 4; });
}

int CFaceList::GetFaceCount(unsigned int corners, _FACE_PROPERTIES property, bool has) const {
  int count = 0;
  AnyMatchingFace(*this, property, has, [&](unsigned int n) {
    // A corner number of 0xFFFFFFFF stands for all faces with more than four corners.
    if (corners == 0xFFFFFFFFu ? n > 4 : n == corners) ++count;
    return false;
  });
  return count;
}

void CFaceList::FlipNormals(_FACE_PROPERTIES property, bool has) {
  for (unsigned int f = 0; f < GetSize(); ++f) {
    unsigned int flags = GetFaceFlags(f);
    if (flags & kFaceSkipMask) continue;
    // A property of 0 takes in every face whatever has says, unlike in AnyMatchingFace, where 0
    // with has false selects none.
    if (property != 0 && HoldsAll(flags, property) != has) continue;
    int n;
    int* corners = GetIndexes(f, n);
    if (corners) std::reverse(corners, corners + n);
  }
}

// Faces are paired by position, so lists of different size are refused before any flag is written.
// With onlySet, faces that fail the test keep their bits; without it the bits are cleared.
bool CFaceList::InheritFlags(CFaceList& source, _FACE_PROPERTIES test, _FACE_PROPERTIES bits, bool onlySet) {
  if (source.GetSize() != GetSize()) return false;
  for (unsigned int f = 0; f < GetSize(); ++f) {
    if (HoldsAll(source.GetFaceFlags(f), test))
      SetFaceFlags(f, bits, true);
    else if (!onlySet)
      SetFaceFlags(f, bits, false);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Data chunks and single faces

unsigned int CFaceList::AddDataChunk(unsigned int id, CElementMethods* methods) {
  unsigned int flags = id == kFacePropertyChunk ? (DATACHUNK_REPLACE | DATACHUNK_MAIN | DATACHUNK_COPY)
                                                : (DATACHUNK_REPLACE | DATACHUNK_COPY);
  return m_chunks.AddDataChunk(id, methods, flags);
}

void CFaceList::AppendDataChunks(CFaceList* source, bool structureOnly) {
  if (source) m_chunks.AppendDataChunks(source->m_chunks, structureOnly);
}

// Stores each face's present position in a chunk entry, so GetOriginalIndex can return it after
// the entries have been moved to other positions.
void CFaceList::SaveFacesIndex(unsigned int id) {
  AddDataChunk(id, new COriginalIndexMethods);
  for (unsigned int f = 0; f < GetSize(); ++f) *static_cast<uint32_t*>(m_chunks.GetData(id, f)) = f;
}

void CFaceList::CopyTo(int index, CSingleFace& face) const {
  if (index < 0 || unsigned(index) >= GetSize()) {
    face.SetSize(0);
    // An index equal to the size gives a face without corners that keeps its chunk entry; a
    // negative or larger index empties the chunks too.
    if (index < 0 || unsigned(index) > GetSize()) face.EmptyChunks();
    return;
  }
  unsigned int n = m_records.GetCount(unsigned(index));
  face.SetSize(n);
  if (n != 0) std::copy_n(m_records.GetData(unsigned(index)), n, face.m_records.GetData(0));
  face.m_chunks.CopyData(0, unsigned(index), m_chunks);
  // The chunk copy can replace the property array, so the view's pointer is fetched again.
  face.RefreshView();
}

void CFaceList::CopyFrom(int index, const CSingleFace& face) {
  if (index < 0 || unsigned(index) >= GetSize()) return;
  unsigned int n = unsigned(face.GetSize());
  int* corners = m_records.Resize(unsigned(index), n);
  if (corners == nullptr) return;
  if (n != 0) std::copy_n(face.GetIndexes(), n, corners);
  m_chunks.CopyData(unsigned(index), 0, face.m_chunks);
}

// ---------------------------------------------------------------------------
// Checksum and stored form

unsigned int CFaceList::GetChecksum(unsigned int what) const {
  uint32_t h = 0;
  // Each corner is hashed together with the running value, so the order of faces and corners
  // matters. Faces with a bit of kFaceSkipMask are left out, and the corner counts do not enter.
  if (what & 0x4) {
    for (unsigned int f = 0; f < GetSize(); ++f) {
      if (GetFaceFlags(f) & kFaceSkipMask) continue;
      unsigned int n = m_records.GetCount(f);
      const int* corners = m_records.GetData(f);
      for (unsigned int k = 0; k < n; ++k) h = WangHash32(h + uint32_t(corners[k]));
    }
  }
  if (what & 0x8) {
    // A sum of one term per chunk: independent of the chunk order.
    unsigned int position = m_chunks.GetFirstChunk();
    while (position != CDataChunk::kNoChunk) {
      unsigned int id;
      m_chunks.GetNextChunk(position, id);
      const CElementArray* array = m_chunks.GetData(id);
      // The chunk id fills the upper half of the key, so equal contents under different ids give
      // different terms. A chunk without an array still contributes its id.
      uint64_t key = (uint64_t(id) << 32) | (array ? array->GetChecksum() : 0u);
      h += xWangMix64To32(key);
    }
  }
  return h;
}

// A failure while loading, of whatever kind, empties the list before the exception leaves, so the
// caller does not meet half-read records.
void CFaceList::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    WriteList(ar);
    return;
  }
  // A refused stream leaves an empty list in its own layout.
  const auto emptied = [this] {
    m_records.RemoveAll();
    m_faceCount = 0;
    m_chunks.DeleteAll();
    AddPropertyChunk();
  };
  try {
    ReadList(ar);
  } catch (const std::bad_alloc&) {
    // Record room the system cannot give refuses the stream as well.
    emptied();
    ThrowBadGeometryStream(CXArchiveException::generic);
  } catch (...) {
    emptied();
    throw;
  }
}

// The order of the fields must match ReadList. Storing also compacts this list's records, so
// corner pointers taken before the call must not be used afterwards.
void CFaceList::WriteList(CXArchive& ar) {
  SerializeGeometrySchema(ar);
  ar << int(m_faceCount) << (m_listFlags & unsigned(FACELIST_SAVED));
  ar << m_records.GetSize();
  if (m_records.GetSize() != 0) {
    m_records.Compact();
    unsigned long long used = m_records.GetUsedLength();
    // ReadList expects a used length and a stored size; after compaction both are the same number.
    ar << used << used;
    ar.Write(m_records.GetBuffer(), used);
    m_records.GetRawOffsets().Serialize(ar);
  }
  m_chunks.Serialize(ar);
}

void CFaceList::ReadList(CXArchive& ar) {
  RemoveAll();
  SerializeGeometrySchema(ar);
  int count;
  unsigned int flags, records;
  ar >> count >> flags >> records;
  if (count < 0 || unsigned(count) != records) ThrowBadGeometryStream(CXArchiveException::generic);
  m_listFlags = flags;
  if (records != 0) {
    unsigned long long used, size;
    ar >> used >> size;
    // The used part has to fit in the stored bytes and hold at least one header for each record.
    if (used > size || used < records * CFaceRecords::kHeaderSize) ThrowBadGeometryStream(CXArchiveException::generic);
    // A size of 40 MiB is read as 16, 16 and 8 MiB. The buffer pointer is taken anew for each
    // piece because growing the storage can move it.
    for (uint64_t done = 0; done < size;) {
      uint64_t piece = std::min<uint64_t>(size - done, kReadPiece);
      uint8_t* buffer = m_records.ReserveRaw(done + piece);
      ar.EnsureRead(buffer + done, piece);
      done += piece;
    }
    m_records.GetRawOffsets().Serialize(ar);
    m_records.SetRawExtent(records, used);
    // The offsets come from the stream too, so the records are checked before they are used.
    // Corner values are not compared with a point count here; RequireIndexes does that.
    if (!m_records.IsConsistent()) ThrowBadGeometryStream(CXArchiveException::generic);
  }
  m_chunks.Serialize(ar);
  // One property record per face, at least as large as this list's kind.
  if (m_chunks.GetDataSize() != records || m_chunks.GetMainChunkID() != kFacePropertyChunk ||
      m_chunks.GetSizeOfDataChunk(kFacePropertyChunk) < m_propertySize)
    ThrowBadGeometryStream(CXArchiveException::badClass);
  // Set last, so the count stays at the 0 left by RemoveAll whenever a check above throws.
  m_faceCount = count;
}
