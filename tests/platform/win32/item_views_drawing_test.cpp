// The item views and bars on a real X server: each control driven by X
// events the server delivers, and what it shows read back pixel by pixel
// from a private Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "notify_recorder.h"
#include "platform/win32/bars.h"
#include "platform/win32/controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/image_list.h"
#include "platform/win32/item_views.h"
#include "platform/win32/rich_edit.h"
#include "platform/win32/scroll_bars.h"
#include "window_test_support.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace wintest;

namespace {

bool Dark(COLORREF c) { return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

class OnScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new VirtualDisplay;
    RegisterTestClass(L"TestSolidFill", &SolidFillProc);
  }
  static void TearDownTestSuite() {
    DestroyAll();
    UnregisterClassW(L"TestSolidFill", nullptr);
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_->open()) GTEST_SKIP() << "no X server could be started";
    x_ = XOpenDisplay(display_->name().c_str());
    ASSERT_NE(x_, nullptr);
    parent_ = std::make_unique<NotifyParent>();
    // The parent as a frameless pop-up at the screen's corner, so that its
    // client coordinates are the screen's.
    SetWindowLongPtrW(parent_->hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(parent_->hwnd, nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_FRAMECHANGED);
    ASSERT_TRUE(PumpUntil([&] { return GetDisplayedPixel(parent_->hwnd, 399, 299) != CLR_INVALID; }));
  }
  void TearDown() override {
    parent_.reset();
    DestroyAll();
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  HWND top() const { return parent_->hwnd; }
  NotifyParent& parent() { return *parent_; }

  // Pumps for a tenth of a second, long enough for pending paints to be shown.
  static void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A point of a child's client area in the parent's (and the screen's) coordinates.
  static POINT OnTop(HWND child, POINT p) {
    MapWindowPoints(child, nullptr, &p, 1);
    return p;
  }
  COLORREF ShownAt(HWND child, POINT p) {
    const POINT at = OnTop(child, p);
    return GetDisplayedPixel(top(), at.x, at.y);
  }
  int DarkIn(HWND child, RECT part) {
    int n = 0;
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) n += Dark(ShownAt(child, POINT{x, y}));
    return n;
  }
  // A click the X server delivers, at a point of a child's client area.
  void ClickAt(HWND child, POINT p) {
    const POINT at = OnTop(child, p);
    ASSERT_TRUE(SendDisplayClick(top(), at.x, at.y));
  }
  // The X server's pointer moved to a point of the screen, as a user moves it.
  void PointerTo(POINT screen) {
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, screen.x, screen.y);
    XFlush(x_);
  }
  // A press, a move and a release of the first button, delivered by the X server.
  void DragOnTop(POINT from, POINT to) {
    int rx = 0, ry = 0;
    ::Window window = 0;
    XTranslateCoordinates(x_, DefaultRootWindow(x_), DefaultRootWindow(x_), from.x, from.y, &rx, &ry, &window);
    ASSERT_NE(window, 0u);
    const auto send = [&](int type, POINT at, unsigned state) {
      XEvent e{};
      e.type = type;
      e.xany.display = x_;
      e.xany.window = window;
      if (type == MotionNotify) {
        e.xmotion.x = at.x, e.xmotion.y = at.y, e.xmotion.state = state, e.xmotion.same_screen = True;
      } else {
        e.xbutton.x = at.x, e.xbutton.y = at.y, e.xbutton.button = Button1, e.xbutton.state = state, e.xbutton.same_screen = True;
      }
      const long mask = type == MotionNotify ? PointerMotionMask | ButtonMotionMask : type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
      XSendEvent(x_, window, True, mask, &e);
    };
    send(ButtonPress, from, 0);
    send(MotionNotify, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, Button1Mask);
    send(MotionNotify, to, Button1Mask);
    send(ButtonRelease, to, Button1Mask);
    XFlush(x_);
  }

  static VirtualDisplay* display_;
  Display* x_ = nullptr;
  std::unique_ptr<NotifyParent> parent_;
};
VirtualDisplay* OnScreen::display_ = nullptr;

// A list of 16-pixel squares of the given colours.
HIMAGELIST Squares(std::initializer_list<COLORREF> colours) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, int(16 * colours.size()), 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int x = 0;
  for (COLORREF c : colours) {
    HBRUSH brush = CreateSolidBrush(c);
    RECT r{x, 0, x + 16, 16};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    x += 16;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_Add(list, bitmap, nullptr);
  DeleteObject(bitmap);
  return list;
}

TEST_F(OnScreen, HeaderTitlesDrawRaisedAndAClickOnOneIsReported) {
  HWND header = parent().Make(WC_HEADER, HDS_BUTTONS, RECT{10, 10, 310, 10 + kHeaderHeight});
  for (const wchar_t* title : {L"WWWW", L"Size"}) {
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = const_cast<LPWSTR>(title);
    item.cxy = 100;
    SendMessageW(header, HDM_INSERTITEMW, 99, LPARAM(&item));
  }
  Settle();
  EXPECT_GT(DarkIn(header, RECT{2, 2, 98, kHeaderHeight - 2}), 20);      // the title
  EXPECT_EQ(ShownAt(header, POINT{99, 10}), GetSysColor(COLOR_3DDKSHADOW));  // the raised edge's shadow
  EXPECT_EQ(ShownAt(header, POINT{100, 10}), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(ShownAt(header, POINT{250, 10}), GetSysColor(COLOR_BTNFACE));  // past the titles
  ClickAt(header, POINT{150, 10});
  ASSERT_TRUE(PumpUntil([&] { return !parent().Of(HDN_ITEMCLICKW).empty(); }));
  EXPECT_EQ(parent().Of(HDN_ITEMCLICKW)[0].item, 1);
}

TEST_F(OnScreen, ListViewRowsTakeTheHighlightWhenClicked) {
  HWND list = parent().Make(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 310, 200});
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(Squares({RGB(255, 0, 0)})));
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = const_cast<LPWSTR>(L"Name");
  column.cx = 200;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&column));
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(L"Row");
    SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&item));
  }
  Settle();
  RECT label{LVIR_LABEL, 0, 0, 0}, icon{LVIR_ICON, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&label));
  SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&icon));
  const POINT blank{label.right - 20, (label.top + label.bottom) / 2};
  EXPECT_EQ(ShownAt(list, blank), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ShownAt(list, POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2}), RGB(255, 0, 0));
  EXPECT_GT(DarkIn(list, RECT{label.left, label.top, label.left + 40, label.bottom}), 5);  // the text
  EXPECT_GT(DarkIn(list, RECT{0, 0, 190, kHeaderHeight}), 10);                           // the header's title
  ClickAt(list, POINT{label.left + 60, (label.top + label.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) == 1; }));
  Settle();
  EXPECT_EQ(ShownAt(list, blank), GetSysColor(COLOR_HIGHLIGHT));
  RECT other{LVIR_LABEL, 0, 0, 0};
  SendMessageW(list, LVM_GETITEMRECT, 2, LPARAM(&other));
  EXPECT_EQ(ShownAt(list, POINT{other.right - 20, (other.top + other.bottom) / 2}), GetSysColor(COLOR_WINDOW));
}

TEST_F(OnScreen, TreeViewsOpenABranchFromItsButtonAndDrawTheLines) {
  HWND tree = parent().Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, RECT{10, 10, 210, 200});
  TVINSERTSTRUCTW in{};
  in.hParent = TVI_ROOT;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<LPWSTR>(L"Branch");
  HTREEITEM branch = HTREEITEM(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
  in.hParent = branch;
  in.item.pszText = const_cast<LPWSTR>(L"WWWWWW");
  SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in));
  Settle();
  const int row = int(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
  const int indent = int(SendMessageW(tree, TVM_GETINDENT, 0, 0));
  const RECT second{0, row, 200, 2 * row};
  EXPECT_EQ(DarkIn(tree, second), 0);  // closed: nothing below the branch
  // The button: a box with a plus in the middle of the first indent.
  const POINT button{indent / 2, row / 2};
  EXPECT_TRUE(Dark(ShownAt(tree, button)));
  EXPECT_TRUE(Dark(ShownAt(tree, POINT{button.x, button.y - 2})));  // the plus's upright
  ClickAt(tree, button);
  ASSERT_TRUE(PumpUntil([&] { return (SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(branch), TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }));
  Settle();
  EXPECT_GT(DarkIn(tree, RECT{2 * indent, row, 200, 2 * row}), 20);       // the child's label
  EXPECT_FALSE(Dark(ShownAt(tree, POINT{button.x, button.y - 2})));      // a minus now
  // The dotted line from the branch down to its child's row, and across to the child.
  int dots = 0;
  for (int x = indent; x < 2 * indent; ++x) dots += ShownAt(tree, POINT{x, row + row / 2}) == GetSysColor(COLOR_GRAYTEXT);
  EXPECT_GE(dots, 3);
}

TEST_F(OnScreen, StatusBarPartsShowTheirTextsAndTellWhichWasClicked) {
  HWND bar = parent().Make(STATUSCLASSNAMEW, 0, RECT{0, 0, 0, 0});
  int rights[2] = {150, -1};
  SendMessageW(bar, SB_SETPARTS, 2, LPARAM(rights));
  SendMessageW(bar, SB_SETTEXTW, 1, LPARAM(L"WWWWWW"));
  Settle();
  RECT client;
  GetClientRect(bar, &client);
  EXPECT_EQ(OnTop(bar, POINT{0, client.bottom}).y, 300);  // along the bottom of the parent
  EXPECT_EQ(DarkIn(bar, RECT{4, 4, 140, client.bottom - 3}), 0);
  EXPECT_GT(DarkIn(bar, RECT{154, 4, 300, client.bottom - 3}), 20);
  EXPECT_EQ(ShownAt(bar, POINT{150, 10}), GetSysColor(COLOR_3DSHADOW));  // the sunken edge of the second part
  int clicked = -2;
  parent().answer = [&](NMHDR* h) {
    if (h->code == NM_CLICK) clicked = int(reinterpret_cast<NMMOUSE*>(h)->dwItemSpec);
    return LRESULT(0);
  };
  ClickAt(bar, POINT{200, 10});
  EXPECT_TRUE(PumpUntil([&] { return clicked == 1; }));
}

TEST_F(OnScreen, ToolbarButtonsShowTheirImageAndStayDownWhenChecked) {
  HWND bar = parent().Make(TOOLBARCLASSNAMEW, TBSTYLE_FLAT, RECT{0, 0, 0, 0});
  HIMAGELIST images = Squares({RGB(0, 160, 0), RGB(0, 0, 255)});  // the toolbar's caller keeps its images
  SendMessageW(bar, TB_SETIMAGELIST, 0, LPARAM(images));
  TBBUTTON buttons[2] = {};
  for (int i = 0; i < 2; ++i) {
    buttons[i].iBitmap = i;
    buttons[i].idCommand = 200 + i;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_CHECK;
  }
  SendMessageW(bar, TB_ADDBUTTONSW, 2, LPARAM(buttons));
  Settle();
  RECT r;
  SendMessageW(bar, TB_GETRECT, 201, LPARAM(&r));
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  EXPECT_EQ(ShownAt(bar, middle), RGB(0, 0, 255));
  EXPECT_EQ(ShownAt(bar, POINT{r.left, r.top}), GetSysColor(COLOR_BTNFACE));  // a flat button shows no edge at rest
  ClickAt(bar, middle);
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(bar, TB_ISBUTTONCHECKED, 201, 0) != 0; }));
  Settle();
  ASSERT_EQ(parent().commands.size(), 1u);
  EXPECT_EQ(LOWORD(parent().commands[0]), 201);
  EXPECT_EQ(ShownAt(bar, POINT{r.left, r.top}), GetSysColor(COLOR_3DSHADOW));  // sunken
  EXPECT_EQ(ShownAt(bar, POINT{r.left + 3, r.top + 3}), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(ShownAt(bar, POINT{middle.x + 1, middle.y + 1}), RGB(0, 0, 255));  // the image moved with the press
  DestroyWindow(bar);
  ImageList_Destroy(images);
}

// A multi-line push button too narrow for its text on one line breaks it
// at a word into two lines, each at the button's font; a plain one keeps
// one line. A button shows a new text at once.
TEST_F(OnScreen, AMultiLineButtonBreaksItsTextIntoLines) {
  const auto rows = [&](HWND button) {
    Settle();
    RECT r;
    GetClientRect(button, &r);
    // The rows that show text, counted in runs.
    std::vector<bool> inked;
    for (int y = 3; y < r.bottom - 3; ++y) inked.push_back(DarkIn(button, RECT{3, y, r.right - 3, y + 1}) > 0);
    int runs = 0;
    for (std::size_t i = 0; i < inked.size(); ++i) runs += inked[i] && (i == 0 || !inked[i - 1]);
    return runs;
  };
  HWND multi = parent().Make(WC_BUTTON, BS_PUSHBUTTON | BS_MULTILINE, RECT{10, 10, 110, 50});
  SetWindowTextW(multi, L"Printing on the full page");
  EXPECT_EQ(rows(multi), 2);
  HWND plain = parent().Make(WC_BUTTON, BS_PUSHBUTTON, RECT{10, 60, 110, 100});
  SetWindowTextW(plain, L"Printing on the full page");
  EXPECT_EQ(rows(plain), 1);
  SetWindowTextW(multi, L"Full");
  EXPECT_EQ(rows(multi), 1) << "a text that fits stays on one line";
}

TEST_F(OnScreen, TooltipsShowWhereThePointerRestsAndGoWhenItLeaves) {
  HWND target = parent().Make(L"TestSolidFill", 0, RECT{50, 50, 150, 100});
  SetWindowLongPtrW(target, GWLP_USERDATA, LONG_PTR(RGB(0, 0, 255)));
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, top(), nullptr, nullptr, nullptr);
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = target;
  tool.uId = 1;
  tool.rect = RECT{0, 0, 100, 50};
  tool.lpszText = const_cast<LPWSTR>(L"WWWWWWWW");
  SendMessageW(tips, TTM_ADDTOOLW, 0, LPARAM(&tool));
  Settle();
  PointerTo(POINT{80, 70});
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tips) != FALSE; }));
  Settle();
  RECT shown;
  GetWindowRect(tips, &shown);
  EXPECT_GT(shown.top, 70);  // below the pointer
  EXPECT_EQ(GetDisplayedPixel(tips, 2, 2), GetSysColor(COLOR_INFOBK));
  int dark = 0;
  for (int y = 0; y < shown.bottom - shown.top; ++y)
    for (int x = 2; x < shown.right - shown.left - 2; ++x) dark += Dark(GetDisplayedPixel(tips, x, y));
  EXPECT_GT(dark, 30);  // the text and the frame
  PointerTo(POINT{300, 250});
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tips); }));
  DestroyWindow(tips);
}

TEST_F(OnScreen, RebarBandsDrawGrippersHoldTheirChildrenAndResizeByDrag) {
  HWND rebar = parent().Make(REBARCLASSNAMEW, RBS_VARHEIGHT, RECT{0, 0, 0, 0});
  HWND red = CreateWindowExW(0, L"TestSolidFill", L"", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
  HWND blue = CreateWindowExW(0, L"TestSolidFill", L"", WS_CHILD, 0, 0, 10, 10, rebar, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(red, GWLP_USERDATA, LONG_PTR(RGB(255, 0, 0)));
  SetWindowLongPtrW(blue, GWLP_USERDATA, LONG_PTR(RGB(0, 0, 255)));
  for (HWND child : {red, blue}) {
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
    band.hwndChild = child;
    band.cxMinChild = 30, band.cyMinChild = 24, band.cx = 150;
    SendMessageW(rebar, RB_INSERTBANDW, UINT(-1), LPARAM(&band));
  }
  Settle();
  RECT first, second;
  SendMessageW(rebar, RB_GETRECT, 0, LPARAM(&first));
  SendMessageW(rebar, RB_GETRECT, 1, LPARAM(&second));
  const int mid = (first.top + first.bottom) / 2;
  EXPECT_EQ(ShownAt(rebar, POINT{first.left + 2, mid}), GetSysColor(COLOR_3DHIGHLIGHT));  // the gripper's lines
  EXPECT_EQ(ShownAt(rebar, POINT{first.left + 4, mid}), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(ShownAt(rebar, POINT{first.left + kRebarGripperWidth + 20, mid}), RGB(255, 0, 0));
  EXPECT_EQ(ShownAt(rebar, POINT{second.left + kRebarGripperWidth + 20, mid}), RGB(0, 0, 255));
  // The second band's gripper dragged 40 pixels right widens the first band.
  const POINT grip = OnTop(rebar, POINT{second.left + 3, mid});
  DragOnTop(grip, POINT{grip.x + 40, grip.y});
  ASSERT_TRUE(PumpUntil([&] {
    RECT now;
    SendMessageW(rebar, RB_GETRECT, 0, LPARAM(&now));
    return now.right == first.right + 40;
  }));
  Settle();
  EXPECT_EQ(ShownAt(rebar, POINT{first.right + 20, mid}), RGB(255, 0, 0));
}

TEST_F(OnScreen, ScrollBarControlsDrawTheirPartsAndTellTheParentOfAClick) {
  HWND bar = parent().Make(WC_SCROLLBAR, SBS_VERT, RECT{20, 20, 37, 220});
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &info, TRUE);
  Settle();
  // Arrows of the bar's breadth at both ends, the thumb (a tenth of the track) at the top, the track below.
  int arrow = 0;
  for (int y = 2; y < 15; ++y)
    for (int x = 2; x < 15; ++x) arrow += Dark(ShownAt(bar, POINT{x, y}));
  EXPECT_GT(arrow, 3);
  EXPECT_EQ(ShownAt(bar, POINT{8, 17 + 8}), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(ShownAt(bar, POINT{8, 17 + 100}), GetSysColor(COLOR_SCROLLBAR));
  ClickAt(bar, POINT{8, 192});
  ASSERT_TRUE(PumpUntil([&] { return parent().scrolls.size() >= 2; }));
  EXPECT_EQ(parent().scrolls[0].message, UINT(WM_VSCROLL));
  EXPECT_EQ(parent().scrolls[0].code, SB_LINEDOWN);
  EXPECT_EQ(parent().scrolls[0].from, bar);
  // The parent moves the position: the thumb is drawn half way down.
  SetScrollPos(bar, SB_CTL, 45, TRUE);
  Settle();
  EXPECT_EQ(ShownAt(bar, POINT{8, 17 + 8}), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(ShownAt(bar, POINT{8, 100}), GetSysColor(COLOR_3DFACE));
}

TEST_F(OnScreen, MultiLineEditsScrollTheirTextFromTheirBar) {
  HWND edit = parent().Make(WC_EDIT, ES_MULTILINE | WS_VSCROLL, RECT{20, 20, 220, 120});
  SetWindowTextW(edit, L"WWWWWWWWWW\r\n.\r\n.\r\n.\r\n.\r\n.\r\n.\r\n.\r\n.\r\n.\r\nend");
  Settle();
  RECT client;
  GetClientRect(edit, &client);
  const RECT firstRow{2, 1, 120, 12};
  EXPECT_GT(DarkIn(edit, firstRow), 30);
  // The bar at the right of the edit, its down arrow at the bottom.
  const POINT down = OnTop(edit, POINT{client.right + 8, client.bottom - 6});
  ASSERT_TRUE(SendDisplayClick(top(), down.x, down.y));
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0) == 1; }));
  Settle();
  EXPECT_LT(DarkIn(edit, firstRow), 10);  // the wide first line went up out of view
}

TEST_F(OnScreen, RichEditsShowTheirFormatsAndPlaceTheCaretWhereClicked) {
  HWND edit = parent().Make(RICHEDIT_CLASSW, ES_MULTILINE, RECT{20, 20, 320, 120});
  SetWindowTextW(edit, L"WWWW WWWW");
  CHARFORMATW red{};
  red.cbSize = sizeof(red);
  red.dwMask = CFM_COLOR | CFM_BOLD | CFM_SIZE;
  red.dwEffects = CFE_BOLD;
  red.crTextColor = RGB(255, 0, 0);
  red.yHeight = 400;
  SendMessageW(edit, EM_SETSEL, 5, 9);
  SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&red));
  SendMessageW(edit, EM_SETSEL, 0, 0);
  Settle();
  // The first word dark and small, the second red and tall.
  int reds = 0, darks = 0, tallest = 0, firstRed = 300;
  for (int y = 0; y < 60; y += 2)
    for (int x = 0; x < 300; x += 2) {
      const COLORREF c = ShownAt(edit, POINT{x, y});
      if (c == RGB(255, 0, 0)) ++reds, tallest = std::max(tallest, y), firstRed = std::min(firstRed, x);
      else if (Dark(c)) ++darks;
    }
  EXPECT_GT(reds, 25);
  EXPECT_GT(darks, 8);
  EXPECT_GT(tallest, 20);  // past the height of the small line
  // A click at the second word's start puts the caret there.
  ClickAt(edit, POINT{firstRed + 1, 15});
  ASSERT_TRUE(PumpUntil([&] {
    CHARRANGE r{-1, -1};
    SendMessageW(edit, EM_EXGETSEL, 0, LPARAM(&r));
    return r.cpMin == 5 && r.cpMax == 5;
  }));
}

}  // namespace
