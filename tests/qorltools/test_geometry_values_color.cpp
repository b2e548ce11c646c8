/*
 * Checks the 8-bit RGBA colour value through construction, arithmetic, hue/saturation/value
 * conversion, archiving and text, and then its wide-channel accumulator. Expected numbers are
 * literals, mostly compared through one helper that looks at all four channels. They pin two rules
 * that callers can observe: scaled results are cut down rather than rounded, and out-of-range
 * channels clamp to 0..255. Alpha is checked apart from the colour channels because some
 * operations keep it, some scale it and some reset it to 255.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/rgb_color.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xfile.h"

namespace {

void ExpectColor(const CRGBColor& c, int r, int g, int b, int a) {
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
  EXPECT_EQ(c.a, a);
}

TEST(RgbColorTest, ConstructionClampsAndScales) {
  ExpectColor(CRGBColor(), 0, 0, 0, 255);
  ExpectColor(CRGBColor(300, -5, 128), 255, 0, 128, 255);
  // 0.5 * 255 = 127.5 is cut to 127 and 0.25 * 255 = 63.75 to 63, while 2.0 clamps to 255.
  ExpectColor(CRGBColor(0.5, 0.25, 2.0, 255.0f), 127, 63, 255, 255);
  ExpectColor(CRGBColor(0.5f, 0.5f, -1.0f, 0.5f, 255.0f), 127, 127, 0, 127);
  // Red sits in the lowest byte, and the zero top byte is not taken as alpha.
  ExpectColor(CRGBColor(uint32_t(0x00332211)), 0x11, 0x22, 0x33, 255);
  const unsigned char three[] = {1, 2, 3, 4};
  ExpectColor(CRGBColor(three, 3), 1, 2, 3, 255);
  ExpectColor(CRGBColor(three, 4), 1, 2, 3, 4);
  const CRGBColor c(1, 2, 3, 4);
  EXPECT_EQ(c.GetRGB(), 0x030201u);
  EXPECT_EQ(c.GetRGBA(), 0x04030201u);
  EXPECT_EQ(c[2], 3);
}

TEST(RgbColorTest, ArithmeticClampsAndResetsAlpha) {
  ExpectColor(CRGBColor(200, 200, 200, 100) + CRGBColor(100, 10, 10, 7), 255, 210, 210, 255);
  ExpectColor(CRGBColor(10, 200, 5, 9) - CRGBColor(20, 100, 5, 1), 0, 100, 0, 255);
  ExpectColor(CRGBColor(100, 200, 50, 10) * 2.0f, 200, 255, 100, 255);
  // Unlike the binary operator, the in-place one scales alpha too: 10 * 0.5 = 5.
  CRGBColor c(100, 200, 50, 10);
  c *= 0.5f;
  ExpectColor(c, 50, 100, 25, 5);
  float f[4];
  CRGBColor(255, 0, 51, 102).GetColor4f(f, 255.0f);
  EXPECT_FLOAT_EQ(f[0], 1.0f);
  EXPECT_FLOAT_EQ(f[2], 0.2f);
  EXPECT_FLOAT_EQ(f[3], 0.4f);
}

TEST(RgbColorTest, HueSaturationValue) {
  // Hue is a fraction of a full turn, so magenta at 300 degrees is 5/6. The last value is the
  // largest channel: pure red gives 1, not the 0.5 of HSL lightness.
  struct Case {
    float r, g, b, h, s, v;
  } cases[] = {
      {1, 0, 0, 0, 1, 1},
      {0, 1, 0, 1.0f / 3, 1, 1},
      {0, 0, 1, 2.0f / 3, 1, 1},
      {1, 0, 1, 5.0f / 6, 1, 1},
      {0.4f, 0.4f, 0.4f, 0, 0, 0.4f},
      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float h, s, v;
    ConvertRGBToHSL(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(s, c.s, 1e-6);
    EXPECT_NEAR(v, c.v, 1e-6);
  }
  float r, g, b;
  ConvertHSLToRGB(1, 1, 1, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(b, 0.0f);
  ConvertHSLToRGB(0.5f, 0.7f, 0, r, g, b);
  EXPECT_EQ(r + g + b, 0.0f);
  ConvertHSLToRGB(1.0f / 3, 1, 1, r, g, b);
  EXPECT_NEAR(g, 1.0f, 1e-6);
  EXPECT_NEAR(r, 0.0f, 1e-5);
}

TEST(RgbColorTest, HsvSettersKeepAlpha) {
  CRGBColor c(255, 0, 0, 17);
  c.SetHue(-2.0f / 3);  // wraps to 1/3: green
  EXPECT_EQ(c.g, 255);
  EXPECT_LE(c.r, 1);
  EXPECT_EQ(c.a, 17);
  c.SetHue(1.0f + 2.0f / 3);  // fractional part 2/3: blue
  EXPECT_EQ(c.b, 255);
  c.SetSaturation(0);
  ExpectColor(c, 255, 255, 255, 17);
  c.Darken(0.5f);
  ExpectColor(c, 127, 127, 127, 17);
  c.Lighten(2.0f);
  ExpectColor(c, 255, 255, 255, 17);
  c.SetLuminance(-1);
  ExpectColor(c, 0, 0, 0, 17);
}

TEST(RgbColorTest, ArchiveFormIsFourBytes) {
  CXMemFile file;
  {
    CXArchive ar(&file, CXArchive::store);
    CRGBColor(1, 2, 3, 4).Serialize(ar);
    ar << CRGBColor(0xFF, 0x80, 0x00, 0x7F);
    ar.Close();
  }
  const unsigned char expected[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0x80, 0x00, 0x7F};
  ASSERT_EQ(file.GetLength(), sizeof(expected));
  EXPECT_EQ(std::memcmp(file.GetBuffer(), expected, sizeof(expected)), 0);

  // Loads from the literal bytes, not from the stored file, so reading is checked independently of
  // writing.
  CXMemFile in(expected, sizeof(expected), false);
  CXArchive ar(&in, CXArchive::load);
  CRGBColor a, b;
  a.Serialize(ar);
  ar >> b;
  ExpectColor(a, 1, 2, 3, 4);
  ExpectColor(b, 0xFF, 0x80, 0x00, 0x7F);
}

TEST(RgbColorTest, Texts) {
  const CRGBColor c(1, 2, 3, 4);
  EXPECT_STREQ(c.GetRGBString(), L"RGB: 1 2 3");
  EXPECT_STREQ(c.GetRGBAString(), L"RGBA: 1 2 3 4");
  xSetThreadResourceLanguage(XLANG_FRENCH);
  CXTString<wchar_t> s(L"old");
  c.GetRGBString(s);
  EXPECT_STREQ(s, L"RVB : 1 2 3");
  // The language belongs to the thread, so it is put back for tests that run later.
  xSetThreadResourceLanguage(0);
}

TEST(RgbColorTest, Accumulator) {
  CRGB32Color acc;
  EXPECT_EQ(acc.a, 0xFFFFFFu);
  acc = CRGBColor(10, 20, 30, 40);
  acc += CRGBColor(250, 250, 250, 250);
  EXPECT_EQ(acc.r, 260u);
  acc -= CRGBColor(255, 0, 0, 0);
  EXPECT_EQ(acc.r, 5u);
  acc *= 2.5f;
  EXPECT_EQ(acc.g, 675u);
  // Red is 5 * 2.5 = 12.5, kept as 12, then 12 / 5 = 2.4 gives 2.
  ExpectColor(acc.ConvertToRGBColor(5.0f), 2, 135, 140, 145);
}

}  // namespace
