// Reads arbitrary bytes as a stored point list (3D, 2D or vector list,
// chosen by the first byte with the stream's version and kind), then uses
// what was read the way owners do: checksums, flag counts, the bounding box,
// a copy, growth and a written copy read back. A malformed input may be
// refused, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "3dqorl/geometry/point_list.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/geometry/vector_list.h"
#include "fuzz/fuzz_support.h"

namespace {

// Bits of the first byte.
constexpr uint8_t kUnknownLength = 1;
constexpr uint8_t kVersion2 = 2;

std::unique_ptr<CPointList> MakeList(uint8_t options) {
  switch ((options >> 2) % 3) {
    case 0: return std::make_unique<C3DPointList>();
    case 1: return std::make_unique<C2DPointList>();
    default: return std::make_unique<C3DVectorList>();
  }
}

fuzz::Bytes Seed(uint8_t options, int points, bool chunks) {
  std::unique_ptr<CPointList> list = MakeList(options);
  list->SetSize(points);
  if (chunks) {
    list->SavePointsIndex();
    list->SetPointsFlags(0x3, true);
  }
  return fuzz::Seed(options, (options & kVersion2) ? 2 : 3, [&](CXArchive& ar) { list->Serialize(ar); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
    for (uint8_t kind = 0; kind < 3; ++kind) {
      const uint8_t options = uint8_t(kind << 2);
      const std::string name = "kind" + std::to_string(kind);
      seeds.push_back({name + "_empty", Seed(options, 0, false)});
      seeds.push_back({name + "_three", Seed(options, 3, false)});
      seeds.push_back({name + "_chunks", Seed(options, 40, true)});
      seeds.push_back({name + "_v2_unknown", Seed(options | kVersion2 | kUnknownLength, 5, true)});
    }
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  const uint32_t version = (options & kVersion2) ? 2 : 3;
  std::unique_ptr<CPointList> list = MakeList(options);
  if (!fuzz::Read(data + 1, size - 1, options & kUnknownLength, version,
                  [&](CXArchive& ar) { list->Serialize(ar); }))
    return 0;
  list->GetChecksum(0xFFFFFFFFu);
  list->GetFlagsChecksum();
  list->GetNumberOfPoints(0x1u, true);
  for (int i = 0; i < list->GetSize(); ++i) list->GetOriginalIndex(unsigned(i));
  if (auto* points = dynamic_cast<C3DPointList*>(list.get())) {
    C3DTBBox<float> box;
    points->GetBoundingBox(box, 0, false, nullptr);
  }
  std::unique_ptr<CPointList> copy = MakeList(options);
  *copy = *list;
  copy->SetSize(copy->GetSize() + 3, true);
  const fuzz::Bytes again = fuzz::Write(version, [&](CXArchive& ar) { list->Serialize(ar); });
  std::unique_ptr<CPointList> back = MakeList(options);
  fuzz::Read(again.data(), again.size(), false, version, [&](CXArchive& ar) { back->Serialize(ar); });
  return 0;
}
