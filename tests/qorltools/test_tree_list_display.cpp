// The tree, list, combo, hot-key and position controls on a private X
// display: real clicks and a real drag arrive as X events, and what the
// controls show is read back from the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win32/display_x11.h"
#include "qorltools/controls/custom_combo_box.h"
#include "qorltools/controls/custom_hot_key_ctrl.h"
#include "qorltools/controls/custom_list_ctrl.h"
#include "qorltools/controls/file_combo_box.h"
#include "qorltools/controls/position_button.h"
#include "tests/qorltools/custom_tree_support.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

namespace {

using namespace treetest;

// A frameless parent at the screen's corner: its coordinates are the screen's.
class CornerParent : public CWnd {
 public:
  // Being a borderless popup at (0, 0), the window needs no offset between client, window and
  // screen coordinates; Pointer and Shown count on this when they pass screen points on unchanged.
  // Moving it or giving it a frame would break both.
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_WINDOW)), L"controls",
                    WS_POPUP | WS_VISIBLE, 0, 0, 600, 420, nullptr, nullptr);
  }
};

class ControlsOnScreen : public ::testing::Test {
 protected:
  // A skip or a failed assertion here keeps the test body from running, yet TearDown still runs,
  // so x must stay null until a connection exists.
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "no X server could be started";
    // This is a connection of the test's own, so events sent through it reach the window from
    // outside, as another X client's would.
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(parent.Make());
    // Pixel (599, 419) is the last one of the 600 by 420 parent. Once it can be read, the whole
    // window is on the screen and later reads have something to return.
    ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(parent.m_hWnd, 599, 419) != CLR_INVALID; }));
  }
  void TearDown() override {
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    if (x != nullptr) XCloseDisplay(x);
  }
  // The colour shown at a point of a child's client area.
  COLORREF Shown(CWnd& child, POINT p) {
    ::ClientToScreen(child.m_hWnd, &p);
    return GetDisplayedPixel(parent.m_hWnd, p.x, p.y);
  }
  // The child is redrawn on every poll, so a paint that came too early for the screen to show it
  // is made up for by the next one.
  bool ShowsSoon(CWnd& child, POINT p, COLORREF colour) {
    return wintest::PumpUntil([&] {
      child.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return Shown(child, p) == colour;
    });
  }
  int DarkPixels(CWnd& child, RECT r) {
    int n = 0;
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; ++px) {
        // The sum runs from 0 to 765: a grey of 99 gives 297 and counts as dark, a grey of 128
        // gives 384 and does not.
        const COLORREF c = Shown(child, POINT{px, py});
        n += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    return n;
  }
  // Pixels of text: dark, or the highlight's text colour on a selected field.
  int InkPixels(CWnd& child, RECT r) {
    // The pixel at the top left of r decides which background the field has, so r must begin on
    // bare background and not on a glyph. Unless that pixel has the highlight colour, the second
    // loop adds nothing.
    int n = DarkPixels(child, r);
    const COLORREF ink = ::GetSysColor(COLOR_HIGHLIGHTTEXT), field = Shown(child, POINT{r.left, r.top});
    for (int py = r.top; py < r.bottom; ++py)
      for (int px = r.left; px < r.right; ++px) n += field == ::GetSysColor(COLOR_HIGHLIGHT) && Shown(child, POINT{px, py}) == ink;
    return n;
  }
  void Click(CWnd& child, POINT p) {
    ::ClientToScreen(child.m_hWnd, &p);
    ASSERT_TRUE(SendDisplayClick(parent.m_hWnd, p.x, p.y));
    // The condition is never true, so this pumps for the full time PumpUntil allows and lets the
    // click's messages be handled before the caller goes on.
    wintest::PumpUntil([] { return false; });
  }
  // One X pointer event at a point of the parent.
  void Pointer(int type, POINT screen, unsigned state) {
    XEvent e{};
    e.type = type;
    e.xany.display = x;
    int rx = 0, ry = 0;
    ::Window window = 0;
    // Translating from the root to itself leaves the point as it is; the call is made for its last
    // result, the root's child window under that point, which becomes the event's target.
    XTranslateCoordinates(x, DefaultRootWindow(x), DefaultRootWindow(x), screen.x, screen.y, &rx, &ry, &window);
    e.xany.window = window;
    if (type == MotionNotify)
      e.xmotion.x = screen.x, e.xmotion.y = screen.y, e.xmotion.state = state, e.xmotion.same_screen = True;
    else
      e.xbutton.x = screen.x, e.xbutton.y = screen.y, e.xbutton.button = Button1, e.xbutton.state = state,
      e.xbutton.same_screen = True;
    // The server hands a sent event to clients that selected one of these mask bits, so the mask
    // has to match the event type.
    const long mask = type == MotionNotify ? PointerMotionMask | ButtonMotionMask
                      : type == ButtonPress ? ButtonPressMask
                                            : ButtonReleaseMask;
    XSendEvent(x, window, True, mask, &e);
    // XSendEvent only queues the request, and nothing else here would push it out, so without the
    // flush the control could wait in vain.
    XFlush(x);
  }
  // Messages are pumped throughout instead of sleeping once, so timers in the controls can fire
  // during the wait.
  static void Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Declared first and therefore destroyed last: the server outlives the parent window object.
  wintest::VirtualDisplay display;
  Display* x = nullptr;
  CornerParent parent;
};

TEST_F(ControlsOnScreen, TheTreeShowsItsMultiSelectionAndTakesARealDrag) {
  CTree model;
  // Each entry gives its parent's index in this list, -1 for a root: {1, a11} goes under a1 and
  // {4, b1} under b.
  Build(model, {{-1, L"a"}, {0, L"a1"}, {1, L"a11"}, {0, L"a2"}, {-1, L"b"}, {4, L"b1"}, {-1, L"c"}});
  RecordingTree tree(CUSTOMTREE_CHECK_BOXES);
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                          RECT{10, 10, 290, 400}, &parent, 5));
  wintest::Pump();
  tree.AttachTree(&model, 1, 1);
  tree.CheckAll(TREE_CHECK_UNCHECKED, false);
  auto labelOf = [&](const wchar_t* text) {
    RECT r{};
    tree.GetItemRect(ByText(tree, text), &r, TRUE);
    return POINT{r.left + 4, (r.top + r.bottom) / 2};
  };
  Click(tree, labelOf(L"a1"));
  ASSERT_TRUE(wintest::PumpUntil([&] { return Selected(tree) == L"a1"; }));
  tree.SelectItem(ByText(tree, L"c"), TREESEL_SELECT, false);
  EXPECT_EQ(Selected(tree), L"a1,c");
  // Both selected rows show a highlight, the row between them does not.
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  POINT a1 = labelOf(L"a1"), c = labelOf(L"c"), b = labelOf(L"b");
  // labelOf gives a point 4 pixels inside the label; 2 less keeps it inside the label but closer
  // to its left edge.
  a1.x -= 2, c.x -= 2, b.x -= 2;
  ASSERT_TRUE(wintest::PumpUntil([&] {
    tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return Shown(tree, a1) != window && Shown(tree, c) != window;
  }));
  EXPECT_EQ(Shown(tree, b), window);
  // A checked box shows its cross: more dark pixels in the state image than the empty box.
  HTREEITEM b1 = ByText(tree, L"b1");
  RECT row{};
  tree.GetItemRect(b1, &row, FALSE);
  RECT box{-1, row.top, -1, row.bottom};
  // Probes the row pixel by pixel for the state icon. Hits from 20 to 32 would give left 20 and
  // right 33, an exclusive edge as DarkPixels expects; left stays -1 if nothing is hit.
  for (int px = 0; px < row.right; ++px) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(px, (row.top + row.bottom) / 2), &flags) == b1 && (flags & TVHT_ONITEMSTATEICON)) {
      if (box.left < 0) box.left = px;
      box.right = px + 1;
    }
  }
  ASSERT_GE(box.left, 0);
  tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  wintest::PumpUntil([] { return false; });
  // Counted before SetCheck, since the later comparison needs the unchecked box as its base.
  const int empty = DarkPixels(tree, box);
  EXPECT_GT(empty, 10) << "the empty box's frame";
  tree.SetCheck(b1, TREE_CHECK_CHECKED, false);
  EXPECT_TRUE(wintest::PumpUntil([&] {
    tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return DarkPixels(tree, box) > empty + 5;
  }));

  // A real drag: press on c, wait past the drag delay, move onto b, release.
  POINT from = labelOf(L"c"), to = labelOf(L"b");
  ::ClientToScreen(tree.m_hWnd, &from);
  ::ClientToScreen(tree.m_hWnd, &to);
  // X reports the buttons held before an event, hence state 0 for the press and Button1Mask for
  // the motion and the release.
  Pointer(ButtonPress, from, 0);
  Wait(150);
  Pointer(MotionNotify, POINT{from.x + 10, from.y - 4}, Button1Mask);
  Wait(30);
  Pointer(MotionNotify, to, Button1Mask);
  Wait(30);
  Pointer(ButtonRelease, to, Button1Mask);
  ASSERT_TRUE(wintest::PumpUntil([&] { return tree.GetParentItem(ByText(tree, L"c")) == ByText(tree, L"b"); }));
  // The order of names is the same before and after the drop, because c already followed b1. The
  // parent check above proves the move; this one shows that no name was lost or doubled.
  EXPECT_EQ(ModelNames(model), L"a,a1,a11,a2,b,b1,c");
  // The window goes while tree and model still exist; TearDown destroys the parent only after
  // these locals are gone.
  tree.DestroyWindow();
}

class ColouredList : public CCustomListCtrl {
 public:
  int IsNotifyItemDraw() override { return 1; }
  COLORREF BkColorForItem(int item, UINT, LPARAM) override { return item == 1 ? RGB(200, 0, 0) : CLR_DEFAULT; }
};

TEST_F(ControlsOnScreen, TheListPaintsItsHookColoursAndTakesARealClick) {
  ColouredList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{300, 10, 590, 200}, &parent, 6));
  list.InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
  for (const wchar_t* t : {L"zero", L"one", L"two", L"three"}) list.InsertItem(list.GetItemCount(), t);
  CRect one;
  list.CListCtrl::GetItemRect(1, &one, LVIR_LABEL);
  // The column is 200 wide and the text short, so a point 3 pixels from the right edge shows
  // background and no glyph.
  EXPECT_TRUE(ShowsSoon(list, POINT{one.right - 3, one.top + 2}, RGB(200, 0, 0)));
  CRect three;
  list.CListCtrl::GetItemRect(3, &three, LVIR_LABEL);
  Click(list, POINT{three.left + 10, (three.top + three.bottom) / 2});
  EXPECT_TRUE(wintest::PumpUntil([&] { return list.GetItemState(3, LVIS_SELECTED) != 0; }));
  EXPECT_EQ(list.FindItemByTxt(L"TWO", 1, 0, 3), 2);
  list.DestroyWindow();
}

TEST_F(ControlsOnScreen, ThePositionButtonPaintsTheCellARealClickChose) {
  CPositionButton button;
  ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE, RECT{300, 220, 390, 310}, &parent, 7));
  // The button is 90 by 90, so this is near its bottom right corner. The colour is then read at
  // (75, 75), with (15, 15) as its mirror point in the opposite corner.
  Click(button, POINT{85, 85});
  EXPECT_TRUE(wintest::PumpUntil([&] { return button.GetPosition() == (POSITION_RIGHT | POSITION_BOTTOM); }));
  EXPECT_TRUE(ShowsSoon(button, POINT{75, 75}, COLORREF(0xC0C0C0)));
  EXPECT_EQ(Shown(button, POINT{15, 15}), RGB(255, 255, 255));
  button.DestroyWindow();
}

TEST_F(ControlsOnScreen, TheCombosAndTheHotKeyFieldShowTheirTexts) {
  CCustomComboBox settings;
  ASSERT_TRUE(settings.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                              RECT{400, 220, 590, 400}, &parent, 8));
  settings.AddString(L"Default choice");
  settings.SetItemFlags(0, 1, COMBOITEM_BOLD);
  settings.SetCurSel(0);
  CFileComboBox files;
  // A combo's creation height includes its dropped list, so the closed fields stay clear of each
  // other although these rectangles overlap.
  ASSERT_TRUE(files.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           RECT{300, 330, 590, 400}, &parent, 9));
  files.SetFile(L"/usr/share/doc/readme.txt");
  CCustomHotKeyCtrl hot;
  ASSERT_TRUE(hot.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{300, 370, 590, 395}, &parent, 10));
  hot.SetHotKey('K', HOTKEYF_CONTROL);
  // An empty key must leave the earlier one in place: the low byte still reads K afterwards.
  hot.SetHotKey(0, 0);
  EXPECT_EQ(LOBYTE(hot.GetHotKey()), 'K');
  for (CWnd* control : {static_cast<CWnd*>(&settings), static_cast<CWnd*>(&files), static_cast<CWnd*>(&hot)}) {
    CRect r;
    control->GetClientRect(&r);
    EXPECT_TRUE(wintest::PumpUntil([&] {
      control->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      // The left half keeps clear of the drop-down arrow, and the 2 pixel inset of the border.
      // With a client height of 23 the bottom is min(23, 20) - 2 = 18.
      return InkPixels(*control, RECT{2, 2, r.right / 2, std::min<LONG>(r.bottom, 20) - 2}) > 10;
    })) << "text shows in control " << control->GetDlgCtrlID();
  }
  hot.DestroyWindow();
  files.DestroyWindow();
  settings.DestroyWindow();
}

}  // namespace
