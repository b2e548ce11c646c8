// Reads arbitrary bytes as a stored 3D face list (the first byte chooses the
// stream's version and kind), binds it to a point count as owners do, then
// edits it: every face's corners, flag counts, normals flipped, faces grown
// and shrunk, a copy, checksums and a written copy read back. A malformed
// input may be refused, never read or written out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "3dqorl/geometry/face_list_3d.h"
#include "fuzz/fuzz_support.h"

namespace {

// Bits of the first byte; the second byte is the point count corners must
// stay below.
constexpr uint8_t kUnknownLength = 1;
constexpr uint8_t kVersion2 = 2;

fuzz::Bytes Seed(uint8_t options, uint8_t points, int faces, bool chunks) {
  C3DFaceList list;
  list.SetSize(faces);
  for (int f = 0; f < faces; ++f) {
    const int corners = 3 + f % 3;
    int* p = list.SetFaceSize(unsigned(f), corners);
    for (int c = 0; c < corners; ++c) p[c] = (f + c) % points;
    list.SetFaceFlags(unsigned(f), unsigned(f) & 0x7u, true);
  }
  if (chunks) list.SaveFacesIndex(FCC("ORIF"));
  fuzz::Bytes b = fuzz::Seed(options, (options & kVersion2) ? 2 : 3, [&](CXArchive& ar) { list.Serialize(ar); });
  b.insert(b.begin() + 1, points);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    return std::vector<std::pair<std::string, fuzz::Bytes>>{
        {"empty", Seed(0, 3, 0, false)},
        {"one_triangle", Seed(0, 3, 1, false)},
        {"mixed", Seed(0, 9, 12, false)},
        {"index_chunk", Seed(0, 9, 7, true)},
        {"v2_unknown", Seed(kVersion2 | kUnknownLength, 5, 4, true)},
    };
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const unsigned int points = data[1];
  const uint32_t version = (options & kVersion2) ? 2 : 3;
  C3DFaceList list;
  if (!fuzz::Read(data + 2, size - 2, options & kUnknownLength, version, [&](CXArchive& ar) {
        list.Serialize(ar);
        list.RequireIndexes(points);
      }))
    return 0;
  for (unsigned int f = 0; f < list.GetSize(); ++f) {
    int n = 0;
    const int* corners = list.GetIndexes(f, n);
    for (int c = 0; corners != nullptr && c < n; ++c)
      if (unsigned(corners[c]) >= points) __builtin_trap();  // RequireIndexes let one through
    list.GetFaceFlags(f);
    list.GetOriginalIndex(f, FCC("ORIF"));
  }
  list.GetNumberOfFaces(0x1u, true);
  list.IsTriangular(_FACE_PROPERTIES(0), false);
  list.FlipNormals(_FACE_PROPERTIES(0), false);
  list.GetChecksum(0xFFFFFFFFu);
  if (list.GetSize() > 0) {
    // Growing a face moves its record to the end of the buffer.
    if (int* p = list.SetFaceSize(0, list.GetFaceSize(0) + 2)) std::fill(p, p + list.GetFaceSize(0), 0);
    list.SetFaceSize(list.GetSize() - 1, 3);
  }
  C3DFaceList copy;
  copy = list;
  copy.GetChecksum(0xFFFFFFFFu);
  const fuzz::Bytes again = fuzz::Write(version, [&](CXArchive& ar) { list.Serialize(ar); });
  C3DFaceList back;
  fuzz::Read(again.data(), again.size(), false, version, [&](CXArchive& ar) { back.Serialize(ar); });
  return 0;
}
