// The bitmap classes that hold integer pixels: 24-bit RGB, RGB with
// transparency, 8-bit and 16-bit grey, grey with transparency, 16-bit RGB
// and CMYK, and the render-channel classes that reuse those layouts under
// another type tag (background, material colour, transparency, weight, real
// colour, alpha, coverage, material and object ids).
//
// XPixelBitmap<PIXEL> holds the pixel block shared by every class of one
// storage family: width x height records, top row first, no padding, zeroed
// when allocated. Each family root converts its pixels to and from SPix;
// the channel classes change only the type tag and the name.
#pragma once

#include <cstring>

#include "bitmapqorl/bitmaps/bitmap.h"
#include "bitmapqorl/bitmaps/universal_pixel.h"

template <class PIXEL>
class XPixelBitmap : public Bitmap {
 public:
  using Pixel = PIXEL;

  // Copies are made for the type tag, pixels and attributes included.
  Bitmap* Copy() const override;
  void InitBitmap(int width, int height) override {
    FreePixels(m_pPixels);
    m_pPixels = nullptr;
    SetSize(0, 0);
    m_pPixels = static_cast<PIXEL*>(AllocatePixels(width, height, sizeof(PIXEL)));
    SetSize(width, height);
  }
  void GetPixelsFrom(Bitmap* other) override {
    if (other == nullptr || other == this || other->GetBaseClass() != GetBaseClass()) return;
    auto* source = static_cast<XPixelBitmap*>(other);
    FreePixels(m_pPixels);
    m_pPixels = source->m_pPixels;
    SetSize(source->GetWidth(), source->GetHeight());
    source->m_pPixels = nullptr;
  }
  int GetPixelMemorySize() const override { return int(sizeof(PIXEL)); }

  // Row y: the block plus y x width pixels (null without a block).
  virtual PIXEL* GetLine(int y) const {
    return m_pPixels == nullptr ? nullptr : m_pPixels + size_t(y) * size_t(GetWidth());
  }
  virtual void ToSPixel(const PIXEL* pixel, SPix& s) const = 0;
  virtual void FromSPixel(SPix& s, PIXEL* pixel) const = 0;

  // The whole block, width x height pixels.
  PIXEL* GetPixels() const { return m_pPixels; }
  size_t GetPixelCount() const { return size_t(GetWidth()) * size_t(GetHeight()); }

 protected:
  XPixelBitmap(int width, int height, BitmapType type, BitmapType family, BitmapType workingType) {
    SetClassTypes(type, family, workingType);
    m_pPixels = static_cast<PIXEL*>(AllocatePixels(width, height, sizeof(PIXEL)));
    SetSize(width, height);
  }
  ~XPixelBitmap() override { FreePixels(m_pPixels); }

  PIXEL* m_pPixels = nullptr;
};

template <class PIXEL>
Bitmap* XPixelBitmap<PIXEL>::Copy() const {
  Bitmap* copy = CreateBitmap(GetType(), GetWidth(), GetHeight());
  if (copy == nullptr) return nullptr;
  // A tag set to another family's type makes a bitmap whose block differs:
  // such a tag has no copy.
  if (copy->GetBaseClass() != GetBaseClass()) {
    copy->DeleteBitmap();
    return nullptr;
  }
  if (m_pPixels != nullptr) {
    std::memcpy(static_cast<XPixelBitmap*>(copy)->m_pPixels, m_pPixels, GetPixelCount() * sizeof(PIXEL));
  }
  copy->Inherit(this);
  return copy;
}

// Declares a channel class: the layout and conversions of its base under
// its own type tag and name.
#define XDECLARE_CHANNEL_BITMAP(name, base, type)                  \
  class name : public base {                                       \
   public:                                                         \
    name() : base(0, 0, type) {}                                   \
    name(int width, int height) : base(width, height, type) {}     \
    void GetTypeName(CXTString<wchar_t>& text) const override;     \
                                                                   \
   protected:                                                      \
    ~name() override {}                                            \
  };

// --- 24-bit RGB --------------------------------------------------------------

class rgbBitmap : public XPixelBitmap<rgbPixel> {
 public:
  rgbBitmap() : rgbBitmap(0, 0) {}
  rgbBitmap(int width, int height) : rgbBitmap(width, height, BITMAP_RGB) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const rgbPixel* pixel, SPix& s) const override { s = SPix(pixel); }
  void FromSPixel(SPix& s, rgbPixel* pixel) const override { *pixel = s; }

 protected:
  rgbBitmap(int width, int height, BitmapType type) : XPixelBitmap(width, height, type, BITMAP_RGB, BITMAP_RGB) {}
  ~rgbBitmap() override {}
};

XDECLARE_CHANNEL_BITMAP(backgroundBitmap, rgbBitmap, BITMAP_BACKGROUND)
XDECLARE_CHANNEL_BITMAP(materialcolorBitmap, rgbBitmap, BITMAP_MATERIALCOLOR)
XDECLARE_CHANNEL_BITMAP(transparencyBitmap, rgbBitmap, BITMAP_TRANSPARENCY)
XDECLARE_CHANNEL_BITMAP(weightBitmap, rgbBitmap, BITMAP_WEIGHT)

// --- RGB with transparency ---------------------------------------------------

class rgbaBitmap : public XPixelBitmap<rgbaPixel> {
 public:
  rgbaBitmap() : rgbaBitmap(0, 0) {}
  rgbaBitmap(int width, int height) : rgbaBitmap(width, height, BITMAP_RGBA) {}
  bool HasAlpha() const override { return true; }
  bool InvertAlpha() override;
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const rgbaPixel* pixel, SPix& s) const override { s = SPix(pixel); }
  void FromSPixel(SPix& s, rgbaPixel* pixel) const override;

  // Every transparency byte is 0 (255).
  bool IsFullyOpaque() const { return CheckAlphaValue(0); }
  bool IsFullyTransparent() const { return CheckAlphaValue(255); }

  // The colour of colour with the transparency taken from alpha (255 minus
  // it with invert); null unless alpha has the same size and is tagged
  // BITMAP_G8 or BITMAP_ALPHA.
  static rgbaBitmap* CreateRGBABitmap(const rgbBitmap* colour, const Bitmap* alpha, int invert);

 protected:
  rgbaBitmap(int width, int height, BitmapType type) : XPixelBitmap(width, height, type, BITMAP_RGBA, BITMAP_RGBA) {}
  ~rgbaBitmap() override {}

 private:
  bool CheckAlphaValue(unsigned int value) const;
};

XDECLARE_CHANNEL_BITMAP(nonclampedBitmap, rgbaBitmap, BITMAP_NONCLAMPED)

// --- 8-bit grey --------------------------------------------------------------

class g8Bitmap : public XPixelBitmap<g8Pixel> {
 public:
  g8Bitmap() : g8Bitmap(0, 0) {}
  g8Bitmap(int width, int height) : g8Bitmap(width, height, BITMAP_G8) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const g8Pixel* pixel, SPix& s) const override { s = SPix(pixel); }
  void FromSPixel(SPix& s, g8Pixel* pixel) const override {
    s.Normalize8();
    pixel->v = uint8_t((s.r + s.g + s.b) / 3);
  }

 protected:
  g8Bitmap(int width, int height, BitmapType type) : XPixelBitmap(width, height, type, BITMAP_G8, BITMAP_G8) {}
  ~g8Bitmap() override {}
};

XDECLARE_CHANNEL_BITMAP(alphaBitmap, g8Bitmap, BITMAP_ALPHA)
XDECLARE_CHANNEL_BITMAP(coverageBitmap, g8Bitmap, BITMAP_COVERAGE)
XDECLARE_CHANNEL_BITMAP(materialBitmap, g8Bitmap, BITMAP_MATERIAL)

// --- grey with transparency --------------------------------------------------

class gaBitmap : public XPixelBitmap<gaPixel> {
 public:
  gaBitmap() : gaBitmap(0, 0) {}
  gaBitmap(int width, int height) : XPixelBitmap(width, height, BITMAP_GA, BITMAP_GA, BITMAP_GA) {}
  bool HasAlpha() const override { return true; }
  bool InvertAlpha() override;
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const gaPixel* pixel, SPix& s) const override {
    s = SPix(pixel->v, pixel->v, pixel->v, pixel->a);
  }
  void FromSPixel(SPix& s, gaPixel* pixel) const override;

 protected:
  ~gaBitmap() override {}
};

// --- 16-bit grey -------------------------------------------------------------

class g16Bitmap : public XPixelBitmap<g16Pixel> {
 public:
  g16Bitmap() : g16Bitmap(0, 0) {}
  g16Bitmap(int width, int height) : g16Bitmap(width, height, BITMAP_G16) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const g16Pixel* pixel, SPix& s) const override;
  void FromSPixel(SPix& s, g16Pixel* pixel) const override;

 protected:
  g16Bitmap(int width, int height, BitmapType type) : XPixelBitmap(width, height, type, BITMAP_G16, BITMAP_G16) {}
  ~g16Bitmap() override {}
};

XDECLARE_CHANNEL_BITMAP(objectBitmap, g16Bitmap, BITMAP_OBJECT)
XDECLARE_CHANNEL_BITMAP(coverage16Bitmap, g16Bitmap, BITMAP_COVERAGE16)

// --- 16-bit RGB --------------------------------------------------------------

class rgbShortBitmap : public XPixelBitmap<rgbShortPixel> {
 public:
  rgbShortBitmap() : rgbShortBitmap(0, 0) {}
  rgbShortBitmap(int width, int height) : XPixelBitmap(width, height, BITMAP_RGBSHORT, BITMAP_RGBSHORT, BITMAP_RGB) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const rgbShortPixel* pixel, SPix& s) const override { s = SPix(pixel); }
  void FromSPixel(SPix& s, rgbShortPixel* pixel) const override { *pixel = s; }

 protected:
  ~rgbShortBitmap() override {}
};

// --- CMYK ----------------------------------------------------------------------

class cmykBitmap : public XPixelBitmap<cmykPixel> {
 public:
  cmykBitmap() : cmykBitmap(0, 0) {}
  cmykBitmap(int width, int height) : XPixelBitmap(width, height, BITMAP_CMYK, BITMAP_CMYK, BITMAP_RGB) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const cmykPixel* pixel, SPix& s) const override { s = SPix(pixel); }
  void FromSPixel(SPix& s, cmykPixel* pixel) const override { *pixel = s; }

 protected:
  ~cmykBitmap() override {}
};
