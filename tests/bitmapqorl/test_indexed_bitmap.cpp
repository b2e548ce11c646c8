/*
 * Checks how palette bitmaps keep their colours and how a true-colour image is reduced to one. The
 * first test sets palettes and pixels directly, while the others go through indexedBitmap::Create
 * and look at the mode, the palette text and the pixel indexes it gives. Small generated images
 * make the results predictable, and the golden test fixes them exactly. Created bitmaps go into a
 * Held, which owns them, except where Create returns its own source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"

namespace {

// A 16 x 16 image: red rises to the right, green downwards, blue is a
// checker of 0 and 200.
rgbBitmap* Gradient() {
  auto* b = new rgbBitmap(16, 16);
  // 15 * 17 = 255, so red and green cover the full byte range in sixteen equal steps.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) b->GetLine(y)[x] = rgbPixel{uint8_t(x * 17), uint8_t(y * 17), uint8_t((x + y) % 2 ? 200 : 0)};
  return b;
}

// 300 distinct colours in a 20 x 15 image.
rgbBitmap* ManyColours() {
  auto* b = new rgbBitmap(20, 15);
  // Red repeats after 256 pixels, but green is then 100 instead of 0, so the last 44 pixels still
  // differ from the first ones.
  for (int i = 0; i < 300; ++i) b->GetPixels()[i] = rgbPixel{uint8_t(i % 256), uint8_t(i / 256 * 100), uint8_t(i % 7 * 30)};
  return b;
}

std::string PaletteText(const indexedBitmap& b, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const rgbPixel& p = b.GetLut()[i];
    s += std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ";";
  }
  return s;
}

}  // namespace

TEST(IndexedBitmap, PaletteAccessors) {
  Held<indexedBitmap> b(new indexedBitmap(2, 2));
  EXPECT_EQ(b->GetBaseClass(), BITMAP_INDEXED);
  // A count above 256 is cut to 256, and the count actually used is returned.
  EXPECT_EQ(b->SetColorNbr(300), 256);
  const rgbPixel two[2] = {{1, 2, 3}, {4, 5, 6}};
  // A count of 1 still takes both entries, while 257 below is refused and leaves the palette as it
  // was.
  b->SetLut(two, 1);
  EXPECT_EQ(b->GetColorNbr(), 2);
  EXPECT_EQ(b->GetLut()[1].r, 4);
  b->SetLut(two, 257);
  EXPECT_EQ(b->GetColorNbr(), 2);
  unsigned char bits = 9;
  struct Case {
    unsigned short count, formatted;
    unsigned char bits;
  };
  // The count is rounded down to a power of two with its bits per index: 17 gives 16 colours and 4
  // bits. A count of 0 is treated as 1 colour with 0 bits.
  for (const Case& c : {Case{256, 256, 8}, Case{17, 16, 4}, Case{1, 1, 0}, Case{0, 1, 0}}) {
    b->SetColorNbr(c.count);
    EXPECT_EQ(b->GetFormatedColorNbr(bits), c.formatted);
    EXPECT_EQ(bits, c.bits);
  }
  CXTString<wchar_t> name;
  // Changing the count leaves the entries alone, so index 1 still means 4, 5, 6 in the copy and in
  // the converted pixel.
  b->SetColorNbr(16);
  b->GetTypeName(name);
  EXPECT_EQ(name, L"Indexed RGB channel (16 colors)");
  b->GetLine(1)[1].v = 1;
  Held<> copy(b->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(static_cast<indexedBitmap*>(copy.get())->GetLut()[1].g, 5);
  EXPECT_EQ(static_cast<indexedBitmap*>(copy.get())->GetLine(1)[1].v, 1);
  SPix s;
  b->ToSPixel(b->GetLine(1) + 1, s);
  EXPECT_EQ(s.b, 6u);
  EXPECT_EQ(s.flags, 5);
  Held<> mono(Bitmap::CreateBitmap(BITMAP_MONOCHROME, 3, 3));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->GetBaseClass(), BITMAP_MONOCHROME);
  EXPECT_EQ(mono->GetLine(0), nullptr);  // no typed row for the monochrome family
}

TEST(IndexedBitmap, OneColourReducesExactly) {
  Held<rgbBitmap> one(FilledBitmap<rgbBitmap>(3, 2, rgbPixel{200, 10, 20}));
  Held<indexedBitmap> b(indexedBitmap::Create(one.get(), 0, 256, 0x21));
  ASSERT_TRUE(b);
  // One colour still gives a palette of two. Entry 0 is a filler, and the pixels use entry 1.
  EXPECT_EQ(b->GetColorNbr(), 2);
  EXPECT_EQ(b->GetIndexedMode(), INDEXED_MODE_EXACT);
  EXPECT_EQ(PaletteText(*b.get(), 2), "55,55,55;200,10,20;");
  for (size_t i = 0; i < b->GetPixelCount(); ++i) EXPECT_EQ(b->GetPixels()[i].v, 1);
}

TEST(IndexedBitmap, CreateChoosesTheReduction) {
  Held<rgbBitmap> many(ManyColours());
  EXPECT_EQ(indexedBitmap::GetColorNbr(many.get(), 0, nullptr), 300);
  EXPECT_EQ(indexedBitmap::GetColorNbr(many.get(), 1, nullptr), -1);
  // Refused requests give null: more than 256 colours, or one of the two option values below.
  EXPECT_EQ(indexedBitmap::Create(many.get(), 0, 300, 0x21), nullptr);
  EXPECT_EQ(indexedBitmap::Create(many.get(), 0, 256, 0x2), nullptr);
  EXPECT_EQ(indexedBitmap::Create(many.get(), 0, 256, 0x20), nullptr);
  Held<indexedBitmap> wu(indexedBitmap::Create(many.get(), 0, 256, 0x21));
  ASSERT_TRUE(wu);
  EXPECT_EQ(wu->GetIndexedMode(), INDEXED_MODE_ADAPTIVE);
  EXPECT_EQ(wu->GetColorNbr(), 256);
  Held<indexedBitmap> cut(indexedBitmap::Create(many.get(), 0, 256, 0x31));
  ASSERT_TRUE(cut);
  // A request for one colour is raised to two.
  Held<indexedBitmap> two(indexedBitmap::Create(many.get(), 0, 1, 0x1));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->GetColorNbr(), 2);
  Held<indexedBitmap> mono(indexedBitmap::Create(many.get(), 0, 256, 0x41));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->GetType(), BITMAP_MONOCHROME);
  EXPECT_EQ(PaletteText(*mono.get(), 2), "0,0,0;255,255,255;");
  for (size_t i = 0; i < mono->GetPixelCount(); ++i) ASSERT_LT(mono->GetPixels()[i].v, 2);

  // An indexed source of the asked count is handed back or copied.
  wu->SetColorNbr(16);
  // With 1 as second argument the source itself comes back. It stays in the one Held, since a
  // second owner would delete it twice.
  EXPECT_EQ(indexedBitmap::Create(wu.get(), 1, 16, 0x1), wu.get());
  Held<indexedBitmap> copy(indexedBitmap::Create(wu.get(), 0, 16, 0x1));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), wu.get());
}

TEST(IndexedBitmap, GoldenPalettes) {
  Held<rgbBitmap> image(Gradient());
  Held<indexedBitmap> wu(indexedBitmap::Create(image.get(), 0, 4, 0x1));
  Held<indexedBitmap> cut(indexedBitmap::Create(image.get(), 0, 4, 0x11));
  ASSERT_TRUE(wu);
  ASSERT_TRUE(cut);
  // Red and blue are split and green is averaged: red steps 0 to 7 average 59.5 and steps 8 to 15
  // average 195.5, both rounded down.
  EXPECT_EQ(PaletteText(*wu.get(), 4), "59,127,0;59,127,200;195,127,0;195,127,200;");
  EXPECT_EQ(PaletteText(*cut.get(), 4), "60,60,102;60,196,102;196,60,102;196,196,102;");
  std::string wuIdx, cutIdx;
  for (int x = 0; x < 16; ++x) wuIdx += char('0' + wu->GetLine(5)[x].v), cutIdx += char('0' + cut->GetLine(5)[x].v);
  EXPECT_EQ(wuIdx, "1010101032323232");
  // At x 9 red is 153, nearer to 196 than to 60, yet the index is 0. The indexes are thus no plain
  // nearest match.
  EXPECT_EQ(cutIdx, "0000000020222222");
  // Deterministic: a second run gives the same indexes.
  Held<indexedBitmap> again(indexedBitmap::Create(image.get(), 0, 4, 0x11));
  EXPECT_EQ(0, std::memcmp(again->GetPixels(), cut->GetPixels(), cut->GetPixelCount()));
}

TEST(IndexedBitmap, NearColoursAreNotDithered) {
  // Two colours only, each within 4 of the palette the quantiser makes: no
  // dither pattern appears whatever error is carried.
  Held<rgbBitmap> image(new rgbBitmap(8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image->GetLine(y)[x] = x < 4 ? rgbPixel{10, 10, 10} : rgbPixel{240, 240, 240};
  Held<indexedBitmap> cut(indexedBitmap::Create(image.get(), 0, 2, 0x11));
  ASSERT_TRUE(cut);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cut->GetLine(y)[x].v, cut->GetLine(0)[x < 4 ? 0 : 7].v);
  // Without this check, an image reduced to a single index would pass the loop above.
  EXPECT_NE(cut->GetLine(0)[0].v, cut->GetLine(0)[7].v);
}
