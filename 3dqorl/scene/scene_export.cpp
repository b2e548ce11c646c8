// The preparation of a scene for writing.
//
// No preparation step is applied yet: the scene to write is the scene
// itself, with or without flag 0x40000000, and no working copy is made, so
// the options never hold an export scene of their own.
#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_io.h"

C3DScene* C3DScene::InitExport(CSceneExportOptions& options) {
  return InitExport(options, this) ? this : nullptr;
}

bool C3DScene::InitExport(CSceneExportOptions&, C3DScene* scene) { return scene != nullptr; }

void C3DScene::ReleaseExport(CSceneExportOptions& options) {
  C3DScene* scene = options.GetExportScene();
  if (scene == nullptr) return;
  options.SetExportScene(nullptr);
  scene->Delete();
}
