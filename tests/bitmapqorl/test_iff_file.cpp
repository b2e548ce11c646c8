/*
 * Checks the reading and writing of IFF ILBM pictures on small files that are mostly assembled
 * byte by byte in memory, so the expected pixels can be worked out by hand. Reading goes in two
 * steps, IffParse for the chunks and header fields and then IffDecode for the pixels, and the
 * tests keep apart which of the two refuses a bad file. Writing is checked through IffPackRow for
 * a single row and IffEncode for a whole file, which is then read back. Two tests go through C2DIo
 * instead, to see what the driver reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/iff_file.h"
#include "io2d_test_support.h"

namespace {

// A 2 x 1 HAM6 picture written out by hand: no CMAP, CAMG 0x800, six
// uncompressed planes of 2 bytes for the pixel values 0x25 and 0x10.
const std::vector<uint8_t> kHam6 = {
    'F', 'O', 'R', 'M', 0x00, 0x00, 0x00, 0x40, 'I', 'L', 'B', 'M',
    'B', 'M', 'H', 'D', 0x00, 0x00, 0x00, 0x14,
    0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x01,
    'C', 'A', 'M', 'G', 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0x00,
    'B', 'O', 'D', 'Y', 0x00, 0x00, 0x00, 0x0C,
    0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00,
};

// An ILBM file of the given header fields, chunks and BODY.
std::vector<uint8_t> Ilbm(uint16_t width, uint16_t height, uint8_t planes, uint8_t compression,
                          const std::vector<uint8_t>& extraChunks, const std::vector<uint8_t>& body) {
  // The form header takes 12 bytes and the BMHD chunk 28, so planes lands at offset 28, masking at
  // 29 and compression at 30. Tests patch or read these offsets directly, so the layout must not
  // shift.
  std::vector<uint8_t> f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
                            uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height), 0, 0, 0, 0,
                            planes, 0, compression, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  f.insert(f.end(), extraChunks.begin(), extraChunks.end());
  // Only the lowest length byte is filled in, so a body must stay below 256 bytes. An odd body
  // gets no pad byte.
  const std::vector<uint8_t> head = {'B', 'O', 'D', 'Y', 0, 0, 0, uint8_t(body.size())};
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), body.begin(), body.end());
  // The form length leaves out the 8 bytes of the FORM mark and of the length itself.
  const uint32_t length = uint32_t(f.size() - 8);
  f[4] = uint8_t(length >> 24), f[5] = uint8_t(length >> 16), f[6] = uint8_t(length >> 8), f[7] = uint8_t(length);
  return f;
}

// The code is that of the parse alone: a null result together with IFF_OK means that IffDecode
// refused the pixels. The caller deletes the image.
CLayerBitmap* Decode(const std::vector<uint8_t>& file, int* code = nullptr) {
  PicInfo info;
  const int c = IffParse(file.data(), file.size(), info);
  if (code) *code = c;
  return c == IFF_OK ? IffDecode(info) : nullptr;
}

}  // namespace

// Value 0x25 is mode 2 with data 5: red becomes 0x55, the four bits doubled, while green and blue
// keep the black the row starts from. Value 0x10 is mode 1 with data 0.
TEST(IffForm, Ham6ChangesOneComponentOfThePreviousColour) {
  CLayerBitmap* image = Decode(kHam6);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetLayerType(0), BITMAP_RGB);
  const rgbPixel* row = static_cast<rgbBitmap*>(image->GetLayer(0))->GetLine(0);
  EXPECT_EQ(row[0].r, 0x55);
  EXPECT_EQ(row[0].g, 0);
  EXPECT_EQ(row[0].b, 0);
  EXPECT_EQ(row[1].r, 0x55);  // mode 1 sets blue 0 and keeps red
  delete image;
}

// The 32 entries of the file become 64, the upper half at half brightness: entry 33 comes from
// entry 1, so red 8 gives 4 and green 200 gives 100.
TEST(IffForm, ExtraHalfBriteDoublesThePalette) {
  std::vector<uint8_t> cmap = {'C', 'M', 'A', 'P', 0, 0, 0, 96};
  for (int i = 0; i < 32; ++i) cmap.insert(cmap.end(), {uint8_t(i * 8), 200, 100});
  cmap.insert(cmap.end(), {'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0, 0x80});
  // 16 x 1, five planes: pixel 0 has value 1 (plane 0 bit 7).
  const std::vector<uint8_t> body = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CLayerBitmap* image = Decode(Ilbm(16, 1, 5, 0, cmap, body));
  ASSERT_NE(image, nullptr);
  auto* indexed = static_cast<indexedBitmap*>(image->GetLayer(0));
  ASSERT_EQ(indexed->GetType(), BITMAP_INDEXED);
  EXPECT_EQ(indexed->GetColorNbr(), 64);
  EXPECT_EQ(indexed->GetLut()[33].r, 4);
  EXPECT_EQ(indexed->GetLut()[33].g, 100);
  EXPECT_EQ(indexed->GetLine(0)[0].v, 1);
  delete image;
}

// A row of 24 pixels is padded to an even 4 bytes, which the packed data fills as 0x41 0x41 0x41
// 0x07. 0x41 sets pixels 1 and 7 of its byte, hence pixel 17 in the third. Grey values stay the
// raw plane bits, 1 and not 255.
TEST(IffForm, GreyWithoutPaletteAndPlaneErrors) {
  // One plane, ByteRun1: a no-op, three 0x41, one literal 0x07.
  CLayerBitmap* image = Decode(Ilbm(24, 1, 1, 1, {}, {0x80, 0xFE, 0x41, 0x00, 0x07}));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetLayerType(0), BITMAP_G8);
  const g8Pixel* row = static_cast<g8Bitmap*>(image->GetLayer(0))->GetLine(0);
  EXPECT_EQ(row[0].v, 0);
  EXPECT_EQ(row[1].v, 1);
  EXPECT_EQ(row[7].v, 1);
  EXPECT_EQ(row[17].v, 1);
  delete image;
  EXPECT_EQ(Decode(Ilbm(16, 1, 1, 1, {}, {0xFD, 0x41})), nullptr);  // run of 4 in a row of 2
  int code = 0;
  EXPECT_EQ(Decode(Ilbm(16, 1, 16, 0, {}, {}), &code), nullptr);
  EXPECT_EQ(code, IFF_BAD_PLANES);
  EXPECT_EQ(Decode(Ilbm(0, 1, 8, 0, {}, {}), &code), nullptr);
  EXPECT_EQ(code, IFF_NO_WIDTH);
  std::vector<uint8_t> noBody = Ilbm(16, 1, 8, 0, {}, {});
  // With an empty body the last 8 bytes are exactly the BODY chunk header, so this removes the
  // whole chunk.
  noBody.resize(noBody.size() - 8);
  EXPECT_EQ(Decode(noBody, &code), nullptr);
  EXPECT_EQ(code, IFF_NO_BODY);
}

// Headers that promise a picture the file does not hold: each is refused
// without a layer being made for it.
TEST(IffForm, PicturesTheBodyCannotHoldAreRefused) {
  // 48 bytes: BMHD 46000 x 46000, no plane, an empty BODY.
  const std::vector<uint8_t> zeroPlanes =
      ReadBytes(std::string(TESSARIN_SOURCE_DIR) + "/tests/bitmapqorl/fixtures/iff-zero-planes-46000x46000.iff");
  ASSERT_EQ(zeroPlanes.size(), 48u);
  std::vector<uint8_t> maskOnly = Ilbm(16, 4, 0, 0, {}, std::vector<uint8_t>(8, 0));
  maskOnly[29] = 1;  // masking 1: a mask plane row per row, and no plane
  // Two bytes are just what one uncompressed row of 16 pixels takes, so the refusal cannot come
  // from a short body.
  std::vector<uint8_t> unknownCompression = Ilbm(16, 1, 1, 61, {}, {0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int code;  // of the parse
  };
  // A bad plane count already fails the parse, whatever the compression. The IFF_OK cases have a
  // valid header and must fail in the decode: 300 packed rows need at least 600 bytes, and 2 rows
  // of 8 planes at 2 bytes need 32, not 30.
  const Case cases[] = {
      {"zero planes, 46000 x 46000", zeroPlanes, IFF_BAD_PLANES},
      {"zero planes with a mask", maskOnly, IFF_BAD_PLANES},
      {"zero planes, compression 61", Ilbm(4000, 4000, 0, 61, {}, {}), IFF_BAD_PLANES},
      {"compression 61", unknownCompression, IFF_OK},
      // ByteRun1 needs two bytes for each plane row of up to 128 bytes.
      {"300 ByteRun1 rows in 10 bytes", Ilbm(16, 300, 1, 1, {}, std::vector<uint8_t>(10, 0xFF)), IFF_OK},
      {"uncompressed rows cut short", Ilbm(16, 2, 8, 0, {}, std::vector<uint8_t>(30, 0)), IFF_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicInfo info;
    ASSERT_EQ(IffParse(c.file.data(), c.file.size(), info), c.code);
    if (c.code == IFF_OK) {
      EXPECT_EQ(IffDecode(info), nullptr);
    }
  }
  // The smallest ByteRun1 rows are still read: one run per plane row.
  CLayerBitmap* image = Decode(Ilbm(16, 3, 1, 1, {}, {0xFF, 0x80, 0xFF, 0x00, 0xFF, 0xFF}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(static_cast<g8Bitmap*>(image->GetLayer(0))->GetLine(2)[15].v, 1);
  delete image;
}

// Preparing succeeds even with zero planes; the refusal shows only at Read, as a null image and an
// error code.
TEST(IffForm, TheDriverRecordsARefusedHeader) {
  TempFolder folder;
  WriteBytes(folder.Host("flat.iff"), Ilbm(64, 64, 0, 0, {}, {}));
  C2DIo io(CFileNameSpec(folder.Path("flat.iff"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(io.Read(0), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_UNKNOWN_TYPE);
}

// The fourth CMAP byte makes no second entry, since an entry takes three. Pixel value 1 therefore
// needs the added black entry to stay inside the palette.
TEST(IffForm, AOneEntryPaletteIsPaddedToTwo) {
  // One plane, CMAP of one entry (4 bytes), pixel 0 set: the palette the
  // image gets holds the entry and black.
  const std::vector<uint8_t> cmap = {'C', 'M', 'A', 'P', 0, 0, 0, 4, 9, 8, 7, 0};
  CLayerBitmap* image = Decode(Ilbm(16, 1, 1, 0, cmap, {0x80, 0}));
  ASSERT_NE(image, nullptr);
  auto* indexed = static_cast<indexedBitmap*>(image->GetLayer(0));
  EXPECT_EQ(indexed->GetColorNbr(), 2);
  EXPECT_EQ(indexed->GetLut()[0].r, 9);
  EXPECT_EQ(indexed->GetLut()[1].r, 0);
  EXPECT_EQ(indexed->GetLine(0)[0].v, 1);
  delete image;
}

TEST(IffForm, TwentyFourPlanesTakeRedFromTheFirstEight) {
  // 16 x 1: pixel 0 red 1 (plane 0), green 2 (plane 9), blue 128 (plane 23).
  std::vector<uint8_t> body(48, 0);
  // Each plane row takes 2 bytes, so plane p starts at p * 2. Within a component the lowest bit
  // comes first: plane 9 is bit 1 of green, giving 2, and plane 23 is bit 7 of blue, giving 128.
  body[0] = 0x80;
  body[9 * 2] = 0x80;
  body[23 * 2] = 0x80;
  CLayerBitmap* image = Decode(Ilbm(16, 1, 24, 0, {}, body));
  ASSERT_NE(image, nullptr);
  const rgbPixel& p = static_cast<rgbBitmap*>(image->GetLayer(0))->GetLine(0)[0];
  EXPECT_EQ(p.r, 1);
  EXPECT_EQ(p.g, 2);
  EXPECT_EQ(p.b, 128);
  delete image;
}

// Three equal bytes or more become a run, stored as 257 minus the count: four give 0xFD. A literal
// stretch stores its count minus one, and a pair inside it stays literal, as in the third case.
TEST(IffForm, ByteRun1Packing) {
  struct Case {
    std::vector<uint8_t> row, packed;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 2, 3}, {0xFD, 1, 1, 2, 3}},
      {{5}, {0, 5}},
      {{1, 2, 2, 3}, {3, 1, 2, 2, 3}},
      {{1, 2, 2, 2, 3}, {0, 1, 0xFE, 2, 0, 3}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    IffPackRow(c.row.data(), int(c.row.size()), out);
    EXPECT_EQ(out, c.packed);
  }
}

TEST(IffForm, WrittenFilesCarryTheirLengthsAndReadBack) {
  Held<rgbaBitmap> rgba(new rgbaBitmap(3, 2));
  for (size_t i = 0; i < rgba->GetPixelCount(); ++i) rgba->GetPixels()[i] = rgbaPixel{uint8_t(i * 40), 7, 7, 99};
  const std::vector<uint8_t> file = IffEncode(*rgba.get());
  auto be32 = [&](size_t at) { return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3]; };
  EXPECT_EQ(be32(4), file.size() - 8);
  EXPECT_EQ(file[28], 24);  // planes
  // BODY is expected straight after the form header and BMHD, with no chunk between for a
  // true-colour image.
  const size_t body = 12 + 28;
  ASSERT_EQ(std::memcmp(&file[body], "BODY", 4), 0);
  // An odd BODY length is followed by one pad byte that the length does not count.
  EXPECT_EQ(body + 8 + be32(body + 4) + (be32(body + 4) & 1), file.size());
  CLayerBitmap* image = Decode(file);
  ASSERT_NE(image, nullptr);
  const rgbPixel* row = static_cast<rgbBitmap*>(image->GetLayer(0))->GetLine(1);
  // Pixel 2 of row 1 has index 5, so its red is 5 * 40 = 200. The alpha of 99 is not kept: the
  // file has 24 planes and reads back as RGB.
  EXPECT_EQ(row[2].r, 200);
  EXPECT_EQ(row[2].g, 7);
  delete image;

  // An indexed image must keep both its pixel values and its palette through the file, not just
  // the resulting colours.
  Held<indexedBitmap> indexed(new indexedBitmap(5, 1));
  indexed->SetColor(3, 9, 8, 7);
  indexed->GetPixels()[4].v = 3;
  CLayerBitmap* back = Decode(IffEncode(*indexed.get()));
  ASSERT_NE(back, nullptr);
  auto* palette = static_cast<indexedBitmap*>(back->GetLayer(0));
  EXPECT_EQ(palette->GetLine(0)[4].v, 3);
  EXPECT_EQ(palette->GetLut()[3].g, 8);
  delete back;
}

// Although IffEncode can write the form, the driver refuses an .iff name at PrepareSaving and
// leaves no content on disk. The image is a local object, so it is detached from the frames before
// they go out of scope.
TEST(IffForm, TheBuiltInTypeIsNotRegisteredForSaving) {
  TempFolder folder;
  CLayerBitmap image;
  image.AddLayer(new rgbaBitmap(4, 4));
  C2DIo io(CFileNameSpec(folder.Path("out.iff"), 0), FILE_PARSER_SILENT, nullptr);
  CFrameBitmap frames(&image);
  EXPECT_EQ(io.PrepareSaving(frames, 1), IO_BITMAP_FAILED);
  frames.DetachAll();
  EXPECT_TRUE(ReadBytes(folder.Host("out.iff")).empty());
}
