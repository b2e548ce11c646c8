/*
 * Keeps callback windows in priority order, each at most once, and passes scene and selection
 * changes on to them through ForEach.
 */
#include "3dqorl/viewer3d/callback_wnd.h"

#include <algorithm>

bool C3DCallbackList::AddCallbackWnd(C3DCallbackWnd* window, int priority) {
  if (window == nullptr || IsCallbackWnd(window)) return false;
  // Higher priorities first; equal ones keep their order of registration.
  auto at = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.priority < priority; });
  // With priorities 5, 3, 3, a new 4 goes before the first 3 and a new 3 to the end.
  m_entries.insert(at, Entry{window, priority});
  return true;
}

bool C3DCallbackList::IsCallbackWnd(const C3DCallbackWnd* window) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.window == window; });
}

void C3DCallbackList::RemoveCallbackWnd(const C3DCallbackWnd* window) {
  std::erase_if(m_entries, [&](const Entry& e) { return e.window == window; });
}

template <class F>
void C3DCallbackList::ForEach(F&& f) {
  // A called window may change m_entries, which would break a loop over it. Windows removed
  // meanwhile are skipped.
  const std::vector<Entry> copy = m_entries;
  for (const Entry& e : copy)
    if (IsCallbackWnd(e.window)) f(*e.window);
}

void C3DCallbackList::SceneChanged(C3DScene* scene, unsigned int flags, void* data) {
  ForEach([&](C3DCallbackWnd& w) { w.SceneChanged(scene, flags, data); });
}

void C3DCallbackList::NodeSelectionChanged(const CXArray<C3DSceneNode*>& nodes) {
  ForEach([&](C3DCallbackWnd& w) { w.NodeSelectionChanged(nodes); });
}
