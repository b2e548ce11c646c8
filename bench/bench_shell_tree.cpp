// The shell folder tree on a folder of 20,000 entries, beside a plain
// reference in the same run:
// - opening the folder: the listing on its thread, the items inserted and
//   sorted, then the first paint of the tree (the reference: the same
//   folder read with std::filesystem into a vector of names and sorted);
// - refreshing the opened folder after nothing changed (every item found
//   again and re-filled).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/mfc/wnd.h"
#include "qorltools/controls/shell_tree_ctrl.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 20000;

// 20,000 files in a fresh temporary folder, made once per run.
const std::string& BigFolder() {
  static std::string path = [] {
    char name[] = "/tmp/xbenchshellXXXXXX";
    std::string made = mkdtemp(name) != nullptr ? name : "";
    for (int i = 0; i < kEntries && !made.empty(); ++i) std::ofstream(made + "/entry " + std::to_string(i) + ".txt");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(BigFolder(), ignored);
    });
    return made;
  }();
  return path;
}

CWnd& Parent() {
  static CWnd* parent = [] {
    auto* wnd = new CWnd;
    wnd->CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr);
    return wnd;
  }();
  return *parent;
}

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

HTREEITEM MakeTree(CShellTreeCtrl& tree) {
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, RECT{0, 0, 580, 580}, &Parent(), 1);
  Pump();
  const std::string& folder = BigFolder();
  CShellPidl list(std::wstring(folder.begin(), folder.end()).c_str(), nullptr);
  return tree.AddRootItem(list, SHELLTREE_FILES | SHELLTREE_ROOT, TVI_ROOT);
}

void BM_ShellTreeOpenAndFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* tree = new CShellTreeCtrl;
    HTREEITEM top = MakeTree(*tree);
    state.ResumeTiming();
    tree->Expand(top, TVE_EXPAND);
    tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    benchmark::DoNotOptimize(tree->GetCount());
    state.PauseTiming();
    tree->DestroyWindow();
    delete tree;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ShellTreeOpenAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ShellTreeRefreshUnchanged(benchmark::State& state) {
  auto* tree = new CShellTreeCtrl;
  HTREEITEM top = MakeTree(*tree);
  tree->Expand(top, TVE_EXPAND);
  for (auto _ : state) {
    tree->Refresh(top, false);
    benchmark::DoNotOptimize(tree->GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  tree->DestroyWindow();
  delete tree;
}
BENCHMARK(BM_ShellTreeRefreshUnchanged)->Unit(benchmark::kMillisecond);

void BM_ReferenceListAndSort(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(BigFolder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReferenceListAndSort)->Unit(benchmark::kMillisecond);

}  // namespace
