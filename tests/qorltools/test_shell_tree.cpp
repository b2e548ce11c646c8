// The waiting tree and the shell folder tree over a temporary folder tree,
// driven through the window layer: clicks on the expand buttons, the
// virtual clock for the background listing's timer, and the items, texts
// and files checked afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/win32/drag_drop.h"
#include "qorltools/controls/shell_tree_ctrl.h"
#include "qorltools/framework/file_drag_source.h"
#include "tests/qorltools/custom_tree_support.h"
#include "tests/qorltools/drag_input_support.h"
#include "tests/qorltools/virtual_files_support.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/runtime/report_hooks.h"

namespace fs = std::filesystem;
using namespace treetest;

namespace {

// Widens byte by byte, which holds for the ASCII names used in these tests.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The names of the item's children, in tree order.
std::wstring Children(CTreeCtrl& tree, HTREEITEM item) {
  // The names are joined with commas, so one comparison checks names, number and order together.
  // An item without children gives an empty text.
  std::wstring out;
  for (HTREEITEM c = tree.GetChildItem(item); c != nullptr; c = tree.GetNextSiblingItem(c))
    out += (out.empty() ? L"" : L",") + tree.GetItemText(c);
  return out;
}

bool HasButton(CTreeCtrl& tree, HTREEITEM item) {
  // This reads the item's child mark, not its children: a folder that was not opened yet has a
  // button and no child items.
  TVITEMW tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = item;
  tree.GetItem(&tv);
  return tv.cChildren != 0;
}

// A listing made slow: the first item fetched waits until released.
struct SlowListing {
  std::mutex lock;
  std::condition_variable changed;
  bool released = false;
  bool entered = false;
  // Runs on the thread that lists the folder and holds it until Release. released stays true
  // afterwards, so later items pass straight through. The object lies on the test's stack, so a
  // test must release it, clear the hook and let the listing end before it returns.
  static void Hook(void* user) {
    auto* self = static_cast<SlowListing*>(user);
    std::unique_lock<std::mutex> hold(self->lock);
    self->entered = true;
    self->changed.notify_all();
    // The condition is checked before waiting and after every wake-up, so a Release that came
    // first is not missed and a spurious wake-up does not let the listing go on.
    self->changed.wait(hold, [self] { return self->released; });
  }
  void Release() {
    {
      // The lock is given up before the notification, so the woken thread does not run straight
      // into a mutex still held here.
      std::lock_guard<std::mutex> hold(lock);
      released = true;
    }
    changed.notify_all();
  }
};

// The trash of the desktop in the test's folder for the scope; the earlier
// setting comes back afterwards.
struct TrashInside {
  explicit TrashInside(const std::string& folder) {
    const char* old = getenv("XDG_DATA_HOME");
    // An unset variable is remembered apart from an empty one, because the destructor must unset
    // it in that case.
    had = old != nullptr;
    if (had) saved = old;
    fs::create_directories(folder);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~TrashInside() {
    if (had) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }
  bool had = false;
  std::string saved;
};

class RefreshingTree : public CShellTreeCtrl {
 public:
  // Lets a test decide whether a branch is emptied when it closes; with 0 the children stay.
  int WantsRefresh(HTREEITEM) override { return refreshOnClose; }
  int refreshOnClose = 0;
};

// Each test works on a fresh folder below /tmp with the clock under its control. Make builds the
// tree over that folder, and the tests then act through clicks and keys on the real window.
class ShellTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/xshelltreeXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    // Alpha and alpha2 differ in case so that a case-sensitive sort would show. gamma gets only a
    // file and empty nothing, which matters for the expand buttons.
    for (const char* dir : {"beta", "Alpha", "alpha2/inner/deep", "empty", "gamma"}) fs::create_directories(root + "/" + dir);
    for (const char* file : {"a.txt", "Alpha/x.dat", "gamma/g.txt"}) std::ofstream(root + "/" + file) << "x";
    // From here on timers advance only through AdvanceManualClock, so a test decides when a poll
    // or a pause ends.
    UseManualClock(50000);
    ASSERT_TRUE(parent.Make());
    ::SetForegroundWindow(parent.m_hWnd);
  }
  void TearDown() override {
    // A test that ended early may have left a hook pointing at its own stack, so the hook goes
    // first.
    SetShellEnumerationHook(nullptr, nullptr);
    // The child window goes before its parent. Destroying the window does not free the object, so
    // the delete below is separate.
    if (tree != nullptr) tree->DestroyWindow();
    delete tree;
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
    std::error_code ignored;
    // Selecting a folder in the tree makes it the current directory, so the process steps out
    // before the folders are removed.
    fs::current_path("/", ignored);
    fs::remove_all(root, ignored);
  }
  // The tree with the temporary folder as its one root item.
  RefreshingTree& Make(unsigned int flags, RefreshingTree* made = nullptr) {
    // A test may pass an instance of a derived class; either way the fixture owns it and TearDown
    // deletes it.
    tree = made != nullptr ? made : new RefreshingTree;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a reference.
    EXPECT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS,
                             RECT{0, 0, 400, 480}, &parent, 7));
    wintest::Pump();
    CShellPidl list(W(root).c_str(), nullptr);
    top = tree->AddRootItem(list, flags | SHELLTREE_ROOT, TVI_ROOT);
    EXPECT_NE(top, nullptr);
    tree->SetFocus();
    return *tree;
  }
  // A click on the item's expand button.
  void ClickButton(HTREEITEM item) {
    POINT p = PointOn(*tree, item, TVHT_ONITEMBUTTON);
    // PointOn gives x = -1 when the item has no such spot on screen, for example no button.
    // Clicking there would hit something else and blur the failure.
    ASSERT_NE(p.x, -1);
    ClickWith(p);
  }
  // Finds a direct child by its displayed text, so with SHELLTREE_NO_EXTENSION a.txt has to be
  // asked for as "a". The result is null when there is none.
  HTREEITEM Child(HTREEITEM item, const std::wstring& text) {
    for (HTREEITEM c = tree->GetChildItem(item); c != nullptr; c = tree->GetNextSiblingItem(c))
      if (tree->GetItemText(c) == text) return c;
    return nullptr;
  }
  // An empty argument gives the root itself without a closing slash; "gamma" gives root/gamma.
  std::wstring P(const std::string& rel) { return W(root + (rel.empty() ? "" : "/" + rel)); }

  std::string root;
  ParentWnd parent;
  RefreshingTree* tree = nullptr;
  HTREEITEM top = nullptr;
};

TEST_F(ShellTreeTest, OpeningABranchFillsItSortedAndAnEmptyFillLosesTheButton) {
  Make(0);
  EXPECT_EQ(tree->GetItemText(top), fs::path(root).filename().wstring());
  ASSERT_TRUE(HasButton(*tree, top));
  ClickButton(top);
  // Folders only, without regard to case; the wait item is gone.
  EXPECT_EQ(Children(*tree, top), L"Alpha,alpha2,beta,empty,gamma");
  // While a branch is being filled it holds a waiting item; none may be left once the listing has
  // arrived.
  EXPECT_EQ(tree->GetWaitItem(), nullptr);
  EXPECT_NE(tree->GetItemState(top, TVIS_EXPANDED), 0u);
  // A folder with only files has no button; one with folders has.
  EXPECT_FALSE(HasButton(*tree, Child(top, L"gamma")));
  EXPECT_TRUE(HasButton(*tree, Child(top, L"alpha2")));
}

TEST_F(ShellTreeTest, WithFilesEveryFolderOffersItsButtonUntilItIsFoundEmpty) {
  // With files shown, the button is offered before it is known whether anything is inside. Opening
  // the folder settles it.
  Make(SHELLTREE_FILES | SHELLTREE_NO_EXTENSION);
  ClickButton(top);
  // The folders come first and the file after them, although "a" would sort before "Alpha" by
  // name. Its extension is hidden.
  EXPECT_EQ(Children(*tree, top), L"Alpha,alpha2,beta,empty,gamma,a");
  HTREEITEM empty = Child(top, L"empty");
  ASSERT_TRUE(HasButton(*tree, empty));
  ClickButton(empty);
  EXPECT_FALSE(HasButton(*tree, empty));
  EXPECT_EQ(tree->GetChildItem(empty), nullptr);
}

TEST_F(ShellTreeTest, AFillThatFailsClosesTheBranchAndKeepsItsButton) {
  Make(0);
  ClickButton(top);
  HTREEITEM alpha2 = Child(top, L"alpha2");
  tree->LockRefreshNotification();  // the watch would take the item away
  fs::remove_all(root + "/alpha2");  // gone before it is opened: cannot be read
  ClickButton(alpha2);
  wintest::Pump();
  // A failed reading differs from an empty folder: the button stays so that the user can try
  // again, and the branch closes instead of standing open with nothing in it.
  EXPECT_TRUE(HasButton(*tree, alpha2));
  EXPECT_EQ(tree->GetItemState(alpha2, TVIS_EXPANDED), 0u);
  EXPECT_EQ(tree->GetChildItem(alpha2), nullptr);
  // Back, it opens.
  fs::create_directories(root + "/alpha2/inner");
  // The failure leaves no lasting mark on the item: the same click now reads the folder again.
  ClickButton(alpha2);
  EXPECT_EQ(Children(*tree, alpha2), L"inner");
}

TEST_F(ShellTreeTest, ABranchThatWantsRefreshIsEmptiedOnCloseAndFilledAnew) {
  Make(0);
  tree->refreshOnClose = 1;
  ClickButton(top);
  HTREEITEM alpha2 = Child(top, L"alpha2");
  ClickButton(alpha2);
  EXPECT_EQ(Children(*tree, alpha2), L"inner");
  // refreshOnClose is 1, so closing drops the children and the next opening has to read the disk.
  ClickButton(alpha2);  // closes: the children go
  wintest::Pump();
  EXPECT_EQ(tree->GetChildItem(alpha2), nullptr);
  EXPECT_EQ(tree->GetItemState(alpha2, TVIS_EXPANDED), 0u);
  fs::create_directories(root + "/alpha2/added");
  ClickButton(alpha2);
  // The folder made while the branch was closed shows that it was read again rather than reopened
  // from the old items.
  EXPECT_EQ(Children(*tree, alpha2), L"added,inner");
}

TEST_F(ShellTreeTest, ASlowFolderFillsLaterOnTheTimerInListingOrder) {
  Make(0);
  SlowListing slow;
  SetShellEnumerationHook(&SlowListing::Hook, &slow);
  // The hook holds the very first item, so the click returns without a listing. The tree stops
  // waiting and leaves the rest to its timer.
  ClickButton(top);
  // The listing goes on in the background: the branch closed again, with
  // its button and the item marked.
  auto* data = reinterpret_cast<TVITEMDATA*>(tree->CTreeCtrl::GetItemData(top));
  EXPECT_NE(data->flags & SHELLTREE_ENUMERATING, 0u);
  EXPECT_TRUE(tree->IsEnumerating());
  EXPECT_TRUE(HasButton(*tree, top));
  EXPECT_EQ(tree->GetChildItem(top), nullptr);
  // The waiting thread is released before the hook is cleared; clearing alone would not wake a
  // thread already inside it.
  slow.Release();
  SetShellEnumerationHook(nullptr, nullptr);
  AdvanceManualClock(1000);
  // The condition moves the clock on by a second each time the listing is still running, and the
  // comma then makes it false. Without this the manual clock would stand still and the tree's
  // timer would not fire.
  ASSERT_TRUE(wintest::PumpUntil([&] { return !tree->IsEnumerating() || (AdvanceManualClock(1000), false); }));
  EXPECT_EQ(data->flags & SHELLTREE_ENUMERATING, 0u);
  // Listing order, not sorted: the same names as the directory gives them.
  std::wstring listed;
  // The directory is unchanged between the two readings, so the iterator gives the same order.
  // Files are left out because this tree shows folders only.
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.is_directory()) listed += (listed.empty() ? L"" : L",") + entry.path().filename().wstring();
  EXPECT_EQ(Children(*tree, top), listed);
  // Another click on the button neither sorts the late items nor lists them twice.
  ClickButton(top);
  EXPECT_EQ(Children(*tree, top), listed);
}

// The pixels each step of the listing's animation leaves in the window.
class AnimatedTree : public RefreshingTree {
 public:
  // The base class draws first, then the result is read back from the window. Other kinds of
  // animation draw no bar and are not recorded.
  void DoAnimation(int kind, int total, int position) override {
    CShellTreeCtrl::DoAnimation(kind, total, position);
    if (kind != 0) return;
    CClientDC dc(this);
    const CRect& bar = GetProgressFrame();
    // Three points at half height are sampled: the left edge for the frame, 4 pixels in for the
    // start of the fill, and 50 pixels in for its far end in a bar 56 wide. The rectangle is
    // copied, so a later step cannot change it.
    steps.push_back(Step{position, dc.GetPixel(bar.left, bar.CenterPoint().y), dc.GetPixel(bar.left + 4, bar.CenterPoint().y),
                         dc.GetPixel(bar.left + 50, bar.CenterPoint().y), bar});
  }
  struct Step {
    int position;
    COLORREF frame, start, end;
    CRect bar;
  };
  std::vector<Step> steps;
};

TEST_F(ShellTreeTest, AFolderListedInTheForegroundShowsAGrowingProgressBarBesideItsName) {
  auto* animated = new AnimatedTree;
  // The fixture takes over the object and deletes it in TearDown.
  Make(0, animated);
  RECT label{};
  // The label is measured before the click, because the bar's expected place is worked out from
  // it.
  ASSERT_TRUE(tree->GetItemRect(top, &label, TRUE));
  SlowListing slow;
  SetShellEnumerationHook(&SlowListing::Hook, &slow);
  ClickButton(top);
  slow.Release();
  SetShellEnumerationHook(nullptr, nullptr);
  // The listing is held until released, so the bar must have moved at least once. The check also
  // guards the call of front below.
  ASSERT_GE(animated->steps.size(), 2u);
  const auto& first = animated->steps.front();
  // 3 pixels right of the name, 56 by 16, black frame, red fill from the
  // second step on, never to the end while the listing takes its time.
  EXPECT_EQ(first.bar, CRect(label.right + 3, (label.top + label.bottom) / 2 - 8, label.right + 59,
                             (label.top + label.bottom) / 2 + 8));
  for (const auto& step : animated->steps) {
    EXPECT_EQ(step.frame, RGB(0, 0, 0));
    // Step 0 has a fill of 0, so red can be expected from step 1 on, where the fill is 8.
    if (step.position >= 1) {
      EXPECT_EQ(step.start, RGB(255, 0, 0)) << step.position;
    }
    if (step.position < 30) {
      EXPECT_NE(step.end, RGB(255, 0, 0)) << step.position;
    }
  }
  // Without a total the fill nears the whole; with one it is the share.
  const std::pair<std::pair<int, int>, int> fills[] = {{{0, 0}, 0}, {{0, 1}, 8}, {{0, 10}, 47}, {{0, 100}, 50},
                                                        {{10, 5}, 25}, {{10, 20}, 50}};
  // Each pair is the total and the position, and the full fill is 50. With total 10, position 5
  // gives half of it, 25, and position 20 is held at 50. With total 0 the fill slows down as it
  // goes: 8 at position 1, 47 at 10 and 50 at 100.
  for (const auto& [args, fill] : fills)
    EXPECT_EQ(CShellTreeCtrl::ProgressFill(args.first, args.second), fill) << args.first << "," << args.second;
  AdvanceManualClock(1000);
  // The listing is let run to its end, so that nothing refers to slow any more when the test
  // returns.
  ASSERT_TRUE(wintest::PumpUntil([&] { return !tree->IsEnumerating() || (AdvanceManualClock(1000), false); }));
}

TEST_F(ShellTreeTest, ALateListingMergesWithAFolderOpenedMeanwhile) {
  Make(0);
  SlowListing slow;
  SetShellEnumerationHook(&SlowListing::Hook, &slow);
  // Filling the way to a path below the slow folder adds that one level at
  // once.
  HTREEITEM inner = tree->ExpandToPath(CXTString<wchar_t>(P("alpha2").c_str()), EXPANDPATH_FILL_ONLY);
  ASSERT_TRUE(tree->IsEnumerating());
  EXPECT_EQ(Text(*tree, inner), L"alpha2");
  // The slow listing of top is still held, so alpha2, added for the path, is the only child so
  // far.
  EXPECT_EQ(Children(*tree, top), L"alpha2");
  slow.Release();
  SetShellEnumerationHook(nullptr, nullptr);
  ASSERT_TRUE(wintest::PumpUntil([&] { return !tree->IsEnumerating() || (AdvanceManualClock(1000), false); }));
  // Every folder once, the one opened meanwhile kept as it was.
  std::wstring names = Children(*tree, top);
  // Four commas are five names: Alpha, alpha2, beta, empty and gamma. A second alpha2 from the
  // late listing would make it five commas.
  EXPECT_EQ(std::count(names.begin(), names.end(), L','), 4) << names;
  // The handle is the same as before, so the merge kept the item and whatever was open or selected
  // below it.
  EXPECT_EQ(Child(top, L"alpha2"), inner);
}

TEST_F(ShellTreeTest, TheResultsOfAListingWhoseItemWasDeletedAreDropped) {
  Make(0);
  SlowListing slow;
  SetShellEnumerationHook(&SlowListing::Hook, &slow);
  ClickButton(top);
  ASSERT_TRUE(tree->IsEnumerating());
  // The item goes through the window layer's own delete while its listing still runs, so the
  // results will arrive for an item that no longer exists.
  tree->CTreeCtrl::DeleteItem(top);
  // A new item in its place (the window layer may give it the same handle)
  // that is filled through the same flag must not receive the old results.
  CShellPidl other(P("gamma").c_str(), nullptr);
  HTREEITEM again = tree->AddRootItem(other, SHELLTREE_ROOT, TVI_ROOT);
  // With the flag raised by hand the new item looks like one that waits for a listing. Neither the
  // handle nor the flag may therefore be enough to match results to an item.
  reinterpret_cast<TVITEMDATA*>(tree->CTreeCtrl::GetItemData(again))->flags |= SHELLTREE_ENUMERATING;
  slow.Release();
  SetShellEnumerationHook(nullptr, nullptr);
  ASSERT_TRUE(wintest::PumpUntil([&] { return !tree->IsEnumerating() || (AdvanceManualClock(1000), false); }));
  // Only the new item is left; the five folders of the old listing were not added anywhere.
  EXPECT_EQ(tree->GetCount(), 1u);
  EXPECT_EQ(tree->GetChildItem(again), nullptr);
}

TEST_F(ShellTreeTest, RefreshRemovesAVanishedFolderWithItsSubtreeButKeepsKeptItems) {
  Make(0);
  ClickButton(top);
  HTREEITEM alpha2 = Child(top, L"alpha2");
  ClickButton(alpha2);
  // alpha2 now has an opened branch below it, so the refresh has to remove a whole subtree and not
  // a single item.
  ClickButton(Child(alpha2, L"inner"));
  // An item the caller placed with the keep flag, for a folder not on disk.
  CShellPidl keptList(P("beta").c_str(), nullptr);
  HTREEITEM kept = tree->AddRootItem(keptList, SHELLTREE_KEEP, top);
  fs::remove(root + "/beta");
  fs::remove_all(root + "/alpha2");
  fs::create_directories(root + "/delta");
  const UINT before = tree->GetCount();
  // A null item is accepted and means nothing to do, although the disk has changed by now.
  tree->Refresh(nullptr, false);  // changes nothing
  EXPECT_EQ(tree->GetCount(), before);
  tree->Refresh(top, false);
  // alpha2 is gone, delta appears in its sorted place, and beta stays although its folder was
  // removed.
  EXPECT_EQ(Children(*tree, top), L"Alpha,beta,delta,empty,gamma");
  EXPECT_EQ(Child(top, L"alpha2"), nullptr);
  // The beta that is left is the item with the keep flag, not one from the listing.
  EXPECT_EQ(Child(top, L"beta"), kept);
}

TEST_F(ShellTreeTest, FindingByPathFollowsItsMode) {
  Make(SHELLTREE_FILES);
  ClickButton(top);
  ClickButton(Child(top, L"gamma"));
  // Exact wants the item itself. Item-or-parent looks one level up and no further:
  // gamma/missing.txt gives gamma, but gamma/missing/deeper.txt gives nothing because its parent
  // has no item. Nearest climbs until it finds one.
  const struct {
    std::string path;
    FindByPathMode mode;
    std::wstring found;  // "-" for none
  } cases[] = {
      {"gamma/g.txt", FINDPATH_EXACT, L"g.txt"},
      {"gamma/missing.txt", FINDPATH_EXACT, L"-"},
      {"gamma/missing.txt", FINDPATH_ITEM_OR_PARENT, L"gamma"},
      {"gamma/missing/deeper.txt", FINDPATH_ITEM_OR_PARENT, L"-"},
      {"gamma/missing/deeper.txt", FINDPATH_NEAREST, L"gamma"},
      {"alpha2/inner", FINDPATH_EXACT, L"-"},  // not filled yet
      {"alpha2/inner", FINDPATH_NEAREST, L"alpha2"},
      {"", FINDPATH_EXACT, fs::path(root).filename().wstring()},
  };
  for (const auto& c : cases) {
    // The search looks at the items that are there and fills nothing, so alpha2/inner is not found
    // while alpha2 is closed.
    HTREEITEM item = tree->FindItemByPath(CXTString<wchar_t>(P(c.path).c_str()), c.mode);
    EXPECT_EQ(Text(*tree, item), c.found) << c.path << " mode " << c.mode;
  }
  // Climbing ends at the tree's root item; a path outside it has no nearest item.
  EXPECT_EQ(tree->FindItemByPath(L"/nowhere/at/all", FINDPATH_NEAREST), nullptr);
}

TEST_F(ShellTreeTest, ExpandingToAPathOpensEveryLevelAndSelectsTheTarget) {
  Make(0);
  // No branch was opened before, so the call has to fill the root, alpha2 and inner one after the
  // other to reach deep.
  HTREEITEM deep = tree->ExpandToPath(CXTString<wchar_t>(P("alpha2/inner/deep").c_str()), EXPANDPATH_VISIBLE);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(tree->GetItemText(deep), L"deep");
  EXPECT_EQ(tree->GetSelectedItem(), deep);
  // GetPath closes a folder's path with "/", which comparisons with P have to allow for.
  EXPECT_EQ(tree->GetPath(deep), CXTString<wchar_t>((P("alpha2/inner/deep") + L"/").c_str()));
  // A missing tail stops at the deepest existing folder.
  HTREEITEM near = tree->ExpandToPath(CXTString<wchar_t>(P("gamma/none/nothing").c_str()), 0);
  EXPECT_EQ(Text(*tree, near), L"gamma");
}

TEST_F(ShellTreeTest, NewFoldersAreNumberedPastTheNamesTaken) {
  Make(0);
  ClickButton(top);
  // These folders are made after the branch was read, so the free number has to come from the
  // disk.
  fs::create_directories(root + "/New Folder");
  fs::create_directories(root + "/New Folder (2)");
  ASSERT_TRUE(tree->CreateDirectoryW(CXTString<wchar_t>(P("").c_str()), false, true));
  // Numbering starts at 2 for the second folder; with the plain name and (2) taken, the next is
  // (3).
  EXPECT_TRUE(fs::is_directory(root + "/New Folder (3)"));
  EXPECT_EQ(Text(*tree, tree->GetSelectedItem()), L"New Folder (3)");
  // A new folder is not created below a missing one; the parent is not made along the way.
  EXPECT_FALSE(tree->CreateDirectoryW(CXTString<wchar_t>(P("gone").c_str()), false, true));
}

TEST_F(ShellTreeTest, RenamingKeepsAHiddenExtensionAndStaysInItsFolder) {
  Make(SHELLTREE_FILES | SHELLTREE_NO_EXTENSION);
  ClickButton(top);
  // The typed text is trimmed and the hidden extension put back, so "  b " becomes b.txt and
  // "c.doc" becomes c.doc.txt. An extension typed by the user that equals the hidden one apart
  // from case is not doubled: "d.TXT" stays. An empty name, a name with a slash and ".." are
  // refused.
  const struct {
    std::wstring typed;
    int result;
    std::string onDisk;  // the file a.txt became, "" when refused
  } cases[] = {
      {L"  b ", 1, "b.txt"},
      {L"c.doc", 1, "c.doc.txt"},
      {L"d.TXT", 1, "d.TXT"},
      {L"", 0, ""},
      {L"../out", 0, ""},
      {L"..", 0, ""},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh a.txt, because an accepted rename took the last one away. The
    // refresh brings the item back into the tree.
    std::ofstream(root + "/a.txt") << "x";
    tree->Refresh(top, false);
    HTREEITEM a = Child(top, L"a");
    ASSERT_NE(a, nullptr) << c.typed << " " << Children(*tree, top);
    CXTString<wchar_t> typed(c.typed.c_str());
    // Only success or refusal is compared, not the exact number returned.
    EXPECT_EQ(tree->UserRenameItem(a, typed) != 0, c.result != 0) << c.typed;
    if (!c.onDisk.empty()) {
      EXPECT_TRUE(fs::exists(root + "/" + c.onDisk)) << c.typed;
      EXPECT_FALSE(fs::exists(root + "/a.txt")) << c.typed;
      // The renamed file is removed so that it does not stand in the way of a later case.
      fs::remove(root + "/" + c.onDisk);
    } else {
      EXPECT_TRUE(fs::exists(root + "/a.txt")) << c.typed;
    }
  }
  // "../out" would have put the file beside the test folder; this checks that nothing arrived
  // there.
  EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "out"));
}

TEST_F(ShellTreeTest, DeletingAFolderMovesTheCurrentDirectoryOutOfIt) {
  Make(0);
  ClickButton(top);
  SetShellDeleteQuestion([](const CXTString<wchar_t>&, CWnd*) { return IDYES; });
  // The trash lies inside the test folder, so the delete does not touch the user's own.
  TrashInside trash(root + "/xdg");
  fs::current_path(root + "/gamma");
  HTREEITEM gamma = Child(top, L"gamma");
  EXPECT_NE(tree->UserDeleteItem(gamma), 0);
  SetShellDeleteQuestion(nullptr);
  EXPECT_FALSE(fs::exists(root + "/gamma"));
  EXPECT_EQ(Child(top, L"gamma"), nullptr);
  // The process was inside the deleted folder and now stands in its parent instead of a directory
  // without a path.
  EXPECT_EQ(fs::current_path(), fs::path(root));
}

TEST_F(ShellTreeTest, TheSelectedFolderBecomesTheCurrentDirectoryUnlessTheLockIsRaised) {
  Make(0);
  ClickButton(top);
  // The start is outside the test folder, so the change made by the first click can be seen.
  fs::current_path("/");
  HTREEITEM beta = Child(top, L"beta");
  ASSERT_NE(beta, nullptr);
  ClickWith(PointOn(*tree, beta, TVHT_ONITEMLABEL));
  EXPECT_EQ(fs::current_path(), fs::path(root + "/beta"));
  tree->LockDirectoryChangeNotification();
  ClickWith(PointOn(*tree, Child(top, L"gamma"), TVHT_ONITEMLABEL));
  // gamma was selected by the click, but with the lock raised the directory stays at beta. After
  // the unlock the next selection counts again; the one missed is not made up for.
  EXPECT_EQ(fs::current_path(), fs::path(root + "/beta"));
  tree->UnlockDirectoryChangeNotification();
  ClickWith(PointOn(*tree, Child(top, L"empty"), TVHT_ONITEMLABEL));
  EXPECT_EQ(fs::current_path(), fs::path(root + "/empty"));
}

TEST_F(ShellTreeTest, SelectingPathsExpandsToThemAndSelectsThemAllInMultiSelection) {
  Make(0);
  CShellPathArray paths;
  paths.Add(CXTString<wchar_t>(P("alpha2/inner/deep").c_str()));
  paths.Add(CXTString<wchar_t>(P("gamma").c_str()));
  // Single selection: nothing.
  tree->SelectPaths(paths, top);
  // In single selection SelectPaths does not even open the way to the paths, so deep has no item
  // yet.
  EXPECT_EQ(tree->FindItemByPath(CXTString<wchar_t>(P("alpha2/inner/deep").c_str()), FINDPATH_EXACT), nullptr);
  // Zero switches single selection off, which allows several items to be selected.
  tree->SetMode(CUSTOMTREE_SINGLE_SELECTION, 0, 0);
  fs::current_path("/");
  tree->SelectPaths(paths, top);
  HTREEITEM deep = tree->FindItemByPath(CXTString<wchar_t>(P("alpha2/inner/deep").c_str()), FINDPATH_EXACT);
  HTREEITEM gamma = tree->FindItemByPath(CXTString<wchar_t>(P("gamma").c_str()), FINDPATH_EXACT);
  ASSERT_NE(deep, nullptr);
  ASSERT_NE(gamma, nullptr);
  EXPECT_TRUE(tree->IsItemSelected(deep));
  EXPECT_TRUE(tree->IsItemSelected(gamma));
  // The item passed as the second argument is part of the selection as well.
  EXPECT_TRUE(tree->IsItemSelected(top));
  // A multi-selection leaves the current directory alone.
  EXPECT_EQ(fs::current_path(), fs::path("/"));
}

// The timings in this test are a poll every half second and a pause of three seconds after a
// change was shown. Each step pumps the messages so that the timer due can run.
TEST_F(ShellTreeTest, AWatchedFolderShowsChangesAfterHalfASecondThenPausesThreeSeconds) {
  Make(0);
  ClickButton(top);
  ASSERT_GE(tree->GetWatcher().GetCount(), 1);
  fs::create_directories(root + "/made");
  AdvanceManualClock(500);
  wintest::Pump();
  EXPECT_NE(Child(top, L"made"), nullptr);
  // Within the pause nothing more is read.
  fs::create_directories(root + "/later");
  // One poll interval after the refresh the pause still holds, so the new folder is not read yet.
  AdvanceManualClock(500);
  wintest::Pump();
  EXPECT_EQ(Child(top, L"later"), nullptr);
  // Seven steps are 3500 ms, which with the 500 ms above lie well past the pause. The change was
  // held back, not lost.
  for (int i = 0; i < 7; ++i) AdvanceManualClock(500), wintest::Pump();
  EXPECT_NE(Child(top, L"later"), nullptr);
  // A change in a path with "$" is left alone.
  fs::create_directories(root + "/$Recycle");
  // Ten steps are 5 seconds, longer than pause and poll together, so a missing item here means
  // that the change was ignored and not that it is late.
  for (int i = 0; i < 10; ++i) AdvanceManualClock(500), wintest::Pump();
  EXPECT_EQ(Child(top, L"$Recycle"), nullptr);
}

TEST_F(ShellTreeTest, ClosingTheTreeStopsEveryWatch) {
  // The count covers watches outside this tree too, so the test compares with the number found at
  // the start instead of zero.
  const int before = OpenDirectoryWatchCount();
  Make(0);
  ClickButton(top);
  EXPECT_GT(OpenDirectoryWatchCount(), before);
  tree->DestroyWindow();
  EXPECT_EQ(OpenDirectoryWatchCount(), before);
}

TEST_F(ShellTreeTest, TheItemMenuAddsTheTreesOwnCommandsByWhatTheItemIs) {
  Make(SHELLTREE_FILES | SHELLTREE_NO_EXTENSION);
  ClickButton(top);
  ClickButton(Child(top, L"alpha2"));
  // inserted is the number of entries the tree itself puts in the menu. It depends on whether the
  // item is an opened folder, a closed one or a file, and on the selection mode.
  const struct {
    std::wstring item;
    bool single;
    bool readOnly;
    int result;
    int inserted;
  } cases[] = {
      {L"alpha2", true, false, 1, 4},   // new folder, expand all
      {L"alpha2", false, false, 1, 6},  // and the two selections
      {L"gamma", true, false, 1, 2},    // not opened: new folder only
      {L"a", true, false, 1, 0},        // a file
      {L"alpha2", true, true, 0, 0},    // read-only: no menu
  };
  for (const auto& c : cases) {
    tree->SetMode(CUSTOMTREE_SINGLE_SELECTION, c.single, 0);
    // Set in every round, so the read-only state of one case does not reach the next.
    tree->SetMode(CUSTOMTREE_READ_ONLY, c.readOnly, 0);
    CMenu menu;
    menu.CreatePopupMenu();
    CShellContextMenu shellMenu;
    // Starts at -1 so that GetMenu must really write the number, even when it refuses the menu and
    // reports 0.
    int inserted = -1;
    EXPECT_EQ(tree->GetMenu(menu, shellMenu, Child(top, c.item), inserted), c.result) << c.item;
    EXPECT_EQ(inserted, c.inserted) << c.item << " single " << c.single;
    if (c.result != 0) {
      EXPECT_GT(menu.GetMenuItemCount(), c.inserted) << c.item;  // the shell's commands follow
    }
    menu.DestroyMenu();
  }
}

TEST_F(ShellTreeTest, MenuCommandsExpandEverythingAndDeleteThroughTheShell) {
  Make(0);
  ClickButton(top);
  HTREEITEM alpha2 = Child(top, L"alpha2");
  CShellContextMenu unused;
  // One of the tree's own commands, so the shell menu handed in can stay empty.
  tree->DoMenu(top, unused, SHELLTREE_CMD_EXPAND_ALL);
  HTREEITEM inner = Child(alpha2, L"inner");
  ASSERT_NE(inner, nullptr);
  // Neither alpha2 nor inner was clicked, so expanding everything also has to fill the folders on
  // its way.
  EXPECT_NE(tree->GetItemState(inner, TVIS_EXPANDED), 0u);
  EXPECT_NE(Child(inner, L"deep"), nullptr);
  // The shell's delete command goes through the tree's delete.
  CMenu menu;
  menu.CreatePopupMenu();
  CShellContextMenu shellMenu;
  int inserted = 0;
  HTREEITEM beta = Child(top, L"beta");
  ASSERT_EQ(tree->GetMenu(menu, shellMenu, beta, inserted), 1);
  // GetMenu has to run first, since it fills shellMenu. FindVerb then gives an offset from the
  // first shell command, and adding kShellMenuFirst turns it into the command id that DoMenu
  // expects.
  const unsigned int offset = shellMenu.FindVerb(L"delete");
  ASSERT_NE(offset, 0xFFFFFFFFu);
  SetShellDeleteQuestion([](const CXTString<wchar_t>&, CWnd*) { return IDYES; });
  {
    TrashInside trash(root + "/xdg");
    tree->DoMenu(beta, shellMenu, kShellMenuFirst + offset);
  }
  SetShellDeleteQuestion(nullptr);
  EXPECT_FALSE(fs::exists(root + "/beta"));
  // The item goes together with the folder, which shows that the tree took part in the delete and
  // did not wait for a refresh.
  EXPECT_EQ(Child(top, L"beta"), nullptr);
  menu.DestroyMenu();
}

// A bind mount for the scope (the tests run as root on CI); unmounted at the
// end whatever happens.
struct BindMount {
  BindMount(const std::string& from, const std::string& to) : point(to) {
    // Without the right to mount, mounted stays false and the test using it skips itself.
    mounted = mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  // The object is destroyed before TearDown runs, so the folder is no longer a mount point when it
  // is removed.
  ~BindMount() { Unmount(); }
  void Unmount() {
    // MNT_DETACH takes the mount away even while something still uses it. If that fails, mounted
    // stays true, so the destructor tries again; after a success a second call does nothing.
    if (mounted) mounted = umount2(point.c_str(), MNT_DETACH) != 0;
  }
  std::string point;
  bool mounted = false;
};

TEST_F(ShellTreeTest, AVolumeMountedAndUnmountedUnderTheTreeIsShownTwoSecondsLater) {
  // The mount hides "before" and shows "inside" in its place, so the children's names tell which
  // of the two the tree has read.
  fs::create_directories(root + "/mnt/before");
  fs::create_directories(root + "/volume/inside");
  Make(0);
  ClickButton(top);
  HTREEITEM mnt = Child(top, L"mnt");
  ASSERT_NE(mnt, nullptr);
  ClickButton(mnt);
  ASSERT_EQ(Children(*tree, mnt), L"before");
  BindMount volume(root + "/volume", root + "/mnt");
  if (!volume.mounted) GTEST_SKIP() << "no permission to mount";
  // The change poll sees the new mount point and the tree, told of a
  // volume's arrival, refreshes itself two seconds later.
  AdvanceManualClock(500);
  wintest::Pump();
  EXPECT_EQ(tree->GetWatcher().GetLastDevicePath(), CXTString<wchar_t>(P("mnt/").c_str()));
  // The arrival has been noticed, but the refresh is still two seconds off.
  EXPECT_EQ(Children(*tree, mnt), L"before");
  // Five steps are 2500 ms, enough for the two seconds and one more poll.
  for (int i = 0; i < 5; ++i) AdvanceManualClock(500), wintest::Pump();
  // The refresh may have replaced the item, so its handle is looked up again before use.
  mnt = Child(top, L"mnt");
  ASSERT_NE(mnt, nullptr);
  EXPECT_EQ(Children(*tree, mnt), L"inside");
  // The volume's root is watched from its arrival on.
  const int watches = tree->GetWatcher().GetCount();
  EXPECT_GE(watches, 2);
  volume.Unmount();
  ASSERT_FALSE(volume.mounted);
  // Six steps are 3000 ms: up to 500 for the poll to notice the change, 2000 until the refresh,
  // and one to spare.
  for (int i = 0; i < 6; ++i) AdvanceManualClock(500), wintest::Pump();
  mnt = Child(top, L"mnt");
  ASSERT_NE(mnt, nullptr);
  EXPECT_EQ(Children(*tree, mnt), L"before");
  // The watch on the volume's root ends with the volume, and the others stay.
  EXPECT_EQ(tree->GetWatcher().GetCount(), watches - 1);
}

// Uses the folders of the tree fixture but makes no tree; tree stays null and TearDown passes over
// it.
class WatchFolderTest : public ShellTreeTest {};

TEST_F(WatchFolderTest, AFolderIsWatchedOnceAndMissingOnesAreRefused) {
  CWatchFolder watcher;
  EXPECT_TRUE(watcher.AddRefreshNotification(CXTString<wchar_t>(P("").c_str()), true, FILE_NOTIFY_CHANGE_DIR_NAME));
  // The same folder with a closing slash is accepted but recognized as already watched, so the
  // count stays at 1.
  EXPECT_TRUE(watcher.AddRefreshNotification(CXTString<wchar_t>((P("") + L"/").c_str()), true, FILE_NOTIFY_CHANGE_DIR_NAME));
  EXPECT_EQ(watcher.GetCount(), 1);
  EXPECT_FALSE(watcher.AddRefreshNotification(CXTString<wchar_t>(P("missing").c_str()), true, 2));
  // A file is refused like a missing folder; only folders can be watched.
  EXPECT_FALSE(watcher.AddRefreshNotification(CXTString<wchar_t>(P("a.txt").c_str()), true, 2));
  // Below the subtree, changes name their path; removed folders end with "/".
  fs::create_directories(root + "/alpha2/inner/new");
  fs::remove(root + "/alpha2/inner/deep");
  ASSERT_TRUE(watcher.CheckRefreshNotification());
  std::set<std::wstring> paths;
  auto& changes = watcher.GetChanges();
  // GetNext returns the entry at pos and moves pos on, until it becomes kHashEndPosition. The
  // order of a hash table is not fixed, hence the set.
  for (unsigned int pos = changes.GetFirst(); pos != kHashEndPosition;) paths.insert(static_cast<const wchar_t*>(changes.GetNext(pos)));
  EXPECT_FALSE(watcher.CheckRefreshNotification());  // locked while taken
  // From the successful check up to this call the changes belong to the caller, and a further
  // check in between returns false.
  watcher.ReleaseChanges();
  // The paths lie two levels below the watched root and come out in full, not relative to it.
  EXPECT_EQ(paths, (std::set<std::wstring>{P("alpha2/inner/new/"), P("alpha2/inner/deep/")}));
}

TEST_F(WatchFolderTest, ChangesThatDoNotFitAreNotLostButNameTheWatchedFolder) {
  CWatchFolder watcher;
  ASSERT_TRUE(watcher.AddRefreshNotification(CXTString<wchar_t>(P("empty").c_str()), false,
                                             FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME));
  // More records than one read's buffer holds.
  for (int i = 0; i < 80; ++i)
    std::ofstream(root + "/empty/a-rather-long-file-name-to-fill-the-change-buffer-" + std::to_string(i) + ".txt") << "x";
  // An overflow must still be reported as a change, or a tree would keep showing the old contents.
  ASSERT_TRUE(watcher.CheckRefreshNotification());
  auto& changes = watcher.GetChanges();
  // Which files changed is no longer known, so a single entry names the folder, which is to be
  // read as a whole.
  EXPECT_EQ(changes.GetCount(), 1u);
  EXPECT_TRUE(changes.IsFound(CXTString<wchar_t>((P("empty") + L"/").c_str())));
  watcher.ReleaseChanges();
}


// ---- Clipboard and drag and drop ----

// The clipboard's file list and preferred effect.
std::vector<std::wstring> ClipboardFiles(DWORD* effect = nullptr) {
  std::vector<std::wstring> names;
  // When the clipboard cannot be opened the list is empty and effect keeps its old value.
  if (!OpenClipboard(nullptr)) return names;
  if (HANDLE list = GetClipboardData(CF_HDROP)) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(list, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      wchar_t name[300];
      DragQueryFileW(list, i, name, 300);
      names.emplace_back(name);
    }
  }
  if (effect != nullptr) {
    // The effect lies on the clipboard in its own format beside the file list; 0 stands for none.
    // The clipboard owns both handles, so they are not freed here.
    HANDLE e = GetClipboardData(PreferredDropEffectFormat());
    *effect = e != nullptr ? *static_cast<const DWORD*>(GlobalLock(e)) : 0;
  }
  CloseClipboard();
  return names;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

class ShellTreeTransferTest : public ShellTreeTest {
 protected:
  void TearDown() override {
    // The clipboard outlives the test and would carry paths of a removed folder into the next one.
    EmptyTheClipboard();
    ShellTreeTest::TearDown();
  }
  // Selects as a user does, with a click, so everything that hangs on a selection change happens
  // as well.
  void Select(HTREEITEM item) { ClickWith(PointOn(*tree, item, TVHT_ONITEMLABEL)); }
  bool LooksCut(HTREEITEM item) { return (tree->GetItemState(item, TVIS_CUT) & TVIS_CUT) != 0; }
};

TEST_F(ShellTreeTransferTest, CopyAndCutPutTheFolderOnTheClipboardAndPasteCarriesItOut) {
  Make(0);
  ClickButton(top);
  HTREEITEM alpha = Child(top, L"Alpha"), beta = Child(top, L"beta"), gamma = Child(top, L"gamma");
  ASSERT_NE(alpha, nullptr);
  Select(alpha);
  EXPECT_EQ(tree->CanCopySelectedItem(), 1);
  KeyWith('C', {VK_CONTROL});
  DWORD effect = 0;
  EXPECT_EQ(ClipboardFiles(&effect), std::vector<std::wstring>{P("Alpha")});
  // A copied folder may be copied or linked by the receiver, but not moved; a cut one, below, only
  // moved.
  EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_LINK);
  // Copying marks nothing as cut.
  EXPECT_EQ(tree->GetCutItem(), nullptr);

  // Cut beta, then gamma: the cut look moves.
  Select(beta);
  KeyWith('X', {VK_CONTROL});
  EXPECT_EQ(ClipboardFiles(&effect), std::vector<std::wstring>{P("beta")});
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_TRUE(LooksCut(beta));
  Select(gamma);
  KeyWith('X', {VK_CONTROL});
  // One item at a time carries the cut look: when the clipboard gets gamma, beta is no longer cut.
  EXPECT_FALSE(LooksCut(beta));
  EXPECT_TRUE(LooksCut(gamma));
  EXPECT_EQ(tree->GetCutItem(), gamma);

  // Cut beta again and paste into empty: beta moves there, the clipboard is used up.
  Select(beta);
  // gamma was the last one cut, so beta has to be cut again before it can be pasted.
  KeyWith('X', {VK_CONTROL});
  Select(Child(top, L"empty"));
  EXPECT_EQ(tree->CanPasteSelectedItem(), 1);
  KeyWith('V', {VK_CONTROL});
  EXPECT_TRUE(fs::is_directory(root + "/empty/beta"));
  EXPECT_FALSE(fs::exists(root + "/beta"));
  EXPECT_EQ(tree->GetCutItem(), nullptr);
  // After a cut was pasted its paths no longer exist, so the file list is taken off the clipboard.
  // A copied list stays, as checked at the end.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));

  // A copy pasted into its own folder gets a new name; the original stays.
  alpha = Child(top, L"Alpha");
  Select(alpha);
  KeyWith('C', {VK_CONTROL});
  // The root is the folder Alpha already lies in, so the pasted copy needs another name.
  Select(top);
  KeyWith('V', {VK_CONTROL});
  EXPECT_TRUE(fs::exists(root + "/Alpha/x.dat"));
  EXPECT_TRUE(fs::exists(root + "/Alpha - Copy/x.dat"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
}

TEST_F(ShellTreeTransferTest, TheCutLookGoesWhenTheClipboardNoLongerHoldsTheFolder) {
  Make(0);
  ClickButton(top);
  HTREEITEM gamma = Child(top, L"gamma");
  Select(gamma);
  KeyWith('X', {VK_CONTROL});
  AdvanceManualClock(600);
  wintest::Pump();
  // The tree has had time to look at the clipboard and found its own file list there, so the look
  // stays.
  EXPECT_TRUE(LooksCut(gamma));  // still on the clipboard
  // Text copied elsewhere empties the clipboard first.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // GHND zero-fills the memory, so the one character copied in is already followed by its
  // terminator.
  HGLOBAL text = GlobalAlloc(GHND, 8);
  std::memcpy(GlobalLock(text), L"x", sizeof(wchar_t));
  // After this call the clipboard owns the memory, so the test does not free it.
  SetClipboardData(CF_UNICODETEXT, text);
  CloseClipboard();
  AdvanceManualClock(600);
  wintest::Pump();
  EXPECT_FALSE(LooksCut(gamma));
  EXPECT_EQ(tree->GetCutItem(), nullptr);
}

TEST_F(ShellTreeTransferTest, ReadOnlyTreesPasteNothing) {
  Make(0);
  ClickButton(top);
  Select(Child(top, L"gamma"));
  KeyWith('C', {VK_CONTROL});
  // The tree becomes read-only after the copy, so the clipboard does hold something that could be
  // pasted.
  tree->SetMode(CUSTOMTREE_READ_ONLY, 1, 0);
  Select(Child(top, L"empty"));
  EXPECT_EQ(tree->CanPasteSelectedItem(), 0);
  KeyWith('V', {VK_CONTROL});
  EXPECT_FALSE(fs::exists(root + "/empty/gamma"));
}

// A window that takes dropped files and keeps their names.
class TakingTarget : public CFileDropTarget {
 public:
  // Accepts every position and leaves the proposed effect as it is.
  BOOL CanDrop(CWnd*, unsigned int, DROPEFFECT&, CPoint&) override { return TRUE; }
  int DropFiles(CWnd*, CShellPathArray& paths, DROPEFFECT& effect, CPoint&) override {
    // The names are copied out, because the test reads them after the drop has ended.
    for (int i = 0; i < paths.GetSize(); ++i) names.push_back(std::wstring(paths[i]));
    taken = effect;
    return 1;
  }
  std::vector<std::wstring> names;
  DROPEFFECT taken = 0;
};

class ShellTreeDropTest : public ShellTreeTransferTest {
 protected:
  void SetUp() override {
    ShellTreeTransferTest::SetUp();
    // The window covers 700 to 1000 across and 100 to 400 down, to the right of the tree, so a
    // drag can leave the one and reach the other.
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 100, 300,
                               300, nullptr, nullptr));
  }
  void TearDown() override {
    // The drop target is revoked while its window still exists. Tests that did not register it
    // pass through here as well.
    target.Revoke();
    other.DestroyWindow();
    ShellTreeTransferTest::TearDown();
  }
  void MoveTo(POINT screen) { wintest::MoveMouse(screen); }
  // Drags the paths from the other window onto the item's label and drops.
  DROPEFFECT DropOn(HTREEITEM item, const std::vector<std::string>& files, bool control) {
    // The whole gesture is queued before the drag starts: DoFilesDrop runs its own message loop
    // and returns only when the drag is over, so nothing could be sent in between.
    const POINT label = PointOn(*tree, item, TVHT_ONITEMLABEL);
    // A drag goes on while the button is down, so the press in the other window has to be
    // processed first.
    wintest::QueueButton(other.m_hWnd, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
    if (control) wintest::Key(VK_CONTROL, true);
    wintest::Pump();
    // Two positions one pixel apart make sure that a real move arrives over the label.
    MoveTo(POINT{label.x + 1, label.y});
    MoveTo(label);
    Press(label, false);
    // Ctrl is let go after the button, so it still counts as held at the moment of the drop.
    if (control) wintest::Key(VK_CONTROL, false);
    CShellPathArray paths;
    for (const std::string& f : files) paths.Add(CXTString<wchar_t>(W(f).c_str()));
    auto* source = new CCustomOleDataSource;
    const DROPEFFECT effect = source->DoFilesDrop(paths, CPoint(), nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The data source is counted by references; its creator gives up its own and does not delete
    // it.
    source->ExternalRelease();
    wintest::Pump();
    return effect;
  }
  CWnd other;
  TakingTarget target;
};

TEST_F(ShellTreeDropTest, FilesDroppedOnAFolderMoveThereAndCopyWithControl) {
  Make(0);
  ClickButton(top);
  // Without a key, files on the same file system as the target are moved; with Ctrl, as in the
  // next drop, they are copied.
  EXPECT_EQ(DropOn(Child(top, L"empty"), {root + "/gamma/g.txt"}, false), DROPEFFECT_MOVE);
  EXPECT_TRUE(fs::exists(root + "/empty/g.txt"));
  EXPECT_FALSE(fs::exists(root + "/gamma/g.txt"));
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
  EXPECT_EQ(DropOn(Child(top, L"beta"), {root + "/a.txt"}, true), DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(root + "/beta/a.txt"));
  EXPECT_TRUE(fs::exists(root + "/a.txt"));
  // Files on another file system are copied unless Ctrl asks for a move.
  struct stat here{}, there{};
  // The process id keeps two runs at the same time from using one file.
  const std::string shm = "/dev/shm/tessarin-drop-" + std::to_string(getpid());
  // This part needs two file systems, told apart by their device numbers, and is passed over where
  // /dev/shm is on the same one.
  if (stat("/dev/shm", &there) == 0 && stat(root.c_str(), &here) == 0 && here.st_dev != there.st_dev) {
    std::ofstream(shm) << "far";
    EXPECT_EQ(DropOn(Child(top, L"beta"), {shm}, false), DROPEFFECT_COPY);
    EXPECT_TRUE(fs::exists(shm));
    EXPECT_TRUE(fs::exists(root + "/beta/" + fs::path(shm).filename().string()));
    fs::remove(shm);
  }
}

TEST_F(ShellTreeDropTest, AFolderDraggedOutOfTheTreeReachesAnotherWindow) {
  Make(0);
  ClickButton(top);
  ASSERT_TRUE(target.Register(&other));
  const POINT start = PointOn(*tree, Child(top, L"Alpha"), TVHT_ONITEMLABEL);
  Press(start, true);
  wintest::Pump();
  AdvanceManualClock(100);
  // The drag starts on the first move; the rest of the input is the drag's.
  MoveTo(POINT{start.x + 8, start.y + 3});
  // This point lies inside the other window, which starts at 700, 100.
  MoveTo(POINT{750, 150});
  MoveTo(POINT{760, 160});
  Press(POINT{760, 160}, false);
  wintest::Pump();
  EXPECT_EQ(target.names, std::vector<std::wstring>{P("Alpha")});
  EXPECT_EQ(target.taken, DROPEFFECT_MOVE);
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
  EXPECT_TRUE(fs::exists(root + "/Alpha/x.dat"));  // the window only took the names
}


std::string Read(const std::string& path) {
  // A file that is missing or cannot be read gives an empty text, so a comparison with its
  // expected contents fails and does not throw.
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the message box, so no window waits for an answer.
int CancelEveryQuestion(const wchar_t*, unsigned, unsigned) { return IDCANCEL; }

TEST_F(ShellTreeDropTest, VirtualFilesAreWrittenIntoTheFolderAndCancelOnTheQuestionEndsTheImport) {
  Make(0);
  ClickButton(top);
  // The folder already has an a.txt, so the first dropped file raises the question whether to
  // replace it. b.txt would raise none.
  std::ofstream(root + "/empty/a.txt") << "mine";
  droptest::VirtualFiles files({{"a.txt", false}, {"b.txt", false}}, {"theirs", "more"}, true);
  xSetMessageBoxHook(CancelEveryQuestion);
  const POINT label = PointOn(*tree, Child(top, L"empty"), TVHT_ONITEMLABEL);
  wintest::QueueButton(other.m_hWnd, POINT{20, 20}, MOUSEEVENTF_LEFTDOWN);
  wintest::Pump();
  MoveTo(POINT{label.x + 1, label.y});
  MoveTo(label);
  Press(label, false);
  COleDropSource source;
  DWORD effect = 0;
  // The drag itself reports a completed drop even though the import was cancelled; what became of
  // the files shows in effect and on the disk.
  EXPECT_EQ(::DoDragDrop(&files, source.GetInterface(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  // The cast picks one of the overloads of CMessageBox, which becomes the handler again.
  xSetMessageBoxHook(static_cast<int (*)(const wchar_t*, unsigned, unsigned)>(&CMessageBox));
  wintest::Pump();
  EXPECT_EQ(Read(root + "/empty/a.txt"), "mine");
  // b.txt had no conflict and still was not written: Cancel ends the whole import, not just the
  // one file.
  EXPECT_FALSE(fs::exists(root + "/empty/b.txt"));
  EXPECT_EQ(effect, DROPEFFECT_COPY);  // nothing moved: the source keeps its files
  EXPECT_EQ(tree->GetDragMode(), TREE_DRAG_NONE);
}

// ---- Links and deletes that stop part way ----

// A file or folder that nothing may remove: immutable where the process may
// set the flag (as root), else a folder without write permission. False
// when neither holds.
bool Lock(const std::string& path, bool on) {
  // O_NONBLOCK keeps the open from hanging on something like a pipe without a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0) {
    int flags = 0;
    // The current flags are read first, so that setting or clearing one bit leaves the others as
    // they were.
    bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    if (set) return true;
  }
  // Root is not held back by permission bits, so the second way would promise a lock that does not
  // hold.
  if (::geteuid() == 0) return false;
  // Removing a file takes write permission on the folder around it, not on the file. For a file
  // the parent is therefore changed, for a folder the folder itself.
  return ::chmod(fs::is_directory(path) ? path.c_str() : fs::path(path).parent_path().c_str(), on ? 0555 : 0755) == 0;
}

// Adds a second folder outside the tree whose files no test may touch. Links lead there, and
// ExpectOutsideWhole checks it after each operation.
class ShellTreeLinkTest : public ShellTreeTest {
 protected:
  void SetUp() override {
    ShellTreeTest::SetUp();
    char name[] = "/tmp/xoutsideXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    outside = name;
    fs::create_directories(outside + "/sub");
    std::ofstream(outside + "/o.txt") << "theirs";
    std::ofstream(outside + "/sub/s.txt") << "theirs too";
    // Every delete is answered with yes, so the tests can press the Delete key without a box.
    SetShellDeleteQuestion([](const CXTString<wchar_t>&, CWnd*) { return IDYES; });
  }
  void TearDown() override {
    SetShellDeleteQuestion(nullptr);
    // An immutable file cannot be removed even by root, so the locks come off before the folders
    // are removed.
    for (const std::string& path : locked) Lock(path, false);
    std::error_code ignored;
    fs::remove_all(outside, ignored);
    // Only set when TrashElsewhere made a folder; an empty path is not handed to remove_all.
    if (!otherTrash.empty()) fs::remove_all(otherTrash, ignored);
    ShellTreeTest::TearDown();
  }
  // The item selected by a click on its label (a click on the selected
  // one would edit it), then the key pressed.
  void KeyOn(HTREEITEM item, UINT key) {
    if (!tree->IsItemSelected(item) || tree->GetSelectedItem() != item)
      ClickWith(PointOn(*tree, item, TVHT_ONITEMLABEL));
    KeyWith(key);
  }
  void RenameByKeys(HTREEITEM item, const wchar_t* typed) {
    KeyOn(item, VK_F2);
    // The edit control exists only while a label is being edited; its absence means that F2 did
    // not start the edit.
    CEdit* edit = tree->GetEditControl();
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit->m_hWnd, typed);
    KeyWith(VK_RETURN);
  }
  // A trash folder on another file system than the tree's, so that a
  // delete copies and then removes; empty when there is none.
  std::string TrashElsewhere() {
    struct stat here{}, there{};
    // A move between two file systems cannot be a plain rename, which is what the tests with this
    // trash need. The device numbers tell whether /dev/shm qualifies.
    if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) return "";
    char name[] = "/dev/shm/xtrashXXXXXX";
    if (mkdtemp(name) == nullptr) return "";
    // Kept in the fixture so that TearDown removes it even if the test fails.
    otherTrash = name;
    return otherTrash;
  }
  void ExpectOutsideWhole() {
    EXPECT_EQ(Read(outside + "/o.txt"), "theirs");
    EXPECT_EQ(Read(outside + "/sub/s.txt"), "theirs too");
  }
  // Every item under item is on disk, and every entry of an opened folder
  // has its item.
  void ExpectTreeMatchesDisk(HTREEITEM item) {
    const std::string path = Trimmed(tree->GetPath(item));
    // symlink_status looks at the link itself, so a link counts as present whether or not its
    // target exists.
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
    // An item without children is taken for a folder that was not opened, or a file, and is not
    // compared further.
    if (tree->GetChildItem(item) == nullptr) return;
    std::set<std::wstring> shown, onDisk;
    for (HTREEITEM c = tree->GetChildItem(item); c != nullptr; c = tree->GetNextSiblingItem(c)) {
      shown.insert(tree->GetItemText(c));
      ExpectTreeMatchesDisk(c);
    }
    for (const auto& entry : fs::directory_iterator(path)) onDisk.insert(W(entry.path().filename().string()));
    // Compares names without their order. This fits trees made with SHELLTREE_FILES and visible
    // extensions; in any other the names would differ from the disk.
    EXPECT_EQ(shown, onDisk) << path;
  }
  // GetPath ends a folder with "/", and a path with that ending would lead through a link to its
  // target. The slashes are cut off to reach the link itself, but a lone "/" is kept.
  static std::string Trimmed(const CXTString<wchar_t>& path) {
    std::wstring w = static_cast<const wchar_t*>(path);
    while (w.size() > 1 && w.back() == L'/') w.pop_back();
    return std::string(w.begin(), w.end());
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string outside, otherTrash;
  std::vector<std::string> locked;
};

TEST_F(ShellTreeLinkTest, ALinkedFolderIsRenamedAndDeletedAsTheLinkItself) {
  // A link to a folder elsewhere, and one to the folder above the one shown.
  const struct {
    const char* name;
    std::string target;
  } cases[] = {{"linked", outside}, {"above", fs::path(root).parent_path().string()}};
  for (const auto& c : cases) {
    fs::create_directory_symlink(c.target, root + "/" + c.name);
    Make(0);
    ClickButton(top);
    HTREEITEM link = Child(top, W(c.name));
    ASSERT_NE(link, nullptr) << c.name << " " << Children(*tree, top);
    RenameByKeys(link, L"renamed");
    EXPECT_TRUE(fs::is_symlink(root + "/renamed")) << c.name;
    // The link still holds the same target text, so it was renamed and not made anew from what it
    // points to.
    EXPECT_EQ(fs::read_symlink(root + "/renamed"), fs::path(c.target)) << c.name;
    // A plain exists would follow the link; symlink_status also notices a link left behind under
    // the old name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/" + c.name))) << c.name;
    EXPECT_TRUE(fs::is_directory(c.target)) << c.name;
    ExpectOutsideWhole();
    // Looked up by its new text, since the rename need not have kept the old handle.
    HTREEITEM renamed = Child(top, L"renamed");
    ASSERT_NE(renamed, nullptr) << c.name << " " << Children(*tree, top);
    {
      TrashInside trash(root + "/xdg");
      KeyOn(renamed, VK_DELETE);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "/renamed"))) << c.name;
    EXPECT_EQ(Child(top, L"renamed"), nullptr) << c.name;
    EXPECT_TRUE(fs::is_directory(c.target)) << c.name;
    ExpectOutsideWhole();
    tree->DestroyWindow();
    delete tree;
    // The next round makes a new tree, and TearDown must not delete this one a second time.
    tree = nullptr;
  }
}

TEST_F(ShellTreeLinkTest, DeletingAFolderThatHoldsAnOutwardLinkRemovesOnlyTheLink) {
  // Into a trash beside the folders (a move), then into one on another
  // file system (a copy, then a removal of the original).
  for (const bool elsewhere : {false, true}) {
    const std::string trashAt = elsewhere ? TrashElsewhere() : root + "/xdg";
    // Without a second file system the second round is left out and the first still counts.
    if (trashAt.empty()) continue;
    // Built anew in each round, because the delete of the round before took it away.
    fs::create_directories(root + "/holder/inner");
    fs::create_directory_symlink(outside, root + "/holder/out");
    // A second link lies one level deeper and points to a file, so links have to be recognized on
    // the way down and not just directly in the deleted folder.
    fs::create_symlink(outside + "/o.txt", root + "/holder/inner/o-link.txt");
    Make(SHELLTREE_FILES);
    ClickButton(top);
    HTREEITEM holder = Child(top, L"holder");
    ASSERT_NE(holder, nullptr);
    {
      TrashInside trash(trashAt);
      KeyOn(holder, VK_DELETE);
    }
    EXPECT_FALSE(fs::exists(root + "/holder")) << elsewhere;
    EXPECT_EQ(Child(top, L"holder"), nullptr) << elsewhere;
    ExpectOutsideWhole();
    // The trash holds the links as links.
    EXPECT_TRUE(fs::is_symlink(trashAt + "/Trash/files/holder/out")) << elsewhere;
    tree->DestroyWindow();
    delete tree;
    tree = nullptr;
  }
}

TEST_F(ShellTreeLinkTest, ADeleteThatStopsPartWayLeavesTheTreeShowingWhatIsOnDisk) {
  const std::string trashAt = TrashElsewhere();
  if (trashAt.empty()) GTEST_SKIP() << "no second file system for the trash";
  // Files that go, and a folder whose file cannot be removed.
  fs::create_directories(root + "/gamma/locked");
  for (const char* name : {"g1.txt", "g2.txt", "g3.txt", "g4.txt"}) std::ofstream(root + "/gamma/" + name) << "x";
  std::ofstream(root + "/gamma/locked/keep.txt") << "kept";
  if (!Lock(root + "/gamma/locked/keep.txt", true)) GTEST_SKIP() << "nothing here can be made unremovable";
  // Noted only after the lock took hold, so TearDown unlocks just what was locked.
  locked.push_back(root + "/gamma/locked/keep.txt");
  Make(SHELLTREE_FILES);
  ClickButton(top);
  HTREEITEM gamma = Child(top, L"gamma");
  ASSERT_NE(gamma, nullptr);
  ClickButton(gamma);
  // Both folders are opened, so the tree has items for the files that go and for the one that
  // stays. The check below would find either kind being wrong.
  ClickButton(Child(gamma, L"locked"));
  {
    TrashInside trash(trashAt);
    KeyOn(gamma, VK_DELETE);
  }
  EXPECT_EQ(Read(root + "/gamma/locked/keep.txt"), "kept");
  // gamma could not be removed as a whole, so its item must stay, and as the same item.
  ASSERT_EQ(Child(top, L"gamma"), gamma);
  ExpectTreeMatchesDisk(top);
  // One attempt, one entry in the trash: what was removed can be restored.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(trashAt + "/Trash/files")) {
    ++entries;
    // A trashed entry can be restored only with its .trashinfo file, which notes where it came
    // from.
    EXPECT_TRUE(fs::exists(trashAt + "/Trash/info/" + entry.path().filename().string() + ".trashinfo"));
  }
  // The delete stopped part way, but the files already removed lie together under one entry and
  // not in one for each attempt.
  EXPECT_EQ(entries, 1);
}

}  // namespace
