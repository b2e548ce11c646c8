// Saving a picture as JPEG from the 2D viewer on an X11 display: Save As
// opens the JPEG settings, real keys set the quality, and the file written
// carries the quantisation tables of that quality; the quality becomes the
// format's default in "io.prefs", where the next dialog and a silent save
// find it.
#include <gtest/gtest.h>

#include <cstdlib>

#include <Magick++.h>

#include <fstream>
#include <iterator>

#include "bitmapqorl/io2d/jpeg_options.h"
#include "bitmapqorl/resources/bitmapqorl_resources.h"
#include "bitmapqorl/resources/option_dialogs.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "qorltools/controls/file_dialogs.h"
#include "qorltools/runtime/xplatform.h"
#include "tests/platform/win32/x11_key_events.h"
#include "tests/support/virtual_display.h"
#include "viewer2d_test_support.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef DestroyAll

namespace {

using namespace viewer2d_test;

bool SaveAnswer(bool saving, CFileNameSpec& name, unsigned int, unsigned int, void* user) {
  if (!saving) return false;
  name = CFileNameSpec(*static_cast<const CXTString<wchar_t>*>(user), 0);
  return true;
}

// The quantisation tables of a JPEG file, in file (zigzag) order.
std::vector<std::vector<int>> QuantTables(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<int>> tables;
  for (size_t i = 2; i + 4 <= b.size() && b[i] == 0xFF;) {
    const int marker = b[i + 1];
    const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
    if (marker == 0xDA) break;
    if (marker == 0xDB) {
      for (size_t p = i + 4; p + 65 <= i + 2 + length; p += 65) {
        if ((b[p] >> 4) != 0) return {};  // 16-bit tables are not written here
        tables.emplace_back(b.begin() + long(p + 1), b.begin() + long(p + 65));
      }
    }
    i += 2 + length;
  }
  return tables;
}

// The frame marker of a JPEG file: 0xC0 baseline, 0xC2 progressive; 0
// when there is none.
int FrameMarker(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 2; i + 4 <= b.size() && b[i] == 0xFF; i += 2 + (size_t(b[i + 2]) << 8 | b[i + 3]))
    if (b[i + 1] >= 0xC0 && b[i + 1] <= 0xC2) return b[i + 1];
  return 0;
}

// The standard luminance table scaled to a quality as the JPEG library
// does, in zigzag order.
std::vector<int> LuminanceTable(int quality) {
  static const int kStandard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::vector<int> out(64);
  for (int i = 0; i < 64; ++i) out[size_t(i)] = std::clamp((kStandard[kZigzag[i]] * scale + 50) / 100, 1, 255);
  return out;
}

int SliderOf(HWND dialog) { return int(::SendMessageW(::GetDlgItem(dialog, IDC_JPEG_QUALITY), TBM_GETPOS, 0, 0)); }

// The text of a control of the dialog, or of the dialog itself for id 0.
std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[512] = {};
  ::GetWindowTextW(id == 0 ? dialog : ::GetDlgItem(dialog, id), text, 512);
  return text;
}

// The process's "io.prefs" is set aside for the test and put back after,
// so that the dialog starts from the format's own default.
class JpegSave : public ViewerTest {
 protected:
  void SetUp() override {
    // Preferences of this process's own, so that tests run side by side do
    // not share "io.prefs" (the folder is taken once, at the first use, and
    // goes when the process ends).
    static const bool own = [] {
      static char folder[] = "/tmp/jpegsave_prefsXXXXXX";
      if (mkdtemp(folder) == nullptr) return false;
      setenv("XDG_CONFIG_HOME", folder, 1);
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      });
      return true;
    }();
    (void)own;
    ViewerTest::SetUp();
    UseSystemClock();
    m_ioPrefs = xHostPath(CFileIo::GetPreferencesFilePath());
    std::ifstream in(m_ioPrefs, std::ios::binary);
    m_hadIoPrefs = in.good();
    m_saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(m_ioPrefs);
  }
  void TearDown() override {
    fileSetDialogAnswer(nullptr, nullptr);
    std::filesystem::remove(m_ioPrefs);
    if (m_hadIoPrefs) std::ofstream(m_ioPrefs, std::ios::binary) << m_saved;
    ViewerTest::TearDown();
  }
  std::string m_ioPrefs, m_saved;
  bool m_hadIoPrefs = false;
};

// What the quality dialog of two Save As showed: the first is set to 40
// with real keys and accepted, the second (another picture) cancelled.
struct TwoSaves {
  std::wstring caption, number, markup;
  int opened = -1, reopened = -1;
  bool allAsked = false, progressive = true, ticked = false;
};

TwoSaves SaveTwice(Display* x, const TempFolder& folder, const char* first, const char* second,
                   const char* title) {
  TwoSaves seen;
  ScriptedViewer viewer;
  EXPECT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("a.png"), 0), 0), 0xFFFFFFFFu);
  // The dialog opens at its default; Home and two pages down, real keys on
  // the dialog's window, make 40; Return is OK.
  CXTString<wchar_t> target = folder.Path(first);
  fileSetDialogAnswer(&SaveAnswer, &target);
  viewer.steps.push_back([&](HWND dialog) {
    seen.opened = SliderOf(dialog);
    seen.caption = TextOf(dialog, 0);
    seen.progressive = ::SendDlgItemMessageW(dialog, IDC_JPEG_PROGRESSIVE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    ::Window xDialog = 0;
    ASSERT_TRUE(command_test::AppPumpUntil([&] { return (xDialog = wintest::XFocusNamed(x, title)) != 0; }, 5));
    for (KeySym key : {XK_Home, XK_Next, XK_Next}) wintest::SendXKey(x, xDialog, key);
    EXPECT_TRUE(command_test::AppPumpUntil([&] { return SliderOf(dialog) == 40; }, 5));
    seen.number = TextOf(dialog, IDC_JPEG_NUMBER);
    seen.markup = TextOf(dialog, IDC_JPEG_MARKUP);
    if (HWND check = ::GetDlgItem(dialog, IDC_JPEG_PROGRESSIVE); check != nullptr && ::IsWindowVisible(check)) {
      // A click ticks "Progressive JPEG".
      RECT item, frame;
      ::GetWindowRect(check, &item);
      ::GetWindowRect(dialog, &frame);
      SendDisplayClick(dialog, (item.left + item.right) / 2 - frame.left, (item.top + item.bottom) / 2 - frame.top);
      command_test::AppPumpUntil([&] { return ::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5);
      seen.ticked = ::SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    wintest::SendXKey(x, xDialog, XK_Return);
  });
  EXPECT_NE(viewer.RunCommand(FCC("SAVA"), 0, nullptr), 0);
  // Another picture: the next dialog opens at the value kept; cancelled.
  EXPECT_NE(viewer.OpenFile(CFileNameSpec(folder.Path("b.png"), 0), 0), 0xFFFFFFFFu);
  target = folder.Path(second);
  viewer.steps.push_back([&](HWND dialog) {
    seen.reopened = SliderOf(dialog);
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  viewer.RunCommand(FCC("SAVA"), 0, nullptr);
  seen.allAsked = viewer.steps.empty();
  return seen;
}

void WritePictures(const TempFolder& folder) {
  const auto gradient = [](int px, int py) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", px * 4, py * 4, 128);
    return std::string(text);
  };
  WriteImage(folder.Host("a.png"), 64, 64, gradient);
  WriteImage(folder.Host("b.png"), 64, 64, gradient);
}

TEST_F(JpegSave, SaveAsAsksTheQualityWritesItsTablesAndKeepsItAsTheDefault) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  WritePictures(folder);
  const TwoSaves seen = SaveTwice(x, folder, "a.jpg", "b.jpg", "JPEG Settings");
  EXPECT_EQ(seen.caption, L"JPEG Settings");
  EXPECT_EQ(seen.opened, 75);
  EXPECT_FALSE(seen.progressive) << "the picture's own interlacing: none";
  EXPECT_EQ(seen.number, L"40");
  EXPECT_EQ(seen.reopened, 40);
  EXPECT_TRUE(seen.allAsked);
  EXPECT_FALSE(std::filesystem::exists(folder.Host("b.jpg")));
  const std::vector<std::vector<int>> tables = QuantTables(folder.Host("a.jpg"));
  ASSERT_FALSE(tables.empty());
  EXPECT_EQ(tables[0], LuminanceTable(40));
  EXPECT_EQ(Magick::Image(folder.Host("a.jpg")).quality(), 40u);
  // The text the dialog gave the quality, and the progressive encoding
  // ticked in it.
  EXPECT_EQ(CXTString<wchar_t>(seen.markup.c_str()), LoadResourceString(IDS_JPEG_QUALITY_LOW, nullptr));
  EXPECT_TRUE(seen.ticked);
  EXPECT_EQ(FrameMarker(folder.Host("a.jpg")), 0xC2);

  // A silent save asks nothing and writes the stored quality.
  {
    CLayerBitmap* picture = nullptr;
    {
      C2DIo reader(CFileNameSpec(folder.Path("b.png"), 0), FILE_PARSER_LOADING | FILE_PARSER_SILENT, nullptr);
      ASSERT_EQ(reader.PrepareReading(), IO_BITMAP_READY);
      picture = reader.Read(0);
    }
    ASSERT_NE(picture, nullptr);
    C2DIo saver(CFileNameSpec(folder.Path("silent.jpg"), 0), FILE_PARSER_SILENT, nullptr);
    CFrameBitmap frames(picture);
    EXPECT_EQ(saver.PrepareSaving(frames, 1), IO_BITMAP_READY);
    frames.DetachAll();
    EXPECT_TRUE(saver.Save(*picture, 0));
    delete picture;
    const std::vector<std::vector<int>> tables = QuantTables(folder.Host("silent.jpg"));
    ASSERT_FALSE(tables.empty());
    EXPECT_EQ(tables[0], LuminanceTable(40));
  }
  XCloseDisplay(x);
}

// The compression settings of the other formats keep their quality as the
// format's default the same way.
TEST_F(JpegSave, TheCompressionQualityOfAPngSaveBecomesItsDefault) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  Display* x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(x, nullptr);
  WritePictures(folder);
  const TwoSaves seen = SaveTwice(x, folder, "out.png", "again.png", "Compression Settings");
  EXPECT_EQ(seen.caption, L"Compression Settings");
  EXPECT_EQ(seen.opened, 75);
  EXPECT_EQ(seen.number, L"40");
  EXPECT_EQ(seen.reopened, 40);
  EXPECT_TRUE(seen.allAsked);
  EXPECT_TRUE(std::filesystem::exists(folder.Host("out.png")));
  EXPECT_FALSE(std::filesystem::exists(folder.Host("again.png")));
  XCloseDisplay(x);
}

}  // namespace
