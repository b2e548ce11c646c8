// The list, combo and common controls: their state, messages and
// notifications, driven by messages and keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/animation_clip.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// Drives the controls with messages and keys sent straight to them, then checks the state they
// report and the notifications their parent got. Before each test the fixture makes a top-level
// parent, on which Make puts children, and afterwards it destroys the windows. Notifications are
// read from a shared log, from which Codes and Scrolls pick those of one control, so a test clears
// the log just before the action it checks. Where the parent has to answer, the test registers a
// window class with a procedure of its own and makes its own owner window.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override { parent = MakeTopLevel(L"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE); }
  void TearDown() override { DestroyAll(); }
  // The rectangle gives edges in the parent, not a size: the default {10, 10, 160, 110} makes a
  // child 150 wide and 100 high. For a child window the menu argument carries the control's id,
  // hence the cast.
  HWND Make(const wchar_t* cls, DWORD style, int id = 10, RECT r = {10, 10, 160, 110}) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  }
  // The WM_COMMAND notification codes the parent got from a control.
  std::vector<WORD> Codes(HWND control) {
    std::vector<WORD> out;
    // WM_COMMAND has the control's handle in lParam and the code in the high word of wParam. The
    // codes stay in the order they were sent, which the tests compare too.
    for (const Record& r : Messages(WM_COMMAND, parent))
      if (HWND(r.lParam) == control) out.push_back(HIWORD(r.wParam));
    return out;
  }
  // Asks for the length first and adds one for the terminator, then cuts the string to the count
  // the text message returns. The index must name an existing item, since an error comes back as
  // -1 and would leave no buffer.
  static std::wstring ItemText(HWND list, UINT lengthMsg, UINT textMsg, int i) {
    std::wstring t(size_t(SendMessageW(list, lengthMsg, WPARAM(i), 0)) + 1, L'\0');
    t.resize(size_t(SendMessageW(list, textMsg, WPARAM(i), LPARAM(t.data()))));
    return t;
  }
  HWND parent = nullptr;
};

TEST_F(Controls, SortedListsInsertInOrderAndFindByPrefixOrWhole) {
  HWND list = Make(WC_LISTBOX, LBS_SORT | LBS_NOTIFY);
  // Sorting ignores case, which gives Apple, apricot, banana, pear; by character code, Apple would
  // still lead but so would any other capital.
  for (const wchar_t* s : {L"pear", L"Apple", L"banana", L"apricot"}) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, 0), L"Apple");
  EXPECT_EQ(ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, 3), L"pear");
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, WPARAM(-1), LPARAM(L"AP")), 0);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, 0, LPARAM(L"ap")), 1);  // the search starts after the index and wraps
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"BANANA")), 2);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"ban")), LB_ERR);
  // An explicit insertion ignores the order; bad indexes are refused.
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, LPARAM(L"zzz")), 0);
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 99, LPARAM(L"x")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 99, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 99, 0), LB_ERR);
  // With zzz put in front the list is zzz, Apple, apricot, banana, pear, so the value goes to
  // apricot.
  EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 2, 1234), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 1234);
  // Returns the number of items left, five less one. Apricot moves from index 2 to 1, and its data
  // has to move with it.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 1234);
}

TEST_F(Controls, ListKeysMoveTheSelectionAndNotify) {
  HWND list = Make(WC_LISTBOX, LBS_NOTIFY);
  for (const wchar_t* s : {L"one", L"two", L"three", L"four"}) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(s));
  // The focus is set before the log is cleared, because a list with LBS_NOTIFY also reports
  // gaining the focus and that code would join the ones checked below.
  SetFocus(list);
  Log().clear();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  // With nothing selected, Down goes to the first item rather than the second.
  SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  SendMessageW(list, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  // The search starts after "four" at index 3 and wraps to the top, so it meets "two" at 1 before
  // "three" at 2.
  SendMessageW(list, WM_CHAR, L't', 0);  // the next item starting with 't', wrapping
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(list), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
  // A selection set by a message sends nothing.
  Log().clear();
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  EXPECT_TRUE(Codes(list).empty());
  // An index past the last item is refused and also drops the selection: item 2 was selected
  // before, and none is afterwards.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(Controls, ExtendedSelectionFollowsShiftAndControlClicks) {
  HWND list = Make(WC_LISTBOX, LBS_EXTENDEDSEL | LBS_NOTIFY);
  for (int i = 0; i < 6; ++i) SendMessageW(list, LB_ADDSTRING, 0, LPARAM(std::to_wstring(i).c_str()));
  const int h = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  auto click = [&](int item, WPARAM keys) {
    // Clicks one pixel below the item's top edge. The sum holds only while the list is not
    // scrolled, with item 0 at the top.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(5, WORD(item * h + 1)));
  };
  auto selected = [&] {
    int items[8];
    // Fills in at most 8 indexes and returns how many it wrote; the six items fit.
    const int n = int(SendMessageW(list, LB_GETSELITEMS, 8, LPARAM(items)));
    return std::vector<int>(items, items + n);
  };
  click(1, 0);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  // The plain click on 1 left the anchor there, so Shift selects from 1 through 3. Control then
  // toggles one item and leaves the others: 5 is added, 2 is taken out. The next plain click
  // replaces the whole selection.
  click(3, MK_SHIFT);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
  click(5, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 5}));
  click(2, MK_CONTROL);
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 5}));
  click(4, 0);
  EXPECT_EQ(selected(), (std::vector<int>{4}));
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 1);
  // Index -1 stands for all items, so the count goes from 1 to 6.
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, -1), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), LB_ERR);  // single-selection message
}

// The parent of owner-drawn controls answers measuring and comparison.
std::vector<UINT> gDrawn;
// Answers for items that are bare numbers: a comparison returns -1, 0 or 1 by item data, which
// serves sorting and exact searches alike. Drawing only records the item's index in gDrawn, so a
// test can tell what was painted. Other messages take the default path.
LRESULT OwnerDrawParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 30; return TRUE;
    case WM_COMPAREITEM: {
      const auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam);
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_DRAWITEM: gDrawn.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemID); return TRUE;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

TEST_F(Controls, OwnerDrawnCombosAskTheParentToMeasureSortAndDraw) {
  RegisterTestClass(L"OwnerDrawParent", &OwnerDrawParent);
  // The owner has to exist with its own procedure before the combo is made, since the combo asks
  // its parent for the item height.
  HWND owner = CreateWindowExW(0, L"OwnerDrawParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
  HWND combo = CreateWindowExW(0, WC_COMBOBOX, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT,
                               0, 0, 100, 200, owner, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 30);
  // Without CBS_HASSTRINGS the lParam is no text pointer but the item's data itself. Added as 30,
  // 10, 20, the items end up as 10, 20, 30.
  for (LPARAM v : {30, 10, 20}) SendMessageW(combo, CB_ADDSTRING, 0, v);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 10);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 2, 0), 30);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), 20), 1);  // by item data
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  // Forgets what was drawn so far, so that the update shows just the closed field painting the
  // selected item 1.
  gDrawn.clear();
  UpdateWindow(combo);
  EXPECT_EQ(gDrawn, (std::vector<UINT>{1}));
  // The combo goes with its owner, and the owner goes first because a class can't be unregistered
  // while a window of it exists.
  DestroyWindow(owner);
  UnregisterClassW(L"OwnerDrawParent", nullptr);
}

TEST_F(Controls, DropDownCombosTypeIntoTheirEditAndSelectWithArrows) {
  HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWN | CBS_SORT, 20, RECT{0, 0, 120, 150});
  // Sorted, the items are Count at 0, Error at 1 and Ratio at 2; the indexes below rely on this.
  for (const wchar_t* s : {L"Ratio", L"Count", L"Error"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(COMBOBOXINFO);
  ASSERT_TRUE(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info)));
  // A CBS_DROPDOWN combo has a separate edit window for its text, and that window takes the focus
  // and the keys. The keys below are therefore sent to it and not to the combo.
  ASSERT_NE(info.hwndItem, combo);
  EXPECT_EQ(GetDlgCtrlID(info.hwndItem), kComboEditId);
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), info.hwndItem);
  Log().clear();
  SendMessageW(info.hwndItem, WM_CHAR, L'x', 0);
  EXPECT_EQ(Codes(combo), (std::vector<WORD>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  std::wstring text(16, L'\0');
  text.resize(size_t(GetWindowTextW(combo, text.data(), 16)));
  EXPECT_EQ(text, L"x");
  Log().clear();
  SendMessageW(info.hwndItem, WM_KEYDOWN, VK_DOWN, 0);  // the first item, sorted
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // The string shrank to one character above, so it needs its 16 back before the text is written
  // into it.
  text.assign(16, L'\0');
  text.resize(size_t(GetWindowTextW(combo, text.data(), 16)));
  EXPECT_EQ(text, L"Count");
  // Only the selection change is reported: text that the combo puts in its edit itself does not
  // count as typing, unlike the x above.
  EXPECT_EQ(Codes(combo), (std::vector<WORD>{CBN_SELCHANGE}));
  // The box is as high as its field; the height it was made with is that of the field and its list.
  RECT closed, open, dropped;
  GetWindowRect(combo, &closed);
  EXPECT_LT(closed.bottom - closed.top, 150);
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  // F4 drops the list; Escape closes it without reaching the dialog.
  Log().clear();
  SendMessageW(info.hwndItem, WM_KEYDOWN, VK_F4, 0);
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Dropping the list must not make the box itself grow.
  GetWindowRect(combo, &open);
  EXPECT_EQ(open.bottom - open.top, closed.bottom - closed.top);
  // The list is a bordered pop-up of its own below the box, at most as low as the height made.
  ASSERT_TRUE(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info)));
  ASSERT_NE(info.hwndList, nullptr);
  // As a child of the desktop and not of the combo's parent, the list isn't clipped to the
  // parent's client area.
  EXPECT_EQ(GetAncestor(info.hwndList, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindowLongW(info.hwndList, GWL_STYLE) & (WS_POPUP | WS_BORDER), LONG(WS_POPUP | WS_BORDER));
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  RECT list;
  GetWindowRect(info.hwndList, &list);
  EXPECT_EQ(list.top, open.bottom);
  EXPECT_EQ(list.left, open.left);
  EXPECT_LE(list.bottom, closed.top + 150);
  SendMessageW(info.hwndItem, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  // Escape ends the drop as a cancel, and that is reported before the list closes. CBN_SELENDOK
  // would tell the parent that the choice was accepted.
  EXPECT_EQ(Codes(combo), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Sized again by its owner, as a dialog gives a drop-down the room of its
  // items: the box keeps its field's height, so that it covers no control
  // below it, and the height asked for is that of its list.
  SetWindowPos(combo, nullptr, 0, 0, closed.right - closed.left, 64, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT sized;
  GetWindowRect(combo, &sized);
  EXPECT_EQ(sized.bottom - sized.top, closed.bottom - closed.top);
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  EXPECT_EQ(dropped.bottom - dropped.top, 64);
  // The search takes a prefix in either case, so "er" selects Error at index 1.
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, WPARAM(-1), LPARAM(L"er")), 1);
  // Index 7 is past the three items: the call fails and the selection just made is cleared.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(Controls, DropDownCombosKeepTheirWidthThroughEveryDrop) {
  // Covers combos with and without an edit, each with and without a scroll bar, as either part
  // could alter the width.
  for (DWORD style : {CBS_DROPDOWNLIST | WS_VSCROLL, CBS_DROPDOWNLIST, CBS_DROPDOWN | WS_VSCROLL, CBS_DROPDOWN}) {
    SCOPED_TRACE(style);
    HWND combo = Make(WC_COMBOBOX, style, 30, RECT{10, 40, 180, 160});
    for (const wchar_t* s : {L"One", L"Two", L"Three"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(s));
    RECT made;
    GetWindowRect(combo, &made);
    EXPECT_EQ(made.right - made.left, 170);
    // Drops the list twice, so that a width changing a little with each drop shows as well as one
    // that changes once. The box was made from 10 to 180, so it must stay 170 wide.
    for (int i = 0; i < 2; ++i) {
      SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
      SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }
    RECT after;
    GetWindowRect(combo, &after);
    EXPECT_EQ(after.right - after.left, 170);
    EXPECT_EQ(after.bottom - after.top, made.bottom - made.top);
    // Each combo is gone before the next is made with the same id at the same place.
    DestroyWindow(combo);
  }
}

TEST_F(Controls, OpeningAnotherDropListClosesTheFirst) {
  HWND first = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 31, RECT{10, 40, 180, 160});
  HWND second = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 32, RECT{200, 40, 370, 160});
  for (HWND c : {first, second}) SendMessageW(c, CB_ADDSTRING, 0, LPARAM(L"One"));
  SendMessageW(first, CB_SHOWDROPDOWN, TRUE, 0);
  // Cleared after the first list has opened, so that its own CBN_DROPDOWN is not among the codes
  // compared.
  Log().clear();
  SendMessageW(second, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_FALSE(SendMessageW(first, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Codes(first), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_TRUE(SendMessageW(second, CB_GETDROPPEDSTATE, 0, 0));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  SendMessageW(second, CB_GETCOMBOBOXINFO, 0, LPARAM(&info));
  // One window at a time can hold the capture, so finding it with the second list shows that the
  // first has let go.
  EXPECT_EQ(GetCapture(), info.hwndList);
}

// The scroll messages a parent got from a control: (code, position).
std::vector<std::pair<WORD, WORD>> Scrolls(HWND parent, UINT message, HWND control) {
  std::vector<std::pair<WORD, WORD>> out;
  // The scroll code is in the low word of wParam and the position in the high word. The control's
  // handle in lParam separates one bar from another on the same parent.
  for (const Record& r : Messages(message, parent))
    if (HWND(r.lParam) == control) out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
  return out;
}

TEST_F(Controls, TrackbarsClampAndReportEveryMove) {
  HWND bar = Make(TRACKBAR_CLASS, TBS_HORZ, 30, RECT{0, 0, 216, 30});
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
  SendMessageW(bar, TBM_SETPOS, TRUE, 70);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 10);
  Log().clear();
  SendMessageW(bar, WM_KEYDOWN, VK_PRIOR, 0);
  SendMessageW(bar, WM_KEYDOWN, VK_LEFT, 0);
  SendMessageW(bar, WM_KEYUP, VK_LEFT, 0);
  // Page Up takes 10 from the clamped 50 and Left takes 1 more: 50 - 10 - 1 = 39. The messages for
  // these keys carry position 0, so a parent has to ask the bar for its value; releasing the key
  // ends the tracking.
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 39);
  EXPECT_EQ(Scrolls(parent, WM_HSCROLL, bar),
            (std::vector<std::pair<WORD, WORD>>{{TB_PAGEUP, 0}, {TB_LINEUP, 0}, {TB_ENDTRACK, 0}}));
  // Dragging the thumb reports tracking and the final position.
  RECT thumb;
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
  Log().clear();
  // The press lands in the middle of the thumb, as beside it the bar would page instead of drag.
  // Moving to x = 8, by the left end, takes the position from 39 to 0. The press alone reports
  // nothing; the release gives the final position and then the end of tracking.
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD((thumb.left + thumb.right) / 2), 15));
  SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(8, 15));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(8, 15));
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(Scrolls(parent, WM_HSCROLL, bar),
            (std::vector<std::pair<WORD, WORD>>{{TB_THUMBTRACK, 0}, {TB_THUMBPOSITION, 0}, {TB_ENDTRACK, 0}}));
}

// The up-down control sends UDN_DELTAPOS before it moves, and a nonzero answer stops the step.
// From 2, Up would give 2 + 1 = 3 and is stopped, while Down gives 2 - 1 = 1 and goes through.
LRESULT RefuseDeltaParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
    auto* n = reinterpret_cast<NMUPDOWN*>(lParam);
    return n->iPos + n->iDelta == 3 ? 1 : 0;  // 3 is refused
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Controls, UpDownControlsWriteTheirBuddyAndAskBeforeEachStep) {
  RegisterTestClass(L"RefuseDelta", &RefuseDeltaParent);
  HWND owner = CreateWindowExW(0, L"RefuseDelta", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                               nullptr);
  // UDS_AUTOBUDDY takes the window that comes before the control among its siblings, so the edit
  // has to be made first, with nothing between the two.
  HWND edit = CreateWindowExW(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, owner,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND spin = CreateWindowExW(0, UPDOWN_CLASS, L"", WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY |
                              UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 20, owner, reinterpret_cast<HMENU>(2), nullptr, nullptr);
  EXPECT_EQ(HWND(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  RECT e, s;
  GetWindowRect(edit, &e);
  GetWindowRect(spin, &s);
  EXPECT_EQ(s.left, e.right);  // placed against the buddy's right side
  SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
  SendMessageW(spin, UDM_SETPOS32, 0, 1234);
  wchar_t text[32];
  GetWindowTextW(edit, text, 32);
  // The comma comes from the default grouping of thousands, which UDS_NOTHOUSANDS would turn off.
  EXPECT_STREQ(text, L"1,234");
  SendMessageW(spin, UDM_SETPOS32, 0, 2);
  // The key goes to the edit, yet the spin control acts on it: UDS_ARROWKEYS has it handle the
  // arrow keys of its buddy.
  SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);  // 3 is refused by the parent
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 2);
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 1);
  SetWindowTextW(edit, L"junk");
  BOOL error = FALSE;
  // The position is read back from the buddy's text. Text that is no number sets the error flag,
  // and the last good position, 1, is returned.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, LPARAM(&error)), 1);
  EXPECT_TRUE(error);
  SetWindowTextW(edit, L"99999");  // clamped to the range
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 5000);
  DestroyWindow(owner);
  UnregisterClassW(L"RefuseDelta", nullptr);
}

TEST_F(Controls, ProgressBarsClampStepAndRunAMarquee) {
  HWND bar = Make(PROGRESS_CLASS, 0, 40, RECT{0, 0, 200, 20});
  SendMessageW(bar, PBM_SETRANGE32, 10, 20);
  // The bar started at 0, below the new range, and was moved up to its low end; that is the 10
  // returned. The 50 asked for is cut to 20.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 50, 0), 10);  // the old position
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 20);
  SendMessageW(bar, PBM_SETSTEP, 4, 0);
  SendMessageW(bar, PBM_SETPOS, 18, 0);
  // 18 + 4 = 22 is past 20, so the range's width of 10 is taken off, which leaves 12.
  SendMessageW(bar, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 12);  // past the end it starts again
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, 0, LPARAM(&range));
  EXPECT_EQ(range.iLow, 10);
  EXPECT_EQ(range.iHigh, 20);
  EXPECT_FALSE(SendMessageW(bar, PBM_SETMARQUEE, TRUE, 10));  // not a marquee bar
  HWND marquee = Make(PROGRESS_CLASS, PBS_MARQUEE, 41, RECT{0, 30, 200, 50});
  EXPECT_TRUE(SendMessageW(marquee, PBM_SETMARQUEE, TRUE, 10));
  EXPECT_TRUE(SendMessageW(marquee, PBM_SETMARQUEE, FALSE, 0));
  // Returns the state before the change, which is the normal one on a new bar.
  EXPECT_EQ(SendMessageW(bar, PBM_SETSTATE, PBST_ERROR, 0), PBST_NORMAL);
}

// Answers the tab control's notifications. TCN_SELCHANGING arrives before the selection moves, so
// asking for the current tab gives the one being left: from 0 the answer is 0 and the change goes
// on, from 1 it is 1 and the change is stopped.
LRESULT TabParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    // Keeps the code in place of lParam, because the header it points to is only good while the
    // message is handled.
    Log().push_back(Record{hwnd, message, wParam, LPARAM(reinterpret_cast<NMHDR*>(lParam)->code)});
    // Leaving tab 1 is refused.
    if (reinterpret_cast<NMHDR*>(lParam)->code == TCN_SELCHANGING)
      return SendMessageW(reinterpret_cast<NMHDR*>(lParam)->hwndFrom, TCM_GETCURSEL, 0, 0) == 1;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Controls, TabsSelectThroughNotificationsTheParentMayRefuse) {
  RegisterTestClass(L"TabParent", &TabParent);
  HWND owner = CreateWindowExW(0, L"TabParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                               nullptr);
  HWND tabs = CreateWindowExW(0, WC_TABCONTROL, L"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 250, owner,
                              reinterpret_cast<HMENU>(3), nullptr, nullptr);
  for (const wchar_t* t : {L"General", L"Output", L"Advanced"}) {
    TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPWSTR>(t), 0, -1, LPARAM(t[0])};
    // Index 99 is past the end, so each tab is appended and the three keep the order of the loop.
    // The first one inserted becomes the selected tab.
    SendMessageW(tabs, TCM_INSERTITEMW, 99, LPARAM(&item));
  }
  EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
  wchar_t text[16];
  // For reading, the structure must bring its own buffer and say how many characters it holds.
  TCITEMW got{TCIF_TEXT | TCIF_PARAM, 0, 0, text, 16, 0, 0};
  ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, LPARAM(&got)));
  EXPECT_STREQ(text, L"Advanced");
  EXPECT_EQ(got.lParam, L'A');
  EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 3, LPARAM(&got)));
  RECT second;
  SendMessageW(tabs, TCM_GETITEMRECT, 1, LPARAM(&second));
  Log().clear();
  SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(second.left + 3), WORD(second.top + 3)));
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  SendMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);  // refused by the parent
  EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
  std::vector<UINT> codes;
  for (const Record& r : Log())
    if (r.message == WM_NOTIFY) codes.push_back(UINT(r.lParam));
  // The click gives the question and then the change. The Right key gives its own notification and
  // the question, but no TCN_SELCHANGE follows, because the parent refused.
  EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_KEYDOWN, TCN_SELCHANGING}));
  RECT page{0, 0, 380, 250};
  // FALSE turns the window's rectangle into the page area inside it, and TRUE turns a page area
  // back, so the two calls together must return the rectangle they began with.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, LPARAM(&page));
  SendMessageW(tabs, TCM_ADJUSTRECT, TRUE, LPARAM(&page));
  EXPECT_EQ(page.right, 380);
  EXPECT_EQ(page.top, 0);
  DestroyWindow(owner);
  UnregisterClassW(L"TabParent", nullptr);
}

TEST_F(Controls, HotKeysDatesAndAnimationsKeepTheirState) {
  HWND hotkey = Make(HOTKEY_CLASS, 0, 50, RECT{0, 0, 100, 20});
  // The key code is the low byte and the modifiers the high one. F5 pressed alone later replaces
  // both, so Control does not linger.
  SendMessageW(hotkey, HKM_SETHOTKEY, MAKEWORD('K', HOTKEYF_CONTROL), 0);
  EXPECT_EQ(SendMessageW(hotkey, HKM_GETHOTKEY, 0, 0), MAKEWORD('K', HOTKEYF_CONTROL));
  SendMessageW(hotkey, WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(SendMessageW(hotkey, HKM_GETHOTKEY, 0, 0), VK_F5);

  HWND date = Make(DATETIMEPICK_CLASS, DTS_SHORTDATEFORMAT, 51, RECT{0, 30, 100, 50});
  // The third field is the day of the week, left 0 here; the date is 28 February 2024 at noon.
  SYSTEMTIME day{2024, 2, 0, 28, 12, 0, 0, 0};
  EXPECT_TRUE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&day)));
  SendMessageW(date, WM_KEYDOWN, VK_UP, 0);
  SYSTEMTIME got{};
  EXPECT_EQ(SendMessageW(date, DTM_GETSYSTEMTIME, 0, LPARAM(&got)), GDT_VALID);
  EXPECT_EQ(got.wMonth, 2);
  EXPECT_EQ(got.wDay, 29);  // a leap year
  // Up moves the whole date on by a day, so 29 February runs over into 1 March instead of wrapping
  // within the month.
  SendMessageW(date, WM_KEYDOWN, VK_UP, 0);
  SendMessageW(date, DTM_GETSYSTEMTIME, 0, LPARAM(&got));
  EXPECT_EQ(got.wMonth, 3);
  EXPECT_EQ(got.wDay, 1);
  // 2023 has no 29 February. A refused date leaves the old one in place, which the text read below
  // confirms.
  SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&bad)));
  EXPECT_FALSE(SendMessageW(date, DTM_SETSYSTEMTIME, GDT_NONE, 0));  // no DTS_SHOWNONE
  wchar_t text[32];
  GetWindowTextW(date, text, 32);
  EXPECT_STREQ(text, L"3/1/2024");

  HWND clip = Make(ANIMATE_CLASS, 0, 52, RECT{0, 60, 40, 100});
  EXPECT_FALSE(SendMessageW(clip, ACM_PLAY, 1, 0));  // nothing open
  EXPECT_FALSE(SendMessageW(clip, ACM_OPENW, 0, LPARAM(L"/nonexistent/search.avi")));
  // An array and not a pointer to a literal, because mkstemp writes the real name over the X
  // characters.
  char name[] = "/tmp/clipXXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  AnimationClip frames;
  frames.width = 2, frames.height = 2, frames.frameMicroseconds = 100000;
  frames.frames = {{0, 0, 0, 0}, {0xFFFFFF, 0, 0, 0}};
  const std::string bytes = WriteAnimationClip(frames);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  const std::wstring path(name, name + std::strlen(name));
  EXPECT_TRUE(SendMessageW(clip, ACM_OPENW, 0, LPARAM(path.c_str())));
  // The name is gone before playback starts, so from here on the control cannot go back to the
  // path.
  unlink(name);
  Log().clear();
  // A repeat count of -1 plays until stopped; 0 and 0xFFFF stand for the first and the last frame.
  EXPECT_TRUE(SendMessageW(clip, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF)));
  EXPECT_TRUE(SendMessageW(clip, ACM_ISPLAYING, 0, 0));
  SendMessageW(clip, ACM_STOP, 0, 0);
  EXPECT_FALSE(SendMessageW(clip, ACM_ISPLAYING, 0, 0));
  EXPECT_EQ(Codes(clip), (std::vector<WORD>{ACN_START, ACN_STOP}));
}

// A clip of the module's resources (type "AVI"): the control shows the
// first frame, then the next ones at the clip's pace, and starts again
// after the last.
TEST_F(Controls, AnAnimationPlaysTheFramesOfItsClipResource) {
  AnimationClip frames;
  frames.width = 4, frames.height = 4;
  frames.frameMicroseconds = 100000;
  // Each frame is one solid colour, 4 * 4 = 16 pixels. Clip pixels have red in the high byte,
  // unlike COLORREF, so 0xFF0000 is the red that RGB(255, 0, 0) names.
  frames.frames = {std::vector<uint32_t>(16, 0xFF0000), std::vector<uint32_t>(16, 0x0000FF)};
  // The resource table points into these bytes and the registration is given the table's address,
  // so both are static and outlive the block. The bytes must be written before the table takes
  // their address.
  static std::string bytes;
  bytes = WriteAnimationClip(frames);
  static std::vector<CustomResource> clips;
  clips = {{77, L"AVI", kEnglishUs, bytes.data(), DWORD(bytes.size())}};
  // Only the address matters: it serves as a module handle that no other module shares.
  static char module;
  RegisterCustomResources(reinterpret_cast<HINSTANCE>(&module), &clips);
  HWND clip = Make(ANIMATE_CLASS, 0, 53, RECT{0, 0, 4, 4});
  ASSERT_TRUE(SendMessageW(clip, ACM_OPENW, WPARAM(&module), LPARAM(MAKEINTRESOURCEW(77))));
  // Paints whatever is pending first, then reads one pixel inside the clip; without the update the
  // pixel could still be from the frame before.
  const auto shown = [&] {
    UpdateWindow(clip);
    HDC dc = GetDC(clip);
    const COLORREF c = GetPixel(dc, 1, 1);
    ReleaseDC(clip, dc);
    return c;
  };
  EXPECT_EQ(shown(), RGB(255, 0, 0));
  ASSERT_TRUE(SendMessageW(clip, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF)));
  EXPECT_TRUE(PumpUntil([&] { return shown() == RGB(0, 0, 255); }, 3));
  EXPECT_TRUE(PumpUntil([&] { return shown() == RGB(255, 0, 0); }, 3)) << "after the last frame, the first";
  // Playback is stopped before the resources it came from are withdrawn.
  SendMessageW(clip, ACM_STOP, 0, 0);
  RegisterCustomResources(reinterpret_cast<HINSTANCE>(&module), nullptr);
}

TEST_F(Controls, SplitButtonsAskForTheirMenuFromTheArrowPart) {
  HWND split = Make(WC_BUTTON, BS_SPLITBUTTON, 60, RECT{0, 0, 100, 24});
  Log().clear();
  // At x = 95 of 100 the click falls on the arrow part. The parent gets a WM_NOTIFY with the
  // control's id, 60, and no BN_CLICKED; the click at 20, on the main part, does the reverse.
  SendMessageW(split, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 10));
  SendMessageW(split, WM_LBUTTONUP, 0, MAKELPARAM(95, 10));
  ASSERT_EQ(Messages(WM_NOTIFY, parent).size(), 1u);
  EXPECT_EQ(Messages(WM_NOTIFY, parent)[0].wParam, 60u);
  EXPECT_TRUE(Codes(split).empty());
  SendMessageW(split, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  SendMessageW(split, WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  EXPECT_EQ(Codes(split), (std::vector<WORD>{BN_CLICKED}));
  // Moving the default keeps it a split button.
  SendMessageW(split, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
  EXPECT_EQ(GetWindowLongPtrW(split, GWL_STYLE) & BS_TYPEMASK, LONG_PTR(BS_DEFSPLITBUTTON));
}

}  // namespace
