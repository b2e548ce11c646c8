// C3DScene: the scene that objects and nodes belong to. This class holds what
// the object model and the material queries of the geometry reach today: the
// persistent-identifier manager with the identifier classes of materials,
// objects and nodes, the scene's property bag with its smoothing settings,
// and the materials by id.
#pragma once

#include <map>

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/guid_mgr.h"

class C3DMaterial;

class C3DScene : public CInstanciatedObject {
 public:
  // Bag keys of the smoothing settings.
  static constexpr unsigned int kSmoothAngleKey = FCC("SMAN");
  static constexpr unsigned int kSmoothModeKey = FCC("SMMO");
  // The smoothing of a fresh 3D preference profile, used when the bag has
  // none: 31 degrees, mode 2.
  static constexpr float kDefaultSmoothAngle = 0.54105204f;
  static constexpr unsigned int kDefaultSmoothMode = 2;

  // Identifier classes: materials from 256, objects from 0x10000, nodes
  // from 0x1000000.
  C3DScene();
  static C3DScene* Create() { return new C3DScene; }
  ~C3DScene() override;
  C3DScene(const C3DScene&) = delete;
  C3DScene& operator=(const C3DScene&) = delete;

  CGuidMgr& GetGuidMgr() { return m_guids; }
  CCustomData& GetCustomData() { return m_customData; }
  const CCustomData& GetCustomData() const { return m_customData; }

  // 'SMAN' and 'SMMO' of the bag, else the defaults.
  float GetSmoothAngle() const;
  unsigned int GetSmoothMode() const;
  // Store the setting in the bag (keeping it in the preferences is not
  // asked of this scene).
  void SetSmoothAngle(float angle, bool = false) { m_customData.SetFloat(kSmoothAngleKey, angle); }
  void SetSmoothMode(unsigned int mode, bool = false) { m_customData.SetUInt(kSmoothModeKey, mode); }

  // The material with that id, or null.
  C3DMaterial* GetMaterialByID(unsigned int id) const;
  // Takes over material under id (replacing and deleting an earlier one).
  void AddMaterial(unsigned int id, C3DMaterial* material);

 private:
  CGuidMgr m_guids{100};
  CCustomData m_customData;
  std::map<unsigned int, C3DMaterial*> m_materials;
};
