// Rebuilds a multiresolution object from arbitrary bytes as its data block
// over a fixed textured sphere, then replays it to several levels and
// freezes it. Input: one option byte, then either (bit 0 set) the whole
// block, or the log bytes, which the target wraps in a block with a valid
// header and identity orders so that the validation of the log itself is
// what gets explored. A block may be refused; an accepted one never makes
// replay read or write out of bounds, and leaves every corner inside its
// list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "tests/tessarincore/decimation/mr_test_objects.h"
#include "tessarincore/decimation/mr_object_properties.h"

namespace {

constexpr int kLevels = 1;

void Entry(fuzz::Bytes& b, const char* key, const void* data, size_t size) {
  for (int k = 3; k >= 0; --k) b.push_back(uint8_t(key[k]));
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(size) >> (8 * k)));
  for (uint8_t c : {0x4E, 0x49, 0x42, 0x20}) b.push_back(c);
  const auto* p = static_cast<const uint8_t*>(data);
  b.insert(b.end(), p, p + size);
}

// The block around log bytes: a header with the texture mode and coarse
// counts from the option byte, identity orders.
fuzz::Bytes Wrapped(const uint8_t* log, size_t size, uint8_t option, unsigned int faces, unsigned int points) {
  fuzz::Bytes b;
  uint8_t head[24] = {1};
  const uint64_t mode = kDefaultOptimizeMode | OPTIMIZE_UV_KEEP | OPTIMIZE_NORMAL_KEEP;
  std::memcpy(head + 8, &mode, 8);
  const uint32_t minFaces = faces * (option >> 4) / 16, minPoints = points * (option >> 4) / 16;
  std::memcpy(head + 16, &minFaces, 4);
  std::memcpy(head + 20, &minPoints, 4);
  Entry(b, "HEAD", head, sizeof head);
  Entry(b, "TRCK", log, size);
  std::vector<uint32_t> order(points > faces ? points : faces);
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  Entry(b, "PORD", order.data(), 4 * size_t(points));
  Entry(b, "FORD", order.data(), 4 * size_t(faces));
  return b;
}

// Every corner of the object and its channels lies inside its list.
void CheckCorners(const CMultiresolutionObject1& mr) {
  auto inside = [](const CFaceList* faces, int count) {
    for (unsigned int f = 0; faces != nullptr && f < faces->GetSize(); ++f) {
      int n = 0;
      const int* c = faces->GetIndexes(f, n);
      for (int k = 0; k < n; ++k)
        if (c[k] < 0 || c[k] >= count) std::abort();
    }
  };
  inside(mr.GetFaceList(), int(mr.GetPointNbr()));
  const CDependentChannels& channels = *mr.GetChannels();
  for (int i = 0; i < channels.GetSize(); ++i) {
    const CChannel* c = channels.GetChannelByIndex(unsigned(i));
    if (c->GetPointList() != nullptr) inside(c->GetFaceList(), c->GetPointList()->GetSize());
  }
}

fuzz::Bytes SeedBlock() {
  CSceneOptimizer optimizer(SCENEOPTIMIZER_KEEP_SOURCE | SCENEOPTIMIZER_TRACK_CONTRACTIONS);
  mrtest::ExtPtr o = mrtest::ExtObject(dectest::IcosphereMesh(kLevels), true);
  mrtest::ReduceAll(*o, optimizer, kDefaultOptimizeMode | OPTIMIZE_UV_KEEP, true);
  void* data = nullptr;
  uint32_t size = 0;
  fuzz::Bytes b;
  if (o->GetMultiresolutionData(data, size)) {
    b.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    C3DExtObject::FreeMultiresolutionData(data);
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    const fuzz::Bytes block = SeedBlock();
    fuzz::Bytes raw{1};
    raw.insert(raw.end(), block.begin(), block.end());
    // The log of the same block for the wrapped form.
    fuzz::Bytes wrapped{0x40};
    if (block.size() > 48) {
      uint32_t n = 0;
      std::memcpy(&n, block.data() + 40, 4);
      if (48 + size_t(n) <= block.size()) wrapped.insert(wrapped.end(), block.begin() + 48, block.begin() + 48 + n);
    }
    return std::vector<std::pair<std::string, fuzz::Bytes>>{{"block", raw}, {"log", wrapped}};
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t option = data[0];
  const dectest::Mesh mesh = dectest::IcosphereMesh(kLevels);
  mrtest::PlainPtr object = mrtest::PlainObject(mesh, true);
  const fuzz::Bytes block = (option & 1) ? fuzz::Bytes(data + 1, data + size)
                                         : Wrapped(data + 1, size - 1, option, unsigned(mesh.faces.size()),
                                                   unsigned(mesh.points.size()));
  void* copy = C3DExtObject::AllocMultiresolutionData(uint32_t(block.size()));
  if (copy != nullptr) std::memcpy(copy, block.data(), block.size());
  mrtest::MRPtr mr(C3DExtObject::SetMultiresolutionData(object.get(), copy, uint32_t(block.size()), 0));
  if (mr == nullptr) return 0;
  CheckCorners(*mr);
  int faces = 0, points = 0;
  mr->GetMaxSize(faces, points);
  mr->SetObjectRatio(0.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
  CheckCorners(*mr);
  mr->SetObjectRatio(0.5, 0, MRRATIO_RATIO | MRRATIO_POINTS);
  mr->SetObjectRatio(0.0, points / 3, MRRATIO_AT_MOST | MRRATIO_POINTS);
  mr->SetObjectRatio(0.0, faces / 2, MRRATIO_AT_MOST | MRRATIO_FACES);
  mr->SetObjectRatio(1.0, 0, MRRATIO_RATIO | MRRATIO_FACES);
  CheckCorners(*mr);
  mr->SetObjectRatio(0.3, 0, MRRATIO_RATIO | MRRATIO_FACES);
  mr->FreezeObject();
  CheckCorners(*mr);
  XDeleteThreadException();
  return 0;
}
