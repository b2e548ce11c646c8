// CXArray: the growable array of the whole system.
//
// One contiguous buffer of capacity slots, of which the first size are in
// use. Growth follows the grow-by value: a positive value is a fixed step,
// 0 an automatic step of size/8 held between 4 and 1024, -2 doubling. An
// argument of -1 wherever a grow-by is taken keeps the current value.
//
// Plain elements (numbers, pointers, records that own nothing) are
// zero-filled when they come into use and left as they are when they fall
// out of use; class elements (strings, records with a constructor and
// destructor) are zero-filled, then constructed in place, and destroyed
// when they fall out of use. With the raw-move flag elements are relocated
// by copying their bytes (the element keeps what it owns), otherwise one by
// one with the element type's assignment. Raw moves suit CXTString and
// records of plain values and pointers; types that point into themselves
// need the flag off.
//
// Bad arguments throw a registered CXInvalidArgException; a refused
// allocation throws a registered CXMemoryException.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xobject.h"
#include "qorltools/runtime/xstring.h"

namespace xarray_detail {

// Element kinds: plain elements need neither construction nor destruction.
template <class T>
inline constexpr bool kPlain = std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;

template <class T>
inline constexpr bool kWideString = std::is_same_v<std::remove_cv_t<T>, CXTString<wchar_t>>;
template <class T>
inline constexpr bool kNarrowString = std::is_same_v<std::remove_cv_t<T>, CXTString<char>>;

}  // namespace xarray_detail

template <class TYPE, class ARG_TYPE = const TYPE&>
class CXArray : public CXObject {
 public:
  explicit CXArray(bool rawMove = true) : m_rawMove(rawMove) {}

  // A copy never shares the source's buffer: it is made as Copy makes it.
  CXArray(const CXArray& other) : CXObject(), m_rawMove(other.m_rawMove) { Copy(other); }

  ~CXArray() override {
    DestroyRange(0, m_size);
    Release(m_data);
  }

  int GetSize() const { return m_size; }
  int GetSizeOfElement() const { return int(sizeof(TYPE)); }
  // Not part of the stored form; useful to callers that reserve and test.
  int GetCapacity() const { return m_capacity; }
  int GetGrowBy() const { return m_growBy; }
  bool IsRawMove() const { return m_rawMove; }

  TYPE* GetData() { return m_data; }
  const TYPE* GetData() const { return m_data; }

  TYPE& operator[](int index) {
    CheckIndex(index);
    return m_data[index];
  }
  const TYPE& operator[](int index) const {
    CheckIndex(index);
    return m_data[index];
  }

  void SetSize(int newSize, int growBy = -1) {
    if (newSize < 0) XThrowException<CXInvalidArgException>();
    if (growBy != -1) m_growBy = growBy;

    if (newSize == 0) {
      DestroyRange(0, m_size);
      m_size = 0;
      if (growBy == 0) {
        Release(m_data);
        m_data = nullptr;
        m_capacity = 0;
      }
      return;
    }

    if (m_data == nullptr) {
      const int capacity = m_growBy > newSize ? m_growBy : newSize;
      TYPE* data = Allocate(capacity);
      std::memset(static_cast<void*>(data), 0, size_t(capacity) * sizeof(TYPE));
      m_data = data;
      m_capacity = capacity;
      ConstructRange(0, newSize);
      m_size = newSize;
      return;
    }

    if (newSize <= m_capacity) {
      if (newSize > m_size) {
        ZeroRange(m_size, newSize);
        ConstructRange(m_size, newSize);
      } else {
        DestroyRange(newSize, m_size);
      }
      m_size = newSize;
      return;
    }

    long long step = m_growBy;
    if (m_growBy == -2) {
      step = m_capacity;
    } else if (m_growBy == 0) {
      step = m_size / 8;
      if (step < 4) step = 4;
      if (step > 1024) step = 1024;
    } else if (m_growBy < 0) {
      step = 0;  // never stored by the array itself; treated as no step
    }
    long long capacity = (long long)m_capacity + step;
    if (capacity < newSize) capacity = newSize;
    if (capacity > INT_MAX) XThrowException<CXInvalidArgException>();
    Relocate(int(capacity));
    ZeroRange(m_size, newSize);
    ConstructRange(m_size, newSize);
    m_size = newSize;
  }

  void SetAtGrow(int index, ARG_TYPE value, int growBy = -1) {
    if (index < 0) XThrowException<CXInvalidArgException>();
    if (index >= m_size) {
      if (Aliases(value)) {
        // The value lives in this array's buffer, which growth may move.
        TYPE copy(value);
        SetSize(index + 1, growBy);
        m_data[index] = copy;
        return;
      }
      SetSize(index + 1, growBy);
    }
    m_data[index] = value;
  }

  int Add(ARG_TYPE value, int growBy = -1) {
    const int index = m_size;
    SetAtGrow(index, value, growBy);
    return index;
  }

  // Returns the new size.
  int AddArray(const CXArray& other) {
    const int oldSize = m_size;
    const int count = other.GetSize();
    if ((long long)oldSize + count > INT_MAX) XThrowException<CXInvalidArgException>();
    SetSize(oldSize + count, -1);
    for (int i = 0; i < count; ++i) m_data[oldSize + i] = other[i];
    return m_size;
  }

  void InsertAt(int index, ARG_TYPE value, int count = 1) {
    if (index < 0 || count < 1) XThrowException<CXInvalidArgException>();
    if (Aliases(value)) {
      TYPE copy(value);
      InsertCopies(index, copy, count);
    } else {
      InsertCopies(index, value, count);
    }
  }

  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count < 0 || (long long)index + count > m_size) XThrowException<CXInvalidArgException>();
    if (count == 0) return;
    const int tail = m_size - (index + count);
    if (m_rawMove) {
      DestroyRange(index, index + count);
      if (tail > 0)
        std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count),
                     size_t(tail) * sizeof(TYPE));
    } else {
      for (int i = 0; i < tail; ++i) m_data[index + i] = m_data[index + count + i];
      DestroyRange(m_size - count, m_size);
    }
    m_size -= count;
  }

  bool Remove(ARG_TYPE value, bool firstOnly) {
    if (Aliases(value)) {
      // Removing shifts the elements, so compare with a stable copy.
      TYPE copy(value);
      return RemoveEqual(copy, firstOnly);
    }
    return RemoveEqual(value, firstOnly);
  }

  void RemoveAll(bool keepMemory) {
    DestroyRange(0, m_size);
    m_size = 0;
    if (!keepMemory) {
      Release(m_data);
      m_data = nullptr;
      m_capacity = 0;
    }
  }

  void Copy(const CXArray& other) {
    if (&other == this) return;
    if (other.m_size > 0 && other.m_data == nullptr) XThrowException<CXInvalidArgException>();
    m_rawMove = other.m_rawMove;
    SetSize(other.m_size, -1);
    for (int i = 0; i < other.m_size; ++i) m_data[i] = other.m_data[i];
  }

  void Copy(const CXArray* other) {
    if (other != nullptr) {
      Copy(*other);
      return;
    }
    RemoveAll(false);
  }

  void FreeExtra() {
    if (m_size == m_capacity) return;
    if (m_size > 0) {
      Relocate(m_size);
      return;
    }
    Release(m_data);
    m_data = nullptr;
    m_capacity = 0;
  }

  // Empties the array and reserves a buffer for capacity elements.
  void PreAllocate(int capacity, int growBy) {
    if (capacity < 0) XThrowException<CXInvalidArgException>();
    if (capacity == m_capacity && m_size == 0) return;
    if (growBy != -1) m_growBy = growBy;
    const int slots = m_growBy > capacity ? m_growBy : capacity;
    TYPE* data = slots > 0 ? Allocate(slots) : nullptr;
    DestroyRange(0, m_size);
    Release(m_data);
    m_data = data;
    m_size = 0;
    m_capacity = data != nullptr ? capacity : 0;
  }

  // The archive's count, then the elements: strings one by one in the
  // archive's string form, trivially copyable values as their bytes in
  // memory. Elements that own memory have no stored form here and raise
  // CXArchiveException cause 1.
  void Serialize(CXArchive& ar) override;

 private:
  CXArray& operator=(const CXArray&) = delete;

  static TYPE* Allocate(int count) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(size_t(count), sizeof(TYPE), &bytes)) XThrowException<CXMemoryException>();
    void* p;
    if constexpr (alignof(TYPE) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      p = ::operator new[](bytes, std::align_val_t(alignof(TYPE)), std::nothrow);
    else
      p = ::operator new[](bytes, std::nothrow);
    if (p == nullptr) XThrowException<CXMemoryException>();
    return static_cast<TYPE*>(p);
  }

  static void Release(TYPE* p) {
    if (p == nullptr) return;
    if constexpr (alignof(TYPE) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
      ::operator delete[](static_cast<void*>(p), std::align_val_t(alignof(TYPE)));
    else
      ::operator delete[](static_cast<void*>(p));
  }

  void CheckIndex(int index) const {
    if (index < 0 || index >= m_size) XThrowException<CXInvalidArgException>();
  }

  // Whether a value passed by reference lies in this array's buffer.
  bool Aliases(const TYPE& value) const {
    if constexpr (std::is_reference_v<ARG_TYPE>) {
      const auto p = reinterpret_cast<uintptr_t>(&value);
      return m_data != nullptr && p >= reinterpret_cast<uintptr_t>(m_data) &&
             p < reinterpret_cast<uintptr_t>(m_data + m_capacity);
    } else {
      (void)value;
      return false;
    }
  }

  void ZeroRange(int from, int to) {
    if (to > from) std::memset(static_cast<void*>(m_data + from), 0, size_t(to - from) * sizeof(TYPE));
  }

  void ConstructRange(int from, int to) {
    if constexpr (!xarray_detail::kPlain<TYPE>)
      for (int i = from; i < to; ++i) ::new (static_cast<void*>(m_data + i)) TYPE();
    else
      (void)from, (void)to;
  }

  void DestroyRange(int from, int to) {
    if constexpr (!xarray_detail::kPlain<TYPE>)
      for (int i = from; i < to; ++i) m_data[i].~TYPE();
    else
      (void)from, (void)to;
  }

  // Moves the elements in use into a new buffer of the given capacity.
  void Relocate(int capacity) {
    TYPE* data = Allocate(capacity);
    if (m_size > 0) {
      if (m_rawMove || std::is_trivially_copyable_v<TYPE>) {
        std::memcpy(static_cast<void*>(data), static_cast<const void*>(m_data), size_t(m_size) * sizeof(TYPE));
      } else {
        std::memset(static_cast<void*>(data), 0, size_t(m_size) * sizeof(TYPE));
        for (int i = 0; i < m_size; ++i) {
          ::new (static_cast<void*>(data + i)) TYPE();
          data[i] = m_data[i];
        }
        DestroyRange(0, m_size);
      }
    }
    Release(m_data);
    m_data = data;
    m_capacity = capacity;
  }

  template <class V>
  void InsertCopies(int index, const V& value, int count) {
    const int oldSize = m_size;
    if (index < oldSize) {
      if ((long long)oldSize + count > INT_MAX) XThrowException<CXInvalidArgException>();
      SetSize(oldSize + count, -1);
      const int moved = oldSize - index;
      if (m_rawMove) {
        DestroyRange(oldSize, oldSize + count);
        std::memmove(static_cast<void*>(m_data + index + count), static_cast<const void*>(m_data + index),
                     size_t(moved) * sizeof(TYPE));
        ZeroRange(index, index + count);
        ConstructRange(index, index + count);
      } else {
        for (int i = oldSize - 1; i >= index; --i) m_data[i + count] = m_data[i];
      }
    } else {
      if ((long long)index + count > INT_MAX) XThrowException<CXInvalidArgException>();
      SetSize(index + count, -1);
    }
    for (int i = 0; i < count; ++i) m_data[index + i] = value;
  }

  bool RemoveEqual(const TYPE& value, bool firstOnly) {
    bool removed = false;
    for (int i = 0; i < m_size;) {
      if (m_data[i] == value) {
        RemoveAt(i, 1);
        removed = true;
        if (firstOnly) return true;
      } else {
        ++i;
      }
    }
    return removed;
  }

  // Room for at least wanted elements, growing geometrically up to total.
  void ReserveForLoad(int wanted, int total) {
    if (wanted <= m_capacity) return;
    long long capacity = (long long)m_capacity * 2;
    if (capacity < wanted) capacity = wanted;
    if (capacity > total) capacity = total;
    if (m_data == nullptr) {
      m_data = Allocate(int(capacity));
      m_capacity = int(capacity);
      return;
    }
    Relocate(int(capacity));
  }

  TYPE* m_data = nullptr;
  int m_size = 0;
  int m_capacity = 0;
  int m_growBy = 0;
  bool m_rawMove = true;
};

template <class TYPE, class ARG_TYPE>
void CXArray<TYPE, ARG_TYPE>::Serialize(CXArchive& ar) {
  CXObject::Serialize(ar);

  constexpr bool kString = xarray_detail::kWideString<TYPE> || xarray_detail::kNarrowString<TYPE>;
  constexpr bool kBytes = std::is_trivially_copyable_v<TYPE>;
  // Longest run of elements one transfer may carry.
  constexpr int kMaxPiece = int(0x7FFFFFFFull / sizeof(TYPE));

  if constexpr (!kString && !kBytes) {
    // The bytes of an element that owns memory are its pointers: no stream
    // written from them could be read back.
    XThrowException<CXArchiveException>(CXArchiveException::generic);
  }

  if (ar.IsStoring()) {
    ar.WriteCount((unsigned long long)m_size);
    if (m_size > 0 && m_data == nullptr) XThrowException<CXInvalidArgException>();
    if constexpr (kString) {
      for (int i = 0; i < m_size; ++i) ar << (*this)[i];
    } else if constexpr (kBytes) {
      for (int done = 0; done < m_size;) {
        const int piece = m_size - done < kMaxPiece ? m_size - done : kMaxPiece;
        ar.Write(m_data + done, (unsigned long long)piece * sizeof(TYPE));
        done += piece;
      }
    }
    return;
  }

  const unsigned long long count = ar.ReadCount();
  if (count > (unsigned long long)INT_MAX) XThrowException<CXArchiveException>(CXArchiveException::badIndex);
  const int n = int(count);

  // Small arrays are sized at once. Larger ones grow as the stream delivers
  // their elements, so that a count from a damaged stream costs no more
  // memory than about twice what the stream really holds.
  constexpr int kSizedAtOnce = kString ? 16384 : int((1u << 20) / sizeof(TYPE)) > 0 ? int((1u << 20) / sizeof(TYPE)) : 1;
  if (n <= kSizedAtOnce) {
    SetSize(n, -1);
    if constexpr (kString) {
      for (int i = 0; i < n; ++i) ar >> (*this)[i];
    } else if constexpr (kBytes) {
      if (n > 0) ar.EnsureRead(m_data, (unsigned long long)n * sizeof(TYPE));
    }
    return;
  }

  SetSize(0, -1);
  int piece = kSizedAtOnce;
  for (int done = 0; done < n;) {
    const int take = n - done < piece ? n - done : piece;
    ReserveForLoad(done + take, n);
    if constexpr (kString) {
      for (int i = 0; i < take; ++i) {
        SetSize(done + 1, -1);
        ar >> m_data[done];
        ++done;
      }
    } else if constexpr (kBytes) {
      SetSize(done + take, -1);
      ar.EnsureRead(m_data + done, (unsigned long long)take * sizeof(TYPE));
      done += take;
    }
    if (piece <= kMaxPiece / 2) piece *= 2;
  }
}
