// The float render channels: floatBitmap (one float per pixel) with its
// depth and normal channels, and uvBitmap (two floats per pixel) with its
// velocity channel. They keep value statistics, computed on the first query
// that needs them, in which the largest value is the background (the value
// of the empty pixels); they make 8-bit and 24-bit previews of their values.
// They take no part in SPix conversions: reading leaves the SPix as it was
// and writing stores nothing.
//
// The statistics are kept until Negative or CleanFloatBuffer changes signs;
// writes through GetLine, InitBitmap and GetPixelsFrom leave them as they
// were.
#pragma once

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"

class floatBitmap : public XPixelBitmap<floatPixel> {
 public:
  floatBitmap() : floatBitmap(0, 0) {}
  floatBitmap(int width, int height) : floatBitmap(width, height, BITMAP_FLOAT) {}
  // A plain float channel has no name: the text is left as it is.
  void GetTypeName(CXTString<wchar_t>&) const override {}
  void ToSPixel(const floatPixel*, SPix&) const override {}
  void FromSPixel(SPix& s, floatPixel*) const override { s.Normalize32(); }

  float GetMinDepth() const;
  float GetMaxDepth() const;
  float GetBackgroundDepth() const;
  // The value at (x, y); 0 outside the channel.
  float GetPixelDepth(unsigned int x, unsigned int y) const;
  // How many values v satisfy low <= v <= high.
  unsigned long GetPixelNumberInDepthInterval(float low, float high) const;
  // A new grey bitmap: 0 where low <= v <= high, 255 elsewhere (NaN too).
  g8Bitmap* GetBitmapInterval(float low, float high) const;
  // A new preview of the values between the minimum and the maximum depth:
  // BITMAP_RGB holds a 24-bit depth code (red the low byte), BITMAP_G8 a
  // grey level; with linear 0 the ratio is raised to power (0.01 when not
  // positive, at most 1). Null for any other type.
  Bitmap* GetFloatBitmap(BitmapType type, int linear, float power) const;
  // Every value equal to the background becomes depth, and so does the
  // background; the minimum and maximum stay.
  void ReplaceBackgroundDepth(float depth);
  // Negates every value.
  void Negative();
  // Negates every value when the first value that is not 0 is negative (or
  // NaN), so that depths written as negative numbers become positive.
  void CleanFloatBuffer();

  // A new channel of type the size of model; null for BITMAP_FLOAT, for a
  // type outside the float family and without a model.
  static floatBitmap* Create(BitmapType type, Bitmap* model, int unused);

 protected:
  floatBitmap(int width, int height, BitmapType type)
      : XPixelBitmap(width, height, type, BITMAP_FLOAT, BITMAP_RGB) {}
  ~floatBitmap() override {}

  void GetMinAndMaxDepth() const;

 private:
  void EnsureStatistics() const {
    if (!m_bStatsValid) GetMinAndMaxDepth();
  }

  mutable float m_fBackgroundDepth = 0.0f;
  mutable float m_fMinDepth = 0.0f;
  mutable float m_fMaxDepth = 0.0f;
  mutable bool m_bStatsValid = false;
};

class zBitmap : public floatBitmap {
 public:
  zBitmap() : floatBitmap(0, 0, BITMAP_Z) {}
  zBitmap(int width, int height) : floatBitmap(width, height, BITMAP_Z) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;

  // A depth channel from the grey levels of source: 256 - grey with invert,
  // grey + 1 without (1 to 256). Null for a missing or empty source.
  static zBitmap* CreateZBitmap(Bitmap* source, int invert);

 protected:
  ~zBitmap() override {}
};

XDECLARE_CHANNEL_BITMAP(normalBitmap, floatBitmap, BITMAP_NORMAL)

class uvBitmap : public XPixelBitmap<uvPixel> {
 public:
  uvBitmap() : uvBitmap(0, 0) {}
  uvBitmap(int width, int height) : uvBitmap(width, height, BITMAP_UV) {}
  void GetTypeName(CXTString<wchar_t>& text) const override;
  void ToSPixel(const uvPixel*, SPix&) const override {}
  void FromSPixel(SPix& s, uvPixel*) const override { s.Normalize32(); }

  // The minimum and the largest value below the background of U (of V).
  void GetUInterval(float& low, float& high) const;
  void GetVInterval(float& low, float& high) const;
  // A new RGB preview: red from U, blue from V, green 0, each on 0..255
  // between the minimum and the maximum. Null for any type but BITMAP_RGB.
  Bitmap* GetUVBitmap(BitmapType type) const;

  // No UV channel is made from a model: always null.
  static rgbaBitmap* Create(Bitmap*, int) { return nullptr; }

 protected:
  uvBitmap(int width, int height, BitmapType type) : XPixelBitmap(width, height, type, BITMAP_UV, BITMAP_RGBA) {}
  ~uvBitmap() override {}

 private:
  void GetMinAndMaxDepth() const;
  void EnsureStatistics() const {
    if (!m_bStatsValid) GetMinAndMaxDepth();
  }

  mutable float m_fMinU = 0.0f;
  mutable float m_fMaxU = 0.0f;
  mutable float m_fMinV = 0.0f;
  mutable float m_fMaxV = 0.0f;
  mutable float m_fBackgroundU = 0.0f;
  mutable float m_fBackgroundV = 0.0f;
  mutable bool m_bStatsValid = false;
};

XDECLARE_CHANNEL_BITMAP(velocityBitmap, uvBitmap, BITMAP_VELOCITY)
