// Bitmaps of the bitmap library as Windows bitmaps, and the memory block
// that carries a Windows bitmap between processes (all little-endian):
//   0   40 bytes  bitmap information header: size 40, width, height (above
//                 0: rows bottom-up), planes 1, bits per pixel 8, 24 or 32,
//                 compression 0, image size = row bytes x height, the
//                 other fields 0;
//   40  4 bytes   zero;
//   44  1024      only below 16 bits per pixel: 256 colour-table entries
//                 (blue, green, red, 0), the first 2^bits in use;
//   44 or 1068    the rows, bottom-up, each padded to a multiple of 4 bytes:
//                 blue, green, red (and alpha for 32 bits, 255 opaque), or
//                 colour indices below 16 bits.
// A 3 x 2 24-bit bitmap takes 44 + 2 x 12 bytes, a 3 x 2 8-bit one
// 44 + 1024 + 2 x 4.
//
// NTBitmap owns one bottom-up DIB section made from any bitmap and draws
// it: at a zoom factor, fitted into a rectangle, part of it into a
// viewport, with per-pixel or constant alpha, with a transparent colour.
// Sections hold 8 bits (an indexed picture: 256 colour-table entries,
// biClrUsed = biClrImportant = 256), 24 or 32 bits. Each thread has a
// scratch header with a full colour table and a drawing handle of its own,
// made on first use and released when the bitmap library closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "platform/mfc/dc.h"

struct rgbPixel;

// A header followed by a full colour table.
struct BITMAPINFO256 {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO256) == 1064);

inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr DWORD BI_ALPHABITFIELDS = 6;

class NTBitmap {
 public:
  NTBitmap() = default;
  // Attach(source, useAlpha, premultiplied).
  NTBitmap(const Bitmap* source, bool useAlpha);
  explicit NTBitmap(const CBitmap* source);
  // Independent copies: a new section with the other's pixels, so that no
  // handle has two owners.
  explicit NTBitmap(const NTBitmap* other);
  // The icon's picture (BitmapFromHIcon), attached with alpha on request.
  NTBitmap(HICON icon, bool useAlpha);
  NTBitmap(const NTBitmap& other);
  NTBitmap& operator=(const NTBitmap& other);
  virtual ~NTBitmap();

  // The section of the bitmap (left empty for null): 32 bits (blue, green,
  // red, alpha = 255 - transparency, premultiplied on request) for RGBA and
  // grey with alpha with useAlpha and for an image-library picture with
  // alpha; 8 bits of the indices with the palette in the colour table for
  // an indexed bitmap and an image-library palette picture (at most 256
  // colours); 24 bits of the colours for everything else. True.
  bool Attach(const Bitmap* source, bool useAlpha, bool premultiply = true);
  // A copy of the other's section; a null or empty other leaves this one
  // empty and answers true, else whether a section was made.
  bool Attach(const NTBitmap* other);
  // The bitmap resource of that name (left empty when missing). True.
  bool Attach(const wchar_t* resourceName);
  // An empty (black) section of the size; depths below 24 make an 8-bit
  // section whose 256 colour-table entries are black until SetColorMap.
  // True.
  bool Create(int width, int height, int bitsPerPixel);
  void Detach();
  // Hands the section over without deleting it.
  HBITMAP SafeDetach();

  HBITMAP GetHandle() const { return m_hBitmap; }
  operator HBITMAP() const { return m_hBitmap; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  // Bits per pixel; 0 without a section.
  int GetDepthColor() const { return m_hBitmap != nullptr ? m_nBitsPerPixel : 0; }
  bool HasAlpha() const { return m_hBitmap != nullptr && m_nBitsPerPixel == 32; }
  // The section's header and, for 8 bits, its colour table (biClrUsed
  // entries, all 256 when 0).
  bool GetBitmapInfo(BITMAPINFO256* info) const;
  bool GetDIBSection(DIBSECTION* section) const;
  // The pixel memory of a 32-bit section; null for other depths, whose rows
  // go through GetRows.
  const void* GetBitmapPtr() const;
  // Sets the first count entries of an 8-bit section's colour table.
  static void SetColorMap(NTBitmap* bitmap, const RGBQUAD* colours, int count);
  // The bottom-up rows of the section at its depth; empty without one.
  bool GetRows(std::vector<uint8_t>& rows) const;

  static void InitBitmapInfo(BITMAPINFO256* info, int width, int height, int bitsPerPixel, const rgbPixel* palette,
                             int count);
  // Bytes of the colour table: biClrUsed x 4, else 8, 64 or 1024 for 1, 4
  // or 8 bits, else 0.
  static int PaletteSize(const BITMAPINFOHEADER* header);
  // biClrUsed, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
  static int DIBNumColors(const BITMAPINFOHEADER* header);
  // Device pixels of a printout of the size in centimetres.
  static CSize GetPixelPrintSize(CDC* dc, float widthCm, float heightCm);
  // A new wrapper (the caller's) holding a copy of the area of the context
  // (of the screen), with the cursor drawn on top where the mouse is, less
  // its hot spot.
  static NTBitmap* Capture(CDC* dc, const CRect& area, HICON cursor = nullptr);
  static NTBitmap* Capture(const CRect& area, HICON cursor = nullptr);
  // The thread's scratch header and drawing handle, made on first use.
  static BITMAPINFO256* GetThreadBitmapInfo();
  static void* GetThreadDrawDib();
  // Releases every thread's header and closes every drawing handle.
  static void ReleaseThreadCaches();
  // The headers and handles held (for checks).
  static size_t GetThreadCacheCount();

  // A section of the bitmap's size (32 bits when it has 32, else 24) with
  // its pixels; true.
  bool ConvertFromCBitmap(const CBitmap& source);
  // This section's pixels into target, made of this size when it has no
  // bitmap; false without a section.
  bool ConvertToCBitmap(CBitmap& target) const;

  // --- drawing -------------------------------------------------------------------
  // At (x, y) scaled by zoom (halftone stretching); flag 8 through the
  // thread's drawing handle.
  void Draw(CDC* dc, int x, int y, float zoom, unsigned int flags) const;
  // The source part (0, 0, sourceWidth, sourceHeight; -1: the picture's
  // side) stretched into rect; flag 1 keeps its proportions, 2 then centres
  // it, 8 stretches by colour on colour instead of halftone. True; false,
  // drawing nothing, on a device that cannot stretch DIBs.
  bool Draw(CDC* dc, const CRect& rect, int flags, int sourceWidth = -1, int sourceHeight = -1) const;
  // Fitted into rect: flag 4 never enlarges, flag 2 centres.
  void DrawToFit(CDC* dc, const CRect& rect, int flags) const;
  void DrawToFitInfo(int& x, int& y, float& scale, const CRect& rect, int flags) const;
  // The source rectangle into the destination; flag 0x20 on a 32-bit
  // section blends it, flag 8 draws through the thread's drawing handle.
  void DrawInViewport(CDC* dc, const CRect& source, const CRect& destination, unsigned int flags) const;
  // Blends the source rectangle into the destination with a constant
  // opacity (and per-pixel alpha for 32 bits); flag 0x40 onto a 16-pixel
  // checkerboard of greys 0x808080 and 0xC0C0C0.
  void AlphaDrawInViewport(CDC* dc, const CRect& source, const CRect& destination, float opacity, int flags) const;
  void AlphaDrawToFit(CDC* dc, const CRect& rect, float opacity, int flags) const;
  void DrawAlpha(CDC* dc, const CRect& rect, float opacity, unsigned int flags, int sourceWidth = -1,
                 int sourceHeight = -1) const;
  // At (x, y), width x height (-1: its own side), leaving out the pixels of
  // the transparent colour (flag: by the section's own alpha instead),
  // blended with the opacity.
  void DrawTransparent(CDC* dc, int x, int y, unsigned long transparentColour, float opacity, int width = -1,
                       int height = -1, bool flag = false) const;
  // The placement of DrawToFit (flags 2 and 4), then DrawTransparent at the
  // scaled size; flag 0x10 the own alpha.
  void TransparentDrawToFit(CDC* dc, const CRect& rect, unsigned long transparentColour, float opacity,
                            int flags) const;

 private:
  // A section of the header filled with rows (null: left black); an 8-bit
  // one with the 256 colours given (null: black).
  bool MakeSection(int width, int height, int depth, const uint8_t* rows, const RGBQUAD* colours = nullptr);
  // An image-library palette picture of at most 256 colours as an 8-bit
  // section; false for any other picture.
  bool AttachPalettePicture(const Bitmap* source);
  void DrawThroughDrawDib(CDC* dc, const CRect& source, const CRect& destination) const;
  void Blend(CDC* dc, const CRect& source, const CRect& destination, float opacity, int flags) const;

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitsPerPixel = 0;
  HBITMAP m_hBitmap = nullptr;
};

// A packed DIB (header, masks, colour table, rows) of length bytes, the
// rows at bitsOffset from its start when not 0, to a new bitmap of the
// type: 0 picks by depth (1, 4 and 8 bits indexed, 32 RGBA with
// transparency = 255 - alpha, opaque when no pixel has alpha, others RGB).
// Header sizes 12, 40, 52, 56, 108 and 124; 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, run-length coded (8 and 4 bits) or with bit fields; a
// negative height is a top-down DIB.
// Null for anything else, a zero side or rows that do not fit the length.
Bitmap* ConvertPackedDIB(BitmapType type, const uint8_t* dib, size_t length, size_t bitsOffset = 0);
// The same for a DIB held in memory whose size its header gives.
Bitmap* ConvertNTBitmap(BitmapType type, const BITMAPINFOHEADER* header);
// Any bitmap of the window layer to a new bitmap of the type (0: RGBA for
// 32 bits, RGB otherwise); null for a null handle or a zero side.
Bitmap* ConvertNTBitmap(BitmapType type, HBITMAP bitmap);
Bitmap* ConvertFromCBitmap(BitmapType type, const CBitmap& bitmap);
// Bottom-up 24-bit rows (blue, green, red, padded to 4 bytes) to a new RGB
// bitmap; null for a zero side.
rgbBitmap* Convert24BitNTBitmap(unsigned int width, unsigned int height, const uint8_t* rows);
// An icon's colour picture and its mask (a set bit or non-zero value is a
// transparent pixel; either may be null) as one bitmap: RGB when nothing is
// transparent, RGBA otherwise. A colour picture with alpha of its own keeps
// it unless it is fully transparent. The inputs are released; null when
// both are null.
Bitmap* BitmapFromIconParts(Bitmap* colour, Bitmap* mask);
// Resizes the bitmap's picture (true at once when the size matches).
bool StretchCBitmap(CBitmap& bitmap, int width, int height);
// Loads the bitmap resource into bitmap and resizes it to size, (-1, -1)
// keeping it as loaded; false when the resource is missing.
bool StretchCBitmapFromResource(unsigned int id, CBitmap& bitmap, const CSize& size);

// Offset of the rows in the memory block (after the colour table below 16
// bits).
inline constexpr unsigned int kBitmapBlockRows = 44;
inline constexpr unsigned int kBitmapBlockColours = 1024;

// Makes target a Windows bitmap of the image: 32 bits with premultiplied
// alpha for an image with alpha (RGBA, grey with alpha, any other kind that
// has alpha converted to RGBA), 24 bits for every other image (converted to
// RGB). False for null, an empty image or one
// that cannot be converted.
bool MakeCBitmap(CBitmap& target, Bitmap* bitmap);
// The Windows bitmap as a memory block at its own depth (8 bits with the
// colour table, 24 or 32 bits), a new buffer the caller frees with
// delete[]; null (size 0) without a bitmap or for another depth.
unsigned char* CBitmapToMemory(CBitmap& bitmap, unsigned int& size);
// A new DIB section made from a memory block; hasAlpha is whether the block
// holds 32 bits per pixel. Blocks of 1, 4 or 8 bits give an 8-bit section of
// their indices with the block's colour table. Null for a block that is
// truncated, of another layout, or whose colour table or rows do not fit
// its bytes.
HBITMAP HBitmapFromMemory(const void* bytes, unsigned int size, bool& hasAlpha);

// An icon's picture: its colour bitmap with the transparency of its mask
// when the colours have no alpha of their own (BitmapFromIconParts); a
// mask-only icon as grey. Null for a handle that is no icon.
Bitmap* BitmapFromHIcon(HICON icon);
// An icon of the bitmap resource, resized to size unless (-1, -1): a 32-bit
// premultiplied picture as both its colour and its mask. The caller ends it
// with DestroyIcon; null when the resource is missing or cannot be made.
HICON HIconFromResourceBitmap(unsigned int id, const CSize& size);
// A device-dependent bitmap as a packed DIB (header, 2^bits colour entries
// up to 8 bits, rows) in a global memory block: the block's handle, whose
// bytes GlobalLock gives and which the caller frees with GlobalFree; null
// for bit-field compression or a bitmap that cannot be read. The window
// layer draws in true colour: the palette is not needed and not used.
void* DDBToDIB(HBITMAP bitmap, unsigned long compression, HPALETTE palette);
