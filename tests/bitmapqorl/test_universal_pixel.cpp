// The universal pixel: its scales, the conversions to and from each pixel
// record, the per-class conversions and their round trips.
#include <gtest/gtest.h>

#include "bitmapqorl/bitmaps/universal_pixel.h"
#include "tests/bitmapqorl/bitmap_test_support.h"

namespace {

TEST(SPix, ConstructorsSetChannelsAndFlags) {
  // The byte fills the three colour channels and adds nothing to the fourth, which is why the sum
  // is 3 * 9 = 27.
  const SPix grey(uint8_t(9));
  EXPECT_EQ(grey.flags, 5);
  EXPECT_EQ(grey.r + grey.g + grey.b + grey.a, 27u);
  const SPix four(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4));
  EXPECT_EQ(four.flags, 7);
  EXPECT_EQ(four.a, 4u);
  const SPix word(uint32_t(0x00332211));
  EXPECT_EQ(word.r, 0x11u);
  EXPECT_EQ(word.g, 0x22u);
  EXPECT_EQ(word.b, 0x33u);
  EXPECT_EQ(word.flags, 5);
  // Full fields of the 16-bit word stay below 255 because the low bits are not filled: six set
  // bits shifted up by two give 252, five shifted up by three give 248.
  const rgbShortPixel white{0xFFFF};
  const SPix s(&white);
  EXPECT_EQ(s.r, 252u);
  EXPECT_EQ(s.g, 248u);
  EXPECT_EQ(s.b, 248u);

  // Assignments leave the channels they do not set.
  SPix a(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(77));
  const rgbPixel rgb{10, 20, 30};
  // The flags are replaced even though the fourth channel is not: 7 drops to 5 while the old 77 is
  // still stored. The flags, not the stored value, tell whether that channel counts.
  a = &rgb;
  EXPECT_EQ(a.a, 77u);
  EXPECT_EQ(a.flags, 5);
  a.Init();
  EXPECT_EQ(a.flags, 0);
  EXPECT_EQ(a.r, 0u);
}

TEST(SPix, ScalesConvertBothWays) {
  SPix red(uint8_t(255), uint8_t(0), uint8_t(0));
  // Converting to a 16-bit record rescales the source in place, so red cannot be const. 255 moves
  // up 24 bits to 0xFF000000, and its upper half, 0xFF00, is the result; full 8-bit red does not
  // become 0xFFFF.
  const rgba64Pixel wide = red;
  EXPECT_EQ(wide.r, 0xFF00);
  EXPECT_EQ(red.r, 0xFF000000u);
  EXPECT_EQ(red.flags, SPIX_COLOR | SPIX_32BIT);

  // Floats are clamped to 0..1 before scaling by 2^32, so 1.5 and 1.0 both give the largest value,
  // -0.2 gives 0 and 0.5 gives 0x80000000. The byte read back is the top one, hence 128.
  const rgbaFloatPixel f{1.5f, -0.2f, 0.5f, 1.0f};
  SPix s(&f);
  EXPECT_EQ(s.r, 0xFFFFFFFFu);
  EXPECT_EQ(s.g, 0u);
  EXPECT_EQ(s.b, 0x80000000u);
  EXPECT_EQ(s.a, 0xFFFFFFFFu);
  EXPECT_EQ(s.flags, 11);
  const rgbPixel back = s;
  EXPECT_EQ(back.r, 255);
  EXPECT_EQ(back.g, 0);
  EXPECT_EQ(back.b, 128);

  const rgba64Pixel w{0x1234, 0, 0xFFFF, 0x8000};
  SPix fromWide(&w);
  const rgbaFloatPixel unit = fromWide;
  EXPECT_FLOAT_EQ(unit.b, float(0xFFFF0000u) / 4294967296.0f);
  EXPECT_FLOAT_EQ(unit.a, 0.5f);
}

TEST(SPix, GreyAndShortWords) {
  // Grey is the plain mean, (10 + 20 + 60) / 3 = 30, until SPIX_GREY is set; from then on the
  // fourth channel is taken as the grey value.
  SPix grey(uint8_t(10), uint8_t(20), uint8_t(60));
  EXPECT_EQ(g8Pixel(grey).v, 30);
  grey.a = 99;
  grey.flags |= SPIX_GREY;
  EXPECT_EQ(g8Pixel(grey).v, 99);
  SPix white(uint8_t(255), uint8_t(255), uint8_t(255));
  EXPECT_EQ(rgbShortPixel(white).v, 0xFFFF);
}

TEST(SPix, CmykKeepsAnEightBitColour) {
  for (const rgbPixel c : {rgbPixel{0, 0, 0}, rgbPixel{255, 255, 255}, rgbPixel{200, 100, 50},
                           rgbPixel{1, 254, 128}, rgbPixel{3, 2, 1}}) {
    SPix s(&c);
    const cmykPixel ink = s;
    const rgbPixel back = SPix(&ink);
    EXPECT_EQ(back.r, c.r);
    EXPECT_EQ(back.g, c.g);
    EXPECT_EQ(back.b, c.b);
  }
  const cmykPixel black{0, 0, 0, 255};
  EXPECT_EQ(SPix(&black).r, 0u);
  const cmykPixel cyan{255, 0, 0, 0};
  const SPix s(&cyan);
  EXPECT_EQ(s.r, 0u);
  EXPECT_EQ(s.g, 255u);
}

TEST(SPix, ArithmeticNeitherClampsNorKeepsFlags) {
  const SPix s(uint8_t(200), uint8_t(3), uint8_t(0), uint8_t(1));
  // The binary operators return a pixel with no flags, so its scale is no longer recorded; the
  // in-place forms keep them. Results may pass 255, as 200 * 2 = 400 does, and fractions are cut:
  // 3 * 0.5 gives 1.
  const SPix twice = s * 2.0f;
  EXPECT_EQ(twice.flags, 0);
  EXPECT_EQ(twice.r, 400u);
  const SPix half = s * 0.5f;
  EXPECT_EQ(half.flags, 0);
  EXPECT_EQ(half.g, 1u);
  EXPECT_EQ((s / 4.0f).r, 50u);
  EXPECT_EQ((s + s).a, 2u);
  SPix inPlace = s;
  inPlace *= 0.5f;
  EXPECT_EQ(inPlace.flags, 7);
  EXPECT_EQ(inPlace.r, 100u);
  inPlace += s;
  EXPECT_EQ(inPlace.r, 300u);
  inPlace /= 3.0f;
  EXPECT_EQ(inPlace.r, 100u);
  EXPECT_EQ(inPlace.flags, 7);
}

// Writes a pixel through SPix and reads it back with the class's own
// conversions.
template <class B>
typename B::Pixel RoundTrip(const typename B::Pixel& pixel) {
  Held<B> b(new B(1, 1));
  SPix s;
  b->ToSPixel(&pixel, s);
  // Zeroed, so that a channel FromSPixel leaves alone reads as 0 and not as an indeterminate
  // value.
  typename B::Pixel out{};
  b->FromSPixel(s, &out);
  return out;
}

TEST(SPix, ClassConversionsRoundTrip) {
  for (int v : {0, 1, 127, 128, 254, 255}) {
    const uint8_t b = uint8_t(v);
    const rgbPixel rgb = RoundTrip<rgbBitmap>(rgbPixel{b, uint8_t(255 - b), uint8_t(b / 2)});
    EXPECT_EQ(rgb.r, b);
    EXPECT_EQ(rgb.g, 255 - b);
    EXPECT_EQ(rgb.b, b / 2);
    const rgbaPixel rgba = RoundTrip<rgbaBitmap>(rgbaPixel{b, 1, 2, uint8_t(255 - b)});
    EXPECT_EQ(rgba.r, b);
    EXPECT_EQ(rgba.a, 255 - b);
    EXPECT_EQ(RoundTrip<g8Bitmap>(g8Pixel{b}).v, b);
    EXPECT_EQ(RoundTrip<alphaBitmap>(g8Pixel{b}).v, b);
    const gaPixel ga = RoundTrip<gaBitmap>(gaPixel{b, uint8_t(255 - b)});
    EXPECT_EQ(ga.v, b);
    EXPECT_EQ(ga.a, 255 - b);
  }
  for (int v : {0, 1, 0x1234, 0x8000, 0xFFFE, 0xFFFF}) {
    EXPECT_EQ(RoundTrip<g16Bitmap>(g16Pixel{uint16_t(v)}).v, v);
    EXPECT_EQ(RoundTrip<objectBitmap>(g16Pixel{uint16_t(v)}).v, v);
    EXPECT_EQ(RoundTrip<rgbShortBitmap>(rgbShortPixel{uint16_t(v)}).v, v);
  }
}

TEST(SPix, ClassConversionsAcrossLayouts) {
  Held<g16Bitmap> deep(new g16Bitmap(1, 1));
  Held<rgbaBitmap> rgba(new rgbaBitmap(1, 1));
  Held<rgbShortBitmap> shortRgb(new rgbShortBitmap(1, 1));
  SPix s(uint8_t(255), uint8_t(255), uint8_t(255));
  rgbShortPixel word{};
  shortRgb->FromSPixel(s, &word);
  EXPECT_EQ(word.v, 0xFFFF);

  // Into 16-bit grey from 8 bits; into RGBA without transparency the byte
  // stays as it was.
  SPix grey(uint8_t(0x80));
  g16Pixel g{};
  // Going through the 32-bit scale, 0x80 becomes 0x80000000, whose upper 16 bits are 0x8000.
  deep->FromSPixel(grey, &g);
  EXPECT_EQ(g.v, 0x8000);
  rgbaPixel p{0, 0, 0, 42};
  SPix colour(uint8_t(1), uint8_t(2), uint8_t(3));
  rgba->FromSPixel(colour, &p);
  EXPECT_EQ(p.b, 3);
  EXPECT_EQ(p.a, 42);

  // From 16-bit grey into 8 bits.
  deep->ToSPixel(&g, s);
  EXPECT_EQ(s.flags, SPIX_COLOR | SPIX_32BIT);
  rgba->FromSPixel(s, &p);
  EXPECT_EQ(p.r, 0x80);

  // Float and UV channels take no part.
  Held<zBitmap> z(new zBitmap(1, 1));
  floatPixel f{3.5f};
  // The channel is checked between the two calls and the flags after both, so the pair is shown to
  // leave the pixel marked 32-bit, not which call does it.
  SPix untouched(uint8_t(7));
  z->ToSPixel(&f, untouched);
  EXPECT_EQ(untouched.r, 7u);
  z->FromSPixel(untouched, &f);
  EXPECT_EQ(f.v, 3.5f);
  EXPECT_EQ(untouched.flags, SPIX_COLOR | SPIX_32BIT);
}

}  // namespace
