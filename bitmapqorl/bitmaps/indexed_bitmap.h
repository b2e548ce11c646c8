// Palette images and colour reduction.
//
// indexedBitmap holds one palette index byte per pixel and a palette of up
// to 256 colours; monochromeBitmap is its two-colour form. Create turns any
// bitmap into one of them: an exact palette when the image has few enough
// colours, otherwise a median-cut quantiser with serpentine error diffusion
// (flag INDEXED_DITHER) or Wu's variance-minimising quantiser. Reductions use
// only their own working memory: several may run at once on different
// images.
#pragma once

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "qorltools/runtime/hash_map.h"

// Flags of indexedBitmap::Create.
enum : unsigned int {
  INDEXED_ADAPTIVE = 0x1,     // a quantised palette is allowed
  INDEXED_EXACT_ONLY = 0x2,   // no quantisation when the exact reduction fails
  INDEXED_DITHER = 0x10,      // median cut with error diffusion (else Wu)
  INDEXED_EXACT_FIRST = 0x20, // try the exact palette first
  INDEXED_MONOCHROME = 0x40,  // two colours, black and white
};

// Palette modes (low 4 bits of the mode word).
enum : int { INDEXED_MODE_NONE = 0, INDEXED_MODE_ADAPTIVE = 1, INDEXED_MODE_EXACT = 2 };

using CColorSet = CHashTable<unsigned int, CHashMethods<unsigned int>>;

class indexedBitmap : public XPixelBitmap<indexedPixel> {
 public:
  indexedBitmap() : indexedBitmap(0, 0) {}
  indexedBitmap(int width, int height) : indexedBitmap(width, height, BITMAP_INDEXED) {}

  // Takes the palette, count and mode of an indexed source, then the type
  // tag and attributes.
  void Inherit(const Bitmap* source) override;
  // A new size clears the palette, the count and the mode as well.
  void InitBitmap(int width, int height) override;
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const indexedPixel* pixel, SPix& s) const override {
    const rgbPixel& c = m_palette[pixel->v];
    s = SPix(c.r, c.g, c.b);
  }
  // Writes no index.
  void FromSPixel(SPix& s, indexedPixel*) const override { s.Normalize8(); }

  unsigned short GetColorNbr() const { return m_nColors; }
  unsigned short SetColorNbr(unsigned short n) { return m_nColors = n > 256 ? 256 : n; }
  rgbPixel* GetLut() { return m_palette; }
  const rgbPixel* GetLut() const { return m_palette; }
  // Copies n entries (at least 2) and sets the count; nothing above 256.
  void SetLut(const rgbPixel* colours, int n);
  void SetColor(int index, unsigned char red, unsigned char green, unsigned char blue) {
    m_palette[index & 0xFF] = rgbPixel{red, green, blue};
  }
  int GetIndexedMode() const { return int(m_mode & 0xF); }
  void SetIndexedMode(unsigned int mode) { m_mode = mode; }
  // The largest power of two not above the count, and its exponent.
  unsigned short GetFormatedColorNbr(unsigned char& bits) const;

  // The number of distinct colours (keys red | green << 8 | blue << 16 go
  // into colours when given); -1 above 256 with limit set; 0 for null.
  static int GetColorNbr(Bitmap* bitmap, int limit, CColorSet* colours);
  // A palette image of exactly the source's colours sorted by brightness,
  // or null (above 256 colours, above 2 with INDEXED_MONOCHROME).
  static indexedBitmap* ExactReduce(rgbBitmap* source, unsigned int flags);
  // The reduction entry point; see the flags. Null above 256 colours, for a
  // failed exact-only reduction and when quantising is not allowed.
  static indexedBitmap* Create(Bitmap* source, int mayReturnSource, int colours, unsigned int flags);

 protected:
  indexedBitmap(int width, int height, BitmapType type)
      : XPixelBitmap(width, height, type, type, BITMAP_RGB) {}
  ~indexedBitmap() override {}

 private:
  rgbPixel m_palette[256] = {};
  uint16_t m_nColors = 0;
  uint32_t m_mode = 0;
};

class monochromeBitmap : public indexedBitmap {
 public:
  monochromeBitmap() : indexedBitmap(0, 0, BITMAP_MONOCHROME) {}
  monochromeBitmap(int width, int height) : indexedBitmap(width, height, BITMAP_MONOCHROME) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;

 protected:
  ~monochromeBitmap() override {}
};

// The quantisers on their own: they fill the indexes of out (the size of
// in) and out's palette, aiming at colours entries (2 to 256).
void QuantizeMedianCut(const rgbBitmap& in, indexedBitmap& out, int colours);
void QuantizeWu(const rgbBitmap& in, indexedBitmap& out, int colours);
