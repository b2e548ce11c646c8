#include "tessarincore/frontend/optimizer_window.h"

#include "3dqorl/scene/scene.h"

void COptimizerWnd::SetCurrentScene(C3DScene* scene, bool) {
  m_scene = scene;
  m_callbacks.SceneChanged(scene, 1, nullptr);
}

void COptimizerWnd::EndModal(int result) {
  m_modalResult = result;
  if (m_hWnd != nullptr && (m_nFlags & WF_MODALLOOP) != 0) EndModalLoop(result);
}

void COptimizerWnd::NodeSelectionChanged() {
  CXArray<C3DSceneNode*> nodes;
  if (m_scene != nullptr) {
    C3DNodeArray selected;
    m_scene->GetSelectedNodes(nullptr, selected, ~0u);
    for (int i = 0; i < selected.GetSize(); ++i) nodes.Add(selected[i]);
  }
  m_callbacks.NodeSelectionChanged(nodes);
}
