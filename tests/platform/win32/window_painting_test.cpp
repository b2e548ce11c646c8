// What a window tree leaves in its top-level window's image after parents
// and children repaint, move, show and hide: every visible window drawn in
// its own place, nothing left where a window was.
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/window_styles.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

constexpr COLORREF kParent = RGB(0, 0, 200), kChild = RGB(200, 0, 0), kInner = RGB(0, 160, 0),
                   kSibling = RGB(200, 200, 0);

class WindowRepaint : public ::testing::TestWithParam<DWORD> {
 protected:
  static void SetUpTestSuite() { RegisterTestClass(L"TestRepaintSolid", &SolidFillProc); }
  static void TearDownTestSuite() { UnregisterClassW(L"TestRepaintSolid", nullptr); }
  void SetUp() override {
    top = Solid(nullptr, WS_POPUP | WS_VISIBLE | GetParam(), RECT{0, 0, 200, 150}, kParent);
    child = Solid(top, WS_CHILD | WS_VISIBLE | GetParam(), RECT{20, 20, 80, 70}, kChild);
    Pump();
  }
  void TearDown() override { DestroyAll(); }

  static HWND Solid(HWND parent, DWORD style, RECT r, COLORREF colour) {
    HWND h = CreateWindowExW(0, L"TestRepaintSolid", L"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, LONG_PTR(colour));
    return h;
  }
  // The colour in the top-level window's image at a point of its client area.
  COLORREF At(int x, int y) const {
    HDC dc = GetDC(top);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(top, dc);
    return c;
  }

  HWND top = nullptr, child = nullptr;
};

TEST_P(WindowRepaint, AParentRepaintedOverItsChildLeavesTheChildDrawn) {
  ASSERT_EQ(At(50, 40), kChild);
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(At(50, 40), kChild);
  EXPECT_EQ(At(10, 10), kParent);
  // Drawing outside a paint, over the whole client area, leaves a clipped
  // child alone.
  HDC dc = GetDC(top);
  const RECT all{0, 0, 200, 150};
  HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &all, black);
  ReleaseDC(top, dc);
  EXPECT_EQ(At(10, 10), RGB(0, 0, 0));
  if (GetParam() & WS_CLIPCHILDREN) {
    EXPECT_EQ(At(50, 40), kChild);
  }
}

TEST_P(WindowRepaint, AChildDrawnAtOnceStaysDrawnWhenItsParentPaintsLater) {
  InvalidateRect(top, nullptr, TRUE);
  // The child draws its new text at once, before its parent's pending paint.
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(At(50, 40), kChild);
  EXPECT_EQ(At(10, 10), kParent);
}

TEST_P(WindowRepaint, AMovedChildIsDrawnInItsNewPlaceAndItsOldPlaceIsRepainted) {
  Solid(child, WS_CHILD | WS_VISIBLE, RECT{5, 5, 25, 25}, kInner);
  Pump();
  ASSERT_EQ(At(30, 30), kInner);
  SetWindowPos(child, nullptr, 110, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(At(30, 30), kParent);
  EXPECT_EQ(At(75, 45), kParent);
  EXPECT_EQ(At(160, 100), kChild);
  EXPECT_EQ(At(120, 70), kInner);
  // Moved and sized at once, by the parent's layout.
  MoveWindow(child, 10, 80, 70, 60, TRUE);
  Pump();
  EXPECT_EQ(At(160, 100), kParent);
  EXPECT_EQ(At(70, 130), kChild);
  EXPECT_EQ(At(20, 90), kInner);
}

TEST_P(WindowRepaint, AChildShownAgainIsDrawnWithItsOwnChildren) {
  HWND inner = Solid(child, WS_CHILD | WS_VISIBLE, RECT{5, 5, 25, 25}, kInner);
  Pump();
  ShowWindow(child, SW_HIDE);
  Pump();
  EXPECT_EQ(At(30, 30), kParent);
  EXPECT_EQ(At(50, 40), kParent);
  ShowWindow(child, SW_SHOWNA);
  Pump();
  EXPECT_EQ(At(30, 30), kInner);
  EXPECT_EQ(At(50, 40), kChild);
  ASSERT_TRUE(IsWindowVisible(inner));
}

TEST_P(WindowRepaint, ASiblingUncoveredByAHiddenWindowIsDrawnAgain) {
  // The sibling lies under the child, partly covered by it.
  HWND sibling = Solid(top, WS_CHILD | WS_VISIBLE, RECT{60, 30, 140, 90}, kSibling);
  SetWindowPos(sibling, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(child, nullptr, TRUE);
  Pump();
  ASSERT_EQ(At(70, 40), kChild);
  ShowWindow(child, SW_HIDE);
  Pump();
  EXPECT_EQ(At(70, 40), kSibling);
  EXPECT_EQ(At(30, 30), kParent);
}

TEST_P(WindowRepaint, AWindowThatClipsItsSiblingsLeavesTheOnesAboveItDrawn) {
  // A frame around the child, under it, as a tab control lies under its pages.
  HWND under = Solid(top, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, RECT{10, 10, 120, 100}, kSibling);
  Pump();
  InvalidateRect(child, nullptr, TRUE);
  Pump();
  ASSERT_EQ(At(50, 40), kChild);
  InvalidateRect(under, nullptr, TRUE);
  Pump();
  EXPECT_EQ(At(50, 40), kChild);
  EXPECT_EQ(At(15, 15), kSibling);
  EXPECT_EQ(At(100, 90), kSibling);
}

INSTANTIATE_TEST_SUITE_P(ClipStyles, WindowRepaint, ::testing::Values(DWORD(0), DWORD(WS_CLIPCHILDREN)),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                           return info.param & WS_CLIPCHILDREN ? std::string("ClipChildren") : std::string("Plain");
                         });

}  // namespace
