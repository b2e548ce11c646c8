// Hands arbitrary bytes to the exchange windows as the payload of a message
// from another process: the first byte chooses the message type (data
// block, scene, node, node list, bitmap, read request, scene reply, save
// request), the rest is the payload. Every message must be answered 1,
// whatever it holds, but a save request, which is answered with whether
// the scene it carried was written; what a handler refuses must be freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/host_exchange.h"
#include "3dqorl/scene/scene_io.h"
#include "3dqorl/scene/scene_node.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr ULONG_PTR kTypes[] = {EXCHANGE_DATA_BLOCK, EXCHANGE_SCENE,        EXCHANGE_NODE,
                                EXCHANGE_NODE_LIST,  EXCHANGE_BITMAP,       EXCHANGE_READ_REQUEST,
                                EXCHANGE_SCENE_REPLY, EXCHANGE_SAVE_REQUEST};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Keeps every other thing it is given, so that both the kept and the
// refused paths run.
class CFuzzClient : public CDynClientWindow {
 public:
  bool keep = false;
  bool ReceiveMessageData(unsigned int, unsigned char* bytes, unsigned long long, CCustomData*) override {
    if (keep) delete[] bytes;
    return keep;
  }
  bool ReceiveScene(C3DScene* scene, CCustomData*) override {
    if (keep) DeleteMe(scene);
    return keep;
  }
  bool ReceiveNode(C3DSceneNode* node, CCustomData*) override {
    if (keep) node->Delete();
    return keep;
  }
  bool ReceiveNodes(C3DNodeArray& nodes, CCustomData*) override {
    if (keep)
      for (int i = 0; i < nodes.GetSize(); ++i) nodes[i]->Delete();
    return keep;
  }
  bool ReceiveScene(const CXTString<wchar_t>&, C3DScene* scene, bool, bool) override { return scene != nullptr; }
};

BOOL Deliver(CDynExchangeWindow& window, ULONG_PTR type, const uint8_t* data, size_t size) {
  COPYDATASTRUCT cds{type, static_cast<DWORD>(size), size ? const_cast<uint8_t*>(data) : nullptr};
  if (auto* client = dynamic_cast<CFuzzClient*>(&window)) return client->OnCopyData(nullptr, &cds);
  return static_cast<CDynServerWindow&>(window).OnCopyData(nullptr, &cds);
}

fuzz::Bytes Seed(uint8_t typeIndex, const std::function<void(CXArchive&)>& fields) {
  return fuzz::Seed(typeIndex, 3, [&](CXArchive& ar) {
    CCustomData bag;
    bag.SetString(kExchangePath, L"/maps/a.ma");
    bag.Serialize(ar);
    fields(ar);
  });
}

fuzz::Bytes SceneSeed(uint8_t typeIndex) {
  C3DScene* scene = C3DScene::Create();
  auto* node = new C3DSceneNode(new C3DGroup);
  node->SetName(L"g");
  scene->AddNode(nullptr, node, true);
  const fuzz::Bytes b = Seed(typeIndex, [&](CXArchive& ar) { scene->Serialize(ar); });
  DeleteMe(scene);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    std::vector<std::pair<std::string, fuzz::Bytes>> seeds;
    seeds.push_back({"block", Seed(0, [](CXArchive& ar) {
                       ar << 7u << 3ull;
                       ar.Write("abc", 3);
                     })});
    seeds.push_back({"scene", SceneSeed(1)});
    seeds.push_back({"nodes", Seed(3, [](CXArchive& ar) {
                       ar << 1u;
                       C3DSceneNode* node = C3DSceneNode::Create();
                       node->SetName(L"n");
                       node->Serialize(ar);
                       node->Delete();
                     })});
    // Bitmap blocks of 1 x 1 pixel at both depths: header, 4 zero bytes,
    // one row padded to 4 bytes.
    for (const unsigned short depth : {32, 24}) {
      seeds.push_back({"bitmap" + std::to_string(depth), Seed(4, [&](CXArchive& ar) {
                         ar << 48u << 40u << 1u << 1u << static_cast<unsigned short>(1) << depth;
                         ar << 0u << 4u;
                         for (int i = 0; i < 5; ++i) ar << 0u;
                         ar << 0xFF102030u;
                       })});
    }
    seeds.push_back({"reply", SceneSeed(6)});
    {
      CCustomData header;
      header.SetString(kExchangePath, L"/maps/a.ma");
      header.SetULongInt(kExchangeRequester, 5);
      unsigned int size = 0;
      const auto* bytes = static_cast<const uint8_t*>(header.GetData(size));
      fuzz::Bytes request{5};
      request.insert(request.end(), bytes, bytes + size);
      seeds.push_back({"read_request", request});
    }
    seeds.push_back({"save", SceneSeed(7)});
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const ULONG_PTR type = kTypes[data[0] % kTypeCount];
  CFuzzClient client;
  client.keep = (data[0] & 0x80) != 0;
  CDynServerWindow server;
  CDynExchangeWindow& window = type == EXCHANGE_SCENE_REPLY ? static_cast<CDynExchangeWindow&>(server) : client;
  const BOOL answer = Deliver(window, type, data + 1, size - 1);
  if (answer != TRUE && !(type == EXCHANGE_SAVE_REQUEST && answer == FALSE)) std::abort();
  return 0;
}
