// Node and face filters, and the conversion of a scene's objects through a
// creator.
#include <gtest/gtest.h>

#include <vector>

#include "3dqorl/geometry/face_geometry.h"
#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/object_creator.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_filter.h"

namespace {

// This is the index a face or a filter pair holds where no material is set. In the 64-bit pair id,
// two such halves give ~0, the value an unset filter reports.
constexpr unsigned int kNone = 0xFFFFFFFFu;

// A polygon object of triangles over three points, with these front
// materials.
C3DObject* Triangles(const std::vector<unsigned>& materials) {
  auto* object = new C3DObject;
  auto* points = new C3DPointList;
  auto* faces = new C3DFaceList;
  // The three points are there even when no material is given, so Triangles({}) has points but no
  // faces.
  points->SetSize(3);
  (*points)[0]->Set(0, 0, 0), (*points)[1]->Set(1, 0, 0), (*points)[2]->Set(0, 1, 0);
  faces->SetSize(int(materials.size()));
  for (unsigned f = 0; f < materials.size(); ++f) {
    // SetFaceSize hands back the corner array of face f, which is filled at once. All faces share
    // corners 0, 1, 2 and differ only in material.
    int* c = faces->SetFaceSize(f, 3);
    c[0] = 0, c[1] = 1, c[2] = 2;
    faces->SetFaceMaterial(f, materials[f]);
  }
  object->SetPointList(points, true);
  object->SetFaceList(faces, true);
  return object;
}

// A null object is allowed and gives a node without content. The flags go on before the node
// enters the scene, and the tests do not delete the node themselves.
C3DSceneNode* Add(C3DScene& scene, C3DBaseObject* object, unsigned int flags = 0) {
  auto* node = new C3DSceneNode(object);
  if (flags != 0) node->SetFlags(flags, true);
  scene.AddNode(nullptr, node, true);
  return node;
}

// EXPECT is used because an ASSERT needs a function that returns void. A failed lookup is
// therefore reported, and the filter is still asked afterwards.
bool FaceAccepted(const C3DConcatenateFilter& filter, C3DObject* object, unsigned int index) {
  C3DFace face;
  EXPECT_TRUE(object->GetFaceList()->GetFace(index, face));
  return filter.ProcessFace(object, &face);
}

}  // namespace

TEST(SceneFilter, NodeTestByModeAndKind) {
  C3DScene scene;
  C3DSceneNode* none = Add(scene, nullptr);
  C3DSceneNode* polygon = Add(scene, Triangles({1}));
  // Flag 1 is what filterNotHidden refuses, and flag 2 on the next node is what filterSelected
  // asks for.
  C3DSceneNode* hidden = Add(scene, Triangles({1}), 1);
  C3DSceneNode* selected = Add(scene, new C3DDummy, 2);
  auto* empty = Triangles({});
  empty->SetFlag(OBJECT_EMPTY, true);
  C3DSceneNode* emptyNode = Add(scene, empty);

  const C3DFilter all;
  // A node without an object fails even the default filter, which lets hidden and empty objects
  // through.
  EXPECT_FALSE(all.ProcessNode(none));
  for (const C3DSceneNode* n : {polygon, hidden, selected, emptyNode}) EXPECT_TRUE(all.ProcessNode(n));
  EXPECT_FALSE(C3DFilter(C3DFilter::filterNotEmpty).ProcessNode(emptyNode));
  EXPECT_FALSE(C3DFilter(C3DFilter::filterNotHidden).ProcessNode(hidden));
  EXPECT_TRUE(C3DFilter(C3DFilter::filterNotHidden).ProcessNode(polygon));
  EXPECT_TRUE(C3DFilter(C3DFilter::filterSelected).ProcessNode(selected));
  EXPECT_FALSE(C3DFilter(C3DFilter::filterSelected).ProcessNode(polygon));
  // Mode 0 adds no condition of its own, so the kind mask alone decides: the polygon fails and the
  // dummy passes.
  EXPECT_FALSE(C3DFilter(0, OBJECT_KIND_DUMMY).ProcessNode(polygon));
  EXPECT_TRUE(C3DFilter(0, OBJECT_KIND_DUMMY).ProcessNode(selected));
  EXPECT_EQ(all.GetCallbackData(), nullptr);
  // The base class accepts faces and points without looking at them, which is why null arguments
  // work here.
  EXPECT_TRUE(all.ProcessFace(nullptr, nullptr));
  EXPECT_TRUE(all.ProcessPoint(nullptr, nullptr));
}

TEST(SceneFilter, FlagFilter) {
  C3DScene scene;
  C3DSceneNode* none = Add(scene, nullptr);
  C3DSceneNode* plain = Add(scene, new C3DDummy);
  // Flags 3 are bits 1 and 2 together, so this node can meet the needed bit and the excluded bit
  // at once.
  C3DSceneNode* both = Add(scene, new C3DDummy, 3);
  C3DFlagFilter filter;
  EXPECT_FALSE(filter.ProcessNode(none));
  EXPECT_TRUE(filter.ProcessNode(plain));
  EXPECT_TRUE(filter.ProcessNode(both));
  filter.NeededFlags(2);
  EXPECT_FALSE(filter.ProcessNode(plain));
  EXPECT_TRUE(filter.ProcessNode(both));
  // The needed bit 2 stays in force. The node with 3 still has it, but 3 & 1 is not zero, so the
  // exclusion wins.
  filter.ExcludindFlags(1);
  EXPECT_FALSE(filter.ProcessNode(both));
  C3DFlagFilter polygons(OBJECT_KIND_POLYGON);
  EXPECT_FALSE(polygons.ProcessNode(plain));
}

TEST(SceneFilter, ConcatenateFilterByMaterial) {
  C3DScene scene;
  C3DSceneNode* uses5 = Add(scene, Triangles({5, 6}));
  C3DSceneNode* others = Add(scene, Triangles({6, 7}));
  C3DSceneNode* noMaterial = Add(scene, Triangles({}));
  C3DSceneNode* dummy = Add(scene, new C3DDummy);

  C3DConcatenateFilter filter;
  EXPECT_FALSE(filter.PerformMaterialFiltering());
  EXPECT_EQ(filter.GetFBMaterialID().id, ~0ull);
  EXPECT_TRUE(filter.ProcessNode(dummy));
  // With false the filter keeps what does not use material 5. {5, 6} fails because one face uses
  // it, and {6, 7} passes. Objects without faces and dummies fail in both modes, so the two modes
  // are not exact opposites.
  filter.SetMaterial(5, false);
  EXPECT_EQ(filter.GetFBMaterialID().GetFront(), 5u);
  EXPECT_EQ(filter.GetFBMaterialID().GetBack(), kNone);
  EXPECT_TRUE(filter.PerformMaterialFiltering());
  EXPECT_FALSE(filter.ProcessNode(uses5));
  EXPECT_TRUE(filter.ProcessNode(others));
  EXPECT_FALSE(filter.ProcessNode(noMaterial));
  EXPECT_FALSE(filter.ProcessNode(dummy));
  filter.SetMaterial(5, true);
  EXPECT_TRUE(filter.ProcessNode(uses5));
  EXPECT_FALSE(filter.ProcessNode(others));
  EXPECT_FALSE(filter.ProcessNode(noMaterial));

  // Faces are judged singly. With false, the node {5, 6} is refused as a whole, yet its face 1
  // with material 6 is accepted.
  auto* object = static_cast<C3DObject*>(uses5->GetBaseObject());
  EXPECT_TRUE(FaceAccepted(filter, object, 0));
  EXPECT_FALSE(FaceAccepted(filter, object, 1));
  filter.SetMaterial(5, false);
  EXPECT_FALSE(FaceAccepted(filter, object, 0));
  EXPECT_TRUE(FaceAccepted(filter, object, 1));
}

TEST(SceneFilter, ConcatenateFilterByPair) {
  C3DScene scene;
  C3DSceneNode* node = Add(scene, Triangles({4, 4, 4}));
  auto* object = static_cast<C3DObject*>(node->GetBaseObject());
  C3DFaceList* faces = object->GetFaceList();
  // The three faces now cover three cases: face 0 has only front 4, face 1 is the pair (4, 9), and
  // face 2 is flagged.
  faces->SetBackFaceMaterial(1, 9);
  faces->SetFaceFlag(2, _FACE_PROPERTIES(1), true);

  C3DConcatenateFilter filter;
  filter.SetFBMaterial(FBMaterialID(4, 4), true);
  EXPECT_EQ(filter.GetMaterialMode(), C3DConcatenateFilter::materialPair);
  // A face without a back entry matches its own material twice.
  EXPECT_TRUE(FaceAccepted(filter, object, 0));
  EXPECT_FALSE(FaceAccepted(filter, object, 1));
  EXPECT_FALSE(FaceAccepted(filter, object, 2));
  filter.SetFBMaterial(FBMaterialID(4, 9), true);
  EXPECT_TRUE(FaceAccepted(filter, object, 1));
  // A face flagged unusable matches only (-1, -1).
  filter.SetFBMaterial(FBMaterialID(kNone, kNone), true);
  EXPECT_TRUE(FaceAccepted(filter, object, 2));
  // False turns the match round: face 1 is (4, 9) and fails, face 0 counts as (4, 4) and passes.
  filter.SetFBMaterial(FBMaterialID(4, 9), false);
  EXPECT_FALSE(FaceAccepted(filter, object, 1));
  EXPECT_TRUE(FaceAccepted(filter, object, 0));

  // One matching face is enough for a node: face 1 carries (4, 9), while no face carries (4, 8).
  filter.SetFBMaterial(FBMaterialID(4, 9), true);
  EXPECT_TRUE(filter.ProcessNode(node));
  filter.SetFBMaterial(FBMaterialID(4, 8), true);
  EXPECT_FALSE(filter.ProcessNode(node));
}

TEST(SceneFilter, ConcatenationStartsWithAnEmptyPolygonObject) {
  C3DConcatenateFilter filter;
  C3DSceneNode* node = filter.OnConcatenateBegin();
  ASSERT_NE(node, nullptr);
  auto* object = C3DBaseObject::ToGeomObject(node->GetBaseObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetKindOf(), unsigned(OBJECT_KIND_POLYGON));
  ASSERT_NE(object->GetFaceList(), nullptr);
  ASSERT_NE(object->GetPointList(), nullptr);
  EXPECT_EQ(object->GetFaceList()->GetSize(), 0);
  EXPECT_EQ(object->GetPointList()->GetSize(), 0);
  // The node was not added to a scene, so the caller has to delete it.
  delete node;
}

namespace {

// Turns dummies into groups.
class DummyToGroup : public C3DObjectCreator {
 public:
  using C3DObjectCreator::C3DObjectCreator;
  // Returning the object it was given means "keep it", and the cast is needed because the result
  // type is not const. A new group means "replace it". The count rises in both cases.
  C3DBaseObject* ConvertToType(const C3DSceneNode*, const C3DBaseObject* object) override {
    ++calls;
    if (object->GetKindOf() != OBJECT_KIND_DUMMY) return const_cast<C3DBaseObject*>(object);
    return GetNewGroupObject();
  }
  int calls = 0;
};

}  // namespace

TEST(SceneConvert, SharedObjectsStaySharedAfterConversion) {
  C3DScene scene;
  C3DSceneNode* first = Add(scene, new C3DDummy);
  // Three nodes now share one dummy: the first and its two instances.
  for (int i = 0; i < 2; ++i) scene.AddNode(nullptr, scene.CreateInstance(first), true);
  C3DSceneNode* single = Add(scene, new C3DDummy);
  Add(scene, Triangles({1}));

  EXPECT_EQ(scene.ConvertToType(nullptr, nullptr), 0);
  DummyToGroup creator(&scene);
  // The result counts nodes whose object changed, not conversions: 3 sharing nodes + 1 single = 4.
  // The polygon node is converted to itself and does not count.
  EXPECT_EQ(scene.ConvertToType(nullptr, &creator), 4);
  // One conversion for the shared object, one for the single dummy, one for
  // the polygon object (kept).
  EXPECT_EQ(creator.calls, 3);
  std::vector<C3DBaseObject*> groups;
  C3DNodePos pos = scene.GetFirstNode(~0u, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene.GetNextNode(pos))
    if (node->GetBaseObject()->GetKindOf() == OBJECT_KIND_GROUP) groups.push_back(node->GetBaseObject());
  // This must stop the test on failure, because the lines below index up to groups[3].
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0], groups[1]);
  EXPECT_EQ(groups[1], groups[2]);
  EXPECT_NE(groups[3], groups[0]);
  EXPECT_EQ(groups[3], single->GetBaseObject());
  // Nothing is left to convert.
  EXPECT_EQ(scene.ConvertToType(nullptr, &creator), 0);
}
