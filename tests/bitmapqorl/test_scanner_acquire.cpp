#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bitmapqorl/bitmaps/layer_bitmap.h"
#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/io2d/scanner_acquire.h"
#include "io2d_test_support.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_tree.h"

#if defined(__SANITIZE_ADDRESS__)
// SANE's backends are built without frame pointers and are unloaded at
// sane_exit: the leak checker needs the full unwinder to reach libsane's
// frames, which tests/lsan.supp names for the blocks a backend keeps.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif

namespace {

constexpr wchar_t kOwner[] = L"ScannerTestOwner";

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A session that keeps what it receives as images.
class Session : public CTwain {
 public:
  using CTwain::CTwain;
  ~Session() override {
    for (CLayerBitmap* image : images) delete image;
  }
  int ShouldTransfer(TW_IMAGEINFO& info) override {
    infos.push_back(info);
    return answer;
  }
  void ReceiveNativeImage(HGLOBAL dib, TW_IMAGEINFO&) override { images.push_back(NativeImageToBitmap(dib)); }
  using CTwain::EnableSource;
  using CTwain::SetEntry;

  int answer = 0;
  std::vector<TW_IMAGEINFO> infos;
  std::vector<CLayerBitmap*> images;
};

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &OwnerProc;
      wc.lpszClassName = kOwner;
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    m_window = CreateWindowExW(0, kOwner, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    // SANE reads its backends from this folder alone: the test device, a
    // small colour picture.
    Configure({"test"});
  }
  void TearDown() override {
    SetScannerChooserHook(nullptr);
    DestroyWindow(m_window);
  }
  // SANE keeps the configuration folder it first found for the whole
  // process: every test rewrites the files of one folder.
  static const TempFolder& ConfigFolder() {
    static const TempFolder folder;
    return folder;
  }
  void Configure(const std::vector<std::string>& backends) {
    std::string list;
    for (const std::string& b : backends) list += b + "\n";
    WriteBytes(ConfigFolder().Host("dll.conf"), std::vector<uint8_t>(list.begin(), list.end()));
    const std::string test = "mode Color\ndepth 8\ntest-picture \"Solid white\"\nresolution 50\nbr_x 20.0\nbr_y 10.0\n";
    WriteBytes(ConfigFolder().Host("test.conf"), std::vector<uint8_t>(test.begin(), test.end()));
    setenv("SANE_CONFIG_DIR", ConfigFolder().Host("").c_str(), 1);
  }
  // Routes the window's messages through the session until its source
  // closes (a bounded number of rounds).
  // Until the session ends: the source's messages come from its reader
  // thread, late on a loaded machine (a generous limit).
  void Pump(Session& session) {
    using namespace std::chrono_literals;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (session.DSOpen() && std::chrono::steady_clock::now() < limit) {
      MSG msg;
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (!session.ProcessMessage(msg)) DispatchMessageW(&msg);
    }
  }

  HWND m_window = nullptr;
};

std::string Name(const TW_IDENTITY& id) { return std::string(id.ProductName, strnlen(id.ProductName, 34)); }

}  // namespace

TEST_F(Scanner, WithoutAWindowNothingIsLoaded) {
  for (HWND parent : {HWND(nullptr), reinterpret_cast<HWND>(uintptr_t(0x7654321))}) {
    Session session(parent);
    EXPECT_FALSE(session.IsValidDriver());
    EXPECT_FALSE(session.DSMOpen());
    EXPECT_FALSE(session.SelectDefaultSource());
    EXPECT_EQ(session.GetRC(), TWRC_FAILURE);
    EXPECT_FALSE(session.Acquire(1, 1));
    EXPECT_EQ(session.GetImageCount(), -1);
  }
}

TEST_F(Scanner, AChosenSourceScansTheImagesAskedFor) {
  Session session(m_window);
  ASSERT_TRUE(session.DSMOpen());
  EXPECT_EQ(session.GetSources(), (std::vector<std::string>{"test:0", "test:1"}));
  SetScannerChooserHook([](const std::vector<std::string>& sources, HWND) { return int(sources.size()) - 1; });
  ASSERT_TRUE(session.SelectSource());
  EXPECT_EQ(Name(session.GetSource()), "test:1");
  ASSERT_TRUE(session.Acquire(2, 1));
  EXPECT_EQ(session.GetImageCount(), 2);
  EXPECT_TRUE(session.SourceEnabled());
  EXPECT_FALSE(session.ModalUI());
  Pump(session);
  // The source asked to close after the last image.
  EXPECT_FALSE(session.DSOpen());
  ASSERT_EQ(session.images.size(), 2u);
  ASSERT_EQ(session.infos.size(), 2u);
  // 20 x 10 mm at 50 dots per inch.
  EXPECT_EQ(session.infos[0].ImageWidth, 39);
  EXPECT_EQ(session.infos[0].PixelType, TWPT_RGB);
  EXPECT_EQ(session.infos[0].XResolution.Whole, 50);
  for (CLayerBitmap* image : session.images) {
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 39);
    EXPECT_EQ(image->GetHeight(), session.infos[0].ImageLength);
    const rgbPixel p = static_cast<rgbBitmap*>(image->GetLayerByType(BITMAP_RGB))->GetLine(3)[7];
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{255, 255, 255}));
  }
}

TEST_F(Scanner, ACancelledChoiceKeepsTheDefaultSource) {
  Session session(m_window);
  // No chooser: the selection dialog is cancelled.
  EXPECT_TRUE(session.SelectSource());
  EXPECT_EQ(Name(session.GetSource()), "test:0");
  EXPECT_EQ(session.GetRC(), TWRC_CANCEL);
  SetScannerChooserHook([](const std::vector<std::string>&, HWND) { return 1; });
  EXPECT_TRUE(session.SelectSource());
  SetScannerChooserHook([](const std::vector<std::string>&, HWND) { return -1; });
  EXPECT_TRUE(session.SelectSource());
  EXPECT_EQ(Name(session.GetSource()), "test:1");
}

TEST_F(Scanner, SkippedImagesEndTheSessionWithoutATransfer) {
  Session session(m_window);
  session.answer = 1;
  ASSERT_TRUE(session.Acquire(3, 1));
  Pump(session);
  EXPECT_FALSE(session.DSOpen());
  EXPECT_EQ(session.infos.size(), 3u);
  EXPECT_TRUE(session.images.empty());
}

TEST_F(Scanner, WithoutAScannerNoSourceCanBeHad) {
  Configure({});
  Session session(m_window);
  ASSERT_TRUE(session.DSMOpen());
  EXPECT_TRUE(session.GetSources().empty());
  EXPECT_FALSE(session.SelectSource());
  EXPECT_EQ(session.GetRC(), TWRC_FAILURE);
  EXPECT_EQ(session.GetStatus().ConditionCode, TWCC_NODS);
  EXPECT_FALSE(session.Acquire(1, 1));
  EXPECT_FALSE(session.DSOpen());
}

namespace {

// A scripted source manager: it records every call, refuses a signed
// image count with "check status", and holds 7 as the source's count.
struct Call {
  uint32_t group;
  uint16_t argument, message;
};
std::vector<Call> g_calls;

int16_t Scripted(TW_IDENTITY*, TW_IDENTITY*, uint32_t group, uint16_t argument, uint16_t message, void* data) {
  g_calls.push_back({group, argument, message});
  if (argument == DAT_CAPABILITY && message == MSG_SET) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    const bool isSigned = one->ItemType == TWTY_INT16;
    GlobalUnlock(cap->hContainer);
    return isSigned ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
  }
  if (argument == DAT_CAPABILITY && message == MSG_GET) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    one->ItemType = TWTY_UINT16, one->Item = 7;
    GlobalUnlock(cap->hContainer);
  }
  return TWRC_SUCCESS;
}

}  // namespace

TEST_F(Scanner, CountsAndEnablingFollowTheSourcesAnswers) {
  Session session(m_window);
  session.SetEntry(&Scripted);
  g_calls.clear();
  ASSERT_TRUE(session.OpenSource(nullptr, 1));
  // The source's own count is written back as unsigned.
  EXPECT_TRUE(session.SetImageCount(3));
  EXPECT_EQ(session.GetImageCount(), 7);
  ASSERT_TRUE(session.EnableSource(1));
  const size_t before = g_calls.size();
  EXPECT_FALSE(session.EnableSource(1));
  EXPECT_EQ(g_calls.size(), before);
  session.SetEntry(&ScannerSourceManagerEntry);
}

TEST_F(Scanner, NativeImagesThatAreNotWholeAreRefused) {
  // A 2 x 2 24-bit bitmap: rows of 8 bytes, bottom-up.
  std::vector<uint8_t> good(40 + 16, 0);
  good[0] = 40, good[4] = 2, good[8] = 2, good[12] = 1, good[14] = 24;
  good[40 + 8] = 9;  // blue of the top-left pixel
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    size_t size;
    bool made;
  };
  const Case cases[] = {
      {"whole", 0, 40, good.size(), true},
      {"short of a row", 0, 40, good.size() - 1, false},
      {"no header", 0, 40, 20, false},
      {"compressed", 16, 1, good.size(), false},
      {"16 bits", 14, 16, good.size(), false},
      {"tall", 10, 1, good.size(), false},
      {"palette past the end", 32, 200, good.size(), false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + long(c.size));
    if (c.offset < bytes.size()) bytes[c.offset] = c.value;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    CLayerBitmap* image = NativeImageToBitmap(block);
    EXPECT_EQ(image != nullptr, c.made) << c.what;
    if (image != nullptr) {
      EXPECT_EQ(static_cast<rgbBitmap*>(image->GetLayer(0))->GetLine(0)[0].b, 9);
    }
    delete image;
    GlobalFree(block);
  }
}
