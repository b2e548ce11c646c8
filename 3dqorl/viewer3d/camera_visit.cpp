/*
 * Steps a view between nodes of one kind, creates a camera from the current point of view and
 * flips the projection. FindTarget picks the node, and StepTransition then moves the view there
 * over repeated calls, with the caller keeping the node and the progress value between them.
 * Nothing is stored here: all lasting changes go into the view and its scene.
 */
#include "3dqorl/viewer3d/camera_visit.h"

#include <vector>

#include "3dqorl/objects/camera.h"
#include "3dqorl/render/view_3d.h"
#include "3dqorl/scene/keyframe.h"
#include "3dqorl/scene/scene.h"

namespace camvisit {

C3DSceneNode* FindTarget(C3DView* view, unsigned int kind, int step, unsigned long long target) {
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  if (scene == nullptr) return nullptr;
  std::vector<unsigned long long> ids;
  C3DNodePos pos = scene->GetFirstNode(kind, 0, nullptr, nullptr);
  while (C3DSceneNode* node = scene->GetNextNode(pos))
    if (node->GetBaseObject() != nullptr && node->GetBaseObject()->GetKindOf() == kind) ids.push_back(node->GetNodeID());
  // All ones is the -1 that means no explicit target. An explicit id goes straight to the lookup
  // below, without a check of its node's kind.
  if (target == ~0ull) {
    if (ids.empty()) return nullptr;
    const long long current = view->GetViewSettings().cameraNode;
    int index = -1;
    for (size_t i = 0; i < ids.size(); ++i)
      if ((long long)ids[i] == current) index = int(i);
    const int count = int(ids.size());
    // With three nodes, index 0 and step -1 give (0 + 3 - 1) % 3 = 2, so stepping back from the
    // first node wraps to the last.
    target = index < 0 ? ids[0] : ids[size_t(((index + count + step) % count + count) % count)];
  }
  return scene->GetNodeByID(target, false);
}

bool StepTransition(C3DView* view, C3DSceneNode* node, float& progress) {
  if (progress >= 1.0f) return false;
  progress += 0.04f;
  // Twelve ticks reach about 0.48; the thirteenth passes 0.5 and lands on exactly 1, so the last
  // LoadCamera gets the full value.
  if (progress > 0.5f) progress = 1.0f;
  if (view != nullptr) view->LoadCamera(node, progress);
  return progress < 1.0f;
}

C3DSceneNode* CreateCameraFromView(C3DView* view) {
  C3DScene* scene = view != nullptr ? view->GetScene() : nullptr;
  if (scene == nullptr) return nullptr;
  auto* camera = new C3DCamera(OBJECT_KIND_CAMERA);
  auto* node = new C3DSceneNode(camera);
  node->SetFlags(4, true);
  CXTString<wchar_t> name;
  // Counted before AddNode, so the plus one stands for the new camera.
  name.Format(L"%s %d", static_cast<const wchar_t*>(camera->GetTypeString()),
              scene->GetChildCount(nullptr, OBJECT_KIND_CAMERA, 0, true) + 1);
  node->SetName(name);
  scene->AddNode(nullptr, node, false);
  const C4x4TMatrix<float> viewMatrix = view->GetViewSettings().camera.GetViewMatrix();
  C4x4TMatrix<float> inverse;
  // The view matrix maps world to camera space; placing the node in the world needs the opposite
  // mapping.
  viewMatrix.GetInverse(inverse);
  if (auto* key = dynamic_cast<C3DMatrixKey*>(node->CreateKey(scene->GetCurrentTime(), kKeyIDMatrix)))
    key->SetMatrix(inverse);
  C3DCustomDataHelper(camera).SetCameraMgr(view->GetViewSettings().camera);
  view->LoadCamera(node, 1.0f);
  return node;
}

int ToggleProjection(C3DView* view) {
  if (view == nullptr) return RESULT_NOTHING;
  GlViewSettings s = view->GetViewSettings();
  s.camera.SetProjectionMode(s.camera.GetProjectionMode() == C3DCameraManager::PROJECTION_ORTHOGRAPHIC
                                 ? C3DCameraManager::PROJECTION_PERSPECTIVE
                                 : C3DCameraManager::PROJECTION_ORTHOGRAPHIC);
  s.changeMask = GlViewSettings::GLVS_APPLY_CAMERA | GlViewSettings::GLVS_APPLY_UPDATE;
  view->SetViewSettings(s);
  view->UpdateView(0);
  return RESULT_OK;
}

}  // namespace camvisit
