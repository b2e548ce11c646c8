/*
 * Checks that a tag value can be read as text, turned from text into numbers and lists, and stored
 * in a property bag and read back. Most readings go through Text, which converts a copy, so one
 * value can be set and read again and again. The bag test writes under numeric keys and must read
 * each one with a type that fits what was stored. The last test looks up a tag name in a different
 * case.
 */
#include <gtest/gtest.h>

#include <string>

#include "qorltools/runtime/string_utils.h"
#include "qorltools/services/tag_value.h"

namespace {

// Taken by value, so the caller's object keeps its own type after the conversion.
std::wstring Text(CTagValue v, _TAGDATA_INFO from) {
  if (!v.HandleParametersAndConvertToType(TAGDATA_TEXT, CXTString<wchar_t>())) return L"<refused>";
  (void)from;
  return static_cast<const wchar_t*>(v.GetText());
}

}  // namespace

TEST(TagValue, TextReadings) {
  CTagValue v;
  v.SetDuration(3725);
  // 3725 seconds are 3600 + 2 * 60 + 5.
  EXPECT_EQ(Text(v, 0), L"01 h 02 mn 05 s");
  v.SetDuration(75);
  EXPECT_EQ(Text(v, 0), L"1:15 mn");
  v.SetDuration(12.5f);
  EXPECT_EQ(Text(v, 0), L"12.50 s");
  v.SetLength(2500);
  // Lengths are held in millimetres, so 2500 reads as 2.50 m and 25 as 2.50 cm.
  EXPECT_EQ(Text(v, 0), L"2.50 m");
  v.SetLength(25);
  EXPECT_EQ(Text(v, 0), L"2.50 cm");
  v.SetBool(true);
  EXPECT_EQ(Text(v, 0), L"True");
  v.SetFloat(1.5f);
  EXPECT_EQ(Text(v, 0), L"1.5000");
  v.SetInt(-3);
  EXPECT_EQ(Text(v, 0), L"-3");
  const unsigned char bytes[] = {'a', 1, 'b'};
  v.SetCustomInfo(bytes, 3);
  EXPECT_EQ(Text(v, 0), L"a b");
  CTagValue empty;
  EXPECT_FALSE(empty.HandleParametersAndConvertToType(TAGDATA_TEXT, CXTString<wchar_t>()));
}

TEST(TagValue, ListsAndNumbersFromText) {
  CTagValue v;
  v.SetText(L"1 ; 2 ; 3");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_UINTARRAY, CXTString<wchar_t>()));
  ASSERT_EQ(v.GetUIntArray().GetSize(), 3);
  EXPECT_EQ(v.GetUIntArray()[2], 3);
  EXPECT_EQ(Text(v, 0), L"1; 2; 3; ");
  v.SetText(L"abc");
  EXPECT_FALSE(v.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetDataType(), TAGDATA_TEXT);  // kept on refusal
  v.SetText(L"42");
  ASSERT_TRUE(v.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));
  EXPECT_EQ(v.GetUInt(), 42u);
  CTagValue date;
  date.SetDate(CXTime(2003, 9, 1, 10, 0, 0, -1));
  EXPECT_FALSE(date.HandleParametersAndConvertToType(TAGDATA_UINT, CXTString<wchar_t>()));
  // Dates read as the short date and hour of the foundation's date text.
  EXPECT_EQ(Text(date, 0), static_cast<const wchar_t*>(GetFileDateString(date.GetDate(), true, true, false)));
}

TEST(TagValue, BagsKeepEveryStorageClass) {
  CCustomData bag;
  CTagValue v;
  v.SetFloat(2.5f);
  ASSERT_TRUE(v.SetValueToData(bag, 1));
  v.SetText(L"x");
  ASSERT_TRUE(v.SetValueToData(bag, 2));
  v.SetDate(CXTime(2003, 9, 1, 10, 0, 0, -1));
  ASSERT_TRUE(v.SetValueToData(bag, 3));
  EXPECT_EQ(bag.GetDataSize(3), 16u);  // a SYSTEMTIME
  v.Init();
  v.AddFloat(1), v.AddFloat(2);
  ASSERT_TRUE(v.SetValueToData(bag, 4));
  // Two floats of four bytes, stored without a count.
  EXPECT_EQ(bag.GetDataSize(4), 8u);

  CTagValue r;
  ASSERT_TRUE(r.GetValueFromData(bag, 1, TAGDATA_FLOAT));
  EXPECT_EQ(r.GetFloat(), 2.5f);
  ASSERT_TRUE(r.GetValueFromData(bag, 3, TAGDATA_DATE));
  EXPECT_EQ(r.GetDate().GetYear(), 2003);
  ASSERT_TRUE(r.GetValueFromData(bag, 4, TAGDATA_FLOATARRAY));
  EXPECT_EQ(r.GetFloatArray().GetSize(), 2);
  EXPECT_FALSE(r.GetValueFromData(bag, 99, TAGDATA_TEXT));
  // The failed read left the array from the read before it in place.
  EXPECT_EQ(r.GetDataType(), TAGDATA_FLOATARRAY);
}

TEST(Tags, NamesAreFoundInAnyCase) {
  CTags tags;
  tags.InsertTag(L"<Width>", 2, 1, 2, "Width", 7);
  CTagInfo info;
  ASSERT_TRUE(tags.GetTagInfo(L"<WIDTH>", info));
  EXPECT_EQ(info.GetTagFriendlyName(), L"Width");
  EXPECT_FALSE(tags.GetTagInfo(L"<height>", info));
}
