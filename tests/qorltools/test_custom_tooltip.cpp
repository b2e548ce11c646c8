// The custom tooltip on the window layer: texts and titles, the hover
// delay on the virtual clock, placement next to the cursor, the profile
// switch and the shadow.
#include <gtest/gtest.h>

#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/services/app_profile.h"
#include "tests/platform/win32/registry_test_support.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

class CustomToolTipTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    // The registry folder has to be ready before the profile that stores its settings there is put
    // to use.
    RegistryFolderTest::SetUp();
    m_profile.SetRegistryKey(L"Kelvane", L"Tooltip test");
    SetApplicationProfile(&m_profile);
    // Switched before the tip is created, so that its timers run on the virtual clock from the
    // start.
    UseManualClock(10000);
    owner.Attach(wintest::MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 600, 500}));
    ASSERT_TRUE(tip.Create(&owner, CTIP_STOP_TRACKING_ON_HIDE));
  }
  void TearDown() override {
    tip.DestroyWindow();
    // The owner only borrows its window handle. Letting go of it leaves the destruction to
    // DestroyAll.
    owner.Detach();
    wintest::DestroyAll();
    wintest::Pump();
    UseSystemClock();
    // The application profile points at a member of this fixture, so it must be withdrawn before
    // the fixture goes away.
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  // Moves the clock on by one tracking period and lets the timers run.
  void Tick(int periods = 1) {
    for (int i = 0; i < periods; ++i) {
      // One period at a time, with a pump after each, because timer messages do not pile up: a
      // single jump of 1000 ms could deliver one tick instead of five.
      AdvanceManualClock(200);
      wintest::Pump();
    }
  }
  bool Visible() { return tip.IsWindowVisible() != 0; }
  // The first time, in tracking periods, at which the tip shows; -1 when it
  // has not within the periods.
  int PeriodsUntilShown(int periods) {
    // Counts from 1, so a result of 5 means that the tip became visible in the fifth period, 1000
    // ms of virtual time after the call.
    for (int i = 1; i <= periods; ++i) {
      Tick();
      if (Visible()) return i;
    }
    return -1;
  }
  CApplicationProfile m_profile;
  CWnd owner;
  CCustomToolTip tip;
};

TEST_F(CustomToolTipTest, TheTitleIsWhatComesBeforeTheFirstBreak) {
  struct Case {
    const wchar_t* text;
    int bold;
    const wchar_t* title;
    const wchar_t* body;
  } cases[] = {
      {L"Title<br>Body<br>more", 1, L"<b>Title</b>", L"Body<br>more"},
      {L"Title<br>Body", 0, L"Title", L"Body"},
      {L"<br>Body", 1, L"<b></b>", L"Body"},
      {L"<br>Body", 0, L"", L"Body"},
      {L"Only a body", 1, L"", L"Only a body"},
  };
  unsigned id = 10;
  for (const Case& c : cases) {
    // A new id for each case, because setting the same id and text again leaves nothing pending.
    // With bold set, the title is wrapped in b tags even when empty, but a text without a break
    // gets no title at all.
    tip.SetText(++id, c.text, c.bold);
    EXPECT_EQ(tip.GetTextId(), id);
    EXPECT_STREQ(static_cast<const wchar_t*>(tip.GetTitle()), c.title) << c.text;
    EXPECT_STREQ(static_cast<const wchar_t*>(tip.GetBody()), c.body) << c.text;
    EXPECT_TRUE(tip.IsPending());
  }
  // Id 0 is ignored entirely: the previous id stays.
  tip.SetText(0, L"ignored", 0);
  EXPECT_EQ(tip.GetTextId(), id);
  CXTString<wchar_t> none, empty;
  // An empty title and body still take over the id, but no tip becomes due.
  tip.SetText(99, none, empty);  // nothing to show
  EXPECT_EQ(tip.GetTextId(), 99u);
  EXPECT_FALSE(tip.IsPending());
}

TEST_F(CustomToolTipTest, TheSameTextTwiceShowsNothingTheSecondTime) {
  ::SetCursorPos(300, 300);
  tip.SetText(7, L"Hint", 0);
  EXPECT_GT(PeriodsUntilShown(8), 0);
  ::SetCursorPos(360, 300);  // away from where it showed: hides
  Tick();
  EXPECT_FALSE(Visible());
  EXPECT_EQ(tip.GetTextId(), 7u);
  tip.SetText(7, L"Hint", 0);
  // Hiding does not forget the text, so the repeated call changes nothing, and eight further
  // periods pass without a tip.
  EXPECT_FALSE(tip.IsPending());
  EXPECT_EQ(PeriodsUntilShown(8), -1);
  tip.SetText(8, L"Other", 0);
  EXPECT_GT(PeriodsUntilShown(8), 0);
}

TEST_F(CustomToolTipTest, AMoveOfMoreThanTenPixelsRestartsTheDelay) {
  struct Case {
    int dx;
    int shownAt;  // tracking periods after the text was set
  } cases[] = {{0, 5}, {8, 5}, {15, 7}};
  // The hover begins at tick 1 and lasts four periods, so an undisturbed tip shows at 5. A move of
  // 8 pixels is tolerated; one of 15 is noticed at tick 3 and restarts the wait, giving 3 + 4 = 7.
  for (const Case& c : cases) {
    CCustomToolTip fresh;  // its hover starts at the first tracking tick
    ASSERT_TRUE(fresh.Create(&owner, 0));
    ::SetCursorPos(300, 300);
    fresh.SetText(21, L"Hint", 0);
    // Two ticks put the move in the middle of the delay; the loop below therefore goes on counting
    // from 3.
    Tick(2);
    ::SetCursorPos(300 + c.dx, 300);
    int shownAt = -1;
    for (int i = 3; i <= 12 && shownAt < 0; ++i) {
      Tick();
      if (fresh.IsWindowVisible()) shownAt = i;
    }
    EXPECT_EQ(shownAt, c.shownAt) << c.dx;
    fresh.DestroyWindow();
  }
}

TEST_F(CustomToolTipTest, TheTipShowsAboveTheCursorOrBelowItNearTheScreensTop) {
  // Puts the owner in the screen's corner so that the cursor positions with y 40 and y 10 lie
  // within its rectangle.
  owner.MoveWindow(0, 0, 600, 500);
  struct Case {
    int y;
    bool below;
  } cases[] = {{300, false}, {40, true}, {10, true}};
  unsigned id = 30;
  for (const Case& c : cases) {
    // Each case starts from a hidden tip; otherwise the wait below could succeed on the tip of the
    // previous one.
    tip.Hide();
    ::SetCursorPos(200, c.y);
    tip.SetText(++id, L"Title<br>A body of some words", 1);
    ASSERT_GT(PeriodsUntilShown(8), 0) << c.y;
    CRect r;
    tip.GetWindowRect(&r);
    EXPECT_EQ(r, tip.GetTipRect());
    if (c.below) {
      EXPECT_EQ(r.top, c.y + GetSystemMetrics(SM_CYCURSOR)) << c.y;
    } else {
      // Above the cursor the tip's bottom edge keeps a gap of 5 pixels: for y 300 it lies at 295.
      // Near the top there is no room for that, and the tip starts one cursor height below the
      // position instead.
      EXPECT_EQ(r.bottom, c.y - 5) << c.y;
    }
    EXPECT_EQ(r.left, 200);
  }
}

TEST_F(CustomToolTipTest, TheProfileSwitchStopsNewTipsButAShownTipStillHides) {
  ::SetCursorPos(300, 300);
  tip.SetText(40, L"Shown", 0);
  ASSERT_GT(PeriodsUntilShown(8), 0);
  CCustomToolTip::EnableTooltips(false);
  EXPECT_FALSE(CCustomToolTip::IsTooltipsEnabled());
  // The switch is also written to the profile, as 0 for off; the fallback of -1 would show that
  // nothing had been stored.
  EXPECT_EQ(m_profile.GetProfileInt(L"setting", L"showTooltips", -1), 0u);
  ::SetCursorPos(330, 300);
  // The 30-pixel move hides the tip although tips are now off, so tracking has to go on while one
  // is visible.
  Tick();
  EXPECT_FALSE(Visible());
  tip.SetText(41, L"Never", 0);
  EXPECT_EQ(PeriodsUntilShown(8), -1);
  CCustomToolTip::EnableTooltips(true);
  // Text 41 was set while tips were off and is not set again, so it must have stayed pending until
  // the switch was turned on.
  EXPECT_GT(PeriodsUntilShown(8), 0);
}

TEST_F(CustomToolTipTest, TheShadowFollowsTheTipAndAPressHidesBoth) {
  ::SetCursorPos(300, 300);
  tip.SetText(50, L"Shadowed", 0);
  ASSERT_GT(PeriodsUntilShown(8), 0);
  CCustomShadowWnd* shadow = tip.GetShadow();
  ASSERT_NE(shadow, nullptr);
  CRect r, s;
  tip.GetWindowRect(&r);
  shadow->GetWindowRect(&s);
  // The shadow has the tip's size and lies 5 pixels to the right and 5 down.
  r.OffsetRect(5, 5);
  EXPECT_EQ(s, r);
  EXPECT_TRUE(shadow->IsWindowVisible());
  // SendMessage returns only after the press has been handled, so the checks need neither a tick
  // nor a pump.
  tip.SendMessage(WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(shadow->IsWindowVisible());
  EXPECT_FALSE(tip.IsPending());
}

TEST_F(CustomToolTipTest, ParametersAndCallback) {
  const CMFCToolTipInfo& params = tip.GetParams();
  EXPECT_EQ(params.Word(4), 1);
  EXPECT_EQ(params.Word(8), 200);
  EXPECT_EQ(params.Word(10), 0xDCFFFF);
  EXPECT_EQ(params.Word(13), -1);
  CMFCToolTipInfo flat{};
  tip.SetParams(&flat);
  EXPECT_EQ(tip.GetParams().Word(4), 0);
  // A null pointer brings the default parameters back after the zeroed set.
  tip.SetParams(nullptr);
  EXPECT_EQ(tip.GetParams().Word(10), 0xDCFFFF);
  // The callback gets the title and body by reference and may rewrite them before the tip keeps
  // them, so id 60 yields the title "#60".
  CCustomToolTip::SetGlobalCallback([](unsigned id, CXTString<wchar_t>& title, CXTString<wchar_t>&) {
    title = CXTString<wchar_t>(L"#") + CXTString<wchar_t>(std::to_wstring(id).c_str());
  });
  tip.SetText(60, L"body", 0);
  // The callback is shared by all tips, so it is removed at once; left in place it would change
  // the titles in later tests.
  CCustomToolTip::SetGlobalCallback(nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(tip.GetTitle()), L"#60");
}

TEST_F(CustomToolTipTest, RichTextTipsNeedTheirStyleFlag) {
  CXTString<char> rtf("{\\rtf1 {\\b Rich} tip}");
  tip.SetRTFText(70, rtf);
  // This tip was created without CTIP_ALLOW_RTF, so it does not take over the id.
  EXPECT_NE(tip.GetTextId(), 70u);  // without the flag: only hides
  CCustomToolTip rich;
  ASSERT_TRUE(rich.Create(&owner, CTIP_ALLOW_RTF));
  ::SetCursorPos(300, 300);
  rich.SetRTFText(70, rtf);
  EXPECT_EQ(rich.GetTextId(), 70u);
  EXPECT_TRUE(rich.IsPending());
  bool shown = false;
  for (int i = 0; i < 8 && !shown; ++i) {
    Tick();
    shown = rich.IsWindowVisible() != 0;
  }
  EXPECT_TRUE(shown);
  CRect r;
  rich.GetWindowRect(&r);
  EXPECT_GT(r.Width(), 9);
  EXPECT_GT(r.Height(), 9);
  // Valid markup without any visible text counts as empty, so nothing becomes pending.
  CXTString<char> empty("{\\rtf1 }");
  rich.SetRTFText(71, empty);
  EXPECT_FALSE(rich.IsPending());
  rich.DestroyWindow();
}

// The background runs from the second colour to the fill colour along the
// gradient's angle; -1 is 90 degrees, from the top down.
TEST(CustomToolTipBackground, TheGradientFollowsItsAngle) {
  // Different side lengths show whether the gradient spans the side that belongs to its angle.
  const int width = 40, height = 20;
  wintest::Canvas canvas(width, height);
  HDC memory = canvas.dc;
  const COLORREF from = RGB(0, 0, 0), to = RGB(255, 255, 255);
  struct Row {
    int32_t angle;
    POINT dark, light;  // where the second colour and the fill colour lie
  };
  // Opposite angles swap the ends: 0 runs from left to right and 180 back, 90 from top to bottom
  // and 270 back up.
  const Row rows[] = {{-1, {20, 0}, {20, 19}}, {90, {20, 0}, {20, 19}}, {0, {0, 10}, {39, 10}},
                      {180, {39, 10}, {0, 10}}, {270, {20, 19}, {20, 0}}};
  for (const Row& row : rows) {
    CCustomToolTip tip;
    // A copy is changed and handed back, since GetParams gives only a constant reference.
    CMFCToolTipInfo params = tip.GetParams();
    params.Word(9) = row.angle;
    params.Word(10) = int32_t(to);
    params.Word(11) = int32_t(from);
    tip.SetParams(&params);
    COLORREF text = 0, line = 0;
    // Called directly on a tip that was never created, so the gradient is tested without a window.
    tip.OnFillBackground(CDC::FromHandle(memory), CRect(0, 0, width, height), text, line);
    EXPECT_LT(GetRValue(GetPixel(memory, row.dark.x, row.dark.y)), 20) << row.angle;
    // The limits allow for coarse steps: over 20 rows each step is about 13 levels, so the first
    // row lies near 0 to 13 and the last near 242 to 255.
    EXPECT_GT(GetRValue(GetPixel(memory, row.light.x, row.light.y)), 235) << row.angle;
    EXPECT_NEAR(GetRValue(GetPixel(memory, width / 2, height / 2)), 128, 20) << row.angle;
  }
}

}  // namespace
