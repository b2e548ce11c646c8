/*
 * Allocates, counts and hands over the words behind the bit set. Whole words are worked on at
 * once, and the spare bits of the last word are masked off where a result depends on them, since
 * filling a word sets them too. The word count is derived from the bit count, so the bit count and
 * the buffer must change together.
 */
#include "qorltools/runtime/bit_array.h"

#include <bit>
#include <cstring>
#include <new>

#include "qorltools/runtime/xarray.h"

namespace {

// The valid bits of the last word of count bits (all of them for a full one).
uint32_t LastWordMask(unsigned int count) { return count % 32 == 0 ? 0xFFFFFFFFu : (1u << (count % 32)) - 1; }

}  // namespace

CBitArray::~CBitArray() { delete[] m_pWords; }

void CBitArray::SetSize(unsigned int count, bool value) {
  const unsigned int words = WordsFor(count);
  if (count != m_nCount || m_pWords == nullptr) {
    unsigned int* p = nullptr;
    if (words > 0) {
      // Obtained before the old words are released, so a failed allocation throws with the array
      // unchanged.
      p = new (std::nothrow) unsigned int[words];
      if (p == nullptr) XThrowException<CXMemoryException>();
    }
    delete[] m_pWords;
    m_pWords = p;
    m_nCount = count;
  }
  if (words > 0) std::memset(m_pWords, value ? 0xFF : 0x00, words * sizeof(unsigned int));
}

void CBitArray::EraseByte(unsigned int bit, bool value) {
  if (bit >= m_nCount) return;
  m_pWords[bit / 32] = value ? 0xFFFFFFFFu : 0u;
}

unsigned int CBitArray::GetCount(bool value) const {
  const unsigned int words = GetBufferSize();
  if (words == 0) return 0;
  unsigned int ones = 0;
  for (unsigned int i = 0; i + 1 < words; ++i) ones += unsigned(std::popcount(m_pWords[i]));
  // With 40 bits the second word has 8 valid ones, so the mask is 0xFF.
  ones += unsigned(std::popcount(m_pWords[words - 1] & LastWordMask(m_nCount)));
  return value ? ones : m_nCount - ones;
}

bool CBitArray::IsOneSet(bool value) const {
  const unsigned int words = GetBufferSize();
  if (words == 0) return false;
  // Inverting when looking for zeros turns both searches into one for a nonzero word.
  const uint32_t flip = value ? 0u : 0xFFFFFFFFu;
  for (unsigned int i = 0; i + 1 < words; ++i)
    if ((m_pWords[i] ^ flip) != 0) return true;
  return ((m_pWords[words - 1] ^ flip) & LastWordMask(m_nCount)) != 0;
}

void CBitArray::RemoveAll() {
  delete[] m_pWords;
  m_pWords = nullptr;
  m_nCount = 0;
}

unsigned int* CBitArray::DetachBuffer(unsigned int& words) {
  words = GetBufferSize();
  unsigned int* p = m_pWords;
  m_pWords = nullptr;
  m_nCount = 0;
  return p;
}

bool CBitArray::SetBuffer(unsigned int* buffer, unsigned int count, unsigned int words) {
  // Taking back the array's own buffer must not free it first.
  if (buffer != m_pWords) delete[] m_pWords;
  m_pWords = nullptr;
  m_nCount = 0;
  // A buffer whose size does not match its bit count cannot be used safely.
  if (words != WordsFor(count) || (buffer == nullptr && words > 0)) {
    delete[] buffer;
    return false;
  }
  m_pWords = buffer;
  m_nCount = count;
  return true;
}
