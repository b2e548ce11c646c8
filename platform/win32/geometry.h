// The Windows geometry structures (points, sizes, rectangles) with their
// 32-bit signed fields, and the rectangle functions of the window layer.
//
// The rectangle functions follow the platform: a rectangle is empty when it
// has no width or no height; the right and bottom edges are exclusive; the
// arithmetic wraps in 32 bits as the structures do.
#pragma once

#include "platform/win32/windows_types.h"

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
// A point packed into 32 bits (low half x, high half y).
struct POINTS {
  SHORT x;
  SHORT y;
};
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16 && sizeof(POINTS) == 4);

// Every function answers FALSE for a null pointer where one is required.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
// Both sides of each axis move outwards by the amount (negative shrinks).
BOOL InflateRect(RECT* r, int dx, int dy);
// The overlap of a and b; FALSE and an empty rectangle when they do not
// overlap or one is empty.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; empty rectangles are ignored; FALSE
// and an empty rectangle when both are empty.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// a without b when b cuts away a band spanning a's whole width or height,
// else a itself; FALSE when the result is empty.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);
