// The palette settings on the "Indexed Color" dialog, driven by scripted
// input while the dialog's modal loop waits: the record's values on the
// controls, the colour depth following the count and back, the controls
// greyed by the exact-only mode, the information line for the image, and
// the refused colour counts.
#include <gtest/gtest.h>

#include "qorltools/controls/custom_combo_box.h"

#include <string>

#include "bitmapqorl/bitmaps/convert_index_dialog.h"
#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/anim_gif_dialog.h"
#include "bitmapqorl/io2d/compress_options.h"
#include "bitmapqorl/io2d/gif_io.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "qorltools/runtime/fourcc.h"
#include "tests/platform/win32/window_test_support.cpp"
#include "tests/bitmapqorl/option_dialog_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/keysym.h>
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"

namespace dlgtest {
// Tests the palette dialog in two ways. Most tests run it through IndexedColor::Run(), which
// queues a step on the owner and lets it act on the controls while DoModal() waits; the results
// are then read from the settings record. The message map here routes WM_ENTERIDLE, which Windows
// sends to a dialog's owner while the modal loop is idle. The display tests instead open dialogs
// on a private X server, where a timer callback counts dark pixels and ends the dialog with a real
// Escape key.
BEGIN_MESSAGE_MAP(CScriptOwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()
}  // namespace dlgtest

namespace {

constexpr unsigned int kColors = qorl::FourCC("CONB"), kMode = qorl::FourCC("MODE"), kDither = qorl::FourCC("DITH");

std::string Narrow(const CXTString<wchar_t>& s) {
  std::string out;
  for (const wchar_t* p = s; *p != 0; ++p) out += char(*p);
  return out;
}

// An image of one RGB layer with count distinct colours.
CLayerBitmap* Image(int count) {
  // The caller owns the returned image; the layer is handed to it and not deleted here.
  auto* image = new CLayerBitmap;
  const int width = count;
  auto* layer = new rgbBitmap(width, 1);
  auto* pixels = static_cast<rgbPixel*>(layer->GetLine(0));
  // The low and high byte of x go into separate components, so colours stay distinct past 256: x =
  // 0 gives (0, 0, 7) and x = 256 gives (0, 1, 7).
  for (int x = 0; x < width; ++x) pixels[x] = rgbPixel{uint8_t(x), uint8_t(x >> 8), 7};
  image->AddLayer(layer);
  return image;
}

class IndexedColor : public optiontest::OwnedDialog {
 protected:
  // Valid only while Run() is inside DoModal(), as dialog is null at other times.
  HWND Item(int id) const { return ::GetDlgItem(dialog->m_hWnd, id); }
  int Selection(int id) const { return int(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
  // The list takes the focus as a click on it would.
  void Choose(int id, int index) {
    ::SetFocus(Item(id));
    ::SendMessageW(Item(id), CB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageW(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(Item(id)));
    // Setting the selection by message raises no CBN_SELCHANGE of its own, which is why it is sent
    // by hand before this pump.
    wintest::Pump();
  }
  void TypeCount(const wchar_t* text) {
    ::SetFocus(Item(IDC_INDEXED_COLORS));
    ::SendMessageW(Item(IDC_INDEXED_COLORS), EM_SETSEL, 0, -1);
    // The whole text has been selected, so typing replaces the old count.
    dlgtest::Type(text);
    wintest::Pump();
  }
  void Press(int id) { optiontest::Press(Item(id)); }
  std::string Text(int id) const { return Narrow(dialog->GetText(unsigned(id))); }
  // Runs the dialog over the image with step as the user.
  INT_PTR Run(CLayerBitmap* image, std::function<void()> step) {
    CConvertIndexedDlg box(image, &record, &owner);
    // Points at a local object, so it is cleared again before that object goes.
    dialog = &box;
    owner.steps.push_back(std::move(step));
    const INT_PTR result = box.DoModal();
    dialog = nullptr;
    return result;
  }
  unsigned int Stored(unsigned int key) const {
    unsigned int value = 0;
    // 9999 marks a key that was never written; it is no valid count, mode or dithering value.
    record.GetUInt(key, value, 9999);
    return value;
  }

  CCustomData record;
  CConvertIndexedDlg* dialog = nullptr;
};

TEST_F(IndexedColor, AStoredRecordOpensWithItsCountDepthAndDitheringAndTheExactOnlyModeAsZero) {
  record.SetUInt(kColors, 16);
  // Stored as 1, this mode opens as entry 0, and OK then writes 0 back over it.
  record.SetUInt(kMode, 1);
  record.SetUInt(kDither, 1);
  EXPECT_EQ(Run(nullptr,
                [&] {
                  EXPECT_EQ(Text(IDC_INDEXED_COLORS), "16");
                  // Entry n stands for n + 1 bits: 16 colours need 4 bits, which is entry 3.
                  EXPECT_EQ(Selection(IDC_INDEXED_DEPTH), 3) << "4 bits / pixel";
                  EXPECT_EQ(Selection(IDC_INDEXED_MODE), 0);
                  EXPECT_EQ(::SendMessageW(Item(IDC_INDEXED_DITHER), BM_GETCHECK, 0, 0), BST_CHECKED);
                  // Without an image there is nothing to count, so the line stays empty.
                  EXPECT_EQ(Text(IDC_INDEXED_INFO), "");
                  Press(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Stored(kColors), 16u);
  EXPECT_EQ(Stored(kMode), 0u);
  EXPECT_EQ(Stored(kDither), 1u);
}

TEST_F(IndexedColor, TheDepthFollowsTheCountAndTheCountTheDepth) {
  record.SetUInt(kColors, 100);
  EXPECT_EQ(Run(nullptr,
                [&] {
                  // 100 is no power of two, so no depth entry fits and the last one is chosen.
                  EXPECT_EQ(Selection(IDC_INDEXED_DEPTH), 8) << "Other";
                  TypeCount(L"64");
                  EXPECT_EQ(Selection(IDC_INDEXED_DEPTH), 5) << "6 bits / pixel";
                  // Entry 2 is 3 bits, which makes the count 8.
                  Choose(IDC_INDEXED_DEPTH, 2);
                  EXPECT_EQ(Text(IDC_INDEXED_COLORS), "8");
                  Choose(IDC_INDEXED_DEPTH, 8);
                  EXPECT_EQ(Text(IDC_INDEXED_COLORS), "8") << "Other leaves the count";
                  Press(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Stored(kColors), 8u);
}

TEST_F(IndexedColor, TheExactOnlyModeGreysTheAdaptiveSettings) {
  EXPECT_EQ(Run(nullptr,
                [&] {
                  const int adaptive[] = {IDC_INDEXED_DEPTH, IDC_INDEXED_COLORS, IDC_INDEXED_NO_DITHER,
                                          IDC_INDEXED_DITHER};
                  Choose(IDC_INDEXED_MODE, 1);
                  for (int id : adaptive) EXPECT_FALSE(::IsWindowEnabled(Item(id))) << id;
                  // Going on to another mode must bring the controls back, not just leave them
                  // greyed.
                  Choose(IDC_INDEXED_MODE, 2);
                  for (int id : adaptive) EXPECT_TRUE(::IsWindowEnabled(Item(id))) << id;
                  Press(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_FALSE(record.HasData(kColors)) << "Cancel writes nothing";
}

// The mode box is the settings combo box: the exact-only mode is greyed
// for an image of too many colours and cannot be chosen.
TEST_F(IndexedColor, TheInformationLineCountsTheImageAndTooManyColoursRefuseTheExactOnlyMode) {
  // One image on each side of the 256-colour limit.
  std::unique_ptr<CLayerBitmap> few(Image(3)), many(Image(300));
  auto greyed = [&] {
    auto* modes = dynamic_cast<CCustomComboBox*>(CWnd::FromHandlePermanent(Item(IDC_INDEXED_MODE)));
    // The flags belong to the C++ combo box object, not to the window, so the object is fetched
    // from the handle first.
    return modes != nullptr && (modes->GetItemFlags(1) & COMBOITEM_DISABLED) != 0;
  };
  EXPECT_EQ(Run(few.get(),
                [&] {
                  EXPECT_EQ(Text(IDC_INDEXED_INFO), "The image has 3 colors");
                  EXPECT_FALSE(greyed());
                  Press(IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(Run(many.get(),
                [&] {
                  EXPECT_EQ(Text(IDC_INDEXED_INFO), "One of the layer has more than 256 colors");
                  // The item is greyed in the owner-drawn mode list.
                  auto* modes = dynamic_cast<CCustomComboBox*>(CWnd::FromHandlePermanent(Item(IDC_INDEXED_MODE)));
                  ASSERT_NE(modes, nullptr);
                  EXPECT_NE(modes->GetItemFlags(1) & COMBOITEM_DISABLED, 0);
                  EXPECT_EQ(modes->GetItemFlags(2) & COMBOITEM_DISABLED, 0);
                  EXPECT_NE(::GetWindowLongW(Item(IDC_INDEXED_MODE), GWL_STYLE) & CBS_OWNERDRAWFIXED, 0);
                  // A permitted mode is chosen first, so the refused choice has a selection to
                  // fall back from.
                  Choose(IDC_INDEXED_MODE, 2);
                  Choose(IDC_INDEXED_MODE, 1);
                  EXPECT_NE(Selection(IDC_INDEXED_MODE), 1) << "an exact palette of 300 colours is refused";
                  // The adaptive controls stay usable, so the refused mode did not take effect
                  // behind the list either.
                  EXPECT_TRUE(::IsWindowEnabled(Item(IDC_INDEXED_COLORS)));
                  Press(IDOK);
                }),
            IDOK);
  EXPECT_NE(Stored(kMode), 1u);
}

TEST_F(IndexedColor, CountsOutsideTwoTo256AreRefusedWithTheirMessage) {
  // One count below the range and one above it.
  for (const wchar_t* count : {L"1", L"300"}) {
    std::string said;
    bool open = false;
    EXPECT_EQ(Run(nullptr,
                  [&] {
                    TypeCount(count);
                    // The message is caught from the error stream, around the OK press only.
                    testing::internal::CaptureStderr();
                    Press(IDOK);
                    said = testing::internal::GetCapturedStderr();
                    // The refused OK must leave the dialog open; it is then cancelled, which is
                    // why the result is IDCANCEL.
                    open = ::IsWindow(dialog->m_hWnd) != 0;
                    Press(IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_NE(said.find("Colors number must be between 2 and 256"), std::string::npos) << said;
  }
}

TEST(IndexedColorFlags, ModesAndDitheringGiveTheReductionFlags) {
  struct Case {
    unsigned int mode, dither, flags;
  };
  // Dithering adds 0x10 to what the mode gives: 0x21 becomes 0x31 and 0x1 becomes 0x11.
  for (const Case& c : {Case{0, 0, 0x21}, Case{1, 0, 0x2}, Case{2, 0, 0x1}, Case{0, 1, 0x31}, Case{2, 1, 0x11}}) {
    CCommonConvertIndexDlg settings;
    settings.m_mode = c.mode;
    settings.m_dither = c.dither;
    EXPECT_EQ(settings.GetCreateFlags(), c.flags) << c.mode << "/" << c.dither;
  }
}

// ---- on an X11 display

struct Play {
  Display* x = nullptr;
  const wchar_t* title = nullptr;
  int control = 0;
  // shownAt stays -1 until the dialog is first seen with the focus, and the delay for drawing
  // counts from there.
  int ticks = 0, shownAt = -1;
  HWND dialog = nullptr;
  int ink = 0;
  bool pressed = false;
};
// A timer callback gets no pointer of its own to work with, so the running play is reached through
// this global.
Play* g_play = nullptr;

// Once the dialog has the focus and has been drawn: the dark pixels of one
// control, then Escape.
void PlayOnDisplay(HWND, UINT, UINT_PTR id, DWORD) {
  Play& play = *g_play;
  // After 300 ticks of 20 ms, about 6 seconds, the dialog is cancelled so that DoModal() returns;
  // pressed stays false and OnDisplay() reports the failure.
  if (++play.ticks > 300) {
    KillTimer(nullptr, id);
    if (play.dialog != nullptr) PostMessageW(play.dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The Escape may still be on its way, and it must not be sent twice.
  if (play.pressed) return;
  HWND dialog = FindWindowW(nullptr, play.title);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(play.x, &focus, &revert);
  if (dialog == nullptr || focus == 0) return;
  if (play.shownAt < 0) play.shownAt = play.ticks;
  play.dialog = dialog;
  // Waits five more ticks, about 100 ms, so that the controls have been painted.
  if (play.ticks < play.shownAt + 5) return;
  RECT frame, text;
  GetWindowRect(dialog, &frame);
  GetWindowRect(GetDlgItem(dialog, play.control), &text);
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x) {
      // Both rectangles are in screen coordinates, so subtracting the dialog's corner gives a
      // position within its window.
      const COLORREF c = GetDisplayedPixel(dialog, x - frame.left, y - frame.top);
      // Dark means a channel sum below 300: black text gives 0, a mid grey of 128 gives 384 and is
      // not counted.
      play.ink += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    }
  // Sent through the X server to the focused window, so the key takes the same way as one from a
  // keyboard.
  wintest::SendXKey(play.x, focus, XK_Escape);
  play.pressed = true;
}

// Runs a dialog on a private display; its result, the control's dark pixels.
template <class Dialog>
std::pair<INT_PTR, int> OnDisplay(const wchar_t* title, int control, Dialog& dialog, bool& ran) {
  wintest::VirtualDisplay display;
  // Tells the caller whether there was a display at all, so that it can skip the test instead of
  // failing it.
  ran = display.open();
  if (!ran) return {0, 0};
  Play play;
  play.x = XOpenDisplay(display.name().c_str());
  // ran is already true here, so the caller does not skip, and the result 0 fails its IDCANCEL
  // check.
  if (play.x == nullptr) return {0, 0};
  play.title = title;
  play.control = control;
  g_play = &play;
  // Belongs to no window; the dialog's own modal loop dispatches its ticks, so it has to be
  // started before DoModal().
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &PlayOnDisplay);
  const INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, timer);
  g_play = nullptr;
  XCloseDisplay(play.x);
  // Windows are cleared away while the private display still exists, since it closes when this
  // function ends.
  wintest::DestroyAll();
  EXPECT_TRUE(play.pressed) << "the dialog was shown";
  return {result, play.ink};
}

// The mode box draws its items itself: its chosen mode is drawn.
TEST(OptionDialogsDisplay, TheOwnerDrawnModeBoxDrawsItsChoice) {
  // With 300 colours the exact-only entry is greyed, so what is drawn is the choice left to the
  // dialog.
  std::unique_ptr<CLayerBitmap> image(Image(300));
  CCustomData record;
  // No owner is given, so no scripted step runs and only the X key can close the dialog.
  CConvertIndexedDlg dialog(image.get(), &record, nullptr);
  bool ran = false;
  const auto [result, ink] = OnDisplay(L"Indexed Color", IDC_INDEXED_MODE, dialog, ran);
  if (!ran) GTEST_SKIP() << "no X server";
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_GT(ink, 0) << "the mode's text is drawn";
}

TEST(OptionDialogsDisplay, TheIndexedColorInformationLineIsDrawnAndEscapeCancels) {
  std::unique_ptr<CLayerBitmap> image(Image(5));
  CCustomData record;
  CConvertIndexedDlg dialog(image.get(), &record, nullptr);
  bool ran = false;
  const auto [result, ink] = OnDisplay(L"Indexed Color", IDC_INDEXED_INFO, dialog, ran);
  if (!ran) GTEST_SKIP() << "no X server";
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_GT(ink, 0) << "\"The image has 5 colors\" is drawn";
  // Escape acts as Cancel and leaves the record without a count.
  EXPECT_FALSE(record.HasData(kColors));
}

TEST(OptionDialogsDisplay, TheCompressionNumberIsDrawn) {
  CCustomData record;
  CCompressOptions dialog(nullptr, &record, nullptr);
  bool ran = false;
  const auto [result, ink] = OnDisplay(L"Compression Settings", IDC_COMPRESSION_NUMBER, dialog, ran);
  if (!ran) GTEST_SKIP() << "no X server";
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_GT(ink, 0) << "\"75\" is drawn";
}

TEST(OptionDialogsDisplay, TheGifSettingsOfOnePictureAndOfAnAnimationAreDrawn) {
  CCustomData record;
  CGIFOptions single(nullptr, &record, nullptr);
  bool ran = false;
  const auto [singleResult, singleInk] = OnDisplay(L"GIF Settings", IDC_GIF_PROGRESSIVE, single, ran);
  if (!ran) GTEST_SKIP() << "no X server";
  EXPECT_EQ(singleResult, IDCANCEL);
  EXPECT_GT(singleInk, 0);
  CFrameBitmap frames;
  // Two frames make this an animation for the second dialog.
  frames.AddTailFrame(Image(4));
  frames.AddTailFrame(Image(4));
  CAnimGifDlg animated(frames, &record, nullptr);
  const auto [animatedResult, animatedInk] = OnDisplay(L"Create Animated GIF", IDC_AGIF_LZW, animated, ran);
  EXPECT_EQ(animatedResult, IDCANCEL);
  EXPECT_GT(animatedInk, 0);
}

}  // namespace
