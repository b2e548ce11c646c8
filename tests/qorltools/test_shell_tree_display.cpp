// The shell folder tree on an X11 display: a real click on a folder's
// button opens it, and its children's names and pictures are read back
// from the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/win32/display_x11.h"
#include "qorltools/controls/shell_tree_ctrl.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

namespace fs = std::filesystem;

class Host : public CWnd {};

// The tree fills its popup host, so that the tree's client points are the
// host window's points.
// The client point of the item's button, or (-1, -1).
POINT ButtonOf(CShellTreeCtrl& tree, HTREEITEM item) {
  RECT row{};
  tree.GetItemRect(item, &row, FALSE);
  const int y = (row.top + row.bottom) / 2;
  for (int x = 0; x < row.right; ++x) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(x, y), &flags) == item && (flags & TVHT_ONITEMBUTTON)) return POINT{x + 3, y};
  }
  return POINT{-1, -1};
}

// Whether some pixel of the rectangle is dark (text drawn there).
bool HasDarkPixel(HWND hwnd, const RECT& r) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = GetDisplayedPixel(hwnd, x, y);
      if (c != CLR_INVALID && GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) return true;
    }
  return false;
}

TEST(ShellTreeDisplay, ARealClickOpensAFolderAndItsChildrenAreDrawn) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  char name[] = "/tmp/xshelldispXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string root = name;
  fs::create_directories(root + "/first/inner");
  fs::create_directories(root + "/second");
  Host host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"shell tree", WS_POPUP | WS_VISIBLE, 60, 60, 300,
                            260, nullptr, nullptr));
  auto* tree = new CShellTreeCtrl;
  ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                           RECT{0, 0, 300, 260}, &host, 5));
  wintest::Pump();
  CShellPidl list(std::wstring(root.begin(), root.end()).c_str(), nullptr);
  HTREEITEM top = tree->AddRootItem(list, SHELLTREE_ROOT, TVI_ROOT);
  ASSERT_NE(top, nullptr);
  tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  const POINT button = ButtonOf(*tree, top);
  ASSERT_NE(button.x, -1);
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(host.m_hWnd, 250, 200) != CLR_INVALID; }));
  ASSERT_TRUE(SendDisplayClick(host.m_hWnd, button.x, button.y));
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetChildItem(top) != nullptr; }));
  HTREEITEM first = tree->GetChildItem(top);
  HTREEITEM second = tree->GetNextSiblingItem(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(tree->GetItemText(first), L"first");
  EXPECT_EQ(tree->GetItemText(second), L"second");
  // The names are drawn in their label rectangles; the row below is empty.
  RECT label{}, below{};
  ASSERT_TRUE(tree->GetItemRect(second, &label, TRUE));
  below = label;
  OffsetRect(&below, 0, 3 * (label.bottom - label.top));
  EXPECT_TRUE(wintest::PumpUntil([&] { return HasDarkPixel(host.m_hWnd, label); }));
  EXPECT_FALSE(HasDarkPixel(host.m_hWnd, below));
  // The folder picture stands left of the label.
  RECT picture{label.left - 18, label.top, label.left - 2, label.bottom};
  EXPECT_TRUE(HasDarkPixel(host.m_hWnd, picture) ||
              GetDisplayedPixel(host.m_hWnd, label.left - 10, (label.top + label.bottom) / 2) != tree->GetBkColor());
  tree->DestroyWindow();
  delete tree;
  host.DestroyWindow();
  wintest::Pump();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
