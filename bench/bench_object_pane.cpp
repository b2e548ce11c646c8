// The object tree pane filled from a scene of 10,000 nodes (100 groups of
// 99 dummies), beside the plain tree control attached to the same scene in
// the same run: the difference is what the pane adds per node (its item
// records, check states, icons by object kind and the group states).
#include <benchmark/benchmark.h>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/object_tree.h"
#include "platform/mfc/wnd.h"

namespace {

constexpr int kGroups = 100, kChildren = 99;
constexpr int kNodes = kGroups * (1 + kChildren);

CWnd& Parent() {
  static CWnd* wnd = [] {
    auto* w = new CWnd;
    w->CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr);
    return w;
  }();
  return *wnd;
}

C3DScene* MakeScene() {
  auto* scene = new C3DScene;
  for (int g = 0; g < kGroups; ++g) {
    auto* group = new C3DSceneNode(new C3DGroup);
    group->SetName(CXTString<wchar_t>((L"group " + std::to_wstring(g)).c_str()));
    scene->AddNode(nullptr, group, true);
    for (int c = 0; c < kChildren; ++c) {
      auto* node = new C3DSceneNode(new C3DDummy);
      node->SetName(CXTString<wchar_t>((L"node " + std::to_wstring(c)).c_str()));
      if (c % 7 == 0) node->SetFlag(SCENE_NODE_HIDDEN, true);
      scene->AddNode(group, node, true);
    }
  }
  return scene;
}

void BM_ObjectPaneFill(benchmark::State& state) {
  C3DScene* scene = MakeScene();
  C3DObjectTree tree(nullptr);
  tree.SetMode(kObjectTreeMode, 1, 1);
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, RECT{0, 0, 400, 500}, &Parent(), 1);
  tree.SceneChanged(scene, SCENE_CHANGE_NODE_ADDED, nullptr);
  for (auto _ : state) {
    tree.UpdateTree();
    benchmark::DoNotOptimize(tree.GetCount());
  }
  state.counters["items"] = double(tree.GetCount());
  state.SetItemsProcessed(state.iterations() * kNodes);
  tree.DestroyWindow();
  DeleteMe(scene);
}
BENCHMARK(BM_ObjectPaneFill)->Unit(benchmark::kMillisecond);

// The reference: the tree control's own fill from the same scene.
void BM_PlainTreeFill(benchmark::State& state) {
  C3DScene* scene = MakeScene();
  CCustomTree tree(CUSTOMTREE_CHECK_BOXES);
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, RECT{0, 0, 400, 500}, &Parent(), 2);
  for (auto _ : state) {
    tree.AttachTree(scene, 1, 0);
    benchmark::DoNotOptimize(tree.GetCount());
  }
  state.counters["items"] = double(tree.GetCount());
  state.SetItemsProcessed(state.iterations() * kNodes);
  tree.DetachTree(0);
  tree.DestroyWindow();
  DeleteMe(scene);
}
BENCHMARK(BM_PlainTreeFill)->Unit(benchmark::kMillisecond);

}  // namespace
