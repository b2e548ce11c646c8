// Drawing packed DIBs through a drawing handle, as the video drawing
// interface offers it: the header (with its colour table for 8 bits) and
// the rows are stretched onto a device context.
#pragma once

#include "platform/win32/gdi.h"

struct HDRAWDIB__;
using HDRAWDIB = HDRAWDIB__*;

inline constexpr UINT DDF_SAME_HDC = 0x0004;
inline constexpr UINT DDF_BUFFER = 0x4000;
inline constexpr UINT DDF_HALFTONE = 0x8000;

// A new drawing handle; DrawDibClose ends it.
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB handle);
// The source rectangle of the DIB (x, y from its top-left corner; -1 for a
// side: the DIB's own) stretched into the destination (-1 for a side: the
// source's), halftone with DDF_HALFTONE, colour on colour otherwise. The
// header must be followed by its colour table below 16 bits; uncompressed
// 8, 24 and 32 bits. FALSE for a stale handle or another DIB.
BOOL DrawDibDraw(HDRAWDIB handle, HDC dc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* header,
                 const void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);
