/*
 * Keeps the two hook tables and forwards the channel-set calls of the geometry containers to the
 * object hooks, answering 0, false or nothing when the set or the hook is null.
 */
#include "3dqorl/geometry/object_hooks.h"

namespace {

// Filled once while the library loads, before any caller runs.
CGeometryObjectHooks g_objectHooks;
CGeometrySceneHooks g_sceneHooks;

}  // namespace

// Replaces the whole table: a hook left null in the new one is gone, even if set earlier.
void SetGeometryObjectHooks(const CGeometryObjectHooks& hooks) { g_objectHooks = hooks; }

void SetGeometrySceneHooks(const CGeometrySceneHooks& hooks) { g_sceneHooks = hooks; }

const CGeometryObjectHooks& GetGeometryObjectHooks() { return g_objectHooks; }

const CGeometrySceneHooks& GetGeometrySceneHooks() { return g_sceneHooks; }

int GeomChannelCount(const CDependentChannels* set) {
  return set != nullptr && g_objectHooks.channelCount != nullptr ? g_objectHooks.channelCount(*set) : 0;
}

bool GeomChannelAt(const CDependentChannels* set, int index, CChannelLists& lists) {
  // Cleared before the tests, so a caller reusing one struct over several indices keeps no lists
  // from the last when the set or hook is null.
  lists = CChannelLists();
  return set != nullptr && g_objectHooks.channelAt != nullptr && g_objectHooks.channelAt(*set, index, lists);
}

void GeomAddRefChannels(CDependentChannels* set) {
  if (set != nullptr && g_objectHooks.addRef != nullptr) g_objectHooks.addRef(*set);
}

void GeomReleaseChannels(CDependentChannels* set) {
  if (set != nullptr && g_objectHooks.release != nullptr) g_objectHooks.release(*set);
}
