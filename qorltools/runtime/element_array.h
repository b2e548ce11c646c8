// Shared objects and the type-erased element array.
//
// CInstanciatedObject is the intrusive reference count of every object that
// several owners share: the count starts at 1, AddRef takes a share and
// DeleteMe gives one back, deleting the object with the last. The count is a
// plain integer: the shares of one object are taken and given back on one
// thread at a time, or under the owner's lock.
//
// CElementMethods describes one element kind (size, type codes, life cycle,
// copies and stored form). Every concrete kind declares a creatable run-time
// class derived from CElementMethods, because an element array is stored
// together with the class name of its kind and reading recreates the kind by
// that name.
//
// CElementArray is a growable array of fixed-size records laid out and
// managed by a CElementMethods object. Elements are relocated by copying
// their bytes, so every kind must survive a byte move. Plain kinds are
// copied, written and read as single byte blocks.
#pragma once

#include <cassert>
#include <cstdint>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xobject.h"

class CInstanciatedObject {
 public:
  CInstanciatedObject() : m_nRefCount(1) {}
  // A copy is a new object with a single share of its own.
  CInstanciatedObject(const CInstanciatedObject&) : m_nRefCount(1) {}
  // Assignment copies the contents, never the shares.
  CInstanciatedObject& operator=(const CInstanciatedObject&) { return *this; }

  // Takes one more share; the new count.
  int AddRef() const { return ++m_nRefCount; }
  // Gives one share back: with the last share the object deletes itself and
  // true is returned; otherwise false.
  virtual bool Delete();
  int GetRefCount() const { return m_nRefCount; }

 protected:
  // Shared objects are released with DeleteMe, never deleted directly.
  virtual ~CInstanciatedObject() {}

 private:
  mutable int32_t m_nRefCount;
};

// Gives back one share of object; true for null and when the object was
// deleted.
bool DeleteMe(CInstanciatedObject* object);

class CElementMethods : public CXObject, public CInstanciatedObject {
 public:
  CElementMethods() {}

  // The base answers no run-time class: every concrete kind declares its own
  // (XDECLARE_CREATABLE_CLASS, derived from CElementMethods).
  const CXRuntimeClass* GetRuntimeClassDescriptor() const override;
  static const CXRuntimeClass classCreatorCElementMethods;
  static const CXRuntimeClass* GetThisRuntimeClassDescriptor() { return &classCreatorCElementMethods; }

  // False: elements are plain bytes, copied and written as such.
  virtual bool IsObject() const { return false; }
  // True when other's type is this kind's base type: this kind derives
  // directly from other's, or both are the same root kind.
  virtual bool IsKindOf(const CElementMethods* other) const;
  using CXObject::IsKindOf;
  virtual uint64_t GetSizeof() const = 0;
  virtual unsigned int GetType() const = 0;
  virtual unsigned int GetBaseType() const = 0;
  // Called for every slot that comes into use, for plain kinds too.
  virtual void ConstructElement(void* element) = 0;
  virtual void DestructElement(void*) {}
  // Converts an element of another kind.
  virtual void CopyElement(void*, const CElementMethods*, const void*, const CElementMethods*) {}
  // Copies an element of the same kind.
  virtual void CopyElement(void*, const void*) {}
  virtual void SerializeElement(CXArchive&, void*) {}

 protected:
  ~CElementMethods() override {}
};

class CElementArray : public CXObject {
 public:
  // Takes over the caller's share of methods (no AddRef).
  explicit CElementArray(CElementMethods* methods);
  ~CElementArray() override;

  // Arrays are copied with Copy or Duplicate.
  CElementArray(const CElementArray&) = delete;
  CElementArray& operator=(const CElementArray&) = delete;

  // Empties the array, gives back the old kind's share and takes over the
  // caller's share of methods; size, capacity, grow-by and construct mode
  // are reset.
  void SetMethods(CElementMethods* methods);
  CElementMethods* GetMethods() const { return m_pMethods; }

  // growBy -1 keeps the grow-by value, -2 doubles, 0 grows automatically,
  // a positive value is a fixed step. keep true shrinks without destroying
  // elements and keeps the buffer.
  virtual void SetSize(int newSize, bool keep = false, int growBy = -1);
  virtual void RemoveAll() { SetSize(0, false, -1); }
  // A new array of the same kind, holding a copy of the elements when asked;
  // the caller owns it.
  virtual CElementArray* Duplicate(bool copyElements) const;

  // The old value; growBy is stored only when it is >= 0.
  int SetGrowFactor(int growBy);
  // Empties the array and gives it a buffer of capacity slots.
  void PreAllocate(int capacity);
  // On: every spare slot holds a constructed element; off: they are
  // destroyed.
  void ConstructMode(bool on);
  // Construct mode off, then a buffer of exactly size slots.
  void FreeExtra();

  int GetSize() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  uint64_t GetSizeOfElement() const { return m_nElementSize; }
  unsigned int GetTypeOfElement() const;
  unsigned int GetBaseTypeOfElement() const;

  // The element's address, null outside 0 .. size-1.
  void* ElementAt(int index) { return InRange(index) ? Slot(index) : nullptr; }
  const void* ElementAt(int index) const { return InRange(index) ? Slot(index) : nullptr; }
  void* operator[](int index) { return ElementAt(index); }
  const void* operator[](int index) const { return ElementAt(index); }
  void* GetFirst() { return m_pData; }
  const void* GetFirst() const { return m_pData; }
  // The following slot; the caller stops after size elements.
  void* GetNext(void* element) { return static_cast<uint8_t*>(element) + m_nElementSize; }
  const void* GetNext(const void* element) const { return static_cast<const uint8_t*>(element) + m_nElementSize; }

  // Copies element into slot index; nothing outside 0 .. size-1.
  void SetAt(int index, const void* element);
  // Grows to index + 1 when needed, then copies element into slot index;
  // nothing for a negative index.
  void SetAtGrow(int index, const void* element, int growBy = -1);
  // Appends a copy of element; its index.
  int Add(const void* element, int growBy = -1);
  // Opens count constructed slots at index; each receives a copy of element
  // when it is given.
  void InsertAt(int index, void* element, int count = 1);
  // Opens other's size slots at index and copies other's elements into them;
  // nothing for an incompatible kind.
  void InsertAt(int index, CElementArray* other);
  // Destroys count elements at index and closes the gap; the range is
  // clipped to the elements in use.
  void RemoveAt(int index, int count = 1);
  // -1 for incompatible kinds, else the index of the first appended element.
  int Append(const CElementArray& other, bool keep = false);
  // False, and no change, for incompatible kinds.
  bool Copy(const CElementArray& other, bool keep = false);
  // Copies other's element srcIndex into slot dstIndex; false for
  // incompatible kinds or an index outside either array.
  bool Copy(int dstIndex, int srcIndex, const CElementArray& other);
  // Permutes the elements: order[k] is the old index of the element that
  // ends at k, or with inverse the new position of the element now at k.
  // False, and no change, unless order is a permutation of 0 .. size-1.
  bool Reorder(const unsigned int* order, unsigned int count, bool inverse);
  // 32-bit FNV-1a of the elements' bytes, last byte first, each byte taken
  // as a signed value.
  unsigned int GetChecksum() const;

  // Count, int32 grow-by, class tag of the kind, then the elements.
  void Serialize(CXArchive& ar) override;

 private:
  bool InRange(int index) const { return index >= 0 && index < m_nSize; }
  // A slot of the buffer, or its end: callers have checked the index.
  uint8_t* Slot(int index) const {
    assert(index >= 0 && index <= m_nCapacity);
    return m_pData + uint64_t(index) * m_nElementSize;
  }
  // The index of the element in use that element points into, else -1.
  int SlotOf(const void* element) const;
  // A buffer of capacity slots (array new); throws on an impossible size.
  uint8_t* AllocateSlots(int capacity) const;
  void ReleaseBuffer();
  void ConstructRange(int from, int to);
  void DestroyRange(int from, int to);
  // One element of the same kind (object kinds through CopyElement).
  void CopyOne(void* dst, const void* src) const;
  // count elements of the same kind from src, whose element size equals
  // this array's.
  void CopySameKind(int dstIndex, const CElementArray& other, int srcIndex, int count);
  // The cross-kind copy: false for incompatible kinds.
  bool CopyCrossKind(int dstIndex, const CElementArray& other, int srcIndex, int count);
  // The compatibility test of Append and the cross-kind copy.
  bool IsCompatible(const CElementArray& other) const;
  // Capacity after growing past the current one to at least newSize.
  int GrownCapacity(int newSize) const;

  CElementMethods* m_pMethods = nullptr;
  uint8_t* m_pData = nullptr;
  uint64_t m_nElementSize = 0;
  int32_t m_nSize = 0;
  int32_t m_nCapacity = 0;
  int32_t m_nGrowBy = 0;
  bool m_bConstructMode = false;
};
