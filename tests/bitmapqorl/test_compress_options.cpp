// The compression settings dialog driven while its modal loop waits: the
// quality it starts from, the number beside the slider, and what OK writes
// into the option record and the picture's bitmap data.
#include <gtest/gtest.h>

#include <string>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/io2d/compress_options.h"
#include "bitmapqorl/io2d/two_d_io.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/common_controls.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"
#include "tests/bitmapqorl/option_dialog_support.h"

namespace {

// Checks how the compression dialog takes its starting quality and where OK stores the result.
// Each test fills the shared option record, queues a step on the dialog's owner and enters the
// modal loop, during which the step moves the slider and presses OK. The quality lives in two
// places: in the option record itself as the default, and in the bitmap data nested inside it for
// the current picture. The second flag tells whether the choice was already made in a dialog.
constexpr unsigned int kQuality = qorl::FourCC("QUAL"), kChosen = qorl::FourCC("QLFL");

// 9999 stands for a missing attribute; it lies outside the qualities used here, so absence can be
// told from a stored value.
unsigned long long Attribute(const CCustomData& bitmapData, unsigned int id, _TAGDATA_INFO type) {
  CTagValue value;
  if (CLayerBitmap::GetImageAttribute(bitmapData, id, value, type, CXTString<wchar_t>()) == 0) return 9999;
  return value.GetUInt();
}

using optiontest::Press;

class CompressionSettings : public optiontest::OwnedDialog {
 protected:
  // Reads the nested record anew on each call, so it shows what the dialog has written so far.
  CCustomData BitmapData() const {
    CCustomData data;
    options.GetCustomData(kBitmapDataKey, data);
    return data;
  }
  CCustomData options;
};

std::string Number(HWND dialog) {
  wchar_t text[16] = {};
  ::GetWindowTextW(::GetDlgItem(dialog, IDC_COMPRESSION_NUMBER), text, 16);
  std::string out;
  // Narrowing each character is enough because the field shows digits.
  for (const wchar_t* p = text; *p != 0; ++p) out += char(*p);
  return out;
}

TEST_F(CompressionSettings, WithoutAStoredQualityItStartsAt75AndOkStoresTheSlidersValue) {
  CCompressOptions dialog(nullptr, &options, &owner);
  std::string before, after;
  // Queued before DoModal(), which does not return until the step has pressed a button.
  owner.steps.push_back([&] {
    HWND slider = ::GetDlgItem(dialog.m_hWnd, IDC_COMPRESSION_QUALITY);
    before = Number(dialog.m_hWnd);
    EXPECT_EQ(::SendMessageW(slider, TBM_GETPOS, 0, 0), 75);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 60);
    ::SendMessageW(dialog.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), LPARAM(slider));
    // Lets the dialog handle the slider's message before the number is read.
    wintest::Pump();
    after = Number(dialog.m_hWnd);
    Press(::GetDlgItem(dialog.m_hWnd, IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(before, "75");
  EXPECT_EQ(after, "60");
  unsigned int stored = 0;
  EXPECT_TRUE(options.GetUInt(kQuality, stored));
  EXPECT_EQ(stored, 60u);
  EXPECT_EQ(Attribute(BitmapData(), kQuality, TAGDATA_UINT), 60u);
  EXPECT_EQ(Attribute(BitmapData(), kChosen, TAGDATA_BOOL), 1u) << "the writer does not ask again";
}

TEST_F(CompressionSettings, AQualityOfThePictureAppliesToThisSaveOnly) {
  // Two qualities compete: the default 80 and the picture's own 60. The dialog must open with 60,
  // and OK must leave the 80 alone.
  options.SetUInt(kQuality, 80);
  CCustomData bitmapData;
  CTagValue quality;
  quality.SetUInt(60);
  CLayerBitmap::SetImageAttribute(bitmapData, kQuality, quality);
  options.SetCustomData(kBitmapDataKey, bitmapData);
  CCompressOptions dialog(nullptr, &options, &owner);
  std::string shown;
  owner.steps.push_back([&] {
    shown = Number(dialog.m_hWnd);
    Press(::GetDlgItem(dialog.m_hWnd, IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shown, "60");
  EXPECT_TRUE(dialog.QualityFromBitmapData());
  unsigned int stored = 0;
  EXPECT_TRUE(options.GetUInt(kQuality, stored));
  EXPECT_EQ(stored, 80u) << "the user's default stays";
  EXPECT_EQ(Attribute(BitmapData(), kQuality, TAGDATA_UINT), 60u);
}


// The parser's dialog hook: on the option record of the save, and without
// a display nothing is asked.
TEST_F(CompressionSettings, TheParsersHookWorksOnTheOptionRecordOfTheSave) {
  CCustomData bitmapData;
  CTagValue quality;
  quality.SetUInt(40);
  CLayerBitmap::SetImageAttribute(bitmapData, kQuality, quality);
  options.SetCustomData(kBitmapDataKey, bitmapData);
  EXPECT_TRUE(ShowImageLibrarySaveOptions(qorl::FourCC("PNG "), nullptr, options, &owner));
  // The hook reports success, yet the flag is still absent, so Attribute() answers 9999.
  EXPECT_EQ(Attribute(BitmapData(), kChosen, TAGDATA_BOOL), 9999u) << "no dialog without a display";
  int shown = -1;
  owner.steps.push_back([&] {
    // The dialog object is created inside the called function, so the step has to find its window
    // as the active one.
    HWND dialog = ::GetActiveWindow();
    HWND slider = ::GetDlgItem(dialog, IDC_COMPRESSION_QUALITY);
    shown = int(::SendMessageW(slider, TBM_GETPOS, 0, 0));
    ::SendMessageW(slider, TBM_SETPOS, TRUE, 90);
    ::SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 90), LPARAM(slider));
    wintest::Pump();
    Press(::GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(RunSaveOptions(qorl::FourCC("PNG "), nullptr, options, &owner));
  // The picture's 40 reached the dialog through the hook; the slider then went to 90, the value
  // stored below.
  EXPECT_EQ(shown, 40);
  EXPECT_EQ(Attribute(BitmapData(), kQuality, TAGDATA_UINT), 90u);
  EXPECT_EQ(Attribute(BitmapData(), kChosen, TAGDATA_BOOL), 1u);
}

}  // namespace
