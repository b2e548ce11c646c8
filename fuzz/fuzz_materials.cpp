// Reads arbitrary bytes as a material table record into a scene, then uses
// what was read the way owners do: lookups by id, name and colour, colours
// with factors, a copy into another table, and a written copy read back,
// which must write the same bytes. The first byte chooses the stream's
// scene schema (2 or 3). A malformed input may be refused, never read out
// of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "3dqorl/scene/scene.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"

namespace {

struct SceneContext {
  uint32_t schema;
};

bool Read(CMaterials& table, const uint8_t* data, size_t size, const SceneContext& context) {
  bool ok = false;
  CXMemFile file(data, size, false);
  try {
    CXArchive ar(&file, CXArchive::load);
    ar.SetData(const_cast<SceneContext*>(&context));
    try {
      table.Serialize(ar);
      ok = true;
    } catch (CXException*) {
      ar.Abort();
    }
  } catch (CXException*) {
  }
  XDeleteThreadException();
  return ok;
}

std::vector<uint8_t> Write(CMaterials& table) {
  CXMemFile out;
  SceneContext context{3};
  {
    CXArchive ar(&out, CXArchive::store);
    ar.SetData(&context);
    table.Serialize(ar);
    ar.Close();
  }
  const unsigned char* p = out.GetBuffer();
  return p ? std::vector<uint8_t>(p, p + out.GetLength()) : std::vector<uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const SceneContext context{data[0] & 1u ? 2u : 3u};
  C3DScene* scene = C3DScene::Create();
  CMaterials& table = scene->GetMaterials();
  Read(table, data + 1, size - 1, context);

  unsigned int pos = table.GetFirst(), id = 0;
  C3DMaterial* material = nullptr;
  while (pos != kNoMaterialID) {
    table.GetNext(pos, id, material);
    if (table.FindByID(id) != material || table.Find(*material, true) == nullptr) __builtin_trap();
    (void)material->GetDiffuseColor(0, true);
    (void)material->IsTransparent(1);
    (void)material->GetSmoothAngle(0);
    (void)table.FindByName(material->GetName());
  }

  C3DScene* other = C3DScene::Create();
  other->GetMaterials().CopyMaterials(table, 0x1, scene, nullptr);
  const std::vector<uint8_t> first = Write(other->GetMaterials());
  C3DScene* again = C3DScene::Create();
  if (!Read(again->GetMaterials(), first.data(), first.size(), SceneContext{3}) ||
      Write(again->GetMaterials()) != first)
    __builtin_trap();
  DeleteMe(again);
  DeleteMe(other);
  DeleteMe(scene);
  return 0;
}
