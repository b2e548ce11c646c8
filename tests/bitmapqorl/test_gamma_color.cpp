// Gamma tables.
#include <gtest/gtest.h>

#include "bitmapqorl/bitmaps/gamma_color.h"

namespace {

// The expected values fit 255 * (i / 255)^1.3 cut to a whole number: 64 gives 42.3, so 42. The
// inverse uses 1 / 1.3, and there 1 gives 3.59, so 3.
TEST(GammaColor, DefaultCurveAndItsInverse) {
  const CGammaColor gamma;
  EXPECT_EQ(gamma.GetGammaEntry(0), 0);
  EXPECT_EQ(gamma.GetGammaEntry(1), 0);
  EXPECT_EQ(gamma.GetGammaEntry(64), 42);
  EXPECT_EQ(gamma.GetGammaEntry(128), 104);
  EXPECT_EQ(gamma.GetGammaEntry(255), 255);
  EXPECT_EQ(gamma.GetDegammaEntry(1), 3);
  EXPECT_EQ(gamma.GetDegammaEntry(64), 88);
  EXPECT_EQ(gamma.GetDegammaEntry(128), 150);
  EXPECT_EQ(gamma.GetDegammaEntry(255), 255);

  const CRGBColor c = gamma.GetGammaColor(CRGBColor(uint8_t(64), uint8_t(128), uint8_t(255), uint8_t(10)));
  EXPECT_EQ(c.r, 42);
  EXPECT_EQ(c.g, 104);
  EXPECT_EQ(c.b, 255);
  // The input alpha of 10 is not carried over; the result is opaque.
  EXPECT_EQ(c.a, 255);
  EXPECT_EQ(gamma.GetDegammaColor(CRGBColor(uint8_t(1), uint8_t(64), uint8_t(128))).g, 88);
}

TEST(GammaColor, GammaOneIsTheIdentityAndCopiesKeepTheTables) {
  CGammaColor gamma(1.0f);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(gamma.GetGammaEntry(i), i);
    EXPECT_EQ(gamma.GetDegammaEntry(i), i);
  }
  gamma.Init(2.0f);
  const CGammaColor copy(gamma);
  // 255 * (128 / 255)^2 is 64.25, so 64 shows the copy has the tables Init made.
  EXPECT_EQ(copy.GetGammaEntry(128), 64);
  // A gamma of 0 or below keeps every entry inside the table's range.
  CGammaColor odd(-1.0f);
  // 0 to the power -1 is infinite, so the entry must be clamped.
  EXPECT_EQ(odd.GetGammaEntry(0), 255);
  EXPECT_EQ(odd.GetGammaEntry(255), 255);
}

}  // namespace
