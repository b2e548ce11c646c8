// Applies arbitrary bytes as a stored docking layout to a frame with two
// docked panes and a tab group: a layout is refused or applied, never read
// past its end, and the panes stay docked, floating or tabbed in a state
// that can be stored again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qorltools/framework/dock_panes.h"

namespace {

struct Scene {
  CFrameWnd* frame = new CFrameWnd;
  CDockablePane* panes[3] = {new CDockablePane, new CDockablePane, new CDockablePane};
  Scene() {
    frame->Create(nullptr, L"fuzz", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600));
    CDockingManager* manager = CDockingManager::ForFrame(frame);
    manager->EnableDocking(CBRS_ALIGN_ANY);
    for (int i = 0; i < 3; ++i) {
      panes[i]->Create(L"pane", frame, CRect(0, 0, 200, 200), TRUE, UINT(0x101 + i), WS_CHILD | WS_VISIBLE | CBRS_LEFT);
      panes[i]->EnableDocking(CBRS_ALIGN_ANY);
      manager->DockPane(panes[i], i == 2 ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_LEFT);
    }
    panes[1]->AttachToTabWnd(panes[0], TRUE);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scene scene;
  CDockingManager* manager = CDockingManager::ForFrame(scene.frame, false);
  if (manager == nullptr) std::abort();
  manager->ApplyState(data, size);
  // Whatever was applied stores again as a layout that applies.
  const std::vector<BYTE> stored = manager->SerializeState();
  if (!manager->ApplyState(stored.data(), stored.size())) std::abort();
  return 0;
}
