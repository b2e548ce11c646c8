// The scene's patch level: stored in the scene's bag, given to every patch
// once, shared ones included, and carried by the native archive.
#include <gtest/gtest.h>

#include "3dqorl/objects/patch.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"
#include "../objects/object_test_support.h"
#include "scene_archive_support.h"

using namespace objecttest;

namespace {

// A null parent places the node directly under the scene's root. The returned pointer is only
// borrowed for the checks, since the node belongs to the scene's tree from here on.
C3DSceneNode* AddNode(C3DScene& scene, C3DBaseObject* object, const wchar_t* name) {
  auto* node = new C3DSceneNode(object);
  node->SetName(name);
  scene.AddNode(nullptr, node, true);
  return node;
}

// One four-sided patch over the unit square in the plane z = 0, with corners 0 to 3 in order
// around it.
C3DPatch* QuadPatch() { return MakePatch({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}}); }

// The cast is unchecked, so the node must hold a patch; the mesh node below is never passed here.
C3DPatch* PatchOf(C3DSceneNode* node) { return static_cast<C3DPatch*>(*node->GetBaseObject()); }

}  // namespace

TEST(ScenePatches, LevelGoesToEveryPatchAndIntoTheBag) {
  C3DScene scene;
  C3DSceneNode* a = AddNode(scene, QuadPatch(), L"a");
  C3DSceneNode* shared = AddNode(scene, scene.CreateObjectInstance(a->GetBaseObject()), L"a'");
  C3DSceneNode* b = AddNode(scene, QuadPatch(), L"b");
  C3DSceneNode* mesh = AddNode(scene, Triangle(), L"mesh");
  scene.SetPatchLevel(2);
  unsigned int stored = 0;
  EXPECT_TRUE(scene.GetCustomData().GetUInt(C3DScene::kPatchLevelKey, stored));
  EXPECT_EQ(stored, 2u);
  EXPECT_EQ(PatchOf(a)->GetLevel(), 2);
  // Both nodes resolve to one patch, so the level set through the first is also the level of the
  // instance.
  EXPECT_EQ(PatchOf(shared), PatchOf(a));
  EXPECT_EQ(PatchOf(b)->GetLevel(), 2);
  // The single quad at level 2 is expected as 4 x 4 = 16 faces in the refined object, while the
  // patch itself stays the node's base object.
  EXPECT_EQ(C3DBaseObject::ToGeomObject(PatchOf(b)->GetFinalObject(false))->GetFaceNbr(), 16u);
  // The refined object belongs to the patch's scene.
  EXPECT_EQ(PatchOf(b)->GetFinalObject(false)->GetScene(), &scene);
  // The plain triangle is no patch and keeps its one face.
  EXPECT_EQ(C3DBaseObject::ToGeomObject(mesh->GetBaseObject())->GetFaceNbr(), 1u);
  // The bag keeps the value given; the patches hold at most level 8.
  scene.SetPatchLevel(12);
  EXPECT_TRUE(scene.GetCustomData().GetUInt(C3DScene::kPatchLevelKey, stored));
  EXPECT_EQ(stored, 12u);
  EXPECT_EQ(PatchOf(b)->GetLevel(), 8);
  // At level 0 there is no separate refined object: the final object is the patch itself.
  scene.SetPatchLevel(0);
  EXPECT_EQ(PatchOf(a)->GetFinalObject(false), PatchOf(a));
}

TEST(ScenePatches, LevelTravelsWithTheSceneButPatchesReadUnset) {
  C3DScene scene;
  AddNode(scene, QuadPatch(), L"p");
  scene.SetPatchLevel(3);
  C3DScene* read = scenetest::LoadScene(scenetest::StoreScene(scene));
  unsigned int stored = 0;
  EXPECT_TRUE(read->GetCustomData().GetUInt(C3DScene::kPatchLevelKey, stored));
  EXPECT_EQ(stored, 3u);
  C3DNodeArray nodes;
  ASSERT_EQ(read->GetNodesByType(nullptr, OBJECT_KIND_PATCH, nodes, true, true), 1);
  // The bag brings back 3, but reading the scene does not apply it to the patch, which reports the
  // unset marker instead of 3.
  EXPECT_EQ(PatchOf(nodes[0])->GetLevel(), C3DPatch::kLevelNotSet);
  DeleteMe(read);
}
