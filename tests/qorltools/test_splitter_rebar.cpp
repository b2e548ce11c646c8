// The splitter with fixed rows, its grip and its drag message, the visual
// manager, and the vertical rebar's opening and closing of bands, driven
// through the window layer.
#include <gtest/gtest.h>

#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/splitter_wnd.h"
#include "qorltools/framework/visual_manager.h"
#include "tests/qorltools/drag_input_support.h"

namespace {

// A frame that counts the splitter's messages it gets.
class CCountingFrame : public CFrameWnd {
 public:
  int splitterMessages = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SPLITTER_SIZE_CHANGE) {
      ++splitterMessages;
      return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
  }
};

class SplitterTest : public testing::Test {
 protected:
  // A frame whose client area is 400 x height, with a splitter of the given
  // rows and columns filling it, each pane a window of its own.
  void Make(int rows, int columns, int height) {
    frame = new CCountingFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"split", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 100 + height)));
    ASSERT_TRUE(splitter.CreateStatic(frame, rows, columns));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        wintest::MakeChild(splitter.m_hWnd, splitter.IdFromRowCol(r, c), {0, 0, 10, 10}, WS_VISIBLE);
    splitter.SetRowInfo(0, height / 3, 10);
    splitter.SetColumnInfo(0, 150, 10);
    splitter.RecalcLayout();
    wintest::Pump();
  }
  void TearDown() override {
    if (GetCapture() != nullptr) ReleaseCapture();
    wintest::DestroyAll();
  }
  int Row(int r) {
    int current = 0, minimum = 0;
    splitter.GetRowInfo(r, current, minimum);
    return current;
  }
  CCountingFrame* frame = nullptr;
  CCustomSplitterWnd splitter;
};

TEST_F(SplitterTest, ConstraintHeightFixesTheRowAndStopsDragging) {
  Make(2, 1, 600);
  splitter.SetConstraintHeight(1, 120);
  splitter.UpdateSize();
  EXPECT_EQ(Row(0), 471);  // 600 - 9 - 120
  EXPECT_EQ(Row(1), 120);
  CRect pane;
  splitter.GetPane(1, 0)->GetWindowRect(&pane);
  splitter.ScreenToClient(&pane);
  EXPECT_EQ(pane, CRect(0, 480, 400, 600));
  EXPECT_TRUE(splitter.IsFlagSet(SPLITTER_NO_DRAG));
  EXPECT_EQ(splitter.GetRowGap(), 9);
  // The user drags the bar: nothing moves, nothing is told.
  const CPoint bar = splitter.GetRowBarRect(0).CenterPoint();
  wintest::QueueButton(splitter.m_hWnd, bar, MOUSEEVENTF_LEFTDOWN);
  wintest::QueueDrag(splitter.m_hWnd, {{bar.x, bar.y - 100}});
  wintest::Pump();
  EXPECT_FALSE(splitter.IsTracking());
  EXPECT_EQ(Row(0), 471);
  EXPECT_EQ(frame->splitterMessages, 0);
  // A resized parent keeps the fixed row.
  frame->SetWindowPos(nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
  splitter.SetWindowPos(nullptr, 0, 0, 400, 500, SWP_NOMOVE | SWP_NOZORDER);
  wintest::Pump();
  EXPECT_EQ(Row(0), 371);
  EXPECT_EQ(Row(1), 120);
}

TEST_F(SplitterTest, AnAcceptedDragPostsOneMessageAndACancelledOneNone) {
  Make(2, 1, 600);  // row 0: 200 high, the bar below it
  CPoint bar = splitter.GetRowBarRect(0).CenterPoint();
  wintest::QueueButton(splitter.m_hWnd, bar, MOUSEEVENTF_LEFTDOWN);
  wintest::QueueDrag(splitter.m_hWnd, {{bar.x, bar.y + 50}, {bar.x, bar.y + 100}});
  wintest::Pump();
  wintest::Pump();
  EXPECT_EQ(frame->splitterMessages, 1);
  EXPECT_EQ(Row(0), 200 + 100);
  EXPECT_TRUE((splitter.GetStyle() & WS_CLIPCHILDREN) != 0);

  bar = splitter.GetRowBarRect(0).CenterPoint();
  wintest::QueueButton(splitter.m_hWnd, bar, MOUSEEVENTF_LEFTDOWN);
  wintest::QueueDrag(splitter.m_hWnd, {{bar.x, bar.y - 80}}, false);
  wintest::Pump();
  EXPECT_TRUE(splitter.IsTracking());
  splitter.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  wintest::QueueButton(splitter.m_hWnd, {bar.x, bar.y - 80}, MOUSEEVENTF_LEFTUP);
  wintest::Pump();
  wintest::Pump();
  EXPECT_EQ(frame->splitterMessages, 1);
  EXPECT_EQ(Row(0), 300);
}

TEST_F(SplitterTest, UnthemedBarShowsTheGripPattern) {
  Make(1, 2, 400);  // a bar 9 wide and 400 high right of column 0
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CCustomVisualManager));
  const CRect bar = splitter.GetColumnBarRect(0);
  ASSERT_EQ(bar.Width(), 9);
  ASSERT_EQ(bar.Height(), 400);
  HDC hdc = GetDC(splitter.m_hWnd);
  CDC* dc = CDC::FromHandle(hdc);
  dc->FillSolidRect(&bar, RGB(0, 0, 255));
  splitter.OnDrawSplitter(dc, CSplitterWnd::splitBar, bar);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), dots = GetSysColor(COLOR_GRAYTEXT);
  ASSERT_NE(face, dots);
  for (int y = bar.top; y < bar.bottom; ++y)
    for (int x = bar.left; x < bar.right; ++x) {
      const bool inGrip = x >= bar.left + 4 && x < bar.left + 6 && y >= bar.top + 3 && y < bar.bottom - 3;
      const COLORREF want = inGrip && (y - bar.top - 3) % 4 >= 2 ? dots : face;
      ASSERT_EQ(dc->GetPixel(x, y), want) << x - bar.left << ", " << y - bar.top;
    }
  ReleaseDC(splitter.m_hWnd, hdc);
  EXPECT_EQ(CCustomVisualManager::GripRect(CRect(0, 0, 400, 9)), CRect(3, 3, 397, 5));
}

TEST(VisualManager, TheFirstFrameInstallsTheCustomManager) {
  CCustomVisualManager::InstallOnce();
  EXPECT_TRUE(CMFCVisualManager::GetInstance()->IsKindOf(RUNTIME_CLASS(CCustomVisualManager)));
  EXPECT_EQ(CMFCVisualManager::GetInstance()->GetRebarTheme(), nullptr);
}

class VReBarTest : public testing::Test {
 protected:
  void SetUp() override {
    parent = wintest::MakeTopLevel(L"rebar", WS_POPUP | WS_VISIBLE, {100, 100, 700, 400});
    ASSERT_EQ(rebar.Create(CWnd::FromHandle(parent), 600, 0xE820), 1);
    for (int i = 0; i < 3; ++i) {
      HWND child = wintest::MakeChild(rebar.m_hWnd, 100 + i, {0, 0, 20, 20}, WS_VISIBLE);
      CXTString<wchar_t> name(i == 0 ? L"One" : i == 1 ? L"Two" : L"Six");
      EXPECT_EQ(rebar.AddNewBar(CWnd::FromHandle(child), name, VREBAR_MEASURE_CHILD), i);
      children.push_back(child);
    }
  }
  void TearDown() override { wintest::DestroyAll(); }
  int Header(int band) {
    RECT borders{};
    rebar.GetBandBorders(UINT(band), &borders);
    return borders.left;
  }
  // Opens (length well past the header) or closes each band.
  void SetOpen(std::vector<bool> open) {
    for (size_t i = 0; i < open.size(); ++i) {
      REBARBANDINFOW band{};
      band.cbSize = sizeof(band);
      band.fMask = RBBIM_SIZE;
      band.cx = UINT(Header(int(i)) + (open[i] ? 100 : 5));
      rebar.SetBandInfo(UINT(i), &band);
    }
  }
  UINT Length(int band) {
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_SIZE;
    rebar.GetBandInfo(UINT(band), &info);
    return info.cx;
  }
  HWND parent = nullptr;
  CCustomVReBar rebar;
  std::vector<HWND> children;
};

TEST_F(VReBarTest, JumpTargetsFollowWhichBandsAreOpen) {
  struct Case {
    std::vector<bool> open;
    int band, jump;
  } cases[] = {
      {{false, true, false}, 1, VREBAR_JUMP_NEXT},  // the next is closed: open it
      {{false, true, false}, 0, VREBAR_JUMP_THIS},  // closed: open this one
      {{false, false, true}, 2, VREBAR_JUMP_NEXT},  // the open last one closes
      {{true, true, false}, 1, VREBAR_JUMP_THIS},   // the one before is open
      {{false, true, true}, 1, VREBAR_JUMP_THIS},   // the next is open
  };
  for (const Case& c : cases) {
    SetOpen(c.open);
    EXPECT_EQ(rebar.GetBandToJumpId(c.band), c.jump) << c.band;
  }
  EXPECT_EQ(rebar.GetBarCount(), 3);
  CRect rect;
  int id = 0;
  rebar.GetBarCreationInfo(rect, id);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(rebar.FindBar(CWnd::FromHandle(children[1])), 1);
  EXPECT_EQ(rebar.RemoveBar(CWnd::FromHandle(children[1])), 1);
  EXPECT_EQ(rebar.GetBarCount(), 2);
  EXPECT_EQ(rebar.FindBar(CWnd::FromHandle(children[1])), -1);
  EXPECT_EQ(rebar.RemoveBar(CWnd::FromHandle(children[1])), 0);
  EXPECT_EQ(rebar.CalcFixedLayout(FALSE, FALSE).cy, 32767);
}

TEST_F(VReBarTest, ClickingCaptionsOpensTheNextBandOrClosesTheLast) {
  const auto clickCaption = [this](int band) {
    RECT r{};
    rebar.GetRect(UINT(band), &r);
    rebar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + Header(band) - 2, (r.top + r.bottom) / 2));
  };
  SetOpen({false, true, false});
  clickCaption(1);
  EXPECT_EQ(Length(2), 0x7FFFu);  // maximised, not at its ideal size
  SetOpen({false, false, true});
  clickCaption(2);
  EXPECT_LT(int(Length(2)) - Header(2), 20);  // minimised
}

}  // namespace
