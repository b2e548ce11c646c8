// Element arrays and trees under the point and face lists and the scene
// graph: appending and copying ten million 12-byte records, and walking a
// tree of a million nodes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "qorltools/runtime/element_array.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/tree.h"

namespace {

constexpr int kRecords = 10'000'000;

struct Record {
  float x, y, z;
};

// A plain 12-byte kind, as a point list uses.
class CBenchRecordMethods : public CElementMethods {
  XDECLARE_CREATABLE_CLASS(CBenchRecordMethods)
 public:
  uint64_t GetSizeof() const override { return sizeof(Record); }
  unsigned int GetType() const override { return FCC("BREC"); }
  unsigned int GetBaseType() const override { return FCC("BREC"); }
  void ConstructElement(void* e) override { std::memset(e, 0, sizeof(Record)); }
};

}  // namespace

XIMPLEMENT_CREATABLE_CLASS(CBenchRecordMethods, CElementMethods, 1)

namespace {

enum Growth { kDoubling = 0, kPreAllocated = 1 };

// range(0): records; range(1): growth.
void BM_ElementArrayAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  const Growth growth = Growth(state.range(1));
  for (auto _ : state) {
    CElementArray a(new CBenchRecordMethods);
    if (growth == kPreAllocated)
      a.PreAllocate(n);
    else
      a.SetSize(0, false, -2);
    Record r{0, 1, 2};
    for (int i = 0; i < n; ++i) {
      r.x = float(i);
      a.Add(&r);
    }
    benchmark::DoNotOptimize(a.GetFirst());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(Record)));
}
BENCHMARK(BM_ElementArrayAppend)
    ->Args({kRecords, kDoubling})
    ->Args({kRecords, kPreAllocated})
    ->Unit(benchmark::kMillisecond);

// Copy of a filled array into a fresh one of the same kind.
void BM_ElementArrayCopy(benchmark::State& state) {
  const int n = int(state.range(0));
  CElementArray src(new CBenchRecordMethods);
  src.SetSize(n);
  for (auto _ : state) {
    CElementArray dst(new CBenchRecordMethods);
    dst.Copy(src);
    benchmark::DoNotOptimize(dst.GetFirst());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetBytesProcessed(state.iterations() * n * int64_t(sizeof(Record)));
}
BENCHMARK(BM_ElementArrayCopy)->Arg(kRecords)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Trees

constexpr int kNodes = 1'000'000;

class CBenchNode : public CTreeNode {
 public:
  int m_value = 0;
};

class CCountingCallback : public TreeTraversalCallback {
 public:
  explicit CCountingCallback(CTree* tree) : TreeTraversalCallback(tree) {}
  bool OnNode(CTreeNode* node, int code) override {
    if (code != TreeNodeAfter) m_sum += static_cast<CBenchNode*>(node)->m_value;
    return true;
  }
  long long m_sum = 0;
};

// A scene-like tree: nodes with fan-out of about eight, built breadth-first,
// so that siblings are far apart in memory as in a loaded scene.
void BuildTree(CTree& tree, int nodes) {
  tree.SetRoot(new CBenchNode);
  std::vector<CTreeNode*> queue;
  queue.reserve(size_t(nodes) + 1);
  queue.push_back(tree.GetRoot());
  size_t head = 0;
  for (int i = 0; i < nodes; ++i) {
    CBenchNode* n = new CBenchNode;
    n->m_value = i;
    tree.AddChild(queue[head], n, false);
    queue.push_back(n);
    if (i % 8 == 7) ++head;
  }
}

void BM_TreeTraversal(benchmark::State& state) {
  CTree tree;
  BuildTree(tree, int(state.range(0)));
  for (auto _ : state) {
    CCountingCallback callback(&tree);
    tree.DoTraversal(nullptr, TreeTraversalMode(1), &callback);
    benchmark::DoNotOptimize(callback.m_sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeTraversal)->Arg(kNodes)->Unit(benchmark::kMillisecond);

void BM_TreeNextNode(benchmark::State& state) {
  CTree tree;
  BuildTree(tree, int(state.range(0)));
  for (auto _ : state) {
    long long sum = 0;
    for (CTreeNode* n = tree.GetFirstNode(nullptr); n != nullptr; n = tree.GetNextNode(n, nullptr))
      sum += static_cast<CBenchNode*>(n)->m_value;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeNextNode)->Arg(kNodes)->Unit(benchmark::kMillisecond);

}  // namespace
