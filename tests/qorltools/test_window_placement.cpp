// Window placement memory of frames in the application profile, and
// full-screen mode, on frames of the window layer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/win32/registry_test_support.h"
#include "qorltools/framework/window_placement.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/platform/win32/window_test_support.h"

class CPlacedFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CPlacedFrame)
};
IMPLEMENT_DYNCREATE(CPlacedFrame, CFrameWnd)

namespace {

constexpr wchar_t kSection[] = L"CPlacedFrame";

// The stored form of a placement, written field by field from its layout.
std::vector<unsigned char> PlacementBytes(unsigned flags, unsigned showCmd, RECT r) {
  std::vector<unsigned char> out;
  const auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(44);
  put(flags);
  put(showCmd);
  for (int i = 0; i < 4; ++i) put(uint32_t(-1));  // minimum and maximum positions
  put(uint32_t(r.left));
  put(uint32_t(r.top));
  put(uint32_t(r.right));
  put(uint32_t(r.bottom));
  return out;
}

class PlacementTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    m_profile.SetRegistryKey(L"Kelvane", L"Placement test");
    SetApplicationProfile(&m_profile);
    frame = new CPlacedFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"placed", WS_OVERLAPPEDWINDOW, CRect(10, 10, 500, 400)));
    pos.Init(frame, 0);
  }
  void TearDown() override {
    frame->DestroyWindow();
    wintest::Pump();
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  void Store(const std::vector<unsigned char>& bytes) {
    WriteProfileBinary(kSection, L"placement", const_cast<unsigned char*>(bytes.data()), unsigned(bytes.size()));
  }
  std::vector<unsigned char> Stored() {
    void* data = nullptr;
    unsigned size = 0;
    if (GetProfileBinary(kSection, L"placement", &data, &size) == 0) return {};
    std::vector<unsigned char> out(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    delete[] static_cast<unsigned char*>(data);
    return out;
  }
  int Value(const wchar_t* entry) { return int(m_profile.GetProfileInt(kSection, entry, -1)); }
  CRect WindowRect() {
    CRect r;
    frame->GetWindowRect(&r);
    return r;
  }

  CApplicationProfile m_profile;
  CPlacedFrame* frame = nullptr;
  CWindowPos pos;
};

TEST_F(PlacementTest, FirstStartOpensMaximisedAtTheDefaultRectangle) {
  EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWMAXIMIZED));
  EXPECT_EQ(WindowRect(), CRect(100, 100, int(ScreenWidth() * 0.6f), int(ScreenHeight() * 0.6f)));
  EXPECT_FALSE(frame->IsWindowVisible());
  EXPECT_FALSE(pos.IsFullScreen());
}

TEST_F(PlacementTest, StoredPlacementsAreCheckedBeforeUse) {
  const int d = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION);
  const CRect fallback = CWindowPos::DefaultRect();
  struct Case {
    RECT stored;
    RECT opened;
  };
  const Case cases[] = {
      {{200, 150, 900, 700}, {200, 150, 900, 700}},
      {{200, 150, 350, 700}, fallback},                                    // 150 wide
      {{200, 150, 900, 330}, fallback},                                    // 180 high
      {{ScreenWidth() - 50, 100, ScreenWidth() + 650, 600}, {d, d, d + 700, d + 500}},  // 50 pixels left on screen
      {{5000, 6000, 5700, 6500}, {d, d, d + 700, d + 500}},                // off every monitor
      {{-3000, -2000, -2300, -1500}, {d, d, d + 700, d + 500}},
      {{900, 700, 200, 150}, fallback},                                    // upside down
      {{0, 0, 100000, 90000}, fallback},                                   // absurdly large
      // Damaged records whose widths and moves pass the range of int.
      {{INT_MIN + 50, 100, 700, 600}, fallback},
      {{-700, INT_MIN, 700, INT_MAX}, fallback},
      {{INT_MIN, 100, INT_MIN + 700, 600}, {d, d, d + 700, d + 500}},
      {{INT_MAX - 700, INT_MAX - 500, INT_MAX, INT_MAX}, {d, d, d + 700, d + 500}},
  };
  // Saved beside the placement, as the frame saves them.
  CWindowPos::SetMaximized(RUNTIME_CLASS(CPlacedFrame), 0);
  CWindowPos::SetFullScreen(RUNTIME_CLASS(CPlacedFrame), 0);
  for (const Case& c : cases) {
    Store(PlacementBytes(0, SW_SHOWNORMAL, c.stored));
    EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWNORMAL));
    EXPECT_EQ(WindowRect(), CRect(c.opened)) << c.stored.left << "," << c.stored.top;
    EXPECT_FALSE(frame->IsWindowVisible());
  }
  // A record of another size is not a placement.
  std::vector<unsigned char> shorter = PlacementBytes(0, SW_SHOWNORMAL, {200, 150, 900, 700});
  shorter.pop_back();
  Store(shorter);
  EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWMAXIMIZED));
  EXPECT_EQ(WindowRect(), fallback);
}

TEST_F(PlacementTest, MaximisedAndFullScreenFlags) {
  Store(PlacementBytes(0, SW_SHOWNORMAL, {200, 150, 900, 700}));
  // A placement without the two values opens maximised and in full screen.
  EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWMAXIMIZED));
  EXPECT_TRUE(pos.IsFullScreen());
  pos.SetFullScreen(false, false);
  CWindowPos::SetMaximized(RUNTIME_CLASS(CPlacedFrame), 0);
  CWindowPos::SetFullScreen(RUNTIME_CLASS(CPlacedFrame), 0);
  EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWNORMAL));
  EXPECT_FALSE(pos.IsFullScreen());
  CWindowPos::SetMaximized(RUNTIME_CLASS(CPlacedFrame), 1);
  EXPECT_EQ(pos.WasMaximized(), 1);
  EXPECT_EQ(pos.LoadWindowState(), unsigned(SW_SHOWMAXIMIZED));
  CWindowPos::SetFullScreen(RUNTIME_CLASS(CPlacedFrame), 1);
  pos.LoadWindowState();
  EXPECT_TRUE(pos.IsFullScreen());
  EXPECT_FALSE(frame->IsWindowVisible());  // hidden until the frame shows itself
  EXPECT_EQ(CWindowPos::WasFullScreen(RUNTIME_CLASS(CFrameWnd)), 0);
}

TEST_F(PlacementTest, SavedPlacementBytes) {
  frame->MoveWindow(300, 200, 640, 480);
  frame->ShowWindow(SW_SHOWNORMAL);
  pos.SaveWindowState();
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  frame->GetWindowPlacement(&wp);
  std::vector<unsigned char> expected(44);
  std::memcpy(expected.data(), &wp, 44);
  EXPECT_EQ(Stored(), expected);
  // The normal rectangle, at bytes 28 to 43.
  const std::vector<unsigned char> saved = Stored(), layout = PlacementBytes(0, 0, {300, 200, 940, 680});
  ASSERT_EQ(saved.size(), 44u);
  EXPECT_EQ(std::vector<unsigned char>(saved.begin() + 28, saved.end()),
            std::vector<unsigned char>(layout.begin() + 28, layout.end()));
  EXPECT_EQ(Value(L"maximized"), 0);
  EXPECT_EQ(Value(L"fullscreen"), 0);
  // Minimised: the old placement stays, the flags are written.
  frame->ShowWindow(SW_MAXIMIZE);
  frame->ShowWindow(SW_MINIMIZE);
  pos.SaveWindowState();
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(Value(L"maximized"), 1);  // restores to maximised
  EXPECT_TRUE(pos.DeleteWindowState());
  EXPECT_TRUE(Stored().empty());
}

TEST_F(PlacementTest, FullScreenAndBack) {
  frame->MoveWindow(300, 200, 640, 480);
  frame->ShowWindow(SW_SHOWNORMAL);
  const CRect before = WindowRect();
  // Leaving a full-screen mode never entered changes nothing.
  pos.SetFullScreen(false, false);
  EXPECT_EQ(WindowRect(), before);
  EXPECT_TRUE(frame->IsWindowVisible());
  pos.SetFullScreen(true, false);
  EXPECT_TRUE(pos.IsFullScreen());
  EXPECT_EQ(frame->GetStyle() & WS_CAPTION, 0u);
  CRect full(0, 0, ScreenWidth(), ScreenHeight());
  AdjustWindowRectEx(&full, frame->GetStyle(), FALSE, frame->GetExStyle());
  EXPECT_EQ(WindowRect(), full);
  EXPECT_EQ(CRect(pos.GetFullScreenRect()), full);
  // Nothing moves a full-screen frame.
  WINDOWPOS wp{frame->m_hWnd, nullptr, 5, 5, 50, 50, 0};
  pos.OnWindowPosChanging(&wp);
  EXPECT_EQ(CRect(wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy), full);
  MINMAXINFO mmi{};
  pos.OnGetMinMaxInfo(&mmi);
  EXPECT_EQ(mmi.ptMaxSize.x, full.Width());
  EXPECT_EQ(mmi.ptMaxTrackSize.y, full.Height());
  EXPECT_EQ(mmi.ptMaxPosition.x, -GetSystemMetrics(SM_CXFRAME));
  // Saving in full screen keeps the placement from before it.
  pos.SaveWindowState();
  EXPECT_EQ(Value(L"fullscreen"), 1);
  WINDOWPLACEMENT stored{};
  std::vector<unsigned char> bytes = Stored();
  ASSERT_EQ(bytes.size(), 44u);
  std::memcpy(&stored, bytes.data(), 44);
  EXPECT_EQ(CRect(stored.rcNormalPosition), before);
  // Entering twice keeps the first placement and styles.
  pos.SetFullScreen(true, false);
  pos.SetFullScreen(false, false);
  EXPECT_FALSE(pos.IsFullScreen());
  EXPECT_EQ(frame->GetStyle() & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(WindowRect(), before);
  // Leaving when not in full screen changes nothing.
  pos.SetFullScreen(false, false);
  EXPECT_EQ(WindowRect(), before);
  pos.OnWindowPosChanging(&wp);
  EXPECT_EQ(wp.cx, full.Width());
}

TEST_F(PlacementTest, FramesThatKeepNoState) {
  CWindowPos none;
  none.Init(frame, WINPOS_NO_STATE);
  EXPECT_EQ(none.LoadWindowState(), unsigned(SW_HIDE));
  frame->ShowWindow(SW_SHOWNORMAL);
  EXPECT_EQ(none.LoadWindowState(), unsigned(SW_SHOW));
  none.SaveWindowState();
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Value(L"maximized"), -1);
  EXPECT_FALSE(none.DeleteWindowState());
  CWindowPos unbound;
  unbound.SaveWindowState();
  unbound.SetFullScreen(true, false);
  EXPECT_FALSE(unbound.IsFullScreen());
}

}  // namespace

// A profile file holding a damaged placement of a plain frame (left at
// -2147483598): the frame opens at the default rectangle.
TEST_F(PlacementTest, AProfileFileWithAFarLeftPlacementOpensAtTheDefault) {
  const std::string copy = m_dir + "/placement.ini";
  std::filesystem::copy_file(std::string(TESSARIN_SOURCE_DIR) + "/tests/qorltools/fixtures/window-placement-left-int-min.ini",
                             copy);
  CApplicationProfile fromFile;
  fromFile.SetProfileFile(xFromHostName(copy));
  // Not full screen, which a record without the key would be.
  fromFile.WriteProfileInt(L"CFrameWnd", L"fullscreen", 0);
  SetApplicationProfile(&fromFile);
  auto* plain = new CFrameWnd;
  ASSERT_TRUE(plain->Create(nullptr, L"plain", WS_OVERLAPPEDWINDOW, CRect(10, 10, 500, 400)));
  CWindowPos placed;
  placed.Init(plain, 0);
  EXPECT_EQ(placed.LoadWindowState(), unsigned(SW_SHOWNORMAL));
  CRect r;
  plain->GetWindowRect(&r);
  EXPECT_EQ(r, CWindowPos::DefaultRect());
  plain->DestroyWindow();
  wintest::Pump();
  SetApplicationProfile(&m_profile);
}
