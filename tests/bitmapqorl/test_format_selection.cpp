#include <gtest/gtest.h>

#include "bitmapqorl/io2d/format_selection.h"

TEST(FormatSelection, FormatDefaultsByTypeAndStoredChoice) {
  CCustomData record;
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_IMAGE), FCC("JPEG"));
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_3D), FCC("WAVF"));
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_WEB), FCC("IHTM"));
  EXPECT_EQ(CFormatSelection::GetMode(record), FORMAT_KEEP_SOURCE_IF_POSSIBLE);
  CFormatSelection::SetFormat(record, FCC("3DIF"));
  CFormatSelection::SetMode(record, FORMAT_ALWAYS_CONVERT);
  EXPECT_EQ(CFormatSelection::GetFormat(record, FORMAT_SELECTION_IMAGE), FCC("3DIF"));
  EXPECT_EQ(CFormatSelection::GetMode(record), FORMAT_ALWAYS_CONVERT);
  unsigned int stored = 0;
  EXPECT_TRUE(record.GetUInt(FCC("FSFC"), stored));
  EXPECT_EQ(stored, FCC("3DIF"));
  EXPECT_TRUE(record.GetUInt(FCC("FSMO"), stored));
  EXPECT_EQ(stored, 1u);
}

TEST(FormatSelection, PropertiesAreKeptPerDirectionAndClass) {
  CCustomData record, values;
  values.SetUInt(FCC("FLAG"), 0x400);
  CFormatSelection::SetFormatProperties(0, FCC("WAVF"), record, values);
  EXPECT_TRUE(CFormatSelection::GetFormatProperties(0, FCC("WAVF"), record).IsEqual(values));
  // The other direction and another class hold nothing.
  EXPECT_FALSE(CFormatSelection::GetFormatProperties(1, FCC("WAVF"), record).HasData());
  EXPECT_FALSE(CFormatSelection::GetFormatProperties(0, FCC("3DIF"), record).HasData());
  // The values sit in the nested bag of the saving set, under the class.
  CCustomData saving, nested;
  ASSERT_TRUE(record.GetCustomData(FCC("FSSA"), saving));
  ASSERT_TRUE(saving.GetCustomData(FCC("WAVF"), nested));
  unsigned int flags = 0;
  EXPECT_TRUE(nested.GetUInt(FCC("FLAG"), flags));
  EXPECT_EQ(flags, 0x400u);
  // A second class joins the first.
  CFormatSelection::SetFormatProperties(0, FCC("3DIF"), record, values);
  EXPECT_TRUE(CFormatSelection::GetFormatProperties(0, FCC("WAVF"), record).IsEqual(values));
  CFormatSelection::SetFormatProperties(1, FCC("WAVF"), record, values);
  EXPECT_TRUE(record.GetCustomData(FCC("FSLO"), nested));
}
