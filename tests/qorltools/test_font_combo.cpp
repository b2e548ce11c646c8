// The font combo box, headless: filled after creation with the installed
// outline fonts, selection by face name, and each entry drawn in its face.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/common_controls.h"
#include "qorltools/controls/font_combo.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

class FontCombo : public ::testing::Test {
 protected:
  void SetUp() override { top = wintest::MakeTopLevel(L"fonts"); }
  void TearDown() override {
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  bool Make(CCustomFontCombo& combo) {
    return combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                            CBS_SORT,
                        RECT{10, 10, 210, 200}, CWnd::FromHandle(top), 300) != FALSE;
  }
  HWND top = nullptr;
};

TEST_F(FontCombo, ListsOutlineFontsAfterCreationAndSelectsByFace) {
  CCustomFontCombo combo;
  ASSERT_TRUE(Make(combo));
  EXPECT_FALSE(combo.AreFontsListed()) << "filled from a posted message";
  wintest::Pump();
  ASSERT_TRUE(combo.AreFontsListed());
  ASSERT_GT(combo.GetCount(), 0);
  const int sans = int(combo.SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(L"Liberation Sans")));
  if (sans < 0) GTEST_SKIP() << "the project's fonts are not installed";

  combo.SetSelFont(L"liberation sans");
  LOGFONTW font{};
  EXPECT_EQ(combo.GetSelFont(font), sans);
  EXPECT_STREQ(font.lfFaceName, L"Liberation Sans");
  combo.SetSelFont(L"Liberation");  // only a beginning: no entry equals it
  wchar_t text[64] = {};
  ::GetWindowTextW(combo.m_hWnd, text, 64);
  EXPECT_STREQ(text, L"Liberation");

  // The entry drawn selected: the highlight with the name's ink on it.
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 14);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  combo.SetHilightColors(RGB(0, 0, 128), RGB(255, 255, 255));
  DRAWITEMSTRUCT item{ODT_COMBOBOX, 300, UINT(sans), ODA_DRAWENTIRE, ODS_SELECTED, combo.m_hWnd, dc,
                      RECT{0, 0, 200, 14}, 0};
  combo.DrawItem(&item);
  int background = 0, ink = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 14; ++y) {
      const COLORREF c = ::GetPixel(dc, x, y);
      background += c == RGB(0, 0, 128);
      ink += GetRValue(c) > 128;
    }
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  EXPECT_GT(background, 1000);
  EXPECT_GT(ink, 10);
}

TEST_F(FontCombo, AnotherStyleIsAPlainComboBox) {
  CCustomFontCombo combo(1);
  ASSERT_TRUE(Make(combo));
  wintest::Pump();
  EXPECT_FALSE(combo.AreFontsListed());
  EXPECT_EQ(combo.GetCount(), 0);
}

}  // namespace
