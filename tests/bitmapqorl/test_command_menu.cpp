// Command menus: where a command's menu place puts its item, items inserted
// by command id, picks that run commands or answer their ids, and the
// frame's main menu and right-button menu as command menus.
#include <gtest/gtest.h>

#include <string>

#include "bitmapqorl/commands/command_menu.h"
#include "command_test_support.h"
#include "platform/win32/menus.h"
#include "platform/win32/virtual_keys.h"

namespace {

using namespace command_test;

// Both ids lie below 0x8000, where the manager's window ids start, so Layout cannot confuse a
// plain item with a placed command.
constexpr unsigned int kItemA = 1001;
constexpr unsigned int kItemB = 1002;

// The items of a menu as letters: A and B, X for the placed command, C for
// another command, '-' for a separator.
std::string Layout(CCommandMgr& m, CMenu& menu, CQorlCommand* placed, CQorlCommand* other = nullptr) {
  // Separators are tested for first because a command without a window id answers 0, the same
  // value that Fill gives a separator. An id that matches nothing becomes '?', which appears in no
  // expected string, so a stray item fails the comparison instead of vanishing from it.
  std::string out;
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
    const unsigned int id = GetMenuItemID(menu.m_hMenu, i);
    if (id == 0)
      out += '-';
    else if (id == kItemA)
      out += 'A';
    else if (id == kItemB)
      out += 'B';
    else if (id == m.GetWindowsId(placed))
      out += 'X';
    else if (other != nullptr && id == m.GetWindowsId(other))
      out += 'C';
    else
      out += '?';
  }
  return out;
}

// A character other than '-' or 'A' becomes item B, so the strings should keep to these three. An
// empty string leaves the menu empty.
void Fill(CMenu& menu, const char* items) {
  for (const char* c = items; *c != 0; ++c) {
    if (*c == '-')
      menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    else
      menu.AppendMenu(MF_STRING, *c == 'A' ? kItemA : kItemB, *c == 'A' ? L"A" : L"B");
  }
}

TEST(CommandMenu, MenuPlacesPutTheItemWhereTheAccessSays) {
  // For PLACE_SECTION the low half of the position is the section. 0x20003 asks for section 3,
  // which needs three separators before it: "A-" has one, two more are made, and X ends up last in
  // "A---X". For PLACE_INDEX the value 0x10000 leads to position 1, right after A.
  const struct {
    const char* menu;
    unsigned int kind;
    int position, sub;
    const char* expected;
  } cases[] = {
      // Sections, counted from 0 between separators; missing ones are made.
      {"A-", PLACE_SECTION, 0x20003, 0, "A---X"},
      {"A-B", PLACE_SECTION | PLACE_SECTION_START, 1, 0, "A-XB"},
      {"A-B", PLACE_SECTION, 1, 0, "A-BX"},
      {"A-B", PLACE_SECTION, 0, 0, "AX-B"},
      {"", PLACE_SECTION, 2, 0, "--X"},
      // Next to a reference item, with a separator on the side of the sign.
      {"A-B", PLACE_ITEM, int(kItemB), -1, "A--XB"},
      {"A-B", PLACE_ITEM | PLACE_AFTER | PLACE_OFFSET, int(kItemA), 0x20001, "A-X-B"},
      {"A-B", PLACE_ITEM | PLACE_AFTER, int(kItemA), 0, "AX-B"},
      {"A-B", PLACE_ITEM | PLACE_BEFORE_SECTION, int(kItemB), 0, "AX-B"},
      {"A-B", PLACE_ITEM | PLACE_END_OF_SECTION, int(kItemA), 0, "AX-B"},
      // A reference in no menu: appended, or first with PLACE_AFTER.
      {"A-B", PLACE_ITEM, 9999, 0, "A-BX"},
      {"A-B", PLACE_ITEM | PLACE_AFTER, 9999, 0, "XA-B"},
      // By index, and appended without a place.
      {"A-B", PLACE_INDEX, 0x10000, 0, "AX-B"},
      {"A-B", 0, 0, 0, "A-BX"},
  };
  for (const auto& c : cases) {
    TestFrame frame;
    TestCommand placed("SIMP", 1, L"Placed");
    Start(frame, {&placed});
    // The place is set after Start, so the expected layouts also show that AddCommandToMenu reads
    // the access at the time of the call.
    placed.GetAccess().SetMenuPosition(c.kind, c.position, c.sub);
    CCommandMenu menu(&frame.manager, false);
    ASSERT_TRUE(menu.CreatePopupMenu());
    Fill(menu, c.menu);
    EXPECT_EQ(AddCommandToMenu(frame.manager, &placed, &menu), 1);
    EXPECT_EQ(Layout(frame.manager, menu, &placed), c.expected) << c.menu << " kind " << c.kind << " at " << c.position;
    menu.DestroyMenu();
  }
}

TEST(CommandMenu, ACommandPlacedByAnotherCommandGoesAfterIt) {
  TestFrame frame;
  TestCommand first("SIMP", 1, L"First"), placed("SIMP", 2, L"Placed");
  Start(frame, {&first, &placed});
  CCommandMenu menu(&frame.manager, false);
  ASSERT_TRUE(menu.CreatePopupMenu());
  Fill(menu, "A-B");
  first.GetAccess().SetMenuPosition(PLACE_INDEX, 0, 0);
  // The reference is the command id 1, not a window id. The first command has to be in the menu
  // already: it goes to index 0 and gives "CA-B", and the second then lands behind it as "CXA-B".
  placed.GetAccess().SetMenuPosition(PLACE_COMMAND | PLACE_AFTER, 1, 0);
  AddCommandToMenu(frame.manager, &first, &menu);
  AddCommandToMenu(frame.manager, &placed, &menu);
  EXPECT_EQ(Layout(frame.manager, menu, &placed, &first), "CXA-B");
  // Hidden commands and commands kept out of menus get no item.
  TestCommand hidden("SIMP", 3);
  hidden.GetAccess().SetOptions(ACCESS_HIDDEN);
  EXPECT_EQ(AddCommandToMenu(frame.manager, &hidden, &menu), 0);
  hidden.GetAccess().SetOptions(ACCESS_NO_MENU);
  EXPECT_EQ(AddCommandToMenu(frame.manager, &hidden, &menu), 0);
  EXPECT_EQ(AddCommandToMenu(frame.manager, &placed, nullptr), 0);
  EXPECT_EQ(menu.GetMenuItemCount(), 5u);
  menu.DestroyMenu();
}

TEST(CommandMenu, InsertedCommandsAreGreyedOrLeftOutWhenDisabled) {
  TestFrame frame;
  TestCommand command("SIMP", 1, L"&Run"), inactive("SIMP", 2);
  // The mode has to be known before Start, because initialisation is what hands out the window ids
  // and an inactive command gets none.
  frame.activeModes = {{&inactive, COMMAND_INACTIVE}};
  Start(frame, {&command, &inactive});
  CCommandMenu menu(&frame.manager, false);
  ASSERT_TRUE(menu.CreatePopupMenu());
  const unsigned int windowId = frame.manager.GetWindowsId(&command);
  command.Enable(0);
  // InsertEnableCommand refuses a disabled command and leaves the menu untouched, whereas
  // InsertCommand below adds the same command greyed.
  EXPECT_FALSE(menu.InsertEnableCommand(1, 0xFFFFFFFF));
  EXPECT_EQ(menu.GetMenuItemCount(), 0u);
  int data = 0;
  EXPECT_TRUE(menu.InsertCommand(1, 0xFFFFFFFF, &data));
  EXPECT_NE(GetMenuState(menu.m_hMenu, windowId, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(menu.GetCommandData(1), &data);
  command.Enable(1);
  command.SetState(CS_CHECKED, 1);
  EXPECT_TRUE(menu.InsertEnableCommand(1, 0));
  // Both items now carry the same window id, so the new one is read by its position; a lookup by
  // id could not tell the two apart.
  const UINT state = GetMenuState(menu.m_hMenu, 0, MF_BYPOSITION);
  EXPECT_EQ(state & MF_GRAYED, 0u);
  EXPECT_NE(state & MF_CHECKED, 0u);
  EXPECT_FALSE(menu.InsertCommand(2, 0));   // inactive: no window id
  EXPECT_FALSE(menu.InsertCommand(42, 0));  // no such command
  CCommandMenu unbound(nullptr, false);
  unbound.CreatePopupMenu();
  EXPECT_FALSE(unbound.InsertCommand(1, 0));
  unbound.DestroyMenu();
  // The numbered insertion answers the next position.
  EXPECT_EQ(AddCommandToMenu(&menu, &frame.manager, 1, 1, MF_BYPOSITION), 2);
  // When nothing is inserted the position comes back unchanged, 3 for 3, so a caller can pass each
  // answer on as the next position without leaving a gap.
  EXPECT_EQ(AddCommandToMenu(&menu, &frame.manager, 42, 3, MF_BYPOSITION), 3);
  EXPECT_EQ(AddCommandToMenu(&menu, nullptr, 1, 3, MF_BYPOSITION), 3);
  menu.DestroyMenu();
}

// Queues a press and a release of one key. It has to be called before TrackPopupMenu, which runs
// its own message loop and does not return until the menu closes, so the keys must already be
// waiting.
void Tap(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

TEST(CommandMenu, APickAnswersTheCommandIdOrRunsTheCommand) {
  TestFrame frame;
  TestCommand command("SIMP", 77, L"Run");
  Start(frame, {&command});
  CCommandMenu menu(&frame.manager, false);
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.InsertCommand(77, 0));
  SetFocus(frame.m_hWnd);
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  // Windows itself would answer the id of the item, which is the window id. The command menu turns
  // it back into the command's own id when TPM_RETURNCMD is given; without the flag, as below, the
  // window id comes back and the command is applied once.
  EXPECT_EQ(menu.TrackPopupMenu(CPoint(50, 50), &frame, TPM_RETURNCMD, 0), 77u);  // the command's id
  EXPECT_TRUE(menu.WasCommandPicked());
  EXPECT_TRUE(command.log.empty());  // and nothing ran
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  EXPECT_EQ(menu.TrackPopupMenu(CPoint(50, 50), &frame, 0, 0), frame.manager.GetWindowsId(&command));
  EXPECT_EQ(std::count(command.log.begin(), command.log.end(), "apply"), 1);
  // Leaving with Esc must also reset the picked mark that the earlier picks set, since 0 alone
  // says nothing about the state kept in the menu.
  Tap(VK_ESCAPE);
  EXPECT_EQ(menu.TrackPopupMenu(CPoint(50, 50), &frame, TPM_RETURNCMD, 0), 0u);
  EXPECT_FALSE(menu.WasCommandPicked());
  menu.DestroyMenu();
}

TEST(CommandMenu, TheFramesMainMenuIsACommandMenuWithTheCommandsPlaced) {
  TestFrame frame;
  CCommandMenu* main = frame.GetMenu();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetCommandMgr(), &frame.manager);
  EXPECT_FALSE(main->IsLargeMenu());
  // Sub-menus are created through the parent so that they get the same class, manager and size
  // setting; a plain custom menu here would not know the manager. The new object belongs to the
  // caller, hence the delete at the end.
  CCustomMenu* sub = main->CreateMenuObject(main);
  auto* subMenu = dynamic_cast<CCommandMenu*>(sub);
  ASSERT_NE(subMenu, nullptr);
  EXPECT_EQ(subMenu->GetCommandMgr(), &frame.manager);
  EXPECT_FALSE(subMenu->IsLargeMenu());
  delete sub;
}

}  // namespace
