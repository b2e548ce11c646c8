// CMRArray: the plain array of the multiresolution classes. One block of
// capacity elements of which the first count are in use, and a
// keep-contents flag that says whether elements coming back into use keep
// what they held (the decoded geometry grows and shrinks within reserved
// room without clearing it) or are cleared.
//
// Plain elements live in zero-filled storage from calloc, so that a large
// reservation costs memory only where it is written; other elements (text)
// are value-constructed. Indexing at or past the count throws a registered
// CXInvalidArgException; a refused allocation throws CXMemoryException.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xexception.h"

template <class T>
class CMRArray {
  static constexpr bool kPlain = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>;

 public:
  CMRArray() = default;
  // A copy has storage of its own.
  CMRArray(const CMRArray& other) { CopyFrom(other); }
  CMRArray& operator=(const CMRArray& other) {
    if (this != &other) {
      Free();
      CopyFrom(other);
    }
    return *this;
  }
  ~CMRArray() { Free(); }

  unsigned int GetSize() const { return m_nCount; }
  unsigned int GetCapacity() const { return m_nCapacity; }
  bool IsEmpty() const { return m_nCount == 0; }
  bool IsKeepingContents() const { return m_bKeep; }
  void SetKeepContents(bool keep) { m_bKeep = keep; }

  // 0 frees the storage. Without storage exactly n cleared elements are
  // made; above the capacity exactly n, the old ones copied and the rest
  // cleared; within the capacity the elements between the old count and n
  // are cleared unless the keep-contents flag is set.
  void SetSize(unsigned int n) {
    if (n == 0) {
      Free();
      return;
    }
    if (n > m_nCapacity) {
      Grow(n);
    } else if (!m_bKeep) {
      for (unsigned int i = m_nCount; i < n; ++i) m_pData[i] = T();
    }
    m_nCount = n;
  }

  // Discards the content and leaves room for exactly n elements, count 0,
  // keep-contents flag set; nothing when the capacity is n already and the
  // array is empty.
  void Reserve(unsigned int n) {
    if (m_nCapacity == n && m_nCount == 0) {
      m_bKeep = true;
      return;
    }
    Free();
    if (n > 0) Grow(n);
    m_bKeep = true;
  }

  // Room for at least n elements, the content and count kept.
  void EnsureCapacity(unsigned int n) {
    if (n > m_nCapacity) Grow(n);
  }

  void RemoveAll() { SetSize(0); }

  // Appends one element; the storage grows to exactly the new count.
  void Add(const T& value) {
    const unsigned int n = m_nCount;
    if (n == 0xFFFFFFFFu) XThrowException<CXInvalidArgException>();
    SetSize(n + 1);
    m_pData[n] = value;
  }

  T& operator[](unsigned int i) {
    if (i >= m_nCount) XThrowException<CXInvalidArgException>();
    return m_pData[i];
  }
  const T& operator[](unsigned int i) const {
    if (i >= m_nCount) XThrowException<CXInvalidArgException>();
    return m_pData[i];
  }

  // The elements in use; null while there is no storage.
  T* GetData() { return m_pData; }
  const T* GetData() const { return m_pData; }

 private:
  // New storage of exactly n elements (n above the capacity) holding the
  // old ones.
  void Grow(unsigned int n) {
    T* p;
    if constexpr (kPlain) {
      p = static_cast<T*>(std::calloc(n, sizeof(T)));
      if (p == nullptr) XThrowException<CXMemoryException>();
      if (m_nCapacity > 0) std::memcpy(static_cast<void*>(p), m_pData, size_t(m_nCapacity) * sizeof(T));
      std::free(m_pData);
    } else {
      p = new (std::nothrow) T[n]();
      if (p == nullptr) XThrowException<CXMemoryException>();
      for (unsigned int i = 0; i < m_nCapacity; ++i) p[i] = std::move(m_pData[i]);
      delete[] m_pData;
    }
    m_pData = p;
    m_nCapacity = n;
  }

  void Free() {
    if constexpr (kPlain)
      std::free(m_pData);
    else
      delete[] m_pData;
    m_pData = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
  }

  void CopyFrom(const CMRArray& other) {
    m_bKeep = other.m_bKeep;
    if (other.m_nCapacity > 0) {
      Grow(other.m_nCapacity);
      for (unsigned int i = 0; i < other.m_nCapacity; ++i) m_pData[i] = other.m_pData[i];
    }
    m_nCount = other.m_nCount;
  }

  T* m_pData = nullptr;
  unsigned int m_nCount = 0;
  unsigned int m_nCapacity = 0;
  bool m_bKeep = false;
};
