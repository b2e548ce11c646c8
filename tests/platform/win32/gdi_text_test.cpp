// Text that is no valid Unicode (noncharacters, lone surrogates) draws as
// replacement characters and leaves the font working for later text.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/gdi.h"

namespace {

// Measures and draws text through one memory device context, taking strings that end in a code
// unit which is no valid character on its own. WidthOf uses DT_CALCRECT, which only measures, and
// gives both the first width of "ab" and the one compared with it after each bad string, so the
// font must stay selected throughout.
int WidthOf(HDC dc, const std::wstring& text) {
  RECT r{0, 0, 100, 10};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
  return int(r.right);
}

TEST(GdiText, InvalidCodePointsDoNotBreakTheFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 32);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  std::wstring face = L"MS Shell Dlg";
  // copy writes no terminator; the zeroed lf supplies it after the 12 characters.
  face.copy(lf.lfFaceName, face.size());
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int before = WidthOf(dc, L"ab");
  ASSERT_GT(before, 0);
  for (wchar_t bad : {wchar_t(0xFDD5), wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0xD800), wchar_t(0x1FFFF)}) {
    const std::wstring text = std::wstring(L"a") + bad;
    RECT r{0, 0, 64, 32};
    EXPECT_GT(DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE), 0) << std::hex << unsigned(bad);
    EXPECT_GT(WidthOf(dc, text), WidthOf(dc, L"a")) << std::hex << unsigned(bad);
    EXPECT_EQ(WidthOf(dc, L"ab"), before) << std::hex << unsigned(bad);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
