/*
 * Tests, moves and combines rectangles without shared state. Empty decides how the combining
 * functions treat their inputs, and SubtractRect builds on IntersectRect and EqualRect. They work
 * out the result before writing dst, so dst may be the same object as a or b. A FALSE for an empty
 * result still sets dst to zeros, while a FALSE for a null pointer writes nothing.
 */
#include "platform/win32/geometry.h"

#include <algorithm>

namespace {

// Goes through unsigned because signed overflow is undefined: 0x7FFFFFFF plus 1 gives 0x80000000.
LONG Add(LONG a, LONG b) { return LONG(uint32_t(a) + uint32_t(b)); }
LONG Sub(LONG a, LONG b) { return LONG(uint32_t(a) - uint32_t(b)); }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (r == nullptr) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (dst == nullptr || src == nullptr) return FALSE;
  *dst = *src;
  return TRUE;
}

// Null counts as empty here, so TRUE does not prove that there is a rectangle to read.
BOOL IsRectEmpty(const RECT* r) { return r == nullptr || Empty(*r); }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* r, POINT p) {
  return r != nullptr && r->left <= p.x && p.x < r->right && r->top <= p.y && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left = Add(r->left, dx), r->right = Add(r->right, dx);
  r->top = Add(r->top, dy), r->bottom = Add(r->bottom, dy);
  return TRUE;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  // Shrinking too far inverts the edges: {0, 0, 10, 10} by -6 becomes {6, 6, 4, 4}, which Empty
  // then reports as empty.
  r->left = Sub(r->left, dx), r->right = Add(r->right, dx);
  r->top = Sub(r->top, dy), r->bottom = Add(r->bottom, dy);
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  if (Empty(*a) || Empty(*b)) return SetRectEmpty(dst), FALSE;
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  // Touching edges do not overlap: {0, 0, 10, 10} and {10, 0, 20, 10} give left 10 and right 10.
  if (Empty(r)) return SetRectEmpty(dst), FALSE;
  *dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  const bool aEmpty = Empty(*a), bEmpty = Empty(*b);
  if (aEmpty && bEmpty) return SetRectEmpty(dst), FALSE;
  if (aEmpty) return *dst = *b, TRUE;
  if (bEmpty) return *dst = *a, TRUE;
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  if (Empty(*a)) return SetRectEmpty(dst), FALSE;
  RECT result = *a;
  RECT overlap;
  if (IntersectRect(&overlap, a, b)) {
    if (EqualRect(&overlap, a)) return SetRectEmpty(dst), FALSE;
    // Only a band that spans the whole width or height of a is cut away.
    if (overlap.top == a->top && overlap.bottom == a->bottom) {
      // With a {0, 0, 100, 50} and b {60, 0, 200, 50} the overlap starts at 60 and reaches the
      // right edge, so right becomes 60. An overlap from 40 to 60 would leave two pieces, which
      // one RECT cannot hold, so a stays whole.
      if (overlap.left == a->left)
        result.left = overlap.right;
      else if (overlap.right == a->right)
        result.right = overlap.left;
    } else if (overlap.left == a->left && overlap.right == a->right) {
      if (overlap.top == a->top)
        result.top = overlap.bottom;
      else if (overlap.bottom == a->bottom)
        result.bottom = overlap.top;
    }
  }
  *dst = result;
  return !Empty(result);
}
