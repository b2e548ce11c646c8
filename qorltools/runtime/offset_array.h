// COffsetArray: unsigned 64-bit offsets kept in 32-bit storage as long as
// they fit. Entries before the split index lie in a 32-bit part, entries
// from the split index on in a 64-bit part; since offsets grow along the
// array, one large offset moves only the tail to 64-bit storage.
//
// The allocated number of entries is the capacity while there is no 64-bit
// part, and split + capacity once there is one (the 32-bit part then holds
// exactly split slots). New storage is zero-filled.
#pragma once

#include <cstdint>

class CXArchive;

class COffsetArray {
 public:
  COffsetArray() {}
  virtual ~COffsetArray();

  // Two owners must never release one buffer.
  COffsetArray(const COffsetArray&) = delete;
  COffsetArray& operator=(const COffsetArray&) = delete;

  unsigned int GetSize() const { return m_nSize; }
  // 0 when index >= size.
  uint64_t GetAt(unsigned int index) const {
    if (index >= m_nSize) return 0;
    return index < m_nSplit ? uint64_t(m_p32[index]) : m_p64[index - m_nSplit];
  }
  uint64_t operator[](unsigned int index) const { return GetAt(index); }
  // Nothing when index >= size; a value above 32 bits moves the split index
  // down to index first.
  void SetAt(unsigned int index, uint64_t value);
  void SetAtGrow(unsigned int index, uint64_t value);
  // growBy >= 0 becomes the growth step (0: automatic); negative keeps it.
  void SetSize(unsigned int newSize, int growBy = -1);
  void RemoveAt(unsigned int index);
  // Releases both parts; the grow-by value stays.
  void RemoveAll();
  // Shrinks the part that grows to exactly its entries.
  void FreeExtra();
  // An empty array with room for count 32-bit entries.
  void PreAllocate(int count, int growBy = -1);

  // Size, split index and grow-by as raw 32-bit values, then the split
  // 32-bit entries and the size - split 64-bit entries.
  void Serialize(CXArchive& ar);

 protected:
  // Moves entries start .. split-1 into 64-bit storage; the split index.
  unsigned int SplitArray(unsigned int start);
  unsigned int GetAllocatedSize() const { return m_p64 != nullptr ? m_nSplit + m_nCapacity : m_nCapacity; }
  unsigned int GetSizetSize() const { return m_nSize - m_nSplit; }

 private:
  void ReleaseAll();

  int32_t m_nGrowBy = 0;
  uint32_t m_nSize = 0;
  uint32_t m_nSplit = 0;
  uint32_t m_nCapacity = 0;
  uint32_t* m_p32 = nullptr;
  uint64_t* m_p64 = nullptr;
};
