#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap_test_support.h"
#include "bitmapqorl/io2d/jpeg_header.h"
#include "bitmapqorl/io2d/jpeg_transform.h"
#include "io2d_test_support.h"
#include "jpeg_test_support.h"

namespace {

// The same transform on decoded pixels.
std::vector<uint8_t> Reference(const Decoded& d, unsigned int op, int& width, int& height) {
  width = d.width, height = d.height;
  if (op == JPEG_ROTATE_90 || op == JPEG_ROTATE_270 || op == JPEG_TRANSPOSE) std::swap(width, height);
  std::vector<uint8_t> out(d.rgb.size());
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) {
      int tx = x, ty = y;
      switch (op) {
        case JPEG_FLIP_H: tx = d.width - 1 - x; break;
        case JPEG_FLIP_V: ty = d.height - 1 - y; break;
        case JPEG_ROTATE_180: tx = d.width - 1 - x, ty = d.height - 1 - y; break;
        case JPEG_ROTATE_90: tx = d.height - 1 - y, ty = x; break;
        case JPEG_ROTATE_270: tx = y, ty = d.width - 1 - x; break;
        case JPEG_TRANSPOSE: tx = y, ty = x; break;
        default: break;
      }
      std::memcpy(out.data() + (size_t(ty) * size_t(width) + size_t(tx)) * 3,
                  d.rgb.data() + (size_t(y) * size_t(d.width) + size_t(x)) * 3, 3);
    }
  return out;
}

size_t FilesIn(const TempFolder& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Host(""))) ++n;
  return n;
}

int Orientation(const std::vector<uint8_t>& file) {
  JpegFile jpeg;
  std::string message;
  return jpeg.Read(file.data(), file.size(), JPEG_READ_HEADER, message) ? jpeg.info.orientation : -1;
}

}  // namespace

TEST(JpegTransformFiles, MatchTheTransformOfTheDecodedPixels) {
  TempFolder folder;
  const std::vector<uint8_t> original = MakeJpeg(32, 16);
  const Decoded decoded = DecodeJpeg(original);
  for (unsigned int op : {JPEG_FLIP_H, JPEG_FLIP_V, JPEG_ROTATE_90, JPEG_ROTATE_180, JPEG_ROTATE_270, JPEG_TRANSPOSE}) {
    WriteBytes(folder.Host("t.jpg"), original);
    ASSERT_EQ(JpegTransform(folder.Path("t.jpg"), op, CRect()), JPEG_TRANSFORM_DONE) << op;
    const Decoded result = DecodeJpeg(ReadBytes(folder.Host("t.jpg")));
    int w, h;
    const std::vector<uint8_t> expected = Reference(decoded, op, w, h);
    ASSERT_TRUE(result.width == w && result.height == h) << op;
    // Flips only change coefficient signs: exact. Transposing blocks swaps
    // the two passes of the inverse transform, whose rounding (then that of
    // the colour conversion) may differ by two.
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(int(result.rgb[i]) - int(expected[i])));
    const bool transposing = op == JPEG_ROTATE_90 || op == JPEG_ROTATE_270 || op == JPEG_TRANSPOSE;
    EXPECT_LE(worst, transposing ? 2 : 0) << op;
  }
  // Rotation and flip together: only the flip.
  WriteBytes(folder.Host("t.jpg"), original);
  ASSERT_EQ(JpegTransform(folder.Path("t.jpg"), JPEG_ROTATE_90 | JPEG_FLIP_H, CRect()), JPEG_TRANSFORM_DONE);
  int w, h;
  EXPECT_TRUE(DecodeJpeg(ReadBytes(folder.Host("t.jpg"))).rgb == Reference(decoded, JPEG_FLIP_H, w, h));
  // A crop on block boundaries.
  WriteBytes(folder.Host("t.jpg"), original);
  ASSERT_EQ(JpegTransform(folder.Path("t.jpg"), JPEG_CROP, CRect(8, 0, 24, 8)), JPEG_TRANSFORM_DONE);
  const Decoded cut = DecodeJpeg(ReadBytes(folder.Host("t.jpg")));
  EXPECT_TRUE(cut.width == 16 && cut.height == 8);
  EXPECT_EQ(FilesIn(folder), 1u);
}

TEST(JpegTransformFiles, OrientationMarkersAndFailures) {
  TempFolder folder;
  const std::vector<uint8_t> tagged = WithSegment(MakeJpeg(16, 16), ExifSegment(6, true));
  // A geometric change with all markers copied: the orientation is reset.
  WriteBytes(folder.Host("o.jpg"), tagged);
  ASSERT_EQ(JpegTransform(folder.Path("o.jpg"), JPEG_ROTATE_90 | JPEG_COPY_ALL, CRect()), JPEG_TRANSFORM_DONE);
  EXPECT_EQ(Orientation(ReadBytes(folder.Host("o.jpg"))), 1);
  // Progressive alone leaves it.
  WriteBytes(folder.Host("o.jpg"), tagged);
  ASSERT_EQ(JpegTransform(folder.Path("o.jpg"), JPEG_PROGRESSIVE | JPEG_COPY_ALL, CRect()), JPEG_TRANSFORM_DONE);
  EXPECT_EQ(Orientation(ReadBytes(folder.Host("o.jpg"))), 6);
  // By default only comments come along.
  std::vector<uint8_t> comment = {0xFF, 0xFE, 0, 5, 'a', 'b', 'c'};
  WriteBytes(folder.Host("o.jpg"), WithSegment(tagged, comment));
  ASSERT_EQ(JpegTransform(folder.Path("o.jpg"), JPEG_FLIP_V, CRect()), JPEG_TRANSFORM_DONE);
  const std::vector<uint8_t> flipped = ReadBytes(folder.Host("o.jpg"));
  JpegFile jpeg;
  std::string message;
  ASSERT_TRUE(jpeg.Read(flipped.data(), flipped.size(), JPEG_READ_HEADER, message));
  EXPECT_EQ(jpeg.info.comment, "abc");
  EXPECT_FALSE(jpeg.info.hasExif);
  // Not a JPEG: result 4, the file as it was, no temporary file.
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
  WriteBytes(folder.Host("o.jpg"), text);
  EXPECT_EQ(JpegTransform(folder.Path("o.jpg"), JPEG_FLIP_H, CRect()), JPEG_TRANSFORM_LIBRARY_ERROR);
  EXPECT_EQ(ReadBytes(folder.Host("o.jpg")), text);
  EXPECT_EQ(FilesIn(folder), 1u);
  EXPECT_EQ(JpegTransform(folder.Path("none.jpg"), JPEG_FLIP_H, CRect()), JPEG_TRANSFORM_CANNOT_OPEN);
}

// A frame larger than the readers' limit, or than its coded bytes can
// hold, is refused before the library keeps its coefficients: the file
// stays as it was and no temporary file is left.
TEST(JpegTransformFiles, DeclaredFramesAreCheckedBeforeTheTransform) {
  TempFolder folder;
  // 431 bytes declaring 28,420 x 16,484 pixels.
  const std::vector<uint8_t> huge = FixtureBytes("jpeg-28420x16484-431-bytes.jpg");
  ASSERT_EQ(huge.size(), 431u);
  // Cut after the first scan's header and a few coded bytes.
  const std::vector<uint8_t> whole = MakeJpeg(256, 256);
  size_t scan = 2;
  while (scan + 4 <= whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA))
    scan += 2 + ((size_t(whole[scan + 2]) << 8) | whole[scan + 3]);
  ASSERT_LT(scan + 4, whole.size());
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(scan + 2 + ((whole[scan + 2] << 8) | whole[scan + 3]) + 16));
  cut.insert(cut.end(), {0xFF, 0xD9});
  for (const std::vector<uint8_t>* file : {&huge, static_cast<const std::vector<uint8_t>*>(&cut)}) {
    WriteBytes(folder.Host("r.jpg"), *file);
    for (unsigned int op : {unsigned(JPEG_ROTATE_90), JPEG_FLIP_H | JPEG_COPY_ALL}) {
      EXPECT_EQ(JpegTransform(folder.Path("r.jpg"), op, CRect()), JPEG_TRANSFORM_LIBRARY_ERROR) << file->size();
    }
    EXPECT_EQ(ReadBytes(folder.Host("r.jpg")), *file);
    EXPECT_EQ(FilesIn(folder), 1u);
  }
  // 32 x 16 is read at a limit of 512 pixels and refused at 511.
  const std::vector<uint8_t> small = MakeJpeg(32, 16);
  for (unsigned long long pixels : {512ull, 511ull}) {
    const LoweredReadLimit limit(pixels);
    WriteBytes(folder.Host("s.jpg"), small);
    EXPECT_EQ(JpegTransform(folder.Path("s.jpg"), JPEG_ROTATE_180, CRect()),
              pixels == 512 ? JPEG_TRANSFORM_DONE : JPEG_TRANSFORM_LIBRARY_ERROR);
  }
}
