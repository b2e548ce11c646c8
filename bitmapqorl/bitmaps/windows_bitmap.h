// Bitmaps of the bitmap library as Windows bitmaps and in the memory form
// that carries a Windows bitmap between processes: a bitmap information
// header (40 bytes: size 40, width, height above 0 for rows bottom-up,
// planes 1, 32 bits, uncompressed, the image size) followed by the rows of
// blue, green, red and opacity bytes.
#pragma once

#include "platform/mfc/dc.h"

class Bitmap;

// Makes bitmap a 32-bit Windows bitmap of the image; false for null or an
// image that cannot be converted to RGBA.
bool MakeCBitmap(CBitmap& target, Bitmap* bitmap);
// The Windows bitmap in its memory form, a new buffer the caller frees with
// delete[]; null when the bitmap is not a 32-bit DIB section. The section's
// rows are taken top-down, as MakeCBitmap and HBitmapFromMemory make them.
unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size);
// A new bitmap handle made from the memory form; hasAlpha tells whether any
// pixel is not fully opaque. Null for a form that is truncated, of another
// layout, or whose image does not fit its bytes.
HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha);
