// The integer pixel classes: transparency and the RGBA composition.
#include <gtest/gtest.h>

#include "tests/bitmapqorl/bitmap_test_support.h"

namespace {

// Exercises the transparency side of the pixel classes on tiny bitmaps. Alpha here stores
// transparency: 0 is opaque and 255 is clear, so inverting maps a to 255 - a and leaves colour
// alone. The last test combines a colour image with a same-sized grey image that becomes the alpha
// channel, and expects null for unsuitable inputs.
TEST(PixelBitmaps, InvertAlphaOnlyWhereThereIsTransparency) {
  Held<rgbaBitmap> rgba(FilledBitmap<rgbaBitmap>(3, 2, rgbaPixel{1, 2, 3, 10}));
  EXPECT_TRUE(rgba->IsFullyOpaque() == false);
  EXPECT_TRUE(rgba->InvertAlpha());
  EXPECT_EQ(rgba->GetLine(1)[2].a, 245);
  EXPECT_EQ(rgba->GetLine(1)[2].r, 1);
  EXPECT_TRUE(rgba->InvertAlpha());
  EXPECT_EQ(rgba->GetLine(1)[2].a, 10);

  Held<gaBitmap> ga(FilledBitmap<gaBitmap>(2, 2, gaPixel{5, 0}));
  EXPECT_TRUE(ga->InvertAlpha());
  EXPECT_EQ(ga->GetPixels()[3].a, 255);
  EXPECT_EQ(ga->GetPixels()[3].v, 5);

  // No alpha channel means nothing to invert: the call answers false and the pixels stay as they
  // were.
  Held<rgbBitmap> rgb(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{1, 2, 3}));
  EXPECT_FALSE(rgb->InvertAlpha());
  EXPECT_EQ(rgb->GetPixels()[0].r, 1);
  Held<nonclampedBitmap> real(new nonclampedBitmap(1, 1));
  EXPECT_TRUE(real->InvertAlpha());
  EXPECT_TRUE(real->IsFullyTransparent());
}

TEST(PixelBitmaps, OpacityTests) {
  Held<rgbaBitmap> fresh(new rgbaBitmap(4, 4));
  EXPECT_TRUE(fresh->IsFullyOpaque());
  EXPECT_FALSE(fresh->IsFullyTransparent());
  // A single non-zero alpha in the very last pixel must end full opacity, so the scan has to reach
  // the final row and column.
  fresh->GetLine(3)[3].a = 255;
  EXPECT_FALSE(fresh->IsFullyOpaque());
  Held<rgbaBitmap> clear(FilledBitmap<rgbaBitmap>(2, 2, rgbaPixel{0, 0, 0, 255}));
  EXPECT_TRUE(clear->IsFullyTransparent());
}

TEST(PixelBitmaps, CreateRGBABitmapTakesTheTransparencyFromAGreyImage) {
  Held<rgbBitmap> colour(FilledBitmap<rgbBitmap>(4, 4, rgbPixel{10, 20, 30}));
  Held<g8Bitmap> tall(new g8Bitmap(4, 5));
  EXPECT_EQ(rgbaBitmap::CreateRGBABitmap(colour.get(), tall.get(), 0), nullptr);
  Held<objectBitmap> ids(new objectBitmap(4, 4));
  EXPECT_EQ(rgbaBitmap::CreateRGBABitmap(colour.get(), ids.get(), 0), nullptr);
  Held<coverageBitmap> coverage(new coverageBitmap(4, 4));
  EXPECT_EQ(rgbaBitmap::CreateRGBABitmap(colour.get(), coverage.get(), 0), nullptr);
  // The tag now says 8-bit grey while the object still holds 16-bit pixels, so the type tag alone
  // must not be enough for acceptance.
  Held<g16Bitmap> retagged(new g16Bitmap(4, 4));
  retagged->SetType(BITMAP_G8);
  EXPECT_EQ(rgbaBitmap::CreateRGBABitmap(colour.get(), retagged.get(), 0), nullptr);

  Held<alphaBitmap> alpha(FilledBitmap<alphaBitmap>(4, 4, g8Pixel{200}));
  alpha->GetLine(2)[1].v = 7;
  Held<rgbaBitmap> plain(rgbaBitmap::CreateRGBABitmap(colour.get(), alpha.get(), 0));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->GetLine(0)[0].a, 200);
  EXPECT_EQ(plain->GetLine(2)[1].a, 7);
  EXPECT_EQ(plain->GetLine(2)[1].g, 20);
  Held<rgbaBitmap> inverted(rgbaBitmap::CreateRGBABitmap(colour.get(), alpha.get(), 1));
  ASSERT_TRUE(inverted);
  // Inverted on the way in: 255 - 200 = 55, and 255 - 7 = 248.
  EXPECT_EQ(inverted->GetLine(0)[0].a, 55);
  EXPECT_EQ(inverted->GetLine(2)[1].a, 248);
}

}  // namespace
