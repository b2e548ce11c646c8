// Reads arbitrary bytes as a serialized property bag and as a raw chunk
// buffer, then walks what was read: every value, every nested bag and the
// text dump. A malformed input may be refused, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xexception.h"

namespace {

// Touches every value of the bag the way callers do.
void Walk(const CCustomData& bag, int depth) {
  unsigned int type = 0;
  for (unsigned int i = 0;; ++i) {
    const unsigned int id = bag.GetIDByIndex(i, type);
    if (id == 0xFFFFFFFFu && type == 0) break;
    CXTString<wchar_t> w;
    CXTString<char> a;
    bag.GetString(id, w);
    bag.GetStringA(id, a);
    CCustomData::CStringArray strings;
    bag.GetStringArray(id, strings);
    long long ll;
    bag.GetLongInt(id, ll);
    CXTime t;
    bag.GetTime(id, t);
    unsigned int count;
    {
      CXSingleLock lock;
      bag.GetArray(id, count, 1, &lock);
    }
    bag.GetChecksum(id);
    CCustomData nested;
    if (depth < 8 && bag.GetCustomData(id, nested)) Walk(nested, depth + 1);
  }
  CCustomData copy(bag);
  copy.IsEqual(bag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    CCustomData bag;
    if (bag.SerializeFromData(data, size)) {
      Walk(bag, 0);
      bag.DumpCustomData(true, 0);
      unsigned long long written = 0;
      CCustomData::Free(bag.SerializeToData(written));
    }
  }
  if (size <= 0xFFFFFFFFu) {
    CCustomData bag;
    void* block = CCustomData::Alloc(static_cast<unsigned int>(size));
    if (block) std::memcpy(block, data, size);
    try {
      bag.Attach(block, static_cast<unsigned int>(size));
      Walk(bag, 0);
      bag.DumpCustomData(false, 0);
    } catch (CXException*) {
    }
    XDeleteThreadException();
  }
  return 0;
}
