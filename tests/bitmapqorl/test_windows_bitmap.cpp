#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"

namespace {

std::vector<uint8_t> Rows(const NTBitmap& b) {
  std::vector<uint8_t> rows;
  EXPECT_TRUE(b.GetRows(rows));
  return rows;
}

// A memory context with a 32-bit bitmap of the size selected.
class Canvas {
 public:
  Canvas(int w, int h) {
    m_dc.CreateCompatibleDC(nullptr);
    m_bitmap.CreateCompatibleBitmap(nullptr, w, h);
    m_old = m_dc.SelectObject(HGDIOBJ(HBITMAP(m_bitmap)));
  }
  ~Canvas() { m_dc.SelectObject(m_old); }
  CDC* dc() { return &m_dc; }
  COLORREF At(int x, int y) { return GetPixel(m_dc, x, y); }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HGDIOBJ m_old = nullptr;
};

}  // namespace

TEST(NTBitmapSection, AlphaPremultipliedOrDropped) {
  Held<rgbaBitmap> rgba(new rgbaBitmap(2, 1));
  rgba->GetPixels()[0] = rgbaPixel{200, 100, 50, 255};
  rgba->GetPixels()[1] = rgbaPixel{200, 100, 50, 0};
  NTBitmap premultiplied(rgba.get(), true);
  ASSERT_EQ(premultiplied.GetDepthColor(), 32);
  EXPECT_TRUE(premultiplied.HasAlpha());
  EXPECT_EQ(Rows(premultiplied), (std::vector<uint8_t>{0, 0, 0, 0, 50, 100, 200, 255}));
  NTBitmap straight;
  straight.Attach(rgba.get(), true, false);
  EXPECT_EQ(Rows(straight), (std::vector<uint8_t>{50, 100, 200, 0, 50, 100, 200, 255}));
  NTBitmap opaque(rgba.get(), false);
  EXPECT_EQ(opaque.GetDepthColor(), 24);
  EXPECT_EQ(Rows(opaque), (std::vector<uint8_t>{50, 100, 200, 50, 100, 200, 0, 0}));

  NTBitmap empty;
  EXPECT_EQ(empty.GetDepthColor(), 0);
  EXPECT_FALSE(empty.HasAlpha());
  EXPECT_TRUE(empty.Attach(static_cast<const Bitmap*>(nullptr), true));
  EXPECT_EQ(empty.GetHandle(), nullptr);
}

TEST(NTBitmapSection, IndexedAndGreyPictures) {
  // Indexed colours through the palette; rows bottom-up.
  Held<indexedBitmap> indexed(new indexedBitmap(1, 2));
  const rgbPixel lut[2] = {{1, 2, 3}, {4, 5, 6}};
  indexed->SetLut(lut, 2);
  indexed->GetPixels()[1].v = 1;
  NTBitmap a(indexed.get(), false);
  EXPECT_EQ(a.GetDepthColor(), 24);
  EXPECT_EQ(Rows(a), (std::vector<uint8_t>{6, 5, 4, 0, 3, 2, 1, 0}));
  Held<gaBitmap> grey(new gaBitmap(1, 1));
  grey->GetPixels()[0] = gaPixel{100, 0};
  NTBitmap b(grey.get(), true);
  EXPECT_EQ(Rows(b), (std::vector<uint8_t>{100, 100, 100, 255}));
}

TEST(NTBitmapSection, CopiesOwnTheirOwnSection) {
  Held<rgbBitmap> rgb(FilledBitmap<rgbBitmap>(3, 2, rgbPixel{9, 8, 7}));
  NTBitmap a(rgb.get(), false);
  NTBitmap b(a);
  NTBitmap c;
  c = a;
  EXPECT_NE(b.GetHandle(), a.GetHandle());
  EXPECT_NE(c.GetHandle(), a.GetHandle());
  EXPECT_EQ(Rows(b), Rows(a));
  a.Detach();
  EXPECT_EQ(Rows(c).size(), 2u * 12u);
  HBITMAP handed = c.SafeDetach();
  EXPECT_EQ(c.GetDepthColor(), 0);
  EXPECT_TRUE(DeleteObject(handed));
}

TEST(NTBitmapSection, FittingPlacement) {
  NTBitmap b;
  b.Create(100, 50, 24);
  struct Case {
    int flags, x, y;
    float scale;
  } cases[] = {{6, 150, 175, 1.0f}, {2, 0, 100, 4.0f}, {0, 0, 0, 4.0f}, {4, 0, 0, 1.0f}};
  for (const Case& c : cases) {
    int x, y;
    float scale;
    b.DrawToFitInfo(x, y, scale, CRect(0, 0, 400, 400), c.flags);
    EXPECT_TRUE(x == c.x && y == c.y && scale == c.scale) << c.flags << ": " << x << "," << y << " " << scale;
  }
  // Shrunk to fit whatever flag 4 says.
  int x, y;
  float scale;
  b.DrawToFitInfo(x, y, scale, CRect(10, 10, 60, 60), 6);
  EXPECT_TRUE(scale == 0.5f && x == 10 && y == 22);
}

TEST(NTBitmapSection, DrawingAndBlending) {
  Held<rgbBitmap> red(FilledBitmap<rgbBitmap>(4, 4, rgbPixel{255, 0, 0}));
  NTBitmap b(red.get(), false);
  Canvas canvas(40, 40);
  b.Draw(canvas.dc(), 2, 2, 2.0f, 0);
  EXPECT_EQ(canvas.At(2, 2), 0x0000FFu);
  EXPECT_EQ(canvas.At(9, 9), 0x0000FFu);
  EXPECT_EQ(canvas.At(10, 10), 0u);
  // Half opacity over black.
  b.DrawAlpha(canvas.dc(), CRect(20, 20, 24, 24), 0.5f, 0);
  EXPECT_NEAR(double(canvas.At(21, 21) & 0xFF), 127.0, 1.0);
  // A fully transparent picture on the checkerboard shows the squares.
  Held<rgbaBitmap> clear(FilledBitmap<rgbaBitmap>(32, 32, rgbaPixel{0, 0, 0, 255}));
  NTBitmap glass(clear.get(), true);
  Canvas board(32, 32);
  glass.AlphaDrawInViewport(board.dc(), CRect(0, 0, 32, 32), CRect(0, 0, 32, 32), 1.0f, 0x40);
  EXPECT_EQ(board.At(0, 0), 0x808080u);
  EXPECT_EQ(board.At(16, 0), 0xC0C0C0u);
  EXPECT_EQ(board.At(16, 16), 0x808080u);
}

TEST(WindowsBitmapBlock, RoundTripByteForByte) {
  // 3 x 2, 24 bits: 44 bytes of header, two rows of 12 bytes.
  Held<rgbBitmap> rgb(new rgbBitmap(3, 2));
  for (int i = 0; i < 6; ++i) rgb->GetPixels()[i] = rgbPixel{uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)};
  CBitmap bitmap;
  ASSERT_TRUE(MakeCBitmap(bitmap, rgb.get()));
  unsigned int length = 0;
  std::unique_ptr<unsigned char[]> block(CBitmapToMemory(bitmap, length));
  ASSERT_EQ(length, 68u);
  const std::vector<uint8_t> expected = {
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,  // header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // the other fields, then 4 zero bytes
      0, 0, 0, 0,
      23, 13, 3, 24, 14, 4, 25, 15, 5, 0, 0, 0,  // the last row first
      20, 10, 0, 21, 11, 1, 22, 12, 2, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + length), expected);
  bool alpha = true;
  HBITMAP back = HBitmapFromMemory(block.get(), length, alpha);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(alpha);
  CBitmap again;
  again.Attach(back);
  unsigned int length2 = 0;
  std::unique_ptr<unsigned char[]> block2(CBitmapToMemory(again, length2));
  EXPECT_EQ(std::vector<uint8_t>(block2.get(), block2.get() + length2), expected);
}

TEST(WindowsBitmapBlock, IndexedBlocksAndHostileHeaders) {
  // 2 x 1 at 8 bits: 44, 1024 bytes of colours, one row of 4 bytes.
  std::vector<uint8_t> block(44 + 1024 + 4, 0);
  const uint8_t header[16] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0};
  std::memcpy(block.data(), header, 16);
  block[44 + 4] = 30, block[44 + 5] = 20, block[44 + 6] = 10;  // colour 1
  block[44 + 1024 + 1] = 1;
  bool alpha = true;
  HBITMAP handle = HBitmapFromMemory(block.data(), unsigned(block.size()), alpha);
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(alpha);
  Held<> picture(ConvertNTBitmap(BITMAP_RGB, handle));
  DeleteObject(handle);
  ASSERT_TRUE(picture);
  const rgbPixel& second = static_cast<const rgbPixel*>(picture->GetLine(0))[1];
  EXPECT_TRUE(second.r == 10 && second.g == 20 && second.b == 30);
  // 1 bit: two colours used of the full table, the row after it.
  std::vector<uint8_t> mono = block;
  mono[14] = 1;
  mono[44 + 1024] = 0x40;  // the second pixel has colour 1
  mono[44 + 1024 + 1] = 0;
  HBITMAP one = HBitmapFromMemory(mono.data(), unsigned(mono.size()), alpha);
  ASSERT_NE(one, nullptr);
  Held<> monoPicture(ConvertNTBitmap(BITMAP_RGB, one));
  DeleteObject(one);
  ASSERT_TRUE(monoPicture);
  EXPECT_EQ(static_cast<const rgbPixel*>(monoPicture->GetLine(0))[1].r, 10);
  EXPECT_EQ(static_cast<const rgbPixel*>(monoPicture->GetLine(0))[0].r, 0);
  // Every block that does not hold what its header says is refused.
  struct Case {
    size_t at;
    uint8_t value;
  } cases[] = {{0, 41}, {14, 7}, {14, 16}, {4, 0}, {7, 0x80}, {11, 0x80}, {12, 2}, {16, 1}, {5, 0x10}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = block;
    bad[c.at] = c.value;
    EXPECT_EQ(HBitmapFromMemory(bad.data(), unsigned(bad.size()), alpha), nullptr) << c.at;
  }
  EXPECT_EQ(HBitmapFromMemory(block.data(), unsigned(block.size() - 1), alpha), nullptr);
  EXPECT_EQ(HBitmapFromMemory(block.data(), 43, alpha), nullptr);
}

TEST(WindowsBitmapConversion, PackedDibsAndHandles) {
  // A top-down 24-bit DIB: the first row in memory is the first row.
  std::vector<uint8_t> dib(40 + 8, 0);
  const uint8_t header[16] = {40, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0};
  std::memcpy(dib.data(), header, 16);
  dib[40 + 2] = 200;  // first row red
  Held<> top(ConvertNTBitmap(BITMAP_NONE, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data())));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->GetType(), BITMAP_RGB);
  EXPECT_EQ(static_cast<const rgbPixel*>(top->GetLine(0))->r, 200);
  // By type: 32-bit sections give RGBA, unless RGB is asked.
  Held<rgbaBitmap> rgba(FilledBitmap<rgbaBitmap>(2, 2, rgbaPixel{10, 20, 30, 0}));
  NTBitmap section(rgba.get(), true);
  Held<> natural(ConvertNTBitmap(BITMAP_NONE, section.GetHandle()));
  ASSERT_TRUE(natural);
  EXPECT_EQ(natural->GetType(), BITMAP_RGBA);
  Held<> asked(ConvertNTBitmap(BITMAP_RGB, section.GetHandle()));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->GetType(), BITMAP_RGB);
  EXPECT_EQ(static_cast<const rgbPixel*>(asked->GetLine(1))[1].g, 20);
  EXPECT_EQ(ConvertNTBitmap(BITMAP_NONE, HBITMAP(nullptr)), nullptr);
  const uint8_t rows[8] = {3, 2, 1, 0, 6, 5, 4, 0};
  Held<rgbBitmap> fromRows(Convert24BitNTBitmap(1, 2, rows));
  ASSERT_TRUE(fromRows);
  EXPECT_EQ(fromRows->GetLine(0)->r, 4);
  EXPECT_EQ(Convert24BitNTBitmap(0, 2, rows), nullptr);
}

TEST(WindowsBitmapConversion, HeaderHelpers) {
  BITMAPINFOHEADER h{};
  struct Case {
    int bits;
    DWORD used;
    int palette, colours;
  } cases[] = {{1, 0, 8, 2}, {4, 0, 64, 16}, {8, 0, 1024, 256}, {24, 0, 0, 0}, {8, 3, 12, 3}};
  for (const Case& c : cases) {
    h.biBitCount = WORD(c.bits), h.biClrUsed = c.used;
    EXPECT_EQ(NTBitmap::PaletteSize(&h), c.palette);
    EXPECT_EQ(NTBitmap::DIBNumColors(&h), c.colours);
  }
  BITMAPINFO256 info;
  const rgbPixel palette[2] = {{1, 2, 3}, {4, 5, 6}};
  NTBitmap::InitBitmapInfo(&info, 5, 6, 8, palette, 2);
  EXPECT_TRUE(info.bmiHeader.biSize == 40 && info.bmiHeader.biClrUsed == 2 && info.bmiHeader.biClrImportant == 2);
  EXPECT_TRUE(info.bmiColors[1].rgbRed == 4 && info.bmiColors[1].rgbBlue == 6);
}

TEST(WindowsBitmapConversion, StretchingBitmaps) {
  Held<rgbBitmap> rgb(FilledBitmap<rgbBitmap>(4, 2, rgbPixel{10, 20, 30}));
  CBitmap bitmap;
  ASSERT_TRUE(MakeCBitmap(bitmap, rgb.get()));
  const HBITMAP before = HBITMAP(bitmap);
  EXPECT_TRUE(StretchCBitmap(bitmap, 4, 2));
  EXPECT_EQ(HBITMAP(bitmap), before);  // already that size
  ASSERT_TRUE(StretchCBitmap(bitmap, 8, 4));
  BITMAP info{};
  bitmap.GetBitmap(&info);
  EXPECT_TRUE(info.bmWidth == 8 && info.bmHeight == 4) << info.bmWidth << "x" << info.bmHeight;
  Held<> back(ConvertFromCBitmap(BITMAP_RGB, bitmap));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<const rgbPixel*>(back->GetLine(3))[5].g, 20);
  CBitmap missing;
  EXPECT_FALSE(StretchCBitmapFromResource(65000, missing, CSize(-1, -1)));
  NTBitmap none;
  EXPECT_TRUE(none.Attach(L"NO_SUCH_BITMAP"));
  EXPECT_EQ(none.GetDepthColor(), 0);
}
