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
#include "toolbar_controls_support.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_timers.h"
#include "tests/support/golden_picture.h"

namespace {

using namespace command_test;

// Drives a real toolbar window inside a test frame and checks what a user, the layout timer and
// the painting code make of it. A test builds its commands, hands them to Make(), which registers
// and initialises them before the toolbar is created, and then adds buttons or controls. The
// frame's manager gives each command the id its button carries, so expectations are written with
// Wid() and not with the numbers passed to the constructors. Tests that depend on laid-out
// geometry call OnFirstDisplay() first, because layout is held back until then. Mouse input is
// given in screen coordinates, item rectangles in client coordinates.
constexpr UINT kRed = 7811;
constexpr UINT kBlue = 7812;
// Only the address of this byte is used: cast to HINSTANCE, it is the key under which the
// resources are registered, found by the commands and unregistered again.
char g_module;
// Red is 0xE0 and green and blue are 0x20; the hot-button test's limits (red above 0xC0, green
// below 0x40) leave room around these values.
const std::vector<uint32_t> kRedPixels(32 * 32, 0xFFE02020u);
// Blue is the strongest channel here and the weakest, together with green, in the red picture, so
// comparing red with blue is enough to tell the two pictures apart.
const std::vector<uint32_t> kBluePixels(32 * 32, 0xFF2040E0u);

// A command with a picture whose toolbar menu is logged.
class MenuCommand : public TestCommand {
 public:
  // The picture defaults to the red one, so a test names a picture only where two commands must
  // look different.
  MenuCommand(unsigned int id, unsigned int options, unsigned int picture = kRed)
      : TestCommand("SIMP", id, L"Tool") {
    // Options, id and picture are captured by value, but kind, position and sub are read through
    // this when the callback runs. That is why tests set those three after construction and before
    // Make().
    initAccess = [=, this](CCommandAccess& access) {
      access.SetOptions(options);
      access.SetBitmap(picture, 0);
      access.SetToolbarPosition(kind, position, sub);
    };
  }
  // Opens no real menu and returns at once, so a click in a test never blocks in a menu loop.
  int OnToolbarMenu(CPoint& point) override {
    menus.push_back(point);
    // This runs while the outer popup call is still on the stack. reenter stays set, so a toolbar
    // that let the second popup through would come back here again.
    if (reenter != nullptr) nested = reenter->OpenPopup(windowsId, 0);
    return 1;
  }
  unsigned int kind = 0;
  // For the PLACE_INDEX cases the index sits in the upper 16 bits: 0x10000 is index 1, 0x30000 is
  // index 3.
  int position = 0;
  // In the place cases, 1 puts a separator after the button, -1 puts one before it and 0 adds
  // none.
  int sub = 0;
  std::vector<CPoint> menus;
  CCustomToolbar* reenter = nullptr;
  unsigned int windowsId = 0;
  // Starts at -1 so that the refusal, 0, can be told from a nested call that was not made at all.
  int nested = -1;
};

// Owns the frame, the toolbar and the resources of one test. The toolbar object outlives the
// frame, which TearDown destroys first.
class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &m_resources);
    // The picture store is shared by the tests in this process; without emptying it, a lookup
    // could find a picture left by an earlier test under the same key.
    command_pictures::Empty(false);
  }
  void TearDown() override {
    // The frame and its windows go before the pictures and the resources, so nothing on screen is
    // left using them.
    frame.reset();
    command_pictures::Empty(false);
    UnregisterResources(reinterpret_cast<HINSTANCE>(&g_module));
  }
  // The commands registered and initialised, then a toolbar on the frame.
  CCustomToolbar& Make(std::initializer_list<CQorlCommand*> commands, int large = 0) {
    frame = std::make_unique<TestFrame>();
    // Registration has to come before InitCommands(), which works on the commands the manager
    // already holds.
    for (CQorlCommand* c : commands) frame->manager.AddCommand(c, reinterpret_cast<HINSTANCE>(&g_module));
    frame->manager.InitCommands(String(), String());
    // The title is given with its mnemonic mark, and a test below expects the window text without
    // it. EXPECT is used because the ASSERT macros need a function returning void.
    EXPECT_EQ(bar.InitToolbar(frame.get(), 0xE800, large, String(L"&Tools"), 0, true), 1);
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 220, 300, 40, SWP_NOZORDER);
    return bar;
  }
  // Reads the buttons back from the control itself. A separator is reported as 0 whatever its own
  // id is, which lets expected orders be written with plain zeros.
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
    // The point is relative to the toolbar's client area, while MouseInput takes screen
    // coordinates, hence the conversion.
    POINT p{x, y};
    ::ClientToScreen(bar.m_hWnd, &p);
    MouseInput(p.x, p.y, MOUSEEVENTF_LEFTDOWN);
    MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
  }
  // The id must be on the toolbar, as CommandToIndex() answers -1 for an unknown one. The
  // rectangle is in client coordinates.
  CRect Item(unsigned int id) {
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return r;
  }

  // Registered by address, so it has to live until TearDown unregisters it; the pixel pointers
  // lead into the global vectors above.
  ResourceSet m_resources{kEnglishUs, {}, {}, {}, {},
                          {{kRed, 32, 32, kRedPixels.data()}, {kBlue, 32, 32, kBluePixels.data()}}};
  std::unique_ptr<TestFrame> frame;
  CCustomToolbar bar;
};

TEST_F(ToolbarTest, CreatedWithItsStyleTitleAndPictureSizes) {
  // No commands are needed: the sizes come from the toolbar, not from its buttons.
  CCustomToolbar& t = Make({});
  EXPECT_EQ(t.GetCreationStyle(), TOOLBAR_STYLE_HORIZONTAL);
  EXPECT_TRUE(t.IsFlagSet(TBF_CREATED));
  EXPECT_EQ(t.GetWindowText(), L"Tools");
  EXPECT_EQ(t.GetIconsSize(), CSize(24, 24));
  // A button is its icon plus 4 in each direction: 24 gives 28 here, and 32 gives 36 in the
  // large-icon test. MAKELONG puts the width in the low word.
  EXPECT_EQ(t.GetButtonSize(), DWORD(MAKELONG(28, 28)));
  // No window is created for this one, which shows that the constructor alone settles the style.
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
  // In the first case index 3 lies past the end of a toolbar of two, so the new button goes last,
  // and sub 1 adds a separator behind it: 1, 2, 3, 0.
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
    // New commands for each case, because a command takes its place from these fields when it is
    // initialised.
    MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR), three(3, ACCESS_TOOLBAR);
    three.kind = c.kind;
    three.position = c.position;
    three.sub = c.sub;
    CCustomToolbar& t = Make({&one, &two, &three});
    // The first two have no place of their own and go to the end in the order added, so each case
    // starts from 1, 2.
    ASSERT_EQ(t.AddCommand(&one, 0), 1);
    ASSERT_EQ(t.AddCommand(&two, 0), 1);
    ASSERT_EQ(t.AddCommand(&three, 0), 1);
    std::vector<unsigned int> expected;
    // The order can only be turned into ids now, after Make() has registered the commands and the
    // manager has numbered them.
    for (int n : c.order) expected.push_back(n == 0 ? 0u : Wid(n == 1 ? one : n == 2 ? two : three));
    EXPECT_EQ(Ids(), expected);
    // The toolbar is a fixture member used by every case; its window must be gone before the next
    // Make() creates it again.
    t.DestroyWindow();
    frame.reset();
  }
}

TEST_F(ToolbarTest, OnlyToolbarCommandsUnlessAppended) {
  MenuCommand plain(1, 0), hidden(2, ACCESS_TOOLBAR | ACCESS_HIDDEN);
  CCustomToolbar& t = Make({&plain, &hidden});
  // Without the append argument a command lacking ACCESS_TOOLBAR is refused; the same command is
  // accepted below when 1 is passed.
  EXPECT_EQ(t.AddCommand(&plain, 0), 0);
  // Appending does not get past a null command.
  EXPECT_EQ(t.AddCommand(nullptr, 1), 0);
  // ACCESS_HIDDEN wins here over ACCESS_TOOLBAR.
  EXPECT_EQ(AddCommandToToolbar(frame->manager, &hidden, &t), 0);
  EXPECT_EQ(AddCommandToToolbar(frame->manager, &plain, nullptr), 0);
  EXPECT_EQ(t.AddCommand(&plain, 1), 1);
  EXPECT_EQ(Ids(), std::vector<unsigned int>{Wid(plain)});
  int count = 0;
  // The caller owns the returned array, and the array form of unique_ptr releases it.
  std::unique_ptr<unsigned int[]> ids(t.GetCommandsID(count));
  // Fatal on purpose: with another count, reading the first element would not be justified.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(ids[0], Wid(plain));
}

TEST_F(ToolbarTest, LayoutWaitsForTheFirstDisplayThenForTheTimer) {
  // With the clock set by hand the layout times are exact: 50000 + 250 gives 50250, and two more
  // steps of 100 give 50450.
  UseManualClock(50000);
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&one, &two});
  t.AddCommand(&one, 0);
  EXPECT_TRUE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  // Enough time for the timer to tick, and Pump() delivers it. The pending flag is cleared
  // although the toolbar has not been displayed.
  AdvanceManualClock(250);
  Pump();
  EXPECT_FALSE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  EXPECT_EQ(t.GetLastLayoutTime(), -1);  // not shown yet: nothing laid out
  // The first display lays out at once, without any advance of the clock.
  t.OnFirstDisplay();
  EXPECT_TRUE(t.IsFlagSet(TBF_SHOWN));
  EXPECT_EQ(t.GetLastLayoutTime(), 50250);
  CRect r;
  t.GetWindowRect(&r);
  SIZE fits{};
  t.GetMaxSize(&fits);
  EXPECT_EQ(r.Width(), fits.cx);
  // Kept as the base for the second button, whose effect must show only after the timer.
  const int one_button = r.Width();
  t.AddCommand(&two, 0);
  AdvanceManualClock(100);
  Pump();
  t.GetWindowRect(&r);
  EXPECT_EQ(r.Width(), one_button);  // coalesced: the timer has not ticked yet
  // Now 200 have passed since the second button was added, and the layout runs once for it.
  AdvanceManualClock(100);
  Pump();
  t.GetWindowRect(&r);
  // The added button is a plain one of 28, the width that goes with 24-pixel icons.
  EXPECT_EQ(r.Width(), one_button + 28);
  EXPECT_EQ(t.GetLastLayoutTime(), 50450);
  // The clock is shared, so the system one is put back for the tests that follow.
  UseSystemClock();
}

TEST_F(ToolbarTest, LargeIconsRebuildThePicturesOnlyWhenTheSizeChanges) {
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR, kBlue);
  CCustomToolbar& t = Make({&one, &two});
  t.AddCommand(&one, 0);
  t.AddCommand(&two, 0);
  t.OnFirstDisplay();
  // The key is made of command, picture, size, background colour and look. The pointer is kept so
  // that a rebuilt picture can be told from the same one found again.
  const auto* small = command_pictures::Find({two.GetID(), kBlue, 24, 24, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD});
  ASSERT_NE(small, nullptr);
  // The icons are small already, so this must change nothing: no layout is asked for and the
  // stored picture is the same object.
  t.SetLargeIcons(0);
  EXPECT_FALSE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  EXPECT_EQ(command_pictures::Find({two.GetID(), kBlue, 24, 24, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD}), small);
  t.SetLargeIcons(1);
  EXPECT_EQ(t.AreIconsLarge(), 1);
  EXPECT_TRUE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  int cx = 0, cy = 0;
  ImageList_GetIconSize(t.GetNormalImages().m_hImageList, &cx, &cy);
  EXPECT_EQ(cx, 32);
  // Two and not four: the new lists hold one picture per button and nothing from the small ones.
  EXPECT_EQ(t.GetNormalImages().GetImageCount(), 2);
  EXPECT_EQ(t.GetColdImages().GetImageCount(), 2);
  EXPECT_EQ(t.GetButtonSize(), DWORD(MAKELONG(36, 36)));
  // The buttons keep their own pictures in the new lists.
  TBBUTTON b{};
  t.GetButton(1, &b);
  // The second button must still point at the second picture, the blue one, after both lists were
  // replaced.
  EXPECT_EQ(b.iBitmap, 1);
  EXPECT_NE(command_pictures::Find({two.GetID(), kBlue, 32, 32, GetSysColor(COLOR_BTNFACE), PICT_TOOLBAR_COLD}),
            nullptr);
}

TEST_F(ToolbarTest, ButtonsAndTheirMenusClickedWithTheMouse) {
  // 0x2C0: the button is its menu; 0xC0: a separate arrow; 0x140 multiple choice.
  MenuCommand whole(1, 0x2C0), split(2, 0xC0), choice(3, ACCESS_TOOLBAR | ACCESS_MULTICHOICE), plain(4, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&whole, &split, &choice, &plain});
  // The casts give the braced list a single element type; without them its type could not be
  // deduced from the mixed elements.
  for (CQorlCommand* c : {static_cast<CQorlCommand*>(&whole), static_cast<CQorlCommand*>(&split),
                          static_cast<CQorlCommand*>(&choice), static_cast<CQorlCommand*>(&plain)})
    t.AddCommand(c, 1);
  t.OnFirstDisplay();
  // Paints what is pending before the first click.
  frame->UpdateWindow();
  EXPECT_EQ(t.GetCommandMenu(Wid(whole)), &whole);
  EXPECT_EQ(t.GetCommandMenu(Wid(plain)), nullptr);

  CRect r = Item(Wid(whole));
  // Three pixels in from the corner is on the button's main part, well away from an arrow at its
  // right side.
  Click(r.left + 3, r.top + 3);
  EXPECT_EQ(whole.menus.size(), 1u);
  EXPECT_TRUE(whole.log.empty());

  r = Item(Wid(split));
  Click(r.left + 3, r.top + 3);  // the main part runs the command
  EXPECT_TRUE(split.menus.empty());
  // Counts the one entry that means the command ran, whatever else the command has logged.
  EXPECT_EQ(std::count(split.log.begin(), split.log.end(), "apply"), 1);
  Click(r.right - 3, r.top + 3);  // the arrow opens the menu below the button
  ASSERT_EQ(split.menus.size(), 1u);
  // The menu point is one pixel below the button's lower left corner: a button with left 28 and
  // bottom 28 gives (28, 29), which is then turned into screen coordinates.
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
  // The id exists only after Make(), so it cannot be set together with the command's other fields.
  menu.windowsId = Wid(menu);
  EXPECT_EQ(t.OpenPopup(Wid(menu), 0), 1);
  EXPECT_EQ(menu.nested, 0);
  // The guard is released when the menu returns; otherwise no later popup could open.
  EXPECT_FALSE(t.IsPopupOpen());
  // An id without a button gives the same 0 as a refused popup.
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
  // No button flag: the pointer only moves, which is enough to bring up the tooltip.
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
  // The pointer is first sent to the screen's corner, so the next move really enters the button.
  MouseInput(0, 0, 0);
  POINT p{r1.left + 4, r1.top + 4};
  ::ClientToScreen(t.m_hWnd, &p);
  MouseInput(p.x, p.y, 0);
  // Both looks must be on screen before any pixel is read.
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
      // A COLORREF holds red in its lowest byte, the golden picture expects it in the third: red
      // 0x20, green 0x40, blue 0xE0 is read as 0xE04020 and stored as 0x2040E0.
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

// A multiple-choice button takes the picture its command names now, at the
// next idle update.
TEST_F(ToolbarTest, AMultipleChoiceButtonFollowsItsCommandsPicture) {
  MenuCommand choice(1, ACCESS_TOOLBAR | ACCESS_MULTICHOICE), plain(2, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&choice, &plain});
  t.AddCommand(&choice, 0);
  t.AddCommand(&plain, 0);
  t.OnFirstDisplay();
  // Paints before it reads, so the colour belongs to the button's present state and not to an
  // earlier drawing.
  const auto centre = [&](CQorlCommand& c) {
    t.UpdateWindow();
    HDC dc = ::GetDC(t.m_hWnd);
    const CRect r = Item(Wid(c));
    const COLORREF colour = ::GetPixel(dc, r.CenterPoint().x, r.CenterPoint().y);
    ::ReleaseDC(t.m_hWnd, dc);
    return colour;
  };
  // Confirms the red start; without it the later change to blue would prove nothing.
  ASSERT_GT(GetRValue(centre(choice)), GetBValue(centre(choice)));
  // Both commands get the blue picture, so the multiple-choice option is all that can make their
  // buttons differ.
  choice.GetAccess().SetBitmap(kBlue, 0);
  plain.GetAccess().SetBitmap(kBlue, 0);
  t.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_GT(GetBValue(centre(choice)), GetRValue(centre(choice))) << "the blue picture now";
  EXPECT_GT(GetRValue(centre(plain)), GetBValue(centre(plain))) << "other buttons keep theirs";
  // Disabled, it has the faded look: its picture nearly the face colour.
  const COLORREF enabled = centre(choice);
  t.EnableButton(int(Wid(choice)), FALSE);
  // Forces a repaint, so that the next reading shows the disabled look.
  t.Invalidate();
  const COLORREF faded = centre(choice);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Sums the differences of the three channels. With a face of (240, 240, 240), the colour (32,
  // 64, 224) is 208 + 176 + 16 = 400 away, and the faded one would have to be nearer than 200.
  const auto distance = [&](COLORREF c) {
    return std::abs(int(GetRValue(c)) - int(GetRValue(face))) + std::abs(int(GetGValue(c)) - int(GetGValue(face))) +
           std::abs(int(GetBValue(c)) - int(GetBValue(face)));
  };
  EXPECT_LT(distance(faded), distance(enabled) / 2) << std::hex << faded << " " << enabled;
}

// Controls on the toolbar: their places, separators, windows and records.
TEST_F(ToolbarTest, ControlsTakeTheirPlacesAndTheirWindowsFollowTheButtons) {
  // The fourth command is no toolbar command; it serves only as the command behind a control.
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR), three(3, ACCESS_TOOLBAR), four(4, 0);
  three.kind = PLACE_INDEX;  // the first button
  CCustomToolbar& t = Make({&one, &two, &three, &four});
  const unsigned int control = Wid(four);
  t.AddCommand(&one, 0);
  t.AddCommand(&two, 0);
  // Given the second command's id and 0x3, the box lands before that button with a separator on
  // either side, as the order checked below shows.
  CMFCToolBarButton* combo = t.InsertControl(RUNTIME_CLASS(CComboBox), Wid(two), 0x3, 901, 120, &three);
  CMFCToolBarButton* edit = t.InsertControl(RUNTIME_CLASS(CEdit), 0, 0, 902, 80, nullptr);
  // No button has the id 0x7777, so the control goes to the end.
  CMFCToolBarButton* plain = t.InsertControl(RUNTIME_CLASS(CWnd), 0x7777, 0, 903, 30, nullptr);
  // A button class may be given in place of a window class and is then created as it is.
  CMFCToolBarButton* byClass = t.InsertControl(RUNTIME_CLASS(CMFCToolBarEditBoxButton), 0, 0, 904, 50, nullptr);
  ASSERT_NE(dynamic_cast<CMFCToolBarComboBoxButton*>(combo), nullptr);
  ASSERT_NE(dynamic_cast<CMFCToolBarEditBoxButton*>(edit), nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetHwnd(), nullptr) << "a plain button holds no window";
  ASSERT_NE(dynamic_cast<CMFCToolBarEditBoxButton*>(byClass), nullptr);
  EXPECT_EQ(byClass->m_nID, 904u);
  EXPECT_TRUE(CMFCToolBarComboBoxButton::IsCenterVert());
  EXPECT_EQ(Ids(), (std::vector<unsigned int>{Wid(one), 0, 901, 0, Wid(two), 902, 903, 904}));
  EXPECT_TRUE(t.IsFlagSet(TBF_LAYOUT_PENDING));
  // The first form records no command; the second does, with its flags.
  EXPECT_EQ(t.GetRecordIndex(901), -1);
  // Made without an id of its own; the insertion gives it the command's id, under which it is
  // looked up from here on.
  auto* given = new CMFCToolBarComboBoxButton(0, -1, CBS_DROPDOWNLIST, 90);
  EXPECT_EQ(t.InsertControl(given, 902, 0x4, control, &four), 1);
  const int record = t.GetRecordIndex(control);
  ASSERT_GE(record, 0);
  EXPECT_EQ(t.GetRecord(record).type, ToolbarButtonInfo::BUTTON_CONTROL);
  EXPECT_EQ(t.GetRecord(record).flags, 0x4u);
  EXPECT_EQ(t.GetRecord(record).command, &four);
  EXPECT_EQ(Item(control).Width(), 90) << "the place is as wide as the window made";
  int count = 0;
  std::unique_ptr<unsigned int[]> ids(t.GetCommandsID(count));
  // The seven are the two commands, the four controls of the first form and the recorded one.
  EXPECT_EQ(count, 7) << "controls are buttons, separators are not";

  // Each window sits on its place, the combo box in the middle of its height.
  const auto onPlace = [&](CMFCToolBarButton* button, int width) {
    CRect w;
    button->GetHwnd()->GetWindowRect(&w);
    t.ScreenToClient(&w);
    const CRect place = Item(button->m_nID);
    EXPECT_EQ(w.left, place.left);
    EXPECT_EQ(w.Width(), width);
    EXPECT_EQ(place.Width(), width);
    EXPECT_GE(w.top, place.top);
    EXPECT_LE(w.bottom, place.bottom);
    EXPECT_EQ(::GetParent(button->GetHwnd()->m_hWnd), t.m_hWnd);
  };
  onPlace(combo, 120);
  onPlace(edit, 80);
  // A button put before them moves them along.
  const CRect before = Item(902);
  // Index 0 puts this button first, so everything behind it moves by one button width, 28.
  ASSERT_EQ(t.AddCommand(&three, 0), 1);
  t.OnFirstDisplay();
  EXPECT_EQ(Item(902).left, before.left + 28);
  onPlace(edit, 80);
  onPlace(combo, 120);
  // A control follows its place's state: the command's, for a recorded one.
  t.EnableButton(901, FALSE);
  EXPECT_FALSE(combo->GetHwnd()->IsWindowEnabled());
  t.EnableButton(901, TRUE);
  EXPECT_TRUE(combo->GetHwnd()->IsWindowEnabled());
  CMFCToolBarButton* recorded = t.GetControlButton(control);
  four.Enable(0);
  // TRUE asks to disable what has no handler; the edit box has none and must stay enabled all the
  // same, while the recorded control follows its command.
  t.OnUpdateCmdUI(frame.get(), TRUE);
  EXPECT_FALSE(recorded->GetHwnd()->IsWindowEnabled()) << "its command is disabled";
  EXPECT_TRUE(edit->GetHwnd()->IsWindowEnabled()) << "nobody answers for it";
  four.Enable(1);
  t.OnUpdateCmdUI(frame.get(), TRUE);
  EXPECT_TRUE(recorded->GetHwnd()->IsWindowEnabled());
    // A switch of icon sizes leaves the controls as they are.
  t.SetLargeIcons(1);
  // Four controls of the first form and the recorded one; the plain button counts although it
  // holds no window.
  EXPECT_EQ(t.GetControlButtonCount(), 5);
  onPlace(edit, 80);
}

// What the user does in a control reaches the toolbar's owner as the
// control's command; the place under the control is no button of its own.
TEST_F(ToolbarTest, TypingAndPickingInControlsReachesTheOwner) {
  CCustomToolbar& t = Make({});
  const FindControls controls = AddFindControls(t);
  CMFCToolBarEditBoxButton* edit = controls.edit;
  CMFCToolBarComboBoxButton* combo = controls.list;
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(combo, nullptr);
  t.OnFirstDisplay();
  CommandLog owner;
  // The log has to take over the toolbar before any input, or the first notifications would go
  // unheard.
  ASSERT_TRUE(owner.Own(t));
  const auto got = [&](UINT id, UINT code) { return owner.Heard(id, code); };

  CRect w;
  edit->GetEditBox()->GetWindowRect(&w);
  // The window rectangle is in screen coordinates already. The click gives the edit box the focus,
  // so the key that follows goes there.
  MouseInput(w.left + 5, w.top + 4, MOUSEEVENTF_LEFTDOWN);
  MouseInput(w.left + 5, w.top + 4, MOUSEEVENTF_LEFTUP);
  KeyInput('Q');
  EXPECT_EQ(edit->GetEditBox()->GetWindowText(), L"q");
  EXPECT_TRUE(got(902, EN_CHANGE));

  combo->GetComboBox()->SetFocus();
  // From no selection, one step down picks the first entry, index 0.
  KeyInput(VK_DOWN);
  Pump();
  EXPECT_EQ(combo->GetComboBox()->GetCurSel(), 0);
  EXPECT_TRUE(got(901, CBN_SELCHANGE));

  // A click on the edit's place outside its window sends no command.
  owner.commands.clear();
  const CRect place = Item(902);
  Click(place.left + 3, place.top + 1);
  EXPECT_FALSE(got(902, BN_CLICKED));
}

// The last toolbar of a row with TBF_FILL_ROW takes what is left of the
// row, and its expandable control the room the toolbar has, as the frame
// is resized.
TEST_F(ToolbarTest, TheLastToolbarOfARowStretchesAndItsExpandableControlFollows) {
  // The control follows its toolbar by timer, so the test moves the time itself.
  UseManualClock(80000);
  MenuCommand one(1, ACCESS_TOOLBAR), two(2, ACCESS_TOOLBAR), three(3, ACCESS_TOOLBAR);
  CCustomToolbar& t = Make({&one, &two, &three});
  CCustomToolbar first;
  ASSERT_EQ(first.InitToolbar(frame.get(), 0xE801, 0, String(L"First"), 0, true), 1);
  first.AddCommand(&one, 0);
  t.SetFlags(TBF_FILL_ROW, true);
  t.AddCommand(&two, 0);
  auto* field = new CMFCToolBarEditBoxButton(0, -1, ES_AUTOHSCROLL, 60);
  ASSERT_EQ(t.InsertControl(field, 0, 0x4, 906, &three), 1);
  first.OnFirstDisplay();
  t.OnFirstDisplay();
  frame->EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&first, CBRS_ALIGN_TOP, 0, 0);
  // The same row as the first toolbar but starting at 100, which makes this one the last.
  frame->DockControlBar(&t, CBRS_ALIGN_TOP, 0, 100);
  EXPECT_TRUE(t.IsLastToolbarOnRow());
  EXPECT_FALSE(first.IsLastToolbarOnRow());

  const auto inFrame = [&](CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    return r;
  };
  // Narrower and then wider, so the toolbar must both give up room and take it back.
  for (int width : {640, 420, 700}) {
    SCOPED_TRACE(width);
    frame->SetWindowPos(nullptr, 0, 0, width, 300, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    CRect client;
    frame->GetClientRect(&client);
    const CRect bar = inFrame(t);
    // The left edge stays put; the stretching happens at the right end only.
    EXPECT_EQ(bar.left, 100);
    EXPECT_EQ(bar.right, client.right) << "the last toolbar reaches the end of its row";
    EXPECT_EQ(inFrame(first).Width(), first.CalcFixedLayout(FALSE, TRUE).cx) << "the first keeps its length";
    // The control follows once the row has settled.
    AdvanceManualClock(300);
    Pump();
    CRect edit;
    field->GetEditBox()->GetWindowRect(&edit);
    t.ScreenToClient(&edit);
    CRect tclient;
    t.GetClientRect(&tclient);
    // Five pixels stay free between the field and the toolbar's end.
    EXPECT_EQ(edit.right, tclient.right - 5);
    EXPECT_EQ(edit.left, Item(906).left);
  }
  // Dragged by its gripper it has its own length; let go in its row it
  // stretches again.
  t.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // The message returns with the drag still going on, so the state during it can be checked.
  EXPECT_TRUE(t.IsFlagSet(TBF_DRAGGING));
  SIZE own{};
  t.GetMaxSize(&own);
  EXPECT_EQ(t.CalcFixedLayout(FALSE, TRUE).cx, own.cx);
  EXPECT_EQ(inFrame(t).Width(), own.cx) << "laid out at once";
  t.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_FALSE(t.IsFlagSet(TBF_DRAGGING));
  EXPECT_TRUE(t.IsLastToolbarOnRow());
  CRect client;
  frame->GetClientRect(&client);
  EXPECT_EQ(inFrame(t).right, client.right);
    // Without the flag the last toolbar keeps its own length.
  t.SetFlags(TBF_FILL_ROW, false);
  // Clearing the flag is followed by an explicit layout of the frame, which gives the toolbar its
  // new length.
  frame->RecalcLayout();
  EXPECT_LT(inFrame(t).Width(), 32767);
  EXPECT_EQ(inFrame(t).Width(), t.CalcFixedLayout(FALSE, TRUE).cx);
  // This toolbar is a local object, so its window is closed here while the frame still exists.
  first.DestroyWindow();
  UseSystemClock();
}

}  // namespace
