#include "3dqorl/scene/material.h"

int C3DMaterial::GetUVWChannelID(const CGeomInfo*, MapType type, bool front) const {
  const auto it = m_maps.find(type);
  if (it == m_maps.end()) return -1;
  return front ? it->second.front : it->second.back;
}
