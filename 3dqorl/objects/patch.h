// C3DPatch: a subdivision patch (kind 4), a geometric object whose point
// list, face list and channels are the control cage of the surface it stands
// for. What is drawn is its final object, the polygon object made by
// refining the cage a number of times (the level, 0 to 8): triangles by
// Loop's scheme, quadrangles by Catmull-Clark's, faces of more corners kept
// as they are, the channels interpolated linearly. The patch keeps the
// refined object until the cage changes.
//
// C3DMeshObjectCreator: the creator whose copies are always plain polygon
// objects, so that copying a patch through it gives its cage as a mesh.
#pragma once

#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/object_creator.h"

class C3DPatch : public C3DGeomObject {
  XDECLARE_CREATABLE_CLASS(C3DPatch)
 public:
  // The deepest level.
  static constexpr int kMaxLevel = 8;
  // The level of a patch that has none of its own: the viewer's preference
  // applies.
  static constexpr int kLevelNotSet = -1;
  // The most faces a refinement produces: a level that would go past it is
  // refined only as deep as the budget allows.
  static constexpr unsigned int kMaxSubdividedFaces = 1u << 22;

  // Level -1, no refined object.
  C3DPatch();
  // The geometric object and the level; the copy starts without refined
  // object.
  C3DPatch(const C3DPatch& source);

  int GetLevel() const { return m_level; }
  // Levels above 8 are stored as 8; the current level changes nothing.
  // Otherwise the refined object is dropped and, unless the value is 0,
  // built again at once (the patch then counts as changed in its channels,
  // its refinement up to date). A cage whose faces name points it does not
  // have is refused with CXInvalidArgException, the patch left with the new
  // level and no refined object.
  void SetLevel(int level);
  // The faces that refining object at level produces: the face count at
  // level 0, else 4^level for every usable triangle and quadrangle; 0
  // without face list. Counts past the range of int answer INT_MAX.
  static int EstimateLevel(const C3DGeomObject* object, unsigned int level);
  // A new polygon object holding a copy of the cage; the caller's.
  C3DObject* GetSourceObject() const;
  // The refined object, or the cage as it stands for levels of 0 or less:
  // with take the caller gets an object of its own (the refined object,
  // which the patch then forgets, or a polygon copy of the cage), without
  // the patch keeps what it answers. A patch without level of its own takes
  // the viewer's preference as its level.
  C3DBaseObject* GetFinalObject(bool take) override;
  bool IsFinalObject() const override { return false; }

  // ---- the protocol
  // A change of points, faces, materials or channels marks the refinement
  // out of date (0x20000), then the geometric object's invalidation.
  void Invalidate(unsigned int flags, bool set) override;
  // With 0x20000 pending and asked for, the refined object is dropped and
  // the level returns to -1 (true); then the geometric object's update.
  bool Update(C3DScene* scene, unsigned int flags) override;
  // Forwarded to the refined object; false without one.
  bool InvalidateChannels(unsigned int types) override;
  // The base move, then the refined object follows.
  void SetScene(C3DScene* scene) override;

  // The viewer's patch level, which the viewer layer installs; a fresh
  // profile's level 1 until then. Null puts the default back.
  using LevelPreference = unsigned int (*)();
  static void SetLevelPreference(LevelPreference preference);
  static unsigned int GetLevelPreference();

 protected:
  // Gives back the refined object.
  ~C3DPatch() override;

  // The geometric copy; a patch destination also takes the level and a copy
  // of the refined object.
  bool InternalCopy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const override;
  // Drops the refined object and returns the level to -1; false when there
  // was none.
  bool ReleasePatch();
  // Builds the refined object for the level already stored: the cage's
  // triangles and quadrangles refined level times each, then joined with
  // its larger faces into one polygon object of the patch's scene. Level 0
  // gives the source object.
  void Subdivide(int level);
  // Subdivide at the stored level, then the patch counts as changed in its
  // channels and its refinement as up to date.
  void Rebuild();
  // One level of Loop's scheme (triangles) or Catmull-Clark's
  // (quadrangles) on object's faces of that corner count; false when object
  // has no such face.
  bool Subdivide3(C3DObject* object);
  bool Subdivide4(C3DObject* object);

  int m_level = kLevelNotSet;
  // The refined polygon object (one reference), or none.
  C3DObject* m_subdivided = nullptr;
};

class C3DMeshObjectCreator : public C3DObjectCreator {
 public:
  explicit C3DMeshObjectCreator(C3DScene* scene = nullptr) : C3DObjectCreator(scene) {}
  ~C3DMeshObjectCreator() override;

  // A new polygon object for any source, to be filled by the copy.
  C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) override;
};
