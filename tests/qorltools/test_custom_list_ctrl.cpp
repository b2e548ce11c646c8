// The custom list control, headless: the answers of its custom-draw
// stages, the fonts it puts back, the block drag to an insertion mark with
// its order rules, and the text search and cell hit-testing.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/window_timers.h"
#include "qorltools/controls/custom_list_ctrl.h"
#include "tests/qorltools/custom_tree_support.h"

namespace {

// The paint and reorder hooks below answer from plain public fields, so a test picks one answer by
// setting one field before it paints or drags. Two of them fall back on the base class when their
// field is zero, which keeps the base's own reasons for wanting a notification alive, such as an
// item font that must be put back.
class RecordingList : public CCustomListCtrl {
 public:
  int draw = 0, postPaint = 0, itemDraw = 0, subDraw = 0, itemPost = 0, subPost = 0, onItemDraw = 0;
  CFont* itemFont = nullptr;
  CFont* cellFont = nullptr;
  std::vector<std::vector<int>> orderCalls;
  int refuseBegin = 0;
  int IsDraw() override { return draw; }
  // One field drives two hooks. With draw at 1, IsDraw says yes and OnDraw returns 0; with 2 both
  // answer non-zero, which is what the skip-default case needs.
  int OnDraw(CDC*) override { return draw > 1; }
  int IsNotifyPostPaint() override { return postPaint; }
  int IsNotifyItemDraw() override { return itemDraw || CCustomListCtrl::IsNotifyItemDraw(); }
  int IsNotifySubItemDraw(int, UINT, LPARAM) override { return subDraw; }
  int IsNotifyItemPostPaint(int i, UINT s, LPARAM p) override { return itemPost || CCustomListCtrl::IsNotifyItemPostPaint(i, s, p); }
  int IsItemDraw(int, UINT, LPARAM) override { return onItemDraw; }
  int OnItemDraw(CDC*, int, UINT, LPARAM) override { return 1; }
  int IsNotifySubItemPostPaint(int, int, UINT, LPARAM) override { return subPost; }
  CFont* FontForItem(int, UINT, LPARAM) override { return itemFont; }
  CFont* FontForSubItem(int, int, UINT, LPARAM) override { return cellFont; }
  int OrderChangeBegin() override { return !refuseBegin; }
  int cellPostDraws = 0;
  int IsSubItemPostDraw() override { return 1; }
  // The comma expression counts the call and still returns 0.
  int OnSubItemPostDraw(CDC*, int, int, UINT, LPARAM) override { return ++cellPostDraws, 0; }
  // The arguments are recorded before the call goes on to the base class, so the recording adds to
  // the control's own handling instead of replacing it. Order checks after a drop rely on that.
  void SelectedItemOrderChanged(int insert, int first, int last, int count) override {
    orderCalls.push_back({insert, first, last, count});
    CCustomListCtrl::SelectedItemOrderChanged(insert, first, last, count);
  }
};

class CustomList : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown gives the system clock back, so the manual time ends with the test.
    UseManualClock(30000);
    // A failed assertion in SetUp skips the test body, so no test runs against a list without a
    // window. TearDown still runs.
    ASSERT_TRUE(parent.Make());
    ::SetForegroundWindow(parent.m_hWnd);
    // The id 9 must match the one Stage puts in its notification. The height of 200 is what the
    // "above" and "below" rectangles of the draw stage cases are measured against.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{0, 0, 300, 200}, &parent, 9));
    // The hit test depends on these widths: column 1 spans 120 to 200 from the row's left edge,
    // and nothing lies to the right of that.
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, L"Size", LVCFMT_LEFT, 80);
    // The second column repeats the name with an exclamation mark, so a search for "two!" can
    // succeed in column 1 and not in column 0.
    for (const wchar_t* t : {L"zero", L"one", L"two", L"three", L"four", L"five"}) {
      const int i = list.InsertItem(list.GetItemCount(), t);
      list.SetItemText(i, 1, (std::wstring(t) + L"!").c_str());
    }
  }
  void TearDown() override {
    // The list goes before its parent, then any other test windows, and the temporary wrapper
    // objects are dropped last, when no window needs them.
    list.DestroyWindow();
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  // Builds one custom-draw notification by hand and sends it to the parent, as the native control
  // does while painting. The return value is therefore the answer that reaches the native control.
  // The item is fixed at row 1; rectangle, cell and device context can vary.
  LRESULT Stage(DWORD stage, RECT rc = {0, 30, 300, 48}, int sub = 0, HDC dc = nullptr) {
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr.hwndFrom = list.m_hWnd;
    cd.nmcd.hdr.idFrom = 9;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc != nullptr ? dc : memory;
    cd.nmcd.rc = rc;
    cd.nmcd.dwItemSpec = 1;
    cd.iSubItem = sub;
    return parent.SendMessage(WM_NOTIFY, 9, LPARAM(&cd));
  }
  std::wstring Order() {
    std::wstring out;
    for (int i = 0; i < list.GetItemCount(); ++i) out += (i ? L"," : L"") + list.GetItemText(i, 0);
    return out;
  }
  // SetItemState only adds to the selection here, so whatever an earlier step selected has to be
  // cleared first.
  void SelectOnly(std::initializer_list<int> items) {
    list.SelectItems(LIST_DESELECT_ALL);
    for (int i : items) list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Gives a screen point at the vertical middle of a row, 40 pixels in and so within the first
  // column. A dy of -3 moves it into the upper half, where a drag marks the place before the row.
  POINT OnItem(int item, int dy = 0) {
    CRect r;
    list.CListCtrl::GetItemRect(item, &r, LVIR_BOUNDS);
    POINT p{40, (r.top + r.bottom) / 2 + dy};
    ::ClientToScreen(list.m_hWnd, &p);
    return p;
  }

  treetest::ParentWnd parent;
  RecordingList list;
  // One context serves all Stage calls of a test, so a font selected at pre-paint is still
  // selected when the matching post-paint arrives.
  HDC memory = ::CreateCompatibleDC(nullptr);
};

TEST_F(CustomList, EachDrawStageAnswersFromItsHooks) {
  struct Case {
    const char* name;
    DWORD stage;
    // A pointer to member lets the table name the field to set; null leaves the defaults in place.
    int RecordingList::*hook;
    int value;
    RECT rc;
    LRESULT answer;
  };
  // The outer rectangles just touch the 200 pixel high client area: one ends at 0 and the other
  // starts at 200. Since the bottom edge is exclusive, neither shows a single pixel row, which
  // tests the limits exactly.
  const RECT inside{0, 30, 300, 48}, above{0, -18, 300, 0}, below{0, 200, 300, 218};
  const std::vector<Case> cases = {
      {"pre-paint asks nothing by default", CDDS_PREPAINT, nullptr, 0, inside, 0},
      {"pre-paint wants post-paint", CDDS_PREPAINT, &RecordingList::postPaint, 1, inside, CDRF_NOTIFYPOSTPAINT},
      {"pre-paint wants the items", CDDS_PREPAINT, &RecordingList::itemDraw, 1, inside, CDRF_NOTIFYITEMDRAW},
      {"pre-paint drawn by the hook", CDDS_PREPAINT, &RecordingList::draw, 2, inside, CDRF_SKIPDEFAULT},
      {"an item asks nothing by default", CDDS_ITEMPREPAINT, nullptr, 0, inside, 0},
      {"an item wants its cells", CDDS_ITEMPREPAINT, &RecordingList::subDraw, 1, inside, CDRF_NOTIFYSUBITEMDRAW},
      {"an item wants post-paint", CDDS_ITEMPREPAINT, &RecordingList::itemPost, 1, inside, CDRF_NOTIFYPOSTPAINT},
      {"an item drawn by the hook", CDDS_ITEMPREPAINT, &RecordingList::onItemDraw, 1, inside, CDRF_SKIPDEFAULT},
      {"an item above the view is skipped", CDDS_ITEMPREPAINT, &RecordingList::subDraw, 1, above, CDRF_SKIPDEFAULT},
      {"an item below the view is skipped", CDDS_ITEMPREPAINT, &RecordingList::subDraw, 1, below, CDRF_SKIPDEFAULT},
      {"a cell wants post-paint", CDDS_ITEMPREPAINT | CDDS_SUBITEM, &RecordingList::subPost, 1, inside,
       CDRF_NOTIFYPOSTPAINT},
      {"post-paint answers 0", CDDS_POSTPAINT, &RecordingList::postPaint, 1, inside, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hook != nullptr) list.*c.hook = c.value;
    EXPECT_EQ(Stage(c.stage, c.rc), c.answer);
    // The list is shared by the cases, so the field goes back to 0; otherwise a later case would
    // see two hooks answering.
    if (c.hook != nullptr) list.*c.hook = 0;
  }
}

TEST_F(CustomList, AnItemOrCellWithItsOwnFontGetsTheOldFontBack) {
  CFont own;
  LOGFONTW lf{};
  lf.lfHeight = -19;
  wcscpy(lf.lfFaceName, L"Arial");
  own.CreateFontIndirect(&lf);
  // The handle is taken before any stage runs, because it is what both post-paint checks compare
  // with.
  HGDIOBJ original = ::GetCurrentObject(memory, OBJ_FONT);
  list.itemFont = &own;
  // The answer is masked because it may carry further bits beside the post-paint request.
  EXPECT_EQ(Stage(CDDS_ITEMPREPAINT) & CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT) << "a font forces post-paint";
  EXPECT_EQ(::GetCurrentObject(memory, OBJ_FONT), own.m_hObject);
  Stage(CDDS_ITEMPOSTPAINT);
  EXPECT_EQ(::GetCurrentObject(memory, OBJ_FONT), original);
  // The item font stays set, but just cell stages follow, so the cell's own post-paint has to
  // bring the original back.
  list.cellFont = &own;
  EXPECT_EQ(Stage(CDDS_ITEMPREPAINT | CDDS_SUBITEM) & CDRF_NOTIFYPOSTPAINT, CDRF_NOTIFYPOSTPAINT);
  Stage(CDDS_ITEMPOSTPAINT | CDDS_SUBITEM);
  EXPECT_EQ(::GetCurrentObject(memory, OBJ_FONT), original);
}

TEST_F(CustomList, APaintReportsEveryCellAfterItIsDrawnWhenAsked) {
  CFont own;
  LOGFONTW lf{};
  lf.lfHeight = -19;
  wcscpy(lf.lfFaceName, L"Arial");
  own.CreateFontIndirect(&lf);
  // The native control descends one level at a time: it reports items if pre-paint asks for them,
  // and cells if the item asks for them. subPost stays 0, so the cell font is what makes each cell
  // ask for post-paint.
  list.itemDraw = 1;
  list.subDraw = 1;
  list.cellFont = &own;
  // RDW_UPDATENOW paints before the call returns, so the count is complete when it is checked.
  list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(list.cellPostDraws, 12) << "six rows of two cells";
}

TEST_F(CustomList, FindingByTextWrapsAndChecksTheStartLast) {
  // Row 4 now differs from row 1 in case alone, which lets the ignoreCase argument decide which of
  // them is found.
  list.SetItemText(4, 0, L"One");
  struct Case {
    const wchar_t* text;
    int ignoreCase, column, start, found;
  };
  // The search begins after the start row and wraps. Ignoring case from 1, it passes 2 and 3 and
  // stops at 4. Matching case from 1, it passes "One" at 4, wraps past 0 and ends on row 1 itself.
  // A start of 99, beyond the list, still finds row 1.
  const std::vector<Case> cases = {
      {L"one", 0, 0, -1, 1}, {L"one", 1, 0, 1, 4}, {L"one", 1, 0, 4, 1}, {L"one", 0, 0, 1, 1},
      {L"one", 0, 0, 3, 1},  {L"two!", 0, 1, 5, 2}, {L"six", 1, 0, 2, -1}, {L"one", 1, 0, 99, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.FindItemByTxt(c.text, c.ignoreCase, c.column, c.start), c.found)
        << c.text << " from " << c.start;
}

TEST_F(CustomList, TextsLongerThanTheFirstBufferAreReadWhole) {
  const std::wstring longText(700, L'x');
  list.SetItemText(2, 1, longText.c_str());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list.GetItemText(2, 1))), longText);
  // With its terminator this text takes 256 elements, so an off-by-one in a buffer of that size
  // would show as a lost last character.
  const std::wstring edge(255, L'y');
  list.SetItemText(3, 1, edge.c_str());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list.GetItemText(3, 1))), edge);
}

TEST_F(CustomList, SelectionModesAndTheFocusedItem) {
  list.SelectItems(LIST_SELECT_ALL);
  EXPECT_EQ(list.GetSelectedCount(), 6u);
  SelectOnly({1, 2});
  // Two of six rows were selected, so inverting leaves four, and row 1 is no longer among them.
  list.SelectItems(LIST_INVERT_ALL);
  EXPECT_EQ(list.GetSelectedCount(), 4u);
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
  // A value that is none of the modes used above changes nothing, so the count stays at four.
  list.SelectItems(_LIST_SELECTION_MODE(7));
  EXPECT_EQ(list.GetSelectedCount(), 4u);
  // Selecting rows does not move the focus; the answer stays -1 until a row gets LVIS_FOCUSED.
  EXPECT_EQ(list.GetFocusedItem(), -1);
  list.SetItemState(3, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(list.GetFocusedItem(), 3);
}

TEST_F(CustomList, CellsAreFoundByColumnWidths) {
  CRect row;
  list.CListCtrl::GetItemRect(2, &row, LVIR_BOUNDS);
  RECT cell{};
  int column = -1;
  // The x of 130 lies 10 pixels past the first column's 120, so the hit is column 1 and the cell
  // runs from 120 to 200.
  EXPECT_EQ(list.CellRectFromPoint(CPoint(130, row.top + 2), &cell, &column), 2);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(cell.left, row.left + 120);
  EXPECT_EQ(cell.right, row.left + 200);
  EXPECT_EQ(list.CellRectFromPoint(CPoint(250, row.top + 2), &cell, &column), -1) << "beyond the last column";
  EXPECT_EQ(list.CellRectFromPoint(CPoint(10, 190), &cell, &column), -1) << "below the last row";
}

// ---- Block drags ----

class ListDrag : public CustomList {
 protected:
  // A reordering drag over to a point with Control held: the mark follows.
  void DragTo(POINT to) {
    list.SetFlag(CUSTOMLIST_REORDER, 1);
    list.BeginDrag();
    wintest::Key(VK_CONTROL, true);
    wintest::MoveMouse(to);
    wintest::Pump();
    // Control is released after the move has been handled. The release alone leaves the mark where
    // it is; it takes another mouse move without Control to remove it. That is why callers can
    // still check the mark and drop on it.
    wintest::Key(VK_CONTROL, false);
    wintest::Pump();
  }
};

TEST_F(ListDrag, APressAndMoveOnTheListStartsADragThatFollowsTheButton) {
  treetest::Press(OnItem(1), true);
  wintest::Pump();
  wintest::MoveMouse(OnItem(3));
  wintest::Pump();
  EXPECT_TRUE(list.IsDragging());
  EXPECT_TRUE(list.IsFlagSet(CUSTOMLIST_BUTTON_DRAG));
  treetest::Press(OnItem(3), false);
  wintest::Pump();
  list.EndDrag();
  // This covers the button release and EndDrag together and does not tell which of them stopped
  // the drag.
  EXPECT_FALSE(list.IsDragging());
}

TEST_F(ListDrag, ABlockDraggedElsewhereMovesThere) {
  SelectOnly({1, 2});
  DragTo(OnItem(4, -3));
  EXPECT_TRUE(list.IsDragging());
  EXPECT_EQ(list.GetInsertionMarkItem(), 4);
  EXPECT_TRUE(list.IsMarkBefore());
  EXPECT_EQ(list.GetMarkedItem(), 4);
  EXPECT_EQ(list.GetMarkFlags(), LISTMARK_BEFORE);
  list.EndDrag();
  EXPECT_FALSE(list.IsDragging());
  ASSERT_EQ(list.orderCalls.size(), 1u);
  // The block is inserted before row 4, starts at row 1, ends before row 3 and holds two rows. The
  // third value is thus one past the last selected row.
  EXPECT_EQ(list.orderCalls[0], (std::vector<int>{4, 1, 3, 2}));
  EXPECT_EQ(Order(), L"zero,three,one,two,four,five");
  EXPECT_EQ(list.GetInsertionMarkItem(), -1);
}

TEST_F(ListDrag, DraggingBelowTheLastItemMarksTheEnd) {
  SelectOnly({0});
  CRect last;
  list.CListCtrl::GetItemRect(5, &last, LVIR_BOUNDS);
  // Six pixels under the last row there is no row to mark the place before, so the mark sits after
  // row 5 instead.
  POINT below{40, last.bottom + 6};
  ::ClientToScreen(list.m_hWnd, &below);
  DragTo(below);
  EXPECT_EQ(list.GetInsertionMarkItem(), 5);
  EXPECT_FALSE(list.IsMarkBefore());
  list.EndDrag();
  EXPECT_EQ(Order(), L"one,two,three,four,five,zero");
}

TEST_F(ListDrag, ABlockDroppedWhereItAlreadyLiesCallsNoOrderHook) {
  struct Case {
    std::initializer_list<int> selected;
    int target;
  };
  // The targets lie within the selected block, at its first row or further in, so a move would
  // give the same order again. The mark still follows the mouse; it is the drop that does nothing.
  for (const Case& c : {Case{{2, 3}, 2}, Case{{2, 3}, 3}, Case{{2, 3, 4}, 4}}) {
    SelectOnly(c.selected);
    DragTo(OnItem(c.target, -3));
    EXPECT_EQ(list.GetInsertionMarkItem(), c.target);
    list.EndDrag();
    EXPECT_TRUE(list.orderCalls.empty()) << c.target;
    EXPECT_EQ(Order(), L"zero,one,two,three,four,five");
  }
}

TEST_F(ListDrag, ARefusedReorderLeavesTheOrderAndRemovesTheMark) {
  SelectOnly({1});
  // This makes OrderChangeBegin return 0, which the control takes as a refusal when the drag with
  // Control first wants a mark.
  list.refuseBegin = 1;
  list.SetFlag(CUSTOMLIST_REORDER, 1);
  list.BeginDrag();
  wintest::Key(VK_CONTROL, true);
  wintest::MoveMouse(OnItem(4));
  wintest::Pump();
  wintest::Key(VK_CONTROL, false);
  EXPECT_TRUE(list.IsFlagSet(CUSTOMLIST_REORDER_REFUSED));
  EXPECT_EQ(list.GetInsertionMarkItem(), -1);
  list.EndDrag();
  EXPECT_EQ(Order(), L"zero,one,two,three,four,five");
  list.refuseBegin = 0;
  // Starting a new drag clears the refusal, so the flag has to be read before EndDrag and
  // BeginDrag are called again.
  list.BeginDrag();
  EXPECT_FALSE(list.IsFlagSet(CUSTOMLIST_REORDER_REFUSED)) << "a refusal lasts one drag";
  list.EndDrag();
}

TEST_F(ListDrag, WithoutControlTheMarkGoesAway) {
  SelectOnly({1});
  DragTo(OnItem(4, -3));
  // Asserting the mark first proves that the -1 below comes from its removal and not from a mark
  // that was never set.
  ASSERT_EQ(list.GetInsertionMarkItem(), 4);
  // DragTo has already released Control, so this is the first move without it.
  wintest::MoveMouse(OnItem(3));
  wintest::Pump();
  EXPECT_EQ(list.GetInsertionMarkItem(), -1);
  list.EndDrag();
  EXPECT_EQ(Order(), L"zero,one,two,three,four,five");
}

}  // namespace
