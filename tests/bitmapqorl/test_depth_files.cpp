/*
 * Checks the reading and writing of depth data in three forms: run-length 'ZFIL' rows, raw ZPIC
 * floats and PIC pictures. The first tests run the encoder and decoders on bytes in memory, using
 * kZfilRow and PicFile as samples. The DepthFiles tests put the same kind of bytes into a
 * temporary folder and mostly go through C2DIo, where PrepareReading comes before Read. Read
 * returns an image that the test deletes, or null, in which case GetIoError tells a damaged file
 * from one that is merely not accepted. The last test joins the three: a ZPIC sized by a PIC and
 * converted to 'ZFIL'.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/depth_files.h"
#include "qorltools/services/app_profile.h"
#include "io2d_test_support.h"

namespace {

// One row of width 8: five 1.0, two 2.0, one 3.0, as written by hand:
// marker -0.01 (0xBC23D70A), length 5.0, 1.0, then 2.0, 2.0, 3.0 plain.
const std::vector<uint8_t> kZfilRow = {
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00,
    0x0A, 0xD7, 0x23, 0xBC, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
};

// A 2 x 1 PIC picture with a colour packet and an alpha packet, both mixed
// run-length: colour run of 2 x (10, 20, 30), alpha literals 5, 6.
std::vector<uint8_t> PicFile(std::vector<uint8_t> rows) {
  // The header is filled by offset: 'PICT' at 88, the big-endian width and height at 92 and 94,
  // the packets at 104 and the rows from 112. The two padding loops keep these places fixed.
  std::vector<uint8_t> f = {0x53, 0x80, 0xF6, 0x34};
  while (f.size() < 88) f.push_back(0);
  for (uint8_t b : {uint8_t('P'), uint8_t('I'), uint8_t('C'), uint8_t('T'), uint8_t(0), uint8_t(2), uint8_t(0), uint8_t(1)}) f.push_back(b);  // width 2, height 1
  while (f.size() < 104) f.push_back(0);
  // Two packets of four bytes: whether another packet follows, the bits per channel, the coding
  // and the channel mask. 0xE0 selects red, green and blue, 0x10 alpha.
  for (int b : {1, 8, 2, 0xE0, 0, 8, 2, 0x10}) f.push_back(uint8_t(b));
  for (uint8_t b : rows) f.push_back(b);
  return f;
}

}  // namespace

// A marked run takes three words: marker, length and value. Five 1.0 therefore shrink to three
// words, while the two 2.0 would grow and stay plain. With the single 3.0 that makes 3 + 2 + 1 =
// 6, the row length stored before the data.
TEST(ZfilForm, RunsOfThreeOrMoreAreMarked) {
  Held<zBitmap> z(FloatRow({1, 1, 1, 1, 1, 2, 2, 3}));
  EXPECT_EQ(ZfilEncode(*z.get()), kZfilRow);
  float values[8];
  // Skips the 16 byte header of four words, since the decoder takes width and height as arguments
  // and starts at the first row length.
  ASSERT_TRUE(ZfilDecodeRows(kZfilRow.data() + 16, kZfilRow.size() - 16, 8, 1, values));
  const float expected[8] = {1, 1, 1, 1, 1, 2, 2, 3};
  EXPECT_EQ(0, std::memcmp(values, expected, sizeof values));
}

// The same good row is checked against wrong sizes. It expands to 8 values, so a width of 7
// overflows and 9 is left unfilled, and for a height of 2 there is no second row length. The
// output is null because only the verdict matters here.
TEST(ZfilForm, MalformedRowsAreRefused) {
  const uint8_t* rows = kZfilRow.data() + 16;
  const size_t size = kZfilRow.size() - 16;
  EXPECT_FALSE(ZfilDecodeRows(rows, size, 7, 1, nullptr));  // runs past the row
  EXPECT_FALSE(ZfilDecodeRows(rows, size, 9, 1, nullptr));  // row too short
  EXPECT_FALSE(ZfilDecodeRows(rows, size, 8, 2, nullptr));  // data ends
  EXPECT_FALSE(ZfilDecodeRows(rows, size - 1, 8, 1, nullptr));
  std::vector<uint8_t> tooMany(kZfilRow.begin() + 16, kZfilRow.end());
  // The row now claims nine words while six follow.
  tooMany[0] = 9;
  EXPECT_FALSE(ZfilDecodeRows(tooMany.data(), tooMany.size(), 8, 1, nullptr));
}

// A count byte above 128 means a run of count - 127, so 129 repeats (10, 20, 30) twice. One below
// 128 means count + 1 literals, so 1 is followed by the two alpha values 5 and 6.
TEST(PicForm, ColourAndAlphaPackets) {
  const std::vector<uint8_t> file = PicFile({129, 10, 20, 30, 1, 5, 6});
  PicHeader header;
  ASSERT_TRUE(PicReadHeader(file.data(), file.size(), header));
  EXPECT_EQ(header.width, 2);
  EXPECT_TRUE(header.hasAlpha);
  uint8_t colour[6], alpha[2];
  ASSERT_TRUE(PicDecodeRows(file.data(), file.size(), header, colour, alpha));
  const uint8_t expected[6] = {10, 20, 30, 10, 20, 30};
  EXPECT_EQ(0, std::memcmp(colour, expected, 6));
  EXPECT_EQ(alpha[1], 6);
  // A run of three in a row of two, a long run (128 + u16) of three, and
  // data that ends early are refused.
  const std::vector<uint8_t> over = PicFile({130, 1, 2, 3, 1, 5, 6});
  EXPECT_FALSE(PicDecodeRows(over.data(), over.size(), header, nullptr, nullptr));
  // After 128 the length follows as two big-endian bytes, here 0 and 3.
  const std::vector<uint8_t> longRun = PicFile({128, 0, 3, 1, 2, 3, 1, 5, 6});
  EXPECT_FALSE(PicDecodeRows(longRun.data(), longRun.size(), header, nullptr, nullptr));
  const std::vector<uint8_t> cut = PicFile({129, 10, 20});
  EXPECT_FALSE(PicDecodeRows(cut.data(), cut.size(), header, nullptr, nullptr));
  std::vector<uint8_t> badSize = file;
  // Byte 105 holds the first packet's bits per channel; 16 instead of 8 is refused by the header
  // reader, before any row is decoded.
  badSize[105] = 16;
  EXPECT_FALSE(PicReadHeader(badSize.data(), badSize.size(), header));
}

class DepthFiles : public ::testing::Test {
 protected:
  TempFolder m_folder;
};

TEST_F(DepthFiles, ZfilThroughTheDriver) {
  CLayerBitmap image;
  image.AddLayer(FloatRow({1, 1, 1, 1, 1, 2, 2, 3}));
  {
    C2DIo io(CFileNameSpec(m_folder.Path("depth.qorl"), 0), FILE_PARSER_SILENT, nullptr);
    CFrameBitmap frames(&image);
    ASSERT_EQ(io.PrepareSaving(frames, 1), IO_BITMAP_READY);
    ASSERT_TRUE(io.Save(frames, 0));
    // image is a local of the test, so the frame list lets go of it before the block ends. Closing
    // the block also ends the writing C2DIo before the file's bytes are compared.
    frames.DetachAll();
  }
  EXPECT_EQ(ReadBytes(m_folder.Host("depth.qorl")), kZfilRow);
  C2DIo io(CFileNameSpec(m_folder.Path("depth.qorl"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* read = io.Read(0);
  ASSERT_NE(read, nullptr);
  auto* z = static_cast<zBitmap*>(read->GetLayerByType(BITMAP_Z));
  ASSERT_NE(z, nullptr);
  // Pixel 4 is the last one of the marked run and pixel 7 the last plain value, so a run expanded
  // to a wrong length would show in one of them.
  EXPECT_EQ(z->GetPixelDepth(4, 0), 1.0f);
  EXPECT_EQ(z->GetPixelDepth(7, 0), 3.0f);
  unsigned int classId = 0;
  EXPECT_TRUE(read->GetCustomData().GetUInt(FCC("FLCL"), classId));
  EXPECT_EQ(classId, FCC("ZFIL"));
  delete read;
}

TEST_F(DepthFiles, ZfilWithOtherMarksReadsAsNullWithoutACode) {
  std::vector<uint8_t> bytes = kZfilRow;
  // Byte 4 is the low byte of the header's second word, which is 1 in a good file. With another
  // value the file reads as null, yet no error is reported.
  bytes[4] = 2;
  WriteBytes(m_folder.Host("marks.qorl"), bytes);
  C2DIo io(CFileNameSpec(m_folder.Path("marks.qorl"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(io.Read(0), nullptr);
  EXPECT_EQ(io.GetIoError(), IO_FILE_SUCCESS);
  // The header is good again, but the row claims seven words where six follow. This time the null
  // comes with IO_FILE_BAD_FORMAT.
  bytes[4] = 1, bytes[16] = 7;  // a row that does not decode
  WriteBytes(m_folder.Host("marks.qorl"), bytes);
  C2DIo bad(CFileNameSpec(m_folder.Path("marks.qorl"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(bad.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(bad.Read(0), nullptr);
  EXPECT_EQ(bad.GetIoError(), IO_FILE_BAD_FORMAT);
}

TEST_F(DepthFiles, ZpicBackgroundAndMissingRowsAreTheFarthestDepth) {
  // 2 x 2, little-endian (NT form); only the first row is in the file:
  // -1.0 (background) and -2.0.
  WriteBytes(m_folder.Host("half.zpic"), {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0xC0});
  C2DIo io(CFileNameSpec(m_folder.Path("half.zpic"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  zPicIO parser(io);
  // The size is set by hand because the file holds nothing but floats. 2 x 2 needs 16 bytes and
  // the file has 8, so row 1 is missing. That is accepted, and the missing pixels get 2.0 + 0.01
  // like the background.
  parser.SetNeededBitmapSize(2, 2);
  CLayerBitmap* image = parser.Read(m_folder.Path("half.zpic"), 0);
  ASSERT_NE(image, nullptr);
  auto* z = static_cast<zBitmap*>(image->GetLayer(0));
  EXPECT_FLOAT_EQ(z->GetPixelDepth(1, 0), 2.01f);
  EXPECT_FLOAT_EQ(z->GetPixelDepth(0, 0), 2.01f);
  EXPECT_FLOAT_EQ(z->GetPixelDepth(1, 1), 2.01f);
  delete image;
  // 1 x 1 needs 4 bytes. A file that is too short is filled up, but one that is too long is
  // refused.
  parser.SetNeededBitmapSize(1, 1);  // the file is longer than the size
  EXPECT_EQ(parser.Read(m_folder.Path("half.zpic"), 0), nullptr);
}

TEST_F(DepthFiles, PicThroughTheParser) {
  WriteBytes(m_folder.Host("two.pic"), PicFile({129, 10, 20, 30, 1, 5, 6}));
  C2DIo io(CFileNameSpec(m_folder.Path("two.pic"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* image = io.Read(0);
  ASSERT_NE(image, nullptr);
  // Two layers, colour first and alpha second; code that takes layers by index relies on this
  // order.
  EXPECT_EQ(image->GetSize(), 2);
  EXPECT_EQ(image->GetLayerType(0), BITMAP_RGB);
  EXPECT_EQ(image->GetLayerType(1), BITMAP_ALPHA);
  delete image;
  WriteBytes(m_folder.Host("over.pic"), PicFile({130, 1, 2, 3, 1, 5, 6}));
  C2DIo bad(CFileNameSpec(m_folder.Path("over.pic"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  ASSERT_EQ(bad.PrepareReading(), IO_BITMAP_READY);
  EXPECT_EQ(bad.Read(0), nullptr);
  EXPECT_EQ(bad.GetIoError(), IO_FILE_BAD_FORMAT);
}

// A user's ZPIC file through the driver: the options come from the
// profile ("io", "zpic" = 2: convert, big-endian), the size from the PIC
// picture of the same name; the depths are read and the 'ZFIL' form written
// beside it, byte for byte.
TEST_F(DepthFiles, BigEndianZpicReadAndConvertedThroughTheDriver) {
  CApplicationProfile profile;
  profile.SetProfileFile(m_folder.Path("app.ini"));
  // The profile is registered globally by pointer, so it has to be in place before the driver
  // reads its options.
  SetApplicationProfile(&profile);
  ASSERT_TRUE(profile.WriteProfileInt(L"io", L"zpic", 2));
  WriteBytes(m_folder.Host("render.pic"), PicFile({129, 10, 20, 30, 1, 5, 6}));
  WriteBytes(m_folder.Host("render.zpic"), {0x3F, 0xC0, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00});  // 1.5, -1.0
  C2DIo io(CFileNameSpec(m_folder.Path("render.zpic"), 0), FILE_PARSER_LOADING, nullptr);
  ASSERT_EQ(io.PrepareReading(), IO_BITMAP_READY);
  CLayerBitmap* read = io.Read(0);
  // The profile is a local, so the global pointer is cleared as soon as the read is done, ahead of
  // the asserts below that may leave the test early.
  SetApplicationProfile(nullptr);
  ASSERT_NE(read, nullptr);
  auto* z = static_cast<zBitmap*>(read->GetLayerByType(BITMAP_Z));
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(z->GetWidth(), 2);
  // Computed in float just as written, because the comparisons below and the bytes of the
  // converted file must match exactly.
  const float depth = 1.5f + 0.01f;
  EXPECT_EQ(z->GetPixelDepth(0, 0), depth);
  EXPECT_EQ(z->GetPixelDepth(1, 0), depth);  // the background is the farthest depth
  delete read;
  uint8_t d[4];
  std::memcpy(d, &depth, 4);
  // Header words 1, 1, width 2, height 1, then a row length of 2. Two equal depths are below the
  // run limit of three, so they are stored plain without a marker.
  const std::vector<uint8_t> zfil = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                     d[0], d[1], d[2], d[3], d[0], d[1], d[2], d[3]};
  EXPECT_EQ(ReadBytes(m_folder.Host("render.qorl")), zfil);
  EXPECT_TRUE(std::filesystem::exists(m_folder.Host("render.zpic")));  // not asked to delete it
}
