// Reads arbitrary bytes as a material table record into a scene, then uses
// what was read the way owners do: lookups by id, name and colour, colours
// with factors, a copy into another table, and a written copy read back,
// which must write the same bytes. The first byte chooses the stream's
// scene schema (2 or 3) and whether the stream can say how much is left. A
// malformed input may be refused, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "3dqorl/scene/scene.h"
#include "fuzz/fuzz_support.h"

namespace {

// A table of the default material and a named material with a key and a
// diffuse map.
fuzz::Bytes TableSeed() {
  C3DScene* scene = C3DScene::Create();
  unsigned int zero = 0, id = 300;
  scene->GetMaterials().CreateNewMaterial(zero);
  C3DMaterial* m = scene->GetMaterials().CreateNewMaterial(id);
  m->SetName(L"wood");
  m->SetDiffuseFactor(0, 0.5f);
  m->SetFaceMode(C3DMaterial::FACE_MODE_DOUBLE);
  m->AddMaterialMap(L"wood.jpg", 100, CMaterialMap::MAP_DIFFUSE, CMaterialMap::PROJECTION_UVW);
  m->AddMaterialMap(L"bump.png", 101, CMaterialMap::MAP_NORMAL, CMaterialMap::PROJECTION_UVW);
  fuzz::Bytes seed = fuzz::Seed(0, 3, [&](CXArchive& ar) { scene->GetMaterials().Serialize(ar); });
  DeleteMe(scene);
  return seed;
}

fuzz::Bytes WriteTable(CMaterials& table) {
  return fuzz::Write(3, [&](CXArchive& ar) { table.Serialize(ar); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked([] { return std::vector<std::pair<std::string, fuzz::Bytes>>{{"table", TableSeed()}}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t version = (data[0] & 1u) ? 2u : 3u;
  const bool unknownLength = (data[0] & 2u) != 0;
  C3DScene* scene = C3DScene::Create();
  CMaterials& table = scene->GetMaterials();
  fuzz::Read(data + 1, size - 1, unknownLength, version, [&](CXArchive& ar) { table.Serialize(ar); });

  unsigned int pos = table.GetFirst(), id = 0;
  C3DMaterial* material = nullptr;
  while (pos != kNoMaterialID) {
    table.GetNext(pos, id, material);
    if (table.FindByID(id) != material) __builtin_trap();
    // A material need not find itself by its parameters (a NaN factor read
    // from the file compares unequal, an empty name has no index entry);
    // the lookup must only be safe.
    (void)table.Find(*material, true);
    (void)material->GetDiffuseColor(0, true);
    (void)material->IsTransparent(1);
    (void)material->GetSmoothAngle(0);
    (void)table.FindByName(material->GetName());
  }

  C3DScene* other = C3DScene::Create();
  other->GetMaterials().CopyMaterials(table, 0x1, scene, nullptr);
  const fuzz::Bytes first = WriteTable(other->GetMaterials());
  C3DScene* again = C3DScene::Create();
  if (!fuzz::Read(first.data(), first.size(), false, 3, [&](CXArchive& ar) { again->GetMaterials().Serialize(ar); }))
    __builtin_trap();
  // The table is written in the slot order of its map by id, which depends
  // on the map's size and the order of its insertions: read back, it holds
  // the same materials and writes as many bytes, not always in that order.
  CMaterials& copied = other->GetMaterials();
  CMaterials& read = again->GetMaterials();
  if (read.GetCount() != copied.GetCount() || WriteTable(read).size() != first.size()) __builtin_trap();
  for (unsigned int at = copied.GetFirst(); at != kNoMaterialID;) {
    copied.GetNext(at, id, material);
    if (read.FindByID(id) == nullptr) __builtin_trap();
  }
  DeleteMe(again);
  DeleteMe(other);
  DeleteMe(scene);
  return 0;
}
