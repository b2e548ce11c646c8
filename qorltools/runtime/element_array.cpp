/*
 * Implements a growable array of raw bytes whose element behaviour comes from a shared,
 * reference-counted methods object: size, construction, destruction, copying and storing.
 * Inserting, appending, copying and loading go through SetSize, which allocates, constructs and
 * destroys slots; the callers then copy values into slots that already hold elements. Growth and
 * gaps move elements as plain bytes, so an element must not depend on its own address. In
 * construct mode the spare slots up to the capacity hold elements too, and code that changes the
 * size or capacity has to keep that true.
 */
#include "qorltools/runtime/element_array.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "qorltools/runtime/grow_step.h"
#include "qorltools/runtime/hash_mix.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xexception.h"

// ---------------------------------------------------------------------------
// CInstanciatedObject

bool CInstanciatedObject::Delete() {
  // The last reference destroys the object, so the caller must not touch it after true is
  // returned.
  if (m_nRefCount == 1) {
    delete this;
    return true;
  }
  --m_nRefCount;
  return false;
}

bool DeleteMe(CInstanciatedObject* object) { return object == nullptr || object->Delete(); }

// ---------------------------------------------------------------------------
// CElementMethods

// The record names the family so that a stream can be checked against it;
// the base itself answers no class and is not creatable.
const CXRuntimeClass CElementMethods::classCreatorCElementMethods = {
    "CElementMethods", sizeof(CElementMethods), 1, &CXObject::classCreatorCXObject, nullptr};
[[maybe_unused]] static const bool xRegisteredCElementMethods =
    CXRuntimeClass::DeclareRuntimeClass(&CElementMethods::classCreatorCElementMethods);

const CXRuntimeClass* CElementMethods::GetRuntimeClassDescriptor() const { return nullptr; }

// True only when other's type is the direct base type of this kind, not the reverse; IsCompatible
// therefore asks in both directions.
bool CElementMethods::IsKindOf(const CElementMethods* other) const {
  return other != nullptr && other->GetType() == GetBaseType();
}

// ---------------------------------------------------------------------------
// CElementArray: buffer and life cycle

CElementArray::CElementArray(CElementMethods* methods)
    : m_pMethods(methods), m_nElementSize(methods != nullptr ? methods->GetSizeof() : 0) {}

CElementArray::~CElementArray() {
  // The elements go first, because destroying them needs the methods object released next.
  SetSize(0, false, -1);
  DeleteMe(m_pMethods);
}

// Takes over the caller's reference without adding one. The old elements are removed while their
// methods still exist; the new kind starts with an empty array, no grow step and construct mode
// off.
void CElementArray::SetMethods(CElementMethods* methods) {
  if (m_pData != nullptr) RemoveAll();
  DeleteMe(m_pMethods);
  m_pMethods = methods;
  m_nElementSize = methods != nullptr ? methods->GetSizeof() : 0;
  m_nSize = 0;
  m_nCapacity = 0;
  m_nGrowBy = 0;
  m_bConstructMode = false;
}

unsigned int CElementArray::GetTypeOfElement() const { return m_pMethods != nullptr ? m_pMethods->GetType() : 0; }

unsigned int CElementArray::GetBaseTypeOfElement() const {
  return m_pMethods != nullptr ? m_pMethods->GetBaseType() : 0;
}

uint8_t* CElementArray::AllocateSlots(int capacity) const {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t(capacity), m_nElementSize, &bytes) || bytes > uint64_t(PTRDIFF_MAX))
    XThrowException<CXMemoryException>();
  uint8_t* p = new (std::nothrow) uint8_t[bytes];
  if (p == nullptr) XThrowException<CXMemoryException>();
  return p;
}

void CElementArray::ReleaseBuffer() {
  delete[] m_pData;
  m_pData = nullptr;
  m_nCapacity = 0;
}

void CElementArray::ConstructRange(int from, int to) {
  for (int i = from; i < to; ++i) m_pMethods->ConstructElement(Slot(i));
}

void CElementArray::DestroyRange(int from, int to) {
  if (from >= to || !m_pMethods->IsObject()) return;
  for (int i = from; i < to; ++i) m_pMethods->DestructElement(Slot(i));
}

int CElementArray::GrownCapacity(int newSize) const {
  long long grown;
  // A step of -2 doubles the capacity, a positive one is left to xGrownCapacity, and otherwise an
  // eighth of the size is added, held between 4 and 1024: 100 full slots grow to 112, 10 to 14,
  // and 10000 to 11024. The result is then raised to newSize if still too small and capped at
  // INT_MAX.
  if (m_nGrowBy == -2)
    grown = 2ll * m_nCapacity;
  else if (m_nGrowBy > 0)
    grown = xGrownCapacity(m_nCapacity, m_nGrowBy, newSize, m_nElementSize);
  else
    grown = (long long)m_nCapacity + std::clamp(m_nSize / 8, 4, 1024);
  grown = std::max<long long>(grown, newSize);
  return int(std::min<long long>(grown, INT_MAX));
}

void CElementArray::SetSize(int newSize, bool keep, int growBy) {
  if (newSize < 0) XThrowException<CXInvalidArgException>();
  if (growBy != -1) m_nGrowBy = growBy;

  if (newSize == 0) {
    if (!keep && m_pData != nullptr) {
      // In construct mode the spare slots hold elements too.
      DestroyRange(0, m_bConstructMode ? m_nCapacity : m_nSize);
      ReleaseBuffer();
    }
    m_nSize = 0;
    return;
  }
  if (m_pMethods == nullptr) XThrowException<CXInvalidArgException>();

  if (m_pData == nullptr) {
    // The first allocation has no old capacity to double, so a step of -2 counts as 0 here.
    const int capacity = int(xGrownCapacity(0, std::max(m_nGrowBy, 0), newSize, m_nElementSize));
    m_pData = AllocateSlots(capacity);
    m_nCapacity = capacity;
    ConstructRange(0, m_bConstructMode ? capacity : newSize);
  } else if (newSize <= m_nCapacity) {
    if (newSize > m_nSize) {
      if (!m_bConstructMode) ConstructRange(m_nSize, newSize);
    } else if (newSize < m_nSize && !keep) {
      DestroyRange(newSize, m_nSize);
      // Spare slots stay constructed in construct mode.
      if (m_bConstructMode) ConstructRange(newSize, m_nSize);
    }
  } else {
    const int capacity = GrownCapacity(newSize);
    uint8_t* data = AllocateSlots(capacity);
    // In construct mode every old slot holds an element: all of them move.
    const int moved = m_bConstructMode ? m_nCapacity : m_nSize;
    // The bytes move with the elements' ownership: the old buffer is freed without destroying
    // anything, and no copy routine runs. Destroying the old slots here would release what the new
    // ones still use.
    if (moved > 0) std::memcpy(data, m_pData, uint64_t(moved) * m_nElementSize);
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = capacity;
    // Construction starts where the moved elements end: growing from 4 to 5 with a new capacity of
    // 8 constructs slot 4, or slots 4 to 7 in construct mode.
    ConstructRange(moved, m_bConstructMode ? capacity : newSize);
  }
  m_nSize = newSize;
}

CElementArray* CElementArray::Duplicate(bool copyElements) const {
  // The copy's destructor releases one reference, so it needs one of its own before it gets the
  // pointer.
  if (m_pMethods != nullptr) m_pMethods->AddRef();
  std::unique_ptr<CElementArray> copy(new CElementArray(m_pMethods));
  if (copyElements) copy->Copy(*this, false);
  return copy.release();
}

int CElementArray::SetGrowFactor(int growBy) {
  const int old = m_nGrowBy;
  // A negative value changes nothing and only reads the step, so -2 cannot be set here; SetSize
  // accepts it.
  if (growBy >= 0) m_nGrowBy = growBy;
  return old;
}

void CElementArray::PreAllocate(int capacity) {
  if (capacity < 0) XThrowException<CXInvalidArgException>();
  if (capacity == m_nCapacity && m_nSize == 0) return;
  RemoveAll();
  if (capacity == 0 || m_pMethods == nullptr) return;
  m_pData = AllocateSlots(capacity);
  m_nCapacity = capacity;
  // Every slot of a buffer in construct mode holds an element.
  if (m_bConstructMode) ConstructRange(0, capacity);
}

void CElementArray::ConstructMode(bool on) {
  if (on == m_bConstructMode) return;
  // Only the spare slots change state: with 3 elements in 8 slots, slots 3 to 7 are constructed or
  // destroyed.
  if (m_pData != nullptr) {
    if (on)
      ConstructRange(m_nSize, m_nCapacity);
    else
      DestroyRange(m_nSize, m_nCapacity);
  }
  m_bConstructMode = on;
}

void CElementArray::FreeExtra() {
  // Spare elements must be destroyed before their memory goes; construct mode stays off
  // afterwards.
  ConstructMode(false);
  // An exact array stays where it is: a copy would only leave a hole.
  if (m_pData == nullptr || m_nCapacity == m_nSize) return;
  uint8_t* data = m_nSize > 0 ? AllocateSlots(m_nSize) : nullptr;
  if (m_nSize > 0) std::memcpy(data, m_pData, uint64_t(m_nSize) * m_nElementSize);
  delete[] m_pData;
  m_pData = data;
  m_nCapacity = m_nSize;
}

// ---------------------------------------------------------------------------
// Element copies

void CElementArray::CopyOne(void* dst, const void* src) const {
  // The destination must already be a constructed slot, as it is for the callers here; only object
  // kinds need more than a byte copy.
  if (m_pMethods->IsObject())
    m_pMethods->CopyElement(dst, src);
  else
    std::memcpy(dst, src, m_nElementSize);
}

void CElementArray::CopySameKind(int dstIndex, const CElementArray& other, int srcIndex, int count) {
  if (count <= 0) return;
  if (!m_pMethods->IsObject()) {
    std::memmove(Slot(dstIndex), other.Slot(srcIndex), uint64_t(count) * m_nElementSize);
    return;
  }
  for (int i = 0; i < count; ++i) m_pMethods->CopyElement(Slot(dstIndex + i), other.Slot(srcIndex + i));
}

bool CElementArray::IsCompatible(const CElementArray& other) const {
  if (m_pMethods == nullptr || other.m_pMethods == nullptr) return false;
  return m_pMethods->IsKindOf(other.m_pMethods) || other.m_pMethods->IsKindOf(m_pMethods);
}

bool CElementArray::CopyCrossKind(int dstIndex, const CElementArray& other, int srcIndex, int count) {
  if (count == 0) return true;
  if (!IsCompatible(other)) return false;
  const uint64_t srcStride = other.m_pMethods->GetSizeof();
  const uint8_t* src = other.m_pData + uint64_t(srcIndex) * srcStride;
  uint8_t* dst = Slot(dstIndex);
  if (!m_pMethods->IsObject()) {
    // The remaining bytes of a longer destination keep their constructed value.
    const uint64_t common = std::min(m_nElementSize, srcStride);
    // The two sides advance by their own element sizes: from 8-byte to 12-byte elements, 8 bytes
    // are copied each time and the last 4 stay; the other way round the source's last 4 are
    // dropped.
    for (int i = 0; i < count; ++i, dst += m_nElementSize, src += srcStride) std::memcpy(dst, src, common);
    return true;
  }
  // The derived kind knows both layouts and converts.
  CElementMethods* converter = m_pMethods->IsKindOf(other.m_pMethods) ? m_pMethods : other.m_pMethods;
  for (int i = 0; i < count; ++i, dst += m_nElementSize, src += srcStride)
    converter->CopyElement(dst, m_pMethods, src, other.m_pMethods);
  return true;
}

void CElementArray::SetAt(int index, const void* element) {
  if (InRange(index)) CopyOne(Slot(index), element);
}

int CElementArray::SlotOf(const void* element) const {
  const uint8_t* p = static_cast<const uint8_t*>(element);
  // Null or foreign pointers give -1. A pointer into the middle of an element gives that element's
  // slot: offset 20 with 8-byte elements gives 20 / 8 = 2.
  if (m_pData == nullptr || m_nElementSize == 0 || p < m_pData || p >= Slot(m_nSize)) return -1;
  return int(uint64_t(p - m_pData) / m_nElementSize);
}

void CElementArray::SetAtGrow(int index, const void* element, int growBy) {
  if (index < 0) return;
  if (index >= m_nSize) {
    if (index == INT_MAX) XThrowException<CXInvalidArgException>();
    // An element of this array moves with the buffer.
    const int own = SlotOf(element);
    // Slots between the old end and index receive constructed elements: setting index 6 in an
    // array of 3 gives size 7, with slots 3 to 5 at their constructed values.
    SetSize(index + 1, true, growBy);
    if (own >= 0) element = Slot(own);
  }
  CopyOne(Slot(index), element);
}

int CElementArray::Add(const void* element, int growBy) {
  const int index = m_nSize;
  if (index < m_nCapacity && growBy == -1) {
    // The slot is in the buffer already: what SetSize would do for one more
    // element, without its cases.
    if (!m_bConstructMode) m_pMethods->ConstructElement(Slot(index));
    // Counted before the copy, so that if CopyElement throws, the constructed element is still
    // destroyed with the array.
    m_nSize = index + 1;
    CopyOne(Slot(index), element);
    return index;
  }
  SetAtGrow(index, element, growBy);
  return index;
}

void CElementArray::InsertAt(int index, void* element, int count) {
  if (index < 0 || count <= 0) return;
  if ((long long)std::max(index, m_nSize) + count > INT_MAX) XThrowException<CXInvalidArgException>();
  // An element of this array moves with the buffer and the opened gap.
  int own = SlotOf(element);
  // With count 3 inserted at index 2, an element in slot 4 is found in slot 7 afterwards; one
  // before the index keeps its slot.
  if (own >= index) own += count;
  if (index < m_nSize) {
    const int oldSize = m_nSize;
    SetSize(oldSize + count, false, -1);
    // The slots that growing constructed at the end are overwritten by the
    // move: they are destroyed first and constructed afresh at index.
    DestroyRange(oldSize, oldSize + count);
    // After this the gap holds stale bytes of elements that now live further up, or of destroyed
    // ones, so it is constructed without being destroyed.
    std::memmove(Slot(index + count), Slot(index), uint64_t(oldSize - index) * m_nElementSize);
    ConstructRange(index, index + count);
  } else {
    SetSize(index + count, false, -1);
  }
  if (own >= 0) element = Slot(own);
  // Null leaves the new slots at their constructed values; the array overload uses this to open
  // its gap.
  if (element != nullptr)
    for (int i = index; i < index + count; ++i) CopyOne(Slot(i), element);
}

void CElementArray::InsertAt(int index, CElementArray* other) {
  if (other == nullptr || index < 0 || other->m_nSize == 0) return;
  const bool sameType = m_pMethods != nullptr && other->m_pMethods != nullptr &&
                        m_pMethods->GetType() == other->m_pMethods->GetType() &&
                        m_nElementSize == other->m_nElementSize;
  if (!sameType && !IsCompatible(*other)) return;
  if (other == this) {
    // The source must not move while the gap opens.
    std::unique_ptr<CElementArray> copy(Duplicate(true));
    InsertAt(index, copy.get());
    return;
  }
  const int count = other->m_nSize;
  InsertAt(index, nullptr, count);
  if (sameType)
    CopySameKind(index, *other, 0, count);
  else
    CopyCrossKind(index, *other, 0, count);
}

void CElementArray::RemoveAt(int index, int count) {
  if (index < 0 || index >= m_nSize || count <= 0) return;
  // Clamped by subtraction, since index + count could overflow; INT_MAX thus removes up to the
  // end.
  count = std::min(count, m_nSize - index);
  DestroyRange(index, index + count);
  // Removing 2 of 6 elements at index 1 moves slots 3 to 5 down to 1 to 3 and leaves 4; the
  // destroyed slots are overwritten, not assigned to.
  std::memmove(Slot(index), Slot(index + count), uint64_t(m_nSize - index - count) * m_nElementSize);
  m_nSize -= count;
  // In construct mode the vacated slots at the end are spare slots: they hold
  // elements again.
  if (m_bConstructMode) ConstructRange(m_nSize, m_nSize + count);
}

int CElementArray::Append(const CElementArray& other, bool keep) {
  if (!IsCompatible(other)) return -1;
  const int first = m_nSize;
  // Read before SetSize, which would change it when the array is appended to itself.
  const int count = other.m_nSize;
  if ((long long)first + count > INT_MAX) XThrowException<CXInvalidArgException>();
  SetSize(first + count, keep, -1);
  if (m_pMethods->GetType() == other.m_pMethods->GetType() && m_nElementSize == other.m_nElementSize)
    CopySameKind(first, other, 0, count);
  else
    CopyCrossKind(first, other, 0, count);
  return first;
}

bool CElementArray::Copy(const CElementArray& other, bool keep) {
  if (&other == this) return true;
  if (m_pMethods == nullptr || other.m_pMethods == nullptr) return false;
  const bool sameType =
      m_pMethods->GetType() == other.m_pMethods->GetType() && m_nElementSize == other.m_nElementSize;
  if (!sameType && !IsCompatible(other)) return false;
  // The other array's grow step is taken over together with its size; a refusal has returned
  // before this, with nothing changed.
  SetSize(other.m_nSize, keep, other.m_nGrowBy);
  if (sameType)
    CopySameKind(0, other, 0, other.m_nSize);
  else
    CopyCrossKind(0, other, 0, other.m_nSize);
  return true;
}

bool CElementArray::Copy(int dstIndex, int srcIndex, const CElementArray& other) {
  if (!InRange(dstIndex) || !other.InRange(srcIndex)) return false;
  if (m_pMethods->GetType() == other.m_pMethods->GetType() && m_nElementSize == other.m_nElementSize) {
    if (&other != this || dstIndex != srcIndex) CopyOne(Slot(dstIndex), other.Slot(srcIndex));
    return true;
  }
  return CopyCrossKind(dstIndex, other, srcIndex, 1);
}

bool CElementArray::Reorder(const unsigned int* order, unsigned int count, bool inverse) {
  constexpr unsigned int kDone = 0xFFFFFFFFu;
  if (order == nullptr || count == 0 || count != unsigned(m_nSize)) return false;

  // table[k] is the old index of the element that ends at k. Filling it also
  // checks that order is a permutation: every entry in range, none twice.
  std::unique_ptr<unsigned int[]> table(new (std::nothrow) unsigned int[count]);
  if (!table) XThrowException<CXMemoryException>();
  std::fill_n(table.get(), count, kDone);
  for (unsigned int j = 0; j < count; ++j) {
    // An order of {2, 0, 1} turns A B C into C A B, as order[j] names the element that goes to j;
    // with inverse, order[j] is where element j goes, and the result is B C A.
    const unsigned int k = inverse ? order[j] : j;
    const unsigned int v = inverse ? j : order[j];
    if (k >= count || v >= count) return false;
    table[k] = v;
  }
  {
    std::unique_ptr<bool[]> seen(new (std::nothrow) bool[count]());
    if (!seen) XThrowException<CXMemoryException>();
    for (unsigned int k = 0; k < count; ++k) {
      // An unfilled entry is tested first, since kDone would index far outside seen.
      if (table[k] == kDone || seen[table[k]]) return false;
      seen[table[k]] = true;
    }
  }

  // One temporary element carries the head of each cycle.
  std::unique_ptr<uint8_t[]> temp(AllocateSlots(1));
  m_pMethods->ConstructElement(temp.get());
  for (unsigned int i = 0; i < count; ++i) {
    if (table[i] == i || table[i] == kDone) continue;
    CopyOne(temp.get(), Slot(int(i)));
    unsigned int b = i;
    unsigned int c;
    for (;;) {
      // For table {2, 0, 1} on A B C: A is saved, slot 0 takes C, slot 2 takes B, and table[1] ==
      // 0 closes the cycle, so slot 1 takes the saved A.
      c = table[b];
      table[b] = kDone;
      CopyOne(Slot(int(b)), Slot(int(c)));
      if (table[c] == i) break;
      b = c;
    }
    CopyOne(Slot(int(c)), temp.get());
    table[c] = kDone;
  }
  if (m_pMethods->IsObject()) m_pMethods->DestructElement(temp.get());
  return true;
}

unsigned int CElementArray::GetChecksum() const {
  const uint64_t bytes = uint64_t(m_nSize) * m_nElementSize;
  const signed char* p = reinterpret_cast<const signed char*>(m_pData);
  // Raw element bytes are hashed, so for elements holding pointers the addresses count, not what
  // they point to.
  return xFnv1aReverse(p, p + bytes);
}

// ---------------------------------------------------------------------------
// Stored form

void CElementArray::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    if (m_pMethods == nullptr) XThrowException<CXInvalidArgException>();
    // Reading relies on this order: count, grow step, class, then the elements.
    ar.WriteCount(uint64_t(m_nSize));
    ar << int(m_nGrowBy);
    ar.WriteClass(m_pMethods->GetRuntimeClassDescriptor());
    if (m_pMethods->IsObject()) {
      for (int i = 0; i < m_nSize; ++i) m_pMethods->SerializeElement(ar, Slot(i));
    } else if (m_nSize > 0) {
      ar.Write(m_pData, uint64_t(m_nSize) * m_nElementSize);
    }
    return;
  }

  const unsigned long long stored = ar.ReadCount();
  if (stored > (unsigned long long)INT_MAX) XThrowException<CXArchiveException>(CXArchiveException::badIndex);
  const int n = int(stored);
  int growBy = 0;
  ar >> growBy;
  ar.CheckStoredGrowBy(growBy);
  // Only element kinds may be named here: any other class is refused before
  // it is created.
  const CXRuntimeClass* cls = ar.ReadClass(CElementMethods::GetThisRuntimeClassDescriptor());
  CXObject* created = cls->CreateObject();
  CElementMethods* methods = dynamic_cast<CElementMethods*>(created);
  if (methods == nullptr) {
    delete created;
    XThrowException<CXArchiveException>(CXArchiveException::badClass);
  }
  SetMethods(methods);

  // The elements come in pieces that double in size, so that a stream that
  // claims more than it holds ends at its first short piece instead of
  // claiming memory for the whole count at once. The stored grow-by value
  // takes effect once the elements are in.
  const bool objects = m_pMethods->IsObject();
  // The first piece is about 1 MiB, but at least one element: with 24-byte elements 1048576 / 24 =
  // 43690, so 100000 elements arrive at sizes 43690, 87380 and 100000.
  const int firstPiece = int(std::max<uint64_t>(1, (1u << 20) / std::max<uint64_t>(1, m_nElementSize)));
  int done = 0;
  while (done < n) {
    const int target = int(std::min<long long>(n, std::max<long long>(firstPiece, 2ll * done)));
    SetSize(target, false, 0);
    if (objects) {
      for (int i = done; i < target; ++i) m_pMethods->SerializeElement(ar, Slot(i));
    } else {
      ar.EnsureRead(Slot(done), uint64_t(target - done) * m_nElementSize);
    }
    done = target;
  }
  m_nGrowBy = growBy;
}
