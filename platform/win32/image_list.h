// Image lists: a row of equally sized images (32-bit, with alpha), added
// from bitmaps (a colour mask or a mask bitmap marking the transparent
// pixels) and drawn through the drawing interface.
#pragma once

#include "platform/win32/user_types.h"

struct IMAGELIST_;
using HIMAGELIST = IMAGELIST_*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILC_COLORDDB = 0x00FE;  // the display's depth
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
inline constexpr UINT ILD_MASK = 0x0010;
inline constexpr UINT ILD_IMAGE = 0x0020;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

// Null for sizes outside 1..4096 or a grow count above 65536.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Adds the images a bitmap holds side by side (its width over the image
// width); the index of the first, -1 on failure. Pixels of the mask bitmap
// that are set, or of the mask colour, are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// Drawing with effects: ILS_SATURATE draws the image in greys, ILS_ALPHA
// at the opacity of Frame (0 to 255).
inline constexpr DWORD ILS_NORMAL = 0x0000;
inline constexpr DWORD ILS_SATURATE = 0x0004;
inline constexpr DWORD ILS_ALPHA = 0x0008;
struct IMAGELISTDRAWPARAMS {
  DWORD cbSize;
  HIMAGELIST himl;
  int i;
  HDC hdcDst;
  int x, y, cx, cy;
  int xBitmap, yBitmap;
  COLORREF rgbBk, rgbFg;
  UINT fStyle;
  DWORD dwRop;
  DWORD fState;
  DWORD Frame;
  COLORREF crEffect;
};
BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* params);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// The colour of one pixel of an image (alpha in the high byte); 0 outside.
DWORD ImageList_GetPixel(HIMAGELIST list, int index, int x, int y);
