// C3DObjectCreator: the factory through which object copies, scene copies
// and scene conversions make new objects and point and face lists. It is
// bound to the destination scene and carries the map that keeps shared
// objects shared across a scene copy. The default creator makes the plain
// classes of the object tree; derived creators replace any of its virtual
// operations, and the copy code always calls them through the table.
#pragma once

#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/hash_map.h"

class C3DScene;
class C3DSceneNode;
class C3DBaseObject;
class C3DObject;
class C3DCurve;
class C3DPatch;
class C3DGroup;
class C3DDummy;
class C3DCamera;
class C3DLight;
class C3DFaceList;
class C3DPointList;

class C3DObjectCreator {
 public:
  explicit C3DObjectCreator(C3DScene* scene = nullptr);
  C3DObjectCreator(const C3DObjectCreator& other) = default;
  C3DObjectCreator& operator=(const C3DObjectCreator& other) = default;
  virtual ~C3DObjectCreator();

  C3DScene* GetScene() const { return m_scene; }
  void SetScene(C3DScene* scene) { m_scene = scene; }
  CCustomData& GetCustomData() { return m_customData; }
  // Source-scene object id to the id of its copy.
  CHashMap<unsigned long long, unsigned long long, unsigned long long>& GetObjectIDMap() { return m_objectIds; }

  // The object a conversion puts in place of object; the default keeps it.
  virtual C3DBaseObject* ConvertToType(const C3DSceneNode* node, const C3DBaseObject* object);
  // An empty object of object's kind (a point of interest is made directly
  // as a camera of that kind); null for any other kind. copyGeometry is set
  // true; a creator that returns an object it filled sets it false.
  virtual C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* object, bool& copyGeometry);
  virtual bool CanProcess(const C3DSceneNode* node, const C3DBaseObject* object);
  // A copy of object made ahead (outside any scene), which a node copy then
  // takes in place of copying object itself, or null; the default has none.
  // The copy is the caller's from then on.
  virtual C3DBaseObject* TakeReadyCopy(const C3DBaseObject* object);
  virtual C3DFaceList* GetNewFaceList();
  virtual C3DPointList* GetNewPointList();
  // With a face list and a point list from the two operations above.
  virtual C3DObject* GetNewPolygonalObject();
  // With a point list, no face list.
  virtual C3DCurve* GetNewCurveObject();
  virtual C3DPatch* GetNewPatchObject();
  virtual C3DGroup* GetNewGroupObject();
  virtual C3DDummy* GetNewDummy();
  // A camera of kind 32.
  virtual C3DCamera* GetNewCamera();
  virtual C3DLight* GetNewLight();

 private:
  C3DScene* m_scene;
  CCustomData m_customData;
  CHashMap<unsigned long long, unsigned long long, unsigned long long> m_objectIds;
};
