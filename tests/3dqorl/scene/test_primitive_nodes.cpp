// The solid generators' nodes, and the scenes that cameras and lights hand
// on to their displayable objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/light.h"
#include "3dqorl/scene/primitives.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_node.h"

namespace {

const C3DTPoint<float> kOrigin(0, 0, 0);

}  // namespace

TEST(PrimitiveNodes, NamedUnboundNodes) {
  // Each case pairs the name a node must carry with the call that makes it. All pass material 3,
  // which the loop then looks for on face 0.
  const std::vector<std::pair<std::wstring, std::function<C3DSceneNode*()>>> cases = {
      {L"Cube", [] { return CreateCube(kOrigin, 1, 1, 1, true, 3, kNoChannelID); }},
      {L"Sphere", [] { return CreateSphere(kOrigin, 1, 4, 8, true, 3, kNoChannelID); }},
      {L"Cone", [] { return CreateCone(kOrigin, 1, 2, 8, 2, true, 3, kNoChannelID); }},
      {L"Cylinder", [] { return CreateCylinder(kOrigin, 1, 2, 8, 2, true, true, 3, kNoChannelID); }},
      {L"Plane",
       [] { return CreatePlane(kOrigin, C3DTVector<float>(0, 0, 1), 1, 1, 2, 2, true, 3, kNoChannelID); }},
      {L"Capsule", [] { return CreateCapsule(kOrigin, 1, 4, 8, 2, 1, AXIS_Y, 3); }},
  };
  C3DScene* scene = C3DScene::Create();
  for (const auto& [name, make] : cases) {
    C3DSceneNode* node = make();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(node->GetName())), name);
    // The new node belongs to no scene and has no parent, so until it is added somewhere the
    // caller is responsible for it.
    EXPECT_EQ(node->GetScene(), nullptr);
    EXPECT_EQ(node->GetParentNode(), nullptr);
    C3DGeomObject* object = node->GetGeomObject();
    ASSERT_NE(object, nullptr);
    // One reference means that the node alone holds the object and no count is left over from
    // building it.
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetFaceList()->GetFaceMaterial(0), 3u);
    // From here the scene owns the node, and deleting the scene below frees all six.
    scene->AddNode(nullptr, node, true);
  }
  EXPECT_EQ(scene->GetChildCount(nullptr, OBJECT_KIND_POLYGON, 0, true), 6);
  DeleteMe(scene);

  // A count of 0 where the cases above pass 4 gives a null pointer, not a node with an empty
  // object, so callers must test the result.
  EXPECT_EQ(CreateCapsule(kOrigin, 1, 0, 8, 2, 1, AXIS_Y, 0), nullptr);
  EXPECT_EQ(CreateSphere(kOrigin, 1, 0, 8, true, 0, 0), nullptr);
}

TEST(PrimitiveNodes, CapsulePivotAtTheMiddleOfItsBox) {
  C3DSceneNode* node = CreateCapsule(C3DTPoint<float>(5, 0, 0), 1, 4, 8, 2, 1, AXIS_Z, 0);
  ASSERT_NE(node, nullptr);
  C3DTPoint<float> min, max;
  // BOX_POINTS gives the box in the object's own coordinates, before the node's transform. A box
  // centred on the origin has min + max = 0 on each axis.
  node->GetGeomObject()->GetBoundingBox(min, max, C3DGeomObject::BOX_POINTS);
  // The points moved so that the box's middle is the object's origin.
  EXPECT_NEAR(min.x + max.x, 0, 1e-5);
  EXPECT_NEAR(min.z + max.z, 0, 1e-5);
  EXPECT_NEAR(max.z - min.z, 4, 1e-5);
  // In a scene the world place of the points stays: the pivot carries the
  // move.
  C3DScene* scene = C3DScene::Create();
  scene->AddNode(nullptr, node, true);
  C4x4TMatrix<float> world;
  node->GetNodeTM(0, world, false);
  // The box reaches x = 1 in the object's coordinates, and the pivot adds the 5 of the requested
  // centre, which gives the 6 expected below.
  float x = max.x, y = 0, z = 0;
  world.TransformPoint(x, y, z);
  EXPECT_NEAR(x, 6, 1e-4);
  DeleteMe(scene);
}

TEST(PrimitiveNodes, DisplayablesJoinTheirObjectsScene) {
  C3DScene* first = C3DScene::Create();
  C3DScene* second = C3DScene::Create();
  C3DCamera* camera = new C3DCamera;
  C3DLight* light = new C3DLight;
  camera->SetScene(first);
  light->SetScene(first);
  // Both icons are obtained while their owners are in the first scene, so the later move to the
  // second can show which of them follows.
  C3DBaseObject* cameraIcon = camera->GetFinalObject(false);
  C3DBaseObject* lightIcon = light->GetFinalObject(false);
  ASSERT_NE(cameraIcon, nullptr);
  ASSERT_NE(lightIcon, nullptr);
  EXPECT_EQ(cameraIcon->GetScene(), first);
  EXPECT_EQ(lightIcon->GetScene(), first);
  // The camera's icon follows the camera; the light's stays where it was
  // made.
  camera->SetScene(second);
  light->SetScene(second);
  EXPECT_EQ(cameraIcon->GetScene(), second);
  EXPECT_EQ(lightIcon->GetScene(), first);
  // Both objects leave their scene before they are deleted. The light's icon still refers to the
  // first scene, which is therefore deleted only after the light.
  camera->SetScene(nullptr);
  light->SetScene(nullptr);
  DeleteMe(camera);
  DeleteMe(light);
  DeleteMe(second);
  DeleteMe(first);
}
