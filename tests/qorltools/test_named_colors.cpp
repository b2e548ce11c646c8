// Named colours: every form of text they read, and the two forms they write.
#include <gtest/gtest.h>

#include "qorltools/framework/named_colors.h"

namespace {

struct ParseCase {
  const wchar_t* text;
  COLORREF color;
};

const ParseCase kParseCases[] = {
    {L"10,20,30", RGB(10, 20, 30)},
    {L"#0A141E", RGB(10, 20, 30)},
    {L"#0a141e", RGB(10, 20, 30)},
    {L"AliceBlue", RGB(0xF0, 0xF8, 0xFF)},
    {L"aLICEbLUE", RGB(0xF0, 0xF8, 0xFF)},
    {L"YellowGreen", RGB(0x8B, 0xCD, 0x32)},
    {L"Gray", RGB(0x7F, 0x7F, 0x7F)},
    {L"BlanchedAlmond", RGB(0xFF, 0xFF, 0xCD)},
    {L"256,257,-1", RGB(0, 1, 255)},  // each number cut to its low byte
    {L"1,2", RGB(1, 2, 0)},
    {L"#0A141", 0},                   // not seven characters: a name, unknown
    {L"#0A14XZ", 0},
    {L"Blue2", 0},
    {L"", 0},
};

TEST(NamedColors, ParsesEachForm) {
  for (const ParseCase& c : kParseCases)
    EXPECT_EQ(CXNamedColors(CXTString<wchar_t>(c.text)).Get(), c.color) << CXTString<wchar_t>(c.text).GetLength();
}

TEST(NamedColors, TheSingleFormSettersAcceptOnlyTheirForm) {
  CXNamedColors color(RGB(1, 2, 3));
  color.SetFromHex(CXTString<wchar_t>(L"Red"));
  EXPECT_EQ(color.Get(), 0u);
  color.SetFromHex(CXTString<wchar_t>(L"#FF0000"));
  EXPECT_EQ(color.Get(), RGB(255, 0, 0));
  color.SetFromName(CXTString<wchar_t>(L"#FF0000"));
  EXPECT_EQ(color.Get(), 0u);
  color.SetFromName(CXTString<wchar_t>(L"navy"));
  EXPECT_EQ(color.Get(), RGB(0, 0, 0x80));
}

TEST(NamedColors, WritesHexAndTheFirstNameOrBlack) {
  EXPECT_EQ(CXNamedColors(RGB(10, 20, 30)).GetHex(), CXTString<wchar_t>(L"#0A141E"));
  EXPECT_EQ(CXNamedColors(RGB(10, 20, 30)).GetName(), CXTString<wchar_t>(L"Black"));
  // Aqua and Cyan share a value: the first one in the table wins.
  EXPECT_EQ(CXNamedColors(RGB(0, 255, 255)).GetName(), CXTString<wchar_t>(L"Aqua"));
  EXPECT_EQ(CXNamedColors(RGB(0xF0, 0xF8, 0xFF)).GetName(), CXTString<wchar_t>(L"AliceBlue"));
}

}  // namespace
