// Status bars, toolbars, tooltips and rebars: their state, placement and
// notifications, driven by messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/win32/notify_recorder.h"
#include "platform/mfc/bar_classes.h"
#include "platform/mfc/item_view_classes.h"
#include "platform/win32/bars.h"
#include "platform/win32/controls.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

class Bars : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }
  NotifyParent parent;

  static RECT Client(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
  }
  static RECT InParent(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TEST_F(Bars, StatusBarsKeepPartsTextsAndASimpleMode) {
  CStatusBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, CRect(0, 0, 10, 10), CWnd::FromHandle(parent.hwnd), 50));
  // The bar lies along the bottom of its parent, as wide as it, and follows it.
  const RECT pc = Client(parent.hwnd), placed = InParent(bar);
  EXPECT_EQ(placed.bottom, pc.bottom);
  EXPECT_EQ(placed.right - placed.left, pc.right);
  EXPECT_EQ(placed.bottom - placed.top, kStatusBarHeight);
  int rights[3] = {100, 200, -1};
  EXPECT_TRUE(bar.SetParts(3, rights));
  int back[3] = {0, 0, 0};
  EXPECT_EQ(bar.GetParts(3, back), 3);
  EXPECT_EQ(back[1], 200);
  EXPECT_TRUE(bar.SetText(L"Ready", 0, 0));
  EXPECT_TRUE(bar.SetText(L"\tmiddle", 1, SBT_POPOUT));
  int type = 0;
  EXPECT_EQ(bar.GetText(1, &type), L"\tmiddle");
  EXPECT_EQ(type, int(SBT_POPOUT));
  EXPECT_EQ(bar.GetTextLength(0), 5);
  EXPECT_FALSE(bar.SetText(L"x", 7, 0));  // no such part
  RECT r;
  ASSERT_TRUE(bar.GetRect(2, &r));
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.right, pc.right - GetSystemMetrics(SM_CXVSCROLL));  // the last part leaves the size grip free
  // Simple mode shows its own text over the whole bar, and the parts come back after it.
  parent.notes.clear();
  bar.SetSimple(TRUE);
  bar.SetText(L"Loading…", SB_SIMPLEID, 0);
  EXPECT_TRUE(bar.IsSimple());
  ASSERT_TRUE(bar.GetRect(0, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, pc.right);
  bar.SetSimple(FALSE);
  EXPECT_EQ(bar.GetText(0), L"Ready");
  EXPECT_EQ(parent.Codes({SBN_SIMPLEMODECHANGE}).size(), 2u);
  // A click names the part under the mouse.
  parent.notes.clear();
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
  ASSERT_EQ(parent.Codes({NM_CLICK}).size(), 1u);
  // The parent grows: the bar follows its bottom edge when told of the size.
  SetWindowPos(parent.hwnd, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(bar, WM_SIZE, 0, 0);
  EXPECT_EQ(InParent(bar).bottom, Client(parent.hwnd).bottom);
  EXPECT_EQ(InParent(bar).right, Client(parent.hwnd).right);
}

TEST_F(Bars, ToolbarButtonsClickCheckGroupAndDropDown) {
  CToolBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, CRect(0, 0, 10, 10), CWnd::FromHandle(parent.hwnd), 60));
  bar.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
  TBBUTTON buttons[6] = {};
  const struct {
    int id;
    BYTE style;
  } kinds[6] = {{101, BTNS_BUTTON}, {102, BTNS_CHECK}, {0, BTNS_SEP}, {103, BTNS_CHECKGROUP}, {104, BTNS_CHECKGROUP}, {105, BTNS_DROPDOWN}};
  for (int i = 0; i < 6; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = kinds[i].id;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = kinds[i].style;
    buttons[i].iString = -1;
  }
  ASSERT_TRUE(bar.AddButtons(6, buttons));
  EXPECT_EQ(bar.GetButtonCount(), 6);
  EXPECT_EQ(bar.CommandToIndex(104), 4);
  // The toolbar sits along the top of its parent.
  EXPECT_EQ(InParent(bar).top, 0);
  EXPECT_EQ(InParent(bar).right, Client(parent.hwnd).right);
  const auto click = [&](int id, int dx = 0) {
    RECT r;
    bar.GetRect(id, &r);
    const LPARAM at = MAKELPARAM(WORD((r.left + r.right) / 2 + dx), WORD((r.top + r.bottom) / 2));
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar, WM_LBUTTONUP, 0, at);
  };
  click(101);
  click(102);
  EXPECT_TRUE(bar.IsButtonChecked(102));
  click(102);
  EXPECT_FALSE(bar.IsButtonChecked(102));
  click(103);
  click(104);
  EXPECT_FALSE(bar.IsButtonChecked(103));
  EXPECT_TRUE(bar.IsButtonChecked(104));
  click(104);  // a group button stays down when pressed again
  EXPECT_TRUE(bar.IsButtonChecked(104));
  bar.EnableButton(101, FALSE);
  click(101);
  std::vector<WORD> ids;
  for (WPARAM w : parent.commands) ids.push_back(LOWORD(w));
  EXPECT_EQ(ids, (std::vector<WORD>{101, 102, 102, 103, 104, 104}));
  // The arrow part of a drop-down button asks the parent and sends no command; its face is a click.
  parent.commands.clear();
  RECT r;
  bar.GetRect(105, &r);
  const int arrowOffset = (r.right - r.left) / 2 - 4;
  click(105, arrowOffset);
  ASSERT_EQ(parent.Of(TBN_DROPDOWN).size(), 1u);
  EXPECT_EQ(parent.Of(TBN_DROPDOWN)[0].item, 105);
  EXPECT_TRUE(parent.commands.empty());
  click(105, -(r.right - r.left) / 2 + 3);
  EXPECT_EQ(parent.commands.size(), 1u);
  // Hot tracking tells the parent which button the mouse is over.
  parent.notes.clear();
  bar.GetRect(103, &r);
  SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(r.left + 3), WORD(r.top + 3)));
  ASSERT_EQ(parent.Of(TBN_HOTITEMCHANGE).size(), 1u);
  EXPECT_EQ(parent.Of(TBN_HOTITEMCHANGE)[0].item, 103);
  EXPECT_EQ(bar.GetHotItem(), 3);
  // The tooltip has a tool per button and asks the parent for its text by command id.
  HWND tips = bar.GetToolTips();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 5);
  parent.answer = [](NMHDR* h) -> LRESULT {
    if (h->code == TTN_GETDISPINFOW) wcscpy(reinterpret_cast<NMTTDISPINFOW*>(h)->szText, h->idFrom == 104 ? L"Fourth" : L"?");
    return 0;
  };
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = bar;
  info.uId = 104;
  wchar_t text[80] = {0};
  info.lpszText = text;
  SendMessageW(tips, TTM_GETTEXTW, 80, LPARAM(&info));
  EXPECT_STREQ(text, L"Fourth");
  // A menu item's text given as the tip shows without its accelerator part,
  // in the answer's buffer or in a text of the parent's own.
  static const wchar_t kMenuText[] = L"Less Light\tCtrl+L";
  for (const bool own : {false, true}) {
    parent.answer = [own](NMHDR* h) -> LRESULT {
      auto* d = reinterpret_cast<NMTTDISPINFOW*>(h);
      if (h->code != TTN_GETDISPINFOW) return 0;
      if (own) d->lpszText = const_cast<LPWSTR>(kMenuText);
      else wcscpy(d->szText, kMenuText);
      return 0;
    };
    SendMessageW(tips, TTM_GETTEXTW, 80, LPARAM(&info));
    EXPECT_STREQ(text, L"Less Light") << own;
  }
  // Deleting and hiding buttons keeps commands, indexes and tools together.
  EXPECT_TRUE(bar.DeleteButton(0));
  EXPECT_EQ(bar.CommandToIndex(104), 3);
  EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 4);
  bar.HideButton(102);
  EXPECT_FALSE(bar.GetRect(102, &r));
  EXPECT_EQ(bar.GetState(999), -1);
}

TEST_F(Bars, ToolbarTextsComeFromItsStringsOrTheButton) {
  CToolBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), CWnd::FromHandle(parent.hwnd), 60));
  EXPECT_EQ(bar.AddStrings(L"Open\0Save\0"), 0);
  TBBUTTON b[2] = {};
  b[0].idCommand = 1, b[0].fsState = TBSTATE_ENABLED, b[0].iString = 1;
  b[1].idCommand = 2, b[1].fsState = TBSTATE_ENABLED, b[1].iString = INT_PTR(L"Print");
  bar.AddButtons(2, b);
  EXPECT_EQ(bar.GetButtonText(1), L"Save");
  EXPECT_EQ(bar.GetButtonText(2), L"Print");
  // A button with text is wider than a bare one and the toolbar taller.
  RECT r;
  bar.GetItemRect(1, &r);
  EXPECT_GT(r.right - r.left, 23);
  TBBUTTONINFOW info{};
  info.cbSize = sizeof(info);
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<LPWSTR>(L"Print all");
  EXPECT_TRUE(bar.SetButtonInfo(2, &info));
  EXPECT_EQ(bar.GetButtonText(2), L"Print all");
  // A menu item's text on a button shows without its accelerator part: the
  // button is as wide as with the part before the tab alone.
  RECT plain, menu;
  info.pszText = const_cast<LPWSTR>(L"Less Light");
  bar.SetButtonInfo(2, &info);
  bar.GetItemRect(1, &plain);
  info.pszText = const_cast<LPWSTR>(L"Less Light\tCtrl+L");
  bar.SetButtonInfo(2, &info);
  bar.GetItemRect(1, &menu);
  EXPECT_EQ(menu.right - menu.left, plain.right - plain.left);
}

TEST_F(Bars, TooltipsShowAfterTheMouseRestsOnATool) {
  HWND owner = parent.hwnd;
  HWND target = parent.Make(L"Static", 0, RECT{20, 20, 120, 60}, 70);
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(CWnd::FromHandle(owner)));
  tips.SetDelayTime(TTDT_INITIAL, 1);
  RECT area{0, 0, 50, 40};
  EXPECT_TRUE(tips.AddTool(CWnd::FromHandle(target), L"Left half", &area, 1));
  EXPECT_TRUE(tips.AddTool(CWnd::FromHandle(target), LPSTR_TEXTCALLBACKW, nullptr, 2));
  EXPECT_FALSE(tips.AddTool(CWnd::FromHandle(target), L"again", &area, 1));  // one tool per window and id
  EXPECT_EQ(tips.GetToolCount(), 2);
  EXPECT_EQ(tips.GetText(CWnd::FromHandle(target), 1), L"Left half");
  tips.UpdateTipText(L"The left", CWnd::FromHandle(target), 1);
  EXPECT_EQ(tips.GetText(CWnd::FromHandle(target), 1), L"The left");
  // The mouse resting on the tool's rectangle shows the tip below it; leaving hides it.
  POINT at{25, 20};
  ClientToScreen(target, &at);
  MoveMouse(at);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }));
  TTTOOLINFOW current{};
  current.cbSize = sizeof(current);
  ASSERT_TRUE(SendMessageW(tips, TTM_GETCURRENTTOOLW, 0, LPARAM(&current)));
  EXPECT_EQ(current.uId, 1u);
  RECT shown;
  GetWindowRect(tips, &shown);
  EXPECT_GT(shown.top, at.y);
  POINT away{300, 250};
  ClientToScreen(owner, &away);
  MoveMouse(away);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tips); }));
  // A modal window the tool's button opens disables the tool's window: the
  // tip goes; another window holding the mouse (an open menu) keeps it away.
  MoveMouse(at);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }));
  HWND top = GetAncestor(target, GA_ROOT);
  EnableWindow(top, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tips); }));
  EnableWindow(top, TRUE);
  MoveMouse(away);
  EXPECT_FALSE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }, 1));
  HWND menu = CreateWindowExW(0, L"Static", L"", WS_POPUP | WS_VISIBLE, 600, 500, 40, 40, nullptr, nullptr, nullptr, nullptr);
  SetCapture(menu);
  MoveMouse(at);
  EXPECT_FALSE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }, 1));
  ReleaseCapture();
  DestroyWindow(menu);
  MoveMouse(away);
  Pump();
  // A tracking tip shows where it is told, without the mouse, until deactivated.
  TTTOOLINFOW track{};
  track.cbSize = sizeof(track);
  track.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  track.hwnd = owner;
  track.uId = 9;
  track.lpszText = const_cast<LPWSTR>(L"here");
  SendMessageW(tips, TTM_ADDTOOLW, 0, LPARAM(&track));
  tips.TrackPosition(333, 222);
  tips.TrackActivate(TRUE, &track);
  EXPECT_TRUE(IsWindowVisible(tips));
  GetWindowRect(tips, &shown);
  EXPECT_EQ(shown.left, 333);
  EXPECT_EQ(shown.top, 222);
  tips.TrackActivate(FALSE, &track);
  EXPECT_FALSE(IsWindowVisible(tips));
  // A deactivated tooltip stays hidden.
  tips.Activate(FALSE);
  MoveMouse(at);
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_FALSE(IsWindowVisible(tips));
  tips.DelTool(CWnd::FromHandle(target), 1);
  EXPECT_EQ(tips.GetToolCount(), 2);
}

TEST_F(Bars, RebarsLayBandsInRowsAndMoveTheirChildren) {
  CReBarCtrl rebar;
  ASSERT_TRUE(rebar.Create(WS_CHILD | WS_VISIBLE | RBS_BANDBORDERS | RBS_VARHEIGHT, CRect(0, 0, 10, 10), CWnd::FromHandle(parent.hwnd), 80));
  HWND a = CreateWindowExW(0, L"Static", L"a", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExW(0, L"Static", L"b", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
  HWND c = CreateWindowExW(0, L"Static", L"c", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
  const auto band = [](HWND child, UINT id, UINT cx, UINT cy, UINT style) {
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_STYLE;
    info.hwndChild = child;
    info.cxMinChild = 40, info.cyMinChild = cy;
    info.cx = cx, info.wID = id, info.fStyle = style;
    return info;
  };
  parent.notes.clear();
  REBARBANDINFOW first = band(a, 1, 120, 24, 0), second = band(b, 2, 80, 24, 0), third = band(c, 3, 80, 30, RBBS_BREAK);
  ASSERT_TRUE(rebar.InsertBand(UINT(-1), &first));
  ASSERT_TRUE(rebar.InsertBand(UINT(-1), &second));
  ASSERT_TRUE(rebar.InsertBand(UINT(-1), &third));
  EXPECT_EQ(rebar.GetBandCount(), 3u);
  EXPECT_EQ(rebar.GetRowCount(), 2u);
  EXPECT_EQ(rebar.IDToIndex(3), 2);
  EXPECT_FALSE(parent.Codes({RBN_HEIGHTCHANGE}).empty());
  // The bar spans its parent at the top; rows take the height of their tallest band.
  EXPECT_EQ(InParent(rebar).top, 0);
  EXPECT_EQ(InParent(rebar).right, Client(parent.hwnd).right);
  EXPECT_EQ(int(rebar.GetBarHeight()), (24 + 4) + 2 + (30 + 4));
  RECT r1, r2, r3;
  rebar.GetRect(0, &r1), rebar.GetRect(1, &r2), rebar.GetRect(2, &r3);
  EXPECT_EQ(r2.top, r1.top);
  EXPECT_GT(r2.left, r1.right - 1);
  EXPECT_EQ(r2.right, Client(rebar).right);  // the last of a row takes the rest of it
  EXPECT_GT(r3.top, r1.bottom - 1);
  // Each child sits inside its band, after the gripper.
  RECT ca = InParent(a);
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_GE(ca.left, r1.left + kRebarGripperWidth);
  EXPECT_LE(ca.right, r1.right);
  EXPECT_EQ(ca.bottom - ca.top, 24);
  // A hidden band takes no room: the bar drops to one row.
  rebar.ShowBand(2, FALSE);
  EXPECT_EQ(rebar.GetRowCount(), 1u);
  EXPECT_FALSE(IsWindowVisible(c));
  REBARBANDINFOW back{};
  back.cbSize = sizeof(back);
  back.fMask = RBBIM_ID | RBBIM_CHILD;
  ASSERT_TRUE(rebar.GetBandInfo(1, &back));
  EXPECT_EQ(back.wID, 2u);
  EXPECT_EQ(back.hwndChild, b);
  EXPECT_TRUE(rebar.DeleteBand(0));
  EXPECT_EQ(rebar.IDToIndex(2), 0);
  EXPECT_FALSE(rebar.DeleteBand(7));
}

TEST_F(Bars, VerticalRebarsStackBandsUnderTheirCaptions) {
  CReBarCtrl rebar;
  ASSERT_TRUE(rebar.Create(WS_CHILD | WS_VISIBLE | CCS_VERT | CCS_NORESIZE, CRect(0, 0, 200, 400),
                           CWnd::FromHandle(parent.hwnd), 81));
  std::vector<HWND> children;
  for (UINT length : {100u, 0u, 50u}) {
    HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILD | RBBIM_SIZE | RBBIM_TEXT;
    info.hwndChild = child;
    info.cx = length;
    info.lpText = const_cast<wchar_t*>(L"Band");
    ASSERT_TRUE(rebar.InsertBand(UINT(-1), &info));
    children.push_back(child);
  }
  RECT r0, r1, r2, borders;
  rebar.GetRect(0, &r0), rebar.GetRect(1, &r1), rebar.GetRect(2, &r2);
  rebar.GetBandBorders(0, &borders);
  const int header = borders.left;
  EXPECT_GT(header, 0);
  // Full width, one below the other, each its caption and its length; the
  // last does not take up the rest.
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.right, 200);
  EXPECT_EQ(r0.bottom - r0.top, header + 100);
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(r1.bottom - r1.top, header);
  EXPECT_EQ(r2.bottom - r2.top, header + 50);
  EXPECT_EQ(InParent(children[0]).top - InParent(rebar).top, r0.top + header);
  REBARBANDINFOW length{};
  length.cbSize = sizeof(length);
  length.fMask = RBBIM_SIZE;
  rebar.GetBandInfo(2, &length);
  EXPECT_EQ(length.cx, 50u);
  // Captions and bodies are told apart along the height.
  RBHITTESTINFO hit{};
  hit.pt = POINT{100, r2.top + header / 2};
  EXPECT_EQ(rebar.HitTest(&hit), 2);
  EXPECT_EQ(hit.flags, RBHT_CAPTION);
  hit.pt = POINT{100, r2.top + header + 10};
  rebar.HitTest(&hit);
  EXPECT_EQ(hit.flags, RBHT_CLIENT);
  rebar.MaximizeBand(1);
  rebar.GetBandInfo(1, &length);
  EXPECT_EQ(length.cx, 0x7FFFu);
}

TEST_F(Bars, TheFrameworkListWalksItsSelectionAndGrowsLongTexts) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), CWnd::FromHandle(parent.hwnd), 90));
  list.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
  const std::wstring longText(1000, L'x');
  for (int i = 0; i < 4; ++i) list.InsertItem(i, i == 2 ? longText.c_str() : L"short");
  EXPECT_EQ(list.GetItemText(2, 0), longText);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<int> walked;
  for (POSITION p = list.GetFirstSelectedItemPosition(); p != nullptr;) walked.push_back(list.GetNextSelectedItem(p));
  EXPECT_EQ(walked, (std::vector<int>{1, 3}));
  EXPECT_TRUE(list.SetItemData(3, 77));
  EXPECT_EQ(list.GetItemData(3), 77u);
  ASSERT_NE(list.GetHeaderCtrl(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 1);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 100, 200, 200), CWnd::FromHandle(parent.hwnd), 91));
  HTREEITEM root = tree.InsertItem(L"root");
  HTREEITEM child = tree.InsertItem(longText.c_str(), root);
  EXPECT_EQ(tree.GetItemText(child), longText);
  EXPECT_TRUE(tree.ItemHasChildren(root));
  EXPECT_FALSE(tree.ItemHasChildren(child));
  EXPECT_EQ(tree.GetParentItem(child), root);
  tree.SetCheck(child, TRUE);
  EXPECT_TRUE(tree.GetCheck(child));
}

}  // namespace
