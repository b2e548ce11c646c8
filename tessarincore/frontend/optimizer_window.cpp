#include "tessarincore/frontend/optimizer_window.h"

#include <algorithm>

#include "3dqorl/scene/scene.h"

bool COptimizerWnd::AddCallbackWnd(C3DCallbackWnd* window, int priority) {
  if (window == nullptr || IsCallbackWnd(window)) return false;
  const auto at = std::find_if(m_callbacks.begin(), m_callbacks.end(),
                               [&](const CallbackEntry& e) { return e.priority < priority; });
  m_callbacks.insert(at, CallbackEntry{window, priority});
  return true;
}

bool COptimizerWnd::IsCallbackWnd(const C3DCallbackWnd* window) const {
  return std::any_of(m_callbacks.begin(), m_callbacks.end(), [&](const CallbackEntry& e) { return e.window == window; });
}

void COptimizerWnd::RemoveCallbackWnd(const C3DCallbackWnd* window) {
  std::erase_if(m_callbacks, [&](const CallbackEntry& e) { return e.window == window; });
}

template <class F>
void COptimizerWnd::ForEachCallback(F&& f) {
  const std::vector<CallbackEntry> copy = m_callbacks;
  for (const CallbackEntry& e : copy)
    if (IsCallbackWnd(e.window)) f(*e.window);
}

void COptimizerWnd::SetCurrentScene(C3DScene* scene, bool) {
  m_scene = scene;
  ForEachCallback([&](C3DCallbackWnd& w) { w.SceneChanged(scene, SCENE_CHANGE_REPLACED, nullptr); });
}

void COptimizerWnd::EndModal(int result) {
  m_modalResult = result;
  if (m_hWnd != nullptr && (m_nFlags & WF_MODALLOOP) != 0) EndModalLoop(result);
}

void COptimizerWnd::NodeSelectionChanged() {
  C3DNodeArray nodes;
  if (m_scene != nullptr) m_scene->GetSelectedNodes(nullptr, nodes, ~0u);
  ForEachCallback([&](C3DCallbackWnd& w) { w.NodeSelectionChanged(nodes); });
}
