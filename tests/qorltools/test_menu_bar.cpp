// The frame's menu bar and its menu loop, pop-up menus with their image
// sizes and buttons, the context-menu manager, and the frame's menus:
// temporary changes undone at the end of the menu loop and the recent-file
// list, driven through the window layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/display_x11.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/menu_bar.h"
#include "qorltools/services/app_profile.h"
#include "tests/platform/win32/registry_test_support.h"
#include "tests/platform/win32/window_test_support.h"

// A frame with "&File" (Open 100, Exit 101) and "&Edit" (Copy 200) that
// counts its menu loops and commands.
class CMenuTestFrame : public CCustomFrameWnd {
  DECLARE_DYNCREATE(CMenuTestFrame)
 public:
  // The two pop-ups are attached with MF_POPUP, so the main menu owns them and they are destroyed
  // with it. Their order matters: the tests reach "&File" as item 0 and "&Edit" as item 1.
  CCustomMenu* CreateMainMenu() override {
    auto* menu = new CCustomMenu;
    menu->CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, 100, L"&Open");
    ::AppendMenuW(file, MF_STRING, 101, L"E&xit");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenuW(edit, MF_STRING, 200, L"&Copy");
    ::AppendMenuW(menu->m_hMenu, MF_POPUP | MF_STRING, UINT_PTR(file), L"&File");
    ::AppendMenuW(menu->m_hMenu, MF_POPUP | MF_STRING, UINT_PTR(edit), L"&Edit");
    return menu;
  }
  // Answers from a plain flag, so a test can claim that a menu is open without opening one.
  bool IsMenuOpen() const override { return menuOpen; }
  // Claims ids 100 to 299, which covers the commands chosen in the tests (100, 101, 150). Ids such
  // as 0x7001 lie outside and count as unhandled unless the base class takes them.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code == CN_COMMAND && id >= 100 && id < 300) {
      if (info != nullptr) return TRUE;  // asked whether it is handled: it is
      // Only a real command is recorded, not a query with info set. It then goes on to the base
      // class, whose result is returned.
      commands.push_back(id);
    }
    return CCustomFrameWnd::OnCmdMsg(id, code, extra, info);
  }
  // Counts before forwarding, so a message that is sent shows in the counters at once, while a
  // posted one shows only after the queue has been pumped.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERMENULOOP) ++enters;
    if (message == WM_EXITMENULOOP) ++exits;
    if (message == WM_INITMENUPOPUP) initialised.push_back(HMENU(wParam));
    return CCustomFrameWnd::WindowProc(message, wParam, lParam);
  }
  bool menuOpen = false;
  int enters = 0, exits = 0;
  std::vector<UINT> commands;
  std::vector<HMENU> initialised;  // the menus of WM_INITMENUPOPUP, in order
};
IMPLEMENT_DYNCREATE(CMenuTestFrame, CCustomFrameWnd)

namespace {

// A custom menu that tells when it is deleted.
class CWatchedMenu : public CCustomMenu {
 public:
  // The flag belongs to the caller and must outlive the menu, since the destructor writes through
  // the pointer.
  explicit CWatchedMenu(bool* deleted) : m_deleted(deleted) {}
  ~CWatchedMenu() override { *m_deleted = true; }
  bool* m_deleted;
};

// Turns each entry into one comparable string: "id:text" for a command, "[text]" for a sub-menu.
// The untouched File menu gives "100:&Open" and "101:E&xit"; ampersands are kept. The buffer holds
// 127 characters and the terminator.
std::vector<std::wstring> Texts(HMENU menu) {
  std::vector<std::wstring> out;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
    out.push_back(::GetSubMenu(menu, i) != nullptr ? L"[" + std::wstring(text) + L"]"
                                                   : std::to_wstring(::GetMenuItemID(menu, i)) + L":" + text);
  }
  return out;
}

// Gives each test a shown frame with its own application profile, and afterwards resets the
// process-wide settings a test may have changed.
class MenuBarTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the profile is in use only while the
    // base fixture's set-up is in force.
    RegistryFolderTest::SetUp();
    m_profile.SetRegistryKey(L"Kelvane", L"Menu bar test");
    SetApplicationProfile(&m_profile);
    frame = new CMenuTestFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"main", WS_OVERLAPPEDWINDOW, CRect(10, 10, 400, 300)));
    frame->SetFlag(CFRAME_NO_STATE, true);
    frame->ShowWindow(SW_SHOW);
    frame->SetForegroundWindow();
    // Delivers what showing the frame has posted, so that it does not mix with the messages a test
    // causes.
    wintest::Pump();
  }
  void TearDown() override {
    // These resets run even when a test stops at a failed ASSERT, so neither a manual clock nor
    // the drawing mode or image lists leak into the next test.
    UseSystemClock();
    CCustomMenu::UseStandardMenuDraw(false);
    CCustomMenu::SetCustomToolbarImage(nullptr, nullptr);
    // The windows go before the profile is withdrawn, so code that runs during their destruction
    // still finds it set.
    wintest::DestroyAll();
    wintest::Pump();
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  CCustomMenuBar& Bar() { return frame->GetMenuBar(); }
  // Asking restarts a running timer with a full 50 ms, which moves its next tick. Tests that
  // depend on the tick call this only after it.
  bool LoopTimerRunning() {
    // Killing a timer that runs answers TRUE; it is set again when it ran.
    if (!::KillTimer(Bar().m_hWnd, MENUBAR_LOOP_TIMER)) return false;
    ::SetTimer(Bar().m_hWnd, MENUBAR_LOOP_TIMER, 50, nullptr);
    return true;
  }
  // Packs the centre of a title into an lParam, x in the low word and y in the high word, as mouse
  // messages carry it in client coordinates.
  LPARAM ItemPoint(int item) {
    const CRect r = Bar().GetItemRect(item);
    return MAKELPARAM(WORD(r.CenterPoint().x), WORD(r.CenterPoint().y));
  }
  CApplicationProfile m_profile;
  CMenuTestFrame* frame = nullptr;
};

TEST_F(MenuBarTest, TheBarShowsTheMainMenuAtTheTopOfTheFrame) {
  ASSERT_NE(Bar().m_hWnd, nullptr);
  EXPECT_EQ(Bar().GetDlgCtrlID(), int(MENUBAR_ID));
  EXPECT_EQ(Bar().GetMenu(), frame->GetMainMenu()->m_hMenu);
  EXPECT_EQ(frame->GetMenu()->m_hMenu, frame->GetMainMenu()->m_hMenu);
  EXPECT_EQ(::GetMenu(frame->m_hWnd), nullptr);  // not the window's own menu bar
  CRect bar, client;
  Bar().GetWindowRect(&bar);
  // The bar's rectangle comes in screen coordinates and must be converted before it can be
  // compared with the frame's client area.
  frame->ScreenToClient(&bar);
  frame->GetClientRect(&client);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.Width(), client.Width());
  EXPECT_EQ(Bar().HitTest(Bar().GetItemRect(1).CenterPoint()), 1);
  // Two pixels from the right edge lies past the last title, and a point on no title answers -1.
  EXPECT_EQ(Bar().HitTest(CPoint(client.right - 2, 5)), -1);
  EXPECT_EQ(Bar().CalcMinimumSize(true), CSize(40, 16));
  EXPECT_EQ(Bar().CalcMinimumSize(false), CSize(16, 40));
  EXPECT_FALSE(Bar().CanBeClosed());
  EXPECT_TRUE(Bar().SaveState(L"x") && Bar().LoadState(L"x"));
}

TEST_F(MenuBarTest, FocusInAndOutIsOneMenuLoopAndLeavesNoTimer) {
  Bar().SetFocus();
  EXPECT_EQ(frame->enters, 1);  // sent
  EXPECT_TRUE(LoopTimerRunning());
  frame->SetFocus();
  EXPECT_EQ(frame->exits, 0);  // posted
  wintest::Pump();
  // Checked again after the pump, to show that nothing in the queue started a second loop.
  EXPECT_EQ(frame->enters, 1);
  EXPECT_EQ(frame->exits, 1);
  EXPECT_FALSE(LoopTimerRunning());
}

TEST_F(MenuBarTest, TheLoopTimerEndsTheLoopOnceNoPopupIsActive) {
  // The manual clock is set before the focus moves, so the timer counts from 1000. At 1020 the
  // loop must still be running; at 1060 a 50 ms timer is due and ends it.
  UseManualClock(1000);
  Bar().SetFocus();
  AdvanceManualClock(20);
  wintest::Pump();
  EXPECT_EQ(frame->exits, 0);
  AdvanceManualClock(40);
  wintest::Pump();
  EXPECT_EQ(frame->exits, 1);
  EXPECT_FALSE(LoopTimerRunning());
}

TEST_F(MenuBarTest, AClickWhileTheFrameHasAMenuOpenDoesNothing) {
  frame->menuOpen = true;
  wintest::Tap(VK_RETURN);  // would choose, were a pop-up opened
  Bar().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(0));
  Bar().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, ItemPoint(0));
  wintest::Pump();
  EXPECT_EQ(frame->enters, 0);
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_FALSE(LoopTimerRunning());
}

TEST_F(MenuBarTest, AClickOpensTheItemsPopupAndItsChoiceReachesTheFrame) {
  // The key is queued before the click, so it is waiting as soon as the pop-up reads input. X is
  // the mnemonic of "E&xit", command 101.
  wintest::Tap('X');  // E&xit
  Bar().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ItemPoint(0));
  wintest::Pump();
  EXPECT_EQ(frame->enters, 1);
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0], 101u);
  EXPECT_EQ(GetActivePopupMenu(), nullptr);
}

// A custom menu tracked for a frame is one menu loop of the frame, shown
// by the framework's pop-up: each level is filled by the frame as it opens,
// unless the caller asked for no notification.
TEST_F(MenuBarTest, ATrackedCustomMenuIsOneLoopOfItsFrameAndEachLevelIsToldAsItOpens) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenuW(sub, MF_STRING, 201, L"&Inner");
  menu.AppendMenu(MF_STRING, 150, L"&Outer");
  menu.AppendMenu(MF_POPUP | MF_STRING, UINT_PTR(sub), L"&More");
  // One set of tracking flags and the menus whose opening the frame must be told about, outer
  // level first.
  struct Case {
    unsigned flags;
    std::vector<HMENU> told;
  } cases[] = {
      {TPM_RETURNCMD, {menu.m_hMenu, sub}},
      {TPM_RETURNCMD | TPM_NONOTIFY, {}},
  };
  for (const Case& c : cases) {
    // The same frame serves both cases, so its counters and list start afresh for each.
    frame->enters = frame->exits = 0;
    frame->initialised.clear();
    // Both keys are queued before tracking starts: M opens "&More", then Return takes the first
    // entry of that level, "&Inner", 201.
    for (UINT k : {UINT('M'), UINT(VK_RETURN)}) wintest::Tap(k);
    EXPECT_EQ(menu.TrackPopupMenu(CPoint(20, 20), frame, c.flags, 0), 201u) << c.flags;
    EXPECT_EQ(frame->enters, 1) << c.flags;
    EXPECT_EQ(frame->exits, 1) << c.flags;
    EXPECT_EQ(frame->initialised, c.told) << c.flags;
    EXPECT_EQ(GetActivePopupMenu(), nullptr);
  }
  // Without TPM_RETURNCMD the frame runs the command.
  frame->commands.clear();
  wintest::Tap('O');
  // The result is now 1 for success instead of the command id; the id, 150 for "&Outer", arrives
  // in the frame's commands.
  EXPECT_EQ(menu.TrackPopupMenu(CPoint(20, 20), frame, 0, 0), 1u);
  EXPECT_EQ(frame->commands, std::vector<UINT>{150});
}

TEST_F(MenuBarTest, EachPopupSetsTheImageSizesOfItsMenu) {
  CCustomMenu large, normal;
  for (CCustomMenu* menu : {&large, &normal}) {
    menu->CreatePopupMenu();
    menu->AppendMenu(MF_STRING, 150, L"item");
  }
  large.SetLargeMenu(true);
  // The sizes are shared state that each pop-up overwrites, so this one reference shows the values
  // of the pop-up shown last. A large menu has 32-pixel images in 36-pixel buttons, a normal one
  // 24 in 26.
  MenuImageSizes& sizes = GetMenuImageSizes();
  CCustomPopupMenu* shown = GetCustomMenuManager()->ShowPopupMenu(large.m_hMenu, 20, 20, frame, FALSE, TRUE, FALSE);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->GetMenuBar()->m_largeMenu);
  // The pop-up does not delete itself, so the test has to.
  EXPECT_FALSE(shown->m_autoDestroy);
  EXPECT_EQ(sizes.menuImage, CSize(32, 32));
  EXPECT_EQ(sizes.menuButton, CSize(36, 36));
  delete shown;
  // Shown after the large one on purpose: the normal menu must set its own sizes and not inherit
  // those left at 32 and 36.
  shown = GetCustomMenuManager()->ShowPopupMenu(normal.m_hMenu, 20, 20, frame, FALSE, TRUE, FALSE);
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->GetMenuBar()->m_largeMenu);
  EXPECT_EQ(sizes.menuImage, CSize(24, 24));
  EXPECT_EQ(sizes.menuButton, CSize(26, 26));
  EXPECT_EQ(sizes.toolbarImage, CSize(24, 24));
  EXPECT_EQ(sizes.currentImage, CSize(24, 24));
  delete shown;
}

TEST_F(MenuBarTest, ThePopupOwnerIsTheFirstNonChildAncestorUnlessTheOwnerTakesItsMessages) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 150, L"item");
  // The child windows are given C++ objects by attaching, so that the manager can be handed them
  // as owners and GetOwner can be compared by pointer.
  CWnd child;
  child.Attach(wintest::MakeChild(frame->m_hWnd, 77));
  CDialog dialog;
  dialog.Attach(wintest::MakeChild(frame->m_hWnd, 78));
  // The plain child gives way to the frame unless ownMessage or the track mode is set. The dialog
  // is also a child window, yet it stays the owner with neither set.
  struct Case {
    CWnd* owner;
    BOOL ownMessage;
    bool trackMode;
    CWnd* expected;
  } cases[] = {
      {&child, FALSE, false, frame},
      {&child, TRUE, false, &child},
      {&child, FALSE, true, &child},
      {&dialog, FALSE, false, &dialog},
  };
  CCustomMenuManager* manager = GetCustomMenuManager();
  for (const Case& c : cases) {
    // The mode lives in the shared manager, so it is set for each case and cleared after the loop.
    manager->m_trackMode = c.trackMode;
    CCustomPopupMenu* shown = manager->ShowPopupMenu(menu.m_hMenu, 0, 0, c.owner, c.ownMessage, FALSE, FALSE);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetOwner(), c.expected) << c.owner->GetDlgCtrlID() << " " << c.ownMessage << c.trackMode;
    delete shown;
  }
  manager->m_trackMode = false;
  EXPECT_THROW(manager->ShowPopupMenu(nullptr, 0, 0, frame, FALSE, FALSE, FALSE), std::invalid_argument);
  // Detached before the local objects go out of scope, so their destructors do not act on the
  // windows, which are left to the fixture.
  child.Detach();
  dialog.Detach();
}

TEST_F(MenuBarTest, PopupButtonsTakeTheirImagesFromTheListOfTheMenusSize) {
  auto* normal = new CCustomToolbarImage(24);
  auto* large = new CCustomToolbarImage(32);
  CCustomMenu::SetCustomToolbarImage(normal, large);
  CBitmap bitmap;
  // One 32-bit value for each pixel, 24 * 24 = 576 in all, as CreateBitmap reads them.
  std::vector<uint32_t> pixels(24 * 24, 0xFF00FF00u);
  bitmap.CreateBitmap(24, 24, 1, 32, pixels.data());
  CCustomMenu::SetItemBitmap(101, &bitmap);
  CCustomMenu::SetItemBitmap(150, &bitmap);
  // Both lists got an image for 150; taking it out of the large one makes 150 the command with an
  // image in normal size only.
  large->RemoveImage(150, true);
  HMENU file = ::GetSubMenu(frame->GetMainMenu()->m_hMenu, 0);
  ::AppendMenuW(file, MF_STRING, 150, L"normal only");

  // The buttons follow the File menu: 0 is command 100 with no image, 1 is 101 with an image in
  // both lists, 2 is 150 with an image only in the normal list.
  for (bool isLarge : {false, true}) {
    CCustomPopupMenuBar bar;
    bar.m_largeMenu = isLarge;
    ASSERT_EQ(bar.ImportFromMenu(file, TRUE), 1);
    // The images are looked up here, so the button checks must come after it.
    bar.PrepareToPaint();
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetButton(0)->m_image, -1);
    EXPECT_FALSE(bar.GetButton(0)->m_showImage);
    EXPECT_EQ(bar.GetButton(1)->m_image, (isLarge ? large : normal)->GetImage(101));
    EXPECT_TRUE(bar.GetButton(1)->m_showImage);
    EXPECT_EQ(bar.GetButton(2)->m_showImage, !isLarge);
    EXPECT_EQ(bar.GetButton(1)->m_largeMenu, isLarge);
  }
  // Standard drawing: 16-pixel images, the images given stay.
  CCustomMenu::UseStandardMenuDraw(true);
  CCustomPopupMenuBar bar;
  bar.ImportFromMenu(file, TRUE);
  // An arbitrary index set by hand: PrepareToPaint must leave it alone in standard drawing, where
  // otherwise command 100 would end with -1.
  bar.GetButton(0)->m_image = 7;
  bar.PrepareToPaint();
  EXPECT_EQ(GetMenuImageSizes().menuImage, CSize(16, 16));
  EXPECT_EQ(bar.GetButton(0)->m_image, 7);
  EXPECT_EQ(bar.ImportFromMenu(nullptr, TRUE), 0);
}

TEST_F(MenuBarTest, MenuButtonsShareTheirSubMenuWithoutOwningIt) {
  HMENU file = ::GetSubMenu(frame->GetMainMenu()->m_hMenu, 0);
  CCustomMenuButton source(0, file, L"&File");
  source.m_largeMenu = true;
  CCustomMenuButton copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetMenu(), file);
  EXPECT_TRUE(copy.m_largeMenu);
  EXPECT_EQ(copy.m_text, L"&File");
  CCustomMenuButton built;
  built.CreateFromMenu(file);
  EXPECT_EQ(built.GetMenu(), file);
  // The pop-up is made from the shared handle. Deleting it must leave the File menu valid, which
  // the last check confirms.
  CCustomPopupMenu* popup = built.CreatePopupMenu();
  EXPECT_FALSE(popup->m_autoDestroy);
  delete popup;
  EXPECT_TRUE(::IsMenu(file));
}

TEST_F(MenuBarTest, TemporaryChangesAreUndoneInReverseAtTheEndOfTheMenuLoop) {
  CCustomMenu* main = frame->GetMainMenu();
  HMENU file = ::GetSubMenu(main->m_hMenu, 0);
  CCustomMenu fileMenu;
  // Borrows the handle of the frame's own File sub-menu. It has to be detached at the end, or the
  // wrapper's destructor would destroy a menu that the main menu still holds.
  fileMenu.Attach(file);
  const std::vector<std::wstring> before = Texts(file);

  bool firstDeleted = false, secondDeleted = false;
  auto* first = new CWatchedMenu(&firstDeleted);
  auto* second = new CWatchedMenu(&secondDeleted);
  // Each source holds one sub-menu, "First" or "Second", with command 300 inside. That command is
  // thus never a direct entry of the File menu.
  for (CWatchedMenu* source : {first, second}) {
    source->CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(sub, MF_STRING, 300, L"tool");
    ::AppendMenuW(source->m_hMenu, MF_POPUP | MF_STRING, UINT_PTR(sub), source == first ? L"First" : L"Second");
  }
  ::AppendMenuW(file, MF_STRING, 102, L"Close");
  // Position 2 gives Open, Exit, First, Close. The last argument, 1, hands the source over to be
  // deleted at the undo; the next call passes 0 and keeps it with the test.
  frame->AddDynamicMenu(2, &fileMenu, first, 1);
  frame->AddDynamicMenu(3, &fileMenu, second, 0);
  frame->RemoveDynamicEntry(&fileMenu, 100);
  frame->RemoveDynamicEntry(&fileMenu, 300);  // only in a sub-menu: nothing
  frame->RemoveDynamicEntry(main, 100);       // not held directly: nothing
  // Two additions and one removal; the two calls that found nothing to remove are not counted.
  EXPECT_EQ(frame->GetDynamicChangeCount(), 3);
  EXPECT_EQ(Texts(file), (std::vector<std::wstring>{L"101:E&xit", L"[First]", L"[Second]", L"102:Close"}));

  frame->SendMessage(WM_EXITMENULOOP, 0, 0);
  // Undoing the last change first puts 100 back at the front, so First and Second are at positions
  // 2 and 3 again when they are taken out. The entry returns with its id but no text. Close stays,
  // as it was appended directly and not through the frame.
  EXPECT_EQ(Texts(file), (std::vector<std::wstring>{L"100:", L"101:E&xit", L"102:Close"}));
  EXPECT_EQ(frame->GetDynamicChangeCount(), 0);
  EXPECT_TRUE(firstDeleted);
  EXPECT_FALSE(secondDeleted);
  // The frame left this source alone, so it is freed here, after its flag has been checked.
  delete second;
  fileMenu.Detach();
  EXPECT_EQ(before.size(), 2u);
}

TEST_F(MenuBarTest, RecentFilesAreNumberedWithTheirAmpersandsDoubled) {
  // Files below this directory are shown relative to it, such as "sub/b.3dif"; others keep their
  // full path.
  const std::wstring directory = std::filesystem::current_path().wstring() + L"/";
  struct Case {
    std::vector<std::wstring> files;
    std::vector<std::wstring> shown;  // the first and, when more, the last entries
    bool enabled;
  } cases[] = {
      {{}, {L"1000:Recent", L"1001:after"}, false},
      {{directory + L"R&D notes.3dif"}, {L"1000:&1 R&&D notes.3dif", L"1001:after"}, true},
      {{L"/elsewhere/a.3dif", directory + L"sub/b.3dif"}, {L"1000:&1 /elsewhere/a.3dif", L"1001:&2 sub/b.3dif"}, true},
  };
  for (const Case& c : cases) {
    CCustomMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1000, L"Recent");
    // Id 1020 lies beyond the 16 ids from 1000 to 1015 that the list can use, so this entry shows
    // whether what follows the list is preserved.
    menu.AppendMenu(MF_STRING, 1000 + 20, L"after");
    CRecentFileList list(1000, L"Recent File List", L"File%d", 16);
    // Each Add puts its file at the front, so adding them backwards leaves the list in the order
    // of the case.
    for (auto it = c.files.rbegin(); it != c.files.rend(); ++it) list.Add(it->c_str());
    // Records whether the entry was enabled and writes its text into the real menu, where Texts
    // can read it.
    struct Recorder : CCmdUI {
      void Enable(BOOL on) override { enabled = on != 0; }
      void SetText(LPCWSTR text) override { ::ModifyMenuW(m_pMenu->m_hMenu, m_nID, MF_BYCOMMAND | MF_STRING, m_nID, text); }
      bool enabled = true;
    } cmdUI;
    cmdUI.m_pMenu = &menu;
    cmdUI.m_nID = 1000;
    frame->UpdateRecentFileMenu(&list, &cmdUI);
    EXPECT_EQ(list.m_strOriginal, L"Recent");
    EXPECT_EQ(cmdUI.enabled, c.enabled);
    std::vector<std::wstring> texts = Texts(menu.m_hMenu);
    // The trailing entry is renamed to the text the cases expect, though its real id is 1020.
    for (std::wstring& t : texts)
      if (t.starts_with(L"1020:")) t = L"1001:after";
    EXPECT_EQ(texts.front(), c.shown.front());
    // The index works out as 1 in each case: the trailing entry with no file or one, the second
    // file with two.
    EXPECT_EQ(texts[c.files.size() > 1 ? c.files.size() - 1 : 1], c.shown.back());
    if (c.enabled) {
      // With two files the id ends at 1002, one past the last entry, the index at 1, and the
      // maximum at 3 because the trailing entry counts too.
      EXPECT_EQ(cmdUI.m_nID, 1000u + c.files.size());
      EXPECT_EQ(cmdUI.m_nIndex, c.files.size() - 1);
      EXPECT_EQ(cmdUI.m_nIndexMax, UINT(menu.GetMenuItemCount()));
      EXPECT_TRUE(cmdUI.m_bEnableChanged);
    }
  }
}

TEST_F(MenuBarTest, TheEleventhRecentFileIsNumberedOneAgain) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 1000, L"Recent");
  CRecentFileList list(1000, L"Recent File List", L"File%d", 16);
  // Added from 11 down to 1, so f1 is the newest and heads the list.
  for (int i = 11; i >= 1; --i) list.Add((L"/files/f" + std::to_wstring(i)).c_str());
  CCmdUI cmdUI;
  cmdUI.m_pMenu = &menu;
  cmdUI.m_nID = 1000;
  frame->UpdateRecentFileMenu(&list, &cmdUI);
  const std::vector<std::wstring> texts = Texts(menu.m_hMenu);
  ASSERT_EQ(texts.size(), 11u);
  // The mnemonic is the last digit of the number: the tenth entry gets 0 and the eleventh 1, while
  // the ids run on.
  EXPECT_EQ(texts[9], L"1009:&0 /files/f10");
  EXPECT_EQ(texts[10], L"1010:&1 /files/f11");
}

TEST_F(MenuBarTest, MenusAreReleasedReplacedAndCopiedFromTheWindow) {
  // A frame whose window already has a menu copies it into its custom menu;
  // menus the frame does not own are left to their owner.
  CCustomMenu custom;
  HMENU own = ::CreateMenu();
  HMENU sub = ::CreatePopupMenu();
  ::AppendMenuW(sub, MF_STRING, 500, L"Five");
  ::AppendMenuW(own, MF_POPUP | MF_STRING, UINT_PTR(sub), L"&Tools");
  CCustomFrameWnd* asCustom = frame;
  // The handle is kept because the menu object is released by the next call, and only the handle
  // can still be tested.
  HMENU main = frame->GetMainMenu()->m_hMenu;
  frame->ReplaceMenu(&custom, 0);  // releases the owned one
  EXPECT_FALSE(::IsMenu(main));
  EXPECT_EQ(frame->GetMainMenu(), &custom);
  EXPECT_FALSE(frame->IsCreationFlagSet(CFRAME_HAS_MENU, true));
  ::SetMenu(frame->m_hWnd, own);
  frame->GetMenuBar().SetMenu(nullptr);
  ASSERT_EQ(asCustom->InitMenu(&custom), 1);
  // The copy has its own handles and goes down into the sub-menu, so the window's menu and the
  // custom one can be destroyed separately.
  EXPECT_NE(custom.m_hMenu, own);
  EXPECT_EQ(Texts(custom.m_hMenu), (std::vector<std::wstring>{L"[&Tools]"}));
  EXPECT_EQ(Texts(::GetSubMenu(custom.m_hMenu, 0)), (std::vector<std::wstring>{L"500:Five"}));
  EXPECT_EQ(frame->GetMenu()->m_hMenu, custom.m_hMenu);
  frame->ReleaseMenu();  // not owned: kept
  EXPECT_TRUE(::IsMenu(custom.m_hMenu));
  frame->ReplaceMenu(nullptr, 0);
  EXPECT_EQ(frame->GetMenu(), nullptr);
  custom.DestroyMenu();
  ::DestroyMenu(own);
}

TEST_F(MenuBarTest, LockedCustomPopupsOpenWithoutCommandUpdate) {
  CCustomMenu popup;
  popup.CreatePopupMenu();
  // The frame does not claim this id, so a command update grays it. That makes the gray state a
  // sign of whether the update ran.
  popup.AppendMenu(MF_STRING, 0x7001, L"unhandled");
  for (int locked : {0, 1}) {
    ::EnableMenuItem(popup.m_hMenu, 0x7001, MF_BYCOMMAND | MF_ENABLED);
    CCustomMenu::lockMenuUpdate = locked;
    frame->SendMessage(WM_INITMENUPOPUP, WPARAM(popup.m_hMenu), 0);
    // The lock is a static shared by all custom menus, so it is lifted right after the message and
    // before the checks.
    CCustomMenu::lockMenuUpdate = 0;
    const bool grayed = (::GetMenuState(popup.m_hMenu, 0x7001, MF_BYCOMMAND) & MF_GRAYED) != 0;
    EXPECT_EQ(grayed, locked == 0) << locked;
  }
}

// The bar on an X11 display: it paints its titles and a real click on a
// title opens the pop-up, where a key chooses an item.
TEST_F(MenuBarTest, OnTheDisplayTheBarPaintsAndARealClickOpensItsMenu) {
  // The fixture's windows were made without this display, so they are destroyed and the frame is
  // created anew once the display is open.
  wintest::DestroyAll();
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server could be started";
  frame = new CMenuTestFrame;
  ASSERT_TRUE(frame->Create(nullptr, L"main", WS_POPUP, CRect(30, 30, 330, 230)));
  frame->SetFlag(CFRAME_NO_STATE, true);
  frame->ShowWindow(SW_SHOW);
  frame->SetForegroundWindow();
  // The bar's place in the frame's window, which has no border.
  CRect frameRect, barRect;
  frame->GetWindowRect(&frameRect);
  Bar().GetWindowRect(&barRect);
  const CPoint origin(barRect.left - frameRect.left, barRect.top - frameRect.top);
  const COLORREF face = GetSysColor(COLOR_MENU);
  // Waits for a pixel just inside the bar's corner to take the menu colour, which shows that the
  // bar has been painted.
  ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame->m_hWnd, origin.x + 1, origin.y + 1) == face; }));
  const CRect title = Bar().GetItemRect(0);
  // A single pixel in the title's rectangle that differs from the background is enough to show
  // that text was drawn.
  bool ink = false;
  for (int y = title.top; y < title.bottom && !ink; ++y)
    for (int x = title.left; x < title.right && !ink; ++x)
      ink = GetDisplayedPixel(frame->m_hWnd, origin.x + x, origin.y + y) != face;
  EXPECT_TRUE(ink);
  // The key comes from a timer because the pop-up reads messages in its own loop while the test
  // waits. The callback removes its timer first, so the key is pressed once.
  const UINT_PTR open = ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    wintest::Tap('O');  // &Open
  });
  const UINT_PTR escape = ::SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR id, DWORD) {  // a lost key leaves no menu open
    ::KillTimer(nullptr, id);
    wintest::Tap(VK_ESCAPE);
  });
  const CPoint at = title.CenterPoint();
  const bool clicked = SendDisplayClick(frame->m_hWnd, origin.x + at.x, origin.y + at.y);
  // A failed click skips the wait. The result is kept and checked only after both timers are gone,
  // since a failed ASSERT leaves the test at once.
  const bool chosen = clicked && wintest::PumpUntil([&] { return !frame->commands.empty(); });
  // The thread's timers outlive the test: one left would press its key in
  // the windows of the tests after it.
  ::KillTimer(nullptr, open);
  ::KillTimer(nullptr, escape);
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(frame->enters, 1);
  ASSERT_EQ(frame->commands.size(), 1u);
  EXPECT_EQ(frame->commands[0], 100u);
}

}  // namespace
