// The pixel records of the bitmap classes and SPix, the universal pixel
// through which any pixel type converts to any other.
//
// Every pixel record is packed and stored in rows, top row first, without
// padding between rows. The transparency byte of rgbaPixel and gaPixel is 0
// for fully opaque and 255 for fully transparent.
//
// SPix holds four unsigned 32-bit channels (red, green, blue, fourth) on one
// of two scales: the 8-bit scale (0..255) or the 32-bit scale, where an 8-bit
// value v stands as v << 24 and a 16-bit value w as w << 16. Its conversion
// operators bring the SPix itself to the scale they need first. Arithmetic
// never clamps.
#pragma once

#include <cstdint>

#pragma pack(push, 1)

struct rgbPixel {
  uint8_t r, g, b;
};
static_assert(sizeof(rgbPixel) == 3);

struct rgbaPixel {
  uint8_t r, g, b;
  uint8_t a;  // transparency: 0 opaque, 255 fully transparent
};
static_assert(sizeof(rgbaPixel) == 4);

struct g8Pixel {
  uint8_t v;
};
static_assert(sizeof(g8Pixel) == 1);

struct gaPixel {
  uint8_t v;
  uint8_t a;  // transparency, as in rgbaPixel
};
static_assert(sizeof(gaPixel) == 2);

struct g16Pixel {
  uint16_t v;
};
static_assert(sizeof(g16Pixel) == 2);

// One 16-bit word: red in bits 10-15, green in bits 5-9, blue in bits 0-4.
struct rgbShortPixel {
  uint16_t v;
};
static_assert(sizeof(rgbShortPixel) == 2);

// Ink amounts, 0 for no ink, as the image library reads CMYK samples.
struct cmykPixel {
  uint8_t c, m, y, k;
};
static_assert(sizeof(cmykPixel) == 4);

struct floatPixel {
  float v;
};
static_assert(sizeof(floatPixel) == 4);

struct uvPixel {
  float u, v;
};
static_assert(sizeof(uvPixel) == 8);

// A palette index.
struct indexedPixel {
  uint8_t v;
};
static_assert(sizeof(indexedPixel) == 1);

struct rgba64Pixel {
  uint16_t r, g, b, a;
};
static_assert(sizeof(rgba64Pixel) == 8);

// Nominal range 0..1.
struct rgbaFloatPixel {
  float r, g, b, a;
};
static_assert(sizeof(rgbaFloatPixel) == 16);

#pragma pack(pop)

// Flag bits of SPix.
enum : uint8_t {
  SPIX_COLOR = 1,   // the colour channels are valid
  SPIX_ALPHA = 2,   // the fourth channel holds the transparency
  SPIX_8BIT = 4,    // channels on the 0..255 scale
  SPIX_32BIT = 8,   // channels on the 32-bit scale
  SPIX_GREY = 16,   // a grey value is held in the fourth channel
};

// The CMYK formulas shared by the SPix conversions and the CMYK bitmap: the
// stored bytes are ink amounts; black is what the brightest channel lacks,
// and each colour ink is scaled to what black leaves, so that an 8-bit
// colour comes back unchanged.
inline void CmykToRgb(const cmykPixel& p, uint32_t& r, uint32_t& g, uint32_t& b) {
  const uint32_t white = 255u - p.k;
  r = (255u - p.c) * white / 255u;
  g = (255u - p.m) * white / 255u;
  b = (255u - p.y) * white / 255u;
}

inline cmykPixel RgbToCmyk(uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t top = r > g ? (r > b ? r : b) : (g > b ? g : b);
  cmykPixel p{0, 0, 0, uint8_t(255u - top)};
  if (top != 0) {
    p.c = uint8_t((top - r) * 255u / top);
    p.m = uint8_t((top - g) * 255u / top);
    p.y = uint8_t((top - b) * 255u / top);
  }
  return p;
}

struct SPix {
  uint8_t flags = 0;
  uint32_t r = 0;
  uint32_t g = 0;
  uint32_t b = 0;
  uint32_t a = 0;  // the fourth channel

  SPix() = default;
  explicit SPix(uint8_t grey) : flags(SPIX_COLOR | SPIX_8BIT), r(grey), g(grey), b(grey) {}
  SPix(uint8_t r_, uint8_t g_, uint8_t b_) : flags(SPIX_COLOR | SPIX_8BIT), r(r_), g(g_), b(b_) {}
  SPix(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_)
      : flags(SPIX_COLOR | SPIX_ALPHA | SPIX_8BIT), r(r_), g(g_), b(b_), a(a_) {}
  // A Windows colour word 0x00BBGGRR.
  explicit SPix(uint32_t colour) { *this = colour; }
  explicit SPix(const g8Pixel* p) { *this = p; }
  explicit SPix(const rgbPixel* p) { *this = p; }
  explicit SPix(const rgbaPixel* p) { *this = p; }
  explicit SPix(const rgbShortPixel* p) { *this = p; }
  explicit SPix(const rgba64Pixel* p) { *this = p; }
  explicit SPix(const rgbaFloatPixel* p) { *this = p; }
  explicit SPix(const cmykPixel* p) { *this = p; }

  void Init() { *this = SPix(); }

  // Assignments set the channels they name and the flags; the others stay.
  SPix& operator=(uint32_t colour) {
    r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    flags = SPIX_COLOR | SPIX_8BIT;
    return *this;
  }
  SPix& operator=(const g8Pixel* p) {
    r = g = b = p->v;
    flags = SPIX_COLOR | SPIX_8BIT;
    return *this;
  }
  SPix& operator=(const rgbPixel* p) {
    r = p->r, g = p->g, b = p->b;
    flags = SPIX_COLOR | SPIX_8BIT;
    return *this;
  }
  SPix& operator=(const rgbaPixel* p) {
    r = p->r, g = p->g, b = p->b, a = p->a;
    flags = SPIX_COLOR | SPIX_ALPHA | SPIX_8BIT;
    return *this;
  }
  SPix& operator=(const rgbShortPixel* p) {
    r = (p->v >> 8) & 0xFC, g = (p->v >> 2) & 0xF8, b = (p->v & 0x1F) << 3;
    flags = SPIX_COLOR | SPIX_8BIT;
    return *this;
  }
  SPix& operator=(const rgba64Pixel* p) {
    r = uint32_t(p->r) << 16, g = uint32_t(p->g) << 16, b = uint32_t(p->b) << 16, a = uint32_t(p->a) << 16;
    flags = SPIX_COLOR | SPIX_ALPHA | SPIX_32BIT;
    return *this;
  }
  SPix& operator=(const rgbaFloatPixel* p) {
    r = FromUnit(p->r), g = FromUnit(p->g), b = FromUnit(p->b), a = FromUnit(p->a);
    flags = SPIX_COLOR | SPIX_ALPHA | SPIX_32BIT;
    return *this;
  }
  SPix& operator=(const cmykPixel* p) {
    CmykToRgb(*p, r, g, b);
    flags = SPIX_COLOR | SPIX_8BIT;
    return *this;
  }

  // Brings the channels to the 8-bit scale (from the 32-bit one).
  void Normalize8() {
    if (!(flags & SPIX_32BIT)) return;
    r >>= 24, g >>= 24, b >>= 24, a >>= 24;
    flags = uint8_t((flags & ~SPIX_32BIT) | SPIX_8BIT);
  }
  // Brings the channels to the 32-bit scale (from the 8-bit one).
  void Normalize32() {
    if (!(flags & SPIX_8BIT)) return;
    r <<= 24, g <<= 24, b <<= 24, a <<= 24;
    flags = uint8_t((flags & ~SPIX_8BIT) | SPIX_32BIT);
  }

  operator rgbPixel() {
    Normalize8();
    return rgbPixel{uint8_t(r), uint8_t(g), uint8_t(b)};
  }
  operator rgbaPixel() {
    Normalize8();
    return rgbaPixel{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  }
  operator g8Pixel() {
    Normalize8();
    if (flags & SPIX_GREY) return g8Pixel{uint8_t(a)};
    return g8Pixel{uint8_t((r + g + b) / 3)};
  }
  operator rgbShortPixel() {
    Normalize8();
    return rgbShortPixel{uint16_t(((r >> 2) << 10) + ((g >> 3) << 5) + (b >> 3))};
  }
  operator rgba64Pixel() {
    Normalize32();
    return rgba64Pixel{uint16_t(r >> 16), uint16_t(g >> 16), uint16_t(b >> 16), uint16_t(a >> 16)};
  }
  operator rgbaFloatPixel() {
    Normalize32();
    constexpr float k = 1.0f / 4294967296.0f;
    return rgbaFloatPixel{float(r) * k, float(g) * k, float(b) * k, float(a) * k};
  }
  operator cmykPixel() {
    Normalize8();
    return RgbToCmyk(r & 0xFF, g & 0xFF, b & 0xFF);
  }

  // Channel-wise products, quotients and sums; the results carry no flags,
  // the in-place forms keep them.
  SPix operator*(float f) const { return Scaled(f, false); }
  SPix operator/(float f) const { return Scaled(f, true); }
  SPix operator+(const SPix& o) const {
    SPix s;
    s.r = r + o.r, s.g = g + o.g, s.b = b + o.b, s.a = a + o.a;
    return s;
  }
  SPix& operator*=(float f) { return Keep(*this * f); }
  SPix& operator/=(float f) { return Keep(*this / f); }
  SPix& operator+=(const SPix& o) { return Keep(*this + o); }

  // A single-precision value truncated to a channel; values outside the
  // channel's range (which have no integer form) saturate.
  static uint32_t Truncate(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return 0xFFFFFFFFu;
    return uint32_t(v);
  }

 private:
  // 0 at or below 0, all bits at or above 1, else the fraction of 2^32.
  static uint32_t FromUnit(float v) {
    if (v <= 0.0f) return 0;
    if (v >= 1.0f) return 0xFFFFFFFFu;
    return Truncate(v * 4294967296.0f);
  }
  SPix Scaled(float f, bool divide) const {
    SPix s;
    s.r = Truncate(divide ? float(r) / f : float(r) * f);
    s.g = Truncate(divide ? float(g) / f : float(g) * f);
    s.b = Truncate(divide ? float(b) / f : float(b) * f);
    s.a = Truncate(divide ? float(a) / f : float(a) * f);
    return s;
  }
  SPix& Keep(const SPix& s) {
    const uint8_t f = flags;
    *this = s;
    flags = f;
    return *this;
  }
};
