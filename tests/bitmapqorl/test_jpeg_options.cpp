/*
 * Checks how CJPEGOptions picks a starting quality, describes it in markup text and stores it,
 * with no dialog open. InitData loads the options, ChangeValues stands in for the controls, and
 * SaveData writes to both the option record and the bitmap data. The two helpers read those back
 * and give 0xFFFFFFFF for an absent value, so "not stored" can be told from a number.
 */
#include <gtest/gtest.h>

#include "bitmapqorl/io2d/jpeg_options.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"

namespace {

// A value of the option record itself.
unsigned int RecordUInt(const CCustomData& record, unsigned int id) {
  unsigned int value = 0xFFFFFFFF;
  record.GetUInt(id, value, 0xFFFFFFFF);
  return value;
}

unsigned int UIntOf(const CCustomData& data, unsigned int id) {
  CTagValue v;
  // Presence is tested first, so a missing attribute gives the sentinel and not a number that
  // could pass for a stored one.
  if (!CLayerBitmap::HasImageAttribute(data, id)) return 0xFFFFFFFF;
  CLayerBitmap::GetImageAttribute(data, id, v, TAGDATA_UINT, CXTString<wchar_t>());
  return unsigned(v.GetUInt());
}

}  // namespace

TEST(JpegOptions, QualityFromTheOriginalAppliesToThisSaveOnly) {
  JoinBitmapQorlResources();
  CLayerBitmap picture;
  CTagValue q;
  q.SetUInt(92);
  picture.SetImageAttribute(FCC("QUAL"), q);
  CJPEGOptions options(&picture, nullptr, nullptr);
  CCustomData record, bitmapData;
  options.InitData(record, bitmapData);
  EXPECT_EQ(options.GetQuality(), 92u);
  EXPECT_TRUE(options.QualityFromOriginal());
  // Position 0 means the text begins with this sentence; a match further on would fail.
  EXPECT_EQ(options.GetMarkupText().Find(L"<b>92 quality ratio has been retrieved"), 0);
  options.SaveData(record, bitmapData);
  EXPECT_EQ(UIntOf(bitmapData, FCC("QUAL")), 92u);
  EXPECT_EQ(RecordUInt(record, FCC("QUAL")), 0xFFFFFFFFu);  // not the user's default
  EXPECT_EQ(UIntOf(bitmapData, FCC("INTE")), 3u);
  EXPECT_TRUE(CLayerBitmap::HasImageAttribute(bitmapData, FCC("QLFL")));
  // Moving the slider switches to the quality-class texts and the default.
  EXPECT_EQ(options.ChangeValues(CJPEGOptions::kQualitySlider, 60, false), 1);
  EXPECT_FALSE(options.QualityFromOriginal());
  EXPECT_EQ(options.GetQualityText(), CXTString<wchar_t>(L"60"));
  EXPECT_EQ(options.GetMarkupText(), LoadResourceString(IDS_JPEG_QUALITY_MEDIUM, nullptr));
  options.SaveData(record, bitmapData);
  // This is the record that had no QUAL after the first SaveData.
  EXPECT_EQ(RecordUInt(record, FCC("QUAL")), 60u);
  EXPECT_EQ(RecordUInt(record, FCC("INTE")), 1u);
  // 101 is refused with 0, where the accepted 60 returned 1.
  EXPECT_EQ(options.ChangeValues(CJPEGOptions::kQualitySlider, 101, false), 0);
}

TEST(JpegOptions, DefaultsAndQualityClasses) {
  JoinBitmapQorlResources();
  CJPEGOptions options(nullptr, nullptr, nullptr);
  // With no picture and empty data, quality falls back to 75, inside the 71 to 80 class.
  options.InitData(CCustomData(), CCustomData());
  EXPECT_EQ(options.GetQuality(), 75u);
  EXPECT_TRUE(options.GetProgressive());
  EXPECT_EQ(options.GetMarkupText(), LoadResourceString(IDS_JPEG_QUALITY_HIGH, nullptr));
  // Values on both sides of each class boundary, so a comparison off by one fails: 80 is still
  // High, 81 is Best.
  struct Case {
    unsigned int quality, id;
  } cases[] = {{81, IDS_JPEG_QUALITY_BEST}, {80, IDS_JPEG_QUALITY_HIGH}, {71, IDS_JPEG_QUALITY_HIGH},
               {70, IDS_JPEG_QUALITY_MEDIUM}, {51, IDS_JPEG_QUALITY_MEDIUM}, {50, IDS_JPEG_QUALITY_LOW}};
  for (const Case& c : cases) {
    options.ChangeValues(CJPEGOptions::kQualitySlider, c.quality, true);
    EXPECT_EQ(options.GetMarkupText(), LoadResourceString(c.id, nullptr)) << c.quality;
  }
  // The loop compares resource with resource, so the literal wording is pinned here once.
  EXPECT_EQ(LoadResourceString(IDS_JPEG_QUALITY_BEST, nullptr),
            CXTString<wchar_t>(L"<b>Best</b> image quality. <b>Very large</b> file size."));
}
