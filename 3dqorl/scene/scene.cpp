#include "3dqorl/scene/scene.h"

#include "3dqorl/scene/material.h"

C3DScene::C3DScene() {
  m_guids.SetClassBaseValue(FCC("MATR"), 256);
  m_guids.SetClassBaseValue(FCC("OBJC"), 0x10000);
  m_guids.SetClassBaseValue(FCC("NODE"), 0x1000000);
}

C3DScene::~C3DScene() {
  for (auto& entry : m_materials) delete entry.second;
}

float C3DScene::GetSmoothAngle() const {
  float angle = kDefaultSmoothAngle;
  m_customData.GetFloat(kSmoothAngleKey, angle, kDefaultSmoothAngle);
  return angle;
}

unsigned int C3DScene::GetSmoothMode() const {
  unsigned int mode = kDefaultSmoothMode;
  m_customData.GetUInt(kSmoothModeKey, mode, kDefaultSmoothMode);
  return mode;
}

C3DMaterial* C3DScene::GetMaterialByID(unsigned int id) const {
  const auto it = m_materials.find(id);
  return it == m_materials.end() ? nullptr : it->second;
}

void C3DScene::AddMaterial(unsigned int id, C3DMaterial* material) {
  C3DMaterial*& slot = m_materials[id];
  if (slot != material) delete slot;
  slot = material;
}
