// Colour values: CRGBColor, four bytes r, g, b, a with hue, saturation and
// value conversions, clamped arithmetic and a four-byte archive form; and
// CRGB32Color, four 32-bit channels for accumulating colours.
#pragma once

#include <cstdint>

#include "qorltools/runtime/xstring.h"

class CXArchive;

// The hexcone RGB-to-HSV transform and its inverse, every value in 0..1.
void ConvertRGBToHSL(float r, float g, float b, float& h, float& s, float& v);
void ConvertHSLToRGB(float h, float s, float v, float& r, float& g, float& b);

class CRGBColor {
 public:
  using uchar = unsigned char;

  uchar r = 0;
  uchar g = 0;
  uchar b = 0;
  uchar a = 255;

  CRGBColor() = default;
  CRGBColor(uchar r_, uchar g_, uchar b_) { SetColor(r_, g_, b_); }
  CRGBColor(uchar r_, uchar g_, uchar b_, uchar a_) { SetColor(r_, g_, b_, a_); }
  // Each channel clamped to 0..255.
  CRGBColor(int r_, int g_, int b_);
  CRGBColor(int r_, int g_, int b_, int a_);
  // A COLORREF: r in bits 0-7, g in bits 8-15, b in bits 16-23.
  explicit CRGBColor(uint32_t colorref) { SetColor(colorref); }
  // Each channel times scale, clamped to 0..255 and truncated.
  CRGBColor(float r_, float g_, float b_, float scale) { SetColor(r_, g_, b_, scale); }
  CRGBColor(double r_, double g_, double b_, float scale) { SetColor(r_, g_, b_, scale); }
  CRGBColor(float r_, float g_, float b_, float a_, float scale) { SetColor(r_, g_, b_, a_, scale); }
  CRGBColor(double r_, double g_, double b_, double a_, float scale) { SetColor(r_, g_, b_, a_, scale); }
  // p[0..2], and p[3] as alpha unless n is 3.
  CRGBColor(const uchar* p, int n);

  void SetColor(uchar r_, uchar g_, uchar b_) { SetColor(r_, g_, b_, uchar(255)); }
  void SetColor(uchar r_, uchar g_, uchar b_, uchar a_) { r = r_, g = g_, b = b_, a = a_; }
  void SetColor(uint32_t colorref);
  void SetColor(float r_, float g_, float b_, float scale);
  void SetColor(double r_, double g_, double b_, float scale);
  void SetColor(float r_, float g_, float b_, float a_, float scale);
  void SetColor(double r_, double g_, double b_, double a_, float scale);
  void SetColor3(const uchar* p) { SetColor(p[0], p[1], p[2]); }
  void SetColor4(const uchar* p) { SetColor(p[0], p[1], p[2], p[3]); }
  void SetColor3(const float* p, float scale) { SetColor(p[0], p[1], p[2], scale); }
  void SetColor3(const double* p, float scale) { SetColor(p[0], p[1], p[2], scale); }
  void SetColor4(const float* p, float scale) { SetColor(p[0], p[1], p[2], p[3], scale); }
  void SetColor4(const double* p, float scale) { SetColor(p[0], p[1], p[2], p[3], scale); }

  void GetColor4(uchar* p) const { p[0] = r, p[1] = g, p[2] = b, p[3] = a; }
  void GetColor4(int* p) const { p[0] = r, p[1] = g, p[2] = b, p[3] = a; }
  void GetColor4(float* p, float div) const { GetColor4f(p, div); }
  float* GetColor4f(float* p, float div) const;
  double* GetColor4d(double* p, float div) const;
  void Normalize(float& r_, float& g_, float& b_, float& a_) const;
  void Normalize(float& r_, float& g_, float& b_) const;

  uchar& operator[](int i) { return ValPtr()[i]; }
  const uchar& operator[](int i) const { return ValPtr()[i]; }
  uchar* ValPtr() { return &r; }
  const uchar* ValPtr() const { return &r; }

  // r + g * 256 + b * 65536, the COLORREF layout.
  unsigned int GetRGB() const { return r | (unsigned(g) << 8) | (unsigned(b) << 16); }
  // The four bytes as one little-endian value.
  unsigned int GetRGBA() const { return GetRGB() | (unsigned(a) << 24); }
  CXTString<wchar_t> GetRGBString() const;
  void GetRGBString(CXTString<wchar_t>& out) const;
  CXTString<wchar_t> GetRGBAString() const;
  void GetRGBAString(CXTString<wchar_t>& out) const;

  bool operator==(const CRGBColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
  bool operator!=(const CRGBColor& c) const { return !(*this == c); }
  // r, g, b scaled and clamped, a = 255.
  CRGBColor operator*(float f) const;
  CRGBColor operator*(double f) const { return *this * float(f); }
  // Channel by channel on r, g, b, clamped to 0..255, a = 255.
  CRGBColor operator+(const CRGBColor& c) const;
  CRGBColor operator-(const CRGBColor& c) const;
  // All four channels scaled and clamped.
  CRGBColor& operator*=(float f);

  void ConvertToHSL(float& h, float& s, float& v) const;
  void InitFromHSL(float h, float s, float v);
  float GetHue() const;
  float GetSaturation() const;
  float GetLuminance() const;
  void SetHue(float h);
  void SetSaturation(float s);
  void SetLuminance(float v);
  void Darken(float d);
  void Lighten(float d);

  void Serialize(CXArchive& ar);
};
static_assert(sizeof(CRGBColor) == 4);

CXArchive& operator>>(CXArchive& ar, CRGBColor& c);
CXArchive& operator<<(CXArchive& ar, const CRGBColor& c);

class CRGB32Color {
 public:
  static constexpr uint32_t kDefaultAlpha = 0xFFFFFF;

  uint32_t r = 0;
  uint32_t g = 0;
  uint32_t b = 0;
  uint32_t a = kDefaultAlpha;

  CRGB32Color() = default;
  CRGB32Color(uint32_t r_, uint32_t g_, uint32_t b_) { SetColor(r_, g_, b_); }
  CRGB32Color(uint32_t r_, uint32_t g_, uint32_t b_, uint32_t a_) { SetColor(r_, g_, b_, a_); }
  void SetColor(uint32_t r_, uint32_t g_, uint32_t b_) { SetColor(r_, g_, b_, kDefaultAlpha); }
  void SetColor(uint32_t r_, uint32_t g_, uint32_t b_, uint32_t a_) { r = r_, g = g_, b = b_, a = a_; }

  CRGB32Color& operator=(const CRGBColor& c) { SetColor(c.r, c.g, c.b, c.a); return *this; }
  // Unclamped 32-bit arithmetic on all four channels.
  CRGB32Color& operator+=(const CRGBColor& c) { r += c.r, g += c.g, b += c.b, a += c.a; return *this; }
  CRGB32Color& operator-=(const CRGBColor& c) { r -= c.r, g -= c.g, b -= c.b, a -= c.a; return *this; }
  // Each channel times f, truncated to a 64-bit integer, low 32 bits kept.
  CRGB32Color& operator*=(float f);
  // Each channel / div, clamped to 0..255.
  CRGBColor ConvertToRGBColor(float div) const;
};
