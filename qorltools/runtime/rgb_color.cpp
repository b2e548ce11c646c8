/*
 * Converts colours between bytes, scaled floats, hue/saturation/value triples and archive bytes.
 * Float input goes through Scaled and integer input through ClampInt, so an oversized channel
 * saturates instead of wrapping. The hue, saturation and value setters read the stored bytes as
 * floats, replace one component and write back through InitFromHSL. Such a round trip ends in
 * truncation to bytes, so a component read back may differ slightly from the one set.
 */
#include "qorltools/runtime/rgb_color.h"

#include <algorithm>

#include "qorltools/runtime/string_utils.h"
#include "qorltools/runtime/xarchive.h"

namespace {

using uchar = CRGBColor::uchar;

// String resources of the colour texts.
constexpr unsigned int kRgbFormatId = 5304;   // "RGB: %d %d %d"
constexpr unsigned int kRgbaFormatId = 5303;  // "RGBA: %d %d %d %d"

uchar ClampInt(int v) { return uchar(std::clamp(v, 0, 255)); }

// A channel times a factor, formed in single precision, clamped to 0..255 and
// truncated toward zero.
uchar Scaled(float value, float factor) {
  const float p = value * factor;
  if (p < 0.0f) return 0;
  if (p > 255.0f) return 255;
  // 0.5 times 255 gives 127.5 and is stored as 127. The range tests come first because converting
  // an out-of-range float to an integer type is undefined.
  return uchar(p);
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void ConvertRGBToHSL(float r, float g, float b, float& h, float& s, float& v) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  v = mx;
  // Black and greys have no hue. Leaving here also keeps the divisions by mx and by span below
  // from dividing by zero; v is already set.
  if (mx == 0.0f || mx == mn) {
    h = 0.0f, s = 0.0f;
    return;
  }
  s = 1.0f - mn / mx;
  const float span = mx - mn;
  // Distance of each channel from the largest one: 0 for the largest, 1 for the smallest.
  const float rr = (mx - r) / span, gg = (mx - g) / span, bb = (mx - b) / span;
  float hue;
  if (r == mx)
    hue = g == mn ? 5.0f + bb : 1.0f - gg;
  else if (g == mx)
    hue = b == mn ? 1.0f + rr : 3.0f - bb;
  else
    hue = r == mn ? 3.0f + gg : 5.0f - rr;
  // The hue so far counts sixths of the circle: pure green gives 1 + 1 = 2, so h is 1/3, and pure
  // blue gives 3 + 1 = 4, so h is 2/3.
  h = hue / 6.0f;
  // Pure red comes out as 5 + 1 = 6 sixths; the full turn is folded back to 0.
  if (h >= 1.0f) h -= 1.0f;
}

void ConvertHSLToRGB(float h, float s, float v, float& r, float& g, float& b) {
  v = std::min(v, 1.0f);
  // No brightness means black, whatever hue and saturation say.
  if (v <= 0.0f) {
    r = g = b = 0.0f;
    return;
  }
  h = Clamp01(h), s = Clamp01(s);
  const float h6 = h * 6.0f;
  // The whole part picks the sector and f is the position inside it. For h = 0.5, s = 1, v = 1 the
  // sector is 3 with f = 0, so p = 0 and q = 1, which gives cyan (0, 1, 1). A hue of 1 gives
  // sector 6 with f = 0 and the same colour as hue 0.
  const int i = int(h6);
  const float f = h6 - float(i);
  const float p = v * (1.0f - s);
  const float q = v - (v - p) * f;
  const float t = p + (v - p) * f;
  switch (i) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: r = v, g = t, b = p; break;  // 0 and 6
  }
}

CRGBColor::CRGBColor(int r_, int g_, int b_) : CRGBColor(r_, g_, b_, 255) {}

CRGBColor::CRGBColor(int r_, int g_, int b_, int a_) {
  SetColor(ClampInt(r_), ClampInt(g_), ClampInt(b_), ClampInt(a_));
}

CRGBColor::CRGBColor(const uchar* p, int n) { SetColor(p[0], p[1], p[2], n == 3 ? uchar(255) : p[3]); }

// Bits 24 to 31 are ignored and alpha becomes 255. 0x00FF8000 gives r = 0, g = 128, b = 255.
void CRGBColor::SetColor(uint32_t colorref) {
  SetColor(uchar(colorref & 0xFF), uchar((colorref >> 8) & 0xFF), uchar((colorref >> 16) & 0xFF));
}

void CRGBColor::SetColor(float r_, float g_, float b_, float scale) {
  SetColor(Scaled(r_, scale), Scaled(g_, scale), Scaled(b_, scale));
}

void CRGBColor::SetColor(double r_, double g_, double b_, float scale) {
  // Narrowing first makes double and float input share one rounding path.
  SetColor(float(r_), float(g_), float(b_), scale);
}

void CRGBColor::SetColor(float r_, float g_, float b_, float a_, float scale) {
  SetColor(Scaled(r_, scale), Scaled(g_, scale), Scaled(b_, scale), Scaled(a_, scale));
}

void CRGBColor::SetColor(double r_, double g_, double b_, double a_, float scale) {
  SetColor(float(r_), float(g_), float(b_), float(a_), scale);
}

float* CRGBColor::GetColor4f(float* p, float div) const {
  // The index runs over r, g, b, a through ValPtr, so the members must keep that order and stay
  // adjacent.
  for (int i = 0; i < 4; ++i) p[i] = float((*this)[i]) / div;
  return p;
}

double* CRGBColor::GetColor4d(double* p, float div) const {
  for (int i = 0; i < 4; ++i) p[i] = double(float((*this)[i]) / div);
  return p;
}

void CRGBColor::Normalize(float& r_, float& g_, float& b_, float& a_) const {
  Normalize(r_, g_, b_);
  a_ = float(a) / 255.0f;
}

void CRGBColor::Normalize(float& r_, float& g_, float& b_) const {
  r_ = float(r) / 255.0f, g_ = float(g) / 255.0f, b_ = float(b) / 255.0f;
}

CXTString<wchar_t> CRGBColor::GetRGBString() const { return FormatString(kRgbFormatId, int(r), int(g), int(b)); }

void CRGBColor::GetRGBString(CXTString<wchar_t>& out) const { out = GetRGBString(); }

CXTString<wchar_t> CRGBColor::GetRGBAString() const {
  return FormatString(kRgbaFormatId, int(r), int(g), int(b), int(a));
}

void CRGBColor::GetRGBAString(CXTString<wchar_t>& out) const { out = GetRGBAString(); }

CRGBColor CRGBColor::operator*(float f) const { return CRGBColor(Scaled(r, f), Scaled(g, f), Scaled(b, f)); }

CRGBColor CRGBColor::operator+(const CRGBColor& c) const {
  // The sums are ints, which selects the clamping constructor: 200 + 100 is stored as 255.
  return CRGBColor(int(r) + c.r, int(g) + c.g, int(b) + c.b);
}

CRGBColor CRGBColor::operator-(const CRGBColor& c) const {
  // Differences can be negative and clamp to 0: 50 - 80 is stored as 0.
  return CRGBColor(int(r) - c.r, int(g) - c.g, int(b) - c.b);
}

CRGBColor& CRGBColor::operator*=(float f) {
  SetColor(Scaled(r, f), Scaled(g, f), Scaled(b, f), Scaled(a, f));
  return *this;
}

void CRGBColor::ConvertToHSL(float& h, float& s, float& v) const {
  ConvertRGBToHSL(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, h, s, v);
}

void CRGBColor::InitFromHSL(float h, float s, float v) {
  float rf, gf, bf;
  ConvertHSLToRGB(h, s, v, rf, gf, bf);
  // The members are assigned directly so that alpha survives; the three-channel SetColor would
  // reset it to 255.
  r = Scaled(rf, 255.0f), g = Scaled(gf, 255.0f), b = Scaled(bf, 255.0f);
}

float CRGBColor::GetHue() const {
  float h, s, v;
  ConvertToHSL(h, s, v);
  return h;
}

float CRGBColor::GetSaturation() const {
  float h, s, v;
  ConvertToHSL(h, s, v);
  return s;
}

float CRGBColor::GetLuminance() const {
  float h, s, v;
  ConvertToHSL(h, s, v);
  return v;
}

void CRGBColor::SetHue(float h) {
  // Brings the hue back into one turn: 1.25 becomes 0.25, and -0.25 becomes 0.75. On a grey the
  // saturation is 0, so a new hue leaves the colour as it is.
  if (h > 1.0f)
    h -= float(int(h));
  else if (h < 0.0f)
    h = 1.0f + (h - float(int(h)));
  float oldH, s, v;
  ConvertToHSL(oldH, s, v);
  InitFromHSL(h, s, v);
}

void CRGBColor::SetSaturation(float s) {
  float h, oldS, v;
  ConvertToHSL(h, oldS, v);
  InitFromHSL(h, Clamp01(s), v);
}

void CRGBColor::SetLuminance(float v) {
  float h, s, oldV;
  ConvertToHSL(h, s, oldV);
  // At v = 0 the bytes become black and hue and saturation are lost; raising the value afterwards
  // gives a grey.
  InitFromHSL(h, s, Clamp01(v));
}

void CRGBColor::Darken(float d) {
  float h, s, v;
  ConvertToHSL(h, s, v);
  // The amount is subtracted, not multiplied: v = 0.8 darkened by 0.25 gives 0.55. A negative
  // amount brightens, with the upper limit applied in ConvertHSLToRGB.
  InitFromHSL(h, s, std::max(v - d, 0.0f));
}

void CRGBColor::Lighten(float d) {
  float h, s, v;
  ConvertToHSL(h, s, v);
  InitFromHSL(h, s, std::min(v + d, 1.0f));
}

void CRGBColor::Serialize(CXArchive& ar) {
  if (ar.IsLoading())
    ar >> *this;
  else
    ar << *this;
}

// The channel order here must stay the same as in operator<<, or stored colours read back with
// swapped channels.
CXArchive& operator>>(CXArchive& ar, CRGBColor& c) {
  ar >> c.r;
  ar >> c.g;
  ar >> c.b;
  ar >> c.a;
  return ar;
}

CXArchive& operator<<(CXArchive& ar, const CRGBColor& c) {
  ar << c.r;
  ar << c.g;
  ar << c.b;
  ar << c.a;
  return ar;
}

CRGB32Color& CRGB32Color::operator*=(float f) {
  // A float holds 24 significant bits, so channels above 16777216 may be rounded before the
  // multiplication.
  auto scale = [f](uint32_t c) { return uint32_t(uint64_t(int64_t(float(c) * f))); };
  r = scale(r), g = scale(g), b = scale(b), a = scale(a);
  return *this;
}

CRGBColor CRGB32Color::ConvertToRGBColor(float div) const {
  // Held inside the int range before the conversion; the channel clamps anyway.
  auto channel = [div](uint32_t c) {
    // Averages an accumulated sum: three channels of 200 add up to 600, and div = 3 gives 200
    // back.
    const float q = float(c) / div;
    // The comparison also sends a NaN, as from 0 / 0, to 0. The cap of 256 is enough for the
    // constructor to store 255.
    return q > 0.0f ? int(std::min(q, 256.0f)) : 0;
  };
  return CRGBColor(channel(r), channel(g), channel(b), channel(a));
}
