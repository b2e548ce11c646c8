// CBitArray: a fixed-size set of flags packed 32 to a word, least
// significant bit first. Bits of the last word beyond the count are spare
// bits. The word buffer can be handed out and adopted again, so that a
// caller can store the words elsewhere.
#pragma once

#include <cstdint>

class CBitArray {
 public:
  CBitArray() {}
  virtual ~CBitArray();

  // Two owners must never release one buffer.
  CBitArray(const CBitArray&) = delete;
  CBitArray& operator=(const CBitArray&) = delete;

  // Sets every bit, spare bits included, to value; the old content is not
  // kept. The same count refills the words in place.
  void SetSize(unsigned int count, bool value);
  unsigned int GetSize() const { return m_nCount; }
  // False when bit >= count.
  bool GetAt(unsigned int bit) const {
    if (bit >= m_nCount) return false;
    unsigned int mask;
    return (m_pWords[GetIndex(bit, mask)] & mask) != 0;
  }
  bool operator[](unsigned int bit) const { return GetAt(bit); }
  // Nothing when bit >= count.
  void SetAt(unsigned int bit, bool value) {
    if (bit >= m_nCount) return;
    unsigned int mask;
    const unsigned int word = GetIndex(bit, mask);
    if (value)
      m_pWords[word] |= mask;
    else
      m_pWords[word] &= ~mask;
  }
  // Sets the whole word that holds bit to all ones or all zeros.
  void EraseByte(unsigned int bit, bool value);
  // Bits among the first count that equal value.
  unsigned int GetCount(bool value) const;
  // True when one of the count bits equals value.
  bool IsOneSet(bool value) const;
  void RemoveAll();

  // The words and their number; the array keeps them.
  unsigned int* GetBuffer(unsigned int& words) {
    words = GetBufferSize();
    return m_pWords;
  }
  // The words, which the caller now owns (free them with delete[]); the
  // array is left empty.
  unsigned int* DetachBuffer(unsigned int& words);
  // Adopts buffer (allocated with new[]) holding count bits. False when
  // words is not the word count of count bits: the buffer is then released
  // and the array left empty.
  bool SetBuffer(unsigned int* buffer, unsigned int count, unsigned int words);

 protected:
  static unsigned int GetIndex(unsigned int bit, unsigned int& mask) {
    mask = 1u << (bit % 32);
    return bit / 32;
  }
  static unsigned int WordsFor(unsigned int count) { return count / 32 + (count % 32 != 0 ? 1 : 0); }
  unsigned int GetBufferSize() const { return WordsFor(m_nCount); }

 private:
  uint32_t m_nCount = 0;
  unsigned int* m_pWords = nullptr;
};
