#include <gtest/gtest.h>

#include <Magick++.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/bitmaps/indexed_bitmap.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/bmp_file.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "io2d_test_support.h"

namespace {

void Le16(std::vector<uint8_t>& f, uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); }
void Le32(std::vector<uint8_t>& f, uint32_t v) {
  for (int s = 0; s < 32; s += 8) f.push_back(uint8_t(v >> s));
}

// A 40-byte DIB header.
std::vector<uint8_t> InfoHeader(int width, int height, int bits, uint32_t compression = 0, uint32_t colours = 0) {
  std::vector<uint8_t> h;
  Le32(h, 40), Le32(h, uint32_t(width)), Le32(h, uint32_t(height)), Le16(h, 1), Le16(h, uint32_t(bits));
  Le32(h, compression), Le32(h, 0), Le32(h, 0), Le32(h, 0), Le32(h, colours), Le32(h, 0);
  return h;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A bitmap file: "BM", size, reserved, offset of the rows, then the DIB.
std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& header, const std::vector<uint8_t>& table,
                             const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> f = {'B', 'M'};
  Le32(f, uint32_t(14 + header.size() + table.size() + rows.size())), Le32(f, 0);
  Le32(f, uint32_t(14 + header.size() + table.size()));
  return Join({f, header, table, rows});
}

// 2 x 2, 24 bits, bottom-up: the last picture row first.
const std::vector<uint8_t> kRows24 = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
                                      255, 0, 0, 10, 20, 30, 0, 0};   // top: blue, (30, 20, 10)

template <class P>
const P& At(const Bitmap* b, int x, int y) {
  return static_cast<const P*>(b->GetLine(y))[x];
}

}  // namespace

TEST(BmpForm, DepthsAndDirections) {
  Held<> bottomUp(BmpDecode(BmpFile(InfoHeader(2, 2, 24), {}, kRows24).data(), 14 + 40 + 16));
  ASSERT_TRUE(bottomUp);
  EXPECT_EQ(bottomUp->GetType(), BITMAP_RGB);
  const rgbPixel top = At<rgbPixel>(bottomUp.get(), 1, 0), bottom = At<rgbPixel>(bottomUp.get(), 0, 1);
  EXPECT_TRUE(top.r == 30 && top.g == 20 && top.b == 10);
  EXPECT_TRUE(bottom.r == 255 && bottom.g == 0 && bottom.b == 0);
  // A negative height: the first row in memory is the picture's first.
  const std::vector<uint8_t> topDown = BmpFile(InfoHeader(2, -2, 24), {}, kRows24);
  Held<> flipped(BmpDecode(topDown.data(), topDown.size()));
  ASSERT_TRUE(flipped);
  EXPECT_EQ(At<rgbPixel>(flipped.get(), 0, 0).r, 255);
  // 8 bits with a two-colour table; 1 bit; 16 bits 5-5-5.
  const std::vector<uint8_t> table = {0, 0, 0, 0, 40, 30, 20, 0};
  const std::vector<uint8_t> eight = BmpFile(InfoHeader(3, 1, 8, 0, 2), table, {1, 0, 1, 0});
  Held<> indexed(BmpDecode(eight.data(), eight.size()));
  ASSERT_TRUE(indexed);
  ASSERT_EQ(indexed->GetType(), BITMAP_INDEXED);
  EXPECT_EQ(At<indexedPixel>(indexed.get(), 2, 0).v, 1);
  EXPECT_EQ(static_cast<indexedBitmap*>(indexed.get())->GetLut()[1].r, 20);
  const std::vector<uint8_t> one = BmpFile(InfoHeader(3, 1, 1), table, {0xA0, 0, 0, 0});
  Held<> mono(BmpDecode(one.data(), one.size()));
  ASSERT_TRUE(mono);
  EXPECT_EQ(At<indexedPixel>(mono.get(), 0, 0).v, 1);
  EXPECT_EQ(At<indexedPixel>(mono.get(), 1, 0).v, 0);
  EXPECT_EQ(At<indexedPixel>(mono.get(), 2, 0).v, 1);
  const std::vector<uint8_t> sixteen = BmpFile(InfoHeader(1, 1, 16), {}, {0x1F, 0x7C, 0, 0});  // white
  Held<> rgb16(BmpDecode(sixteen.data(), sixteen.size()));
  ASSERT_TRUE(rgb16);
  EXPECT_EQ(At<rgbPixel>(rgb16.get(), 0, 0).r, 255);
  EXPECT_EQ(At<rgbPixel>(rgb16.get(), 0, 0).b, 255);
}

TEST(BmpForm, ThirtyTwoBitAlpha) {
  // Alpha 0 and 255: transparency 255 - alpha.
  const std::vector<uint8_t> alpha = BmpFile(InfoHeader(2, 1, 32), {}, {1, 2, 3, 0, 4, 5, 6, 255});
  Held<> a(BmpDecode(alpha.data(), alpha.size()));
  ASSERT_TRUE(a);
  ASSERT_EQ(a->GetType(), BITMAP_RGBA);
  EXPECT_EQ(At<rgbaPixel>(a.get(), 0, 0).a, 255);
  EXPECT_EQ(At<rgbaPixel>(a.get(), 1, 0).a, 0);
  EXPECT_EQ(At<rgbaPixel>(a.get(), 1, 0).r, 6);
  // No pixel with alpha: the fourth byte is unused, the picture opaque.
  const std::vector<uint8_t> none = BmpFile(InfoHeader(2, 1, 32), {}, {1, 2, 3, 0, 4, 5, 6, 0});
  Held<> b(BmpDecode(none.data(), none.size()));
  ASSERT_TRUE(b);
  EXPECT_EQ(At<rgbaPixel>(b.get(), 0, 0).a, 0);
  // Bit fields: masks after a 40-byte header.
  std::vector<uint8_t> masks;
  Le32(masks, 0x00FF0000), Le32(masks, 0x0000FF00), Le32(masks, 0x000000FF);
  const std::vector<uint8_t> fields = BmpFile(Join({InfoHeader(1, 1, 32, 3), masks}), {}, {7, 8, 9, 0});
  Held<> c(BmpDecode(fields.data(), fields.size()));
  ASSERT_TRUE(c);
  EXPECT_EQ(At<rgbaPixel>(c.get(), 0, 0).r, 9);
  EXPECT_EQ(At<rgbaPixel>(c.get(), 0, 0).a, 0);
}

TEST(BmpForm, MalformedFilesAreRefused) {
  const std::vector<uint8_t> good = BmpFile(InfoHeader(2, 2, 24), {}, kRows24);
  std::vector<std::vector<uint8_t>> bad = {
      std::vector<uint8_t>(good.begin(), good.end() - 1),           // rows cut short
      std::vector<uint8_t>(good.begin(), good.begin() + 30),        // header cut short
      BmpFile(InfoHeader(0x7FFFFFFF, 0x7FFFFFFF, 24), {}, kRows24),  // absurd size
      BmpFile(InfoHeader(2, 0, 24), {}, kRows24),
      BmpFile(InfoHeader(-2, 2, 24), {}, kRows24),
      BmpFile(InfoHeader(2, int(0x80000000u), 24), {}, kRows24),
      BmpFile(InfoHeader(2, 2, 7), {}, kRows24),
      BmpFile(InfoHeader(2, 2, 24, 1), {}, kRows24),                 // run-length coded
      BmpFile(InfoHeader(2, 2, 8, 0, 300), {}, kRows24),             // too many colours
      BmpFile(InfoHeader(2, 2, 8, 0, 0), {}, kRows24),               // table past the data
  };
  std::vector<uint8_t> far = good;
  far[10] = 0xFF, far[11] = 0xFF;  // rows' offset past the file
  bad.push_back(far);
  std::vector<uint8_t> otherHeader = good;
  otherHeader[14] = 41;
  bad.push_back(otherHeader);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(BmpDecode(bad[i].data(), bad[i].size()), nullptr) << i;
  // A 52-byte header with four masks: the alpha mask lies past the data.
  std::vector<uint8_t> v2 = InfoHeader(1, 1, 32, 6);
  v2[0] = 52;
  v2.resize(52, 0);
  EXPECT_EQ(ConvertPackedDIB(BITMAP_NONE, v2.data(), v2.size()), nullptr);
}

namespace {

// A 2 x 1 icon image of 24 bits with its mask: the second pixel masked.
std::vector<uint8_t> IconDib() {
  return Join({InfoHeader(2, 2, 24), {10, 20, 30, 40, 50, 60, 0, 0}, {0x40, 0, 0, 0}});
}

std::vector<uint8_t> IconFile(int type, const std::vector<uint8_t>& image) {
  std::vector<uint8_t> f;
  Le16(f, 0), Le16(f, uint32_t(type)), Le16(f, 1);
  f.insert(f.end(), {2, 1, 0, 0});
  Le16(f, 1), Le16(f, 24), Le32(f, uint32_t(image.size())), Le32(f, 22);
  return Join({f, image});
}

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c(id, id + 4);
  Le32(c, uint32_t(data.size()));
  c.insert(c.end(), data.begin(), data.end());
  if (data.size() & 1) c.push_back(0);
  return c;
}

std::vector<uint8_t> AniFile(const std::vector<uint8_t>& icon) {
  const std::vector<uint8_t> body = Join({{'A', 'C', 'O', 'N'}, Chunk("anih", std::vector<uint8_t>(36, 0)),
                                          Chunk("LIST", Join({{'f', 'r', 'a', 'm'}, Chunk("icon", icon)}))});
  return Chunk("RIFF", body);
}

}  // namespace

class BmpReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  CLayerBitmap* Read(const char* name, const std::vector<uint8_t>& file) {
    return ReadThroughDriver(m_folder, name, file, m_code);
  }
  std::vector<uint8_t> Encode(Magick::Image image, const char* coder) {
    Magick::Blob blob;
    image.magick(coder);
    image.write(&blob);
    const auto* p = static_cast<const uint8_t*>(blob.data());
    return std::vector<uint8_t>(p, p + blob.length());
  }
  TempFolder m_folder;
  int m_code = 0;
};

TEST_F(BmpReading, IconsCursorsAndAnimatedCursors) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"i.ico", IconFile(1, IconDib())}, {"c.cur", IconFile(2, IconDib())},
               {"a.ani", AniFile(IconFile(2, IconDib()))}};
  for (const Case& c : cases) {
    std::unique_ptr<CLayerBitmap> image(Read(c.name, c.file));
    ASSERT_NE(image, nullptr) << c.name;
    const Bitmap* b = image->GetLayer(0);
    ASSERT_EQ(b->GetType(), BITMAP_RGBA) << c.name;
    const rgbaPixel& shown = At<rgbaPixel>(b, 0, 0);
    EXPECT_TRUE(shown.r == 30 && shown.g == 20 && shown.b == 10 && shown.a == 0) << c.name;
    EXPECT_EQ(At<rgbaPixel>(b, 1, 0).a, 255) << c.name;
  }
  // Without a masked pixel the icon is plain RGB.
  std::vector<uint8_t> opaque = IconFile(1, IconDib());
  opaque.back() = 0, opaque[opaque.size() - 4] = 0;
  std::unique_ptr<CLayerBitmap> plain(Read("o.ico", opaque));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetLayer(0)->GetType(), BITMAP_RGB);
}

TEST_F(BmpReading, MalformedIconsAreRefused) {
  const std::vector<uint8_t> good = IconFile(1, IconDib());
  std::vector<std::vector<uint8_t>> bad = {std::vector<uint8_t>(good.begin(), good.begin() + 5),
                                           std::vector<uint8_t>(good.begin(), good.begin() + 30),
                                           IconFile(3, IconDib()), AniFile({1, 2, 3})};
  std::vector<uint8_t> count = good;
  count[4] = 0xFF;  // more entries than bytes
  bad.push_back(count);
  std::vector<uint8_t> offset = good;
  offset[18] = 0xFF;  // the image past the file
  bad.push_back(offset);
  std::vector<uint8_t> odd = good;
  odd[22 + 8] = 3;  // a DIB of an odd height holds no mask
  bad.push_back(odd);
  std::vector<uint8_t> riff = AniFile(good);
  riff[4] = 0xFF;
  riff[16] = 0xFF, riff[17] = 0xFF;  // a chunk longer than the file
  bad.push_back(riff);
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(std::unique_ptr<CLayerBitmap>(Read(i == 7 ? "x.ani" : "x.ico", bad[i])), nullptr) << i;
  }
  // A RIFF length shorter than its own form type.
  const uint8_t shortRiff[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N', '6'};
  size_t at = 0, length = 0;
  EXPECT_FALSE(AniFindIcon(shortRiff, sizeof shortRiff, at, length));
}

TEST_F(BmpReading, FilesTheImageLibraryWrites) {
  Magick::Image picture(Magick::Geometry(5, 3), Magick::Color("white"));
  picture.modifyImage();
  MagickCore::PixelPacket* p = picture.getPixels(0, 0, 5, 3);
  for (int i = 0; i < 15; ++i) {
    p[i].red = MagickCore::Quantum((i * 17) * 257);
    p[i].green = MagickCore::Quantum((255 - i * 9) * 257);
    p[i].blue = MagickCore::Quantum((i * 3) * 257);
  }
  picture.syncPixels();
  picture.type(Magick::TrueColorType);
  struct Case {
    const char* name;
    const char* coder;
  } cases[] = {{"m.bmp", "BMP"}, {"m3.bmp", "BMP3"}, {"m.ico", "ICO"}};
  for (const Case& c : cases) {
    std::unique_ptr<CLayerBitmap> image(Read(c.name, Encode(picture, c.coder)));
    ASSERT_NE(image, nullptr) << c.name;
    Held<> rgb(image->GetLayer(0)->ConvertToType(BITMAP_RGB, false));
    ASSERT_TRUE(rgb && rgb->GetWidth() == 5 && rgb->GetHeight() == 3) << c.name;
    for (int i = 0; i < 15; ++i) {
      const rgbPixel& q = At<rgbPixel>(rgb.get(), i % 5, i / 5);
      EXPECT_TRUE(q.r == i * 17 && q.g == 255 - i * 9 && q.b == i * 3) << c.name << " " << i;
    }
  }
}

TEST(BmpForm, RunLengthCodedIndices) {
  const std::vector<uint8_t> table = {0, 0, 0, 0, 10, 10, 10, 0, 20, 20, 20, 0};
  // 4 x 2 at 8 bits: the bottom row a run of four 1s, the top row three
  // literal indices 2, 0, 1 (padded) and a jump past the last pixel.
  const std::vector<uint8_t> codes8 = {4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1};
  const std::vector<uint8_t> rle8 = BmpFile(InfoHeader(4, 2, 8, 1, 3), table, codes8);
  Held<> a(BmpDecode(rle8.data(), rle8.size()));
  ASSERT_TRUE(a);
  const uint8_t expected8[8] = {2, 0, 1, 0, 1, 1, 1, 1};
  EXPECT_EQ(std::memcmp(static_cast<indexedBitmap*>(a.get())->GetPixels(), expected8, 8), 0);
  // 4 x 1 at 4 bits: a run alternating 1 and 2, then a jump and the end.
  const std::vector<uint8_t> codes4 = {3, 0x12, 0, 2, 1, 0, 0, 1};
  const std::vector<uint8_t> rle4 = BmpFile(InfoHeader(4, 1, 4, 2, 3), table, codes4);
  Held<> b(BmpDecode(rle4.data(), rle4.size()));
  ASSERT_TRUE(b);
  const uint8_t expected4[4] = {1, 2, 1, 0};
  EXPECT_EQ(std::memcmp(static_cast<indexedBitmap*>(b.get())->GetPixels(), expected4, 4), 0);
  // Pixels past the row (writers code its padding too) are dropped.
  const std::vector<uint8_t> wide = BmpFile(InfoHeader(3, 1, 8, 1, 3), table, {4, 2, 0, 1});
  Held<> c(BmpDecode(wide.data(), wide.size()));
  ASSERT_TRUE(c);
  EXPECT_EQ(At<indexedPixel>(c.get(), 2, 0).v, 2);
  // Codes that end before the last row, a literal past the codes.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{0, 5, 1, 1}, std::vector<uint8_t>{4, 1}}) {
    const std::vector<uint8_t> file = BmpFile(InfoHeader(4, 2, 8, 1, 3), table, bad);
    EXPECT_EQ(BmpDecode(file.data(), file.size()), nullptr);
  }
  // Run-length rows are never top-down.
  const std::vector<uint8_t> topDown = BmpFile(InfoHeader(4, -2, 8, 1, 3), table, codes8);
  EXPECT_EQ(BmpDecode(topDown.data(), topDown.size()), nullptr);
}

TEST_F(BmpReading, RunLengthFilesTheImageLibraryWrites) {
  Magick::Image picture(Magick::Geometry(7, 3), Magick::Color("white"));
  picture.modifyImage();
  MagickCore::PixelPacket* p = picture.getPixels(0, 0, 7, 3);
  for (int i = 0; i < 21; ++i) {
    const int v = (i / 3) % 3 * 100;
    p[i].red = p[i].green = MagickCore::Quantum(v * 257), p[i].blue = 0;
  }
  picture.syncPixels();
  picture.type(Magick::PaletteType);
  picture.compressType(Magick::RLECompression);
  const std::vector<uint8_t> file = Encode(picture, "BMP3");
  ASSERT_EQ(file[30], 1);  // run-length coded, 8 bits
  Held<> decoded(BmpDecode(file.data(), file.size()));
  ASSERT_TRUE(decoded);
  Held<> rgb(decoded->ConvertToType(BITMAP_RGB, false));
  ASSERT_TRUE(rgb);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(At<rgbPixel>(rgb.get(), i % 7, i / 7).r, (i / 3) % 3 * 100) << i;
}

namespace {

// A memory block of a Windows bitmap: the header, 4 zero bytes, the colour
// table below 16 bits, then the rows.
std::vector<uint8_t> MemoryBlock(int width, int height, int bits) {
  std::vector<uint8_t> block = InfoHeader(width, height, bits);
  block.resize(block.size() + 4 + (bits < 16 ? 1024 : 0), 0);
  block.resize(block.size() + size_t((width * bits + 31) / 32 * 4) * size_t(height), 0x40);
  return block;
}

// An icon image: the colour rows, then the mask rows, at twice the height.
std::vector<uint8_t> IconImageOf(int width, int height) {
  return Join({InfoHeader(width, 2 * height, 24),
               std::vector<uint8_t>(size_t((width * 24 + 31) / 32 * 4) * size_t(height), 0x40),
               std::vector<uint8_t>(size_t((width + 31) / 32 * 4) * size_t(height), 0)});
}

}  // namespace

// Each reader of Windows bitmaps checks the declared size against the
// readers' limit before anything of its size is made: the file, an icon's
// image, a packed DIB from the clipboard and a memory block from a host.
TEST(BmpForm, PicturesAboveTheReadersLimitAreRefused) {
  // 66 bytes declaring 16,774,916 x 113 run-length coded pixels.
  const std::vector<uint8_t> huge = FixtureBytes("bmp-rle8-16774916x113.bmp");
  ASSERT_EQ(huge.size(), 66u);
  EXPECT_EQ(Held<>(BmpDecode(huge.data(), huge.size())).get(), nullptr);
  EXPECT_EQ(Held<>(ConvertPackedDIB(BITMAP_NONE, huge.data() + 14, huge.size() - 14, 62 - 14)).get(), nullptr);

  const LoweredReadLimit limit(64);
  const std::vector<uint8_t> table = {0, 0, 0, 0, 255, 255, 255, 0};
  const std::vector<uint8_t> endOfPicture = {0, 1};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;
  };
  const Case files[] = {
      {"8 x 8 uncompressed", BmpFile(InfoHeader(8, 8, 24), {}, std::vector<uint8_t>(8 * 24, 1)), true},
      {"9 x 8 uncompressed", BmpFile(InfoHeader(9, 8, 24), {}, std::vector<uint8_t>(8 * 28, 1)), false},
      {"8 x 8 top-down", BmpFile(InfoHeader(8, -8, 24), {}, std::vector<uint8_t>(8 * 24, 1)), true},
      {"8 x -9 top-down", BmpFile(InfoHeader(8, -9, 24), {}, std::vector<uint8_t>(9 * 24, 1)), false},
      {"8 x 8 run-length", BmpFile(InfoHeader(8, 8, 8, 1, 2), table, endOfPicture), true},
      {"8 x 9 run-length", BmpFile(InfoHeader(8, 9, 8, 1, 2), table, endOfPicture), false},
      {"16 x 5 run-length, 4 bits", BmpFile(InfoHeader(16, 5, 4, 2, 2), table, endOfPicture), false},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Held<>(BmpDecode(c.bytes.data(), c.bytes.size())).get() != nullptr, c.read);
    // The same DIB as the clipboard hands it over.
    EXPECT_EQ(Held<>(ConvertPackedDIB(BITMAP_NONE, c.bytes.data() + 14, c.bytes.size() - 14)).get() != nullptr,
              c.read);
  }
  const std::vector<uint8_t> icon = IconImageOf(8, 8), tallIcon = IconImageOf(8, 9);
  EXPECT_TRUE(Held<>(IconDecodeDib(icon.data(), icon.size())));
  EXPECT_FALSE(Held<>(IconDecodeDib(tallIcon.data(), tallIcon.size())));
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    bool alpha = false;
    const std::vector<uint8_t> fits = MemoryBlock(8, 8, bits), over = MemoryBlock(8, 9, bits);
    HBITMAP made = HBitmapFromMemory(fits.data(), unsigned(fits.size()), alpha);
    EXPECT_NE(made, nullptr);
    if (made != nullptr) DeleteObject(made);
    EXPECT_EQ(HBitmapFromMemory(over.data(), unsigned(over.size()), alpha), nullptr);
  }
}

// A tall palette picture is decoded and then converted to colour through
// its palette in time linear in its pixels (the image library refuses a
// side this long).
TEST(BmpForm, TallIndexedPicturesConvertThroughTheirPalette) {
  // 4 x 400,000 at 8 bits in 66 bytes: a run of four 1s in the bottom row,
  // then the end of the picture; palette black, white.
  const std::vector<uint8_t> file = FixtureBytes("bmp-rle8-4x400000.bmp");
  ASSERT_EQ(file.size(), 66u);
  Held<> indexed(BmpDecode(file.data(), file.size()));
  ASSERT_TRUE(indexed);
  ASSERT_EQ(indexed->GetBaseClass(), BITMAP_INDEXED);
  ASSERT_EQ(indexed->GetWidth(), 4);
  ASSERT_EQ(indexed->GetHeight(), 400000);
  Held<> rgb(indexed->ConvertToType(BITMAP_RGB, false));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->GetType(), BITMAP_RGB);
  const rgbPixel& top = At<rgbPixel>(rgb.get(), 3, 0);
  const rgbPixel& bottom = At<rgbPixel>(rgb.get(), 3, 399999);
  EXPECT_TRUE(top.r == 0 && top.g == 0 && top.b == 0);
  EXPECT_TRUE(bottom.r == 255 && bottom.g == 255 && bottom.b == 255);
  // With alpha: opaque, the same colours; in place the source is given back.
  Held<> rgba(indexed.release()->ConvertToType(BITMAP_RGBA, true));
  ASSERT_TRUE(rgba);
  const rgbaPixel& p = At<rgbaPixel>(rgba.get(), 0, 399999);
  EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255 && p.a == 0);
  EXPECT_EQ(At<rgbaPixel>(rgba.get(), 0, 0).a, 0);
}

// The two run-length files as the program opens them: the one above the
// limit is refused, the tall one read and shown in colour.
TEST_F(BmpReading, HeaderSizedFilesThroughTheDriver) {
  EXPECT_EQ(std::unique_ptr<CLayerBitmap>(Read("huge.bmp", FixtureBytes("bmp-rle8-16774916x113.bmp"))), nullptr);
  std::unique_ptr<CLayerBitmap> tall(Read("tall.bmp", FixtureBytes("bmp-rle8-4x400000.bmp")));
  ASSERT_NE(tall, nullptr);
  Bitmap* layer = tall->GetLayer(0);
  ASSERT_EQ(layer->GetHeight(), 400000);
  Held<> rgb(layer->ConvertToType(BITMAP_RGB, false));
  ASSERT_TRUE(rgb);
  EXPECT_EQ(At<rgbPixel>(rgb.get(), 2, 399999).g, 255);
}
