// Tree views: items under items, expanding, the caret, check boxes, label
// editing and the notifications, driven by messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "notify_recorder.h"
#include "platform/win32/item_views.h"
#include "platform/win32/virtual_keys.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

class TreeViews : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }

  HWND Make(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) { return parent.Make(WC_TREEVIEW, style); }
  static HTREEITEM Insert(HWND tree, HTREEITEM under, const wchar_t* text, LPARAM param = 0, HTREEITEM after = TVI_LAST) {
    TVINSERTSTRUCTW in{};
    in.hParent = under;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = param;
    return HTREEITEM(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
  }
  static HTREEITEM Next(HWND tree, HTREEITEM from, UINT code) {
    return HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, code, LPARAM(from)));
  }
  static std::wstring Text(HWND tree, HTREEITEM item) {
    wchar_t buffer[64] = {0};
    TVITEMW t{};
    t.mask = TVIF_TEXT;
    t.hItem = item;
    t.pszText = buffer;
    t.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
    return buffer;
  }
  // The texts of an item's children in order.
  static std::wstring Children(HWND tree, HTREEITEM item) {
    std::wstring out;
    for (HTREEITEM c = Next(tree, item, TVGN_CHILD); c != nullptr; c = Next(tree, c, TVGN_NEXT)) out += Text(tree, c);
    return out;
  }
  static bool IsExpanded(HWND tree, HTREEITEM item) {
    return (SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  }
  static RECT Label(HWND tree, HTREEITEM item) {
    RECT r{};
    std::memcpy(&r, &item, sizeof(item));  // the item goes in where the rectangle comes back
    SendMessageW(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r));
    return r;
  }
  static LPARAM Mid(const RECT& r) { return MAKELPARAM(WORD((r.left + r.right) / 2), WORD((r.top + r.bottom) / 2)); }
  static void Press(HWND tree, LPARAM at, UINT down = WM_LBUTTONDOWN) {
    SendMessageW(tree, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, at);
    SendMessageW(tree, down + 1, 0, at);
  }

  NotifyParent parent;
};

TEST_F(TreeViews, ItemsInsertWhereAskedAndAreWalkedByRelation) {
  HWND tree = Make();
  HTREEITEM fruit = Insert(tree, TVI_ROOT, L"fruit");
  HTREEITEM veg = Insert(tree, TVI_ROOT, L"veg");
  for (const wchar_t* s : {L"pear", L"apple", L"fig"}) Insert(tree, fruit, s, 0, TVI_SORT);
  HTREEITEM kale = Insert(tree, veg, L"kale");
  Insert(tree, veg, L"bean", 0, TVI_FIRST);
  Insert(tree, veg, L"corn", 0, kale);
  EXPECT_EQ(Children(tree, fruit), L"applefigpear");
  EXPECT_EQ(Children(tree, veg), L"beankalecorn");
  EXPECT_EQ(Children(tree, nullptr), L"fruitveg");
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(Next(tree, nullptr, TVGN_ROOT), fruit);
  EXPECT_EQ(Next(tree, kale, TVGN_PARENT), veg);
  EXPECT_EQ(Next(tree, fruit, TVGN_PARENT), nullptr);
  EXPECT_EQ(Next(tree, veg, TVGN_PREVIOUS), fruit);
  // Only the roots show until a branch opens.
  EXPECT_EQ(Next(tree, fruit, TVGN_NEXTVISIBLE), veg);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(fruit));
  EXPECT_EQ(Text(tree, Next(tree, fruit, TVGN_NEXTVISIBLE)), L"apple");
  EXPECT_EQ(Next(tree, nullptr, TVGN_LASTVISIBLE), veg);
  // A handle that is no item is refused.
  TVITEMW bad{};
  bad.mask = TVIF_TEXT;
  bad.hItem = reinterpret_cast<HTREEITEM>(intptr_t(0x1234));
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&bad)));
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(bad.hItem)));
}

TEST_F(TreeViews, ExpandingAsksTheParentOnceUntilAReset) {
  HWND tree = Make();
  HTREEITEM folder = Insert(tree, TVI_ROOT, L"folder", 5);
  // An item that says it has children, filled when it first opens.
  TVITEMW item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = folder;
  item.cChildren = 1;
  SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&item));
  parent.answer = [&](NMHDR* h) -> LRESULT {
    auto* n = reinterpret_cast<NMTREEVIEWW*>(h);
    if (h->code == TVN_ITEMEXPANDINGW && n->action == TVE_EXPAND && Children(tree, n->itemNew.hItem).empty())
      Insert(tree, n->itemNew.hItem, L"child");
    return 0;
  };
  EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(folder)));
  EXPECT_TRUE(IsExpanded(tree, folder));
  EXPECT_EQ(Children(tree, folder), L"child");
  EXPECT_EQ(parent.Codes({TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(parent.Of(TVN_ITEMEXPANDEDW)[0].param, 5);
  // Once opened, a message opens and closes it without asking.
  parent.notes.clear();
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(folder));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(folder));
  EXPECT_TRUE(parent.Codes({TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}).empty());
  // The caret inside a branch that closes moves to the branch.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(Next(tree, folder, TVGN_CHILD)));
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(folder));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), folder);
  // A reset drops the children, and the next opening asks again.
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, LPARAM(folder));
  EXPECT_EQ(Children(tree, folder), L"");
  parent.notes.clear();
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(folder));
  EXPECT_EQ(Children(tree, folder), L"child");
  EXPECT_EQ(parent.Codes({TVN_ITEMEXPANDINGW}).size(), 1u);
  // A refusal keeps the branch closed; an item without children does not open.
  SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, LPARAM(folder));
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == TVN_ITEMEXPANDINGW); };
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(folder)));
  EXPECT_FALSE(IsExpanded(tree, folder));
  HTREEITEM leaf = Insert(tree, TVI_ROOT, L"leaf");
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(leaf)));
}

TEST_F(TreeViews, TheCaretMovesThroughTheParentsConsentAndSurvivesDeletion) {
  HWND tree = Make();
  HTREEITEM a = Insert(tree, TVI_ROOT, L"a", 1);
  HTREEITEM a1 = Insert(tree, a, L"a1", 11);
  HTREEITEM b = Insert(tree, TVI_ROOT, L"b", 2);
  // Selecting a hidden item opens its branch.
  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(a1)));
  EXPECT_TRUE(IsExpanded(tree, a));
  ASSERT_EQ(parent.Of(TVN_SELCHANGEDW).size(), 1u);
  EXPECT_EQ(parent.Of(TVN_SELCHANGEDW)[0].itemNew, a1);
  EXPECT_EQ(parent.Of(TVN_SELCHANGEDW)[0].param, 11);
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a1), TVIS_SELECTED), LRESULT(TVIS_SELECTED));
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == TVN_SELCHANGINGW); };
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(b)));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), a1);
  parent.answer = nullptr;
  // Deleting the caret's branch moves the caret to the next item, telling the parent of each item gone.
  parent.notes.clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(a)));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), b);
  std::vector<LPARAM> gone;
  for (const Note& n : parent.Of(TVN_DELETEITEMW)) gone.push_back(n.param);
  EXPECT_EQ(gone, (std::vector<LPARAM>{11, 1}));
  EXPECT_EQ(parent.Of(TVN_SELCHANGEDW).back().itemNew, b);
  // A destroyed tree tells of the items it still had.
  parent.notes.clear();
  DestroyWindow(tree);
  ASSERT_EQ(parent.Of(TVN_DELETEITEMW).size(), 1u);
  EXPECT_EQ(parent.Of(TVN_DELETEITEMW)[0].param, 2);
}

TEST_F(TreeViews, MouseAndKeysOpenBranchesMoveTheCaretAndCheckBoxes) {
  HWND tree = Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES);
  HTREEITEM a = Insert(tree, TVI_ROOT, L"alpha");
  HTREEITEM a1 = Insert(tree, a, L"one");
  HTREEITEM b = Insert(tree, TVI_ROOT, L"beta");
  SetFocus(tree);
  // The button left of the check box toggles the branch.
  const RECT label = Label(tree, a);
  TVHITTESTINFO hit{};
  hit.pt = POINT{label.left - 16 - 2 - 8, (label.top + label.bottom) / 2};
  EXPECT_EQ(HTREEITEM(SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit))), a);
  EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  Press(tree, MAKELPARAM(WORD(hit.pt.x), WORD(hit.pt.y)));
  EXPECT_TRUE(IsExpanded(tree, a));
  // A click on a label makes it the caret, by mouse.
  parent.notes.clear();
  Press(tree, Mid(Label(tree, b)));
  EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), b);
  ASSERT_EQ(parent.Of(TVN_SELCHANGEDW).size(), 1u);
  EXPECT_EQ(parent.Of(TVN_SELCHANGEDW)[0].action, TVC_BYMOUSE);
  EXPECT_EQ(parent.Codes({NM_CLICK}).size(), 1u);
  // Keys: up to the child, left to its parent, left closes, right opens and then enters.
  struct Step {
    UINT key;
    HTREEITEM caret;
    bool open;
  };
  for (const Step& s : {Step{VK_UP, a1, true}, Step{VK_LEFT, a, true}, Step{VK_LEFT, a, false}, Step{VK_RIGHT, a, true},
                        Step{VK_RIGHT, a1, true}, Step{VK_END, b, true}, Step{VK_HOME, a, true}}) {
    SendMessageW(tree, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(Next(tree, nullptr, TVGN_CARET), s.caret) << s.key;
    EXPECT_EQ(IsExpanded(tree, a), s.open) << s.key;
  }
  EXPECT_EQ(parent.Of(TVN_SELCHANGEDW).back().action, TVC_BYKEYBOARD);
  // Check boxes: state image 1 unchecked, 2 checked; the box and the space bar toggle them.
  const auto check = [&](HTREEITEM item) { return SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(item), TVIS_STATEIMAGEMASK) >> 12; };
  EXPECT_EQ(check(b), 1);
  const RECT bl = Label(tree, b);
  Press(tree, MAKELPARAM(WORD(bl.left - 8), WORD((bl.top + bl.bottom) / 2)));
  EXPECT_EQ(check(b), 2);
  SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);  // the caret, alpha
  EXPECT_EQ(check(a), 2);
  // A double click toggles the branch; a drag tells where it began.
  SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, Mid(Label(tree, a)));
  EXPECT_FALSE(IsExpanded(tree, a));
  parent.notes.clear();
  const RECT at = Label(tree, b);
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, Mid(at));
  SendMessageW(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(at.left + 30), WORD(at.top + 40)));
  SendMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(WORD(at.left + 30), WORD(at.top + 40)));
  ASSERT_EQ(parent.Of(TVN_BEGINDRAGW).size(), 1u);
  EXPECT_EQ(parent.Of(TVN_BEGINDRAGW)[0].itemNew, b);
  EXPECT_TRUE(parent.Of(NM_CLICK).empty());
}

TEST_F(TreeViews, LabelEditsEndWithTheParentsAnswer) {
  HWND tree = Make(TVS_EDITLABELS);
  HTREEITEM item = Insert(tree, TVI_ROOT, L"old", 9);
  for (const auto& [answer, key, expected] : {std::tuple{LRESULT(TRUE), UINT(VK_RETURN), L"new"},
                                              std::tuple{LRESULT(FALSE), UINT(VK_RETURN), L"old"},
                                              std::tuple{LRESULT(TRUE), UINT(VK_ESCAPE), L"old"}}) {
    TVITEMW reset{};
    reset.mask = TVIF_TEXT;
    reset.hItem = item;
    reset.pszText = const_cast<LPWSTR>(L"old");
    SendMessageW(tree, TVM_SETITEMW, 0, LPARAM(&reset));
    parent.notes.clear();
    const LRESULT a = answer;
    parent.answer = [a](NMHDR* h) { return h->code == TVN_ENDLABELEDITW ? a : 0; };
    HWND edit = HWND(SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(item)));
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"new");
    SendMessageW(edit, WM_KEYDOWN, key, 0);
    Pump();
    EXPECT_EQ(Text(tree, item), expected);
    ASSERT_EQ(parent.Of(TVN_ENDLABELEDITW).size(), 1u);
    EXPECT_EQ(parent.Of(TVN_ENDLABELEDITW)[0].nullText, key == VK_ESCAPE);
    EXPECT_EQ(parent.Of(TVN_ENDLABELEDITW)[0].param, 9);
  }
  // A click on the label of the caret starts an edit, one the parent may refuse.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == TVN_BEGINLABELEDITW); };
  Press(tree, Mid(Label(tree, item)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0);
  parent.answer = nullptr;
  Press(tree, Mid(Label(tree, item)));
  EXPECT_NE(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0);
  EXPECT_TRUE(SendMessageW(tree, TVM_ENDEDITLABELNOW, TRUE, 0));
  EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0);
}

int ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }

TEST_F(TreeViews, ChildrenSortByTextOrTheCallersComparison) {
  HWND tree = Make();
  HTREEITEM root = Insert(tree, TVI_ROOT, L"root");
  HTREEITEM c = Insert(tree, root, L"c", 1);
  Insert(tree, root, L"A", 3);
  Insert(tree, root, L"b", 2);
  Insert(tree, c, L"z");
  Insert(tree, c, L"y");
  EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDREN, FALSE, LPARAM(root)));
  EXPECT_EQ(Children(tree, root), L"Abc");
  EXPECT_EQ(Children(tree, c), L"zy");  // not recursive
  SendMessageW(tree, TVM_SORTCHILDREN, TRUE, LPARAM(root));
  EXPECT_EQ(Children(tree, c), L"yz");
  TVSORTCB sort{root, &ByParamDescending, 0};
  EXPECT_TRUE(SendMessageW(tree, TVM_SORTCHILDRENCB, 0, LPARAM(&sort)));
  EXPECT_EQ(Children(tree, root), L"Abc");
  sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM) { return int(a - b); };
  SendMessageW(tree, TVM_SORTCHILDRENCB, 0, LPARAM(&sort));
  EXPECT_EQ(Children(tree, root), L"cbA");
}

TEST_F(TreeViews, CustomDrawTellsEachItemsLevel) {
  HWND tree = Make();
  HTREEITEM a = Insert(tree, TVI_ROOT, L"a", 1);
  Insert(tree, a, L"a1", 2);
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(a));
  std::vector<std::pair<LPARAM, int>> drawn;
  parent.answer = [&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) drawn.emplace_back(cd->nmcd.lItemlParam, cd->iLevel);
    return CDRF_DODEFAULT;
  };
  InvalidateRect(tree, nullptr, TRUE);
  UpdateWindow(tree);
  EXPECT_EQ(drawn, (std::vector<std::pair<LPARAM, int>>{{1, 0}, {2, 1}}));
}

}  // namespace
