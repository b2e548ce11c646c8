// Integer points, sizes and rectangles in the layout of the Windows POINT,
// SIZE and RECT structures, their single-precision forms for page layout,
// and the rounding and inch/millimetre helpers that go with them.
#pragma once

#include <cstdint>

#include "platform/win32/geometry.h"

// CXSize names the other two classes as return types before they are defined. A declaration allows
// that; the bodies have to wait until all three are complete.
class CXPoint;
class CXSize;
class CXRect;

// Adds no data and no virtual functions to SIZE, so an object can stand wherever a SIZE is
// expected. The wrapping Add and Sub used by all three integer classes live here.
class CXSize : public SIZE {
 public:
  CXSize() : SIZE{0, 0} {}
  CXSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  CXSize(const POINT& p) : SIZE{p.x, p.y} {}
  CXSize(const SIZE& s) : SIZE{s.cx, s.cy} {}

  bool operator==(const SIZE& s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(const SIZE& s) const { return !(*this == s); }
  // Points at the object itself, so it is valid only as long as the object is. It is never null:
  // testing a size as a condition is true even for 0 by 0.
  operator SIZE*() { return this; }
  operator const SIZE*() const { return this; }

  void SetSize(int cx_, int cy_) { cx = cx_, cy = cy_; }
  void operator+=(const SIZE& s) { cx = Add(cx, s.cx), cy = Add(cy, s.cy); }
  void operator-=(const SIZE& s) { cx = Sub(cx, s.cx), cy = Sub(cy, s.cy); }

  CXSize operator+(const SIZE& s) const { return CXSize(Add(cx, s.cx), Add(cy, s.cy)); }
  CXSize operator-(const SIZE& s) const { return CXSize(Sub(cx, s.cx), Sub(cy, s.cy)); }
  // The smallest LONG has no positive counterpart and negates to itself.
  CXSize operator-() const { return CXSize(Sub(0, cx), Sub(0, cy)); }
  CXPoint operator+(const POINT& p) const;
  CXPoint operator-(const POINT& p) const;
  CXRect operator+(const RECT& r) const;
  CXRect operator-(const RECT& r) const;

  // 32-bit arithmetic that wraps on overflow, as the Windows structures do.
  static LONG Add(LONG a, LONG b) { return LONG(uint32_t(a) + uint32_t(b)); }
  // The detour through uint32_t makes the wrap well defined, where signed overflow would be
  // undefined behaviour. Sub(-2147483648, 1) gives 2147483647.
  static LONG Sub(LONG a, LONG b) { return LONG(uint32_t(a) - uint32_t(b)); }
};

// A POINT with wrapping arithmetic, again without data of its own. Points and sizes are both
// accepted as offsets, x pairing with cx and y with cy.
class CXPoint : public POINT {
 public:
  CXPoint() : POINT{0, 0} {}
  CXPoint(int x_, int y_) : POINT{x_, y_} {}
  CXPoint(const POINT& p) : POINT{p.x, p.y} {}
  CXPoint(const SIZE& s) : POINT{s.cx, s.cy} {}
  // POINTS holds 16-bit signed coordinates; widening keeps the sign, so -5 stays -5.
  CXPoint(const POINTS& p) : POINT{p.x, p.y} {}

  bool operator==(const POINT& p) const { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const { return !(*this == p); }
  operator POINT*() { return this; }
  operator const POINT*() const { return this; }

  void SetPoint(int x_, int y_) { x = x_, y = y_; }
  // The other Offset forms and both += operators end here, so a change to this arithmetic reaches
  // them all. The -= operators subtract on their own.
  void Offset(int dx, int dy) { x = CXSize::Add(x, dx), y = CXSize::Add(y, dy); }
  void Offset(const POINT& p) { Offset(p.x, p.y); }
  void Offset(const SIZE& s) { Offset(s.cx, s.cy); }
  void operator+=(const POINT& p) { Offset(p); }
  void operator+=(const SIZE& s) { Offset(s); }
  void operator-=(const POINT& p) { x = CXSize::Sub(x, p.x), y = CXSize::Sub(y, p.y); }
  void operator-=(const SIZE& s) { x = CXSize::Sub(x, s.cx), y = CXSize::Sub(y, s.cy); }

  CXPoint operator+(const POINT& p) const { CXPoint r(*this); r += p; return r; }
  CXPoint operator+(const SIZE& s) const { CXPoint r(*this); r += s; return r; }
  CXPoint operator-(const POINT& p) const { CXPoint r(*this); r -= p; return r; }
  CXPoint operator-(const SIZE& s) const { CXPoint r(*this); r -= s; return r; }
  CXPoint operator-() const { return CXPoint(CXSize::Sub(0, x), CXSize::Sub(0, y)); }
  CXRect operator+(const RECT& r) const;
  CXRect operator-(const RECT& r) const;
};

// A RECT whose right and bottom edges lie just outside the area. Nothing forces left <= right or
// top <= bottom: constructors and setters store what they get, and NormalizeRect puts the edges in
// order on request.
class CXRect : public RECT {
 public:
  CXRect() : RECT{0, 0, 0, 0} {}
  CXRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CXRect(const RECT& r) : RECT(r) {}
  // The corners are stored as given, not sorted. The type of the second argument decides its
  // meaning: a POINT is the far corner, a SIZE is an extent.
  CXRect(const POINT& topLeft, const POINT& bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}
  // Top left (10, 20) with size (30, 40) gives right 40 and bottom 60.
  CXRect(const POINT& topLeft, const SIZE& size)
      : RECT{topLeft.x, topLeft.y, CXSize::Add(topLeft.x, size.cx), CXSize::Add(topLeft.y, size.cy)} {}

  operator RECT*() { return this; }
  operator const RECT*() const { return this; }

  // Compares edges, not areas, so two empty rectangles at different places are unequal.
  bool EqualRect(const RECT& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool operator==(const RECT& r) const { return EqualRect(r); }
  bool operator!=(const RECT& r) const { return !EqualRect(r); }

  // Negative when the edges are reversed, and also when the true distance exceeds the 32-bit
  // range, since the subtraction wraps.
  int Width() const { return CXSize::Sub(right, left); }
  int Height() const { return CXSize::Sub(bottom, top); }
  CXSize Size() const { return CXSize(Width(), Height()); }
  CXPoint TopLeft() const { return CXPoint(left, top); }
  CXPoint BottomRight() const { return CXPoint(right, bottom); }
  // Halving truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2. The sum wraps
  // before it is halved, so the result is the middle only while left + right and top + bottom fit
  // in 32 bits.
  CXPoint CenterPoint() const {
    return CXPoint(CXSize::Add(left, right) / 2, CXSize::Add(top, bottom) / 2);
  }

  // Reversed edges count as empty too. A rectangle of four 5s is empty but not null, while a null
  // one is also empty.
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left and top are inside, right and bottom outside: (0, 0, 10, 10) holds (9, 9) but not (10,
  // 10). Rectangles that share an edge therefore never both claim a point, and an empty one holds
  // none.
  bool PtInRect(const POINT& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }

  // The result is true whatever the values; it does not tell whether the rectangle is ordered or
  // empty.
  bool SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; return true; }
  bool SetRect(const POINT& topLeft, const POINT& bottomRight) {
    return SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  }
  bool SetRectEmpty() { return SetRect(0, 0, 0, 0); }
  bool CopyRect(const RECT& r) { *static_cast<RECT*>(this) = r; return true; }

  bool OffsetRect(int dx, int dy);
  bool OffsetRect(const POINT& p) { return OffsetRect(p.x, p.y); }
  bool OffsetRect(const SIZE& s) { return OffsetRect(s.cx, s.cy); }
  // Both sides of each axis move outwards by the amount (negative shrinks).
  bool InflateRect(int dx, int dy);
  bool InflateRect(const SIZE& s) { return InflateRect(s.cx, s.cy); }
  // The argument's width and height, on both sides.
  bool InflateRect(const RECT& r) { return InflateRect(Width(r), Height(r)); }
  // Each side moves outwards by its own margin.
  bool InflateRect(int l, int t, int r, int b);
  // Negates the amounts and inflates. Nothing stops at zero size: deflating a width of 10 by 6 on
  // both sides leaves right 2 less than left.
  bool DeflateRect(int dx, int dy) { return InflateRect(CXSize::Sub(0, dx), CXSize::Sub(0, dy)); }
  bool DeflateRect(const SIZE& s) { return DeflateRect(s.cx, s.cy); }
  // Only the extent of r matters, not its position: (50, 50, 55, 55) takes 5 off every side.
  bool DeflateRect(const RECT& r) { return InflateRect(CXSize::Sub(0, Width(r)), CXSize::Sub(0, Height(r))); }
  // Each side moves inwards by its own margin.
  bool DeflateRect(int l, int t, int r, int b);

  bool IntersectRect(const RECT& a, const RECT& b);
  bool UnionRect(const RECT& a, const RECT& b);
  bool SubtractRect(const RECT& a, const RECT& b);

  void NormalizeRect();
  // right has to be set first, because Width() still needs the old left. Moving 10..30 to 100 sets
  // right to 120, then left to 100; the other order would lose the width.
  void MoveToX(int x) { right = CXSize::Add(x, Width()), left = x; }
  // bottom comes before top for the same reason as in MoveToX.
  void MoveToY(int y) { bottom = CXSize::Add(y, Height()), top = y; }
  void MoveToXY(int x, int y) { MoveToX(x), MoveToY(y); }
  void MoveToXY(const POINT& p) { MoveToXY(p.x, p.y); }
  // Every value times num / den in 32-bit arithmetic, truncating toward zero;
  // a zero den gives -1 for every value.
  CXRect MulDiv(int num, int den) const;

  // The operand's type selects the operation: a point or size moves the rectangle, while a
  // rectangle inflates it by that rectangle's width and height. += with a RECT does not add edge
  // to edge.
  void operator+=(const POINT& p) { OffsetRect(p); }
  void operator+=(const SIZE& s) { OffsetRect(s); }
  void operator+=(const RECT& r) { InflateRect(r); }
  void operator-=(const POINT& p) { OffsetRect(CXSize::Sub(0, p.x), CXSize::Sub(0, p.y)); }
  void operator-=(const SIZE& s) { OffsetRect(CXSize::Sub(0, s.cx), CXSize::Sub(0, s.cy)); }
  void operator-=(const RECT& r) { DeflateRect(r); }
  // Works from a copy because this object is the destination of the call as well as one of its
  // sources.
  void operator&=(const RECT& r) { CXRect a(*this); IntersectRect(a, r); }
  void operator|=(const RECT& r) { CXRect a(*this); UnionRect(a, r); }

  CXRect operator+(const POINT& p) const { CXRect r(*this); r += p; return r; }
  CXRect operator+(const SIZE& s) const { CXRect r(*this); r += s; return r; }
  CXRect operator+(const RECT& o) const { CXRect r(*this); r += o; return r; }
  CXRect operator-(const POINT& p) const { CXRect r(*this); r -= p; return r; }
  CXRect operator-(const SIZE& s) const { CXRect r(*this); r -= s; return r; }
  CXRect operator-(const RECT& o) const { CXRect r(*this); r -= o; return r; }
  // The success flag is dropped; without overlap the Win32 function leaves an all-zero rectangle,
  // so callers can test the result with IsRectEmpty.
  CXRect operator&(const RECT& o) const { CXRect r; r.IntersectRect(*this, o); return r; }
  CXRect operator|(const RECT& o) const { CXRect r; r.UnionRect(*this, o); return r; }

 private:
  // Static forms for a plain RECT, which has no Width or Height of its own.
  static LONG Width(const RECT& r) { return CXSize::Sub(r.right, r.left); }
  static LONG Height(const RECT& r) { return CXSize::Sub(r.bottom, r.top); }
};

// These bodies stand below the classes because they need CXPoint and CXRect complete.
inline CXPoint CXSize::operator+(const POINT& p) const { return CXPoint(p) + *this; }
inline CXPoint CXSize::operator-(const POINT& p) const { return CXPoint(p) - *this; }
// The rectangle on the right is what moves and the left operand is the offset. With size (5, 5)
// and (0, 0, 10, 10), + gives (5, 5, 15, 15) and - gives (-5, -5, 5, 5).
inline CXRect CXSize::operator+(const RECT& r) const { return CXRect(r) + *this; }
inline CXRect CXSize::operator-(const RECT& r) const { return CXRect(r) - *this; }
inline CXRect CXPoint::operator+(const RECT& r) const { return CXRect(r) + *this; }
inline CXRect CXPoint::operator-(const RECT& r) const { return CXRect(r) - *this; }

// Single-precision geometry.

class CFPoint {
 public:
  float x = 0.0f;
  float y = 0.0f;

  CFPoint() = default;
  CFPoint(float x_, float y_) : x(x_), y(y_) {}
  // A float holds whole numbers exactly only up to 2^24, so larger coordinates may shift: 16777217
  // becomes 16777216.
  CFPoint(const CXPoint& p) : x(float(p.x)), y(float(p.y)) {}
  // Each value + 0.5, truncated toward zero.
  operator CXPoint() const { return CXPoint(int(x + 0.5f), int(y + 0.5f)); }
};

// A width and height that also serves as a pair of scale factors, one per axis, for sizes and for
// CFRect.
class CFSize {
 public:
  float cx = 0.0f;
  float cy = 0.0f;

  CFSize() = default;
  CFSize(float cx_, float cy_) : cx(cx_), cy(cy_) {}
  CFSize(const CXSize& s) : cx(float(s.cx)), cy(float(s.cy)) {}
  CFSize(const CXRect& r) : cx(float(r.Width())), cy(float(r.Height())) {}
  // Adds 0.5 whatever the sign, so 2.5 gives 3 but -2.5 gives -2. CFRect's conversion rounds -2.5
  // to -3, so the two differ for negative values.
  operator CXSize() const { return CXSize(int(cx + 0.5f), int(cy + 0.5f)); }
  operator CFPoint() const { return CFPoint(cx, cy); }

  CFSize operator+(const CFSize& s) const { return CFSize(cx + s.cx, cy + s.cy); }
  CFSize operator-(const CFSize& s) const { return CFSize(cx - s.cx, cy - s.cy); }
  CFSize operator*(const CFSize& s) const { return CFSize(cx * s.cx, cy * s.cy); }
  // Divides axis by axis without testing for zero; callers must pass divisors that are not zero.
  CFSize operator/(const CFSize& s) const { return CFSize(cx / s.cx, cy / s.cy); }
  CFSize operator*(float f) const { return CFSize(cx * f, cy * f); }
  CFSize operator/(float f) const { return CFSize(cx / f, cy / f); }
  CFSize& operator*=(const CFSize& s) { cx *= s.cx, cy *= s.cy; return *this; }
  CFSize& operator/=(const CFSize& s) { cx /= s.cx, cy /= s.cy; return *this; }
  CFSize& operator*=(float f) { cx *= f, cy *= f; return *this; }
  CFSize& operator/=(float f) { cx /= f, cy /= f; return *this; }
};

// Float rectangle whose edges may be in any order, as in CXRect. The members are stored in a
// different order from RECT, so the two cannot be exchanged through memory; conversions go edge by
// edge.
class CFRect {
 public:
  // Both horizontal edges first, then both vertical edges.
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;

  CFRect() = default;
  // Arguments come as left, top, right, bottom, unlike the order of the members.
  CFRect(float l, float t, float r, float b) : left(l), right(r), top(t), bottom(b) {}
  CFRect(const CXRect& r)
      : left(float(r.left)), right(float(r.right)), top(float(r.top)), bottom(float(r.bottom)) {}
  void SetRect(float l, float t, float r, float b) { left = l, right = r, top = t, bottom = b; }
  // Each edge rounded half away from zero.
  operator CXRect() const;

  // Exact comparison without tolerance: edges that differ only by rounding make the rectangles
  // unequal.
  bool operator==(const CFRect& r) const {
    return left == r.left && right == r.right && top == r.top && bottom == r.bottom;
  }
  bool operator!=(const CFRect& r) const { return !(*this == r); }

  // cx scales the horizontal edges and cy the vertical ones, about the origin, so position changes
  // along with size. A negative factor reverses the edges of its axis; NormalizeRect restores
  // their order.
  CFRect operator*(const CFSize& s) const { CFRect r(*this); r *= s; return r; }
  CFRect operator/(const CFSize& s) const { CFRect r(*this); r /= s; return r; }
  CFRect operator*(float f) const { CFRect r(*this); r *= f; return r; }
  CFRect operator/(float f) const { CFRect r(*this); r /= f; return r; }
  CFRect& operator*=(const CFSize& s) { left *= s.cx, right *= s.cx, top *= s.cy, bottom *= s.cy; return *this; }
  CFRect& operator/=(const CFSize& s) { left /= s.cx, right /= s.cx, top /= s.cy, bottom /= s.cy; return *this; }
  CFRect& operator*=(float f) { left *= f, right *= f, top *= f, bottom *= f; return *this; }
  CFRect& operator/=(float f) { left /= f, right /= f, top /= f, bottom /= f; return *this; }

  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  // The width grows by twice dx and the height by twice dy.
  void InflateRect(float dx, float dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
  void OffsetRect(float dx, float dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void NormalizeRect();
  // A rectangle of zero width or height still counts as normalized, although IsEmpty is true for
  // it.
  bool IsNormalized() const { return right >= left && bottom >= top; }
  bool IsNull() const { return left == 0.0f && right == 0.0f && top == 0.0f && bottom == 0.0f; }
  // Empty when it has no width or no height.
  bool IsEmpty() const { return !(Width() > 0.0f) || !(Height() > 0.0f); }
  // The overlap of a and b; edges are found left, right, top, bottom and the
  // first that cannot be found ends the call with false.
  bool IntersectRect(const CFRect& a, const CFRect& b);
  // Smallest left and top, largest right and bottom, empty rectangles included.
  void UnionRect(const CFRect& a, const CFRect& b);
};

// The nearer of floor(x) and ceil(x); exactly halfway gives floor(x).
int NearestInt(float x);

// Each pair of functions is inverse only up to float rounding, so do not compare a value converted
// there and back with ==.
float InchToMM(const float& v);
float MMToInch(const float& v);
CFSize InchToMM(const CFSize& s);
CFSize MMToInch(const CFSize& s);
// Scales all four edges, so the position is converted as well as the size.
CFRect InchToMM(const CFRect& r);
CFRect MMToInch(const CFRect& r);
