/*
 * Runs the picture operations of magickBitmap, and several that plain bitmaps offer through their
 * base class, on tiny pictures whose results can be worked out by hand. The fixture starts the
 * image library once for the suite; a test then builds a picture, writes odd pixels with Put, runs
 * an operation in place and reads the result back with At. Colour arguments hold red in the low
 * byte, so 0x0000FF is red, and the fourth pixel value is opacity, where 0 is opaque and 255 fully
 * transparent. The operations return 1 when done and 0 when refused. Progress handlers are
 * registered outside the bitmaps, so a test that adds one has to remove it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/magick_progress.h"
#include "bitmapqorl/io2d/magick_parser.h"

namespace {

// SetUpTestSuite runs once before the first test of the suite, not before each one, so the thread
// limit holds for all tests here.
class MagickOperations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CMagickParser::InitMagick();
    // The library's neighbourhood filters set up a large table per thread:
    // on pictures this small one thread is many times faster.
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
  }
};

using MagickCore::PixelPacket;

// Brings a 16-bit quantum back to 8 bits; it undoes the factor 257 that Put applies, so 25700
// reads as 100.
uint8_t B8(MagickCore::Quantum q) { return MagickCore::ScaleQuantumToChar(q); }

// The (r, g, b, o) bytes of one pixel of the image.
std::vector<int> At(magickBitmap& b, int x, int y) {
  // Asks for a window of one pixel. If it can't be had, the result is an empty vector, which
  // equals no four-value expectation.
  const PixelPacket* p = b.GetPixels(x, y, 1, 1);
  if (p == nullptr) return {};
  std::vector<int> out{B8(p->red), B8(p->green), B8(p->blue), B8(p->opacity)};
  // The four values are copied into the vector before the line is released, because p is only to
  // be used between GetPixels and ReleaseLine.
  b.ReleaseLine();
  return out;
}

// Writes one pixel from 8-bit values. The ASSERT inside leaves only this function when it fails:
// the failure is recorded, but the calling test goes on.
void Put(magickBitmap& b, int x, int y, int r, int g, int bl, int o) {
  PixelPacket* p = b.GetPixels(x, y, 1, 1);
  ASSERT_NE(p, nullptr);
  // A factor of 257 spreads 0..255 evenly over the whole 16-bit range: 255 * 257 = 65535, and 0
  // stays 0.
  p->red = MagickCore::Quantum(r * 257), p->green = MagickCore::Quantum(g * 257);
  p->blue = MagickCore::Quantum(bl * 257), p->opacity = MagickCore::Quantum(o * 257);
  b.ReleaseLine();
}

// Goes through an rgbaBitmap so that the new picture has a matte, which the colour constructor
// used elsewhere does not give. The source is freed on return; the caller owns the result.
magickBitmap* FromRgba(int w, int h, rgbaPixel pixel) {
  Held<rgbaBitmap> source(FilledBitmap<rgbaBitmap>(w, h, pixel));
  return new magickBitmap(static_cast<const Bitmap*>(source.get()));
}

TEST_F(MagickOperations, ColorizeBlendsByAmountMaskOrOpacity) {
  // Without mask or matte: c (1 - h) + (int)(colour h).
  Held<magickBitmap> plain(new magickBitmap(1, 1, 0x00643200));  // r 0, g 50, b 100
  // Red is 0 * 0.5 + (int)(255 * 0.5) = 127, cut off and not rounded; green and blue are just
  // halved, 50 to 25 and 100 to 50.
  ASSERT_EQ(plain->Colorize(0x0000FF, 0.5f, nullptr), 1);  // red 255
  EXPECT_EQ(At(*plain.get(), 0, 0), (std::vector<int>{127, 25, 50, 0}));

  // With matte: h = (1 - o / 255) amount; a fully transparent pixel keeps its colour.
  Held<magickBitmap> matte(FromRgba(2, 1, rgbaPixel{100, 100, 100, 0}));
  // The second pixel gets h = (1 - 255 / 255) * 1 = 0 and stays 100, while the first gets h = 1
  // and turns black.
  Put(*matte.get(), 1, 0, 100, 100, 100, 255);
  ASSERT_EQ(matte->Colorize(0x000000, 1.0f, nullptr), 1);
  EXPECT_EQ(At(*matte.get(), 0, 0)[0], 0);
  EXPECT_EQ(At(*matte.get(), 1, 0)[0], 100);

  // A mask of 255 protects, 0 lets the colour in.
  Held<g8Bitmap> mask(new g8Bitmap(2, 1));
  // Only the first mask pixel is set; the test relies on a new g8Bitmap starting at 0 for the
  // second.
  mask->GetPixels()[0].v = 255;
  Held<magickBitmap> masked(new magickBitmap(2, 1, 0x000000));
  ASSERT_EQ(masked->Colorize(0xFFFFFF, 1.0f, mask.get()), 1);
  EXPECT_EQ(At(*masked.get(), 0, 0)[1], 0);
  EXPECT_EQ(At(*masked.get(), 1, 0)[1], 255);
  // A mask of another size is refused.
  Held<g8Bitmap> small(new g8Bitmap(1, 1));
  // The mask is 1 x 1 and the picture 2 x 1. The mask is matched pixel by pixel, so the sizes must
  // agree.
  EXPECT_EQ(masked->Colorize(0xFFFFFF, 1.0f, small.get()), 0);
}

TEST_F(MagickOperations, ModulateKeepsOrGreysColours) {
  Held<magickBitmap> same(new magickBitmap(3, 1, 0x204080));
  // 100, 100 and 0 are the neutral settings. The colour still goes to another colour space and
  // back, hence the tolerance of 1 in the checks.
  ASSERT_EQ(same->Modulate(100, 100, 0), 1);
  const std::vector<int> c = At(*same.get(), 1, 0);
  EXPECT_NEAR(c[0], 0x80, 1);
  EXPECT_NEAR(c[1], 0x40, 1);
  EXPECT_NEAR(c[2], 0x20, 1);
  // A second argument of 0 takes all saturation away, so the three channels must come out equal,
  // whatever the grey level is.
  ASSERT_EQ(same->Modulate(100, 0, 0), 1);
  const std::vector<int> grey = At(*same.get(), 1, 0);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
  // Half a turn of hue takes red to cyan; a palette image through its map.
  Held<indexedBitmap> palette(new indexedBitmap(2, 1));
  const rgbPixel lut[2] = {{255, 0, 0}, {0, 0, 255}};
  palette->SetLut(lut, 2);
  // The first pixel keeps index 0, red; this one takes index 1, blue.
  palette->GetPixels()[1].v = 1;
  Held<magickBitmap> indexed(new magickBitmap(static_cast<const Bitmap*>(palette.get())));
  // Makes sure the picture still has its palette, or the next call would not test the way through
  // the colour map.
  ASSERT_EQ(indexed->IsIndexedBitmap(), 1);
  ASSERT_EQ(indexed->Modulate(100, 100, 0.5), 1);
  EXPECT_EQ(At(*indexed.get(), 0, 0), (std::vector<int>{0, 255, 255, 0}));
  // Blue lies opposite yellow on the hue circle, so half a turn gives (255, 255, 0).
  EXPECT_EQ(At(*indexed.get(), 1, 0), (std::vector<int>{255, 255, 0, 0}));
}

// A progress callback that returns MagickFalse asks the running operation to stop.
MagickCore::MagickBooleanType StopAtOnce(const char*, MagickCore::MagickOffsetType, MagickCore::MagickSizeType, void*) {
  return MagickCore::MagickFalse;
}

TEST_F(MagickOperations, OwnLoopsStopWhenProgressSaysSo) {
  // The first row is done, then the callback's "stop" ends the loop.
  Held<magickBitmap> b(new magickBitmap(4, 3, 0x0000FF));
  AddMagickHandler(StopAtOnce);
  // Stopping early still counts as done, so the result is 1. This is an EXPECT because a failing
  // ASSERT would leave the test before the handler is removed, and StopAtOnce would then stop
  // operations in later tests.
  EXPECT_EQ(b->Modulate(100, 0, 0), 1);
  RemoveMagickHandler(StopAtOnce);
  // Row 0 was already greyed, so its red equals its green; row 1 was never reached and is still
  // pure red.
  EXPECT_EQ(At(*b.get(), 0, 0)[1], At(*b.get(), 0, 0)[0]);
  EXPECT_EQ(At(*b.get(), 0, 1), (std::vector<int>{255, 0, 0, 0}));
}

TEST_F(MagickOperations, MatteLoops) {
  // A picture built from a plain colour has no matte, so both matte operations refuse it.
  Held<magickBitmap> opaque(new magickBitmap(1, 1, 0));
  EXPECT_EQ(opaque->ModulateMatte(0.5f), 0);
  EXPECT_EQ(opaque->FillMatte(0xFFFFFF), 0);

  Held<magickBitmap> b(FromRgba(3, 1, rgbaPixel{100, 0, 200, 0}));
  Put(*b.get(), 1, 0, 100, 0, 200, 255);
  Put(*b.get(), 2, 0, 100, 0, 200, 51);
  // The weight of the colour is o / 255, the reverse of Colorize with a matte: opaque pixels stay
  // as they are and fully transparent ones take the colour. The opacity itself is not changed,
  // which the ModulateMatte step below depends on.
  ASSERT_EQ(b->FillMatte(0x0000FF), 1);  // red 255
  EXPECT_EQ(At(*b.get(), 0, 0), (std::vector<int>{100, 0, 200, 0}));
  EXPECT_EQ(At(*b.get(), 1, 0), (std::vector<int>{255, 0, 0, 255}));
  // o = 51: c 0.8 + colour 0.2.
  EXPECT_EQ(At(*b.get(), 2, 0), (std::vector<int>{131, 0, 160, 51}));
  // Multiplies the opacity and cuts off the fraction: 255 * 0.5 gives 127 and 51 * 0.5 gives 25.
  ASSERT_EQ(b->ModulateMatte(0.5f), 1);
  EXPECT_EQ(At(*b.get(), 1, 0)[3], 127);
  EXPECT_EQ(At(*b.get(), 2, 0)[3], 25);
}

TEST_F(MagickOperations, ExtractAlphaMatchesWithinFuzz) {
  Held<magickBitmap> b(new magickBitmap(3, 1, 0x0000FF));
  Put(*b.get(), 1, 0, 250, 0, 0, 0);
  Put(*b.get(), 2, 0, 0, 0, 255, 0);
  // The result is a new alphaBitmap owned by the caller, 255 where the colour matches and 0
  // elsewhere. With a fuzz of 0 even 250 against 255 in red is no match.
  Held<alphaBitmap> exact(b->ExtractAlpha(0x0000FF, 0));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->GetPixels()[0].v, 255);
  EXPECT_EQ(exact->GetPixels()[1].v, 0);
  // The second pixel is only 5 away from the colour, within 8.8; the blue one is far outside.
  Held<alphaBitmap> near(b->ExtractAlpha(0x0000FF, 2));  // 8.8 in 8-bit units
  EXPECT_EQ(near->GetPixels()[1].v, 255);
  EXPECT_EQ(near->GetPixels()[2].v, 0);
  // A palette image through its colour map, and through the bitmap base.
  Held<indexedBitmap> palette(new indexedBitmap(2, 1));
  const rgbPixel lut[2] = {{1, 2, 3}, {9, 9, 9}};
  palette->SetLut(lut, 2);
  palette->GetPixels()[1].v = 1;
  Held<alphaBitmap> fromBase(palette->ExtractAlpha(0x090909, 0));
  ASSERT_TRUE(fromBase);
  EXPECT_EQ(fromBase->GetPixels()[0].v, 0);
  EXPECT_EQ(fromBase->GetPixels()[1].v, 255);
  // Going through the base class must not turn the palette bitmap into another type.
  EXPECT_EQ(palette->GetBaseClass(), BITMAP_INDEXED);
}

TEST_F(MagickOperations, CanvasAndCentring) {
  Held<magickBitmap> b(new magickBitmap(2, 2, 0x0000FF));
  // One side that is too small is enough for a refusal, even though the height of 4 would do. A
  // refused call leaves the size alone.
  EXPECT_EQ(b->CenterBitmap(1, 4, 0), 0);  // smaller: refused
  EXPECT_EQ(b->GetWidth(), 2);
  // The 2 x 2 picture lands at ((5 - 2) / 2, (4 - 2) / 2) = (1, 1). The odd spare column falls on
  // the right, so columns 1 and 2 are red and column 3 is already fill.
  ASSERT_EQ(b->CenterBitmap(5, 4, 0x00FF00), 1);
  EXPECT_EQ(b->GetWidth(), 5);
  EXPECT_EQ(At(*b.get(), 0, 0), (std::vector<int>{0, 255, 0, 0}));
  EXPECT_EQ(At(*b.get(), 1, 1), (std::vector<int>{255, 0, 0, 0}));
  EXPECT_EQ(At(*b.get(), 2, 2), (std::vector<int>{255, 0, 0, 0}));
  EXPECT_EQ(At(*b.get(), 3, 1), (std::vector<int>{0, 255, 0, 0}));
  // A grey picture gets the grey level of the colour.
  Held<g8Bitmap> grey(new g8Bitmap(1, 1));
  // Red weighs about 0.299 in the grey level: 0.299 * 255 = 76.2, stored as 76. The old pixel,
  // still 0, moves to the middle at index 1.
  ASSERT_EQ(grey->CenterBitmap(3, 1, 0x0000FF), 1);
  EXPECT_EQ(grey->GetPixels()[0].v, 76);
  EXPECT_EQ(grey->GetPixels()[1].v, 0);
}

TEST_F(MagickOperations, ResamplingFamilies) {
  // Point sampling and Lanczos differ on a checkerboard.
  Held<g8Bitmap> board(new g8Bitmap(8, 8));
  for (int i = 0; i < 64; ++i) board->GetPixels()[i].v = ((i / 8 + i % 8) & 1) ? 255 : 0;
  // Both calls resize in place, so each needs its own copy of the board.
  Held<Bitmap> fast(board->Copy()), smooth(board->Copy());
  ASSERT_EQ(fast->FastZoom(5, 5, 0), 1);
  ASSERT_EQ(smooth->Resize(5, 5, 0), 1);
  EXPECT_GT(CompareBitmap(fast.get(), smooth.get()), 1.0);
  const g8Pixel* f = static_cast<g8Bitmap*>(fast.get())->GetPixels();
  // Point sampling only picks existing pixels, so no value between black and white may appear; a
  // filter would mix them.
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(f[i].v == 0 || f[i].v == 255);

  Held<rgbBitmap> wide(new rgbBitmap(40, 20));
  // With 1 as the last argument the size is a box to fit into with the proportions kept: the
  // factor is min(10 / 40, 10 / 20) = 0.25, giving 10 x 5.
  ASSERT_EQ(wide->Scale(10, 10, 1), 1);
  EXPECT_EQ(wide->GetWidth(), 10);
  EXPECT_EQ(wide->GetHeight(), 5);
  EXPECT_EQ(wide->Scale(0, 10, 0), 0);
  // With 0 as the last argument the picture is stretched to exactly the size asked for.
  EXPECT_EQ(wide->Scale(3, 7, 0), 1);
  EXPECT_EQ(wide->GetHeight(), 7);
  Held<rgbBitmap> thin(new rgbBitmap(100, 1));
  // The factor 0.1 would leave a height of 0.1; a side never drops below one pixel here.
  ASSERT_EQ(thin->Scale(10, 10, 1), 1);
  EXPECT_EQ(thin->GetHeight(), 1);
  // Seam carving: either done at the size or refused, never a wrong size.
  Held<rgbBitmap> carved(new rgbBitmap(20, 10));
  const int carvedResult = carved->LiquidResize(15, 10, 0, 0, 0);
  // The test accepts both outcomes, but the width has to agree with the returned result.
  EXPECT_EQ(carved->GetWidth(), carvedResult == 1 ? 15 : 20);
  EXPECT_EQ(carved->LiquidResize(0, 10, 0, 0, 0), 0);
}

TEST_F(MagickOperations, SingleCallsChangeThePicture) {
  // Each call on a small picture with a bright corner: done, same size
  // (a wave grows it), and the picture changed unless it is a no-op.
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no wrapper type.
    int (*run)(magickBitmap&);
    // Where this is false, only the result and the size are checked, as the operation may leave
    // this particular picture as it was.
    bool changes;
  } cases[] = {
      {"Blur", [](magickBitmap& b) { return b.Blur(1, 1); }, true},
      {"Charcoal", [](magickBitmap& b) { return b.Charcoal(1, 1); }, true},
      {"Contrast", [](magickBitmap& b) { return b.Contrast(1); }, true},
      {"Despeckle", [](magickBitmap& b) { return b.Despeckle(); }, true},
      {"Edge", [](magickBitmap& b) { return b.Edge(1); }, true},
      {"Emboss", [](magickBitmap& b) { return b.Emboss(1, 1); }, true},
      {"Enhance", [](magickBitmap& b) { return b.Enhance(); }, false},
      {"Equalize", [](magickBitmap& b) { return b.Equalize(); }, true},
      {"Gamma", [](magickBitmap& b) { return b.Gamma(2.0); }, true},
      {"Gamma3", [](magickBitmap& b) { return b.Gamma(2.0, 1.0, 1.0); }, true},
      {"GaussianBlur", [](magickBitmap& b) { return b.GaussianBlur(2, 1); }, true},
      {"Implode", [](magickBitmap& b) { return b.Implode(0.5); }, true},
      {"Invert", [](magickBitmap& b) { return b.Invert(0); }, true},
      {"MedianFilter", [](magickBitmap& b) { return b.MedianFilter(3); }, true},
      {"Normalize", [](magickBitmap& b) { return b.Normalize(); }, true},
      {"OilPaint", [](magickBitmap& b) { return b.OilPaint(2); }, true},
      {"Raise", [](magickBitmap& b) { return b.Raise(1); }, true},
      {"ReduceNoise", [](magickBitmap& b) { return b.ReduceNoise(3); }, true},
      {"Segment", [](magickBitmap& b) { return b.Segment(1, 1.5); }, false},
      {"Shade", [](magickBitmap& b) { return b.Shade(30, 30, 0); }, true},
      {"Sharpen", [](magickBitmap& b) { return b.Sharpen(1, 1); }, true},
      {"SigmoidalContrast", [](magickBitmap& b) { return b.SigmoidalContrast(1, 5, 32768); }, true},
      {"Solarize", [](magickBitmap& b) { return b.Solarize(1000); }, true},
      {"Spread", [](magickBitmap& b) { return b.Spread(3); }, true},
      {"Swirl", [](magickBitmap& b) { return b.Swirl(90); }, true},
      {"UnsharpMask", [](magickBitmap& b) { return b.UnsharpMask(2, 1, 100, 0); }, true},
      {"Sepia", [](magickBitmap& b) { return b.Sepia(32768); }, true},
      {"Sketch", [](magickBitmap& b) { return b.Sketch(2, 1, 45); }, true},
      {"AddNoise", [](magickBitmap& b) { return b.AddNoise(MagickCore::GaussianNoise); }, true},
      {"Reverse", [](magickBitmap& b) { return b.Reverse(1, 0); }, true},
  };
  for (const Case& c : cases) {
    // A fresh picture for each case, so that no operation sees what an earlier one left and the
    // order of the table doesn't matter.
    Held<magickBitmap> b(new magickBitmap(20, 20, 0x404040));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Put(*b.get(), x, y, 250, 200, 100, 0);
    Put(*b.get(), 12, 12, 255, 255, 255, 0);  // a lone pixel for the noise filters
    // Taken after the pixels are set and before the run, since the operation overwrites the
    // picture it works on.
    Held<Bitmap> before(b->Copy());
    EXPECT_EQ(c.run(*b.get()), 1) << c.name;
    EXPECT_EQ(b->GetWidth(), 20) << c.name;
    EXPECT_EQ(b->GetHeight(), 20) << c.name;
    if (c.changes) {
      EXPECT_GT(CompareBitmap(b.get(), before.get()), 0.0) << c.name;
    }
  }
  // A wave grows the picture; the uncovered part takes the colour.
  Held<magickBitmap> waved(new magickBitmap(20, 10, 0x000000));
  const unsigned long background = waved->SetBackgroundColor(0x123456);
  // An amplitude of 2 needs 2 more rows above and below: 10 + 2 * 2 = 14. The fill colour is
  // passed to the call, and the picture's own background colour must be the same afterwards.
  ASSERT_EQ(waved->Wave(2, 10, 0x0000FF), 1);
  EXPECT_EQ(waved->GetHeight(), 14);
  EXPECT_EQ(waved->GetBackgroundColor(), 0x123456u);
  waved->SetBackgroundColor(background);
}

TEST_F(MagickOperations, ColourReplacementAndFills) {
  Held<magickBitmap> b(new magickBitmap(4, 1, 0x0000FF));
  Put(*b.get(), 1, 0, 250, 0, 0, 0);
  Put(*b.get(), 3, 0, 0, 0, 255, 0);
  const float fuzz = b->GetFuzz();
  // Only an exact match is replaced at fuzz 0: pixel 0 turns green, while 250 in red stays.
  ASSERT_EQ(b->ReplaceColor(0x0000FF, 0x00FF00, 0), 1);
  EXPECT_EQ(At(*b.get(), 0, 0)[1], 255);
  EXPECT_EQ(At(*b.get(), 1, 0)[0], 250);  // outside fuzz 0
  EXPECT_FLOAT_EQ(b->GetFuzz(), fuzz);   // restored

  // The fill stops at the blue pixel; its fuzz stays set.
  Held<magickBitmap> f(new magickBitmap(4, 1, 0x000000));
  Put(*f.get(), 2, 0, 0, 0, 255, 0);
  // Pixel 3 is as black as the start point but lies behind the blue one, so it is not connected
  // and must stay black. In contrast to ReplaceColor, the fuzz given here remains in the picture's
  // settings.
  ASSERT_EQ(f->Fill(CXPoint(0, 0), 0xFFFFFF, 0.1f, 0, 0), 1);
  EXPECT_EQ(At(*f.get(), 1, 0)[0], 255);
  EXPECT_EQ(At(*f.get(), 3, 0)[0], 0);
  EXPECT_NEAR(f->GetFuzz(), 0.1f, 1e-5);
  // With a texture.
  Held<magickBitmap> t(new magickBitmap(4, 1, 0x000000));
  Held<rgbBitmap> tile(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{9, 8, 7}));
  // The row is a single colour, so the fill reaches all four pixels, and the tile of width 2 has
  // to repeat to cover them.
  ASSERT_EQ(t->Fill(CXPoint(0, 0), tile.get(), 0, 0, 0), 1);
  EXPECT_EQ(At(*t.get(), 3, 0), (std::vector<int>{9, 8, 7, 0}));
  // The cast picks the overload that takes a texture; without a texture there is nothing to fill
  // with and the call is refused.
  EXPECT_EQ(t->Fill(CXPoint(0, 0), static_cast<const Bitmap*>(nullptr), 0, 0, 0), 0);
}

TEST_F(MagickOperations, StereoAndWatermark) {
  Held<magickBitmap> left(new magickBitmap(10, 4, 0x808080));
  Put(*left.get(), 0, 0, 255, 255, 255, 0);
  // A right view is optional, so null is accepted here, while Watermark below refuses a null mark.
  ASSERT_EQ(left->Stereo(nullptr), 1);
  EXPECT_EQ(left->GetWidth(), 10);
  Held<magickBitmap> marked(new magickBitmap(16, 16, 0x808080));
  Held<g8Bitmap> mark(FilledBitmap<g8Bitmap>(4, 4, g8Pixel{255}));
  EXPECT_EQ(marked->Watermark(mark.get()), 1);
  EXPECT_EQ(marked->Watermark(nullptr), 0);
  // Through the bitmap base, on the bitmap itself as its right view.
  Held<rgbBitmap> rgb(FilledBitmap<rgbBitmap>(10, 4, rgbPixel{10, 200, 30}));
  // The same bitmap serves as source and target, so the call has to cope with both being one
  // object, and the type must still be RGB afterwards.
  EXPECT_EQ(rgb->Stereo(rgb.get()), 1);
  EXPECT_EQ(rgb->GetBaseClass(), BITMAP_RGB);
}

TEST_F(MagickOperations, AnnotateFitsTheText) {
  Held<magickBitmap> b(new magickBitmap(100, 30, 0xFFFFFF));
  CXTString<wchar_t> font;
  CXRect rect(0, 0, 0, 0);
  // The font and the rectangle are passed in empty and filled in by the call: a default font, and
  // the whole picture as the area. The result is kept and asserted later, so these two are checked
  // even if the drawing fails.
  const int done = b->Annotate(L"A rather long line of text to fit", 0x000000, 255, 0xFFFFFFFFu, font, rect, 0,
                               MagickCore::NorthWestGravity);
  EXPECT_EQ(font, CXTString<wchar_t>(L"Arial"));
  EXPECT_EQ(rect, CXRect(0, 0, 100, 30));
  // The text fits the width: a small point size, and ink on the picture.
  ASSERT_EQ(done, 1);
  EXPECT_GE(b->GetImage()->fontPointsize(), 1.0);
  EXPECT_LT(b->GetImage()->fontPointsize(), 10.0);
  Magick::Image::ImageStatistics stats;
  b->GetStats(stats);
  // The paper is white, 65535 in each pixel; a red minimum under half of that can only come from
  // the dark text.
  EXPECT_LT(stats.red.minimum, 32768.0);
  // A text far wider than the picture still gets a point size of 1.
  Held<magickBitmap> narrow(new magickBitmap(100, 30, 0xFFFFFF));
  CXTString<wchar_t> wide;
  for (int i = 0; i < 400; ++i) wide += L'W';
  CXRect all(0, 0, 0, 0);
  // 400 letters on 100 pixels leave a quarter of a pixel for each, so no readable size fits, and
  // the point size stops at its lower limit of 1. The font still holds the name that the first
  // call filled in.
  ASSERT_EQ(narrow->Annotate(wide, 0, 255, 0xFFFFFFFFu, font, all, 0, MagickCore::NorthWestGravity), 1);
  EXPECT_EQ(narrow->GetImage()->fontPointsize(), 1.0);
  // A picture without pixels has no room for text and is refused.
  Held<magickBitmap> empty(new magickBitmap(0, 0, 0));
  EXPECT_EQ(empty->Annotate(L"x", 0, 255, 10, font, rect, 0, MagickCore::CenterGravity), 0);
}

TEST_F(MagickOperations, ShadowAndPolaroidGrowTheCanvas) {
  Held<magickBitmap> b(new magickBitmap(20, 10, 0x0000FF));
  const unsigned long background = b->SetBackgroundColor(0x010203);
  // The picture's rectangle moved by (3, 2) is (3, 2, 23, 12); widened by 4 on each side it
  // becomes the shadow's (-1, -2, 27, 16). The new canvas is the union of both rectangles, and the
  // old corner moves by (1, 2) so that nothing has a negative position.
  ASSERT_EQ(b->Shadow(80, 4, CFSize(3, 2), 0x000000, 0xFFFFFF, 0), 1);
  // R = (0,0,20,10), S = (-1,-2,27,16): U is 28 x 18, R lands at (1, 2).
  EXPECT_EQ(b->GetWidth(), 28);
  EXPECT_EQ(b->GetHeight(), 18);
  EXPECT_EQ(At(*b.get(), 1, 2), (std::vector<int>{255, 0, 0, 0}));
  EXPECT_EQ(At(*b.get(), 0, 0), (std::vector<int>{255, 255, 255, 0}));
  EXPECT_EQ(b->GetBackgroundColor(), 0x010203u);
  b->SetBackgroundColor(background);

  Held<magickBitmap> photo(new magickBitmap(20, 20, 0x0000FF));
  // The library's polaroid effect takes its text from the Caption property, so one is planted here
  // to show that a call with an empty text neither loses nor replaces it.
  MagickCore::SetImageProperty(photo->GetImage()->image(), "Caption", "kept");
  CXTString<wchar_t> none;
  ASSERT_EQ(photo->Polaroid(none, 0, 0x000000, 0xFFFFFF, 0), 1);
  EXPECT_GT(photo->GetWidth(), 20);
  EXPECT_GT(photo->GetHeight(), 20);
  EXPECT_STREQ(MagickCore::GetImageProperty(photo->GetImage()->constImage(), "Caption"), "kept");
}

TEST_F(MagickOperations, DeviceIndependentRows) {
  Held<magickBitmap> b(FromRgba(2, 2, rgbaPixel{50, 100, 200, 0}));
  Put(*b.get(), 1, 0, 50, 100, 200, 255);
  Put(*b.get(), 0, 1, 10, 20, 30, 0);
  // 24 bits: rows bottom-up, padded to 8 bytes.
  std::vector<uint8_t> dib24(16, 0xEE);
  // A row of 2 pixels takes 6 bytes, padded to 8, with blue first. The bottom row comes first, so
  // byte 0 is the blue of pixel (0, 1), 30, and the top row starts at byte 8 with 200. The 0xEE
  // filling shows which bytes are never written.
  b->ConvertTo24NTBitmap(dib24.data(), 2, 2);
  EXPECT_EQ(dib24[0], 30);
  EXPECT_EQ(dib24[2], 10);
  EXPECT_EQ(dib24[6], 0xEE);  // padding untouched
  EXPECT_EQ(dib24[8], 200);
  EXPECT_EQ(dib24[10], 50);
  // 32 bits premultiplied: opacity 255 gives 0,0,0,0; opacity 0 keeps the colour.
  std::vector<uint8_t> dib32(16);
  // Alpha is 255 - opacity, and the last argument asks for it. The top row is at bytes 8 to 15:
  // its first pixel is opaque and keeps 200, 100, 50 with alpha 255, the second becomes all zero.
  b->ConvertTo32NTBitmap(dib32.data(), 2, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(dib32.begin() + 8, dib32.end()), (std::vector<uint8_t>{200, 100, 50, 255, 0, 0, 0, 0}));
  // Without alpha the matte is ignored: byte 15 belongs to the fully transparent pixel and is 255
  // all the same.
  b->ConvertTo32NTBitmap(dib32.data(), 2, 2, 0);
  EXPECT_EQ(dib32[15], 255);
  // 8 bits: indexes and the colour map of a palette picture.
  Held<indexedBitmap> palette(new indexedBitmap(3, 1));
  const rgbPixel lut[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  palette->SetLut(lut, 3);
  palette->GetPixels()[1].v = 2;
  Held<magickBitmap> indexed(new magickBitmap(static_cast<const Bitmap*>(palette.get())));
  std::vector<uint8_t> dib8(4, 0xEE);
  RGBQUAD colours[256];
  int count = 0;
  // Three index bytes are padded to 4, and the padding keeps its 0xEE. The caller provides room
  // for 256 colours and gets back how many were filled in.
  indexed->ConvertTo8NTBitmap(dib8.data(), 3, 1, colours, count);
  EXPECT_EQ(dib8, (std::vector<uint8_t>{0, 2, 0, 0xEE}));
  // The map may have more entries than the palette given. This has to be an ASSERT, because
  // colours is not initialised and entry 2 may be read only if it was written.
  ASSERT_GE(count, 3);
  EXPECT_EQ(colours[2].rgbBlue, 9);
  EXPECT_EQ(colours[2].rgbRed, 7);
  // A size that is not the picture's writes nothing.
  std::vector<uint8_t> wrong(4, 0xEE);
  // The picture is 2 x 2, so a claimed size of 1 x 1 does not fit and the buffer must keep its
  // filling.
  b->ConvertTo24NTBitmap(wrong.data(), 1, 1);
  EXPECT_EQ(wrong[0], 0xEE);
}

TEST_F(MagickOperations, MorphologyAndSettings) {
  Held<magickBitmap> b(new magickBitmap(5, 5, 0x000000));
  Put(*b.get(), 2, 2, 255, 255, 255, 0);
  // The square of radius 1 covers 3 x 3 pixels, so the white pixel at (2, 2) spreads to (1, 1) but
  // not to (0, 0). The result is a new image; b itself is unchanged and used again below.
  MagickCore::Image* dilated =
      MagickMorphology(b->GetImage()->constImage(), L"Square:1", MagickCore::DefaultChannels, MagickCore::DilateMorphology, 1);
  ASSERT_NE(dilated, nullptr);
  // The image is handed to the new magickBitmap, and the test does not free it separately.
  Held<magickBitmap> result(new magickBitmap(dilated));
  EXPECT_EQ(At(*result.get(), 1, 1)[0], 255);
  EXPECT_EQ(At(*result.get(), 0, 0)[0], 0);
  EXPECT_EQ(MagickMorphology(b->GetImage()->constImage(), L"no such kernel", MagickCore::DefaultChannels,
                             MagickCore::DilateMorphology, 1),
            nullptr);

  b->SetBorderColor(0x112233);
  // The setters return the value they replace, so a second call reads back what the first one
  // stored.
  EXPECT_EQ(b->SetBorderColor(0), 0x112233u);
  b->SetIOQuality(42);
  EXPECT_EQ(b->SetIOQuality(90), 42);
  Magick::Image::ImageStatistics stats;
  EXPECT_EQ(b->GetStats(stats), 1);
  EXPECT_GT(stats.red.maximum, 0);
  b->KeepChannel(MagickCore::RedChannel);
  EXPECT_EQ(At(*b.get(), 2, 2)[1], 255);
  MagickCore::MagickPixelPacket p, q;
  InitMagickPixelPacket(b->GetImage()->constImage(), &p);
  InitMagickPixelPacket(b->GetImage()->constImage(), &q);
  // Both packets are set up from the same image in the same way, so they have to compare as
  // similar.
  EXPECT_EQ(IsColorSimilar(&p, &q), 1);
}

}  // namespace
