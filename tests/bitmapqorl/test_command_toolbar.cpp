// The command toolbar on the window layer: button places, the layout that
// waits for the first display and the timer, icon sizes, drop-down and
// multiple-choice buttons clicked with the mouse, the popup guard, the
// tooltips and the two picture looks drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bitmapqorl/commands/command_pictures.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "command_test_support.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_timers.h"
#include "tests/support/golden_picture.h"

namespace {

using namespace command_test;

constexpr UINT kRed = 7811;
constexpr UINT kBlue = 7812;
char g_module;
const std::vector<uint32_t> kRedPixels(32 * 32, 0xFFE02020u);
const std::vector<uint32_t> kBluePixels(32 * 32, 0xFF2040E0u);

// A command with a picture whose toolbar menu is logged.
class MenuCommand : public TestCommand {
 public:
  MenuCommand(unsigned int id, unsigned int options, unsigned int picture = kRed)
      : TestCommand("SIMP", id, L"Tool") {
    initAccess = [=, this](CCommandAccess& access) {
      access.SetOptions(options);
      access.SetBitmap(picture, 0);
      access.SetToolbarPosition(kind, position, sub);
    };
  }
  int OnToolbarMenu(CPoint& point) override {
    menus.push_back(point);
    if (reenter != nullptr) nested = reenter->OpenPopup(windowsId, 0);
    return 1;
  }
  unsigned int kind = 0;
  int position = 0;
  int sub = 0;
  std::vector<CPoint> menus;
  CCustomToolbar* reenter = nullptr;
  unsigned int windowsId = 0;
  int nested = -1;
};

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &m_resources);
    command_pictures::Empty(false);
  }
  void TearDown() override {
    frame.reset();
    command_pictures::Empty(false);
    UnregisterResources(reinterpret_cast<HINSTANCE>(&g_module));
  }
  // The commands registered and initialised, then a toolbar on the frame.
  CCustomToolbar& Make(std::initializer_list<CQorlCommand*> commands, int large = 0) {
    frame = std::make_unique<TestFrame>();
    for (CQorlCommand* c : commands) frame->manager.AddCommand(c, reinterpret_cast<HINSTANCE>(&g_module));
    frame->manager.InitCommands(String(), String());
    EXPECT_EQ(bar.InitToolbar(frame.get(), 0xE800, large, String(L"&Tools"), 0, true), 1);
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 220, 300, 40, SWP_NOZORDER);
    return bar;
  }
  std::vector<unsigned int> Ids() {
    std::vector<unsigned int> ids;
    for (int i = 0; i < bar.GetButtonCount(); ++i) {
      TBBUTTON b{};
      bar.GetButton(i, &b);
      ids.push_back((b.fsStyle & BTNS_SEP) ? 0u : unsigned(b.idCommand));
    }
    return ids;
  }
  unsigned int Wid(CQorlCommand& c) { return frame->manager.GetWindowsId(&c); }
  // A click at a point of the toolbar, as the mouse gives it.
  void Click(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(bar.m_hWnd, &p);
    MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN);
    MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
  }
  CRect Item(unsigned int id) {
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return r;
  }

  ResourceSet m_resources{kEnglishUs, {}, {}, {}, {},
                          {{kRed, 32, 32, kRedPixels.data()}, {kBlue, 32, 32, kBluePixels.data()}}};
  std::unique_ptr<TestFrame> frame;
  CCustomToolbar bar;
};

TEST_F(ToolbarTest, CreatedWithItsStyleTitleAndPictureSizes) {
  CCustomToolbar& t = Make({});
  EXPECT_EQ(t.GetCreationStyle(), TOOLBAR_STYLE_HORIZONTAL);
  EXPECT_TRUE(t.IsFlagSet(TBF_CREATED));
  EXPECT_EQ(t.GetWindowText(), L"Tools");
  EXPECT_EQ(t.GetIconsSize(), CSize(24, 24));
  EXPECT_EQ(t.GetButtonSize(), DWORD(MAKELONG(28, 28)));
  CCustomToolbar vertical(false);
  EXPECT_EQ(vertical.GetCreationStyle(), TOOLBAR_STYLE_VERTICAL);
}

// Places of a third command on a toolbar of two: the ids in order after.
struct PlaceCase {
  const char* name;
  unsigned int kind;
  int position;  // for PLACE_COMMAND: 1 names the first command
  int sub;
  std::vector<int> order;  // 1, 2 the first two, 3 the new one, 0 a separator
};

TEST_F(ToolbarTest, CommandsGoToTheirToolbarPlace) {
  const std::vector<PlaceCase> cases = {
      {"index past the end, separator after", PLACE_INDEX, 0x30000, 1, {1, 2, 3, 0}},
      {"index 1", PLACE_INDEX, 0x10000, 0, {1, 3, 2}},
      {"separator before", PLACE_INDEX, 0x10000, -1, {1, 0, 3, 2}},
      {"item 0 appends", PLACE_ITEM, 0, 0, {1, 2, 3}},
      {"after an absent item: first", PLACE_ITEM | PLACE_AFTER, 0x7777, 0, {3, 1, 2}},
      {"before a command", PLACE_COMMAND, 1, 0, {3, 1, 2}},
      {"after a command", PLACE_COMMAND | PLACE_AFTER, 1, 0, {1, 3, 2}},
      {"section 1 makes its separator", PLACE_SECTION, 1, 0, {1, 2, 0, 3}},
      {"section 0 with an index, clamped", PLACE_SECTION | PLACE_INDEX, 0x10000, 0, {1, 2, 3}},
      {"no place: the end", 0, 0, 0, {1, 2, 3}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR), three(3, ACCESS_TOOLBAR);
    three.kind = c.kind;
    three.position = c.position;
    three.sub = c.sub;
    CCustomToolbar& t = Make({&one, &two, &three});
    ASSERT_EQ(t.AddCommand(&one, 0), 1);
    ASSERT_EQ(t.AddCommand(&two, 0), 1);
    ASSERT_EQ(t.AddCommand(&three, 0), 1);
    std::vector<unsigned int> expected;
    for (int n : c.order) expected.push_back(n == 0 ? 0u : Wid(n == 1 ? one : n == 2 ? two : three));
    EXPECT_EQ(Ids(), expected);
    t.DestroyWindow();
    frame.reset();
  }
}

TEST_F(ToolbarTest, OnlyToolbarCommandsUnlessAppended) {
  MenuCommand plain(1, 0), hidden(2, ACCESS_TOOLBAR | ACCESS_HIDDEN);
  CCustomToolbar& t = Make({&plain, &hidden});
  EXPECT_EQ(t.AddCommand(&plain, 0), 0);
  EXPECT_EQ(t.AddCommand(nullptr, 1), 0);
  EXPECT_EQ(AddCommandToToolbar(frame->manager, &hidden, &t), 0);
  EXPECT_EQ(AddCommandToToolbar(frame->manager, &plain, nullptr), 0);
  EXPECT_EQ(t.AddCommand(&plain, 1), 1);
  EXPECT_EQ(Ids(), std::vector<unsigned int>{Wid(plain)});
  int count = 0;
  std::unique_ptr<unsigned int[]> ids(t.GetCommandsID(count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(ids[0], Wid(plain));
}

TEST_F(ToolbarTest, LayoutWaitsForTheFirstDisplayThenForTheTimer) {
  UseManualClock(50000);
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&one, &two});
  t.AddCommand(&one, 0);
  EXPECT_TRUE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  AdvanceManualClock(250);
  Pump();
  EXPECT_FALSE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  EXPECT_EQ(t.GetLastLayoutTime(), -1);  // not shown yet: nothing laid out
  t.OnFirstDisplay();
  EXPECT_TRUE(t.IsFlagSet(TBF_SHOWN));
  EXPECT_EQ(t.GetLastLayoutTime(), 50250);
  CRect r;
  t.GetWindowRect(&r);
  SIZE fits{};
  t.GetMaxSize(&fits);
  EXPECT_EQ(r.Width(), fits.cx);
  const int one_button = r.Width();
  t.AddCommand(&two, 0);
  AdvanceManualClock(100);
  Pump();
  t.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), one_button);  // coalesced: the timer has not ticked yet
  AdvanceManualClock(100);
  Pump();
  t.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), one_button + 28);
  EXPECT_EQ(t.GetLastLayoutTime(), 50450);
  UseSystemClock();
}

TEST_F(ToolbarTest, LargeIconsRebuildThePicturesOnlyWhenTheSizeChanges) {
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR, kBlue);
  CCustomToolbar& t = Make({&one, &two});
  t.AddCommand(&one, 0);
  t.AddCommand(&two, 0);
  t.OnFirstDisplay();
  const auto* small = command_pictures::Find({two.GetID(), kBlue, 24, 24, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD});
  ASSERT_NE(small, nullptr);
  t.SetLargeIcons(0);
  EXPECT_FALSE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  EXPECT_EQ(command_pictures::Find({two.GetID(), kBlue, 24, 24, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD}), small);
  t.SetLargeIcons(1);
  EXPECT_EQ(t.AreIconsLarge(), 1);
  EXPECT_TRUE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(t.GetNormalImages().m_hImageList, &cx, &cy);
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(t.GetNormalImages().GetImageCount(), 2);
  EXPECT_EQ(t.GetColdImages().GetImageCount(), 2);
  EXPECT_EQ(t.GetButtonSize(), DWORD(MAKELONG(36, 36)));
  // The buttons keep their own pictures in the new lists.
  TBBUTTON b{};
  t.GetButton(1, &b);
  EXPECT_EQ(b.iBitmap, 1);
  EXPECT_NE(command_pictures::Find({two.GetID(), kBlue, 32, 32, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD}),
            nullptr);
}

TEST_F(ToolbarTest, ButtonsAndTheirMenusClickedWithTheMouse) {
  // 0x2C0: the button is its menu; 0xC0: a separate arrow; 0x140 multiple choice.
  MenuCommand whole(1, 0x2C0), split(2, 0xC0), choice(3, ACCESS_TOOLBAR | ACCESS_MULTICHOICE), plain(4, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&whole, &split, &choice, &plain});
  for (CQorlCommand* c : {static_cast<CQorlCommand*>(&whole), static_cast<CQorlCommand*>(&split),
                          static_cast<CQorlCommand*>(&choice), static_cast<CQorlCommand*>(&plain)})
    t.AddCommand(c, 1);
  t.OnFirstDisplay();
  frame->UpdateWindow();
  EXPECT_EQ(t.GetCommandMenu(Wid(whole)), &whole);
  EXPECT_EQ(t.GetCommandMenu(Wid(plain)), nullptr);

  CRect r = Item(Wid(whole));
  Click(r.left + 3, r.top + 3);
  EXPECT_EQ(whole.menus.size(), 1u);
  EXPECT_TRUE(whole.log.empty());

  r = Item(Wid(split));
  Click(r.left + 3, r.top + 3);  // the main part runs the command
  EXPECT_TRUE(split.menus.empty());
  EXPECT_EQ(std::count(split.log.begin(), split.log.end(), "apply"), 1);
  Click(r.right - 3, r.top + 3);  // the arrow opens the menu below the button
  ASSERT_EQ(split.menus.size(), 1u);
  POINT below{r.left, r.bottom + 1};
  ::ClientToScreen(t.m_hWnd, &below);
  EXPECT_EQ(split.menus[0], CPoint(below));

  r = Item(Wid(choice));
  Click(r.left + 3, r.top + 3);
  EXPECT_EQ(choice.menus.size(), 1u);
  EXPECT_TRUE(choice.log.empty());  // its click sends no command

  r = Item(Wid(plain));
  Click(r.left + 3, r.top + 3);
  EXPECT_EQ(std::count(plain.log.begin(), plain.log.end(), "apply"), 1);
}

TEST_F(ToolbarTest, APopupOpenedWhileOneIsOpenAnswersZero) {
  MenuCommand menu(1, 0x2C0);
  CCustomToolbar& t = Make({&menu});
  t.AddCommand(&menu, 1);
  menu.reenter = &t;
  menu.windowsId = Wid(menu);
  EXPECT_EQ(t.OpenPopup(Wid(menu), 0), 1);
  EXPECT_EQ(menu.nested, 0);
  EXPECT_FALSE(t.IsPopupOpen());
  EXPECT_EQ(t.OpenPopup(0x7777, 0), 0);
}

TEST_F(ToolbarTest, TheTooltipShowsTheCommandHelpOnce) {
  MenuCommand one(1, ACCESS_TOOLBAR);
  one.SetName(L"Paint");
  CCustomToolbar& t = Make({&one});
  t.AddCommand(&one, 0);
  t.OnFirstDisplay();
  CRect r = Item(Wid(one));
  POINT p{r.left + 4, r.top + 4};
  ::ClientToScreen(t.m_hWnd, &p);
  MouseInput(p.x, p.y, 0);
  EXPECT_EQ(t.GetToolTip().GetTextId(), Wid(one));
  String help;
  one.GetHelp(HELP_HTML, help);
  EXPECT_EQ(Text(t.GetToolTip().GetBody()).empty(), Text(help).empty());
}

TEST_F(ToolbarTest, TheHotButtonShowsTheNormalLookAndTheOthersTheDesaturatedOne) {
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&one, &two});
  t.AddCommand(&one, 0);
  t.AddCommand(&two, 0);
  t.OnFirstDisplay();
  CRect r1 = Item(Wid(one));
  MouseInput(0, 0, 0);
  POINT p{r1.left + 4, r1.top + 4};
  ::ClientToScreen(t.m_hWnd, &p);
  MouseInput(p.x, p.y, 0);
  t.UpdateWindow();
  HDC dc = ::GetDC(t.m_hWnd);
  CRect r2 = Item(Wid(two));
  const COLORREF hot = ::GetPixel(dc, r1.CenterPoint().x, r1.CenterPoint().y);
  const COLORREF cold = ::GetPixel(dc, r2.CenterPoint().x, r2.CenterPoint().y);
  // The whole toolbar as drawn, against its golden picture.
  SIZE size{};
  t.GetMaxSize(&size);
  std::vector<uint32_t> picture;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      picture.push_back((uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
    }
  ::ReleaseDC(t.m_hWnd, dc);
  testsupport::ExpectGoldenPicture(picture, size.cx, size.cy,
                                   std::string(TESSARIN_SOURCE_DIR) + "/tests/bitmapqorl/fixtures/command-toolbar.png");
  EXPECT_GT(GetRValue(hot), 0xC0);  // the red picture
  EXPECT_LT(GetGValue(hot), 0x40);
  // Desaturated: the channels come closer.
  EXPECT_LT(int(GetRValue(cold)) - int(GetGValue(cold)), int(GetRValue(hot)) - int(GetGValue(hot)));
}

}  // namespace
