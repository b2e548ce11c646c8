/*
 * Carries out the edge arithmetic, rounding and unit conversion behind the integer and float
 * rectangles. Integer edges go through the wrapping CXSize::Add and CXSize::Sub, and integer set
 * operations are handed to the Win32 functions, with the object itself as destination. Float
 * intersection is worked out here edge by edge through FindEdge.
 */
#include "qorltools/runtime/geometry_values.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMillimetresPerInch = 25.4f;

// The product wraps to 32 bits before the division: 100000 * 30000 / 1000 wraps to -1294967296 and
// gives -1294967, not 3000000. Dividing in 64 bits keeps the smallest LONG over -1 defined.
LONG MulDivTruncate(LONG v, int num, int den) {
  if (den == 0) return -1;
  const LONG product = LONG(uint32_t(v) * uint32_t(num));
  return LONG(int64_t(product) / den);
}

// One axis of CFRect::IntersectRect: the edge of the first pair that lies on
// the other pair's span.
bool FindEdge(float aEdge, float bEdge, float aLow, float aHigh, float bLow, float bHigh, float& out) {
  // Both ends count, so rectangles that only touch still yield an edge, and the overlap has zero
  // width or height.
  if (bLow <= aEdge && aEdge <= bHigh) {
    out = aEdge;
    return true;
  }
  if (aLow <= bEdge && bEdge <= aHigh) {
    out = bEdge;
    return true;
  }
  return false;
}

}  // namespace

bool CXRect::OffsetRect(int dx, int dy) {
  left = CXSize::Add(left, dx), right = CXSize::Add(right, dx);
  top = CXSize::Add(top, dy), bottom = CXSize::Add(bottom, dy);
  return true;
}

bool CXRect::InflateRect(int dx, int dy) {
  left = CXSize::Sub(left, dx), right = CXSize::Add(right, dx);
  top = CXSize::Sub(top, dy), bottom = CXSize::Add(bottom, dy);
  return true;
}

bool CXRect::InflateRect(int l, int t, int r, int b) {
  left = CXSize::Sub(left, l), top = CXSize::Sub(top, t);
  right = CXSize::Add(right, r), bottom = CXSize::Add(bottom, b);
  return true;
}

bool CXRect::DeflateRect(int l, int t, int r, int b) {
  return InflateRect(CXSize::Sub(0, l), CXSize::Sub(0, t), CXSize::Sub(0, r), CXSize::Sub(0, b));
}

// The :: is needed because the member of the same name hides the Win32 function.
bool CXRect::IntersectRect(const RECT& a, const RECT& b) { return ::IntersectRect(this, &a, &b) != FALSE; }

bool CXRect::UnionRect(const RECT& a, const RECT& b) { return ::UnionRect(this, &a, &b) != FALSE; }

bool CXRect::SubtractRect(const RECT& a, const RECT& b) { return ::SubtractRect(this, &a, &b) != FALSE; }

void CXRect::NormalizeRect() {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

CXRect CXRect::MulDiv(int num, int den) const {
  return CXRect(MulDivTruncate(left, num, den), MulDivTruncate(top, num, den), MulDivTruncate(right, num, den),
                MulDivTruncate(bottom, num, den));
}

CFRect::operator CXRect() const {
  // The half takes the sign of v before truncation: 2.5 gives 3 and -2.5 gives -3.
  auto round = [](float v) { return int(v > 0.0f ? v + 0.5f : v - 0.5f); };
  return CXRect(round(left), round(top), round(right), round(bottom));
}

void CFRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

bool CFRect::IntersectRect(const CFRect& a, const CFRect& b) {
  // For spans 0..10 and 5..20, left is 5 because 0 lies outside 5..20, and right is 10. On false,
  // edges already found stay written and the rest keep their old values, so use the result only on
  // true.
  return FindEdge(a.left, b.left, a.left, a.right, b.left, b.right, left) &&
         FindEdge(a.right, b.right, a.left, a.right, b.left, b.right, right) &&
         FindEdge(a.top, b.top, a.top, a.bottom, b.top, b.bottom, top) &&
         FindEdge(a.bottom, b.bottom, a.top, a.bottom, b.top, b.bottom, bottom);
}

void CFRect::UnionRect(const CFRect& a, const CFRect& b) {
  left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  right = std::max(a.right, b.right), bottom = std::max(a.bottom, b.bottom);
}

int NearestInt(float x) {
  // 2.5 gives 2 and -2.5 gives -3. A whole x has lo equal to hi and returns itself.
  const float lo = std::floor(x), hi = std::ceil(x);
  return int(x - lo <= hi - x ? lo : hi);
}

float InchToMM(const float& v) { return v * kMillimetresPerInch; }
float MMToInch(const float& v) { return v / kMillimetresPerInch; }
CFSize InchToMM(const CFSize& s) { return s * kMillimetresPerInch; }
CFSize MMToInch(const CFSize& s) { return s / kMillimetresPerInch; }
CFRect InchToMM(const CFRect& r) { return r * kMillimetresPerInch; }
CFRect MMToInch(const CFRect& r) { return r / kMillimetresPerInch; }
