// Scene-tree hot paths: a full node iteration (kind test on every node),
// iteration with flag 1 (each shared object once, through the position's
// identifier set), and world matrices of every node with the node caches,
// each against a plain pre-order walk of the same tree through the tree's
// links as the reference.
#include <benchmark/benchmark.h>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/scene.h"

namespace {

// A tree of n nodes, fan-out 4, each node with a translation key; every
// second node shares the object of the node before it.
C3DScene* MakeScene(int n) {
  C3DScene* scene = C3DScene::Create();
  std::vector<C3DSceneNode*> nodes;
  nodes.reserve(n);
  for (int i = 0; i < n; ++i) {
    C3DBaseObject* object = (i % 2 == 1) ? C3DScene::CreateObjectInstance(nodes.back()->GetBaseObject())
                                         : static_cast<C3DBaseObject*>(new C3DDummy);
    auto* node = new C3DSceneNode(object);
    scene->AddNode(i == 0 ? nullptr : nodes[(i - 1) / 4], node, true);
    C4x4TMatrix<float> m;
    m[0][3] = float(i % 7);
    static_cast<C3DMatrixKey*>(node->CreateKey(0, kKeyIDMatrix))->SetMatrix(m);
    nodes.push_back(node);
  }
  return scene;
}

void BM_IterateScene(benchmark::State& state) {
  C3DScene* scene = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    int count = 0;
    C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
    while (scene->GetNextNode(pos)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DeleteMe(scene);
}

void BM_IterateSharedOnce(benchmark::State& state) {
  C3DScene* scene = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    int count = 0;
    C3DNodePos pos = scene->GetFirstNode(~0u, C3DScene::iterOnce, nullptr, nullptr);
    while (scene->GetNextNode(pos)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DeleteMe(scene);
}

void BM_PlainTreeWalk(benchmark::State& state) {
  C3DScene* scene = MakeScene(int(state.range(0)));
  for (auto _ : state) {
    int count = 0;
    for (const CTreeNode* n = scene->CTree::GetFirstNode(nullptr); n; n = scene->CTree::GetNextNode(n, nullptr))
      count += static_cast<const C3DSceneNode*>(n)->GetObjectKindOf() != 0;
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DeleteMe(scene);
}

// World matrices of every node; the caches are cleared before each pass so
// that every pass evaluates the keys.
void BM_WorldMatrices(benchmark::State& state) {
  C3DScene* scene = MakeScene(int(state.range(0)));
  C4x4TMatrix<float> m;
  for (auto _ : state) {
    scene->GetRoot()->Invalidate(0, true);
    C3DNodePos pos = scene->GetFirstNode(~0u, 0, nullptr, nullptr);
    while (C3DSceneNode* node = scene->GetNextNode(pos)) node->GetNodeTM(1, m, true);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DeleteMe(scene);
}

}  // namespace

BENCHMARK(BM_IterateScene)->Arg(1000)->Arg(100000);
BENCHMARK(BM_IterateSharedOnce)->Arg(1000)->Arg(100000);
BENCHMARK(BM_PlainTreeWalk)->Arg(1000)->Arg(100000);
BENCHMARK(BM_WorldMatrices)->Arg(1000)->Arg(100000);
BENCHMARK_MAIN();
