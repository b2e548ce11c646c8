// Depth and UV channels: statistics, intervals, sign clean-up and previews.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/bitmapqorl/bitmap_test_support.h"

namespace {

TEST(FloatBitmap, StatisticsReadTheLargestValueAsBackground) {
  Held<zBitmap> zero(new zBitmap(2, 2));
  EXPECT_EQ(zero->GetMinDepth(), 0.0f);
  EXPECT_EQ(zero->GetMaxDepth(), 0.0f);
  EXPECT_EQ(zero->GetBackgroundDepth(), 0.0f);
  Held<zBitmap> empty(new zBitmap(0, 3));
  EXPECT_EQ(empty->GetBackgroundDepth(), 0.0f);

  Held<zBitmap> z(FloatRow({1, 2, 3, 100}));
  EXPECT_EQ(z->GetMinDepth(), 1.0f);
  EXPECT_EQ(z->GetMaxDepth(), 3.0f);
  EXPECT_EQ(z->GetBackgroundDepth(), 100.0f);
  Held<zBitmap> close(FloatRow({1, 2, 99.5f, 100}));
  EXPECT_EQ(close->GetMaxDepth(), 100.0f);

  // Kept until signs change: writes through the rows do not refresh them.
  z->GetPixels()[0].v = -5;
  EXPECT_EQ(z->GetMinDepth(), 1.0f);
  z->Negative();
  EXPECT_EQ(z->GetMinDepth(), -100.0f);
  EXPECT_EQ(z->GetBackgroundDepth(), 5.0f);
}

TEST(FloatBitmap, ReplaceBackgroundKeepsTheOtherStatistics) {
  Held<zBitmap> z(FloatRow({1, 2, 3, 100}));
  z->ReplaceBackgroundDepth(50);
  EXPECT_EQ(z->GetPixels()[3].v, 50.0f);
  EXPECT_EQ(z->GetPixels()[2].v, 3.0f);
  EXPECT_EQ(z->GetBackgroundDepth(), 50.0f);
  EXPECT_EQ(z->GetMaxDepth(), 3.0f);
  EXPECT_EQ(z->GetMinDepth(), 1.0f);
}

TEST(FloatBitmap, CleanFloatBufferFollowsTheFirstValueThatIsNotZero) {
  Held<zBitmap> negative(FloatRow({0, 0, -2, 3}));
  negative->CleanFloatBuffer();
  EXPECT_TRUE(std::signbit(negative->GetPixels()[0].v));
  EXPECT_EQ(negative->GetPixels()[2].v, 2.0f);
  EXPECT_EQ(negative->GetPixels()[3].v, -3.0f);

  Held<zBitmap> positive(FloatRow({0, 2, -3}));
  positive->CleanFloatBuffer();
  EXPECT_EQ(positive->GetPixels()[2].v, -3.0f);
  EXPECT_FALSE(std::signbit(positive->GetPixels()[0].v));
  Held<zBitmap> zero(FloatRow({0, 0}));
  zero->CleanFloatBuffer();
  EXPECT_FALSE(std::signbit(zero->GetPixels()[1].v));
  Held<zBitmap> empty(new zBitmap(0, 0));
  empty->CleanFloatBuffer();
}

TEST(FloatBitmap, PixelQueriesAndIntervals) {
  Held<zBitmap> z(FloatRow({1, 2, 3, 100}));
  EXPECT_EQ(z->GetPixelDepth(3, 0), 100.0f);
  EXPECT_EQ(z->GetPixelDepth(4, 0), 0.0f);
  EXPECT_EQ(z->GetPixelDepth(0, 1), 0.0f);
  EXPECT_EQ(z->GetPixelNumberInDepthInterval(2, 3), 2u);
  Held<g8Bitmap> mask(z->GetBitmapInterval(2, 3));
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->GetPixels()[0].v, 255);
  EXPECT_EQ(mask->GetPixels()[1].v, 0);
  EXPECT_EQ(mask->GetPixels()[2].v, 0);
  EXPECT_EQ(mask->GetPixels()[3].v, 255);
  Held<zBitmap> nan(FloatRow({std::numeric_limits<float>::quiet_NaN()}));
  Held<g8Bitmap> nanMask(nan->GetBitmapInterval(-1e30f, 1e30f));
  EXPECT_EQ(nanMask->GetPixels()[0].v, 255);
}

TEST(FloatBitmap, DepthPreviews) {
  Held<zBitmap> z(FloatRow({1, 2, 3, 100}));
  Held<> grey(z->GetFloatBitmap(BITMAP_G8, 1, 0.5f));
  ASSERT_TRUE(grey);
  const g8Pixel* g = static_cast<g8Bitmap*>(grey.get())->GetPixels();
  EXPECT_EQ(g[0].v, 0);
  EXPECT_EQ(g[1].v, 127);
  EXPECT_EQ(g[2].v, 255);
  EXPECT_EQ(g[3].v, uint8_t(int(49.5f * 255.0f)));  // the background wraps
  Held<> curved(z->GetFloatBitmap(BITMAP_G8, 0, 0.5f));
  EXPECT_EQ(static_cast<g8Bitmap*>(curved.get())->GetPixels()[1].v, 180);
  EXPECT_EQ(z->GetFloatBitmap(BITMAP_RGBA, 1, 1), nullptr);

  Held<> code(z->GetFloatBitmap(BITMAP_RGB, 1, 1));
  ASSERT_TRUE(code);
  const rgbPixel* c = static_cast<rgbBitmap*>(code.get())->GetPixels();
  // Half of 0xFFFFFF, red the low byte; the maximum is all ones.
  EXPECT_EQ(c[1].r, 0xFF);
  EXPECT_EQ(c[1].g, 0xFF);
  EXPECT_EQ(c[1].b, 0x7F);
  EXPECT_EQ(c[2].r, 0xFF);
  EXPECT_EQ(c[2].b, 0xFF);
  EXPECT_EQ(c[0].b, 0);

  // A flat channel has a range of 1.
  Held<normalBitmap> flat(FloatRow<normalBitmap>({4, 4}));
  Held<> flatGrey(flat->GetFloatBitmap(BITMAP_G8, 1, 1));
  EXPECT_EQ(static_cast<g8Bitmap*>(flatGrey.get())->GetPixels()[1].v, 0);
}

TEST(FloatBitmap, CreateMakesOnlyFloatChannels) {
  Held<rgbBitmap> model(new rgbBitmap(3, 2));
  Held<floatBitmap> z(floatBitmap::Create(BITMAP_Z, model.get(), 0));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->GetType(), BITMAP_Z);
  EXPECT_EQ(z->GetWidth(), 3);
  EXPECT_EQ(floatBitmap::Create(BITMAP_FLOAT, model.get(), 0), nullptr);
  EXPECT_EQ(floatBitmap::Create(BITMAP_RGB, model.get(), 0), nullptr);
  EXPECT_EQ(floatBitmap::Create(BITMAP_NORMAL, nullptr, 0), nullptr);
  EXPECT_EQ(uvBitmap::Create(model.get(), 0), nullptr);
}

TEST(FloatBitmap, DepthFromGreyLevels) {
  Held<g8Bitmap> white(FilledBitmap<g8Bitmap>(1, 1, g8Pixel{255}));
  Held<g8Bitmap> black(new g8Bitmap(1, 1));
  Held<zBitmap> a(zBitmap::CreateZBitmap(white.get(), 1));
  Held<zBitmap> b(zBitmap::CreateZBitmap(white.get(), 0));
  Held<zBitmap> c(zBitmap::CreateZBitmap(black.get(), 1));
  Held<zBitmap> d(zBitmap::CreateZBitmap(black.get(), 0));
  EXPECT_EQ(a->GetPixels()[0].v, 1.0f);
  EXPECT_EQ(b->GetPixels()[0].v, 256.0f);
  EXPECT_EQ(c->GetPixels()[0].v, 256.0f);
  EXPECT_EQ(d->GetPixels()[0].v, 1.0f);
  EXPECT_EQ(white->GetRefCount(), 1);
  EXPECT_EQ(zBitmap::CreateZBitmap(nullptr, 0), nullptr);
  Held<g8Bitmap> empty(new g8Bitmap(0, 4));
  EXPECT_EQ(zBitmap::CreateZBitmap(empty.get(), 0), nullptr);
  // A colour source gives its grey levels through the image library.
  Held<rgbBitmap> colour(FilledBitmap<rgbBitmap>(1, 1, rgbPixel{255, 255, 255}));
  Held<zBitmap> e(zBitmap::CreateZBitmap(colour.get(), 0));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetPixels()[0].v, 256.0f);
}

TEST(UvBitmap, StatisticsAndPreview) {
  Held<uvBitmap> uv(new uvBitmap(4, 1));
  const uvPixel values[] = {{0, 10}, {1, 12}, {2, 14}, {50, 100}};
  for (int i = 0; i < 4; ++i) uv->GetPixels()[i] = values[i];
  float low = 0, high = 0;
  uv->GetUInterval(low, high);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 2.0f);
  uv->GetVInterval(low, high);
  EXPECT_EQ(low, 10.0f);
  EXPECT_EQ(high, 14.0f);

  EXPECT_EQ(uv->GetUVBitmap(BITMAP_G8), nullptr);
  Held<> preview(uv->GetUVBitmap(BITMAP_RGB));
  ASSERT_TRUE(preview);
  const rgbPixel* p = static_cast<rgbBitmap*>(preview.get())->GetPixels();
  EXPECT_EQ(p[0].r, 0);
  EXPECT_EQ(p[1].r, 127);
  EXPECT_EQ(p[2].r, 255);
  EXPECT_EQ(p[2].b, 255);
  EXPECT_EQ(p[1].b, 127);
  EXPECT_EQ(p[1].g, 0);

  Held<velocityBitmap> velocity(new velocityBitmap(2, 2));
  velocity->GetUInterval(low, high);
  EXPECT_EQ(high, 0.0f);
}

}  // namespace
