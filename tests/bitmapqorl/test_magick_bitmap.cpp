/*
 * Checks that bitmaps of each pixel family survive the trip into a magickBitmap and back, and that
 * the image library's rows, layers and opacity appear as the rest of the code expects. The central
 * path is a pair of calls: PrepareChanges makes a working image from a source bitmap, and
 * ReleaseChanges turns it into either the same bitmap or a new one. Other tests convert directly,
 * by constructing from a bitmap and calling ConvertToType or ConvertToLayer. All of them need the
 * library initialised first, which the fixture does once for the suite.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"

namespace {

class MagickBitmap : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, as no image may be made until the library is
  // set up.
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
};

using MagickCore::PixelPacket;

// Scales a library channel value to 0..255, so that expectations can be written in bytes whatever
// the depth of a quantum.
uint8_t B8(MagickCore::Quantum q) { return MagickCore::ScaleQuantumToChar(q); }

// A zero width still gives a usable object with a type, but one without an image, so GetImage and
// Copy return null.
TEST_F(MagickBitmap, EmptyAndFilledConstruction) {
  Held<magickBitmap> empty(new magickBitmap(0, 10, 0));
  EXPECT_EQ(empty->GetImage(), nullptr);
  EXPECT_EQ(empty->Copy(), nullptr);
  EXPECT_EQ(empty->GetType(), BITMAP_MAGICK);

  // The colour has red in its low byte, so 0x0000FF is pure red.
  Held<magickBitmap> red(new magickBitmap(3, 2, 0x0000FF));
  ASSERT_NE(red->GetImage(), nullptr);
  EXPECT_EQ(red->GetWidth(), 3);
  EXPECT_EQ(red->GetHeight(), 2);
  EXPECT_EQ(red->GetPixelMemorySize(), 4);
  const PixelPacket* p = red->GetLine(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(B8(p[2].red), 255);
  EXPECT_EQ(B8(p[2].blue), 0);
  red->ReleaseLine();
  Held<Bitmap> copy(red->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetWidth(), 3);
}

// A constant image gives its rows and rectangles as well; they are the
// pixel cache's own rows, so a change made through them is kept once they
// are released.
TEST_F(MagickBitmap, ReadOnlyRowsAndRectanglesOfAConstantImage) {
  Held<magickBitmap> red(new magickBitmap(3, 2, 0x0000FF));
  const magickBitmap& image = *red.get();
  PixelPacket* row = image.GetReadOnlyLine(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(B8(row[0].red), 255);
  // 257 is 65535 / 255, so 128 * 257 = 32896 is the 16-bit quantum that scales back to exactly
  // 128.
  row[0].green = MagickCore::Quantum(128 * 257);
  red->ReleasePixels(row);
  // Two pixels from x 0 in row 1, the row just changed: the first shows the new green, and the
  // second shows that its neighbour was left alone.
  PixelPacket* corner = image.GetReadOnlyPixels(0, 1, 2, 1);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(B8(corner[0].green), 128);
  EXPECT_EQ(B8(corner[1].green), 0);
  red->ReleasePixels(corner);
  Held<magickBitmap> empty(new magickBitmap(0, 10, 0));
  EXPECT_EQ(static_cast<const magickBitmap*>(empty.get())->GetReadOnlyLine(0), nullptr);
}

// The fourth byte goes into the packet's opacity as it is, 40 for 40, without inversion. The way
// back is checked on the last of the four pixels.
TEST_F(MagickBitmap, RgbaPixelBecomesItsPacketAndComesBack) {
  Held<rgbaBitmap> source(FilledBitmap<rgbaBitmap>(2, 2, rgbaPixel{10, 20, 30, 40}));
  Held<magickBitmap> work(new magickBitmap(source.get()));
  const PixelPacket* p = work->GetLine(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(B8(p->blue), 30);
  EXPECT_EQ(B8(p->green), 20);
  EXPECT_EQ(B8(p->red), 10);
  EXPECT_EQ(B8(p->opacity), 40);
  work->ReleaseLine();
  Held<Bitmap> back(work->ConvertToType(BITMAP_RGBA, false));
  ASSERT_TRUE(back);
  const rgbaPixel& q = static_cast<rgbaBitmap*>(back.get())->GetPixels()[3];
  EXPECT_EQ(q.r, 10);
  EXPECT_EQ(q.g, 20);
  EXPECT_EQ(q.b, 30);
  EXPECT_EQ(q.a, 40);
}

// Every byte value of every family through the change protocol and back.
template <class B>
void ExpectRoundTrip(B* source) {
  // The copy has to be taken first, because ReleaseChanges with 0 writes the result into the
  // source itself and returns that same pointer. The working image is handed over by that call and
  // not touched again.
  Held<B> original(static_cast<B*>(source->Copy()));
  magickBitmap* work = magickBitmap::PrepareChanges(source, nullptr);
  ASSERT_NE(work, nullptr);
  Bitmap* result = magickBitmap::ReleaseChanges(source, work, 0);
  ASSERT_EQ(result, source);
  ASSERT_EQ(source->GetWidth(), original->GetWidth());
  EXPECT_EQ(std::memcmp(source->GetPixels(), original->GetPixels(), source->GetPixelCount() * sizeof(typename B::Pixel)), 0)
      << "type 0x" << std::hex << source->GetType();
}

// Fills the pixel memory as plain bytes. As 7 is odd, i * 7 passes through all 256 values in each
// run of 256 bytes, and i / 256 shifts every run by one: byte 0 is 0 and byte 256 is 1. Repeated
// rows or swapped channels therefore show up.
template <class B>
B* Ramp(int width) {
  B* b = new B(width, 3);
  auto* bytes = reinterpret_cast<uint8_t*>(b->GetPixels());
  const size_t n = b->GetPixelCount() * sizeof(typename B::Pixel);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + i / 256);
  return b;
}

TEST_F(MagickBitmap, EveryFamilyRoundTripsUnchanged) {
  { Held<rgbBitmap> b(Ramp<rgbBitmap>(256)); ExpectRoundTrip(b.get()); }
  { Held<rgbaBitmap> b(Ramp<rgbaBitmap>(256)); ExpectRoundTrip(b.get()); }
  { Held<g8Bitmap> b(Ramp<g8Bitmap>(256)); ExpectRoundTrip(b.get()); }
  { Held<gaBitmap> b(Ramp<gaBitmap>(256)); ExpectRoundTrip(b.get()); }
  { Held<cmykBitmap> b(Ramp<cmykBitmap>(256)); ExpectRoundTrip(b.get()); }
  { Held<g16Bitmap> b(Ramp<g16Bitmap>(256)); ExpectRoundTrip(b.get()); }
  {
    // 16-bit RGB keeps the bits its layout stores.
    Held<rgbShortBitmap> b(new rgbShortBitmap(256, 1));
    // The mask clears the top bit, which would not survive the trip: for 255 the product 0xFA05 is
    // stored as 0x7A05.
    for (int i = 0; i < 256; ++i) b->GetPixels()[i].v = uint16_t((i * 251) & 0x7FFF);
    ExpectRoundTrip(b.get());
  }
  {
    Held<indexedBitmap> b(new indexedBitmap(16, 16));
    rgbPixel lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = rgbPixel{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    b->SetLut(lut, 256);
    // The indexes run backwards, so a pixel's index differs from its position and a mix-up of the
    // two would be noticed.
    for (int i = 0; i < 256; ++i) b->GetPixels()[i].v = uint8_t(255 - i);
    ExpectRoundTrip(b.get());
    EXPECT_EQ(b->GetColorNbr(), 256);
    // Entry 7 was given green 255 - 7 = 248, so the map has kept its order as well as its size.
    EXPECT_EQ(b->GetLut()[7].g, 248);
  }
}

// The values include those that arithmetic or scaling would lose: negative zero, infinity and the
// smallest denormal. The bytes are compared because == would accept 0.0 for -0.0.
TEST_F(MagickBitmap, FloatChannelRoundTripsBitForBit) {
  Held<zBitmap> z(new zBitmap(5, 1));
  const float values[5] = {1.5f, -0.0f, std::numeric_limits<float>::infinity(), 3.14159274f,
                           std::numeric_limits<float>::denorm_min()};
  for (int i = 0; i < 5; ++i) z->GetPixels()[i].v = values[i];
  Held<zBitmap> original(static_cast<zBitmap*>(z->Copy()));
  magickBitmap* work = magickBitmap::PrepareChanges(z.get(), nullptr);
  ASSERT_EQ(magickBitmap::ReleaseChanges(z.get(), work, 0), z.get());
  EXPECT_EQ(std::memcmp(z->GetPixels(), original->GetPixels(), 5 * sizeof(float)), 0);

  // Converted for display, the channel is a normalised RGB picture.
  Held<magickBitmap> preview(new magickBitmap(static_cast<const Bitmap*>(z.get())));
  EXPECT_EQ(preview->GetColorSpace(), MagickCore::sRGBColorspace);
}

TEST_F(MagickBitmap, ReleaseWithCreateNewLeavesTheSource) {
  Held<rgbBitmap> source(FilledBitmap<rgbBitmap>(4, 4, rgbPixel{1, 2, 3}));
  magickBitmap* work = magickBitmap::PrepareChanges(source.get(), nullptr);
  // Makes the working image 2 x 2, so the result can be told from the 4 x 4 source by its size.
  ASSERT_EQ(work->Crop(CXRect(0, 0, 2, 2), 0), 1);
  // With 1 the result is a new bitmap of the source's type, which the caller owns; the source
  // keeps its size and pixels.
  Held<Bitmap> made(magickBitmap::ReleaseChanges(source.get(), work, 1));
  ASSERT_TRUE(made);
  EXPECT_NE(made.get(), source.get());
  EXPECT_EQ(made->GetType(), BITMAP_RGB);
  EXPECT_EQ(made->GetWidth(), 2);
  EXPECT_EQ(source->GetWidth(), 4);
  EXPECT_EQ(source->GetPixels()[15].b, 3);
}

// Black and white count as monochrome in either order of the map. Two other colours, here black
// and a dark grey, must stay indexed, or the grey would be lost.
TEST_F(MagickBitmap, TwoColourMapsGiveMonochromeOnlyForBlackAndWhite) {
  struct Case {
    rgbPixel first, second;
    BitmapType expected;
  } cases[] = {
      {{255, 255, 255}, {0, 0, 0}, BITMAP_MONOCHROME},
      {{0, 0, 0}, {255, 255, 255}, BITMAP_MONOCHROME},
      {{0, 0, 0}, {64, 64, 64}, BITMAP_INDEXED},
  };
  for (const Case& c : cases) {
    Held<indexedBitmap> palette(new indexedBitmap(2, 1));
    const rgbPixel lut[2] = {c.first, c.second};
    palette->SetLut(lut, 2);
    // Makes the second pixel use the second map entry.
    palette->GetPixels()[1].v = 1;
    Held<magickBitmap> image(new magickBitmap(static_cast<const Bitmap*>(palette.get())));
    // The library decides the image type on its own.
    image->GetImage()->image()->type = MagickCore::UndefinedType;
    CLayerBitmap* layers = image->ConvertToLayer(false);
    ASSERT_NE(layers, nullptr);
    ASSERT_GE(layers->GetSize(), 1);
    EXPECT_EQ((*layers)[0]->GetBaseClass(), c.expected);
    delete layers;
  }
}

// The flag chooses between one combined grey and alpha layer and two separate ones. In the split
// form the alpha value 7 arrives unchanged in a layer of its own, after the grey one. The caller
// deletes the returned image in both cases.
TEST_F(MagickBitmap, LayersFromColourspaceAndMatte) {
  Held<gaBitmap> ga(FilledBitmap<gaBitmap>(2, 2, gaPixel{100, 7}));
  Held<magickBitmap> grey(new magickBitmap(static_cast<const Bitmap*>(ga.get())));
  CLayerBitmap* together = grey->ConvertToLayer(false);
  ASSERT_NE(together, nullptr);
  EXPECT_EQ((*together)[0]->GetBaseClass(), BITMAP_GA);
  delete together;
  CLayerBitmap* apart = grey->ConvertToLayer(true);
  ASSERT_NE(apart, nullptr);
  ASSERT_EQ(apart->GetSize(), 2);
  EXPECT_EQ((*apart)[0]->GetBaseClass(), BITMAP_G8);
  EXPECT_EQ((*apart)[1]->GetType(), BITMAP_ALPHA);
  EXPECT_EQ(static_cast<alphaBitmap*>((*apart)[1])->GetPixels()[0].v, 7);
  delete apart;
}

// Alpha counts as opacity lost: 0 is fully opaque, and inverting it makes the image fully
// transparent. Without a matte IsFullyOpaque is false too, so false alone does not mean that
// something shows through.
TEST_F(MagickBitmap, OpacityChecksAndInversion) {
  Held<rgbBitmap> rgb(new rgbBitmap(2, 2));
  Held<magickBitmap> opaque(new magickBitmap(static_cast<const Bitmap*>(rgb.get())));
  EXPECT_FALSE(opaque->IsFullyOpaque());  // no matte at all
  EXPECT_FALSE(opaque->InvertAlpha());
  Held<rgbaBitmap> rgba(FilledBitmap<rgbaBitmap>(2, 2, rgbaPixel{1, 2, 3, 0}));
  Held<magickBitmap> matte(new magickBitmap(static_cast<const Bitmap*>(rgba.get())));
  EXPECT_TRUE(matte->IsFullyOpaque());
  EXPECT_TRUE(matte->InvertAlpha());
  EXPECT_TRUE(matte->IsFullyTransparent());
}

TEST_F(MagickBitmap, SettingsAndFreeFunctions) {
  Held<magickBitmap> image(new magickBitmap(4, 4, 0x123456));
  // The return value is not the colour just set; that has to be read back with the getter.
  EXPECT_EQ(image->SetBackgroundColor(0x0000FF) == 0x0000FF, false);
  EXPECT_EQ(image->GetBackgroundColor(), 0x0000FFul);
  image->SetFuzz(0.5f);
  EXPECT_NEAR(image->GetFuzz(), 0.5f, 1e-5);

  // Both variables hold the limits on entry and the fitted size on return. 400 x 200 in a box of
  // 100 x 100 shrinks by 4 to 100 x 50.
  unsigned int w = 100, h = 100;
  MagickGetConstraintSize(400, 200, w, h);
  EXPECT_EQ(w, 100u);
  EXPECT_EQ(h, 50u);
  w = 10, h = 10;
  // Shrinking by 1000 would leave a height of 0.001, so the result is held at a minimum of 1.
  MagickGetConstraintSize(10000, 1, w, h);
  EXPECT_EQ(h, 1u);

  // Both sets start from the same initial values, so the red mean is the only difference compared.
  Magick::Image::ImageStatistics a, b;
  InitImageStats(a);
  InitImageStats(b);
  b.red.mean = 0.04;
  EXPECT_EQ(CompareImageStats(a, b, 0), 1);  // 0 counts as 0.005: means within 0.05
  b.red.mean = 0.06;
  EXPECT_EQ(CompareImageStats(a, b, 0), 0);
}

}  // namespace
