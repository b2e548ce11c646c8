/*
 * Registers a dialog's two language templates once per id; the static map owns the resource sets
 * behind the registered pointers, and the mutex covers lookup and registration together.
 */
#include "qorltools/framework/added_dialogs.h"

#include <map>
#include <memory>
#include <mutex>

#include "qorltools/resources/framework_resources.h"

namespace {

struct DialogSets {
  ResourceSet english;
  ResourceSet french;
};

}  // namespace

HINSTANCE AddFrameworkDialog(UINT id, const DialogTemplate& english, const DialogTemplate& french) {
  static std::mutex lock;
  static std::map<UINT, std::unique_ptr<DialogSets>> added;
  HINSTANCE module = xFrameworkResources();
  std::lock_guard<std::mutex> guard(lock);
  // Indexing the map creates a null entry for a new id, so null means not yet registered.
  std::unique_ptr<DialogSets>& sets = added[id];
  if (sets == nullptr) {
    sets = std::make_unique<DialogSets>(DialogSets{{kEnglishUs, {}, {}, {}, {{id, &english}}, {}},
                                                   {kFrench, {}, {}, {}, {{id, &french}}, {}}});
    AddResources(module, &sets->english);
    AddResources(module, &sets->french);
  }
  return module;
}
