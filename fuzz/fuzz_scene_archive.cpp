// Reads arbitrary bytes as a native scene record into a new scene, then
// uses the scene the way its readers do: walks every node with its world
// matrix and box, asks for instances and identifiers, and writes a copy,
// which read back must write the same bytes. The first byte chooses whether
// the stream can say how much is left. A malformed input may be refused,
// never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"
#include "fuzz/fuzz_support.h"
#include "tests/3dqorl/scene/scene_archive_support.h"

namespace {

fuzz::Bytes Store(C3DScene& scene) {
  return fuzz::Write(3, [&](CXArchive& ar) { scene.Serialize(ar); });
}

fuzz::Bytes SceneSeed(bool full) {
  C3DScene* scene = C3DScene::Create();
  if (full) {
    C3DObject* triangle = scenetest::Triangle();
    C3DSceneNode* group = scenetest::Add(*scene, nullptr, L"group", new C3DGroup);
    scenetest::Add(*scene, group, L"tri", triangle);
    scenetest::Add(*scene, nullptr, L"instance", C3DScene::CreateObjectInstance(triangle));
    scenetest::Add(*scene, group, L"empty", nullptr);
    static_cast<C3DMatrixKey*>(group->CreateKey(0, kKeyIDMatrix))->SetMatrix(C4x4TMatrix<float>());
    unsigned int id = 300;
    scene->GetMaterials().CreateNewMaterial(id)->SetName(L"wood");
    scene->SetUnit(UNIT_METER);
    scene->SetParserData(true, FCC("3DIF"), scene);
  }
  fuzz::Bytes seed{0};
  const fuzz::Bytes stored = Store(*scene);
  seed.insert(seed.end(), stored.begin(), stored.end());
  unsigned int code;
  scene->GetParserData(code, true);
  DeleteMe(scene);
  return seed;
}

void Use(C3DScene& scene) {
  C3DNodePos pos = scene.GetFirstNode(~0u, C3DScene::iterNoObject, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos)) {
    C4x4TMatrix<float> m;
    node->GetNodeTM(0, m, true);
    C3DTPoint<float> min, max;
    node->GetBoundingBox(0, min, max, 3, 0, ~0u);
    C3DNodeArray instances;
    scene.GetInstancesByID(nullptr, node, instances, true);
    if (scene.GetNodeByID(node->GetNodeID(), false) == nullptr) std::abort();
  }
  C3DInstanceMap map;
  scene.GetInstancesMap(map);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] {
    return std::vector<std::pair<std::string, fuzz::Bytes>>{{"root", SceneSeed(false)}, {"scene", SceneSeed(true)}};
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool unknownLength = (data[0] & 1u) != 0;
  C3DScene* scene = C3DScene::Create();
  // The scene attaches its own context record; the reader's is put back.
  fuzz::Read(data + 1, size - 1, unknownLength, 3, [&](CXArchive& ar) { scene->Serialize(ar); });
  Use(*scene);
  const fuzz::Bytes copy = Store(*scene);
  DeleteMe(scene);
  if (copy.empty()) return 0;
  C3DScene* again = C3DScene::Create();
  if (!fuzz::Read(copy.data(), copy.size(), false, 3, [&](CXArchive& ar) { again->Serialize(ar); })) std::abort();
  if (Store(*again) != copy) std::abort();
  DeleteMe(again);
  return 0;
}
