/*
 * Grows, splits, shrinks and streams an offset table held in up to two buffers. SetAt is where a
 * value too wide for 32 bits enters, and it has SplitArray move the tail into 64-bit slots before
 * it stores. SetSize does the growing for SetAtGrow and PreAllocate. While m_p64 is null the split
 * index equals the size, and m_nCapacity changes meaning when that buffer appears or goes, so the
 * methods update buffers, split and capacity together.
 */
#include "qorltools/runtime/offset_array.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "qorltools/runtime/grow_step.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xarray.h"

namespace {

// count zeroed entries (array new); null for 0.
template <class T>
T* NewZeroed(uint64_t count) {
  if (count == 0) return nullptr;
  // The nothrow form yields null on failure, which the next line turns into the library's own
  // exception.
  T* p = new (std::nothrow) T[count]();
  if (p == nullptr) XThrowException<CXMemoryException>();
  return p;
}

// A zeroed part of slots entries holding the first kept entries of old.
template <class T>
T* Regrow(const T* old, uint64_t kept, uint64_t slots) {
  // The old buffer is not freed here; callers delete it once the copy is made.
  T* p = NewZeroed<T>(slots);
  if (kept > 0) std::memcpy(p, old, kept * sizeof(T));
  return p;
}

// Reads count stored entries in pieces that double in size, so that a
// stream claiming more entries than it holds ends at its first short piece
// rather than claiming the memory for all of them at once.
template <class T>
T* ReadEntries(CXArchive& ar, uint32_t count) {
  constexpr uint32_t kFirstPiece = (1u << 20) / sizeof(T);
  std::unique_ptr<T[]> entries;
  uint32_t have = 0;
  while (have < count) {
    // For 600000 entries of 4 bytes the targets are 262144, 524288 and 600000.
    const uint32_t target = uint32_t(std::min<uint64_t>(count, std::max<uint64_t>(kFirstPiece, 2ull * have)));
    entries.reset(Regrow(entries.get(), have, target));
    ar.EnsureRead(entries.get() + have, uint64_t(target - have) * sizeof(T));
    have = target;
  }
  return entries.release();
}

}  // namespace

COffsetArray::~COffsetArray() { ReleaseAll(); }

void COffsetArray::ReleaseAll() {
  delete[] m_p32;
  delete[] m_p64;
  m_p32 = nullptr;
  m_p64 = nullptr;
}

void COffsetArray::RemoveAll() {
  ReleaseAll();
  m_nSize = 0;
  m_nSplit = 0;
  m_nCapacity = 0;
}

void COffsetArray::SetAt(unsigned int index, uint64_t value) {
  if (index >= m_nSize) return;
  // With size and split 10, storing 5000000000 at index 6 lowers the split to 6, and the value
  // lands in m_p64[0]. An index already at or past the split leaves it unchanged, and small values
  // stored there stay 64-bit.
  if (value > 0xFFFFFFFFull) SplitArray(index);
  if (index < m_nSplit)
    m_p32[index] = uint32_t(value);
  else
    m_p64[index - m_nSplit] = value;
}

void COffsetArray::SetAtGrow(unsigned int index, uint64_t value) {
  if (index >= m_nSize) {
    // index + 1 would wrap to 0, and SetSize(0) would empty the array.
    if (index == UINT_MAX) XThrowException<CXInvalidArgException>();
    SetSize(index + 1, -1);
  }
  SetAt(index, value);
}

void COffsetArray::SetSize(unsigned int newSize, int growBy) {
  if (growBy >= 0) m_nGrowBy = growBy;
  if (newSize == 0) {
    RemoveAll();
    return;
  }

  if (m_p32 == nullptr && m_p64 == nullptr) {
    const uint32_t slots = uint32_t(xGrownCapacity(0, std::max(m_nGrowBy, 0), newSize, sizeof(uint32_t)));
    m_p32 = NewZeroed<uint32_t>(slots);
    m_nSplit = newSize;
    m_nCapacity = slots;
  } else if (newSize > GetAllocatedSize()) {
    const uint32_t allocated = GetAllocatedSize();
    uint32_t step = uint32_t(m_nGrowBy);
    // The automatic step is an eighth of the size between 32 and 8199 entries: 100 entries give
    // 12.
    if (m_nGrowBy <= 0) step = m_nSize < 32 ? 4 : m_nSize > 8199 ? 1024 : m_nSize / 8;
    const int64_t grown = xGrownCapacity(allocated, step, newSize, m_p64 != nullptr ? sizeof(uint64_t) : sizeof(uint32_t));
    if (grown > int64_t(UINT_MAX)) XThrowException<CXInvalidArgException>();
    const uint32_t total = uint32_t(grown);
    if (m_p64 != nullptr) {
      // Only the 64-bit part grows.
      uint64_t* p = Regrow(m_p64, m_nSize - m_nSplit, total - m_nSplit);
      delete[] m_p64;
      m_p64 = p;
      m_nCapacity = total - m_nSplit;
    } else {
      uint32_t* p = Regrow(m_p32, m_nSize, total);
      delete[] m_p32;
      m_p32 = p;
      m_nSplit = newSize;
      m_nCapacity = total;
    }
  } else if (m_p64 == nullptr) {
    // The allocated slots suffice, so only the split moves, staying equal to the size.
    m_nSplit = newSize;
  } else if (m_nSplit >= newSize) {
    // Every remaining entry fits the 32-bit part again.
    delete[] m_p64;
    m_p64 = nullptr;
    m_nSplit = newSize;
    m_nCapacity = newSize;
  }
  m_nSize = newSize;
}

unsigned int COffsetArray::SplitArray(unsigned int start) {
  if (start >= m_nSplit) return m_nSplit;
  // The total allocation is unchanged: with 16 slots and start 6, 6 stay 32-bit and 10 become
  // 64-bit.
  const uint32_t slots = GetAllocatedSize() - start;
  uint64_t* p64 = NewZeroed<uint64_t>(slots);
  for (uint32_t i = start; i < m_nSplit; ++i) p64[i - start] = m_p32[i];
  if (m_p64 != nullptr) {
    // Entries that were already 64-bit follow the newly widened ones, which keeps the index order.
    std::memcpy(p64 + (m_nSplit - start), m_p64, uint64_t(m_nSize - m_nSplit) * sizeof(uint64_t));
    delete[] m_p64;
  }
  uint32_t* p32 = start > 0 ? Regrow(m_p32, start, start) : nullptr;
  delete[] m_p32;
  m_p32 = p32;
  m_p64 = p64;
  m_nCapacity = slots;
  m_nSplit = start;
  return start;
}

void COffsetArray::RemoveAt(unsigned int index) {
  if (index >= m_nSize) return;
  if (index < m_nSplit) {
    std::memmove(m_p32 + index, m_p32 + index + 1, uint64_t(m_nSplit - index - 1) * sizeof(uint32_t));
    --m_nSize;
    --m_nSplit;
    if (m_nSplit == 0) {
      delete[] m_p32;
      m_p32 = nullptr;
      // If 64-bit entries remain, m_nCapacity counts their slots and must stay.
      if (m_nSize == 0) m_nCapacity = 0;
    }
    return;
  }
  const uint32_t i = index - m_nSplit;
  std::memmove(m_p64 + i, m_p64 + i + 1, uint64_t(m_nSize - index - 1) * sizeof(uint64_t));
  --m_nSize;
  if (m_nSize == m_nSplit) {
    delete[] m_p64;
    m_p64 = nullptr;
    // Without a 64-bit part the capacity describes the 32-bit one, which holds m_nSplit slots.
    m_nCapacity = m_nSplit;
  }
}

void COffsetArray::FreeExtra() {
  if (m_p64 != nullptr) {
    const uint32_t n = m_nSize - m_nSplit;
    // An exact table stays where it is.
    if (m_nCapacity == n) return;
    uint64_t* p = Regrow(m_p64, n, n);
    delete[] m_p64;
    m_p64 = p;
    m_nCapacity = n;
    return;
  }
  if (m_nCapacity == m_nSize) return;
  uint32_t* p = Regrow(m_p32, m_nSize, m_nSize);
  delete[] m_p32;
  m_p32 = p;
  m_nCapacity = m_nSize;
}

void COffsetArray::PreAllocate(int count, int growBy) {
  RemoveAll();
  if (count <= 0) {
    if (growBy >= 0) m_nGrowBy = growBy;
    return;
  }
  SetSize(unsigned(count), growBy);
  // The buffer from SetSize stays allocated while size and split return to 0, so a later SetSize
  // up to count takes the in-place branch.
  m_nSize = 0;
  m_nSplit = 0;
  m_nCapacity = unsigned(count);
}

void COffsetArray::Serialize(CXArchive& ar) {
  if (ar.IsStoring()) {
    const uint32_t header[3] = {m_nSize, m_nSplit, uint32_t(m_nGrowBy)};
    ar.Write(header, sizeof(header));
    if (m_nSize > 0) {
      if (m_nSplit > 0) ar.Write(m_p32, uint64_t(m_nSplit) * sizeof(uint32_t));
      if (m_nSize > m_nSplit) ar.Write(m_p64, uint64_t(m_nSize - m_nSplit) * sizeof(uint64_t));
    }
    return;
  }

  RemoveAll();
  uint32_t header[3];
  ar.EnsureRead(header, sizeof(header));
  const uint32_t size = header[0];
  const uint32_t split = header[1];
  // A split beyond the size would make size - split wrap to a huge count below.
  if (size > uint32_t(INT_MAX) || split > size) XThrowException<CXArchiveException>(CXArchiveException::badIndex);
  const int32_t growBy = int32_t(header[2]);
  ar.CheckStoredGrowBy(growBy);
  if (size == 0) {
    m_nGrowBy = growBy;
    return;
  }

  // Both parts are held locally until both reads succeed, so a short stream leaves the array empty
  // instead of half filled.
  std::unique_ptr<uint32_t[]> p32(ReadEntries<uint32_t>(ar, split));
  std::unique_ptr<uint64_t[]> p64(ReadEntries<uint64_t>(ar, size - split));
  m_p32 = p32.release();
  m_p64 = p64.release();
  m_nSize = size;
  m_nSplit = split;
  m_nCapacity = m_p64 != nullptr ? size - split : split;
  m_nGrowBy = growBy;
}
