/*
 * Checks how EXIF data gets into a CLayerBitmap and comes back out as numbers, display text,
 * resolutions and dates. Values enter either as raw bytes through ReadExifBlock or one at a time
 * by tag name or id. They are read back unformatted from GetCustomData, or formatted through
 * TextOf, which asks the image for its text form. Images are local to a test, so nothing carries
 * over between tests, but within one the order of stores matters because a later value for a tag
 * replaces the earlier one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmapqorl/bitmaps/exif_attributes.h"
#include "qorltools/runtime/fourcc.h"

namespace {

// A big-endian EXIF block written out by hand (offsets from the TIFF
// header, which follows "Exif\0\0"):
//   0  "MM", 42, IFD0 at 8
//   8  IFD0, 4 entries: XResolution (rational at 134), ExifOffset (62),
//      Orientation 6, ResolutionUnit 3; link to IFD1 at 104
//   62 EXIF IFD, 3 entries: ExposureBiasValue (signed rational at 142),
//      Flash 0x19, ExposureTime (rational at 150); no link
//   104 IFD1, 2 entries: XResolution (rational at 158), Orientation 1
//   134 11811/100, 142 -1/3, 150 1/4, 158 72/1
const unsigned char kBigEndianBlock[] = {
    'E', 'x', 'i', 'f', 0, 0,
    'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
    0x00, 0x04,
    0x01, 0x1A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x86,
    0x87, 0x69, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x3E,
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00,
    0x01, 0x28, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x68,
    0x00, 0x03,
    0x92, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x8E,
    0x92, 0x09, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x19, 0x00, 0x00,
    0x82, 0x9A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x96,
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x02,
    0x01, 0x1A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x9E,
    0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x2E, 0x23, 0x00, 0x00, 0x00, 0x64,
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00, 0x01,
};
// 6 bytes of prefix, then data whose last rational starts at 158 and takes 8 bytes. Adding or
// dropping a byte stops the build, but the offsets written inside the entries must still be kept
// right by hand.
static_assert(sizeof kBigEndianBlock == 6 + 166);

std::wstring TextOf(const CLayerBitmap& image, unsigned int tag) {
  CTagValue value;
  if (!image.GetImageAttribute(ExifAttributeId(tag), value, TAGDATA_TEXT)) return L"<none>";
  return static_cast<const wchar_t*>(value.GetText());
}

}  // namespace

TEST(ExifBlock, WalksTheLinkFirstThenTheSubDirectoryThenTheRest) {
  CLayerBitmap image;
  ASSERT_EQ(ReadExifBlock(image, kBigEndianBlock, sizeof kBigEndianBlock), 1);
  float xres = 0;
  // IFD0 first stores 11811/100 = 118.11. Its next entry is the pointer, which sends the walk to
  // IFD1, and 72/1 overwrites it.
  ASSERT_TRUE(image.GetCustomData().GetFloat(ExifAttributeId(0x011A), xres));
  EXPECT_FLOAT_EQ(xres, 72.0f);  // IFD1's value, stored after the IFD0 entry before the pointer
  unsigned int orientation = 0;
  // The reverse case: IFD1 stores 1, then the walk returns to the rest of IFD0 and stores 6.
  ASSERT_TRUE(image.GetCustomData().GetUInt(ExifAttributeId(0x0112), orientation));
  EXPECT_EQ(orientation, 6u);  // IFD0's entry after the pointer comes last
  float bias = 0;
  // The numerator FF FF FF FF must be read as signed -1; unsigned, it would give more than a
  // billion instead of -1/3.
  ASSERT_TRUE(image.GetCustomData().GetFloat(ExifAttributeId(0x9204), bias));
  EXPECT_NEAR(bias, -0.333f, 1e-3);
  EXPECT_EQ(TextOf(image, 0x9204), L"-0.333 APEX");
  // 0x19 has bit 0 set for fired and bits 3 and 4 for auto mode; bit 6, red-eye reduction, is
  // clear.
  EXPECT_EQ(TextOf(image, 0x9209), L"Flash fired (Auto modeRed-eye reduction deactivated)");
  EXPECT_EQ(TextOf(image, 0x829A), L"1/4 s (0.250 s)");
  EXPECT_EQ(TextOf(image, 0x0112), L"Right/Top");
  // The number comes from IFD1 but the unit from IFD0's ResolutionUnit 3, as IFD1 has no unit of
  // its own.
  EXPECT_EQ(TextOf(image, 0x011A), L"72.00 pixel per cm");
  EXPECT_FALSE(image.HasImageAttribute(ExifAttributeId(0x8769)));  // pointers are not stored
}

TEST(ExifBlock, MalformedBlocksStoreWhatCameBeforeAndNeverReadOutside) {
  CLayerBitmap image;
  EXPECT_EQ(ReadExifBlock(image, reinterpret_cast<const unsigned char*>("no header here at all"), 21), 0);
  EXPECT_EQ(ReadExifBlock(image, kBigEndianBlock, 6 + 15), 0);  // fewer than 16 bytes after the header
  std::vector<unsigned char> bad(kBigEndianBlock, kBigEndianBlock + sizeof kBigEndianBlock);
  // Spoils the byte-order mark, "XM" instead of "MM".
  bad[6] = 'X';
  EXPECT_EQ(ReadExifBlock(image, bad.data(), bad.size()), 0);
  // Restores the mark first, so that the only thing wrong is the 42 that must follow it.
  bad[6] = 'M', bad[9] = 43;
  EXPECT_EQ(ReadExifBlock(image, bad.data(), bad.size()), 0);
  EXPECT_FALSE(image.GetCustomData().HasData());
  // Every truncation reads only what it holds (the sanitizer build checks).
  for (size_t n = 0; n <= sizeof kBigEndianBlock; ++n) {
    // A copy of exactly n bytes puts the end of the data at the end of the allocation, where the
    // sanitizer notices a read beyond it; a shorter length over the full array would hide one.
    // Results are not compared, since they depend on where the cut falls.
    std::vector<unsigned char> cut(kBigEndianBlock, kBigEndianBlock + n);
    CLayerBitmap part;
    ReadExifBlock(part, cut.data(), cut.size());
  }
  // The header is found after a partial match.
  std::vector<unsigned char> shifted = {'E', 'x'};
  // The bytes begin "ExExif": the search fails at the second 'E' and must try that same byte again
  // as a start. Offsets count from the TIFF header, so the shift leaves them valid.
  shifted.insert(shifted.end(), kBigEndianBlock, kBigEndianBlock + sizeof kBigEndianBlock);
  EXPECT_EQ(ReadExifBlock(image, shifted.data(), shifted.size()), 1);
}

TEST(ExifBlock, DirectoriesThatLinkToThemselvesEnd) {
  // Little-endian: IFD0 at 8 holds an EXIF pointer to itself and links to
  // itself.
  const unsigned char block[] = {
      'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
      0x02, 0x00,
      0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
      0x0F, 0x01, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 'K', 'a', 0x01, 0x00,
      0x08, 0x00, 0x00, 0x00,
  };
  CLayerBitmap image;
  // Both the pointer and the link lead back to offset 8, so returning at all shows that the walk
  // does not follow them forever. The text entry after the pointer must still be stored.
  EXPECT_EQ(ReadExifBlock(image, block, sizeof block), 1);
  EXPECT_EQ(TextOf(image, 0x010F), L"Ka ");  // a control byte becomes a blank; cut at the 0
}

TEST(ExifAttributes, NamedTextsAndResolutions) {
  CLayerBitmap image;
  EXPECT_EQ(SetExifImageAttribute(&image, "XResolution", "118.11"), 1);
  // Tag names match whatever their case, as this line and the next show.
  EXPECT_EQ(SetExifImageAttribute(&image, "resolutionunit", "3"), 1);
  EXPECT_EQ(SetExifImageAttribute(&image, "EXPOSURETIME", "0.5"), 1);
  // Spelled out to pin the id's layout: the tag 0x829A in the low 16 bits, 0x4558 above it.
  EXPECT_TRUE(image.HasImageAttribute(0x4558829A));
  EXPECT_EQ(SetExifImageAttribute(&image, "ExposureIndex", "2"), 1);
  EXPECT_TRUE(image.HasImageAttribute(0x4558A215));  // the later of the two rows
  EXPECT_EQ(SetExifImageAttribute(&image, "NoSuchTag", "1"), 0);
  EXPECT_EQ(SetExifImageAttribute(nullptr, "Make", "1"), 0);

  CTagValue value;
  ASSERT_EQ(image.GetImageAttribute(ExifAttributeId(0x011A), value, TAGDATA_RESOLUTION), 1);
  // 118.11 per cm x 2.54 = 299.9994 per inch, within the tolerance of 300. The unit counts
  // although it was stored after the value, and the text below still shows the value in cm.
  EXPECT_NEAR(value.GetResolution(), 300.0f, 1e-3);
  EXPECT_EQ(TextOf(image, 0x011A), L"118.11 pixel per cm");
  EXPECT_EQ(TextOf(image, 0x0128), L"pixel per cm");
}

TEST(ExifAttributes, Readings) {
  struct Case {
    unsigned int tag;
    const char* text;
    const wchar_t* reading;
  };
  // The rows cover known values and the differing fallbacks for unknown ones: the number itself
  // (compression 5), a default (orientation 0 or 9 gives Top/Left), a fixed phrase, or empty text.
  // APEX values are converted: aperture 2 gives 2^(2/2) = F-2.0, shutter speed 1 gives 2^-1 = 0.5
  // s.
  const Case cases[] = {
      {0x9209, "32", L"Flash did not fire (No flash function)"},
      {0x9209, "0", L"Flash did not fire ()"},
      {0x9209, "0x41", L"Flash fired (Red-eye reduction activated)"},
      {0x0103, "6", L"JPEG compression"},
      {0x0103, "5", L"5"},
      {0x0106, "2", L"RGB"},
      {0x0112, "0", L"Top/Left"},
      {0x0112, "9", L"Top/Left"},
      {0x011C, "0", L""},
      {0x8822, "3", L"Aperture priority"},
      {0x8822, "12", L"Not defined"},
      {0x829D, "2.8", L"F-2.8"},
      {0x9202, "2", L"F-2.0 (2.00 APEX)"},
      {0x9201, "1", L"0.500 s (1.00 APEX)"},
      {0x9207, "5", L"Pattern"},
      {0x9208, "21", L"D65 light"},
      {0x9208, "4", L"Unknown light"},
      {0x920A, "35", L"35.00 mm"},
      {0xA001, "1", L"sRGB"},
      {0xA001, "65535", L"Uncalibrated"},
      {0xA217, "7", L"Trilinear sensor"},
      {0xA217, "6", L"Not defined"},
      {0xA300, "3", L"Digital camera"},
      {0xA301, "2", L"Unknown"},
      {0xA406, "4", L""},
      {0xA408, "3", L""},
      {0xA408, "7", L"Normal"},
      {0x8827, "100", L"100 ISO"},
      {0x9101, "1 ; 2 ; 3 ; 0", L"YCbCr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    // A new image for each row keeps one row's tags from affecting the next reading.
    CLayerBitmap image;
    CTagValue value;
    value.SetText(CXTString<wchar_t>(XCA2W(c.text)));
    // The row written in hex is stored as an unsigned integer instead of text, so both kinds of
    // value are read. 0x41 sets bit 0, fired, and bit 6, red-eye reduction.
    if (CXTString<wchar_t>(XCA2W(c.text)).Find(L"0x") == 0) value.SetUInt(0x41);
    ASSERT_EQ(image.SetImageAttribute(ExifAttributeId(c.tag), value), 1);
    EXPECT_EQ(TextOf(image, c.tag), c.reading);
  }
}

TEST(ExifAttributes, ListedInTheIndexOrderWithDisplayNames) {
  CLayerBitmap image;
  SetExifImageAttribute(&image, "Make", "Kam");
  SetExifImageAttribute(&image, "ImageWidth", "640");  // hidden
  SetExifImageAttribute(&image, "FNumber", "4");
  unsigned int id = 0;
  CXTString<wchar_t> name, text;
  // The walk starts at 0; each call returns the position to pass to the next, or -1 when nothing
  // is left. FNumber comes first although Make was stored first.
  int next = CLayerBitmap::GetNextImageAttribute(image.GetCustomData(), 0, id, name, text);
  ASSERT_GT(next, 0);
  EXPECT_EQ(id, ExifAttributeId(0x829D));  // group 3 before group 4
  EXPECT_EQ(name, L"Diaphragm aperture");
  EXPECT_EQ(text, L"F-4.0");
  next = CLayerBitmap::GetNextImageAttribute(image.GetCustomData(), next, id, name, text);
  ASSERT_GT(next, 0);
  EXPECT_EQ(name, L"Manufacturer");
  EXPECT_EQ(text, L"Kam");
  // Two visible tags, then the end: the hidden ImageWidth is skipped, not returned with an empty
  // name.
  EXPECT_EQ(CLayerBitmap::GetNextImageAttribute(image.GetCustomData(), next, id, name, text), -1);
}

TEST(ExifAttributes, ImageDateFromTheShootingDate) {
  CLayerBitmap image;
  CXTime date;
  EXPECT_EQ(image.GetImageDate(date), 0);
  ASSERT_EQ(SetExifImageAttribute(&image, "DateTimeDigitized", "2003:09:02 11:30:00"), 1);
  ASSERT_EQ(image.GetImageDate(date), 1);
  // The two dates differ in their day, which tells the tag used: 2 while only DateTimeDigitized is
  // there, 1 once DateTimeOriginal is stored too.
  EXPECT_EQ(date.GetDay(), 2);
  ASSERT_EQ(SetExifImageAttribute(&image, "DateTimeOriginal", "2003:09:01 10:00:00"), 1);
  ASSERT_EQ(image.GetImageDate(date), 1);
  EXPECT_EQ(date.GetYear(), 2003);
  EXPECT_EQ(date.GetMonth(), 9);
  EXPECT_EQ(date.GetDay(), 1);
  EXPECT_EQ(date.GetHour(), 10);
}
