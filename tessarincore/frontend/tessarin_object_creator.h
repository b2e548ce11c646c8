// C3DTessarinObjectCreator: the engine's factory for scene copies and
// conversions. Handed to a scene conversion it turns every polygon object
// and every patch into a reducible object (C3DExtObject) that the scene
// optimizer can work on; asked for new empty objects it makes reducible
// ones. Its kind says whether the reducible objects get a private copy of
// the points, share the source's points, or whether nothing is converted.
#pragma once

#include "3dqorl/objects/object_creator.h"

enum _TessarinObjectCreatorFlags : unsigned int {
  // Reducible objects with their own copy of the points; new point lists
  // hold extended points.
  TESSARIN_CREATOR_COPY_POINTS = 1,
  // Reducible objects sharing the source object's point list.
  TESSARIN_CREATOR_SHARE_POINTS = 2,
  // Nothing is converted; new polygon objects are plain ones.
  TESSARIN_CREATOR_NO_CONVERSION = 3,
};

class C3DTessarinObjectCreator : public C3DObjectCreator {
 public:
  explicit C3DTessarinObjectCreator(_TessarinObjectCreatorFlags kind);
  C3DTessarinObjectCreator(const C3DTessarinObjectCreator& other) = default;
  C3DTessarinObjectCreator& operator=(const C3DTessarinObjectCreator& other) = default;
  ~C3DTessarinObjectCreator() override;

  _TessarinObjectCreatorFlags GetKind() const { return m_kind; }

  // A new reducible object over object's faces and channels (shared) and its
  // points (copied or shared by the kind); object itself when it is neither
  // a polygon object nor a patch, is reducible already, lacks a point or a
  // face list, or with the kind that converts nothing. The caller puts the
  // answer in place of object and releases object.
  C3DBaseObject* ConvertToType(const C3DSceneNode* node, const C3DBaseObject* object) override;
  // A new polygon object of the kind's class for a polygon object or a
  // patch (so that copies never make patches); the base's answer otherwise.
  C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry) override;
  C3DFaceList* GetNewFaceList() override;
  // Extended points for the copying kind, plain 3D points otherwise.
  C3DPointList* GetNewPointList() override;
  // A plain polygon object for the kind that converts nothing, a reducible
  // one otherwise; both with new empty lists and no channels.
  C3DObject* GetNewPolygonalObject() override;
  // Null: this creator never makes patches.
  C3DPatch* GetNewPatchObject() override;

 private:
  _TessarinObjectCreatorFlags m_kind;
};

class C3DScene;

// Puts in place of every object of the scene what the creator's
// ConvertToType answers; an object shared by several nodes is converted once
// and stays shared. The number of objects replaced.
int TessorConvertScene(C3DScene& scene, C3DObjectCreator& creator);
