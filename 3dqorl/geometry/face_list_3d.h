// C3DFaceList: the face list of every polygon geometry. Its property records
// ('FCPR') hold the face flags and the material id; it carries two caches
// derived from the faces and rebuilt on demand, the front/back material map
// and the face grid map (whose per-face records live in the 'FGCH' chunk),
// and the whole-list geometry: face flipping with the channels in step and
// the bounding box of the faces' points.
#pragma once

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/geometry/face_list.h"
#include "3dqorl/geometry/matrix.h"
#include "3dqorl/geometry/point_list_3d.h"

class CFBMaterialHashMap;
class C3DFaceGridMap;

class C3DFaceList : public CFaceList {
  XDECLARE_CREATABLE_CLASS(C3DFaceList)
 public:
  // With a model the chunk layout of the model; without one 'FCPR' holds
  // flags and material id.
  explicit C3DFaceList(C3DFaceList* model = nullptr);
  // Null when the allocation fails.
  static C3DFaceList* Create(C3DFaceList* model);

  // A new empty C3DFace view; released with ReleaseFace.
  CFace* CreateFace() const override { return new C3DFace; }
  // The face list's copy, then both caches dropped (none is copied).
  CFaceList& operator=(const CFaceList& source) override;
  C3DFaceList& operator=(const C3DFaceList& source) {
    *this = static_cast<const CFaceList&>(source);
    return *this;
  }
  // False at once without FACELIST_CHANGED; otherwise the material map is
  // dropped and the face list's update answers. The grid map stays.
  bool UpdateList(const CGeomInfo* info) override;
  // Drops both caches, then empties the list.
  virtual void RemoveAll();

  bool GetFace(unsigned int index, C3DFace& face) { return CFaceList::GetFace(index, face); }
  // The material id of a face; 0xFFFFFFFF (-1) when skipped or beyond the
  // faces.
  unsigned int GetFaceMaterial(unsigned int index) const;
  void SetFaceMaterial(unsigned int index, unsigned int material);

  // Reverses the corners of one face and of the same face of every channel
  // face list of info's source channels; nothing for a skipped face or an
  // index out of range (channel faces that are skipped stay).
  void Flip(const CGeomInfo* info, int face);
  // The box of the corner points of the faces not skipped (with mask, those
  // for which "flags share a bit with mask" equals state), through matrix
  // when given. Always valid; false when min equals max on all axes.
  bool GetBoundingBox(const CGeomInfo* info, C3DTBBox<float>& box, unsigned int mask, bool state,
                      C4x4TMatrix<float>* matrix) const;
  bool GetBoundingBox(const CGeomInfo* info, C3DTPoint<float>& min, C3DTPoint<float>& max, unsigned int mask,
                      bool state, C4x4TMatrix<float>* matrix) const;

  CFBMaterialHashMap* GetMaterialMapCache() const { return m_materialMap; }
  C3DFaceGridMap* GetFaceGridMapCache() const { return m_gridMap; }

// The material, grid-map, distance, merging, orientation and triangulation
// members (declared and defined in their own files).
#include "3dqorl/geometry/face_list_3d_members.inc"

  ~C3DFaceList() override;

 protected:
  // Deletes the material map.
  void DropMaterialMap();
  // Gives back the list's grid map reference, forgets it and removes 'FGCH'.
  void DropGridMap();

  // Owned; null until first asked for.
  CFBMaterialHashMap* m_materialMap = nullptr;
  // One reference held; null until first built.
  C3DFaceGridMap* m_gridMap = nullptr;
};
