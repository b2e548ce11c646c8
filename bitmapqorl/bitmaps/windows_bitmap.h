// Bitmaps of the bitmap library as Windows bitmaps, and the memory block
// that carries a Windows bitmap between processes (all little-endian):
//   0   40 bytes  bitmap information header: size 40, width, height (above
//                 0: rows bottom-up), planes 1, bits per pixel 24 or 32,
//                 compression 0, image size = row bytes x height, the
//                 other fields 0;
//   40  4 bytes   zero;
//   44            the rows, bottom-up, each padded to a multiple of 4 bytes:
//                 blue, green, red (and alpha for 32 bits, 255 opaque).
// A 3 x 2 24-bit bitmap takes 44 + 2 x 12 bytes.
#pragma once

#include "platform/mfc/dc.h"

class Bitmap;

// Offset of the rows in the memory block.
inline constexpr unsigned int kBitmapBlockRows = 44;

// Makes target a Windows bitmap of the image: 32 bits with premultiplied
// alpha for an image with alpha (RGBA, grey with alpha, any other kind that
// has alpha converted to RGBA), 24 bits for every other image (converted to
// RGB). False for null, an empty image or one
// that cannot be converted.
bool MakeCBitmap(CBitmap& target, Bitmap* bitmap);
// The Windows bitmap as a memory block at its own depth (24 or 32 bits), a
// new buffer the caller frees with delete[]; null (size 0) without a bitmap
// or for another depth.
unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size);
// A new DIB section made from a memory block; hasAlpha is whether the block
// holds 32 bits per pixel. Null for a block that is truncated, of another
// layout, or whose rows do not fit its bytes.
HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha);
