#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "qorltools/runtime/geometry_values.h"

namespace {

void ExpectRect(const RECT& r, int l, int t, int rr, int b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(GeometryValuesTest, LayoutMatchesWindowsStructures) {
  static_assert(sizeof(CXPoint) == 8 && sizeof(CXSize) == 8 && sizeof(CXRect) == 16);
  static_assert(sizeof(CFRect) == 16);
  // CFRect keeps both horizontal edges first.
  static_assert(offsetof(CFRect, right) == 4 && offsetof(CFRect, top) == 8);
  CXRect r(1, 2, 3, 4);
  RECT* p = r;
  EXPECT_EQ(p->bottom, 4);
  EXPECT_TRUE(CXRect().IsRectNull());
}

TEST(GeometryValuesTest, PointAndSizeArithmetic) {
  const CXPoint p(3, 4);
  const CXSize s(1, 2);
  EXPECT_EQ(p + s, CXPoint(4, 6));
  EXPECT_EQ(p - CXPoint(1, 1), CXPoint(2, 3));
  EXPECT_EQ(-p, CXPoint(-3, -4));
  EXPECT_EQ(s + p, CXPoint(4, 6));
  EXPECT_EQ(s - p, CXPoint(2, 2));  // point - size
  EXPECT_EQ(CXSize(5, 5) - s, CXSize(4, 3));
  ExpectRect(p + CXRect(0, 0, 10, 10), 3, 4, 13, 14);
  ExpectRect(s - CXRect(0, 0, 10, 10), -1, -2, 9, 8);
  // 32-bit wrap, not undefined overflow.
  EXPECT_EQ((CXPoint(INT32_MAX, 0) + CXSize(1, 0)).x, INT32_MIN);
  // A packed point's halves are sign-extended.
  EXPECT_EQ(CXPoint(POINTS{-2, 7}), CXPoint(-2, 7));
}

TEST(GeometryValuesTest, RectOperators) {
  const CXRect r(0, 0, 10, 10);
  // rect + RECT inflates by the argument's width and height on both sides.
  ExpectRect(r + CXRect(0, 0, 2, 3), -2, -3, 12, 13);
  ExpectRect(r - CXRect(0, 0, 2, 3), 2, 3, 8, 7);
  ExpectRect(r + CXPoint(1, 2), 1, 2, 11, 12);
  ExpectRect(r - CXSize(1, 2), -1, -2, 9, 8);
  ExpectRect(r & CXRect(20, 20, 30, 30), 0, 0, 0, 0);
  ExpectRect(r & CXRect(5, 5, 20, 20), 5, 5, 10, 10);
  ExpectRect(CXRect() | CXRect(1, 1, 2, 2), 1, 1, 2, 2);
  ExpectRect(r | CXRect(5, 5, 20, 30), 0, 0, 20, 30);
  CXRect u;
  EXPECT_FALSE(u.UnionRect(CXRect(), CXRect(3, 3, 3, 9)));
  ExpectRect(u, 0, 0, 0, 0);
}

TEST(GeometryValuesTest, FourMarginInflateMovesEachSide) {
  CXRect r(0, 0, 10, 10);
  r.InflateRect(1, 1, 4, 5);
  ExpectRect(r, -1, -1, 14, 15);
  r.DeflateRect(1, 1, 4, 5);
  ExpectRect(r, 0, 0, 10, 10);
  r.InflateRect(2, 3);
  ExpectRect(r, -2, -3, 12, 13);
  r.DeflateRect(CXSize(2, 3));
  ExpectRect(r, 0, 0, 10, 10);
}

TEST(GeometryValuesTest, RectQueries) {
  const CXRect r(0, 0, 10, 10);
  EXPECT_FALSE(r.PtInRect(CXPoint(10, 5)));
  EXPECT_TRUE(r.PtInRect(CXPoint(0, 0)));
  EXPECT_EQ(CXRect(-3, -3, 0, 0).CenterPoint(), CXPoint(-1, -1));
  ExpectRect(r.MulDiv(2, 3), 0, 0, 6, 6);
  ExpectRect(CXRect(-7, 7, 0, 0).MulDiv(1, 2), -3, 3, 0, 0);
  ExpectRect(r.MulDiv(1, 0), -1, -1, -1, -1);
  EXPECT_TRUE(CXRect(5, 0, 5, 10).IsRectEmpty());
  EXPECT_EQ(CXRect(CXPoint(1, 2), CXSize(3, 4)).BottomRight(), CXPoint(4, 6));
  CXRect m(2, 3, 5, 9);
  m.MoveToXY(10, 20);
  ExpectRect(m, 10, 20, 13, 26);
  CXRect n(5, 9, 2, 3);
  n.NormalizeRect();
  ExpectRect(n, 2, 3, 5, 9);
}

TEST(GeometryValuesTest, SubtractRectCutsOnlyFullBands) {
  struct Case {
    CXRect b;
    CXRect expected;
    bool result;
  } cases[] = {
      {CXRect(0, 0, 4, 10), CXRect(4, 0, 10, 10), true},     // left band
      {CXRect(6, -5, 20, 20), CXRect(0, 0, 6, 10), true},    // right band
      {CXRect(-1, 0, 11, 3), CXRect(0, 3, 10, 10), true},    // top band
      {CXRect(0, 8, 10, 10), CXRect(0, 0, 10, 8), true},     // bottom band
      {CXRect(2, 2, 4, 4), CXRect(0, 0, 10, 10), true},      // a hole: unchanged
      {CXRect(20, 20, 30, 30), CXRect(0, 0, 10, 10), true},  // no overlap
      {CXRect(-1, -1, 11, 11), CXRect(0, 0, 0, 0), false},   // covered whole
  };
  for (const Case& c : cases) {
    CXRect out;
    EXPECT_EQ(out.SubtractRect(CXRect(0, 0, 10, 10), c.b), c.result);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(GeometryValuesTest, FloatConversionsRound) {
  const CXRect r = CFRect(1.5f, 2.5f, -1.5f, -2.5f);
  ExpectRect(r, 2, 3, -2, -3);
  EXPECT_EQ(CXPoint(CFPoint(-0.7f, 0.4f)), CXPoint(0, 0));
  EXPECT_EQ(CXSize(CFSize(1.5f, 2.4f)), CXSize(2, 2));
  EXPECT_EQ(NearestInt(-0.5f), -1);
  EXPECT_EQ(NearestInt(0.5f), 0);
  EXPECT_EQ(NearestInt(2.5f), 2);
  EXPECT_EQ(NearestInt(-2.5f), -3);
  EXPECT_EQ(NearestInt(2.6f), 3);
  EXPECT_EQ(NearestInt(-2.4f), -2);
}

TEST(GeometryValuesTest, FloatSizeAndRectArithmetic) {
  const CFSize d = CFSize(4, 6) - CFSize(1, 2);
  EXPECT_EQ(d.cx, 3.0f);
  EXPECT_EQ(d.cy, 4.0f);
  CFSize s(4, 6);
  s *= 2;
  EXPECT_EQ(s.cx, 8.0f);
  EXPECT_EQ(s.cy, 12.0f);
  CFSize h(4, 6);
  h /= 2;
  EXPECT_EQ(h.cx, 2.0f);
  EXPECT_EQ(h.cy, 3.0f);

  const CFRect scaled = CFRect(1, 2, 3, 4) * CFSize(10, 100);
  EXPECT_EQ(scaled, CFRect(10, 200, 30, 400));
  EXPECT_EQ(InchToMM(CFRect(0, 1, 2, 0)), CFRect(0, 25.4f, 50.8f, 0));
  EXPECT_FLOAT_EQ(MMToInch(InchToMM(3.0f)), 3.0f);
  EXPECT_FALSE(CFRect(0, 0, NAN, 1) == CFRect(0, 0, NAN, 1));
}

TEST(GeometryValuesTest, FloatRectIsEmptyWithoutWidthOrHeight) {
  EXPECT_FALSE(CFRect(0, 0, 2, 2).IsEmpty());
  EXPECT_TRUE(CFRect(0, 0, 0, 2).IsEmpty());
  EXPECT_TRUE(CFRect(0, 0, 2, -1).IsEmpty());
  EXPECT_TRUE(CFRect().IsEmpty());
}

TEST(GeometryValuesTest, FloatIntersectAndUnion) {
  CFRect r;
  EXPECT_TRUE(r.IntersectRect(CFRect(0, 0, 10, 10), CFRect(5, -5, 20, 5)));
  EXPECT_EQ(r, CFRect(5, 0, 10, 5));
  // Touching rectangles give a zero-width result and true.
  EXPECT_TRUE(r.IntersectRect(CFRect(0, 0, 10, 10), CFRect(10, 0, 20, 10)));
  EXPECT_EQ(r.Width(), 0.0f);
  // Disjoint vertically: left and right are found, then top fails.
  CFRect partial(9, 9, 9, 9);
  EXPECT_FALSE(partial.IntersectRect(CFRect(0, 0, 10, 10), CFRect(2, 20, 8, 30)));
  EXPECT_EQ(partial.left, 2.0f);
  EXPECT_EQ(partial.right, 8.0f);
  EXPECT_EQ(partial.top, 9.0f);
  // The float union takes empty rectangles into account.
  r.UnionRect(CFRect(), CFRect(1, 1, 2, 2));
  EXPECT_EQ(r, CFRect(0, 0, 2, 2));
}

}  // namespace
