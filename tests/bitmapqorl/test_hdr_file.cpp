/*
 * Checks how Radiance pictures are read, first piece by piece in memory and then as whole files
 * through the 2D driver. HdrFile joins a text header and raw bytes, and Decode passes them to
 * HdrReadHeader and then to HdrDecodeRows, which needs the size and data start the header gave.
 * Broken input must end in false, or through the driver in a null picture with an error code. That
 * code tells a picture that is too large from one whose data is wrong or too short.
 */
#include <gtest/gtest.h>

#include <Magick++.h>

#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/hdr_file.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "io2d_test_support.h"

namespace {

std::vector<uint8_t> HdrFile(const std::string& header, std::vector<uint8_t> rows) {
  std::vector<uint8_t> f(header.begin(), header.end());
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

// The second line break is the empty line that ends the header; the tests append the resolution
// line and the pixels.
const std::string kHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

struct Decoded {
  bool ok = false;
  HdrHeader header;
  std::vector<rgbPixel> pixels;
};

// When the header is refused, ok stays false and no pixels are made. The buffer is sized from the
// header alone, so this is meant for small pictures.
Decoded Decode(const std::vector<uint8_t>& file) {
  Decoded d;
  if (!HdrReadHeader(file.data(), file.size(), d.header)) return d;
  d.pixels.resize(size_t(d.header.width) * size_t(d.header.height));
  d.ok = HdrDecodeRows(file.data(), file.size(), d.header, d.pixels.data());
  return d;
}

bool Same(const rgbPixel& p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; }

}  // namespace

TEST(HdrForm, PixelsMapWithTheFixedExposure) {
  // A channel is its byte times 2^(exponent - 128). With 129, 128 doubles to 256 and is clamped to
  // 255; with 120, 128 / 256 = 0.5 is cut to 0; an exponent of 0 means black whatever the other
  // bytes are.
  struct Case {
    uint8_t rgbe[4];
    int r, g, b;
  } cases[] = {{{128, 64, 32, 129}, 255, 128, 64},
               {{200, 100, 50, 128}, 200, 100, 50},
               {{128, 128, 128, 120}, 0, 0, 0},
               {{255, 255, 255, 0}, 0, 0, 0}};
  for (const Case& c : cases) {
    rgbPixel out;
    RGBEToRGBLine(c.rgbe, &out, 1);
    EXPECT_TRUE(Same(out, c.r, c.g, c.b)) << int(c.rgbe[0]) << " " << int(c.rgbe[3]);
  }
}

TEST(HdrForm, HeaderAndResolutionLine) {
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {{kHeader + "-Y 480 +X 640\n", true},
               {kHeader + "+Y 480 +X 640\n", true},
               {"#?RADIANCE\n\n-Y 480 +X 640\n", false},                           // no format line
               {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 480 +X 640\n", false},   // another pixel format
               {kHeader + "-Y 480 +X\n", false},
               {kHeader + "-Y 0 +X 640\n", false},
               {kHeader + "-Y 480 +X 640", false},                                 // the line never ends
               {"FORMAT=32-bit_rle_rgbe\n", false}};                               // no empty line
  for (const Case& c : cases) {
    HdrHeader h;
    const std::vector<uint8_t> f(c.text.begin(), c.text.end());
    EXPECT_EQ(HdrReadHeader(f.data(), f.size(), h), c.ok) << c.text;
    if (c.ok) {
      // The data starts right after the line break of the resolution line, which here is the end
      // of the text.
      EXPECT_TRUE(h.width == 640 && h.height == 480 && h.dataStart == f.size()) << c.text;
    }
  }
}

TEST(HdrForm, FlatScanlines) {
  // Four pixels wide: flat even though the scanline starts with 2, 2.
  Decoded d = Decode(HdrFile(kHeader + "-Y 1 +X 4\n", {2, 2, 0, 129, 1, 2, 3, 128, 1, 1, 1, 2}));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(Same(d.pixels[0], 4, 4, 0));
  EXPECT_TRUE(Same(d.pixels[1], 1, 2, 3));
  EXPECT_TRUE(Same(d.pixels[3], 1, 2, 3));
  // A pixel, then 1,1,1,3 and 1,1,1,1: 3 + 256 repeats.
  d = Decode(HdrFile(kHeader + "-Y 1 +X 260\n", {10, 20, 30, 128, 1, 1, 1, 3, 1, 1, 1, 1}));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(Same(d.pixels[259], 10, 20, 30));
  // One more would pass the row's end; a repeat cannot open a row.
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 259\n", {10, 20, 30, 128, 1, 1, 1, 3, 1, 1, 1, 1})).ok);
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 4\n", {1, 1, 1, 4})).ok);
  // Repeats whose shift grows past the count's width fail, never overflow.
  std::vector<uint8_t> many = {10, 20, 30, 128};
  // Repeats in a row count 1, 256, 65536 and so on, while the row has room for 99 pixels after the
  // first.
  for (int i = 0; i < 6; ++i) many.insert(many.end(), {1, 1, 1, 1});
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 100\n", many)).ok);
  // Two rows of one pixel need 8 bytes, and there are 4.
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 2 +X 1\n", {10, 20, 30, 128})).ok);  // data ends
}

TEST(HdrForm, RunLengthScanlines) {
  // Eight wide: red a run of 8 x 128, green 8 literals, blue a run of 4 and
  // 4 literals, exponent a run of 8 x 129.
  const std::vector<uint8_t> row = {2, 2, 0, 8, 136, 128, 8, 0, 10, 20, 30, 40, 50, 60, 70,
                                    132, 5, 4, 1, 2, 3, 4, 136, 129};
  Decoded d = Decode(HdrFile(kHeader + "-Y 1 +X 8\n", row));
  ASSERT_TRUE(d.ok);
  // Red 128, green 0, blue 5 and exponent 129 double to 256, clamped to 255, then 0 and 10.
  EXPECT_TRUE(Same(d.pixels[0], 255, 0, 10));
  EXPECT_TRUE(Same(d.pixels[7], 255, 140, 8));
  std::vector<uint8_t> otherWidth = row;
  // The width stored in the scanline must agree with the one in the header.
  otherWidth[3] = 9;
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 8\n", otherWidth)).ok);
  std::vector<uint8_t> longRun = row;
  longRun[4] = 137;  // a run of 9
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 8\n", longRun)).ok);
  std::vector<uint8_t> longLiteral = row;
  // Nine literals would run past the eight pixels of the green channel.
  longLiteral[6] = 9;
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 8\n", longLiteral)).ok);
  // Without its last byte the exponent run has a count but no value.
  EXPECT_FALSE(Decode(HdrFile(kHeader + "-Y 1 +X 8\n", std::vector<uint8_t>(row.begin(), row.end() - 1))).ok);
}

class HdrReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }

  // The caller owns the picture; on failure it is null and code holds the driver's error.
  CLayerBitmap* Read(const std::vector<uint8_t>& file, int& code) {
    return ReadThroughDriver(m_folder, "p.hdr", file, code);
  }
  TempFolder m_folder;
};

TEST_F(HdrReading, ThroughTheDriver) {
  int code = 0;
  std::unique_ptr<CLayerBitmap> image(Read(HdrFile(kHeader + "-Y 2 +X 1\n", {128, 64, 32, 129, 1, 2, 3, 128}), code));
  ASSERT_NE(image, nullptr);
  auto* colour = dynamic_cast<rgbBitmap*>(image->GetLayer(0));
  ASSERT_NE(colour, nullptr);
  // Row 0 of the picture is the first one in the file.
  EXPECT_TRUE(Same(colour->GetLine(0)[0], 255, 128, 64));
  EXPECT_TRUE(Same(colour->GetLine(1)[0], 1, 2, 3));
  EXPECT_EQ(Read(HdrFile("#?RADIANCE\n\n-Y 2 +X 1\n", {}), code), nullptr);
  EXPECT_EQ(code, IO_FILE_BAD_FORMAT);
  EXPECT_EQ(Read(HdrFile(kHeader + "-Y 2 +X 1\n", {1, 2, 3}), code), nullptr);
  EXPECT_EQ(code, IO_FILE_BAD_FORMAT);
  // An absurd size is refused before anything of its size is made.
  EXPECT_EQ(Read(HdrFile(kHeader + "-Y 2000000000 +X 2000000000\n", {1, 2, 3, 4}), code), nullptr);
  EXPECT_EQ(code, IO_FILE_NO_MEMORY);
  EXPECT_EQ(Read(HdrFile(kHeader + "-Y 20000 +X 20000\n", {1, 2, 3, 4}), code), nullptr);
  EXPECT_EQ(code, IO_FILE_NO_MEMORY);
  // 100 million pixels pass the size limit that 400 million do not, so here the 4 bytes of data
  // are what is refused, and with another code.
  EXPECT_EQ(Read(HdrFile(kHeader + "-Y 10000 +X 10000\n", {1, 2, 3, 4}), code), nullptr);
  EXPECT_EQ(code, IO_FILE_BAD_FORMAT);
  C2DIo missing(CFileNameSpec(m_folder.Path("none.hdr"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  // A missing file may be noticed by PrepareReading or not until Read; the error must be the same
  // either way.
  if (missing.PrepareReading() == IO_BITMAP_READY) {
    EXPECT_EQ(missing.Read(0), nullptr);
  }
  EXPECT_EQ(missing.GetIoError(), IO_FILE_CANNOT_OPEN);
}

TEST_F(HdrReading, PicturesTheImageLibraryWrites) {
  // 16 x 3, run-length scanlines, the values on the mapping's 1/256 steps.
  Magick::Image picture(Magick::Geometry(16, 3), Magick::Color("black"));
  // The image must have its pixels to itself before they are written to directly.
  picture.modifyImage();
  MagickCore::PixelPacket* p = picture.getPixels(0, 0, 16, 3);
  for (int i = 0; i < 48; ++i) {
    p[i].red = MagickCore::Quantum((i * 5 % 256) * 256);
    p[i].green = MagickCore::Quantum(((i * 3 + 7) % 256) * 256);
    // Blue stays at half the range and no channel reaches the top, so every pixel gets the
    // exponent 128 and one step of its bytes is one step of the result. A tolerance of 1 is then
    // enough for rounding.
    p[i].blue = MagickCore::Quantum(128 * 256);
  }
  // Changed pixels reach the image with this call, so it has to come before the write.
  picture.syncPixels();
  picture.magick("HDR");
  Magick::Blob blob;
  picture.write(&blob);
  const auto* bytes = static_cast<const uint8_t*>(blob.data());
  int code = 0;
  std::unique_ptr<CLayerBitmap> image(Read(std::vector<uint8_t>(bytes, bytes + blob.length()), code));
  ASSERT_NE(image, nullptr);
  auto* colour = dynamic_cast<rgbBitmap*>(image->GetLayer(0));
  ASSERT_TRUE(colour != nullptr && colour->GetWidth() == 16 && colour->GetHeight() == 3);
  for (int i = 0; i < 48; ++i) {
    const rgbPixel& q = colour->GetPixels()[i];
    EXPECT_NEAR(q.r, i * 5 % 256, 1) << i;
    EXPECT_NEAR(q.g, (i * 3 + 7) % 256, 1) << i;
    EXPECT_NEAR(q.b, 128, 1) << i;
  }
}

// Files that declare more than they hold: refused with the reader's error
// before a row or the picture is made.
TEST_F(HdrReading, SizesAreCheckedAgainstTheLimitAndTheData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int code;
  };
  const Case cases[] = {
      // 57 bytes: one row of 444,444,444 pixels.
      {"hdr-row-444444444.hdr", FixtureBytes("hdr-row-444444444.hdr"), IO_FILE_NO_MEMORY},
      {"hdr-empty.hdr", FixtureBytes("hdr-empty.hdr"), IO_FILE_BAD_FORMAT},
      // 100,000 rows of 1,000 pixels in 400 bytes: fewer than 4 per row.
      {"rows without bytes", HdrFile(kHeader + "-Y 100000 +X 1000\n", std::vector<uint8_t>(400, 1)),
       IO_FILE_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = 0;
    EXPECT_EQ(Read(c.file, code), nullptr);
    EXPECT_EQ(code, c.code);
    HdrHeader header;
    // A header can be valid while its rows are not. The null target proves that the decoder
    // refuses before it stores a pixel.
    if (HdrReadHeader(c.file.data(), c.file.size(), header)) {
      EXPECT_FALSE(HdrDecodeRows(c.file.data(), c.file.size(), header, nullptr));
    }
  }
  HdrHeader header;
  EXPECT_FALSE(HdrReadHeader(nullptr, 0, header));
  // At the limit a picture is read; one pixel above, it is refused.
  const LoweredReadLimit limit(8);
  int code = 0;
  const std::vector<uint8_t> pixel = {128, 64, 32, 129};
  std::vector<uint8_t> rows;
  for (int i = 0; i < 8; ++i) rows.insert(rows.end(), pixel.begin(), pixel.end());
  EXPECT_NE(std::unique_ptr<CLayerBitmap>(Read(HdrFile(kHeader + "-Y 2 +X 4\n", rows), code)), nullptr);
  // With the ninth pixel the data for 3 x 3 is complete, so the limit of 8 is the one reason left
  // to refuse it.
  rows.insert(rows.end(), pixel.begin(), pixel.end());
  EXPECT_EQ(Read(HdrFile(kHeader + "-Y 3 +X 3\n", rows), code), nullptr);
  EXPECT_EQ(code, IO_FILE_NO_MEMORY);
}
