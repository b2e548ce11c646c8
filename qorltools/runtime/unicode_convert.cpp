#include "qorltools/runtime/unicode_convert.h"

#include <cstdint>

#include "qorltools/runtime/xstring.h"

namespace {

// Units converted per block: a block ends before a high surrogate so that a
// pair is never split between two blocks.
constexpr unsigned long long kBlockUnits = 1ull << 20;

// The length of the UTF-8 form that lead starts (0 for a byte that cannot
// start one).
int Utf8FormLength(unsigned lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when every form is complete, with the number of bytes before the
// terminator.
bool CheckUtf8(const unsigned char* s, unsigned long long& bytes) {
  unsigned long long i = 0;
  while (s[i] != 0) {
    const int length = Utf8FormLength(s[i]);
    if (length == 0) return false;
    for (int k = 1; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;  // also stops at the terminator
    i += (unsigned long long)length;
  }
  bytes = i;
  return true;
}

}  // namespace

unsigned long long xUTF16ToUTF32(const unsigned short* units, unsigned long long count, unsigned int* out) {
  if (units == nullptr || out == nullptr || count == 0) return 0;
  // A high surrogate as the last unit waits for its partner.
  if (xIsHighSurrogate(units[count - 1])) --count;
  unsigned long long written = 0;
  unsigned long long done = 0;
  while (done < count) {
    unsigned long long n = count - done < kBlockUnits ? count - done : kBlockUnits;
    if (done + n < count && xIsHighSurrogate(units[done + n - 1])) --n;
    const CXTString<wchar_t> block = xFromUtf16(reinterpret_cast<const uint16_t*>(units + done), int64_t(n));
    const wchar_t* p = block;
    for (int i = 0; i < block.GetLength(); ++i) out[written++] = (unsigned int)p[i];
    done += n;
  }
  return written;
}

unsigned long long xUTF8ToUTF16(const unsigned char* utf8, unsigned short* out) {
  if (utf8 == nullptr) return 0;
  unsigned long long bytes = 0;
  if (!CheckUtf8(utf8, bytes)) return 0;
  if (out == nullptr) return bytes;
  CXTString<wchar_t> wide;
  if (!xConvertToWide(reinterpret_cast<const char*>(utf8), int64_t(bytes), xEncodingUtf8, wide)) return 0;
  const int64_t units = xToUtf16(wide, wide.GetLength(), reinterpret_cast<uint16_t*>(out));
  out[units] = 0;
  return (unsigned long long)units + 1;
}
