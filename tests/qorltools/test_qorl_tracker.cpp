// The rectangle tracker: handles, sizes, aspect fitting, the keys, and
// tracks driven by scripted mouse and keyboard input on a real window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/qorl_tracker.h"
#include "tests/qorltools/drag_input_support.h"

namespace {

struct Event {
  int event;
  CRect rect;
};

void Record(int event, const CRect& rect, void* user) { static_cast<std::vector<Event>*>(user)->push_back({event, rect}); }

class TrackerTest : public testing::Test {
 protected:
  void SetUp() override {
    hwnd = wintest::MakeTopLevel(L"tracked", WS_POPUP | WS_VISIBLE, {100, 100, 500, 400});
    wnd = CWnd::FromHandle(hwnd);
    wintest::Pump();
  }
  void TearDown() override {
    if (GetCapture() != nullptr) ReleaseCapture();
    wintest::DestroyAll();
  }
  HWND hwnd = nullptr;
  CWnd* wnd = nullptr;
};

TEST(TrackerHandles, MaskDropsSideHandlesOfNarrowTrackersAndKeepsCornersUnderAConstraint) {
  struct Case {
    CRect rect;
    int constraint;
    unsigned mask;
  } cases[] = {
      {{0, 0, 20, 100}, 0, 0xFF & ~0x50u},   // 20 - 27 < 5: no top and bottom handles
      {{0, 0, 100, 20}, 0, 0xFF & ~0xA0u},   // no left and right handles
      {{0, 0, 100, 100}, 0, 0xFF},
      {{0, 0, 100, 100}, 1, 0x0F},
      {{100, 100, 0, 0}, 0, 0xFF},            // inverted: the absolute size counts
  };
  for (const Case& c : cases) {
    CQorlTracker t(CRect(), TRACKER_HANDLES_INSIDE);
    t.SetRect(c.rect);  // the constructor takes only a non-empty rectangle
    t.SetConstraint(c.constraint, 1.0f);
    EXPECT_EQ(t.GetHandleMask(), c.mask) << c.rect.Width() << "x" << c.rect.Height();
  }
}

TEST(TrackerHandles, HandleSizeShrinksForSmallTrackersUnlessOutside) {
  struct Case {
    CRect rect;
    unsigned style;
    int size;
  } cases[] = {
      {{0, 0, 100, 10}, TRACKER_HANDLES_INSIDE, 5},  // 10 < 18
      {{0, 0, 100, 2}, TRACKER_HANDLES_INSIDE, 2},   // at least 4, halved
      {{0, 0, 100, 100}, TRACKER_HANDLES_INSIDE, 9},
      {{0, 0, 100, 2}, TRACKER_HANDLES_OUTSIDE, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(CQorlTracker(c.rect, c.style).GetHandleSize(), c.size) << c.rect.Height();
}

TEST(TrackerHandles, HandlesSitOnTheRectangleAndHitTestFindsThem) {
  CQorlTracker t(CRect(10, 10, 110, 60), TRACKER_HANDLES_INSIDE);
  CRect r;
  t.GetHandleRect(0, &r);
  EXPECT_EQ(r, CRect(10, 10, 19, 19));
  t.GetHandleRect(2, &r);
  EXPECT_EQ(r, CRect(101, 51, 110, 60));
  t.GetHandleRect(4, &r);  // centred on the top edge
  EXPECT_EQ(r, CRect(55, 10, 64, 19));
  t.GetHandleRect(5, &r);
  EXPECT_EQ(r, CRect(101, 30, 110, 39));
  EXPECT_EQ(t.HitTest(CPoint(12, 12)), 0);
  EXPECT_EQ(t.HitTest(CPoint(105, 55)), 2);
  EXPECT_EQ(t.HitTest(CPoint(58, 12)), 4);
  EXPECT_EQ(t.HitTest(CPoint(50, 35)), TRACKER_HIT_MIDDLE);
  EXPECT_EQ(t.HitTest(CPoint(200, 200)), TRACKER_HIT_NOTHING);
  // Without handles the whole true rectangle moves.
  CQorlTracker plain(CRect(10, 10, 110, 60), TRACKER_SOLID_LINE);
  EXPECT_EQ(plain.HitTest(CPoint(12, 12)), TRACKER_HIT_MIDDLE);
  CRect truth;
  plain.GetTrueRect(&truth);
  EXPECT_EQ(truth, CRect(9, 9, 111, 61));
}

TEST(TrackerHandles, InvertedRectanglesSwapTheirHandles) {
  CQorlTracker t(CRect(), TRACKER_HANDLES_INSIDE);
  t.SetRect(CRect(110, 60, 10, 10));  // both directions inverted
  CRect r;
  t.GetHandleRect(0, &r);  // the member pair (left, top) now sits bottom-right
  EXPECT_EQ(r, CRect(101, 51, 110, 60));
  EXPECT_EQ(t.HitTest(CPoint(105, 55)), 0);
}

TEST(TrackerAdjust, MinimumSizeKeepsTheSideAndRefitsTheAspect) {
  CQorlTracker t(CRect(0, 0, 100, 100));
  t.SetMinSize(CSize(20, 10));
  CRect r(50, 50, 55, 52);
  t.AdjustRect(2, r);
  EXPECT_EQ(r, CRect(50, 50, 70, 60));
  r = CRect(50, 50, 55, 52);
  t.AdjustRect(0, r);  // the top-left edges move
  EXPECT_EQ(r, CRect(35, 42, 55, 52));
  t.SetConstraint(1, 0.5f);
  r = CRect(50, 50, 55, 52);
  t.AdjustRect(2, r);  // width made 20, height follows the ratio
  EXPECT_EQ(r, CRect(50, 50, 70, 60));
  r = CRect(0, 0, 5, 5);
  t.AdjustRect(TRACKER_HIT_MIDDLE, r);  // moving keeps the rectangle as it is
  EXPECT_EQ(r, CRect(0, 0, 5, 5));
}

TEST(TrackerAdjust, ZeroRatioIsStoredAsAHundredth) {
  CQorlTracker t;
  t.SetConstraint(1, 0.0f);
  float ratio = 0;
  EXPECT_EQ(t.GetConstraint(&ratio), 1);
  EXPECT_FLOAT_EQ(ratio, 0.01f);
}

TEST(TrackerKeys, ArrowsMoveOrResizeAndBoundsHoldThem) {
  const CRect bounds(0, 0, 200, 200);
  struct Case {
    CRect start;
    UINT modifier;  // 0 for none
    UINT key;
    CRect want;
  } cases[] = {
      {{10, 10, 50, 50}, 0, VK_RIGHT, {11, 10, 51, 50}},
      {{10, 10, 50, 50}, 0, VK_UP, {10, 9, 50, 49}},
      {{10, 10, 50, 50}, VK_SHIFT, VK_LEFT, {9, 10, 50, 50}},
      {{10, 10, 50, 50}, VK_CONTROL, VK_DOWN, {10, 10, 50, 51}},
      {{160, 10, 200, 50}, 0, VK_RIGHT, {160, 10, 200, 50}},     // a plain move is shifted back inside
      {{0, 10, 40, 50}, VK_SHIFT, VK_LEFT, {0, 10, 40, 50}},     // a resize out of bounds is refused
      {{160, 10, 200, 50}, VK_CONTROL, VK_RIGHT, {160, 10, 200, 50}},
  };
  for (const Case& c : cases) {
    CQorlTracker t(c.start);
    if (c.modifier != 0) wintest::Key(c.modifier, true);
    wintest::Pump();
    EXPECT_TRUE(t.OnKey(c.key, &bounds));
    if (c.modifier != 0) wintest::Key(c.modifier, false);
    wintest::Pump();
    EXPECT_EQ(t.GetRect(), c.want) << c.key << " with " << c.modifier;
  }
  CQorlTracker t(CRect(10, 10, 50, 50));
  EXPECT_FALSE(t.OnKey(VK_RETURN, &bounds));
}

TEST(TrackerKeys, ShiftUnderAConstraintKeepsTheRatio) {
  CQorlTracker t(CRect(10, 10, 50, 30));
  t.SetConstraint(1, 0.5f);
  wintest::Key(VK_SHIFT, true);
  wintest::Pump();
  t.OnKey(VK_RIGHT, nullptr);  // width 39: height nearest(19.5) = 19
  wintest::Key(VK_SHIFT, false);
  wintest::Pump();
  EXPECT_EQ(t.GetRect(), CRect(11, 10, 50, 29));
}

TEST_F(TrackerTest, ConstrainedCornerDragKeepsTheOppositeCornerAndTheRatio) {
  CQorlTracker t(CRect(10, 10, 50, 30), TRACKER_HANDLES_INSIDE);
  t.SetConstraint(1, 0.5f);
  std::vector<Event> events;
  t.SetCallback(&Record, &events);
  // Grabbed one pixel inside the corner, so the corner follows the mouse
  // one pixel further out: the right edge ends at 112.
  wintest::QueueDrag(hwnd, {{60, 40}, {111, 40}});
  EXPECT_TRUE(t.Track(wnd, CPoint(49, 29)));
  EXPECT_EQ(t.GetRect().left, 10);
  EXPECT_EQ(t.GetRect().top, 10);
  EXPECT_EQ(t.GetRect().Width(), 102);
  EXPECT_EQ(t.GetRect().Height(), 51);  // 102 x 0.5
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().event, TRACKER_BEGIN);
  EXPECT_EQ(events.back().event, TRACKER_END);
  EXPECT_FALSE(t.IsTracking());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TrackerTest, RatioHalvesRoundDown) {
  CQorlTracker t(CRect(0, 0, 40, 20), TRACKER_HANDLES_INSIDE);
  t.SetConstraint(1, 0.5f);
  wintest::QueueDrag(hwnd, {{50, 19}, {100, 19}});
  EXPECT_TRUE(t.Track(wnd, CPoint(39, 19)));  // width 101, height nearest(50.5)
  EXPECT_EQ(t.GetRect(), CRect(0, 0, 101, 50));
}

TEST_F(TrackerTest, EscapeAndTheRightButtonCancelAndAClickWithoutMovingChangesNothing) {
  const CRect start(20, 20, 120, 120);
  {
    CQorlTracker t(start, TRACKER_HANDLES_INSIDE);
    wintest::QueueDrag(hwnd, {{150, 150}}, false);
    wintest::Tap(VK_ESCAPE);
    EXPECT_FALSE(t.Track(wnd, CPoint(119, 119)));
    EXPECT_EQ(t.GetRect(), start);
  }
  {
    CQorlTracker t(start, TRACKER_HANDLES_INSIDE);
    wintest::QueueDrag(hwnd, {{150, 150}}, false);
    wintest::QueueButton(hwnd, {150, 150}, MOUSEEVENTF_RIGHTDOWN);
    EXPECT_FALSE(t.Track(wnd, CPoint(119, 119)));
    EXPECT_EQ(t.GetRect(), start);
  }
  {
    CQorlTracker t(start, TRACKER_HANDLES_INSIDE);
    wintest::QueueDrag(hwnd, {{119, 119}});
    EXPECT_FALSE(t.Track(wnd, CPoint(119, 119)));
    EXPECT_EQ(t.GetRect(), start);
  }
  wintest::Pump();
}

TEST_F(TrackerTest, ShiftKeepsTheHorizontalExtentAndCtrlTheVertical) {
  const CRect start(20, 20, 120, 120);
  {
    CQorlTracker t(start, TRACKER_HANDLES_INSIDE);
    wintest::Key(VK_SHIFT, true);
    wintest::QueueDrag(hwnd, {{150, 160}});
    EXPECT_TRUE(t.Track(wnd, CPoint(119, 119)));
    wintest::Key(VK_SHIFT, false);
    wintest::Pump();
    EXPECT_EQ(t.GetRect(), CRect(20, 20, 120, 161));
  }
  {
    CQorlTracker t(start, TRACKER_HANDLES_INSIDE);
    wintest::Key(VK_CONTROL, true);
    wintest::QueueDrag(hwnd, {{150, 160}});
    EXPECT_TRUE(t.Track(wnd, CPoint(119, 119)));
    wintest::Key(VK_CONTROL, false);
    wintest::Pump();
    EXPECT_EQ(t.GetRect(), CRect(20, 20, 151, 120));
  }
}

TEST_F(TrackerTest, MovingKeepsTheSizeAndOutsidePointsAreRefused) {
  CQorlTracker t(CRect(20, 20, 120, 120), TRACKER_HANDLES_INSIDE);
  wintest::QueueDrag(hwnd, {{80, 70}, {90, 75}});
  EXPECT_TRUE(t.Track(wnd, CPoint(70, 70)));
  EXPECT_EQ(t.GetRect(), CRect(40, 25, 140, 125));
  EXPECT_FALSE(t.Track(wnd, CPoint(300, 290)));
}

TEST_F(TrackerTest, AnotherWindowHoldingTheCaptureStopsTheTrack) {
  HWND other = wintest::MakeTopLevel(L"other", WS_POPUP | WS_VISIBLE, {600, 100, 700, 200});
  SetCapture(other);
  CQorlTracker t(CRect(20, 20, 120, 120), TRACKER_HANDLES_INSIDE);
  EXPECT_FALSE(t.Track(wnd, CPoint(70, 70)));
  EXPECT_FALSE(t.IsTracking());
  ReleaseCapture();
}

TEST_F(TrackerTest, RubberBandGrowsFromThePoint) {
  CQorlTracker t;
  wintest::QueueDrag(hwnd, {{60, 50}, {90, 80}});
  EXPECT_TRUE(t.TrackRubberBand(wnd, CPoint(30, 40)));
  EXPECT_EQ(t.GetRect(), CRect(30, 40, 90, 80));
  // Inverted while tracking when allowed.
  CQorlTracker back;
  wintest::QueueDrag(hwnd, {{20, 20}, {10, 15}});
  EXPECT_TRUE(back.TrackRubberBand(wnd, CPoint(30, 40), TRUE));
  EXPECT_EQ(back.GetRect(), CRect(30, 40, 10, 15));
}

TEST_F(TrackerTest, DrawPaintsBlackHandlesWithALightTopLeftEdge) {
  CQorlTracker t(CRect(20, 20, 120, 120), TRACKER_HANDLES_INSIDE | TRACKER_SOLID_LINE);
  HDC hdc = GetDC(hwnd);
  CDC* dc = CDC::FromHandle(hdc);
  dc->FillSolidRect(0, 0, 400, 300, RGB(0, 128, 0));
  t.Draw(dc);
  EXPECT_EQ(dc->GetPixel(19, 60), RGB(0, 0, 0));        // the border line, one pixel outside
  CRect h;
  t.GetHandleRect(0, &h);
  EXPECT_EQ(dc->GetPixel(h.left, h.top), RGB(255, 255, 255));
  EXPECT_EQ(dc->GetPixel(h.right - 1, h.bottom - 1), RGB(128, 128, 128));
  EXPECT_EQ(dc->GetPixel(h.left + 3, h.top + 3), RGB(0, 0, 0));
  EXPECT_EQ(dc->GetPixel(70, 70), RGB(0, 128, 0));      // the inside is left alone
  EXPECT_EQ(dc->GetPixel(200, 200), RGB(0, 128, 0));    // clipped to the tracker
  ReleaseDC(hwnd, hdc);
}

}  // namespace
