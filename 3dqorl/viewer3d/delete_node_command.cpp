/*
 * Deletes scene nodes, either those of an id list handed to OnOpenCommand or, without a list, the
 * current selection, and then reports one scene change.
 */
#include "3dqorl/viewer3d/delete_node_command.h"

#include "3dqorl/scene/scene.h"
#include "3dqorl/scene/scene_filter.h"
#include "3dqorl/viewer3d/frame_viewer.h"

CommandResult C3DDeleteNodeCommand::OnOpenCommand(unsigned int&, void* data) {
  // The list is borrowed, not copied, so it must stay alive until OnApplyCommand has run.
  m_ids = static_cast<CXArray<unsigned long long>*>(data);
  return CMD_OK;
}

CommandResult C3DDeleteNodeCommand::OnApplyCommand() {
  C3DFrameViewer* frame = Get3DFrameWnd();
  C3DScene* scene = frame != nullptr ? frame->GetCurrentScene() : nullptr;
  if (scene == nullptr) return CMD_OK;
  bool deleted = false;
  if (m_ids != nullptr) {
    for (int i = 0; i < m_ids->GetSize(); ++i)
      if (C3DSceneNode* node = scene->GetNodeByID((*m_ids)[i], false)) {
        scene->RemoveNode(node, true);
        deleted = true;
      }
  } else {
    C3DFilter filter(C3DFilter::filterSelected, 0xFFFFFFFFu);
    deleted = scene->DeleteNodes(nullptr, &filter, false);
  }
  // However many nodes went, the frame is told once; if none went, nothing is redrawn.
  if (deleted) frame->SceneChanged(4, nullptr, true);
  return CMD_OK;
}
