/*
 * Checks the Windows side of the bitmap library by pushing small pictures with known pixels
 * through it and comparing bytes, colours or placements worked out by hand. Pictures become
 * device-independent sections or bitmap handles, which are then read back as rows, serialised to a
 * memory block, drawn on an off-screen canvas or converted to pictures again. Two conventions run
 * through the expected values: rows in a section lie bottom-up in blue, green, red order and are
 * padded to four bytes, and the fourth channel of an RGBA picture is transparency, the inverse of
 * the alpha in a section. Handles follow strict ownership, so tests delete what they are handed
 * unless a wrapper has taken it over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"

namespace {

// EXPECT is used here because the fatal ASSERT macros need a function returning void. After a
// failure the caller still compares whatever rows were filled in.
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
  // The old bitmap goes back before the members are destroyed: m_bitmap is destroyed ahead of
  // m_dc, and GDI does not delete a bitmap that is still selected into a context.
  ~Canvas() { m_dc.SelectObject(m_old); }
  CDC* dc() { return &m_dc; }
  // A COLORREF holds red in its low byte, so pure red reads as 0x0000FF, the reverse of the usual
  // RGB notation.
  COLORREF At(int x, int y) { return GetPixel(m_dc, x, y); }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HGDIOBJ m_old = nullptr;
};

}  // namespace

TEST(NTBitmapSection, AlphaPremultipliedOrDropped) {
  Held<rgbaBitmap> rgba(new rgbaBitmap(2, 1));
  // The fourth channel is transparency: 255 here ends up as section alpha 0, and 0 as alpha 255.
  // Premultiplying wipes the colour of the first pixel, while the straight form below keeps 50,
  // 100, 200 beside alpha 0.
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
  // Two pixels of three bytes make 6, padded with two zeros to the 4-byte row boundary.
  EXPECT_EQ(Rows(opaque), (std::vector<uint8_t>{50, 100, 200, 50, 100, 200, 0, 0}));

  NTBitmap empty;
  EXPECT_EQ(empty.GetDepthColor(), 0);
  EXPECT_FALSE(empty.HasAlpha());
  // The cast picks the picture overload. Attaching no picture counts as success and leaves the
  // wrapper without a handle, so the return value alone does not prove there is something to draw.
  EXPECT_TRUE(empty.Attach(static_cast<const Bitmap*>(nullptr), true));
  EXPECT_EQ(empty.GetHandle(), nullptr);
}

TEST(NTBitmapSection, IndexedAndGreyPictures) {
  // Indices stay indices, rows bottom-up; the palette is the colour table.
  Held<indexedBitmap> indexed(new indexedBitmap(1, 2));
  const rgbPixel lut[2] = {{1, 2, 3}, {4, 5, 6}};
  indexed->SetLut(lut, 2);
  // Pixel 1 is the lower row of this 1 x 2 picture, so its index leads the section's bytes,
  // followed by three bytes of padding.
  indexed->GetPixels()[1].v = 1;
  NTBitmap a(indexed.get(), false);
  EXPECT_EQ(a.GetDepthColor(), 8);
  EXPECT_EQ(Rows(a), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
  BITMAPINFO256 info{};
  ASSERT_TRUE(a.GetBitmapInfo(&info));
  EXPECT_EQ(info.bmiHeader.biBitCount, 8);
  EXPECT_EQ(info.bmiHeader.biClrUsed, 256u);
  EXPECT_EQ(info.bmiHeader.biClrImportant, 256u);
  EXPECT_TRUE(info.bmiColors[0].rgbRed == 1 && info.bmiColors[0].rgbGreen == 2 && info.bmiColors[0].rgbBlue == 3);
  EXPECT_TRUE(info.bmiColors[1].rgbRed == 4 && info.bmiColors[1].rgbBlue == 6);
  EXPECT_EQ(info.bmiColors[2].rgbRed, 0) << "entries past the palette are black";
  Held<gaBitmap> grey(new gaBitmap(1, 1));
  // Transparency 0 turns into alpha 255, and the grey value is repeated in blue, green and red
  // because the section has no grey-with-alpha layout.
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
  // Releasing the source must not disturb its copies. c still delivers two rows of 12 bytes, 3 * 3
  // = 9 padded to 12.
  a.Detach();
  EXPECT_EQ(Rows(c).size(), 2u * 12u);
  // SafeDetach passes the handle to the caller and leaves the wrapper empty, so the handle has to
  // be deleted here.
  HBITMAP handed = c.SafeDetach();
  EXPECT_EQ(c.GetDepthColor(), 0);
  EXPECT_TRUE(DeleteObject(handed));
}

TEST(NTBitmapSection, FittingPlacement) {
  NTBitmap b;
  // The picture is 100 x 50 and the target 400 x 400. Flag 4 stops enlargement and flag 2 centres:
  // with 6 the scale is 1 and the corner (400 - 100) / 2 = 150, (400 - 50) / 2 = 175. With 2 alone
  // the scale is 4, the result 400 x 200, and only y moves, to 100.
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
  // A 50 x 50 target halves the picture to 50 x 25. The spare 25 rows put it 12.5 down, cut to 12,
  // so y is 10 + 12 = 22.
  b.DrawToFitInfo(x, y, scale, CRect(10, 10, 60, 60), 6);
  EXPECT_TRUE(scale == 0.5f && x == 10 && y == 22);
}

TEST(NTBitmapSection, DrawingAndBlending) {
  Held<rgbBitmap> red(FilledBitmap<rgbBitmap>(4, 4, rgbPixel{255, 0, 0}));
  NTBitmap b(red.get(), false);
  Canvas canvas(40, 40);
  // Four pixels at scale 2 starting from 2 cover 2 to 9, so (9, 9) is the last one painted and
  // (10, 10) stays black.
  b.Draw(canvas.dc(), 2, 2, 2.0f, 0);
  EXPECT_EQ(canvas.At(2, 2), 0x0000FFu);
  EXPECT_EQ(canvas.At(9, 9), 0x0000FFu);
  EXPECT_EQ(canvas.At(10, 10), 0u);
  // Half opacity over black.
  b.DrawAlpha(canvas.dc(), CRect(20, 20, 24, 24), 0.5f, 0);
  // 255 * 0.5 is 127.5, so the tolerance of 1 accepts rounding either way.
  EXPECT_NEAR(double(canvas.At(21, 21) & 0xFF), 127.0, 1.0);
  // A fully transparent picture on the checkerboard shows the squares.
  Held<rgbaBitmap> clear(FilledBitmap<rgbaBitmap>(32, 32, rgbaPixel{0, 0, 0, 255}));
  NTBitmap glass(clear.get(), true);
  Canvas board(32, 32);
  // The three points lie in neighbouring squares: a step of 16 in x changes the shade, and a
  // further step of 16 in y changes it back.
  glass.AlphaDrawInViewport(board.dc(), CRect(0, 0, 32, 32), CRect(0, 0, 32, 32), 1.0f, 0x40);
  EXPECT_EQ(board.At(0, 0), 0x808080u);
  EXPECT_EQ(board.At(16, 0), 0xC0C0C0u);
  EXPECT_EQ(board.At(16, 16), 0x808080u);
}

TEST(WindowsBitmapBlock, RoundTripByteForByte) {
  // 3 x 2, 24 bits: 44 bytes of header, two rows of 12 bytes.
  Held<rgbBitmap> rgb(new rgbBitmap(3, 2));
  // Each channel has its own range, so a swapped channel, row or column would show in the bytes:
  // pixel 3, the first of the lower row, must appear as 23, 13, 3.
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
  // Preset to true so that the later check proves the function wrote the flag.
  bool alpha = true;
  HBITMAP back = HBitmapFromMemory(block.get(), length, alpha);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(alpha);
  CBitmap again;
  // The wrapper takes over the handle and deletes it when it goes out of scope; no DeleteObject
  // may follow.
  again.Attach(back);
  unsigned int length2 = 0;
  std::unique_ptr<unsigned char[]> block2(CBitmapToMemory(again, length2));
  EXPECT_EQ(std::vector<uint8_t>(block2.get(), block2.get() + length2), expected);
}

// An indexed image becomes an 8-bit bitmap with its palette: 5 x 1 gives 44
// bytes of header, the 1024 bytes of the colour table (the palette's three
// colours first, blue, green, red, 0) and one row of 8 bytes.
TEST(WindowsBitmapBlock, IndexedImageGivesAnEightBitBlockWithItsPalette) {
  Held<indexedBitmap> indexed(new indexedBitmap(5, 1));
  const rgbPixel palette[] = {{255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  indexed->SetLut(palette, 3);
  // Five indices become a row of 8 bytes, the three extra ones zero.
  const uint8_t indices[] = {0, 1, 2, 1, 0};
  std::memcpy(indexed->GetLine(0), indices, 5);
  CBitmap bitmap;
  ASSERT_TRUE(MakeCBitmap(bitmap, indexed.get()));
  unsigned int length = 0;
  std::unique_ptr<unsigned char[]> block(CBitmapToMemory(bitmap, length));
  ASSERT_EQ(length, 44u + 1024u + 8u);
  std::vector<uint8_t> expected = {
      40, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0,  // header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // the other fields, then 4 zero bytes
      0, 0, 0, 0};
  const std::vector<uint8_t> colours = {0, 0, 255, 0, 0, 255, 0, 0, 30, 20, 10, 0};
  expected.insert(expected.end(), colours.begin(), colours.end());
  // The colour table keeps its full 256 entries whatever the palette holds. This fills the 253
  // unused ones with black before the row is appended.
  expected.resize(44 + 1024, 0);
  const std::vector<uint8_t> row = {0, 1, 2, 1, 0, 0, 0, 0};
  expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + length), expected);
}

TEST(WindowsBitmapBlock, IndexedBlocksAndHostileHeaders) {
  // 2 x 1 at 8 bits: 44, 1024 bytes of colours, one row of 4 bytes.
  std::vector<uint8_t> block(44 + 1024 + 4, 0);
  const uint8_t header[16] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0};
  std::memcpy(block.data(), header, 16);
  // A table entry takes four bytes, so colour 1 starts at 44 + 4 and is stored as blue 30, green
  // 20, red 10.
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
  // Bits are read from the top of the byte: 0x40 is 01000000, which gives the first pixel colour 0
  // and the second colour 1.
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
  // One header byte is altered per case: header size 41, depths 7 and 16, width 0, negative width
  // and height through the top byte, two planes, and compression 1. The last one makes the width
  // 0x1002 = 4098, which would need far more row data than the 4 bytes present.
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = block;
    bad[c.at] = c.value;
    EXPECT_EQ(HBitmapFromMemory(bad.data(), unsigned(bad.size()), alpha), nullptr) << c.at;
  }
  // A block one byte short of its last row is refused, and so is one of 43 bytes, which cannot
  // even hold the 44 that precede the colours.
  EXPECT_EQ(HBitmapFromMemory(block.data(), unsigned(block.size() - 1), alpha), nullptr);
  EXPECT_EQ(HBitmapFromMemory(block.data(), 43, alpha), nullptr);
}

TEST(WindowsBitmapConversion, PackedDibsAndHandles) {
  // A top-down 24-bit DIB: the first row in memory is the first row.
  std::vector<uint8_t> dib(40 + 8, 0);
  // The height bytes FE FF FF FF are -2, and a negative height marks a top-down DIB. Each row is
  // one 3-byte pixel padded to 4, hence the 8 bytes after the header.
  const uint8_t header[16] = {40, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0};
  std::memcpy(dib.data(), header, 16);
  dib[40 + 2] = 200;  // first row red
  // BITMAP_NONE leaves the choice of picture type to the source, here RGB because of its 24 bits.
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
  // The cast selects the handle overload; a bare nullptr could equally mean the header pointer.
  EXPECT_EQ(ConvertNTBitmap(BITMAP_NONE, HBITMAP(nullptr)), nullptr);
  // Rows are taken bottom-up, so the second group, 6, 5, 4, is the top row and its red is 4. Each
  // group's fourth byte is padding.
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
  // The palette size is four bytes per colour. A count in biClrUsed overrides the one implied by
  // the depth: 8 bits with 3 used gives 3 colours and 12 bytes, not 256 and 1024. At 24 bits with
  // no count there is no table.
  for (const Case& c : cases) {
    h.biBitCount = WORD(c.bits), h.biClrUsed = c.used;
    EXPECT_EQ(NTBitmap::PaletteSize(&h), c.palette);
    EXPECT_EQ(NTBitmap::DIBNumColors(&h), c.colours);
  }
  // Left uninitialised, so the fields checked below must come from InitBitmapInfo. It records the
  // palette's own count of 2, unlike the section made from a two-colour picture, which reports
  // 256.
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
  // An unchanged handle shows that asking for the present size does no work. A real resize may
  // replace the bitmap, so a handle saved beforehand should not be relied on afterwards.
  const HBITMAP before = HBITMAP(bitmap);
  EXPECT_TRUE(StretchCBitmap(bitmap, 4, 2));
  EXPECT_EQ(HBITMAP(bitmap), before);  // already that size
  ASSERT_TRUE(StretchCBitmap(bitmap, 8, 4));
  BITMAP info{};
  bitmap.GetBitmap(&info);
  EXPECT_TRUE(info.bmWidth == 8 && info.bmHeight == 4) << info.bmWidth << "x" << info.bmHeight;
  Held<> back(ConvertFromCBitmap(BITMAP_RGB, bitmap));
  ASSERT_TRUE(back);
  // Row 3, column 5 lies outside the original 4 x 2, so this reads a pixel that exists only after
  // stretching.
  EXPECT_EQ(static_cast<const rgbPixel*>(back->GetLine(3))[5].g, 20);
  CBitmap missing;
  EXPECT_FALSE(StretchCBitmapFromResource(65000, missing, CSize(-1, -1)));
  NTBitmap none;
  // A missing named bitmap still returns true; the depth of 0 is what shows that nothing was
  // loaded.
  EXPECT_TRUE(none.Attach(L"NO_SUCH_BITMAP"));
  EXPECT_EQ(none.GetDepthColor(), 0);
}

namespace {

// A 3 x 2 indexed picture with a full table of 256 distinct colours.
indexedBitmap* FullTablePicture() {
  // The caller owns the returned picture. Red equals the table index, so the 256 colours are
  // distinct and a shifted or reordered table cannot pass unnoticed.
  auto* picture = new indexedBitmap(3, 2);
  rgbPixel lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = rgbPixel{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  picture->SetLut(lut, 256);
  // Both ends of the index range, 0 and 255, are included, as is 128, the first index with the top
  // bit set.
  const uint8_t indices[6] = {0, 7, 255, 128, 1, 200};
  for (int i = 0; i < 6; ++i) picture->GetPixels()[i].v = indices[i];
  return picture;
}

}  // namespace

// An 8-bit picture with a 256-colour table goes through the wrapper, the
// memory block and back with its indices and its table unchanged; the
// block is laid out as written here by hand.
TEST(WindowsBitmapBlock, EightBitPicturesKeepTheirTableByteForByte) {
  Held<indexedBitmap> picture(FullTablePicture());
  NTBitmap section(picture.get(), false);
  ASSERT_EQ(section.GetDepthColor(), 8);
  Held<> back(ConvertNTBitmap(BITMAP_NONE, section.GetHandle()));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetType(), BITMAP_INDEXED);
  auto* indexed = static_cast<indexedBitmap*>(back.get());
  ASSERT_EQ(indexed->GetColorNbr(), 256);
  EXPECT_EQ(std::memcmp(indexed->GetLut(), picture->GetLut(), 256 * sizeof(rgbPixel)), 0);
  EXPECT_EQ(std::memcmp(indexed->GetPixels(), picture->GetPixels(), 6), 0);

  std::vector<uint8_t> expected = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0,  // size, width, height, planes, bits
                                   0, 0, 0, 0, 8, 0, 0, 0};                           // compression, image size
  expected.resize(44, 0);  // the other fields 0, then 4 zero bytes
  for (int i = 0; i < 256; ++i) expected.insert(expected.end(), {uint8_t(i / 2), uint8_t(255 - i), uint8_t(i), 0});
  expected.insert(expected.end(), {128, 1, 200, 0, 0, 7, 255, 0});  // the last row first
  CBitmap bitmap;
  // Ownership moves from the section to the CBitmap, so the handle is deleted once. The section is
  // empty from here on.
  bitmap.Attach(section.SafeDetach());
  unsigned int length = 0;
  std::unique_ptr<unsigned char[]> block(CBitmapToMemory(bitmap, length));
  ASSERT_EQ(length, 44u + 1024u + 8u);
  EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + length), expected);

  bool alpha = true;
  HBITMAP made = HBitmapFromMemory(expected.data(), unsigned(expected.size()), alpha);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(alpha);
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION only for a section, so the size it returns proves that a
  // section was made. Its biClrUsed is 256 although that field was 0 in the block.
  ASSERT_EQ(GetObject(made, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biBitCount, 8);
  EXPECT_EQ(ds.dsBmih.biClrUsed, 256u);
  CBitmap again;
  again.Attach(made);
  unsigned int length2 = 0;
  std::unique_ptr<unsigned char[]> block2(CBitmapToMemory(again, length2));
  EXPECT_EQ(std::vector<uint8_t>(block2.get(), block2.get() + length2), expected);
}

// Sections made empty below 24 bits are 8-bit with their own table; copies
// keep depth and table, and drawn or converted they show the table's
// colours.
TEST(NTBitmapSection, EightBitSectionsTakeTheirColourMap) {
  NTBitmap b;
  ASSERT_TRUE(b.Create(2, 1, 8));
  EXPECT_EQ(b.GetDepthColor(), 8);
  // An RGBQUAD is ordered blue, green, red, so {40, 50, 60} has red 60.
  const RGBQUAD colours[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  NTBitmap::SetColorMap(&b, colours, 2);
  BITMAPINFO256 info{};
  ASSERT_TRUE(b.GetBitmapInfo(&info));
  EXPECT_EQ(info.bmiColors[1].rgbRed, 60);
  NTBitmap copy(b);
  ASSERT_EQ(copy.GetDepthColor(), 8);
  BITMAPINFO256 copied{};
  ASSERT_TRUE(copy.GetBitmapInfo(&copied));
  // The full table is compared, so the entries beyond the two set above have to be copied as well.
  EXPECT_EQ(std::memcmp(copied.bmiColors, info.bmiColors, sizeof info.bmiColors), 0);
  EXPECT_EQ(b.GetBitmapPtr(), nullptr) << "rows through GetRows";
  Canvas canvas(4, 4);
  b.Draw(canvas.dc(), 0, 0, 1.0f, 0);
  // The rows were never written, so both pixels hold index 0 and show the first colour, with red
  // 30, green 20 and blue 10.
  EXPECT_EQ(canvas.At(1, 0), RGB(30, 20, 10));
  CBitmap target;
  ASSERT_TRUE(b.ConvertToCBitmap(target));
  Held<> converted(ConvertFromCBitmap(BITMAP_RGB, target));
  ASSERT_TRUE(converted);
  EXPECT_EQ(static_cast<const rgbPixel*>(converted->GetLine(0))[0].r, 30);
}

// Drawing through the thread's drawing handle gives what the stretch gives;
// the header and the handle are made once per thread and released when the
// library closes.
TEST(NTBitmapSection, DrawingHandleAndThreadCaches) {
  // Entries left by earlier tests on this or other threads would upset the counts below, so the
  // caches are emptied first.
  NTBitmap::ReleaseThreadCaches();
  Held<indexedBitmap> picture(FullTablePicture());
  NTBitmap b(picture.get(), false);
  Canvas canvas(12, 8);
  b.Draw(canvas.dc(), 0, 0, 2.0f, 8);
  const rgbPixel top = picture->GetLut()[7];
  // At scale 2 canvas pixel (3, 1) falls on source pixel (1, 0), whose index is 7.
  EXPECT_EQ(canvas.At(3, 1), RGB(top.r, top.g, top.b));
  const rgbPixel bottom = picture->GetLut()[200];
  // The first rectangle selects the single source pixel (2, 1), index 200; the second is the 2 x 2
  // area of the canvas it is stretched over.
  b.DrawInViewport(canvas.dc(), CRect(2, 1, 3, 2), CRect(8, 6, 10, 8), 8);
  EXPECT_EQ(canvas.At(9, 7), RGB(bottom.r, bottom.g, bottom.b));
  EXPECT_EQ(NTBitmap::GetThreadCacheCount(), 2u) << "one header and one handle for this thread";
  BITMAPINFO256* mine = NTBitmap::GetThreadBitmapInfo();
  EXPECT_EQ(NTBitmap::GetThreadBitmapInfo(), mine);
  BITMAPINFO256* theirs = nullptr;
  // The thread's header stays counted after the thread has ended, making three entries. The
  // pointers are only compared, never read through.
  std::thread other([&] { theirs = NTBitmap::GetThreadBitmapInfo(); });
  other.join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(NTBitmap::GetThreadCacheCount(), 3u);
  // One call from this thread also releases the other thread's entry. Both saved pointers are
  // invalid from here on.
  NTBitmap::ReleaseThreadCaches();
  EXPECT_EQ(NTBitmap::GetThreadCacheCount(), 0u);
}

namespace {

HBITMAP Pixels(int w, int h, const std::vector<uint32_t>& p) {
  BITMAPINFO info{};
  // The negative height makes the rows top-down, so the words in p read in the same order as the
  // picture. p must hold at least w * h of them, since SetDIBits reads that many.
  info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SetDIBits(nullptr, b, 0, UINT(h), p.data(), &info, DIB_RGB_COLORS);
  return b;
}

HICON MakeIcon(const std::vector<uint32_t>& colour, const std::vector<uint32_t>& mask, DWORD hotX = 0,
               DWORD hotY = 0) {
  HBITMAP c = colour.empty() ? nullptr : Pixels(2, 1, colour), m = mask.empty() ? nullptr : Pixels(2, 1, mask);
  // A hot spot other than (0, 0) makes a cursor instead of an icon. An empty vector leaves that
  // bitmap out.
  ICONINFO info{hotX == 0 && hotY == 0, hotX, hotY, m, c};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies the bitmaps, so these are deleted here, while the returned icon has
  // to be released by the caller with DestroyIcon.
  if (c != nullptr) DeleteObject(c);
  if (m != nullptr) DeleteObject(m);
  return icon;
}

const uint32_t kIconPixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

}  // namespace

// Icons as pictures: the mask gives the transparency of colours without
// alpha, the colours' own alpha stands, a picture with nothing transparent
// is RGB, a mask-only icon is grey.
TEST(WindowsBitmapIcons, IconsBecomePicturesWithTheirTransparency) {
  struct Case {
    const char* what;
    std::vector<uint32_t> colour, mask;
    BitmapType type;
    uint8_t secondTransparency;
  } cases[] = {
      {"masked", {0x00FF0000u, 0x0000FF00u}, {0, 0xFFFFFFu}, BITMAP_RGBA, 255},
      {"own alpha", {0xFFFF0000u, 0x4000FF00u}, {0, 0}, BITMAP_RGBA, 255 - 0x40},
      {"opaque", {0x00FF0000u, 0x0000FF00u}, {0, 0}, BITMAP_RGB, 0},
      {"mask only", {}, {0, 0xFFFFFFu}, BITMAP_G8, 0},
  };
  // A white mask pixel means transparent, so the masked case expects 255 for its second pixel.
  // With the colours' own alpha, 0x40 = 64 becomes transparency 255 - 64 = 191. That column is
  // compared only for RGBA results.
  for (const Case& c : cases) {
    HICON icon = MakeIcon(c.colour, c.mask);
    ASSERT_NE(icon, nullptr) << c.what;
    Held<> picture(BitmapFromHIcon(icon));
    ASSERT_TRUE(picture) << c.what;
    EXPECT_EQ(picture->GetType(), c.type) << c.what;
    if (c.type == BITMAP_RGBA) {
      const rgbaPixel* row = static_cast<const rgbaPixel*>(picture->GetLine(0));
      EXPECT_EQ(row[0].r, 255) << c.what;
      EXPECT_EQ(row[0].a, 0) << c.what;
      EXPECT_EQ(row[1].a, c.secondTransparency) << c.what;
    }
    if (c.type == BITMAP_RGB) {
      EXPECT_EQ(static_cast<const rgbPixel*>(picture->GetLine(0))[1].g, 255) << c.what;
    }
    DestroyIcon(icon);
  }
  EXPECT_EQ(BitmapFromHIcon(nullptr), nullptr);
  // A value that is no icon handle gives no picture, the same as null.
  EXPECT_EQ(BitmapFromHIcon(reinterpret_cast<HICON>(uintptr_t(0x1234))), nullptr);

  // The wrapper of an icon: 32 bits with alpha when asked.
  HICON masked = MakeIcon({0x00FF0000u, 0x0000FF00u}, {0, 0xFFFFFFu});
  NTBitmap withAlpha(masked, true);
  EXPECT_EQ(withAlpha.GetDepthColor(), 32);
  // The first pixel is opaque red as blue, green, red, alpha. The masked-out green one is
  // premultiplied to four zeros.
  EXPECT_EQ(Rows(withAlpha), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
  NTBitmap opaque(masked, false);
  EXPECT_EQ(opaque.GetDepthColor(), 24);
  DestroyIcon(masked);
}

// An icon of a bitmap resource, resized; and the resource missing.
TEST(WindowsBitmapIcons, ResourceBitmapsBecomeIcons) {
  static const std::vector<BitmapResource> bitmaps = {{64001, 2, 2, kIconPixels}};
  // Static, because the registration is given the address of this set, which must stay valid after
  // the test returns.
  static const ResourceSet set{kEnglishUs, {}, {}, {}, {}, bitmaps};
  RegisterResources(AfxGetResourceHandle(), &set);
  HICON icon = HIconFromResourceBitmap(64001, CSize(-1, -1));
  ASSERT_NE(icon, nullptr);
  Held<> picture(BitmapFromHIcon(icon));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetType(), BITMAP_RGB) << "opaque";
  EXPECT_EQ(static_cast<const rgbPixel*>(picture->GetLine(0))[0].r, 255);
  // The four words fill the 2 x 2 picture row by row from the top, so the third one, blue, opens
  // the second row.
  EXPECT_EQ(static_cast<const rgbPixel*>(picture->GetLine(1))[0].b, 255);
  DestroyIcon(icon);
  HICON larger = HIconFromResourceBitmap(64001, CSize(4, 4));
  ASSERT_NE(larger, nullptr);
  const BitmapResource* shown = GetIconPicture(larger);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->width == 4 && shown->height == 4);
  DestroyIcon(larger);
  EXPECT_EQ(HIconFromResourceBitmap(64002, CSize(-1, -1)), nullptr);
}

// A capture carries the cursor where the mouse is, less its hot spot.
TEST(WindowsBitmapIcons, CaptureDrawsTheCursorAtTheMouse) {
  Canvas screen(10, 10);
  const RECT all{0, 0, 10, 10};
  FillRect(*screen.dc(), &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // The mouse at (5, 4) less the area's corner (2, 2) gives (3, 2) for the hot spot. The hot spot
  // is the cursor's second pixel, so the red one lands at (2, 2).
  HICON cursor = MakeIcon({0xFFFF0000u, 0xFF0000FFu}, {}, 1, 0);  // red, blue; hot spot on the blue
  ASSERT_TRUE(SetCursorPos(5, 4));
  std::unique_ptr<NTBitmap> shot(NTBitmap::Capture(screen.dc(), CRect(2, 2, 8, 8), cursor));
  ASSERT_EQ(shot->GetWidth(), 6);
  Held<> picture(ConvertNTBitmap(BITMAP_RGB, shot->GetHandle()));
  ASSERT_TRUE(picture);
  auto at = [&](int x, int y) { return static_cast<const rgbPixel*>(picture->GetLine(y))[x]; };
  EXPECT_EQ(at(3, 2).b, 255) << "the hot spot at the mouse (5, 4) less the area's corner";
  EXPECT_EQ(at(2, 2).r, 255);
  EXPECT_EQ(at(2, 2).g, 0);
  EXPECT_EQ(at(0, 0).g, 255) << "the rest as captured";
  std::unique_ptr<NTBitmap> plain(NTBitmap::Capture(screen.dc(), CRect(2, 2, 8, 8), nullptr));
  Held<> without(ConvertNTBitmap(BITMAP_RGB, plain->GetHandle()));
  // With no cursor the hot-spot pixel is still white, so the blue above came from the cursor and
  // not from the canvas.
  EXPECT_EQ(static_cast<const rgbPixel*>(without->GetLine(2))[3].g, 255);
  // The same of the screen.
  std::unique_ptr<NTBitmap> screenShot(NTBitmap::Capture(CRect(0, 0, 4, 3), cursor));
  // What the screen shows is not under the test's control, so only the size and the existence of a
  // handle are checked.
  EXPECT_TRUE(screenShot->GetWidth() == 4 && screenShot->GetHeight() == 3 && screenShot->GetHandle() != nullptr);
  DestroyIcon(cursor);
}

// Transparent drawing leaves out the key colour; fitted, it takes the
// placement of DrawToFit.
TEST(NTBitmapSection, TransparentDrawingLeavesTheKeyColourOut) {
  Held<rgbBitmap> picture(new rgbBitmap(2, 1));
  picture->GetPixels()[0] = rgbPixel{255, 0, 255};
  picture->GetPixels()[1] = rgbPixel{0, 0, 200};
  NTBitmap b(picture.get(), false);
  Canvas canvas(20, 20);
  const RECT all{0, 0, 20, 20};
  // A white ground sets a skipped key pixel apart from one that was painted, in magenta or in
  // black.
  FillRect(*canvas.dc(), &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  b.DrawTransparent(canvas.dc(), 1, 1, RGB(255, 0, 255), 1.0f);
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(2, 1), RGB(0, 0, 200));
  // Into 10 x 10 at (10, 10), centred: scale 5, the rows 12 to 16.
  b.TransparentDrawToFit(canvas.dc(), CRect(10, 10, 20, 20), RGB(255, 0, 255), 1.0f, 2);
  EXPECT_EQ(canvas.At(12, 14), RGB(255, 255, 255));
  EXPECT_EQ(canvas.At(17, 14), RGB(0, 0, 200));
  EXPECT_EQ(canvas.At(17, 11), RGB(255, 255, 255)) << "above the centred picture";
}

// A device-dependent bitmap as a packed DIB in a global block.
TEST(WindowsBitmapConversion, DeviceBitmapsBecomePackedDibs) {
  Held<rgbBitmap> picture(FilledBitmap<rgbBitmap>(3, 2, rgbPixel{1, 2, 3}));
  CBitmap bitmap;
  ASSERT_TRUE(MakeCBitmap(bitmap, picture.get()));
  HGLOBAL block = static_cast<HGLOBAL>(DDBToDIB(HBITMAP(bitmap), BI_RGB, nullptr));
  ASSERT_NE(block, nullptr);
  // The block is reached through GlobalLock, and header is valid only until the unlock, so the
  // conversion back has to come before it.
  const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biSize, 40u);
  EXPECT_EQ(header->biBitCount, 24);
  EXPECT_EQ(header->biSizeImage, 24u);
  // Rows of 9 bytes are padded to 12, so two take 24, straight after the 40-byte header; a 24-bit
  // DIB carries no colour table.
  EXPECT_EQ(GlobalSize(block), 40u + 24u);
  Held<> back(ConvertNTBitmap(BITMAP_NONE, header));
  ASSERT_TRUE(back);
  EXPECT_EQ(static_cast<const rgbPixel*>(back->GetLine(1))[2].b, 3);
  GlobalUnlock(block);
  // GlobalFree returns null on success.
  EXPECT_EQ(GlobalFree(block), nullptr);
  // A compression other than BI_RGB and a null bitmap each yield no block, so there is nothing to
  // free.
  EXPECT_EQ(DDBToDIB(HBITMAP(bitmap), BI_BITFIELDS, nullptr), nullptr);
  EXPECT_EQ(DDBToDIB(nullptr, BI_RGB, nullptr), nullptr);
}

// A device that cannot stretch DIBs gets nothing and a false answer, so
// that its caller can fall back; any other context the picture.
TEST(NTBitmapSection, DrawingIntoARectangleNeedsADeviceThatStretchesDibs) {
  Held<rgbBitmap> red(FilledBitmap<rgbBitmap>(2, 2, rgbPixel{255, 0, 0}));
  NTBitmap b(red.get(), false);
  Canvas plain(8, 8);
  EXPECT_TRUE(b.Draw(plain.dc(), CRect(0, 0, 4, 4), 0));
  EXPECT_EQ(plain.At(3, 3), RGB(255, 0, 0));
  Canvas blind(8, 8);
  ::SetDeviceCaps(*blind.dc(), {{LOGPIXELSX, 300}, {RASTERCAPS, RC_BITBLT}});
  // The raster capabilities set above contain RC_BITBLT alone, without DIB stretching. The answer
  // is false and the canvas keeps its black ground.
  EXPECT_FALSE(b.Draw(blind.dc(), CRect(0, 0, 4, 4), 0));
  EXPECT_EQ(blind.At(3, 3), RGB(0, 0, 0));
  Canvas page(8, 8);
  ::SetDeviceCaps(*page.dc(), {{LOGPIXELSX, 300}});
  EXPECT_TRUE(b.Draw(page.dc(), CRect(0, 0, 4, 4), 0)) << "a page keeps the drawing capabilities";
  EXPECT_FALSE(b.Draw(nullptr, CRect(0, 0, 4, 4), 0));
}
