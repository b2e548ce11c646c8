// Animated GIF files written through the 2D driver: the frames prepared to
// the animation's size and palette, read back by the image library with
// their count, size, delays and colours; frames that cannot be prepared.
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/magick_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/anim_gif_dialog.h"
#include "bitmapqorl/io2d/gif_io.h"
#include "io2d_test_support.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/colour_dialog.h"
#include "tests/bitmapqorl/option_dialog_support.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/tag_values.h"

namespace {

// A frame whose red follows the column and blue the frame.
CLayerBitmap* Frame(int width, int height, uint8_t shade, unsigned int delay) {
  // The frame comes back as a raw pointer; the tests hand it to AddTailFrame and never delete it.
  // Red is the column cut to a byte, so it names its source column as long as the frame is at most
  // 256 wide.
  auto* frame = new CLayerBitmap;
  auto* layer = new rgbBitmap(width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<rgbPixel*>(layer->GetLine(y));
    for (int x = 0; x < width; ++x) row[x] = rgbPixel{uint8_t(x), 0, shade};
  }
  frame->AddLayer(layer);
  // The delay counts hundredths of a second: a frame made with 50 shows as 0.5 in the animation
  // dialog.
  CTagValue value;
  value.SetUInt(delay);
  frame->SetImageAttribute(FCC("ANDE"), value);
  return frame;
}

// One record of an option bag as it is stored: identifier, size, type,
// then the 4-byte value, little-endian.
void Record(std::vector<uint8_t>& b, unsigned int id, unsigned int type, uint32_t value) {
  // The low byte goes first, so 0x00FF0000 is stored as 00 00 FF 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  // The size of 4 counts the value alone, while the whole record takes 16 bytes. Records are
  // appended, so several calls on one vector build a longer bag.
  u32(id), u32(4), u32(type), u32(value);
}

// This is the loop count a frame carries itself, under 'ANIT'. The count set in the saving options
// is a separate value under 'ITER', and the tests check which of the two wins.
void SetLoops(CLayerBitmap* frame, unsigned int loops) {
  CTagValue value;
  value.SetUInt(loops);
  frame->SetImageAttribute(FCC("ANIT"), value);
}

// Writes animations with the driver into a temporary folder and reads them back with Magick++, so
// the checks do not depend on the driver's own reader. Save returns false both when the frames
// cannot be prepared and when writing fails.
class GifWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CMagickParser::InitMagick(); }
  // Saves the frames as one animation with the options.
  bool Save(CFrameBitmap& frames, const std::string& name, unsigned int width, unsigned int height,
            unsigned int sizeMode, int loops = 0, const std::vector<uint8_t>& record = {},
            unsigned int ioFlags = FILE_PARSER_SILENT) {
    // A new C2DIo for each save keeps the options of one save from reaching the next within a
    // test.
    C2DIo io(CFileNameSpec(m_folder.Path(name.c_str()), 0), ioFlags, nullptr);
    if (io.PrepareSaving(frames, frames.GetFrameNbr()) != IO_BITMAP_READY) return false;
    // The raw record goes in before the single values below, so that size, mode and loops are set
    // on top of whatever it holds.
    if (!record.empty()) io.GetCustomData().SetData(record.data(), unsigned(record.size()));
    io.GetCustomData().SetUInt(FCC("WIDY"), width);
    io.GetCustomData().SetUInt(FCC("HEIG"), height);
    // With mode 1 frames keep their scale and are centred: a smaller one gets a border in the
    // background colour, a larger one loses its edges. With mode 0 frames of other sizes still
    // come out at the animation's size, as the three-frame test shows.
    io.GetCustomData().SetUInt(FCC("KPSZ"), sizeMode);
    // Below 0: the record holds no loops, whatever the options last saved
    // in the profile (by a dialog's OK) hold.
    if (loops >= 0)
      io.GetCustomData().SetUInt(FCC("ITER"), unsigned(loops));
    else
      io.GetCustomData().RemoveCustom(FCC("ITER"));
    return io.Save(frames, 0);
  }
  std::list<Magick::Image> Read(const std::string& name) {
    std::list<Magick::Image> images;
    Magick::readImages(&images, xHostPath(m_folder.Path(name.c_str())));
    return images;
  }
  TempFolder m_folder;
};

// The frames differ in size, and the 20 x 20 one also in proportions, yet all must come out as 40
// x 30.
TEST_F(GifWriter, ThreeFramesAreReadBackWithTheirDelaysOneSizeAndAPalette) {
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(40, 30, 10, 10));
  frames.AddTailFrame(Frame(20, 20, 20, 20));
  frames.AddTailFrame(Frame(60, 45, 30, 30));
  ASSERT_TRUE(Save(frames, "anim.gif", 40, 30, 0, 3));
  const std::list<Magick::Image> images = Read("anim.gif");
  ASSERT_EQ(images.size(), 3u);
  // The delays are 10, 20 and 30, so a lost or swapped frame shows up as a wrong delay.
  size_t delay = 10;
  for (const Magick::Image& image : images) {
    EXPECT_EQ(image.columns(), 40u);
    EXPECT_EQ(image.rows(), 30u);
    EXPECT_EQ(image.animationDelay(), delay);
    EXPECT_EQ(image.classType(), MagickCore::PseudoClass) << "a palette image";
    EXPECT_LE(image.colorMapSize(), 256u);
    EXPECT_EQ(image.animationIterations(), 3u) << "the loops";
    delay += 10;
  }
  // The source frames are left as they were.
  EXPECT_EQ(frames.GetFrame(1)->GetWidth(), 20);
  // The system's own driver reads the same frames back with their delays.
  C2DIo reader(CFileNameSpec(m_folder.Path("anim.gif"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
  // Nothing can be read before PrepareReading has reported the file as ready.
  ASSERT_EQ(reader.PrepareReading(), IO_BITMAP_READY);
  unsigned int expected = 10;
  for (int i = 0; i < 3; ++i, expected += 10) {
    // The caller owns the frame that Read returns, hence the unique_ptr in each round.
    std::unique_ptr<CLayerBitmap> frame(reader.Read(i));
    ASSERT_NE(frame, nullptr) << i;
    EXPECT_EQ(frame->GetWidth(), 40) << i;
    EXPECT_EQ(frame->GetHeight(), 30) << i;
    CTagValue delay;
    ASSERT_NE(frame->GetImageAttribute(FCC("ANDE"), delay, TAGDATA_UINT), 0) << i;
    EXPECT_EQ(delay.GetUInt(), expected) << i;
  }
  // Frames are counted from 0, so 3 is the first index past the end and must give null, not the
  // last frame again.
  EXPECT_EQ(std::unique_ptr<CLayerBitmap>(reader.Read(3)), nullptr) << "three frames only";
}

// The loops a frame came with stay unless the options set them.
// The texts windows are given while a hook listens.
std::vector<std::wstring> g_texts;
// A WH_CALLWNDPROC hook runs before the window gets the message, while the sender's string is
// still valid, so the text is copied at once and not kept as a pointer. A code below 0 must be
// passed on without being looked at, and the message goes on to the next hook in either case.
LRESULT RecordTexts(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code >= 0 && sent->message == WM_SETTEXT && sent->lParam != 0)
    g_texts.emplace_back(reinterpret_cast<const wchar_t*>(sent->lParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Saving an animation shows "Converting images" with a line for each frame
// prepared, unless the save is silent.
TEST_F(GifWriter, PreparingTheFramesShowsItsProgressUnlessSilent) {
  // Both runs save the same frames; the silent one proves that the texts are missing because of
  // the flag and not because of the frames.
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    CFrameBitmap frames;
    for (int i = 0; i < 3; ++i) frames.AddTailFrame(Frame(40, 30, 10, 10));
    // Without this the texts of the first run would still be found in the silent one.
    g_texts.clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &RecordTexts, nullptr, 0);
    const bool saved = Save(frames, "shown.gif", 40, 30, 0, 3, {}, silent ? FILE_PARSER_SILENT : 0u);
    // The hook is removed before the result is asserted, as a failed ASSERT leaves the test at
    // once and would keep the hook installed.
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(saved);
    const auto said = [&](const std::wstring& text) {
      return std::find(g_texts.begin(), g_texts.end(), text) != g_texts.end();
    };
    EXPECT_EQ(said(L"Converting images"), !silent);
    // The texts count the frames from 0, so three frames give the numbers 0 to 2.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(said(L"Converting image " + std::to_wstring(k) + L" of the animated Gif file"), !silent) << k;
  }
}

// The frames carry a count of 3 throughout. Without 'ITER' that 3 is written, an option of 5
// replaces it, and an option of 0 is a real setting too: it must be written as 0 and not be taken
// for a missing one.
TEST_F(GifWriter, FramesKeepTheirLoopsUnlessTheOptionsSetThem) {
  const struct {
    int optionLoops;  // below 0: no 'ITER'
    size_t written;
  } cases[] = {{-1, 3}, {5, 5}, {0, 0}};
  for (const auto& c : cases) {
    CFrameBitmap frames;
    frames.AddTailFrame(Frame(10, 10, 0, 10));
    frames.AddTailFrame(Frame(10, 10, 90, 10));
    // Both frames get the same count, so the outcome does not depend on which of them the writer
    // asks.
    for (int i = 0; i < 2; ++i) SetLoops(frames.GetFrame(i), 3);
    ASSERT_TRUE(Save(frames, "loops.gif", 10, 10, 0, c.optionLoops)) << c.optionLoops;
    const std::list<Magick::Image> images = Read("loops.gif");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images.front().animationIterations(), c.written) << c.optionLoops;
  }
}

// The colour around centred frames is an unsigned long; a record written
// with it as an unsigned int is read alike.
TEST_F(GifWriter, TheBackgroundIsReadInEitherStoredType) {
  for (unsigned int type : {FCC("ULON"), FCC("UINT")}) {
    std::vector<uint8_t> record;
    // A Windows colour has red in its lowest byte and blue in the third, so reading it the other
    // way round would give a red corner.
    Record(record, FCC("BACK"), type, 0x00FF0000u);  // blue as a Windows colour
    CFrameBitmap frames;
    frames.AddTailFrame(Frame(10, 10, 0, 10));
    frames.AddTailFrame(Frame(10, 10, 0, 10));
    // Mode 1 centres the 10 x 10 frames in 20 x 20 and leaves a border 5 pixels wide, so the
    // corner at 0, 0 shows the background. The frames have no blue of their own.
    ASSERT_TRUE(Save(frames, "centred.gif", 20, 20, 1, 0, record)) << type;
    Magick::Image first = Read("centred.gif").front();
    // As a direct-class image the pixel gives its own colour and not a palette entry.
    first.classType(MagickCore::DirectClass);
    const Magick::ColorRGB corner = first.pixelColor(0, 0);
    // The channels are fractions from 0 to 1; adding 0.5 before the cut rounds them to the nearest
    // byte.
    EXPECT_EQ((std::vector<int>{int(corner.red() * 255 + 0.5), int(corner.green() * 255 + 0.5),
                                int(corner.blue() * 255 + 0.5)}),
              (std::vector<int>{0, 0, 255}))
        << type;
  }
}

// From 200 columns 100 are kept, so (200 - 100) / 2 = 50 go on either side. Red equals the source
// column and so tells which columns survived; scaling would have spread the whole range from 0 to
// 199 over the picture instead. The 100 reds left in a frame fit into a palette of 256, so exact
// values can be expected.
TEST_F(GifWriter, CroppedFramesKeepTheirMiddle) {
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(200, 100, 0, 10));
  frames.AddTailFrame(Frame(200, 100, 50, 10));
  ASSERT_TRUE(Save(frames, "crop.gif", 100, 100, 1));
  const std::list<Magick::Image> images = Read("crop.gif");
  ASSERT_EQ(images.size(), 2u);
  // Pixels read as colours of their own, not through the palette.
  Magick::Image first = images.front();
  first.classType(MagickCore::DirectClass);
  ASSERT_EQ(first.columns(), 100u);
  ASSERT_EQ(first.rows(), 100u);
  // Any row would do, since red does not change from row to row.
  auto red = [&](ssize_t x) { return int(Magick::ColorRGB(first.pixelColor(x, 50)).red() * 255.0 + 0.5); };
  EXPECT_EQ(red(0), 50) << "columns 50 to 149 are kept";
  EXPECT_EQ(red(99), 149);
}

// One missing dimension is enough: the width is 0 while the height is a usable 10. Besides the
// failed save, no empty file may be left behind.
TEST_F(GifWriter, WithoutAnAnimationSizeEveryFrameIsDroppedAndNothingIsWritten) {
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(10, 10, 0, 10));
  frames.AddTailFrame(Frame(10, 10, 9, 10));
  EXPECT_FALSE(Save(frames, "none.gif", 0, 10, 0));
  EXPECT_FALSE(std::filesystem::exists(xHostPath(m_folder.Path("none.gif"))));
}

TEST_F(GifWriter, TheOptionsSummarySaysYesToEverythingWithoutBitmapData) {
  // The driver is made for a format here, not for a file, as the options need no picture on disk.
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, nullptr);
  gifIO parser(io);
  EXPECT_EQ(xHostPath(parser.GetParametersInfo()), "Compression: Yes\nProgressive: Yes\nAlpha: Yes\n");
}

// ---- the settings of a single picture

class GifSettings : public optiontest::OwnedDialog {};

// SaveOptionsDialog does not return until its dialog is closed, so the clicks are queued as a step
// beforehand and run while the dialog is open. The step stores what it sees in local variables,
// which are checked after the call.
TEST_F(GifSettings, LzwCannotBeClearedAndOkWritesTheThreeValuesIntoTheBitmapData) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(8, 8, 0, 0));
  bool lzwEnabled = true, progressive = false, transparency = false;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    lzwEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_GIF_LZW));
    progressive = ::SendDlgItemMessageW(dialog, IDC_GIF_PROGRESSIVE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    transparency = ::SendDlgItemMessageW(dialog, IDC_GIF_TRANSPARENCY, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The box starts out checked, so one press clears it.
    optiontest::Press(::GetDlgItem(dialog, IDC_GIF_PROGRESSIVE));
    optiontest::Press(::GetDlgItem(dialog, IDOK));
  });
  // With one frame this opens the settings of a single picture; the tests that pass 2 or 3 frames
  // get the animation dialog.
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 1));
  EXPECT_FALSE(lzwEnabled);
  EXPECT_TRUE(progressive) << "progressive by default";
  EXPECT_TRUE(transparency) << "transparency from the alpha channel by default";
  // OK has put the values into the driver's bitmap data, which is fetched as a copy of its own
  // here.
  CCustomData data;
  io.GetBitmapData(data);
  CTagValue v;
  ASSERT_NE(CLayerBitmap::GetImageAttribute(data, FCC("COMP"), v, TAGDATA_UINT, CXTString<wchar_t>()), 0);
  EXPECT_EQ(v.GetUInt(), 11u);
  ASSERT_NE(CLayerBitmap::GetImageAttribute(data, FCC("INTE"), v, TAGDATA_UINT, CXTString<wchar_t>()), 0);
  // 1 is the value for a cleared box, as the summary's "Progressive: No" below confirms.
  EXPECT_EQ(v.GetUInt(), 1u);
  ASSERT_NE(CLayerBitmap::GetImageAttribute(data, FCC("ALPH"), v, TAGDATA_UINT, CXTString<wchar_t>()), 0);
  // 2 goes with the transparency box left checked; the animation dialog writes the same value for
  // its frames.
  EXPECT_EQ(v.GetUInt(), 2u);
  EXPECT_EQ(xHostPath(parser.GetParametersInfo()), "Compression: Yes\nProgressive: No\nAlpha: Yes\n");
}

TEST_F(GifSettings, TheAnimationDialogShowsMixedDelaysAndWritesOneTypedDelayToEverySelectedImage) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(40, 30, 0, 50));
  frames.AddTailFrame(Frame(40, 30, 1, 0));
  frames.AddTailFrame(Frame(40, 30, 2, 0));
  // Only the first frame has its own settings.
  for (int i : {1, 2}) frames.GetFrame(i)->GetCustomData().RemoveAll();
  // The value 2 on the first frame makes the dialog open with transparency checked.
  CTagValue alpha;
  alpha.SetUInt(2);
  frames.GetFrame(0)->SetImageAttribute(FCC("ALPH"), alpha);
  std::string delay, zero, big;
  bool mixed = false, transparency = false;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    // FromHandlePermanent finds the object already attached to the window and makes no temporary
    // one, so the cast also proves that the animation dialog is the one that opened.
    auto* box = dynamic_cast<CAnimGifDlg*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(box, nullptr);
    delay = xHostPath(box->GetText(IDC_AGIF_DELAY));
    mixed = box->IsMixed(IDC_AGIF_DELAY);
    transparency = ::SendDlgItemMessageW(dialog, IDC_AGIF_TRANSPARENCY, BM_GETCHECK, 0, 0) == BST_CHECKED;
    HWND edit = ::GetDlgItem(dialog, IDC_AGIF_DELAY);
    // Selecting everything first makes the typed text replace the old one. Moving the focus to the
    // loops field then makes the dialog take over and correct the entry, and the messages are
    // pumped before the text is read back.
    auto type = [&](const wchar_t* text) {
      ::SetFocus(edit);
      ::SendMessageW(edit, EM_SETSEL, 0, -1);
      dlgtest::Type(text);
      wintest::Pump();
      ::SetFocus(::GetDlgItem(dialog, IDC_AGIF_LOOPS));
      wintest::Pump();
      return xHostPath(box->GetText(IDC_AGIF_DELAY));
    };
    // The entry is held between 0.1 and 65.0 seconds: 0 is raised to the lower end, and 100 is
    // lowered to the upper one.
    zero = type(L"0");
    big = type(L"100");
    // This last entry is the one OK writes: 2.0 seconds become 200 hundredths.
    type(L"2.0");
    EXPECT_FALSE(box->IsMixed(IDC_AGIF_DELAY));
    optiontest::Press(::GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 3));
  EXPECT_EQ(delay, "0.5");
  EXPECT_TRUE(mixed) << "the others have the default of 1 s";
  EXPECT_TRUE(transparency);
  EXPECT_EQ(zero, "0.1");
  EXPECT_EQ(big, "65.0");
  // The two frames whose settings were removed must get the delay as well, not just the one that
  // had its own.
  for (int i = 0; i < 3; ++i) {
    CTagValue v;
    ASSERT_NE(frames.GetFrame(i)->GetImageAttribute(FCC("ANDE"), v, TAGDATA_UINT), 0) << i;
    EXPECT_EQ(v.GetUInt(), 200u) << i;
  }
  // No size was typed, so the 40 comes from the 40 x 30 frames.
  unsigned int width = 0;
  EXPECT_TRUE(io.GetCustomData().GetUInt(FCC("WIDY"), width));
  EXPECT_EQ(width, 40u) << "the first frame's size";
}

TEST_F(GifSettings, TheAnimationDialogOpensAtTheFramesOwnLoopsWhenTheOptionsHoldNone) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(40, 30, 0, 10));
  frames.AddTailFrame(Frame(40, 30, 1, 10));
  CTagValue loops;
  loops.SetUInt(3);
  // The count sits on the first frame alone, and 'ITER' is not set in the options, so the dialog
  // has to take it from there.
  frames.GetFrame(0)->SetImageAttribute(FCC("ANIT"), loops);
  std::string shown;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    auto* box = dynamic_cast<CAnimGifDlg*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(box, nullptr);
    shown = xHostPath(box->GetText(IDC_AGIF_LOOPS));
    optiontest::Press(::GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 2));
  EXPECT_EQ(shown, "3");
  unsigned int written = 0;
  // The count moves from the frame into the options, where a save would look for it first.
  EXPECT_TRUE(io.GetCustomData().GetUInt(FCC("ITER"), written));
  EXPECT_EQ(written, 3u) << "OK keeps the animation's loop count";
}

TEST_F(GifSettings, KeptProportionsFollowTheFirstFrameAndAZeroWidthIsRefused) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(400, 300, 0, 10));
  frames.AddTailFrame(Frame(400, 300, 1, 10));
  std::string height, said;
  bool open = false;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    auto* box = dynamic_cast<CAnimGifDlg*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(box, nullptr);
    HWND width = ::GetDlgItem(dialog, IDC_AGIF_WIDTH);
    ::SetFocus(width);
    ::SendMessageW(width, EM_SETSEL, 0, -1);
    // The height follows while the focus is still in the width field: 200 * 300 / 400 = 150.
    dlgtest::Type(L"200");
    wintest::Pump();
    height = xHostPath(box->GetText(IDC_AGIF_HEIGHT));
    ::SetFocus(width);
    ::SendMessageW(width, EM_SETSEL, 0, -1);
    dlgtest::Type(L"0");
    wintest::Pump();
    // The refusal is reported on stderr here, so the capture encloses just the press of OK.
    testing::internal::CaptureStderr();
    optiontest::Press(::GetDlgItem(dialog, IDOK));
    said = testing::internal::GetCapturedStderr();
    // This must be asked before the press of Cancel, which closes the dialog and makes
    // SaveOptionsDialog return false.
    open = ::IsWindow(dialog) != 0;
    optiontest::Press(::GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_FALSE(parser.SaveOptionsDialog(&frames, 2));
  EXPECT_EQ(height, "150");
  EXPECT_TRUE(open) << "a width of 0 keeps the dialog open";
  EXPECT_NE(said.find("invalid"), std::string::npos) << said;
}


TEST_F(GifSettings, TheColourButtonsTakeTheChosenColoursForTheBackgroundAndTheSelectedImages) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(20, 10, 0, 10));
  frames.AddTailFrame(Frame(20, 10, 1, 10));
  // The user picks a colour in each colour dialog: the next of the list.
  static std::list<COLORREF> picks;
  picks = {RGB(10, 20, 30), RGB(200, 100, 50)};
  SetColourDialogAnswer(
      [](CHOOSECOLORW& record, void*) {
        // With no colour left the answer is false, as if the user had cancelled.
        if (picks.empty()) return false;
        record.rgbResult = picks.front();
        picks.pop_front();
        return true;
      },
      nullptr);
  bool disabledWithoutTransparency = false, enabledWithIt = false;
  COLORREF painted = 0;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    auto* box = dynamic_cast<CAnimGifDlg*>(CWnd::FromHandlePermanent(dialog));
    ASSERT_NE(box, nullptr);
    // The frames have no 'ALPH' yet, so transparency starts unchecked and its colour button must
    // be disabled.
    disabledWithoutTransparency = !::IsWindowEnabled(::GetDlgItem(dialog, IDC_AGIF_TRANSPARENCY_COLOR));
    // The order of the presses matters: the background takes the first colour of the list and the
    // transparency button the second.
    optiontest::Press(::GetDlgItem(dialog, IDC_AGIF_BACKGROUND));
    auto* button = dynamic_cast<CCustomButton*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, IDC_AGIF_BACKGROUND)));
    ASSERT_NE(button, nullptr);
    painted = button->GetBackgroundColor();
    optiontest::Press(::GetDlgItem(dialog, IDC_AGIF_TRANSPARENCY));
    enabledWithIt = ::IsWindowEnabled(::GetDlgItem(dialog, IDC_AGIF_TRANSPARENCY_COLOR)) != 0;
    optiontest::Press(::GetDlgItem(dialog, IDC_AGIF_TRANSPARENCY_COLOR));
    optiontest::Press(::GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 2));
  // The answer outlives the dialog, so it is taken out again before other tests can open a colour
  // dialog.
  SetColourDialogAnswer(nullptr, nullptr);
  EXPECT_TRUE(disabledWithoutTransparency);
  EXPECT_TRUE(enabledWithIt);
  EXPECT_EQ(painted, RGB(10, 20, 30));
  unsigned long background = 0;
  // The background belongs to the whole animation and is kept in the options, while the
  // transparent colour also goes to each selected frame under 'BKCL'.
  EXPECT_TRUE(io.GetCustomData().GetULong(FCC("BACK"), background));
  EXPECT_EQ(background, (unsigned long)RGB(10, 20, 30));
  EXPECT_EQ(io.GetCustomData().GetDataKindOf(FCC("TRCL")), FCC("ULON"));
  for (int i = 0; i < 2; ++i) {
    CTagValue v;
    ASSERT_NE(frames.GetFrame(i)->GetImageAttribute(FCC("BKCL"), v, TAGDATA_UINT), 0) << i;
    EXPECT_EQ(v.GetUInt(), unsigned(RGB(200, 100, 50))) << i;
    ASSERT_NE(frames.GetFrame(i)->GetImageAttribute(FCC("ALPH"), v, TAGDATA_UINT), 0) << i;
    EXPECT_EQ(v.GetUInt(), 2u) << i;
  }
}

}  // namespace

// A record written before, with its colours as unsigned ints: the dialog
// shows them and OK writes them back as unsigned longs.
TEST_F(GifSettings, ColoursStoredAsUnsignedIntsAreReadAndWrittenBackAsUnsignedLongs) {
  C2DIo io(FCC("GIF "), FILE_PARSER_SILENT, &owner);
  gifIO parser(io);
  std::vector<uint8_t> record;
  Record(record, FCC("BACK"), FCC("UINT"), RGB(1, 2, 3));
  Record(record, FCC("TRCL"), FCC("UINT"), RGB(4, 5, 6));
  // Both records go in with one call, as the bag is one run of bytes.
  io.GetCustomData().SetData(record.data(), unsigned(record.size()));
  CFrameBitmap frames;
  frames.AddTailFrame(Frame(20, 10, 0, 10));
  frames.AddTailFrame(Frame(20, 10, 1, 10));
  COLORREF shown = 0;
  owner.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    auto* button = dynamic_cast<CCustomButton*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, IDC_AGIF_BACKGROUND)));
    if (button != nullptr) shown = button->GetBackgroundColor();
    optiontest::Press(::GetDlgItem(dialog, IDOK));
  });
  ASSERT_TRUE(parser.SaveOptionsDialog(&frames, 2));
  EXPECT_EQ(shown, RGB(1, 2, 3));
  // No button is pressed for either colour, and the frames have no transparency set; even so the
  // second colour must survive OK along with the background.
  for (const auto& [key, colour] : {std::pair{FCC("BACK"), RGB(1, 2, 3)}, std::pair{FCC("TRCL"), RGB(4, 5, 6)}}) {
    unsigned long value = 0;
    EXPECT_TRUE(io.GetCustomData().GetULong(key, value)) << key;
    EXPECT_EQ(value, (unsigned long)colour) << key;
  }
}
