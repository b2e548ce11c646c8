// List views and their header: items, columns, selection, sorting, virtual
// lists, label editing and the notifications, driven by messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notify_recorder.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_list.h"
#include "platform/win32/item_views.h"
#include "platform/win32/virtual_keys.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// Sends window messages to list views and their header, then compares the replies, the state read
// back and the notifications the parent recorded. A test makes a control under parent, usually
// through Report, fills it with Add and SetText, and reads it back with Text, Selected and
// ItemRect. Two members of parent link the steps: notes, often cleared just before the action
// under study so that earlier setup is not counted, and answer, a callback that supplies the
// parent's reply and so can refuse a change or provide data. The order of steps within a test
// matters, since later checks build on the selection, widths and item order left by earlier ones.
class ListViews : public ::testing::Test {
 protected:
  // googletest calls this while the fixture's members still exist, so parent is destroyed only
  // after DestroyAll has run.
  void TearDown() override { DestroyAll(); }

  // The two columns cover x 0 to 100 and 100 to 160. Several tests rely on these widths for their
  // mouse positions.
  HWND Report(DWORD style = 0) {
    HWND list = parent.Make(WC_LISTVIEW, LVS_REPORT | style);
    for (const auto& [title, width] : {std::pair{L"Name", 100}, std::pair{L"Size", 60}}) {
      LVCOLUMNW c{};
      c.mask = LVCF_TEXT | LVCF_WIDTH;
      c.pszText = const_cast<LPWSTR>(title);
      c.cx = width;
      // While there is no header the column goes in at 0. Once there is one, 99 lies past the end
      // and appends, so Name stays before Size.
      SendMessageW(list, LVM_INSERTCOLUMNW, SendMessageW(list, LVM_GETHEADER, 0, 0) ? 99 : 0, LPARAM(&c));
    }
    return list;
  }
  // The default position 999 is past the end of these short lists, so the item is appended unless
  // the list sorts itself. The result is the index the item really got, or -1 when the list
  // refuses it.
  static int Add(HWND list, const wchar_t* text, LPARAM param = 0, int at = 999) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = param;
    return int(SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item)));
  }
  // The buffer starts zeroed, so a request that writes nothing reads as an empty string. Texts are
  // limited to 127 characters and the terminator.
  static std::wstring Text(HWND list, int i, int sub = 0) {
    wchar_t buffer[128] = {0};
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = 128;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&item));
    return buffer;
  }
  static void SetText(HWND list, int i, int sub, const wchar_t* text) {
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), LPARAM(&item));
  }
  // Only the bits in mask change, and state gives their new values. A state of 0 with mask
  // LVIS_SELECTED therefore deselects and leaves the focus alone.
  static BOOL SetState(HWND list, int i, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return BOOL(SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&item)));
  }
  static std::vector<int> Selected(HWND list) {
    std::vector<int> out;
    // The search starts after the index given, so -1 includes item 0, and each hit becomes the
    // next start. With items 1 and 3 selected the replies are 1, 3 and -1, which ends the loop
    // with the indexes in ascending order.
    for (int i = -1; (i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;) out.push_back(i);
    return out;
  }
  static RECT ItemRect(HWND list, int i, int part = LVIR_BOUNDS) {
    // LVM_GETITEMRECT takes the wanted part from the left field on input and then overwrites the
    // whole rectangle with the answer.
    RECT r{part, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r));
    return r;
  }
  // Packs the middle of a rectangle as mouse messages expect it, x in the low word and y in the
  // high word. A rectangle from (0, 20) to (100, 36) gives (50, 28).
  static LPARAM At(const RECT& r) { return MAKELPARAM(WORD((r.left + r.right) / 2), WORD((r.top + r.bottom) / 2)); }

  NotifyParent parent;
};

TEST_F(ListViews, ReportItemsKeepTheirSubitemsThroughColumnAndItemChanges) {
  HWND list = Report(LVS_SORTASCENDING);
  // Sorting puts these at Apple 0, fig 1, pear 2, despite the position Add asks for. The data of
  // each is its first character, which the search by data and the deletion check use below.
  for (const wchar_t* s : {L"pear", L"Apple", L"fig"}) Add(list, s, LPARAM(s[0]));
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(Text(list, 0), L"Apple");
  EXPECT_EQ(Text(list, 2), L"pear");
  SetText(list, 1, 1, L"12 KB");
  EXPECT_EQ(Text(list, 1, 1), L"12 KB");
  // A column inserted before the size moves the size texts along with it.
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = const_cast<LPWSTR>(L"Kind");
  c.cx = 50;
  EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 1, LPARAM(&c)), 1);
  EXPECT_EQ(Text(list, 1, 1), L"");
  EXPECT_EQ(Text(list, 1, 2), L"12 KB");
  HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 50);
  // A subitem past the columns is refused; finding by text, prefix and data.
  LVITEMW bad{};
  bad.mask = LVIF_TEXT;
  bad.iItem = 0, bad.iSubItem = 5;
  bad.pszText = const_cast<LPWSTR>(L"x");
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMW, 0, LPARAM(&bad)));
  // The search text differs from "fig" in case only, so a hit at 1 shows that case is ignored. The
  // start of -1 lets the search include item 0.
  LVFINDINFOW find{LVFI_STRING, L"FIG", 0, {0, 0}, 0};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)), 1);
  find = LVFINDINFOW{LVFI_PARTIAL | LVFI_STRING | LVFI_WRAP, L"ap", 0, {0, 0}, 0};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, 1, LPARAM(&find)), 0);  // after item 1, wrapping round
  find = LVFINDINFOW{LVFI_PARAM, nullptr, LPARAM(L'p'), {0, 0}, 0};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)), 2);
  // Deleting tells the parent with the item's data.
  parent.notes.clear();
  EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
  // Only two items are left, so index 7 is refused, and the single notification counted next shows
  // that a refused deletion reports nothing.
  EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 7, 0));
  ASSERT_EQ(parent.Of(LVN_DELETEITEM).size(), 1u);
  EXPECT_EQ(parent.Of(LVN_DELETEITEM)[0].param, LPARAM(L'A'));
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // The notes were not cleared in between, so this counts the one single deletion plus the two
  // items removed together.
  EXPECT_EQ(parent.Of(LVN_DELETEITEM).size(), 3u);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViews, StateChangesAskTheParentAndKeepOneFocusAndASingleSelection) {
  HWND list = Report(LVS_SINGLESEL);
  for (const wchar_t* s : {L"a", L"b", L"c"}) Add(list, s);
  parent.notes.clear();
  EXPECT_TRUE(SetState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  // The order matters: the parent is asked before the change and told after it, which is what
  // makes a refusal possible.
  ASSERT_EQ(parent.Codes({LVN_ITEMCHANGING, LVN_ITEMCHANGED}), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  const Note changed = parent.Of(LVN_ITEMCHANGED)[0];
  EXPECT_EQ(changed.item, 1);
  EXPECT_EQ(changed.newState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(changed.oldState, 0u);
  EXPECT_EQ(changed.changed, LVIF_STATE);
  // In a single-selection list another selected item takes the selection and the focus.
  SetState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 2);
  // A parent that refuses the change keeps the state as it was.
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == LVN_ITEMCHANGING); };
  // A nonzero reply to LVN_ITEMCHANGING refuses the change, and the sender sees that as FALSE.
  EXPECT_FALSE(SetState(list, 0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  parent.answer = nullptr;
  // Setting no change sends nothing; item -1 sets every item.
  parent.notes.clear();
  // Item 2 is already selected, so the request succeeds without anything to change.
  EXPECT_TRUE(SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_TRUE(parent.notes.empty());
  SetState(list, -1, 0, LVIS_SELECTED);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  // The mask above named only LVIS_SELECTED, so the focus stays on item 2 although its selection
  // is gone.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_FOCUSED), LRESULT(LVIS_FOCUSED));
}

TEST_F(ListViews, ClicksAndKeysSelectLikeAUserExpects) {
  HWND list = Report();
  for (int i = 0; i < 6; ++i) Add(list, (L"item " + std::to_wstring(i)).c_str());
  SetFocus(list);
  // Press and release come at the same point, so no drag can start. The release leaves out
  // MK_LBUTTON because the button is up by then, while keys carries Shift or Control in both
  // messages.
  const auto click = [&](int i, WPARAM keys = 0) {
    const LPARAM at = At(ItemRect(list, i, LVIR_LABEL));
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageW(list, WM_LBUTTONUP, keys, at);
  };
  click(1);
  EXPECT_EQ(Selected(list), std::vector<int>{1});
  click(3, MK_SHIFT);  // a range from the mark
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
  click(2, MK_CONTROL);  // toggles one
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
  // The mark moves to the item clicked with Control even though that click deselected it.
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
  // A click on no item clears the selection.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 180));
  // The x of 250 is right of both columns, which end at 100 + 60 = 160.
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(250, 180));
  EXPECT_TRUE(Selected(list).empty());
  // Keys move the focus and the selection with it.
  click(0);
  // Two presses go from 0 to 1 to 2, and each replaces the selection instead of extending it.
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Selected(list), std::vector<int>{2});
  SendMessageW(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(Selected(list), std::vector<int>{5});
  // The parent hears of each key first, and of a double click as an activation.
  parent.notes.clear();
  SendMessageW(list, WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(parent.Codes({LVN_KEYDOWN}).size(), 1u);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(ItemRect(list, 4, LVIR_LABEL)));
  EXPECT_EQ(parent.Codes({NM_DBLCLK, LVN_ITEMACTIVATE}), (std::vector<UINT>{NM_DBLCLK, LVN_ITEMACTIVATE}));
  // A press dragged far enough begins a drag of the item pressed.
  parent.notes.clear();
  const RECT r = ItemRect(list, 3, LVIR_LABEL);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, At(r));
  // The pointer ends 40 pixels right of the label's left edge and 30 below its bottom, well past
  // the usual drag threshold of a few pixels. The drag must still name item 3, where the press
  // was.
  SendMessageW(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(r.left + 40), WORD(r.bottom + 30)));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(WORD(r.left + 40), WORD(r.bottom + 30)));
  ASSERT_EQ(parent.Of(LVN_BEGINDRAG).size(), 1u);
  EXPECT_EQ(parent.Of(LVN_BEGINDRAG)[0].item, 3);
  // The release ends a drag, so it must not also count as a click.
  EXPECT_TRUE(parent.Of(NM_CLICK).empty());
}

TEST_F(ListViews, CheckBoxesToggleFromTheirBoxAndTheSpaceBar) {
  HWND list = Report();
  Add(list, L"one");
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  Add(list, L"two");
  // The state image index sits from bit 12 upwards, where 1 is the empty box and 2 the checked
  // one. A state of 0x2000 shifted right by 12 gives 2.
  const auto checked = [&](int i) { return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(i), LVIS_STATEIMAGEMASK) >> 12) == 2; };
  // This item was added before the style was set, so turning check boxes on must also give
  // existing items an empty box.
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), LRESULT(INDEXTOSTATEIMAGEMASK(1)));
  LVHITTESTINFO hit{};
  const RECT icon = ItemRect(list, 1, LVIR_ICON);
  // The box lies left of the icon, so 8 pixels before the icon's left edge hits it. The hit test
  // confirms this before the same point is clicked.
  hit.pt = POINT{icon.left - 8, (icon.top + icon.bottom) / 2};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, LPARAM(&hit)), 1);
  EXPECT_EQ(hit.flags, LVHT_ONITEMSTATEICON);
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(hit.pt.x), WORD(hit.pt.y)));
  SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(WORD(hit.pt.x), WORD(hit.pt.y)));
  EXPECT_TRUE(checked(1));
  EXPECT_FALSE(checked(0));
  // The space bar acts on the focused item, so the focus is put on item 0 first.
  SetState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(checked(0));
  SendMessageW(list, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(checked(0));
}

// Comparing instead of subtracting avoids squeezing a pointer-sized difference into an int. A
// negative result puts a first, so data 2, 1, 3 ends up as 3, 2, 1.
int ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }
// Here a and b are item indexes, and the third argument is the list itself. The indexes stay
// meaningful only while the control keeps its items in place until the comparisons are done.
int ByIndexOfText(LPARAM a, LPARAM b, LPARAM list) {
  // Sorts by the text of the items as they stood, reading them by index.
  wchar_t x[32] = {0}, y[32] = {0};
  LVITEMW item{};
  item.cchTextMax = 32;
  item.pszText = x;
  SendMessageW(HWND(list), LVM_GETITEMTEXTW, WPARAM(a), LPARAM(&item));
  item.pszText = y;
  SendMessageW(HWND(list), LVM_GETITEMTEXTW, WPARAM(b), LPARAM(&item));
  return std::wstring(x).compare(y);
}

TEST_F(ListViews, SortingUsesTheCallersComparisonOfDataOrIndexes) {
  HWND list = Report();
  Add(list, L"b", 2);
  Add(list, L"c", 1);
  Add(list, L"a", 3);
  SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  // The data falls from a (3) through b (2) to c (1), so descending data gives the texts in the
  // order abc. The selected c moves from index 1 to 2.
  EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMS, 0, LPARAM(&ByParamDescending)));
  EXPECT_EQ(Text(list, 0) + Text(list, 1) + Text(list, 2), L"abc");
  EXPECT_EQ(Selected(list), std::vector<int>{2});  // the state travels with its item
  SendMessageW(list, LVM_SORTITEMS, 0, LPARAM(&ByParamDescending));
  // LVM_SORTITEMSEX hands indexes to the comparison instead of item data, and the WPARAM reaches
  // it as its third argument.
  EXPECT_TRUE(SendMessageW(list, LVM_SORTITEMSEX, WPARAM(list), LPARAM(&ByIndexOfText)));
  EXPECT_EQ(Text(list, 0) + Text(list, 1) + Text(list, 2), L"abc");
  // Without a comparison function the sort is refused.
  EXPECT_FALSE(SendMessageW(list, LVM_SORTITEMS, 0, 0));
}

TEST_F(ListViews, VirtualListsAskTheParentForTextsAndKeepStates) {
  HWND list = parent.Make(WC_LISTVIEW, LVS_REPORT | LVS_OWNERDATA);
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH;
  c.cx = 120;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&c));
  parent.answer = [](NMHDR* h) -> LRESULT {
    if (h->code == LVN_GETDISPINFOW) {
      // The cast is valid only after the code check, because other notifications carry different
      // structures behind the same header.
      auto* d = reinterpret_cast<NMLVDISPINFOW*>(h);
      // The text goes straight into the buffer the control supplies, limited by its size. wcsncpy
      // adds no terminator when the text fills the buffer; the longest text here, "row 99999", has
      // 9 characters.
      if (d->item.mask & LVIF_TEXT) wcsncpy(d->item.pszText, (L"row " + std::to_wstring(d->item.iItem)).c_str(), size_t(d->item.cchTextMax));
    }
    if (h->code == LVN_ODFINDITEMW) return 42;
    return 0;
  };
  SendMessageW(list, LVM_SETITEMCOUNT, 100000, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 100000);
  EXPECT_EQ(Text(list, 99999), L"row 99999");
  EXPECT_EQ(Add(list, L"no"), -1);  // items of a virtual list are only counted
  SetState(list, 500, LVIS_SELECTED, LVIS_SELECTED);
  // The control holds no texts for these items but still keeps their selection itself.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 500);
  LVFINDINFOW find{LVFI_STRING, L"row 42", 0, {0, 0}, 0};
  // The 42 is the parent's fixed reply to LVN_ODFINDITEMW, so it shows that the search was passed
  // on and its answer returned.
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)), 42);
  // A paint tells the parent which rows it is about to show.
  parent.notes.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  const auto hints = parent.Of(LVN_ODCACHEHINT);
  ASSERT_FALSE(hints.empty());
  EXPECT_EQ(hints[0].item, 0);
  // Here subItem is read as the last row of the hint. The bounds of 6 to 19 leave room for the row
  // height, yet rule out a hint that covers all 100000 rows.
  EXPECT_GT(hints[0].subItem, 5);
  EXPECT_LT(hints[0].subItem, 20);
  // Shrinking the count drops the states beyond it.
  SendMessageW(list, LVM_SETITEMCOUNT, 10, 0);
  // Item 500 was selected, and with 10 items left its selection must be gone.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), -1);
}

TEST_F(ListViews, LabelEditsEndWithTheParentsAnswer) {
  HWND list = Report(LVS_EDITLABELS);
  Add(list, L"old", 7);
  // Each case gives the parent's reply to the end of the edit, the key that ends it, the item's
  // text afterwards and whether the notification carries a null text.
  struct Case {
    const char* name;
    LRESULT answer;
    UINT key;
    std::wstring expected;
    bool nullText;
  };
  for (const Case& c : {Case{"kept", TRUE, VK_RETURN, L"new", false}, Case{"refused", FALSE, VK_RETURN, L"old", false},
                        Case{"cancelled", TRUE, VK_ESCAPE, L"old", true}}) {
    SCOPED_TRACE(c.name);
    // The "kept" round leaves "new" behind, so the text is put back before each round.
    SetText(list, 0, 0, L"old");
    parent.notes.clear();
    // The lambda refers to c, which lives for one round only. It reads c just for
    // LVN_ENDLABELEDITW, and the edit ends within the same round.
    parent.answer = [&](NMHDR* h) { return h->code == LVN_ENDLABELEDITW ? c.answer : 0; };
    HWND edit = HWND(SendMessageW(list, LVM_EDITLABELW, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(HWND(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)), edit);
    SetWindowTextW(edit, L"new");
    SendMessageW(edit, WM_KEYDOWN, c.key, 0);
    // Lets posted messages run before the edit box is expected to be gone.
    Pump();
    EXPECT_FALSE(IsWindow(edit));
    const auto ends = parent.Of(LVN_ENDLABELEDITW);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].nullText, c.nullText);
    // Escape sends the notification with a null text, so there is a text to compare only in the
    // other two cases.
    if (!c.nullText) {
      EXPECT_EQ(ends[0].text, L"new");
    }
    EXPECT_EQ(ends[0].param, 7);
    // The cancelled case keeps "old" although the parent answers TRUE, because there is no new
    // text to accept.
    EXPECT_EQ(Text(list, 0), c.expected);
  }
  // A parent that refuses the start gets no edit box.
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == LVN_BEGINLABELEDITW); };
  EXPECT_EQ(SendMessageW(list, LVM_EDITLABELW, 0, 0), 0);
}

TEST_F(ListViews, EachViewPlacesItemsWhereHitTestingFindsThem) {
  // The area is 300 by 100 pixels. The column check at the end uses this width and needs the 12
  // items to fill more than one column.
  HWND list = parent.Make(WC_LISTVIEW, LVS_LIST, RECT{10, 10, 310, 110});
  for (int i = 0; i < 12; ++i) Add(list, (L"entry " + std::to_wstring(i)).c_str());
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = 120;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&column));  // the report shows the columns there are
  struct Case {
    DWORD view;
    bool sameColumnForNext;  // item 1 lies below item 0
  };
  for (const Case& c : {Case{LV_VIEW_LIST, true}, Case{LV_VIEW_DETAILS, true}, Case{LV_VIEW_SMALLICON, false}, Case{LV_VIEW_ICON, false}}) {
    SCOPED_TRACE(c.view);
    SendMessageW(list, LVM_SETVIEW, c.view, 0);
    EXPECT_EQ(DWORD(SendMessageW(list, LVM_GETVIEW, 0, 0)), c.view);
    const RECT a = ItemRect(list, 0), b = ItemRect(list, 1);
    // Lists and reports put item 1 below item 0, with the same left edge. The icon views put it
    // beside item 0.
    EXPECT_EQ(a.left == b.left, c.sameColumnForNext);
    // Adding top and left covers both layouts in one check, as item 1 must be further down or
    // further right.
    EXPECT_GT(b.top + b.left, a.top + a.left);
    for (int i : {0, 1}) {
      LVHITTESTINFO hit{};
      const RECT label = ItemRect(list, i, LVIR_LABEL);
      hit.pt = POINT{label.left + 2, (label.top + label.bottom) / 2};
      EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, LPARAM(&hit)), i);
      // LVHT_ONITEM combines the icon, label and state icon flags, so it is tested as a mask and
      // not for equality.
      EXPECT_TRUE(hit.flags & LVHT_ONITEM);
    }
  }
  // In the list view the items run down a column and then into the next.
  SendMessageW(list, LVM_SETVIEW, LV_VIEW_LIST, 0);
  // The count per page is rows times whole columns, so dividing by the columns that fit in 300
  // pixels gives the rows. With a count of 12 and columns 100 wide, 12 / 3 = 4. The maximum avoids
  // dividing by zero when one column is wider than the view.
  const int perColumn = int(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)) /
                        std::max(1, int(300 / SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)));
  ASSERT_GT(perColumn, 1);
  // The item at index perColumn is the first of the second column, so it lies further right but
  // level with item 0.
  EXPECT_GT(ItemRect(list, perColumn).left, ItemRect(list, 0).left);
  EXPECT_EQ(ItemRect(list, perColumn).top, ItemRect(list, 0).top);
}

TEST_F(ListViews, TheHeaderResizesColumnsAndReportsClicks) {
  HWND list = Report();
  Add(list, L"x");
  HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(IsWindowVisible(header));
  RECT first;
  SendMessageW(header, HDM_GETITEMRECT, 0, LPARAM(&first));
  EXPECT_EQ(first.right - first.left, 100);
  // The divider dragged 30 pixels to the right widens the first column, with the header's notifications.
  parent.notes.clear();
  // The press is at 99, one pixel left of the divider, and the release at 129. The width grows by
  // the distance of 30, from 100 to 130, and not to the pointer's own position.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(first.right - 1), 5));
  SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(first.right + 15), 5));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(WORD(first.right + 29), 5));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  EXPECT_EQ(parent.Codes({HDN_BEGINTRACKW, HDN_ENDTRACKW}), (std::vector<UINT>{HDN_BEGINTRACKW, HDN_ENDTRACKW}));
  EXPECT_EQ(parent.Of(HDN_ENDTRACKW)[0].subItem, 130);
  EXPECT_EQ(ItemRect(list, 0, LVIR_LABEL).right, 130);
  // A parent that refuses the track keeps the width.
  parent.answer = [](NMHDR* h) { return LRESULT(h->code == HDN_BEGINTRACKW); };
  // The divider is now at 130, so 129 grabs it as before. The move to 60 would shrink the column
  // if the track had been allowed.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(129, 5));
  SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(60, 5));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
  parent.answer = nullptr;
  // A title pressed and released is a column click.
  parent.notes.clear();
  // The second column now runs from 130 to 190, so 160 is its middle, away from both dividers.
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 5));
  SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(160, 5));
  ASSERT_EQ(parent.Of(LVN_COLUMNCLICK).size(), 1u);
  EXPECT_EQ(parent.Of(LVN_COLUMNCLICK)[0].subItem, 1);
  // Auto-sizing to the header fills the view with the last column.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(WORD(LVSCW_AUTOSIZE_USEHEADER), 0));
  RECT client;
  GetClientRect(list, &client);
  // The first column keeps its 130 pixels and the last takes the rest of the client width.
  EXPECT_EQ(130 + SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), client.right);
  // The order array must be a permutation of the columns.
  int order[2] = {1, 1};
  // The array names column 1 twice and leaves out column 0, so it is refused. Changing the second
  // entry to 0 makes it a valid order.
  EXPECT_FALSE(SendMessageW(list, LVM_SETCOLUMNORDERARRAY, 2, LPARAM(order)));
  order[1] = 0;
  EXPECT_TRUE(SendMessageW(list, LVM_SETCOLUMNORDERARRAY, 2, LPARAM(order)));
}

TEST_F(ListViews, SharedImageListsOutliveTheView) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  // The count of 3 is read again after the window is destroyed, to show that the image list still
  // exists.
  ImageList_SetImageCount(images, 3);
  HWND list = Report(LVS_SHAREIMAGELISTS);
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(images));
  DestroyWindow(list);
  EXPECT_EQ(ImageList_GetImageCount(images), 3);
  // Without the style the view destroys its lists, each once, however often it holds one.
  HWND owning = Report();
  SendMessageW(owning, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
  SendMessageW(owning, LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(images));
  // The view owns the list here and destroys it with the window, so images must not be used after
  // this line.
  DestroyWindow(owning);
}

TEST_F(ListViews, CustomDrawAsksForEachItemAndSubitemWhenTold) {
  HWND list = Report();
  Add(list, L"one", 11);
  Add(list, L"two", 12);
  SetText(list, 1, 1, L"2");
  parent.answer = [](NMHDR* h) -> LRESULT {
    // Other notifications do not carry an NMCUSTOMDRAW, so they have to leave before the cast.
    if (h->code != NM_CUSTOMDRAW) return 0;
    const DWORD stage = reinterpret_cast<NMCUSTOMDRAW*>(h)->dwDrawStage;
    // Each reply asks for the next level of detail. Without this one the control would report only
    // its own prepaint stage, and without the next there would be no subitem or item postpaint
    // stages.
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (stage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    return CDRF_DODEFAULT;
  };
  parent.notes.clear();
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  std::vector<std::pair<DWORD, int>> stages;
  for (const Note& n : parent.Of(NM_CUSTOMDRAW)) stages.emplace_back(n.stage, n.item);
  const DWORD sub = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
  // After the one entry for the whole control, each item gives four: its prepaint, one for each of
  // the two columns, and its postpaint. No postpaint follows for the control or for subitems, as
  // the replies did not ask for them.
  EXPECT_EQ(stages, (std::vector<std::pair<DWORD, int>>{{CDDS_PREPAINT, 0},
                                                         {CDDS_ITEMPREPAINT, 0}, {sub, 0}, {sub, 0}, {CDDS_ITEMPOSTPAINT, 0},
                                                         {CDDS_ITEMPREPAINT, 1}, {sub, 1}, {sub, 1}, {CDDS_ITEMPOSTPAINT, 1}}));
  // Entry 0 is the control's own stage, so entry 1 is the first item's prepaint and carries that
  // item's data.
  EXPECT_EQ(parent.Of(NM_CUSTOMDRAW)[1].param, 11);
}

}  // namespace
