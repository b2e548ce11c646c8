// Visiting cameras and points of interest: the next and previous node in
// scene order, the transition's ticks, cameras made from the view and the
// projection switch.
#include <gtest/gtest.h>

#include "3dqorl/objects/camera.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/viewer3d/camera_visit.h"
#include "tests/3dqorl/render/gl3_test_support.h"

using namespace gl3test;

namespace {

// Each test calls Open first and skips when it returns false. The cameras are kept in the order
// they were added, which the tests take as scene order; the pointers are plain and rely on the
// scene the view holds.
class CameraVisit : public GL3Fixture {
 protected:
  // The memory rendering is released while the view still exists, so this comes before the base
  // class's teardown. The view can be null here when none could be made.
  void TearDown() override {
    if (view_) view_->DeleteMemoryRendering();
    GL3Fixture::TearDown();
  }
  // A cube and count cameras, each looking at the cube from its own side.
  bool Open(int count) {
    if (MakeView(16, 16) == nullptr) return false;
    auto* scene = new C3DScene;
    // The cube is a node of another kind, so a search for cameras has to pass over it.
    scene->AddNode(nullptr, new C3DSceneNode(CreateCubeObject(C3DTPoint<float>(0, 0, 0), 2, 2, 2, false, 0, 0)), true);
    for (int k = 0; k < count; ++k) {
      auto* camera = new C3DCamera(OBJECT_KIND_CAMERA);
      C3DCameraManager manager;
      // The eye's x tells the cameras apart: camera 0 stands at 10, camera 1 at 11. The transition
      // test relies on the 10.
      manager.SetEye(C3DTVector<float>(float(10 + k), 0, 0));
      C3DCustomDataHelper(camera).SetCameraMgr(manager);
      auto* node = new C3DSceneNode(camera);
      scene->AddNode(nullptr, node, true);
      cameras_.push_back(node);
    }
    // The view takes the scene before the local hold on it is dropped. The tests go on using its
    // nodes afterwards, so the order matters.
    View().SetScene(scene, GLUPDATE_FRAME);
    DeleteMe(scene);
    return true;
  }
  // Makes the view look through a node, or through no camera when given null, which becomes the id
  // -1. The mask limits the change to the camera node, so the other settings stay as read.
  void LookThrough(C3DSceneNode* node) {
    GlViewSettings s = View().GetViewSettings();
    s.cameraNode = node != nullptr ? (long long)node->GetNodeID() : -1;
    s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA_NODE;
    View().SetViewSettings(s);
  }
  std::vector<C3DSceneNode*> cameras_;
};

TEST_F(CameraVisit, NextAndPreviousWrapAroundTheSceneOrder) {
  if (!Open(3)) GTEST_SKIP() << "no OpenGL 3 off screen";
  LookThrough(cameras_[2]);
  // The id ~0 names no node and leaves the choice to the direction. From the last of three
  // cameras, +1 wraps to index 0 and -1 goes to index 1.
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, +1, ~0ull), cameras_[0]);
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, -1, ~0ull), cameras_[1]);
  LookThrough(cameras_[0]);
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, -1, ~0ull), cameras_[2]);
  // On no camera both go to the first.
  LookThrough(nullptr);
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, +1, ~0ull), cameras_[0]);
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, -1, ~0ull), cameras_[0]);
  // A chosen node; an id no node has.
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, +1, cameras_[1]->GetNodeID()), cameras_[1]);
  // A given id decides alone: one that matches no node yields null and does not fall back to the
  // next camera.
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, +1, 0x7777777777ull), nullptr);
  // No point of interest in the scene.
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_POI, +1, ~0ull), nullptr);
}

TEST_F(CameraVisit, WithoutCamerasThereIsNoTarget) {
  if (!Open(0)) GTEST_SKIP() << "no OpenGL 3 off screen";
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, +1, ~0ull), nullptr);
  EXPECT_EQ(camvisit::FindTarget(&View(), OBJECT_KIND_CAMERA, -1, ~0ull), nullptr);
}

TEST_F(CameraVisit, TheTransitionEndsAfterThirteenTicks) {
  if (!Open(1)) GTEST_SKIP() << "no OpenGL 3 off screen";
  float progress = 0;
  // Starts at 1 because the loop counts only the calls that return true. The last call returns
  // false but is a tick too: 12 + 1 = 13.
  int ticks = 1;
  while (camvisit::StepTransition(&View(), cameras_[0], progress)) ++ticks;
  EXPECT_EQ(ticks, 13);
  // Compared exactly, so progress has to end on 1 itself and not on a sum of steps close to it.
  EXPECT_EQ(progress, 1.0f);
  EXPECT_EQ(View().GetViewSettings().cameraNode, (long long)cameras_[0]->GetNodeID());
  EXPECT_NEAR(View().GetViewSettings().camera.GetEye().x, 10.0f, 1e-3);
  // A further call on a finished transition returns false again.
  EXPECT_FALSE(camvisit::StepTransition(&View(), cameras_[0], progress));
}

TEST_F(CameraVisit, CamerasFromTheViewAreNumberedAfterTheOnesThere) {
  if (!Open(1)) GTEST_SKIP() << "no OpenGL 3 off screen";
  // The expected names are built from the type's own string, so the test does not depend on its
  // wording.
  const CXTString<wchar_t> type = C3DBaseObject::GetTypeString(OBJECT_KIND_CAMERA);
  C3DSceneNode* second = camvisit::CreateCameraFromView(&View());
  C3DSceneNode* third = camvisit::CreateCameraFromView(&View());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(second->GetName(), type + CXTString<wchar_t>(L" 2"));
  EXPECT_EQ(third->GetName(), type + CXTString<wchar_t>(L" 3"));
  EXPECT_TRUE(second->IsFlagSet(4));
  EXPECT_EQ(second->GetKeyNbr(kKeyIDMatrix), 1);
  EXPECT_TRUE(C3DCustomDataHelper(second->GetBaseObject()).HasCameraMgr());
  // Each new camera becomes the one the view looks through, so after two calls it is the third.
  EXPECT_EQ(View().GetViewSettings().cameraNode, (long long)third->GetNodeID());
  // One camera from Open and two made from the view.
  EXPECT_EQ(View().GetScene()->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true), 3);
}

TEST_F(CameraVisit, TheProjectionSwitchFlipsBetweenItsTwoModes) {
  if (!Open(0)) GTEST_SKIP() << "no OpenGL 3 off screen";
  // Reads the settings afresh on each call, so it sees the mode after every switch.
  const auto mode = [&] { return View().GetViewSettings().camera.GetProjectionMode(); };
  EXPECT_EQ(mode(), C3DCameraManager::PROJECTION_PERSPECTIVE);
  EXPECT_EQ(camvisit::ToggleProjection(&View()), camvisit::RESULT_OK);
  EXPECT_EQ(mode(), C3DCameraManager::PROJECTION_ORTHOGRAPHIC);
  camvisit::ToggleProjection(&View());
  EXPECT_EQ(mode(), C3DCameraManager::PROJECTION_PERSPECTIVE);
  // Without a view there is nothing to switch, which is reported by its own result.
  EXPECT_EQ(camvisit::ToggleProjection(nullptr), camvisit::RESULT_NOTHING);
}

}  // namespace
