// The custom tree and list controls at 100,000 items, each beside a plain
// reference doing the same work on a std::vector in the same run:
// - the tree filled from a model, expanded, selected and emptied (the
//   reference: records pushed, flagged twice and cleared);
// - the list scrolled page by page with its custom-draw hooks painting, and
//   searched by text (the reference: the same strings searched in a vector).
#include <benchmark/benchmark.h>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/mfc/wnd.h"
#include "qorltools/controls/custom_list_ctrl.h"
#include "qorltools/controls/custom_tree.h"

namespace {

// Drives real tree and list windows under one hidden-from-layout parent and times the same kind of
// work on vectors. The tree benchmark and its reference both rebuild the model inside the timed
// loop, so that cost appears on both sides. The list is filled once and shared by the scrolling
// and search benchmarks, which leave its rows unchanged.
constexpr int kItems = 100000;
// 100 top items of 9 branches of 110 leaves each: 100 * (1 + 9 * 111) = 100,000 items.
constexpr int kTop = 100, kBranches = 9, kLeaves = 110;

class NamedNode : public CTreeNode {
 public:
  explicit NamedNode(std::wstring name) : m_name(std::move(name)) {}
  CXTString<wchar_t> GetDisplayName() const override { return CXTString<wchar_t>(m_name.c_str()); }

 private:
  std::wstring m_name;
};

int BuildModel(CTree& tree) {
  tree.SetRoot(new NamedNode(L"root"));
  int count = 0;
  for (int t = 0; t < kTop; ++t) {
    auto* top = new NamedNode(L"top " + std::to_wstring(t));
    tree.AddChild(nullptr, top, true);
    ++count;
    for (int b = 0; b < kBranches; ++b) {
      auto* branch = new NamedNode(L"branch " + std::to_wstring(b));
      tree.AddChild(top, branch, true);
      ++count;
      // The limit only caps leaves, as top items and branches are added regardless. With the
      // present constants the count reaches 100,000 exactly at the last leaf, so nothing is cut
      // off.
      for (int l = 0; l < kLeaves && count < kItems; ++l, ++count)
        tree.AddChild(branch, new NamedNode(L"leaf " + std::to_wstring(l)), true);
    }
  }
  return count;
}

// Created on first use and kept through a pointer that is never deleted, so no destructor runs for
// it at exit.
CWnd& Parent() {
  static CWnd* parent = [] {
    auto* wnd = new CWnd;
    wnd->CreateEx(0, AfxRegisterWndClass(0), L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr);
    return wnd;
  }();
  return *parent;
}

void BM_TreeFillExpandSelectDelete(benchmark::State& state) {
  CCustomTree tree(0);
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, RECT{0, 0, 400, 500}, &Parent(), 1);
  int items = 0;
  for (auto _ : state) {
    CTree model;
    items = BuildModel(model);
    tree.AttachTree(&model, 0, 0);
    tree.ExpandAll(nullptr, true, false);
    tree.SelectAll(true);
    benchmark::DoNotOptimize(tree.GetSelectedItemsNbr());
    // The control outlives each iteration but the model does not, so the tree is emptied and
    // detached before the model goes out of scope.
    tree.DeleteAllItems(true);
    tree.DetachTree(0);
  }
  state.SetItemsProcessed(state.iterations() * items);
  tree.DestroyWindow();
}
BENCHMARK(BM_TreeFillExpandSelectDelete)->Unit(benchmark::kMillisecond);

struct PlainItem {
  std::wstring text;
  unsigned state = 0;
};

void BM_TreeReferenceVector(benchmark::State& state) {
  for (auto _ : state) {
    CTree model;
    const int count = BuildModel(model);
    std::vector<PlainItem> items;
    for (CTreeNode* n = model.GetFirstNode(nullptr); n != nullptr; n = model.GetNextNode(n, nullptr))
      items.push_back(PlainItem{static_cast<const wchar_t*>(n->GetDisplayName())});
    // Two separate passes stand for ExpandAll and SelectAll, which also run one after the other.
    for (PlainItem& item : items) item.state |= 0x20;  // expanded
    int selected = 0;
    for (PlainItem& item : items) item.state |= 0x2, ++selected;
    benchmark::DoNotOptimize(selected);
    items.clear();
    state.counters["items"] = count;
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TreeReferenceVector)->Unit(benchmark::kMillisecond);

// A list whose item hooks run for every painted row.
class HookedList : public CCustomListCtrl {
 public:
  int painted = 0;
  int IsNotifyItemDraw() override { return 1; }
  // Counts its own calls, then colours odd rows dark blue and leaves even rows at the default.
  COLORREF TextColorForItem(int item, UINT, LPARAM) override { return ++painted, item % 2 ? RGB(0, 0, 128) : CLR_DEFAULT; }
};

HookedList& FilledList() {
  static HookedList* list = [] {
    auto* l = new HookedList;
    l->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 400, 500}, &Parent(), 2);
    l->InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    for (int i = 0; i < kItems; ++i) l->InsertItem(i, (L"row " + std::to_wstring(i)).c_str());
    return l;
  }();
  return *list;
}

void BM_ListScrollPaint(benchmark::State& state) {
  HookedList& list = FilledList();
  constexpr int kPages = 200;
  for (auto _ : state) {
    // Starts every iteration from the top; otherwise later ones would page down at the end of the
    // list with nothing left to scroll.
    list.EnsureVisible(0, FALSE);
    for (int page = 0; page < kPages; ++page) {
      list.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
      // RDW_UPDATENOW paints before the call returns. Without it the paint message would wait for
      // a message loop, which this benchmark does not run, and painting would escape the timing.
      list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPages);
  // The list is shared and its counter is never reset, so this is the running total over all calls
  // of this benchmark, not a figure per iteration.
  state.counters["rows_painted"] = double(list.painted);
}
BENCHMARK(BM_ListScrollPaint)->Unit(benchmark::kMillisecond);

void BM_ListFindByText(benchmark::State& state) {
  HookedList& list = FilledList();
  // The text belongs to the last row and differs from it in case, so a match needs a comparison
  // that ignores case and a search that goes to the end.
  const CXTString<wchar_t> wanted(L"ROW 99999");
  for (auto _ : state) benchmark::DoNotOptimize(list.FindItemByTxt(wanted, 1, 0, 10));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ListFindByText)->Unit(benchmark::kMillisecond);

void BM_ListFindReferenceVector(benchmark::State& state) {
  std::vector<std::wstring> rows;
  for (int i = 0; i < kItems; ++i) rows.push_back(L"row " + std::to_wstring(i));
  const std::wstring wanted = L"ROW 99999";
  for (auto _ : state) {
    int found = -1;
    // Starts at row 11, just after the 10 passed to FindItemByTxt, and stops at the first match.
    for (int i = 11; i < kItems && found < 0; ++i) {
      const std::wstring& row = rows[size_t(i)];
      // Comparing lengths first rejects rows 11 to 9999 without looking at a character, since the
      // wanted text has nine; the rest are compared until the first difference.
      bool same = row.size() == wanted.size();
      for (size_t c = 0; same && c < row.size(); ++c) same = std::towlower(wint_t(row[c])) == std::towlower(wint_t(wanted[c]));
      if (same) found = i;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ListFindReferenceVector)->Unit(benchmark::kMillisecond);

}  // namespace
