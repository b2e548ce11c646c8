// Reads arbitrary bytes as one multiresolution object: a header block and a
// data block, the data fed in pieces as a download delivers them, with the
// object replayed to several levels between pieces. Input: two bytes of
// header length (little-endian), the header, one byte choosing the piece
// size, then the data. A malformed object may be refused or cut short; it
// never reads or writes out of bounds and replay never meets an index the
// stream's checks let through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qorltools/runtime/xexception.h"
#include "tessarincore/multiresolution/mr_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t headerSize = data[0] | (size_t(data[1]) << 8);
  if (size < 2 + headerSize + 1) return 0;
  const uint8_t* header = data + 2;
  const size_t piece = size_t(data[2 + headerSize]) * 64 + 1;
  const uint8_t* body = header + headerSize + 1;
  const size_t bodySize = size - 2 - headerSize - 1;

  CMRObject object;
  if (!object.SetMRHeader(header, headerSize)) return 0;
  CMatSortHelper helper;
  for (size_t at = 0; at < bodySize; at += piece) {
    const size_t n = bodySize - at < piece ? bodySize - at : piece;
    if (!object.AddMRData(body + at, n)) break;
    try {
      object.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
      object.SetObjectRatio(0.5, 0, MRRATIO_RATIO);
    } catch (CXException* e) {
      // Every index was checked while the atoms were indexed.
      e->Delete();
      std::abort();
    }
  }
  try {
    object.SetObjectRatio(0.0, 0, MRRATIO_RATIO);
    object.SetObjectRatio(1.0, 0, MRRATIO_RATIO);
    object.SortByMaterials(helper);
    object.FreezeObject();
  } catch (CXException* e) {
    e->Delete();
    std::abort();
  }
  return 0;
}
