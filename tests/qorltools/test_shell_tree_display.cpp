// The shell folder tree on an X11 display: a real click on a folder's
// button opens it, and its children's names and pictures are read back
// from the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/display_x11.h"
#include "qorltools/controls/shell_tree_ctrl.h"
#include "qorltools/files/zip_archive.h"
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

// A tree filling a popup host of that height on the display.
void MakeTree(Host& host, int height, CShellTreeCtrl*& tree) {
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"shell tree", WS_POPUP | WS_VISIBLE, 60, 60, 300, height,
                            nullptr, nullptr));
  tree = new CShellTreeCtrl;
  ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                           RECT{0, 0, 300, height}, &host, 5));
  wintest::Pump();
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
  CShellTreeCtrl* tree = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 260, tree));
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

// The item of that text among the children of parent, or null.
HTREEITEM ChildNamed(CShellTreeCtrl& tree, HTREEITEM parent, const wchar_t* text) {
  for (HTREEITEM child = tree.GetChildItem(parent); child != nullptr; child = tree.GetNextSiblingItem(child))
    if (tree.GetItemText(child) == text) return child;
  return nullptr;
}

// An archive of (name inside, file on disk) entries.
void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  CZip zip;
  ASSERT_TRUE(zip.Open(std::wstring(path.begin(), path.end()).c_str(), CZipArchive::zipCreate, 0));
  for (const auto& [inside, file] : entries)
    ASSERT_TRUE(zip.AddNewFile(std::wstring(file.begin(), file.end()).c_str(),
                               std::wstring(inside.begin(), inside.end()).c_str(), 6));
  zip.Close(0, false);
}

TEST(ShellTreeDisplay, ZipArchivesOpenAsFoldersAndANestedOneThroughATemporaryCopy) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  char name[] = "/tmp/xshellzipXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string root = name;
  const std::string scratch = root + "-scratch";
  fs::create_directories(root + "/tmp");
  fs::create_directories(scratch);
  {
    std::ofstream(scratch + "/y.txt") << "why";
    std::ofstream(scratch + "/inner.txt") << "in";
  }
  MakeArchive(scratch + "/b.zip", {{"inner.txt", scratch + "/inner.txt"}});
  MakeArchive(root + "/a.zip", {{"x/y.txt", scratch + "/y.txt"}, {"b.zip", scratch + "/b.zip"}});
  std::ofstream(root + "/plain.txt") << "not shown";
  const char* oldTmp = getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);

  Host host;
  CShellTreeCtrl* tree = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 400, tree));
  CShellPidl list(std::wstring(root.begin(), root.end()).c_str(), nullptr);
  HTREEITEM top = tree->AddRootItem(list, SHELLTREE_ROOT | SHELLTREE_ZIP_CHILDREN, TVI_ROOT);
  ASSERT_NE(top, nullptr);
  tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(host.m_hWnd, 250, 300) != CLR_INVALID; }));
  auto open = [&](HTREEITEM item) {
    const POINT button = ButtonOf(*tree, item);
    ASSERT_NE(button.x, -1) << "no button";
    ASSERT_TRUE(SendDisplayClick(host.m_hWnd, button.x, button.y));
    ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetChildItem(item) != nullptr; }));
  };
  open(top);
  // The archive stands among the folders; a plain file does not.
  HTREEITEM archive = ChildNamed(*tree, top, L"a.zip");
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(ChildNamed(*tree, top, L"plain.txt"), nullptr);
  open(archive);
  HTREEITEM x = ChildNamed(*tree, archive, L"x");
  HTREEITEM nested = ChildNamed(*tree, archive, L"b.zip");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(nested, nullptr);
  open(x);
  HTREEITEM y = ChildNamed(*tree, x, L"y.txt");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(std::wstring(tree->GetPath(y)), std::wstring(fs::path(root + "/a.zip/x/y.txt").wstring()));

  // Choosing the archive inside the archive opens a copy taken out into a
  // temporary folder, expanded to its entries.
  auto choose = [&](HTREEITEM item) {
    RECT label{};
    ASSERT_TRUE(tree->GetItemRect(item, &label, TRUE));
    ASSERT_TRUE(SendDisplayClick(host.m_hWnd, (label.left + label.right) / 2, (label.top + label.bottom) / 2));
  };
  choose(nested);
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetTemporaryFolders().GetSize() == 1; }));
  std::string copyFolder = fs::path(std::wstring(tree->GetTemporaryFolders()[0])).string();
  EXPECT_NE(copyFolder.find("tmpzip"), std::string::npos);
  EXPECT_EQ(copyFolder.rfind(root + "/tmp/", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(copyFolder + "/b.zip"));
  HTREEITEM copy = tree->GetSelectedItem();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(tree->GetItemText(copy), L"b.zip");
  ASSERT_TRUE(wintest::PumpUntil([&] { return ChildNamed(*tree, copy, L"inner.txt") != nullptr; }));

  // Choosing a folder outside the copies removes them half a second later.
  choose(top);
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetTemporaryFolders().GetSize() == 0; }));
  EXPECT_FALSE(fs::exists(copyFolder));
  choose(nested);
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetTemporaryFolders().GetSize() == 1; }));
  copyFolder = fs::path(std::wstring(tree->GetTemporaryFolders()[0])).string();
  EXPECT_TRUE(fs::is_regular_file(copyFolder + "/b.zip"));

  // Once the tree closes no temporary copy is left.
  tree->DestroyWindow();
  delete tree;
  host.DestroyWindow();
  wintest::Pump();
  EXPECT_FALSE(fs::exists(copyFolder));
  if (oldTmp != nullptr) setenv("TMPDIR", savedTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  fs::remove_all(scratch, ignored);
}

}  // namespace
