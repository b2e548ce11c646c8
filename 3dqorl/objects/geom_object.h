// C3DGeomObject: the object that carries geometry, one point list, one face
// list and one channel set, each held by one reference; and the two
// geometric kinds built directly on it, the polygon object C3DObject and the
// curve C3DCurve.
#pragma once

#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/base_object.h"
#include "3dqorl/objects/dependent_channels.h"

class C3DGeomObject : public C3DBaseObject {
  XDECLARE_CREATABLE_CLASS(C3DGeomObject)
 public:
  C3DGeomObject();
  // Takes over the caller's references to the lists; a null channel set is
  // replaced by a new empty one.
  C3DGeomObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels);

  // After the base record: version 1 (read only from scene archives above
  // version 2), the face list with its class tag, the point list with its
  // class tag, the channel set, then smoothing angle, face mode, smoothing
  // mode, the global texture-coordinate and vertex-colour channel ids and
  // the vertex-colour factor. A stored face list whose corners index no
  // stored point is refused.
  void Serialize(CXArchive& ar) override;

  C3DFaceList* GetFaceList() const { return m_faces; }
  C3DPointList* GetPointList() const { return m_points; }
  CDependentChannels* GetChannels() const { return m_channels; }
  unsigned int GetFaceNbr() const { return m_faces != nullptr ? m_faces->GetSize() : 0; }
  unsigned int GetPointNbr() const { return m_points != nullptr ? unsigned(m_points->GetSize()) : 0; }

  // Store a new list (taking over the caller's reference) and invalidate
  // with faces (2), points (1) or the changed marker (2048); the list held
  // before is given back when release is true. The list already held
  // changes nothing.
  virtual void SetFaceList(C3DFaceList* faces, bool release);
  virtual void SetPointList(C3DPointList* points, bool release);
  virtual void SetChannels(CDependentChannels* channels, bool release);

  unsigned int AddChannel(CChannel* channel, unsigned int id);
  CChannel* GetChannelByID(unsigned int id, unsigned int type) const { return m_channels->GetChannelByID(id, type); }
  CChannel* GetChannelByIndex(unsigned int index, unsigned int mask, bool skipInvalid) const {
    return m_channels->GetChannelByIndex(index, mask, skipInvalid);
  }

 protected:
  // Gives back the three lists.
  ~C3DGeomObject() override;

  // The initial state: no lists, no scene, default settings, and channels
  // or a new empty set.
  void InitObject(CDependentChannels* channels);

  // Boxes of the point list and of the points the faces use, in object
  // coordinates.
  C3DTBBox<float> m_pointBox;
  C3DTBBox<float> m_faceBox;
  // -1: the scene's angle applies.
  float m_smoothAngle = -1.0f;
  // 0: the scene's mode applies.
  unsigned int m_smoothMode = 0;
  // 0 default, 1 single-sided, 2 double-sided.
  unsigned int m_faceMode = 0;
  C3DFaceList* m_faces = nullptr;
  C3DPointList* m_points = nullptr;
  CDependentChannels* m_channels = nullptr;
  unsigned int m_globalUVWChannel = kNoChannelID;
  unsigned int m_globalVCChannel = kNoChannelID;
  float m_vcFactor = 1.0f;
};

// The polygon object.
class C3DObject : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DObject)
 public:
  C3DObject();
  C3DObject(C3DPointList* points, C3DFaceList* faces, CDependentChannels* channels);

  // Gives the object new lists: faceCount faces with room for corners
  // corners each and pointCount points; with uvw and uvwCount both non-zero
  // also a texture-coordinate channel of uvwCount values whose faces match
  // the object's, added under the id channel (or the next free one).
  bool Init(int pointCount, int faceCount, int corners, int uvw, int uvwCount, unsigned int channel);

 protected:
  ~C3DObject() override {}
};

// A curve: its points in order, a material and the curve information word
// (low byte the curve type, bits 8 to 15 the curve flags).
class C3DCurve : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DCurve)
 public:
  C3DCurve();

  // The geometric record, then version 1 (read only from scene archives
  // above version 2) and the material id.
  void Serialize(CXArchive& ar) override;

  unsigned int GetMaterialID() const { return m_materialId; }
  void SetMaterialID(unsigned int id) { m_materialId = id; }
  void SetCurveInfo(unsigned int info) { m_curveInfo = info; }
  unsigned int GetCurveType() const { return m_curveInfo & 0xFFu; }
  unsigned int GetCurveFlags() const { return m_curveInfo & 0xFF00u; }

 protected:
  ~C3DCurve() override {}

  unsigned int m_materialId = 0;
  unsigned int m_curveInfo = 0;
};
