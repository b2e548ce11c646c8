// Toolbar group commands and the fading full-screen toolbar: the group's
// access and refused apply, its menu of the sub-commands the manager knows
// picked with the keyboard, the fade targets around the floating frame and
// the fade driven by the timer and the mouse on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "bitmapqorl/commands/command_pictures.h"
#include "bitmapqorl/commands/toolbar_group.h"
#include "command_test_support.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_timers.h"

namespace {

using namespace command_test;

constexpr UINT kPicture = 7821;
// Only the address is used, as a module handle that no real module can share.
char g_module;
// A picture of 32 x 32 pixels in one colour, the size that the resource entry for kPicture states.
const std::vector<uint32_t> kPixels(32 * 32, 0xFF20E020u);

class SaveGroup : public CToolbarGroupCommand {
 public:
  void GetCommandInfo(CCommandAccess& access, CommandInfo& info) const override {
    access.SetBitmap(kPicture, 0);
    access.SetToolbarPosition(PLACE_SECTION, 0x10000, 0);
    info.id = CCommandID(FCC("BITM"), FCC("BITM"), FCC("DLG "), FCC("FILE"), FCC("SAGR"), 1);
    info.name = L"Save image...";
    info.help = L"Commands to save your image";
  }
  int OnToolbarMenu(CPoint& point) override {
    const unsigned int ids[] = {11, 12, 13};  // 13 is not known
    ++opened;
    // Keeps the result for the test. It is a window id given by the manager, not one of the
    // command ids passed in.
    picked = TrackSubCommands(point, ids, 3);
    return 1;
  }
  unsigned int picked = 0;
  int opened = 0;
};

class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The set is registered by address, so it has to stay alive until TearDown unregisters it; as
    // a member of the fixture it does.
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &m_resources);
    command_pictures::Empty(false);
  }
  void TearDown() override {
    // The toolbar was initialised with the frame as its parent, so it goes first.
    bar.reset();
    frame.reset();
    command_pictures::Empty(false);
    UnregisterResources(reinterpret_cast<HINSTANCE>(&g_module));
    // Undoes the manual clock of the fade test, also when that test stops at a failed assertion.
    UseSystemClock();
  }
  void Start(std::initializer_list<CQorlCommand*> commands) {
    frame = std::make_unique<TestFrame>();
    // The commands are added under the test's module handle, the one the picture is registered
    // for. All are added before InitCommands runs.
    for (CQorlCommand* c : commands) frame->manager.AddCommand(c, reinterpret_cast<HINSTANCE>(&g_module));
    frame->manager.InitCommands(String(), String());
  }
  ResourceSet m_resources{kEnglishUs, {}, {}, {}, {}, {{kPicture, 32, 32, kPixels.data()}}};
  std::unique_ptr<TestFrame> frame;
  std::unique_ptr<CCustomToolbar> bar;
};

TEST_F(GroupTest, AGroupIsAPassiveMenuButtonWhoseApplyIsRefused) {
  SaveGroup group;
  Start({&group});
  EXPECT_EQ(group.GetAccess().GetOptions(), 0x2D0u);
  EXPECT_FALSE(group.GetAccess().HasKeyShortcut());
  EXPECT_EQ(group.GetCommandID().GetClass(), COMMAND_SIMPLE);
  EXPECT_EQ(group.GetID(), FCC("SAGR"));
  EXPECT_TRUE(group.GetState(CS_PASSIVE));
  EXPECT_EQ(Text(group.GetName()), L"Save image...");
  String description;
  group.GetHelp(HELP_DESCRIPTION, description);
  EXPECT_EQ(Text(description), L"Commands to save your image");
  EXPECT_EQ(group.OnApplyCommand(), CMD_APPLY_REFUSED);
  // Disabling a group does not last: the manager's next state update enables it again.
  group.Enable(0);
  frame->manager.UpdateState(&group);
  EXPECT_TRUE(group.IsEnabled());
}

TEST_F(GroupTest, ItsButtonOpensAMenuOfTheKnownSubCommands) {
  SaveGroup group;
  TestCommand save("SIMP", 11, L"Save"), saveAs("SIMP", 12, L"Save As");
  Start({&group, &save, &saveAs});
  bar = std::make_unique<CCustomToolbar>();
  ASSERT_TRUE(bar->InitToolbar(frame.get(), 0xE800, 0, String(), 0, true));
  ::SetWindowPos(bar->m_hWnd, nullptr, 0, 220, 100, 40, SWP_NOZORDER);  // below the view
  ASSERT_EQ(AddCommandToToolbar(frame->manager, &group, bar.get()), 1);
  bar->OnFirstDisplay();
  // Buttons are found by the window id that the manager assigns, which differs from the command's
  // own id.
  const unsigned int id = frame->manager.GetWindowsId(&group);
  CRect r;
  bar->GetItemRect(bar->CommandToIndex(id), &r);
  POINT p{r.left + 3, r.top + 3};
  ::ClientToScreen(bar->m_hWnd, &p);
  // Down twice and Return pick the second of the two items.
  INPUT keys[6]{};
  const WORD vks[] = {VK_DOWN, VK_DOWN, VK_RETURN};
  for (int i = 0; i < 3; ++i) {
    // Each key takes two entries, press then release: for i = 1 these are keys[2] and keys[3].
    keys[2 * i].type = keys[2 * i + 1].type = INPUT_KEYBOARD;
    keys[2 * i].ki.wVk = keys[2 * i + 1].ki.wVk = vks[i];
    keys[2 * i + 1].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  // The press and the keys are queued before the press is delivered: the
  // menu's loop then reads the keys.
  MouseInput(p.x, p.y, 0);
  INPUT press{};
  press.type = INPUT_MOUSE;
  press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &press, sizeof(INPUT));
  SendInput(6, keys, sizeof(INPUT));
  Pump();
  MouseInput(p.x, p.y, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(group.opened, 1);
  EXPECT_EQ(group.picked, frame->manager.GetWindowsId(&saveAs));
  // The choice in the menu also runs the command, exactly once, and the first item is left alone.
  EXPECT_EQ(std::count(saveAs.log.begin(), saveAs.log.end(), "apply"), 1);
  EXPECT_TRUE(save.log.empty());
}

// The rows fit 1 - d / 100, never below 0, where d is the larger of the horizontal and vertical
// distances to the frame. For (50,170) these are 50 and 20, so d is 50 and the target 0.5; for
// (150,175) d is 25 and the target 0.75.
TEST(TransparentToolbar, TheFadeTargetFollowsTheDistanceToTheFrame) {
  const CRect frame(100, 100, 200, 150);
  struct Case {
    CPoint cursor;
    float target;
  } cases[] = {
      {{150, 120}, 1.0f},  // inside
      {{100, 100}, 1.0f},  // the top-left corner is inside
      {{50, 170}, 0.5f},   // 50 left, 20 below: the larger distance counts
      {{150, 175}, 0.75f},
      {{0, 120}, 0.0f},    // 100 pixels away
      {{-80, 400}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor.x << "," << c.cursor.y);
    EXPECT_FLOAT_EQ(CTransparentToolbar::TargetOpacity(frame, c.cursor), c.target);
  }
}

TEST_F(GroupTest, TheFullScreenToolbarFadesInStaysOpaqueThenFollowsTheMouse) {
  // Time moves only when the test advances it, so the fade steps do not depend on the machine's
  // speed.
  UseManualClock(100000);
  TestCommand full("SIMP", FCC("FULL"), L"Full screen");
  full.initAccess = [](CCommandAccess& access) {
    access.SetOptions(ACCESS_TOOLBAR);
    access.SetBitmap(kPicture, 0);
  };
  Start({&full});
  EXPECT_EQ(frame->InitFullscreenToolbar(CPoint(300, 300)), nullptr);  // no full-screen command yet
  frame->SetFullScreenCommand(FCC("FULL"));
  // The test owns the toolbar from here on.
  std::unique_ptr<CTransparentToolbar> toolbar(frame->InitFullscreenToolbar(CPoint(300, 300)));
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(toolbar->IsFloating());
  CNoCaptionPaneFrameWnd* floating = toolbar->GetFloatFrame();
  EXPECT_EQ(floating->GetCaptionHeight(), 0);
  EXPECT_NE(floating->GetExStyle() & WS_EX_LAYERED, 0u);
  EXPECT_EQ(toolbar->GetButtonCount(), 1);
  EXPECT_EQ(toolbar->GetOpacity(), 0.0f);
  CRect r;
  floating->GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(300, 300));

  toolbar->Show(CPoint(10, 10));  // floats already: nothing moves
  floating->GetWindowRect(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(300, 300));

  // The cursor is 50 pixels left of the frame and 20 below it, so the target is 0.5 as soon as the
  // toolbar follows the mouse. Until then it has to ignore the cursor.
  MouseInput(r.left - 50, r.bottom + 20, 0);
  AdvanceManualClock(200);
  Pump();
  EXPECT_EQ(toolbar->GetOpacity(), 1.0f);  // faded in, opaque for 2.5 s
  EXPECT_EQ(floating->GetLayeredAlpha(), 255);
  // 200 + 2400 = 2600 ms have now passed, more than the 2500 ms for which the toolbar stays
  // opaque.
  AdvanceManualClock(2400);
  Pump();
  EXPECT_EQ(toolbar->GetShowTime(), TRANSPARENT_NO_SHOW_TIME);
  EXPECT_FLOAT_EQ(toolbar->GetOpacity(), 0.5f);
  // 0.5 x 255 is 127.5, cut down to 127.
  EXPECT_EQ(floating->GetLayeredAlpha(), 127);
  EXPECT_EQ(toolbar->GetStateFlags() & TRANSPARENT_FADING, 0u);

  // Inside the frame the target is 1 again, so the toolbar fades back in.
  MouseInput(r.left + 2, r.top + 2, 0);
  AdvanceManualClock(200);
  Pump();
  EXPECT_EQ(toolbar->GetOpacity(), 1.0f);
  EXPECT_FALSE(toolbar->CanBeClosed());
  ::SendMessageW(floating->m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(floating->IsWindowVisible());
}

}  // namespace
