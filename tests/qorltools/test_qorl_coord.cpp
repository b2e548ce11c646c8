// The view coordinate mapper and its view tracker on a real window: zoom
// steps, snapping, fitting, conversions at the size and zoom extremes, the
// background around a small document, and trackers in document pixels.
#include <gtest/gtest.h>

#include <vector>

#include "qorltools/framework/qorl_coord.h"
#include "tests/qorltools/drag_input_support.h"

namespace {

class CoordTest : public testing::Test {
 protected:
  void SetUp() override {
    hwnd = wintest::MakeTopLevel(L"view", WS_POPUP | WS_VISIBLE, {100, 100, 500, 400});  // 400 x 300
    wnd = CWnd::FromHandle(hwnd);
    wintest::Pump();
  }
  void TearDown() override { wintest::DestroyAll(); }
  bool Invalidated() {
    RECT r;
    return GetUpdateRect(hwnd, &r, FALSE) != 0;
  }
  HWND hwnd = nullptr;
  CWnd* wnd = nullptr;
};

TEST_F(CoordTest, ZoomStepsInAndOutStopAtTheLimits) {
  CQorlCoord c(wnd, CSize(100, 100));
  std::vector<float> in, out;
  for (int i = 0; i < 10; ++i) {
    c.Zoom(TRUE);
    in.push_back(c.GetZoom());
  }
  EXPECT_EQ(in, (std::vector<float>{2, 3, 4, 5, 6, 8, 16, 24, 32, 32}));
  CQorlCoord d(wnd, CSize(100, 100));
  for (int i = 0; i < 10; ++i) {
    d.Zoom(FALSE);
    out.push_back(d.GetZoom());
  }
  EXPECT_EQ(out, (std::vector<float>{2.0f / 3, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 8, 1.0f / 16,
                                     1.0f / 32, 1.0f / 32}));
}

TEST_F(CoordTest, SetZoomSnapsClampsAndIgnoresTheCurrentZoom) {
  struct Case {
    float asked;
    BOOL snap;
    float want;
  } cases[] = {
      {0.75f, TRUE, 2.0f / 3}, {1.5f, TRUE, 2.0f}, {100.0f, TRUE, 32.0f}, {0.001f, TRUE, 1.0f / 32},
      {1.5f, FALSE, 1.5f},     {7.0f, TRUE, 8.0f}, {6.9f, TRUE, 6.0f},
  };
  for (const Case& k : cases) {
    CQorlCoord c(wnd, CSize(100, 100));
    EXPECT_TRUE(c.SetZoom(k.asked, k.snap));
    EXPECT_FLOAT_EQ(c.GetZoom(), k.want) << k.asked;
  }
  CQorlCoord c(wnd, CSize(100, 100));
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(c.SetZoom(1.0f, TRUE));
  EXPECT_FALSE(Invalidated());
  EXPECT_TRUE(c.SetZoom(2.0f, TRUE));
  EXPECT_TRUE(Invalidated());
}

TEST_F(CoordTest, SmallDocumentIsCentredAndPointsBesideItAreClamped) {
  CQorlCoord c(wnd, CSize(100, 100));
  CRect vis;
  EXPECT_FALSE(c.GetVisClient(vis, FALSE));
  EXPECT_EQ(vis, CRect(150, 100, 250, 200));
  EXPECT_TRUE(c.IsDocFitInView());
  CPoint p(149, 150);
  EXPECT_FALSE(c.ClientToDoc(p));
  EXPECT_EQ(p, CPoint(0, 50));
  p = CPoint(160, 110);
  EXPECT_TRUE(c.ClientToDoc(p));
  EXPECT_EQ(p, CPoint(10, 10));
  CRect doc;
  c.GetVisDoc(doc);
  EXPECT_EQ(doc, CRect(0, 0, 100, 100));
  p = CPoint(10, 10);
  EXPECT_TRUE(c.DocToPageForPolygon(p));
  EXPECT_EQ(p, CPoint(160, 110));
}

TEST_F(CoordTest, HalfPixelLeftOfTheDocumentIsOutsideAtLargeZooms) {
  CQorlCoord c(wnd, CSize(10, 10));
  c.SetZoom(4.0f, TRUE);  // 40 x 40, placed at (180, 130)
  CPoint p(179, 135);
  EXPECT_FALSE(c.ClientToDoc(p));
  EXPECT_EQ(p.x, 0);
  p = CPoint(180, 135);
  EXPECT_TRUE(c.ClientToDoc(p));
}

TEST_F(CoordTest, AutoFitKeepsSmallImagesAtOneAndLeavesAMarginOnLargeOnes) {
  CQorlCoord small(wnd, CSize(100, 100));
  small.AutoFit(TRUE, FALSE);
  EXPECT_FLOAT_EQ(small.GetZoom(), 1.0f);
  small.SetZoom(2.0f, TRUE);
  small.AutoFit(TRUE, FALSE);
  EXPECT_FLOAT_EQ(small.GetZoom(), 1.0f);
  small.AutoFit(FALSE, TRUE);  // enlarging: 300 / 100
  EXPECT_FLOAT_EQ(small.GetZoom(), 3.0f);

  CQorlCoord large(wnd, CSize(1000, 800));
  large.AutoFit(FALSE, FALSE);
  EXPECT_FLOAT_EQ(large.GetZoom(), 0.375f);
  large.AutoFit(TRUE, FALSE);
  EXPECT_FLOAT_EQ(large.GetZoom(), 0.375f * 0.98f);
}

TEST_F(CoordTest, EmptyDocumentsAndRectanglesAreIgnored) {
  CQorlCoord empty(wnd, CSize(0, 0));
  empty.AutoFit(TRUE, TRUE);
  EXPECT_FLOAT_EQ(empty.GetZoom(), 1.0f);
  CQorlCoord c(wnd, CSize(1000, 1000));
  c.SetVisDoc(CRect(10, 10, 10, 10));
  EXPECT_FLOAT_EQ(c.GetZoom(), 1.0f);
  c.SetVisDoc(CRect(0, 0, 200, 100));  // wider than tall: 400 / 200
  EXPECT_FLOAT_EQ(c.GetZoom(), 2.0f);
}

TEST_F(CoordTest, ScrollStaysInsideTheZoomedDocument) {
  CQorlCoord c(wnd, CSize(1000, 1000));
  EXPECT_TRUE(c.Scroll(CSize(100, 50)));
  EXPECT_EQ(c.GetScrollPos(), CSize(100, 50));
  EXPECT_TRUE(c.Scroll(CSize(5000, 5000)));
  EXPECT_EQ(c.GetScrollPos(), CSize(600, 700));
  EXPECT_FALSE(c.Scroll(CSize(10, 10)));
  EXPECT_TRUE(c.Scroll(CSize(-5000, -5000)));
  EXPECT_EQ(c.GetScrollPos(), CSize(0, 0));
  CQorlCoord fits(wnd, CSize(100, 100));
  EXPECT_FALSE(fits.Scroll(CSize(10, 10)));
}

TEST_F(CoordTest, ZoomAndCentreKeepsTheDocumentPointInTheMiddle) {
  CQorlCoord c(wnd, CSize(1000, 1000));
  EXPECT_TRUE(c.SetZoomAndCenter(2.0f, CPoint(500, 400), TRUE, FALSE));
  EXPECT_EQ(c.GetScrollPos(), CSize(800, 650));  // 500 x 2 - 200, 400 x 2 - 150
  CPoint p(200, 150);
  EXPECT_TRUE(c.ClientToDoc(p));
  EXPECT_EQ(p, CPoint(500, 400));
}

TEST_F(CoordTest, ArithmeticHoldsAtTheSizeAndZoomExtremes) {
  struct Case {
    int side;
    float zoom;
    int zoomed;
  } cases[] = {
      {65536, 32.0f, 2097152}, {65536, 1.0f / 32, 2048}, {1, 32.0f, 32}, {1, 1.0f / 32, 0}, {65536, 1.0f, 65536},
  };
  for (const Case& k : cases) {
    CQorlCoord c(wnd, CSize(k.side, k.side));
    c.SetZoom(k.zoom, FALSE);
    EXPECT_EQ(c.GetZoomedSize(), CSize(k.zoomed, k.zoomed)) << k.side << " at " << k.zoom;
    c.Scroll(CSize(1 << 30, 1 << 30));
    const CSize scroll = c.GetScrollPos();
    EXPECT_EQ(scroll.cx, std::max(0, k.zoomed - 400));
    EXPECT_EQ(scroll.cy, std::max(0, k.zoomed - 300));
    CRect visible;
    c.GetVisClient(visible, FALSE);
    CPoint last(visible.right - 1, visible.bottom - 1);
    c.ClientToDoc(last);
    EXPECT_GE(last.x, 0);
    EXPECT_LE(last.x, k.side - 1);
    // The last client pixel shows the last document pixel (or, zoomed out,
    // the first of the pixels it covers).
    if (k.zoomed > 400) {
      EXPECT_EQ(last.x, k.side - (k.zoom < 1 ? int(1 / k.zoom) : 1)) << k.side << " at " << k.zoom;
    }
    CPoint corner(k.side - 1, k.side - 1);
    c.DocToPageForPolygon(corner);
    CRect vis;
    c.GetVisDoc(vis);
    EXPECT_EQ(vis.right, k.side) << k.side << " at " << k.zoom;
    EXPECT_EQ(vis.bottom, k.side);
  }
}

TEST_F(CoordTest, EraseBackgroundPaintsTheBorderAndFramesTheDocument) {
  CQorlCoord c(wnd, CSize(100, 100));  // at (150, 100)..(250, 200)
  HDC hdc = GetDC(hwnd);
  CDC* dc = CDC::FromHandle(hdc);
  dc->FillSolidRect(0, 0, 400, 300, RGB(0, 0, 255));
  c.EraseBackground(dc, RGB(255, 0, 0), COORD_ERASE_FRAME);
  EXPECT_EQ(dc->GetPixel(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(dc->GetPixel(200, 150), RGB(0, 0, 255));    // the document is not painted
  EXPECT_EQ(dc->GetPixel(149, 150), RGB(255, 255, 255));  // frame, left
  EXPECT_EQ(dc->GetPixel(250, 150), RGB(128, 128, 128));  // frame, right
  SelectClipRgn(hdc, nullptr);
  c.EraseBackground(dc, RGB(0, 0, 0), COORD_ERASE_CHECKERBOARD);
  EXPECT_EQ(dc->GetPixel(0, 0), RGB(192, 192, 192));
  EXPECT_EQ(dc->GetPixel(16, 0), RGB(128, 128, 128));
  EXPECT_EQ(dc->GetPixel(16, 16), RGB(192, 192, 192));
  EXPECT_EQ(dc->GetPixel(0, 16), RGB(128, 128, 128));
  ReleaseDC(hwnd, hdc);
  // A document that fills the window leaves nothing to erase.
  CQorlCoord full(wnd, CSize(1000, 1000));
  hdc = GetDC(hwnd);
  dc = CDC::FromHandle(hdc);
  dc->FillSolidRect(0, 0, 400, 300, RGB(0, 0, 255));
  full.EraseBackground(dc, RGB(255, 0, 0), 0);
  EXPECT_EQ(dc->GetPixel(10, 10), RGB(0, 0, 255));
  ReleaseDC(hwnd, hdc);
}

TEST_F(CoordTest, ViewTrackerKeepsItsRectangleInDocumentPixels) {
  CQorlCoord c(wnd, CSize(100, 100));
  c.SetZoom(2.0f, TRUE);  // 200 x 200 at (100, 50)
  CViewTracker* t = c.InitTracker(CRect(120, 70, 160, 110), 0, RGB(0, 0, 0), 128, TRACKER_HANDLES_INSIDE, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetDocRect(), CRect(10, 10, 30, 30));
  EXPECT_FALSE(t->SetDocRect(CRect(90, 90, 110, 100)));
  EXPECT_EQ(t->GetDocRect(), CRect(10, 10, 30, 30));
  EXPECT_TRUE(t->SetDocRect(CRect(40, 40, 60, 50)));
  EXPECT_EQ(t->GetDocRect(), CRect(40, 40, 60, 50));
  EXPECT_EQ(t->GetRect(), CRect(180, 130, 220, 150));
  EXPECT_TRUE(t->OnKey(VK_RIGHT, nullptr));  // one document pixel
  EXPECT_EQ(t->GetDocRect(), CRect(41, 40, 61, 50));
  c.ReleaseTracker(t);
}

TEST_F(CoordTest, MovingAViewTrackerAgainstTheEdgeStopsThereWithoutShrinking) {
  CQorlCoord c(wnd, CSize(100, 100));
  c.SetZoom(2.0f, TRUE);
  CViewTracker* t = c.InitTracker(CRect(120, 70, 160, 110), 0, RGB(0, 0, 0), 128, TRACKER_HANDLES_INSIDE, 0);
  ASSERT_NE(t, nullptr);
  wintest::QueueDrag(hwnd, {{200, 100}, {390, 100}});  // far past the right edge of the document at 300
  EXPECT_TRUE(t->Track(CPoint(140, 90)));
  EXPECT_EQ(t->GetDocRect().right, 100);
  EXPECT_EQ(t->GetDocRect().Width(), 20);
  EXPECT_EQ(t->GetDocRect().Height(), 20);
  c.ReleaseTracker(t);
}

TEST_F(CoordTest, RubberBandGivesTheDocumentRectangle) {
  CQorlCoord c(wnd, CSize(100, 100));
  c.SetZoom(2.0f, TRUE);
  wintest::QueueDrag(hwnd, {{150, 100}, {180, 120}});
  CRect out;
  EXPECT_TRUE(c.DoRubberBandTracker(out, CPoint(120, 70), 0, 1.0f));
  EXPECT_EQ(out, CRect(10, 10, 40, 35));
  wintest::QueueDrag(hwnd, {{120, 70}});
  EXPECT_FALSE(c.DoRubberBandTracker(out, CPoint(120, 70), 0, 1.0f));
}

TEST_F(CoordTest, ViewTrackerShadesAroundItself) {
  CQorlCoord c(wnd, CSize(100, 100));
  CViewTracker* t = c.InitTracker(CRect(170, 120, 210, 160), 0, RGB(0, 0, 0), 255, 0, 0);
  HDC hdc = GetDC(hwnd);
  CDC* dc = CDC::FromHandle(hdc);
  dc->FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
  t->Draw(dc);
  EXPECT_EQ(dc->GetPixel(160, 110), RGB(0, 0, 0));        // the document outside the tracker
  EXPECT_EQ(dc->GetPixel(190, 140), RGB(255, 255, 255));  // the tracker's inside
  EXPECT_EQ(dc->GetPixel(10, 10), RGB(255, 255, 255));    // outside the document
  ReleaseDC(hwnd, hdc);
  c.ReleaseTracker(t);
}

}  // namespace
