/*
 * Looks up materials and their map channels by key; the scene owns its materials, so one must not
 * sit under two ids.
 */
#include "3dqorl/geometry/scene_fakes.h"

int C3DMaterial::GetUVWChannelID(const CGeomInfo*, MapType type, bool front) const {
  const auto it = m_maps.find(type);
  if (it == m_maps.end()) return -1;
  return front ? it->second.front : it->second.back;
}

C3DScene::~C3DScene() {
  for (auto& entry : m_materials) delete entry.second;
}

C3DMaterial* C3DScene::GetMaterialByID(unsigned int id) const {
  const auto it = m_materials.find(id);
  return it == m_materials.end() ? nullptr : it->second;
}

void C3DScene::AddMaterial(unsigned int id, C3DMaterial* material) {
  C3DMaterial*& slot = m_materials[id];
  // Adding the same material again must not delete it.
  if (slot != material) delete slot;
  slot = material;
}
