// What the window layer puts on a real X server: controls, message boxes and
// child windows read back pixel by pixel from a private Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/menus.h"
#include "platform/win32/scroll_bars.h"
#include "platform/win32/window_styles.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

LRESULT FaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool Dark(COLORREF c) { return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100; }

// A rectangle of screen coordinates in the coordinates of the X11 window of
// the top-level window it lies in.
RECT OnRoot(HWND root, RECT screen) {
  RECT rootRect;
  GetWindowRect(root, &rootRect);
  OffsetRect(&screen, -rootRect.left, -rootRect.top);
  return screen;
}

int CountDark(HWND root, RECT r, int step) {
  int n = 0;
  for (int y = r.top; y < r.bottom; y += step)
    for (int x = r.left; x < r.right; x += step) n += Dark(GetDisplayedPixel(root, x, y));
  return n;
}

// The dark pixels of a child's window rectangle from a row on, every other
// pixel of every other row.
int DarkOf(HWND child, int fromRow = 0) {
  RECT r;
  GetWindowRect(child, &r);
  r.top += fromRow;
  return CountDark(GetAncestor(child, GA_ROOT), OnRoot(GetAncestor(child, GA_ROOT), r), 2);
}

// The dark pixels of a part of a child's client area, every pixel.
int DarkIn(HWND child, RECT part) {
  MapWindowPoints(child, nullptr, reinterpret_cast<POINT*>(&part), 2);
  return CountDark(GetAncestor(child, GA_ROOT), OnRoot(GetAncestor(child, GA_ROOT), part), 1);
}

// The colour shown at a point of a child's client area.
COLORREF ShownAt(HWND child, POINT at) {
  MapWindowPoints(child, nullptr, &at, 1);
  const RECT p = OnRoot(GetAncestor(child, GA_ROOT), RECT{at.x, at.y, at.x, at.y});
  return GetDisplayedPixel(GetAncestor(child, GA_ROOT), p.left, p.top);
}

// The colour shown at a point of a child's window rectangle.
COLORREF ShownAtFrame(HWND child, POINT at) {
  RECT r;
  GetWindowRect(child, &r);
  const RECT p = OnRoot(GetAncestor(child, GA_ROOT), RECT{r.left + at.x, r.top + at.y, 0, 0});
  return GetDisplayedPixel(GetAncestor(child, GA_ROOT), p.left, p.top);
}

class Drawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new VirtualDisplay;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &FaceProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"TestFace";
    RegisterClassExW(&wc);
    RegisterTestClass(L"TestSolid", &SolidFillProc);
  }
  static void TearDownTestSuite() {
    DestroyAll();
    UnregisterClassW(L"TestFace", nullptr);
    UnregisterClassW(L"TestSolid", nullptr);
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_->open()) GTEST_SKIP() << "no X server could be started";
    top = CreateWindowExW(0, L"TestFace", L"drawing", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_TRUE(Shown());
  }
  void TearDown() override { DestroyAll(); }

  // Pumps until the face colour of the top window is on the screen.
  bool Shown() {
    return PumpUntil([&] { return GetDisplayedPixel(top, 399, 299) == GetSysColor(COLOR_BTNFACE); });
  }
  // Pumps for a tenth of a second, long enough for pending paints to be shown.
  static void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < end) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id = 10, DWORD ex = 0) {
    return CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, top, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
  }

  static VirtualDisplay* display_;
  HWND top = nullptr;
};
VirtualDisplay* Drawing::display_ = nullptr;

TEST_F(Drawing, StaticTextShowsWhatWasSetLast) {
  HWND label = Make(WC_STATIC, L"i", SS_LEFT, RECT{10, 10, 210, 30});
  Settle();
  const int before = DarkOf(label);
  SetWindowTextW(label, L"WWWWWWWWWWWW");
  Settle();
  EXPECT_GT(DarkOf(label), before + 20);
}

TEST_F(Drawing, ChildrenShowOnlyWithinTheirParentsClientArea) {
  HWND inner = Make(L"TestSolid", L"", 0, RECT{10, 10, 110, 110});
  SetWindowLongPtrW(inner, GWLP_USERDATA, LONG_PTR(RGB(0, 0, 255)));
  HWND outer = CreateWindowExW(0, L"TestSolid", L"", WS_CHILD | WS_VISIBLE, 50, 50, 200, 200, inner, nullptr, nullptr,
                               nullptr);
  SetWindowLongPtrW(outer, GWLP_USERDATA, LONG_PTR(RGB(255, 0, 0)));
  InvalidateRect(inner, nullptr, TRUE);
  Settle();
  EXPECT_EQ(GetDisplayedPixel(top, 30, 30), RGB(0, 0, 255));
  EXPECT_EQ(GetDisplayedPixel(top, 100, 100), RGB(255, 0, 0));
  EXPECT_EQ(GetDisplayedPixel(top, 150, 150), GetSysColor(COLOR_BTNFACE));  // the child's part past its parent
  EXPECT_EQ(GetDisplayedPixel(top, 100, 200), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Drawing, DroppedListIsABorderedPopUpThatAClickElsewhereCloses) {
  HWND combo = Make(WC_COMBOBOX, L"", CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 250, 180, 420});
  for (const wchar_t* t : {L"One", L"Two", L"Three", L"Four"}) SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(t));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Settle();
  RECT field;
  GetWindowRect(combo, &field);
  const int fieldHeight = int(field.bottom - field.top);
  // A click on the box opens the list.
  ASSERT_TRUE(SendDisplayClick(top, 170, 255));
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info));
  HWND list = info.hwndList;
  ASSERT_NE(list, nullptr);
  Settle();
  RECT lr, parent, now;
  GetWindowRect(list, &lr);
  GetWindowRect(top, &parent);
  GetWindowRect(combo, &now);
  EXPECT_EQ(now.bottom - now.top, fieldHeight);  // the box itself does not grow
  EXPECT_GT(lr.bottom, parent.bottom);           // the list reaches past its parent
  EXPECT_EQ(GetDisplayedPixel(list, 0, 0), GetSysColor(COLOR_WINDOWFRAME));  // its border
  EXPECT_EQ(GetDisplayedPixel(list, int(lr.right - lr.left) - 1, int(lr.bottom - lr.top) - 1),
            GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_GT(DarkOf(list), 20);  // its items' text
  // A click elsewhere closes it and keeps the selection.
  ASSERT_TRUE(SendDisplayClick(top, 390, 10));
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // Opened again, a click on its third row chooses that item.
  ASSERT_TRUE(SendDisplayClick(top, 170, 255));
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, LPARAM(&info));
  const int row = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_TRUE(PumpUntil([&] { return GetDisplayedPixel(info.hwndList, 5, 1) != CLR_INVALID; }));
  ASSERT_TRUE(SendDisplayClick(info.hwndList, 20, 1 + 2 * row + row / 2));
  EXPECT_TRUE(PumpUntil([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
}

TEST_F(Drawing, ControlsDrawTheirMarks) {
  struct Case {
    const char* name;
    const wchar_t* cls;
    DWORD style;
    RECT place;
    std::function<void(HWND)> prepare;
    RECT part;  // where the mark is, in the control's client coordinates
    int atLeast;  // dark pixels there
  };
  const Case cases[] = {
      {"up-down arrows", UPDOWN_CLASS, 0, {10, 10, 26, 40}, [](HWND) {}, {3, 3, 13, 12}, 3},
      {"up-down lower arrow", UPDOWN_CLASS, 0, {10, 10, 26, 40}, [](HWND) {}, {3, 18, 13, 27}, 3},
      {"trackbar ticks", TRACKBAR_CLASS, TBS_AUTOTICKS, {10, 10, 210, 50},
       [](HWND h) { SendMessageW(h, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10)); }, {0, 31, 200, 35}, 11 * 4},
      {"date picker drop button", DATETIMEPICK_CLASS, 0, {10, 10, 150, 32}, [](HWND) {}, {123, 4, 136, 18}, 3},
      {"date picker up-down", DATETIMEPICK_CLASS, DTS_UPDOWN, {10, 10, 150, 32}, [](HWND) {}, {123, 3, 136, 10}, 2},
      {"check box tick", WC_BUTTON, BS_AUTO3STATE, {10, 10, 150, 30},
       [](HWND h) { SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0); }, {2, 5, 11, 15}, 5},
      {"focused edit's caret", WC_EDIT, 0, {10, 10, 150, 32},
       [](HWND h) { SetFocus(h); }, {1, 2, 4, 18}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND control = Make(c.cls, L"", c.style, c.place);
    c.prepare(control);
    Settle();
    EXPECT_GE(DarkIn(control, c.part), c.atLeast);
    DestroyWindow(control);
  }
}

TEST_F(Drawing, ThreeStateBoxesShowEachState) {
  HWND box = Make(WC_BUTTON, L"Three", BS_AUTO3STATE, RECT{10, 10, 150, 30});
  const POINT middle{6, 10};  // the middle of the 13-pixel box
  const struct {
    WPARAM state;
    COLORREF middle;
  } cases[] = {{BST_UNCHECKED, GetSysColor(COLOR_WINDOW)}, {BST_INDETERMINATE, GetSysColor(COLOR_3DSHADOW)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    SendMessageW(box, BM_SETCHECK, c.state, 0);
    Settle();
    EXPECT_EQ(ShownAt(box, middle), c.middle);
  }
}

TEST_F(Drawing, FramesAndEdgesDrawOutsideInAroundTheClientArea) {
  struct Spot {
    POINT at;  // in the window rectangle; negative counts from the right or bottom
    int colour;  // a system colour, or -1 for the client's own white
  };
  struct Case {
    const char* name;
    const wchar_t* cls;
    DWORD style, exStyle;
    std::vector<Spot> spots;
  };
  const Case cases[] = {
      {"thin border", L"TestSolid", WS_BORDER, 0, {{{0, 0}, COLOR_WINDOWFRAME}, {{-1, -1}, COLOR_WINDOWFRAME}, {{1, 1}, -1}}},
      {"client edge", L"TestSolid", 0, WS_EX_CLIENTEDGE,
       {{{0, 0}, COLOR_3DSHADOW}, {{1, 1}, COLOR_3DDKSHADOW}, {{-1, -1}, COLOR_3DHIGHLIGHT}, {{-2, -2}, COLOR_3DLIGHT}, {{2, 2}, -1}}},
      {"static edge", L"TestSolid", 0, WS_EX_STATICEDGE, {{{0, 0}, COLOR_3DSHADOW}, {{-1, -1}, COLOR_3DHIGHLIGHT}, {{1, 1}, -1}}},
      {"dialog frame", L"TestSolid", WS_DLGFRAME, 0,
       {{{0, 0}, COLOR_3DLIGHT}, {{1, 1}, COLOR_3DHIGHLIGHT}, {{-1, -1}, COLOR_3DDKSHADOW}, {{2, 2}, COLOR_3DFACE}, {{3, 3}, -1}}},
      {"sizing frame", L"TestSolid", WS_THICKFRAME, 0, {{{0, 0}, COLOR_3DLIGHT}, {{5, 5}, COLOR_3DFACE}, {{8, 8}, -1}}},
      {"border and client edge", L"TestSolid", WS_BORDER, WS_EX_CLIENTEDGE,
       {{{0, 0}, COLOR_WINDOWFRAME}, {{1, 1}, COLOR_3DSHADOW}, {{2, 2}, COLOR_3DDKSHADOW}, {{3, 3}, -1}}},
      {"sunken label", WC_STATIC, SS_LEFT | SS_SUNKEN, 0, {{{0, 0}, COLOR_3DSHADOW}, {{-1, -1}, COLOR_3DHIGHLIGHT}, {{3, 3}, COLOR_3DFACE}}},
      {"black frame", WC_STATIC, SS_BLACKFRAME, 0, {{{0, 0}, COLOR_3DDKSHADOW}, {{-1, -1}, COLOR_3DDKSHADOW}, {{10, 10}, COLOR_3DFACE}}},
      {"white frame", WC_STATIC, SS_WHITEFRAME, 0, {{{0, 0}, COLOR_3DHIGHLIGHT}, {{10, 10}, COLOR_3DFACE}}},
      {"gray rectangle", WC_STATIC, SS_GRAYRECT, 0, {{{0, 0}, COLOR_3DSHADOW}, {{10, 10}, COLOR_3DSHADOW}}},
      {"etched frame", WC_STATIC, SS_ETCHEDFRAME, 0, {{{0, 0}, COLOR_3DSHADOW}, {{1, 1}, COLOR_3DHIGHLIGHT}, {{10, 10}, COLOR_3DFACE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(c.cls, L"", c.style, RECT{20, 20, 120, 70}, 10, c.exStyle);
    SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(RGB(255, 255, 255)));
    InvalidateRect(w, nullptr, TRUE);
    Settle();
    for (const Spot& spot : c.spots) {
      const POINT at{spot.at.x < 0 ? 100 + spot.at.x : spot.at.x, spot.at.y < 0 ? 50 + spot.at.y : spot.at.y};
      EXPECT_EQ(ShownAtFrame(w, at), spot.colour < 0 ? RGB(255, 255, 255) : GetSysColor(spot.colour))
          << "at " << at.x << "," << at.y;
    }
    DestroyWindow(w);
  }
}

TEST_F(Drawing, WindowScrollBarsDrawTheirPartsAndScrollWhenPressedOrDragged) {
  HWND w = CreateWindowExW(0, RecorderClass(), L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 20, 20, 200, 150, top,
                           nullptr, nullptr, nullptr);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &info, TRUE);
  SetScrollInfo(w, SB_HORZ, &info, TRUE);
  Settle();
  // The vertical bar: 17 pixels at the right, over the client's height (133): arrows at both ends, the
  // thumb (a tenth of the 99-pixel track) at the top, the track below it.
  const int x = 183 + 8;
  EXPECT_GT(DarkIn(w, RECT{183, 2, 200, 15}), 3);     // the up arrow (window coordinates of a child with no frame)
  EXPECT_GT(DarkIn(w, RECT{183, 118, 200, 131}), 3);  // the down arrow
  EXPECT_EQ(ShownAtFrame(w, POINT{x, 17 + 5}), GetSysColor(COLOR_3DFACE));      // the thumb
  EXPECT_EQ(ShownAtFrame(w, POINT{x, 17 + 40}), GetSysColor(COLOR_SCROLLBAR));  // the track
  EXPECT_EQ(ShownAtFrame(w, POINT{190, 140}), GetSysColor(COLOR_3DFACE));      // the corner between the bars
  EXPECT_GT(DarkIn(w, RECT{2, 135, 15, 150}), 3);     // the horizontal bar's left arrow
  // Presses: down arrow, the track below the thumb, the up arrow.
  auto ended = [&] {
    const auto got = Messages(WM_VSCROLL, w);
    return !got.empty() && LOWORD(got.back().wParam) == SB_ENDSCROLL;
  };
  auto codes = [&] {
    std::vector<WORD> out;
    for (const Record& r : Messages(WM_VSCROLL, w)) out.push_back(LOWORD(r.wParam));
    Log().clear();
    return out;
  };
  RECT wr;
  GetWindowRect(w, &wr);
  Log().clear();
  for (const auto& [y, code] : {std::pair{125, SB_LINEDOWN}, std::pair{80, SB_PAGEDOWN}, std::pair{5, SB_LINEUP}}) {
    Click(POINT{wr.left + x, wr.top + y});
    PumpUntil(ended);
    EXPECT_EQ(codes(), (std::vector<WORD>{code, SB_ENDSCROLL})) << "at " << y;
  }
  // The thumb dragged down by half the track reports its way and where it was let go.
  INPUT in[3]{};
  const POINT path[3] = {{wr.left + x, wr.top + 17 + 5}, {wr.left + x, wr.top + 17 + 5 + 45}, {wr.left + x, wr.top + 17 + 5 + 45}};
  const DWORD flags[3] = {MOUSEEVENTF_LEFTDOWN, 0, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    in[i].type = INPUT_MOUSE;
    in[i].mi.dx = path[i].x, in[i].mi.dy = path[i].y;
    in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags[i];
  }
  SendInput(3, in, sizeof(INPUT));
  PumpUntil(ended);
  const auto dragged = Messages(WM_VSCROLL, w);
  ASSERT_GE(dragged.size(), 3u);
  EXPECT_EQ(LOWORD(dragged[0].wParam), SB_THUMBTRACK);
  EXPECT_EQ(LOWORD(dragged[dragged.size() - 2].wParam), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(dragged[dragged.size() - 2].wParam), 45);  // 45 of 90 pixels of travel over 90 positions
  EXPECT_EQ(LOWORD(dragged.back().wParam), SB_ENDSCROLL);
}

TEST_F(Drawing, ListBoxesScrollWithTheirBar) {
  HWND list = Make(WC_LISTBOX, L"", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, RECT{20, 20, 170, 120});
  for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, LPARAM((L"Row " + std::to_wstring(i)).c_str()));
  Settle();
  const int rows = 100 / int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(list, SB_VERT, &info);
  EXPECT_EQ(info.nMax, 29);
  EXPECT_EQ(int(info.nPage), rows);
  RECT wr;
  GetWindowRect(list, &wr);
  const int x = wr.left + 150 - 8;
  const int thumbTop = 17, thumbHeight = (100 - 34) * rows / 30;
  EXPECT_EQ(ShownAtFrame(list, POINT{142, thumbTop + thumbHeight / 2}), GetSysColor(COLOR_3DFACE));  // the thumb, at the top
  struct Press {
    int y;  // in the list's window
    int top;  // the first row shown after it
  };
  const Press presses[] = {{100 - 8, 1}, {100 - 8, 2}, {8, 1}, {100 - 25, 1 + rows}};
  for (const Press& p : presses) {
    Click(POINT{x, wr.top + p.y});
    PumpUntil([&] { return SendMessageW(list, LB_GETTOPINDEX, 0, 0) == p.top; });
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), p.top) << "after a press at " << p.y;
  }
  Settle();
  EXPECT_EQ(ShownAtFrame(list, POINT{142, thumbTop + thumbHeight / 2}), GetSysColor(COLOR_SCROLLBAR));  // it moved on
}

TEST_F(Drawing, MenuBarsDrawTheirItemsAboveTheClientArea) {
  HWND frame = CreateWindowExW(0, L"TestFace", L"framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 450, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_STRING, 1, L"&File");
  AppendMenuW(bar, MF_STRING, 2, L"&View");
  SetMenu(frame, bar);
  RECT client;
  GetClientRect(frame, &client);
  ASSERT_TRUE(PumpUntil([&] { return ShownAt(frame, POINT{client.right - 1, client.bottom - 1}) == GetSysColor(COLOR_BTNFACE); }));
  Settle();
  const int row = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(ShownAt(frame, POINT{client.right - 2, -row / 2}), GetSysColor(COLOR_MENU));  // past the items
  int dark = 0;
  for (int y = -row; y < 0; ++y)
    for (int x = 0; x < 80; ++x) dark += Dark(ShownAt(frame, POINT{x, y}));
  EXPECT_GT(dark, 20);  // the items' text
}

// A message box looked at from a timer inside its own loop, then answered.
struct BoxLook {
  const wchar_t* caption;
  POINT sample;  // a point of the icon, in the box's client coordinates
  COLORREF seen = CLR_INVALID;
  int labelHeight = 0, lastLineDark = 0, buttonTop = 0, labelBottom = 0;
  int tries = 0;
};
BoxLook* gLook = nullptr;

void LookAtBox(HWND, UINT, UINT_PTR id, DWORD) {
  BoxLook& look = *gLook;
  HWND box = FindWindowW(L"#32770", look.caption);
  if (box == nullptr && ++look.tries < 100) return;
  if (box != nullptr) {
    look.seen = ShownAt(box, look.sample);
    if (look.seen == CLR_INVALID && ++look.tries < 100) return;
    HWND label = GetDlgItem(box, 0xFFFF);
    RECT lr, br;
    GetWindowRect(label, &lr);
    GetWindowRect(GetDlgItem(box, IDOK), &br);
    look.labelHeight = int(lr.bottom - lr.top);
    look.labelBottom = int(lr.bottom);
    look.buttonTop = int(br.top);
    look.lastLineDark = DarkOf(label, look.labelHeight - 14);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  KillTimer(nullptr, id);
}

TEST_F(Drawing, MessageBoxesShowTheirIconAndEveryParagraph) {
  struct Case {
    UINT icon;
    POINT sample;
    COLORREF colour;
  };
  // The icon's top-left corner sits at the box's margin, 7 dialog units in.
  const int m = 7 * 6 / 4;
  const Case cases[] = {
      {MB_ICONERROR, {m + 6, m + 16}, RGB(212, 40, 40)},
      {MB_ICONWARNING, {m + 8, m + 27}, RGB(250, 200, 30)},
      {MB_ICONINFORMATION, {m + 6, m + 16}, RGB(30, 100, 200)},
      {MB_ICONQUESTION, {m + 6, m + 16}, RGB(30, 100, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    BoxLook look{L"Box under test", c.sample};
    gLook = &look;
    SetTimer(nullptr, 0, 20, &LookAtBox);
    EXPECT_EQ(MessageBoxW(top,
                          L"A longer text that wraps over more than one line when it is wider than a message box can "
                          L"reasonably be.\n\nSecond paragraph.",
                          L"Box under test", MB_OK | c.icon),
              IDOK);
    EXPECT_EQ(look.seen, c.colour);
    EXPECT_GE(look.labelHeight, 4 * 13);  // two wrapped lines, a blank one and the second paragraph
    EXPECT_GT(look.lastLineDark, 10);     // the second paragraph is drawn
    EXPECT_GE(look.buttonTop, look.labelBottom);
  }
  gLook = nullptr;
}

}  // namespace
