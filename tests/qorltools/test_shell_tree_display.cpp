// The shell folder tree on an X11 display: a real click on a folder's
// button opens it, and its children's names and pictures are read back
// from the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "platform/win32/display_x11.h"
#include "qorltools/controls/shell_tree_ctrl.h"
#include "qorltools/files/zip_archive.h"
#include "qorltools/framework/menu_bar.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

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

// A tree filling a popup host of that height on the display, with the
// folder as its one root item, once the display shows it.
void MakeTree(Host& host, int height, const std::string& root, unsigned int flags, CShellTreeCtrl*& tree,
              HTREEITEM& top) {
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"shell tree", WS_POPUP | WS_VISIBLE, 60, 60, 300, height,
                            nullptr, nullptr));
  tree = new CShellTreeCtrl;
  ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                           RECT{0, 0, 300, height}, &host, 5));
  wintest::Pump();
  CShellPidl list(std::wstring(root.begin(), root.end()).c_str(), nullptr);
  top = tree->AddRootItem(list, flags | SHELLTREE_ROOT, TVI_ROOT);
  ASSERT_NE(top, nullptr);
  tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(host.m_hWnd, 250, height - 60) != CLR_INVALID; }));
}

// The tree and its host gone, and the test's folder.
void DropTree(Host& host, CShellTreeCtrl* tree, const std::string& root) {
  tree->DestroyWindow();
  delete tree;
  host.DestroyWindow();
  wintest::Pump();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

// A new folder of the test's own under /tmp.
std::string NewFolder(const char* prefix) {
  std::string name = std::string("/tmp/") + prefix + "XXXXXX";
  return mkdtemp(name.data()) != nullptr ? name : std::string();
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
  const std::string root = NewFolder("xshelldisp");
  ASSERT_FALSE(root.empty());
  fs::create_directories(root + "/first/inner");
  fs::create_directories(root + "/second");
  Host host;
  CShellTreeCtrl* tree = nullptr;
  HTREEITEM top = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 260, root, 0, tree, top));
  const POINT button = ButtonOf(*tree, top);
  ASSERT_NE(button.x, -1);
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
  DropTree(host, tree, root);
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
  const std::string root = NewFolder("xshellzip");
  ASSERT_FALSE(root.empty());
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
  HTREEITEM top = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 400, root, SHELLTREE_ZIP_CHILDREN, tree, top));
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

// Another client on the display that holds the CLIPBOARD selection with a
// file list in one target, as a file manager does after a copy or a cut,
// and answers requests for it until it is stopped.
class ClipboardOwnerClient {
 public:
  ClipboardOwnerClient(const std::string& display, std::string target, std::string bytes)
      : x_(XOpenDisplay(display.c_str())), target_(std::move(target)), bytes_(std::move(bytes)) {}
  ~ClipboardOwnerClient() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  bool Start() {
    if (x_ == nullptr) return false;
    self_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(x_, "CLIPBOARD", False);
    XSetSelectionOwner(x_, clipboard, self_, CurrentTime);
    XSync(x_, False);
    if (XGetSelectionOwner(x_, clipboard) != self_) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }

 private:
  void Run() {
    const Atom target = XInternAtom(x_, target_.c_str(), False);
    while (!done_) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor, reply.selection = r.selection, reply.target = r.target, reply.time = r.time;
        reply.property = None;
        if (r.target == target) {
          XChangeProperty(x_, r.requestor, r.property, target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(bytes_.data()), int(bytes_.size()));
          reply.property = r.property;
        }
        XSendEvent(x_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(x_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Display* x_ = nullptr;
  ::Window self_ = 0;
  std::string target_, bytes_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(ShellTreeDisplay, FilesAnotherProgramPutOnTheClipboardArePastedIntoTheChosenFolder) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  const std::string root = NewFolder("xshellclip");
  ASSERT_FALSE(root.empty());
  fs::create_directories(root + "/dest");
  fs::create_directories(root + "/src");
  for (const char* file : {"one.txt", "two.txt", "three.txt"}) std::ofstream(root + "/src/" + file) << file;
  const std::string src = "file://" + root + "/src/";
  struct Case {
    const char* target;
    std::string bytes;
    const char* file;
    bool moved;
  };
  // A file manager's own target tells a cut from a copy; a plain URI list
  // is a copy, and names of other machines or that climb are left out.
  const Case cases[] = {
      {"x-special/gnome-copied-files", "cut\n" + src + "one.txt", "one.txt", true},
      {"x-special/gnome-copied-files", "copy\n" + src + "two.txt", "two.txt", false},
      {"text/uri-list", "file://elsewhere/etc/passwd\r\n" + src + "../src/one.txt\r\n" + src + "three.txt\r\n",
       "three.txt", false},
  };

  Host host;
  CShellTreeCtrl* tree = nullptr;
  HTREEITEM top = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 300, root, 0, tree, top));
  const POINT button = ButtonOf(*tree, top);
  ASSERT_TRUE(SendDisplayClick(host.m_hWnd, button.x, button.y));
  ASSERT_TRUE(wintest::PumpUntil([&] { return ChildNamed(*tree, top, L"dest") != nullptr; }));
  HTREEITEM dest = ChildNamed(*tree, top, L"dest");
  RECT label{};
  ASSERT_TRUE(tree->GetItemRect(dest, &label, TRUE));
  ASSERT_TRUE(SendDisplayClick(host.m_hWnd, (label.left + label.right) / 2, (label.top + label.bottom) / 2));
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree->GetSelectedItem() == dest; }));
  tree->SetFocus();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ClipboardOwnerClient owner(display.name(), c.target, c.bytes);
    ASSERT_TRUE(owner.Start());
    EXPECT_TRUE(wintest::PumpUntil([&] { return tree->CanPasteSelectedItem() == 1; }));
    const unsigned long chord[2] = {XK_Control_L, XK_v};
    ASSERT_TRUE(SendDisplayKeys(host.m_hWnd, chord, 2));
    EXPECT_TRUE(wintest::PumpUntil([&] { return fs::exists(root + "/dest/" + c.file); }));
    EXPECT_EQ(fs::exists(root + "/src/" + c.file), !c.moved);
  }
  // Only the files named were pasted.
  std::set<std::string> pasted;
  for (const auto& entry : fs::directory_iterator(root + "/dest")) pasted.insert(entry.path().filename().string());
  EXPECT_EQ(pasted, (std::set<std::string>{"one.txt", "two.txt", "three.txt"}));

  DropTree(host, tree, root);
}


// What a timer sees of the shell tree's right menu while it is open.
struct ShellMenuSeen {
  bool custom = false;       // the framework's pop-up showed it
  bool initTold = false;     // the tree was told of the menu's level by the loop
  bool closed = false;       // Escape was typed
  Display* x = nullptr;
  ::Window to = 0;
};
ShellMenuSeen g_shellMenu;
WNDPROC g_treeProc = nullptr;

LRESULT WatchTree(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP) g_shellMenu.initTold = true;
  return ::CallWindowProcW(g_treeProc, hwnd, message, wParam, lParam);
}

void LookAtShellMenu(HWND, UINT, UINT_PTR, DWORD) {
  HWND layer = ::FindWindowW(L"#32768", nullptr);
  if (layer == nullptr || !::IsWindowVisible(layer) || g_shellMenu.closed) return;
  g_shellMenu.custom = GetActivePopupMenu() != nullptr;
  g_shellMenu.closed = true;
  wintest::SendXKey(g_shellMenu.x, g_shellMenu.to, XK_Escape);
}

// A right click on a folder opens its shell menu as a pop-up of the
// framework's menus, and the tree, to which the shell's entries are
// attached, is told by the menu loop of the level it opens.
TEST(ShellTreeDisplay, ARightClickOnAFolderShowsItsShellMenuAsACustomPopup) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  const std::string root = NewFolder("xshellmenu");
  ASSERT_FALSE(root.empty());
  Host host;
  CShellTreeCtrl* tree = nullptr;
  HTREEITEM top = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeTree(host, 260, root, 0, tree, top));
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  g_shellMenu = ShellMenuSeen{};
  g_shellMenu.x = x;
  g_shellMenu.to = GetDisplayWindow(host.m_hWnd);
  g_treeProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(tree->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchTree)));
  RECT label{};
  ASSERT_TRUE(tree->GetItemRect(top, &label, TRUE));
  const int px = (label.left + label.right) / 2, py = (label.top + label.bottom) / 2;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &LookAtShellMenu);
  wintest::SendXPointer(x, g_shellMenu.to, px, py, ButtonPress, Button3);
  wintest::SendXPointer(x, g_shellMenu.to, px, py, ButtonRelease, Button3, Button3Mask);
  EXPECT_TRUE(wintest::PumpUntil([&] { return g_shellMenu.closed && ::FindWindowW(L"#32768", nullptr) == nullptr; }));
  ::KillTimer(nullptr, timer);
  EXPECT_TRUE(g_shellMenu.custom) << "the menu was shown without a custom pop-up";
  EXPECT_TRUE(g_shellMenu.initTold);
  ::SetWindowLongPtrW(tree->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_treeProc));
  XCloseDisplay(x);
  DropTree(host, tree, root);
}

}  // namespace
