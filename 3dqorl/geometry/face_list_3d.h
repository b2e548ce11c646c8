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

class CBitArray;
class CFBMaterialHashMap;
class C3DFaceGridMap;
class C3DFaceTree;

class C3DFaceList : public CFaceList {
  XDECLARE_CREATABLE_CLASS(C3DFaceList)
 public:
  // With a model the chunk layout of the model; without one 'FCPR' holds
  // flags and material id.
  explicit C3DFaceList(C3DFaceList* model = nullptr);
  // Null when the allocation fails.
  static C3DFaceList* Create(C3DFaceList* model);
  ~C3DFaceList() override;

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

  // ---- closest-face search and point-to-face distances (face_grid_map.cpp,
  // face_distance.cpp; types in face_grid_map.h)
  // The grid map built with flags; the caller holds one reference and gives
  // it back with DeleteFaceGridMap. A map built with the same flags is
  // shared; one built with other flags is let go. Null when the list has no
  // faces or a face of more than three corners, or info has no source
  // point list.
  C3DFaceGridMap* GetFaceGridMap(CGeomInfo* info, unsigned int flags);
  // The current grid map or null; with addRef a reference is added for the
  // caller when there is one.
  C3DFaceGridMap* GetFaceGridMap(bool addRef);
  // The current map's flags, 0 without one.
  unsigned int GetFaceGridMapFlags() const;
  // Gives back one reference. When that destroyed the map, or there was
  // none, 'FGCH' is removed and the list forgets the map.
  void DeleteFaceGridMap();
  // Gives back one reference of grid, a map this list may no longer point
  // to (one built with other flags was replaced); the current map (or
  // null) as DeleteFaceGridMap().
  void DeleteFaceGridMap(C3DFaceGridMap* grid);
  // The face nearest to point, or 0xFFFFFFFF; distance receives the best
  // distance found (+infinity when none). Faces at maxDistance or beyond
  // are not returned. Queries on one grid may run from several threads.
  unsigned int GetClosestFace(CGeomInfo* info, C3DFaceGridMap* grid, const C3DTPoint<double>& point, double& distance,
                              double maxDistance);
  // The grid's bounding-volume tree over this list's cache records, made
  // when the grid has none yet; null without records. Not to be called
  // while queries run on the grid.
  const C3DFaceTree* PrepareFaceTree(C3DFaceGridMap* grid);
  // As GetClosestFace, through the grid's tree (PrepareFaceTree): the same
  // closest distance, without measuring every face of a crowded cell;
  // distance holds +infinity when no face is nearer than maxDistance, and
  // the face returned among several at the same distance may differ. A
  // hint is tried first (see C3DFaceTree::FindClosestFace).
  unsigned int GetClosestFaceInTree(CGeomInfo* info, C3DFaceGridMap* grid, const C3DTPoint<double>& point,
                                    double& distance, double maxDistance, unsigned int hint = 0xFFFFFFFFu);

  // Distance from point to a triangle or quadrangle of the list; +infinity
  // for other faces and indices beyond the faces. Face flags are not read.
  double GetDistanceToFace(CGeomInfo* info, unsigned int face, const C3DTPoint<float>& point);
  // Distance from point to the plane of the face's first three corners,
  // signed unless absolute; +infinity for faces of fewer than three
  // corners, indices beyond the faces and degenerate corners.
  double GetDistanceToFacePlane(CGeomInfo* info, unsigned int face, const C3DTPoint<float>& point, bool absolute);

  // ---- whole-list triangulation and sorting (face_list_triangulate.cpp; modes
  // and sort flags in face_list_triangulate.h)
  // Triangulates the selected faces of more than three corners into the
  // destination face list and channels of info (points and channel values
  // shared); the number of destination faces. A face is selected when
  // "its flags hold every bit of properties" equals state.
  int Triangulate(CGeomInfo* info, unsigned int channelTypes, _FACE_PROPERTIES properties, bool state);
  // The order of the face sides by material (flags: see face_list_triangulate.h),
  // count entries made with new[] (the caller deletes them), or null.
  int* Sort(unsigned int flags, unsigned int& count, bool& changed);
  // Reorders the faces and the channel faces of info's source channels by
  // that order; whether the order changed.
  bool Sort(const CGeomInfo* info, unsigned int flags);

  // ---- front and back materials (face_materials.cpp; the material map in
  // face_materials.h)
  // True when the list has a 'BKMT' chunk.
  bool HasBackFaceMaterials() const;
  // The face's 'BKMT' value (-1 without the chunk or beyond it); with
  // orFront a -1 gives the front material instead.
  unsigned int GetBackFaceMaterial(unsigned int face, bool orFront) const;
  // Stores the back material of face, creating 'BKMT' (all -1) when
  // missing; a face beyond the chunk is ignored. The material map is not
  // updated.
  void SetBackFaceMaterial(unsigned int face, unsigned int material);
  // Removes 'BKMT'; whether there was one. Under list flag 0x200000 the
  // material map is deleted with it.
  bool RemoveBackFaceMaterials();
  void DeleteFBMaterialsHashMap();
  // The material map (owned by the list), built when missing after the
  // list's update.
  const CFBMaterialHashMap* GetFBMaterialsHashMap(const CGeomInfo* info);
  // Face counts per material into counts (emptied first with reset), the
  // back sides added with withBack; 0xFFFFFFFF never reported. The number
  // of keys in counts.
  unsigned int GetMaterialsHashMap(const CGeomInfo* info,
                                   CHashMap<unsigned int, unsigned int, unsigned int, CHashMethods<unsigned int>>& counts,
                                   bool withBack, bool reset);
  // Rewrites material from as to on every face, front and back, keeping the
  // material map in step; false when from equals to or nothing changed.
  bool ReplaceMaterial(unsigned int from, unsigned int to);
  // True when some (front, back) pair maps texture coordinates of type from
  // a different channel on the back than on the front.
  bool HasDifferentFrontAndBackUVChannel(const CGeomInfo* info, int type) const;
  // True when every face's back repeats its front (raw 'BKMT' values), and
  // with info the same texture channels; with remove the back materials are
  // then dropped.
  bool CompareBackAndFrontMaterials(bool remove, bool unused, CGeomInfo* info);

  // ---- merging coplanar faces (the channels' pairs and seam tests come
  // from the object model's hooks)
  // Replaces every edge-connected group of faces of this list that lie in
  // one plane (face normals at most angle radians apart), share one
  // material and have no texture-coordinate, vertex-colour or
  // explicit-normal seam on their inner edges by one polygon along the
  // group's outline. Reads the source points and channels of info and
  // writes the destination face list and the face lists of the destination
  // channels; the points stay those of the source. Returns the destination
  // face count after cleaning, or -1 when the progress callback cancelled
  // (the destination face list and every destination channel face list are
  // then empty). An info that lacks a part the operation needs, or whose
  // lists do not fit together, raises CXInvalidArgException before anything
  // changes.
  int MergeCoplanarFaces(const CGeomInfo* info, double angle);

  // ---- normal unification (face_orientation.cpp; the tagger in
  // face_orientation.h)
  // Gives every part of faces connected through shared points one
  // orientation, turned so that the part faces outward. Only the faces of
  // this list are flipped; flipped is resized to the face count and gets
  // the bit of every face whose orientation changed, so that the caller
  // flips the same faces of its channel face lists. False, with nothing
  // changed and every bit clear, when info is null, its source face list is
  // not this list, it has no source points, or a corner indexes no point.
  bool UnifyNormals(CGeomInfo* info, CBitArray& flipped);

 protected:
  // Writes the destination faces of Triangulate (mode: 0 none split, 1
  // some, 2 all).
  int DoTriangulation(const CGeomInfo* info, unsigned int total, int mode, _FACE_PROPERTIES properties, bool state);
  // Builds or refills the material map from the faces.
  void CreateFBMaterialsHashMap();
  // Deletes the material map.
  void DropMaterialMap();
  // Gives back the list's grid map reference, forgets it and removes 'FGCH'.
  void DropGridMap();

  // Owned; null until first asked for.
  CFBMaterialHashMap* m_materialMap = nullptr;
  // One reference held; null until first built.
  C3DFaceGridMap* m_gridMap = nullptr;
};
