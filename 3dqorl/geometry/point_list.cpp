/*
 * Keeps an array of point records and a set of data chunks in step, so that element i of a chunk
 * belongs to point i. Operations on count or order go to both halves; where the base array could
 * call back into the overridden sizing methods, CArrayOnly confines that work to the points. A
 * change raises the stamp and sets a bit that waits until UpdateList takes it. Derived lists
 * install their element methods and required type on construction, and reading checks a stream
 * against that type.
 */
#include "3dqorl/geometry/point_list.h"

#include <atomic>

#include "3dqorl/geometry/archive_schema.h"
#include "3dqorl/geometry/geometry_checksum.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/services/worker_count.h"

namespace {

constexpr unsigned int kOriginalIndexChunk = FCC("POOI");

// Element kinds that the element array copies between.
bool CompatibleKinds(const CElementMethods* a, const CElementMethods* b) {
  if (!a || !b) return a == b;
  return a->GetType() == b->GetType() || a->IsKindOf(b) || b->IsKindOf(a);
}

// Large lists set and count flags in blocks of points on the team.
constexpr int kTeamPoints = 1 << 15;
constexpr int kPointBlock = 1 << 14;

// The points for which test holds.
template <class Test>
int CountPoints(const CPointList& list, Test test) {
  // Blocks count in a local and add their sum once; relaxed order is enough because only the total
  // matters.
  std::atomic<int> count{0};
  OMPForBlocks(list.GetSize(), kPointBlock, kTeamPoints, [&](int begin, int end) {
    int here = 0;
    const CPt* p = list[begin];
    for (int i = begin; i < end; ++i, p = list.GetNext(p))
      if (test(*p)) ++here;
    count.fetch_add(here, std::memory_order_relaxed);
  });
  return count.load();
}

}  // namespace

CPointList::CPointList(CPointList* source) : CElementArray(nullptr) {
  if (source) m_chunks.InitDataChunks(source->m_chunks, 0xFFFFFFFFu);
}

CPointList::~CPointList() {
  m_chunks.DeleteAll();
  // Virtual calls made during this destructor still land on CPointList::SetSize, so the guard
  // keeps the array's release away from the chunks deleted above.
  CArrayOnly plain(*this);
  CElementArray::SetSize(0, false, -1);
}

void CPointList::SetSize(int n, bool keep, int grow) {
  if (m_arrayOnly) {
    CElementArray::SetSize(n, keep, grow);
    return;
  }
  if (n < 0) XThrowException<CXInvalidArgException>();
  // Compared before the resize, since GetSize() would give n afterwards; setting 5 points to 5
  // raises no stamp.
  if (n != GetSize()) Changed();
  m_chunks.SetDataSize(unsigned(n), keep, unsigned(grow));
  CElementArray::SetSize(n, keep, grow);
}

void CPointList::RemoveAll() {
  if (m_arrayOnly) {
    CElementArray::SetSize(0, false, -1);
    return;
  }
  ++m_changedStamp;
  // This also drops a pending changed bit, so after a removal UpdateList returns false and the
  // stamp alone shows the change.
  m_listFlags = 0;
  m_chunks.RemoveAll();
  CElementArray::SetSize(0, false, -1);
}

void CPointList::PreAllocate(int n, bool construct) {
  // Runs before the guard exists, because with m_arrayOnly set it would skip the chunks, flags and
  // stamp.
  RemoveAll();
  CArrayOnly plain(*this);
  CElementArray::PreAllocate(n);
  if (construct) ConstructMode(true);
  m_chunks.PreAllocate(n, construct);
}

void CPointList::FreeExtra() {
  m_chunks.FreeExtra();
  CArrayOnly plain(*this);
  CElementArray::FreeExtra();
}

int CPointList::SetGrowFactor(int g) {
  m_chunks.SetGrowFactor(g);
  return CElementArray::SetGrowFactor(g);
}

bool CPointList::Reorder(const unsigned int* order, unsigned int n, bool inverse) {
  m_chunks.Reorder(order, n, inverse);
  return CElementArray::Reorder(order, n, inverse);
}

bool CPointList::CopyPoint(int dst, int src) {
  if (dst == src) return true;
  if (dst < 0 || src < 0 || dst >= GetSize() || src >= GetSize()) return false;
  SetAt(dst, CElementArray::ElementAt(src));
  m_chunks.CopyData(unsigned(dst), unsigned(src), m_chunks);
  return true;
}

bool CPointList::CopyPoint(int dst, int src, const CPointList& from) {
  if (dst < 0 || src < 0 || dst >= GetSize() || src >= from.GetSize()) return false;
  // The points go first: when the array refuses the copy, the chunks are still untouched.
  if (!Copy(dst, src, from)) return false;
  m_chunks.CopyData(unsigned(dst), unsigned(src), from.m_chunks);
  return true;
}

void CPointList::Inherit(const CPointList& other) {
  m_listFlags = other.m_listFlags;
  // The chunks keep one element per point.
  m_chunks.InitDataChunks(other.m_chunks, unsigned(GetSize()));
}

CPointList& CPointList::operator=(const CPointList& other) {
  if (&other == this) return *this;
  if (!CompatibleKinds(GetMethods(), other.GetMethods())) XThrowException<CXInvalidArgException>();
  Inherit(other);
  m_chunks.CopyData(other.m_chunks);
  {
    // The chunks already hold other's data; without the guard, a resize by Copy through SetSize
    // would size them again.
    CArrayOnly plain(*this);
    Copy(other, false);
  }
  // Has to follow Inherit, which overwrites the flags word with other's and could clear the bit.
  Changed();
  return *this;
}

bool CPointList::UpdateList(const CGeomInfo*) {
  if (!(m_listFlags & POINTLIST_CHANGED)) return false;
  m_listFlags &= ~POINTLIST_CHANGED;
  return true;
}

void CPointList::SetFlag(_POINTLIST_PROPERTIES f, bool on) {
  if (!on) {
    m_listFlags &= ~static_cast<unsigned int>(f);
    return;
  }
  m_listFlags |= f;
  if (f == POINTLIST_CHANGED) ++m_changedStamp;
}

unsigned int CPointList::AddDataChunk(unsigned int id, CElementMethods* methods) {
  return m_chunks.AddDataChunk(id, methods, DATACHUNK_REPLACE | DATACHUNK_COPY);
}

void CPointList::AppendDataChunks(CPointList* other, bool structureOnly) {
  if (other) m_chunks.AppendDataChunks(other->m_chunks, structureOnly);
}

void CPointList::SavePointsIndex() {
  AddDataChunk(kOriginalIndexChunk, new COriginalIndexMethods);
  // The value travels with its point: if Reorder moves point 7 to slot 2, GetOriginalIndex(2)
  // gives 7.
  for (int i = 0; i < GetSize(); ++i)
    if (auto* v = static_cast<uint32_t*>(m_chunks.GetData(kOriginalIndexChunk, unsigned(i)))) *v = uint32_t(i);
}

unsigned int CPointList::GetOriginalIndex(unsigned int i) const {
  const auto* v = static_cast<const uint32_t*>(m_chunks.GetData(kOriginalIndexChunk, i));
  return v ? *v : 0xFFFFFFFFu;
}

void CPointList::SetPointsFlags(unsigned int mask, bool on) {
  OMPForBlocks(GetSize(), kPointBlock, kTeamPoints, [&](int begin, int end) {
    CPt* p = (*this)[begin];
    for (int i = begin; i < end; ++i, p = GetNext(p)) p->SetFlags(mask, on);
  });
}

int CPointList::GetNumberOfPoints(unsigned int mask, bool b) const {
  // A point with flags 0x5 counts for mask 0x6 and b true, as 0x4 is shared; the _POINT_PROPERTIES
  // overload would need both bits. Mask 0 counts every point for b false.
  return CountPoints(*this, [&](const CPt& p) { return ((p.flags & mask) != 0) == b; });
}

int CPointList::GetNumberOfPoints(_POINT_PROPERTIES prop, bool b) const {
  return CountPoints(*this, [&](const CPt& p) { return p.IsFlagSet(prop) == b; });
}

int CPointList::CountPointsWithFlags(unsigned int mask, unsigned int value) const {
  return CountPoints(*this, [&](const CPt& p) { return (p.flags & mask) == value; });
}

unsigned int CPointList::GetFlagsChecksum() const {
  uint32_t h = 0;
  const int n = GetSize();
  const CPt* p = GetFirst();
  for (int i = 0; i < n; ++i, p = GetNext(p)) {
    if (p->flags & POINT_INVALID) continue;
    // The index enters the hash, so the same flags at another position change the result; skipped
    // points still use up their index.
    h = WangHash32(h + uint32_t(i)) + (p->flags << 4);
  }
  return h;
}

unsigned int CPointList::GetChecksum(unsigned int flags) const { return (flags & 2) ? GetFlagsChecksum() : 0; }

void CPointList::Serialize(CXArchive& ar) {
  if (ar.IsLoading()) {
    ReadList(ar);
    return;
  }
  SerializeGeometrySchema(ar);
  m_chunks.Serialize(ar);
  CElementArray::Serialize(ar);
}

void CPointList::ReadList(CXArchive& ar) {
  RemoveAll();
  // The layout the list had, restored when the stream is refused.
  CElementMethods* layout = GetMethods();
  // Reading may replace the element methods, so this extra reference keeps the old ones alive;
  // DeleteMe gives it up on success, SetMethods takes it over on failure.
  if (layout) layout->AddRef();
  try {
    SerializeGeometrySchema(ar);
    m_chunks.Serialize(ar);
    {
      // The chunks arrived with their own count. Without the guard, a resize through SetSize would
      // fit them to the points and hide a mismatch from the count test below.
      CArrayOnly plain(*this);
      CElementArray::Serialize(ar);
    }
    if (m_requiredType != 0 && GetTypeOfElement() != m_requiredType)
      ThrowBadGeometryStream(CXArchiveException::badClass);
    if (m_chunks.GetDataSize() != unsigned(GetSize())) ThrowBadGeometryStream(CXArchiveException::generic);
  } catch (...) {
    // Back to an empty list of the layout it had.
    m_chunks.DeleteAll();
    {
      CArrayOnly plain(*this);
      SetMethods(layout);
    }
    ++m_changedStamp;
    m_listFlags = 0;
    throw;
  }
  DeleteMe(layout);
  Changed();
}

// ---------------------------------------------------------------------------

C2DPointList::C2DPointList(C2DPointList* source) : CPointList(source) {
  SetMethods(new C2DPointMethods);
  RequireElementType(FCC("2DPT"));
}

C2DPointList::~C2DPointList() { RemoveAll(); }

XIMPLEMENT_CREATABLE_CLASS(C2DPointList, CXObject, 1)

C2DPointExtList::C2DPointExtList(C2DPointList* source) : C2DPointList(source) {
  // The C2DPointList constructor has already installed the plain 2D methods and '2DPT'; both are
  // replaced here.
  SetMethods(new C2DPointExtMethods);
  RequireElementType(FCC("2DEX"));
}
