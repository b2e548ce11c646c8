// Reads arbitrary bytes as one of the stored containers under every list of
// the geometry: an element array (of any registered element kind), a set of
// data chunks, a tree of nodes or an offset array, chosen by the first byte
// with the stream's version and kind. Then uses what was read: growth past
// the stored grow-by, copies, a walk, and a written copy read back. A
// malformed input may be refused, never read out of bounds nor answered with
// an allocation the stream cannot back.
#include <cstddef>
#include <cstdint>

#include "3dqorl/geometry/data_chunks.h"
#include "3dqorl/geometry/point_elements.h"
#include "fuzz/fuzz_support.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/offset_array.h"
#include "qorltools/runtime/tree.h"

namespace {

// Bits of the first byte; bits 2 and 3 choose the container.
constexpr uint8_t kUnknownLength = 1;
constexpr uint8_t kVersion2 = 2;
enum Container : uint8_t { kElements = 0, kChunks = 1, kTree = 2, kOffsets = 3 };

void Use(CElementArray& array) {
  std::unique_ptr<CElementArray> copy(array.Duplicate(true));
  copy->SetSize(copy->GetSize() + 5);
  copy->GetChecksum();
  array.GetChecksum();
}

void UseChunks(CDataChunk& chunks) {
  chunks.ExpandDataSize(3);
  for (unsigned int position = chunks.GetFirstChunk(), id = 0; position != kHashEndPosition;) {
    chunks.GetNextChunk(position, id);
    chunks.GetData(id, 0);
  }
  CDataChunk copy;
  copy.InitDataChunks(chunks, chunks.GetDataSize());
}

void UseTree(CTree& tree) {
  int nodes = 0;
  for (CTreeNode* node = tree.GetFirstNode(nullptr); node != nullptr && nodes < 100000;
       node = tree.GetNextNode(node, nullptr), ++nodes)
    CTree::GetDepth(node);
  tree.GetChildNbr(nullptr, false);
}

void UseOffsets(COffsetArray& offsets) {
  for (unsigned int i = 0; i < offsets.GetSize(); ++i) offsets.GetAt(i);
  offsets.SetAtGrow(offsets.GetSize() + 1, 0x100000000ull);
  offsets.SetSize(offsets.GetSize() + 2);
}

// Reads the container that options names, uses it and writes it back.
bool ReadOne(uint8_t options, const uint8_t* data, size_t size, bool unknownLength, bool use) {
  const uint32_t version = (options & kVersion2) ? 2 : 3;
  const auto roundTrip = [&](auto& object, auto&& useIt) {
    if (!fuzz::Read(data, size, unknownLength, version, [&](CXArchive& ar) { object.Serialize(ar); })) return false;
    if (!use) return true;
    useIt(object);
    const fuzz::Bytes again = fuzz::Write(version, [&](CXArchive& ar) { object.Serialize(ar); });
    return ReadOne(options, again.data(), again.size(), false, false);
  };
  switch (Container((options >> 2) & 3)) {
    case kElements: {
      CElementArray array(new C3DVectorMethods);
      return roundTrip(array, Use);
    }
    case kChunks: {
      CDataChunk chunks;
      return roundTrip(chunks, UseChunks);
    }
    case kTree: {
      CTree tree;
      return roundTrip(tree, UseTree);
    }
    default: {
      COffsetArray offsets;
      return roundTrip(offsets, UseOffsets);
    }
  }
}

fuzz::Bytes Seed(uint8_t options, const std::function<void(CXArchive&)>& write) {
  return fuzz::Seed(options, (options & kVersion2) ? 2 : 3, write);
}

std::vector<std::pair<std::string, fuzz::Bytes>> Seeds() {
  std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
  {
    CElementArray array(new COriginalIndexMethods);
    for (unsigned int i = 0; i < 10; ++i) array.Add(&i);
    seeds.push_back({"elements", Seed(kElements << 2, [&](CXArchive& ar) { array.Serialize(ar); })});
    array.SetGrowFactor(-2);
    seeds.push_back({"elements_doubling", Seed(kElements << 2 | kUnknownLength, [&](CXArchive& ar) { array.Serialize(ar); })});
  }
  {
    CDataChunk chunks;
    chunks.AddDataChunk(FCC("ORIG"), new COriginalIndexMethods, 1);
    chunks.AddDataChunk(FCC("2DPT"), new C2DPointMethods, 0);
    chunks.SetDataSize(6, false, 16);
    seeds.push_back({"chunks", Seed(kChunks << 2, [&](CXArchive& ar) { chunks.Serialize(ar); })});
    seeds.push_back({"chunks_v2", Seed(kChunks << 2 | kVersion2, [&](CXArchive& ar) { chunks.Serialize(ar); })});
  }
  {
    CTree tree;
    tree.SetRoot(new CTreeNode);
    CTreeNode* a = new CTreeNode;
    tree.AddChild(nullptr, a, true);
    tree.AddChild(a, new CTreeNode, true);
    tree.AddChild(nullptr, new CTreeNode, true);
    seeds.push_back({"tree", Seed(kTree << 2, [&](CXArchive& ar) { tree.Serialize(ar); })});
  }
  {
    COffsetArray offsets;
    offsets.SetSize(4, 8);
    offsets.SetAt(1, 70);
    offsets.SetAt(3, 0x100000010ull);
    seeds.push_back({"offsets", Seed(kOffsets << 2, [&](CXArchive& ar) { offsets.Serialize(ar); })});
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ReadOne(data[0], data + 1, size - 1, data[0] & kUnknownLength, true);
  return 0;
}
