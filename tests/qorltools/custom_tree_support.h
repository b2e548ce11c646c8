// What the tree control's tests share: a model of named nodes, a parent
// window that reflects notifications, a tree that records what it is told
// and answers its permission hooks from sets, and scripted mouse input on
// the tree's items.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/window_timers.h"
#include "qorltools/controls/custom_tree.h"
#include "tests/platform/win32/window_test_support.h"

namespace treetest {

class NamedNode : public CTreeNode {
 public:
  explicit NamedNode(std::wstring name) : m_name(std::move(name)) {}
  CXTString<wchar_t> GetDisplayName() const override { return CXTString<wchar_t>(m_name.c_str()); }
  CTreeNode* CopyFrom(unsigned int) const override { return new NamedNode(m_name); }
  const std::wstring& Name() const { return m_name; }

 private:
  std::wstring m_name;
};

// A model built from a list of (parent index, name); index -1 is the root.
inline std::vector<NamedNode*> Build(CTree& tree, const std::vector<std::pair<int, std::wstring>>& layout) {
  tree.SetRoot(new NamedNode(L"root"));
  std::vector<NamedNode*> nodes;
  for (const auto& [parent, name] : layout) {
    auto* node = new NamedNode(name);
    tree.AddChild(parent < 0 ? nullptr : nodes[size_t(parent)], node, true);
    nodes.push_back(node);
  }
  return nodes;
}

// Every node name of the model below the root, depth first.
inline std::wstring ModelNames(CTree& tree) {
  std::wstring out;
  for (CTreeNode* n = tree.GetFirstNode(nullptr); n != nullptr; n = tree.GetNextNode(n, nullptr)) {
    if (!out.empty()) out += L",";
    out += static_cast<NamedNode*>(n)->Name();
  }
  return out;
}

class ParentWnd : public CWnd {
 public:
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"trees", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 420, 520, nullptr,
                    nullptr);
  }
};

class RecordingTree : public CCustomTree {
 public:
  explicit RecordingTree(int mode) : CCustomTree(mode) {}
  std::vector<std::pair<HTREEITEM, int>> changes;
  int multiChanges = 0;
  std::set<HTREEITEM> refuseCheck, refuseDelete;
  std::vector<HTREEITEM> deleteCalls;
  std::vector<std::wstring> renames;
  std::vector<std::pair<HTREEITEM, _TreeCheckState>> checkChanges;
  int checkBrackets = 0;

  void SelectionChange(HTREEITEM item, int selected) override { changes.emplace_back(item, selected); }
  void OnMultiSelectionChanged() override { ++multiChanges; }
  int CanChangeCheckState(HTREEITEM item, _TreeCheckState) override { return refuseCheck.count(item) == 0; }
  void CheckStateChange(HTREEITEM item, _TreeCheckState state) override { checkChanges.emplace_back(item, state); }
  void BeginCheckStateChange() override { ++checkBrackets; }
  int UserCanDeleteItem(HTREEITEM item) override { return refuseDelete.count(item) == 0; }
  int UserDeleteItem(HTREEITEM item) override {
    deleteCalls.push_back(item);
    return CCustomTree::UserDeleteItem(item);
  }
  int UserRenameItem(HTREEITEM, CXTString<wchar_t>& text) override {
    renames.emplace_back(static_cast<const wchar_t*>(text));
    return 1;
  }
  void Reset() {
    changes.clear();
    multiChanges = 0;
    checkChanges.clear();
  }
};

// The items of the tree, depth first.
inline std::vector<HTREEITEM> AllItems(CCustomTree& tree) {
  std::vector<HTREEITEM> out;
  for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, true)) out.push_back(item);
  return out;
}

inline std::wstring Text(CCustomTree& tree, HTREEITEM item) { return item == nullptr ? L"-" : tree.GetItemText(item); }

// The texts of the items in the selection set, in tree order.
inline std::wstring Selected(CCustomTree& tree) {
  std::wstring out;
  for (HTREEITEM item : AllItems(tree))
    if (tree.IsItemSelected(item)) out += (out.empty() ? L"" : L",") + tree.GetItemText(item);
  return out;
}

inline HTREEITEM ByText(CCustomTree& tree, const std::wstring& text) {
  for (HTREEITEM item : AllItems(tree))
    if (tree.GetItemText(item) == text) return item;
  return nullptr;
}

// The screen point on an item's part (TVHT_ONITEMLABEL, TVHT_ONITEMSTATEICON ...).
inline POINT PointOn(CCustomTree& tree, HTREEITEM item, UINT part) {
  RECT row{};
  tree.GetItemRect(item, &row, FALSE);
  const int y = (row.top + row.bottom) / 2;
  for (int x = 0; x < row.right; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, y), &flags) == item && (flags & part)) {
      POINT p{x + 2, y};
      if (part == TVHT_ONITEMLABEL) p.x += 4;
      ::ClientToScreen(tree.m_hWnd, &p);
      return p;
    }
  }
  return POINT{-1, -1};
}

inline void Press(POINT p, bool down) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = p.x;
  in.mi.dy = p.y;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  SendInput(1, &in, sizeof(INPUT));
}

// A click with modifier keys held; the clock moves on so that clicks never
// pair into double clicks.
inline void ClickWith(POINT p, const std::vector<UINT>& keys = {}) {
  for (UINT k : keys) wintest::Key(k, true);
  wintest::Click(p);
  for (UINT k : keys) wintest::Key(k, false);
  wintest::Pump();
  AdvanceManualClock(1000);
  wintest::Pump();
}

inline void KeyWith(UINT vk, const std::vector<UINT>& keys = {}) {
  for (UINT k : keys) wintest::Key(k, true);
  wintest::Tap(vk);
  for (UINT k : keys) wintest::Key(k, false);
  wintest::Pump();
}

// A parent window on the manual clock, the tree made in it and the model
// a { a1 { a11 } a2 } b { b1 } c.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(50000);
    ASSERT_TRUE(parent.Make());
    ::SetForegroundWindow(parent.m_hWnd);
  }
  void TearDown() override {
    delete tree;
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  RecordingTree& Make(int mode, DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    tree = new RecordingTree(mode);
    EXPECT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 400, 480}, &parent, 7));
    wintest::Pump();  // the image lists arrive
    tree->SetFocus();
    return *tree;
  }
  // The sample model, attached sorted and expanded.
  RecordingTree& MakeSample(int mode, DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    nodes = Build(model, {{-1, L"a"}, {0, L"a1"}, {1, L"a11"}, {0, L"a2"}, {-1, L"b"}, {4, L"b1"}, {-1, L"c"}});
    Make(mode, style).AttachTree(&model, 1, 1);
    tree->SetFocus();
    return *tree;
  }
  HTREEITEM I(const wchar_t* text) { return ByText(*tree, text); }
  POINT Label(const wchar_t* text) { return PointOn(*tree, I(text), TVHT_ONITEMLABEL); }

  ParentWnd parent;
  RecordingTree* tree = nullptr;
  CTree model;
  std::vector<NamedNode*> nodes;
};

}  // namespace treetest
