// The wheel over controls other than list boxes: each moves what it shows
// by its own step, and a notch the other way moves back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "notify_recorder.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/item_views.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// The wheel distance is the signed high word of wParam: -2 notches give -240, stored as 0xFF10.
// Negative turns are towards the user, and the zero low word means no key or button is held.
WPARAM Notches(int n) { return MAKEWPARAM(0, WORD(SHORT(n * WHEEL_DELTA))); }

TEST(Wheel, MovesEachControlByItsStep) {
  NotifyParent parent;
  struct Case {
    const char* name;
    // Creation is deferred to the loop below, so one row's control is destroyed before the next is
    // made in the same place.
    std::function<HWND()> make;
    std::function<int(HWND)> where;
    int afterDown;  // where two notches towards the user lead
  };
  // Report view shows its items in columns, so one is inserted before the rows. Forty rows
  // overflow the control's 140 pixels and leave room to scroll.
  const auto fillList = [](HWND list) {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    c.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&c));
    for (int i = 0; i < 40; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(L"row");
      SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item));
    }
  };
  const Case cases[] = {
      {"trackbar", [&] { return parent.Make(TRACKBAR_CLASS, 0, RECT{10, 10, 210, 40}); },
       [](HWND h) { return int(SendMessageW(h, TBM_GETPOS, 0, 0)); }, 2},
      {"combo box",
       [&] {
         HWND h = parent.Make(WC_COMBOBOX, CBS_DROPDOWNLIST, RECT{10, 10, 210, 200});
         for (const wchar_t* s : {L"a", L"b", L"c", L"d"}) SendMessageW(h, CB_ADDSTRING, 0, LPARAM(s));
         // Without a selection CB_GETCURSEL would return CB_ERR (-1) as the starting point; from
         // item 0, two notches lead to item 2 of 0 to 3.
         SendMessageW(h, CB_SETCURSEL, 0, 0);
         return h;
       },
       [](HWND h) { return int(SendMessageW(h, CB_GETCURSEL, 0, 0)); }, 2},
      {"list view",
       [&] {
         HWND h = parent.Make(WC_LISTVIEW, LVS_REPORT, RECT{10, 10, 210, 150});
         fillList(h);
         return h;
       },
       [](HWND h) { return int(SendMessageW(h, LVM_GETTOPINDEX, 0, 0)); }, 6},
      {"tree view",
       [&] {
         HWND h = parent.Make(WC_TREEVIEW, 0, RECT{10, 10, 210, 150});
         for (int i = 0; i < 40; ++i) {
           TVINSERTSTRUCTW in{};
           in.hParent = TVI_ROOT;
           in.hInsertAfter = TVI_LAST;
           in.item.mask = TVIF_TEXT;
           in.item.pszText = const_cast<LPWSTR>(L"node");
           SendMessageW(h, TVM_INSERTITEMW, 0, LPARAM(&in));
         }
         return h;
       },
       [](HWND h) {
         HTREEITEM first = HTREEITEM(SendMessageW(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
         int row = 0;
         // The row number is found by counting siblings from the root item to the first visible
         // one, which works because every node is inserted at the top level.
         for (HTREEITEM i = HTREEITEM(SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0)); i != first && i != nullptr;
              i = HTREEITEM(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(i))))
           ++row;
         return row;
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = c.make();
    const int start = c.where(h);
    SendMessageW(h, WM_MOUSEWHEEL, Notches(-2), 0);
    EXPECT_EQ(c.where(h), start + c.afterDown);
    SendMessageW(h, WM_MOUSEWHEEL, Notches(1), 0);
    // One notch back undoes half of the two, so afterDown has to be even: the list view goes from
    // row 6 to row 3.
    EXPECT_EQ(c.where(h), start + c.afterDown / 2);
    // Five notches are more than the single one left to undo, so the position has to stop at its
    // start.
    SendMessageW(h, WM_MOUSEWHEEL, Notches(5), 0);
    EXPECT_EQ(c.where(h), start);  // no further than the start
    DestroyWindow(h);
  }
  DestroyAll();
}

}  // namespace
