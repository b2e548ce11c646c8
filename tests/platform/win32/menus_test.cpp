#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/menus.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

class Menus : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }
};

// File (Open, Recent > {One, Two}, separator, Exit grayed).
HMENU SampleMenu() {
  HMENU recent = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, 201, L"&One");
  AppendMenuW(recent, MF_STRING, 202, L"&Two");
  HMENU file = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 101, L"&Open...\tCtrl+O");
  AppendMenuW(file, MF_POPUP, UINT_PTR(recent), L"&Recent");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING | MF_GRAYED, 103, L"E&xit");
  return file;
}

TEST_F(Menus, ItemsStatesAndSubMenus) {
  HMENU file = SampleMenu();
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), 101u);
  EXPECT_EQ(GetMenuItemID(file, 1), UINT(-1));  // a sub-menu
  HMENU recent = GetSubMenu(file, 1);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(GetMenuState(file, 202, MF_BYCOMMAND), 0u);  // found in the sub-menu
  EXPECT_EQ(CheckMenuItem(file, 202, MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(recent, 1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(file, 103, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EnableMenuItem(file, 103, MF_ENABLED);
  EXPECT_EQ(GetMenuState(file, 103, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_POPUP, MF_POPUP);
  wchar_t text[32];
  EXPECT_EQ(GetMenuStringW(file, 101, text, 32, MF_BYCOMMAND), 15);
  EXPECT_STREQ(text, L"&Open...\tCtrl+O");
  CheckMenuRadioItem(recent, 201, 202, 201, MF_BYCOMMAND);
  EXPECT_EQ(GetMenuState(recent, 201, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(recent, 202, MF_BYCOMMAND) & MF_CHECKED, 0u);
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_DATA;
  info.wID = 150;
  info.dwTypeData = const_cast<wchar_t*>(L"&Save");
  info.dwItemData = 77;
  EXPECT_TRUE(InsertMenuItemW(file, 1, TRUE, &info));
  EXPECT_EQ(GetMenuItemID(file, 1), 150u);
  MENUITEMINFOW back{};
  back.cbSize = sizeof(back);
  back.fMask = MIIM_DATA;
  GetMenuItemInfoW(file, 150, FALSE, &back);
  EXPECT_EQ(back.dwItemData, 77u);
  SetMenuDefaultItem(file, 150, FALSE);
  EXPECT_EQ(GetMenuDefaultItem(file, FALSE, 0), 150u);
  EXPECT_TRUE(DeleteMenu(file, 2, MF_BYPOSITION));  // Recent, with its sub-menu
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_TRUE(DestroyMenu(file));
  EXPECT_FALSE(DestroyMenu(file));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST_F(Menus, TrackedMenuFollowsScriptedKeys) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU file = SampleMenu();
  // Down to Recent, into it, down to Two, choose.
  for (UINT k : {UINT(VK_DOWN), UINT(VK_DOWN), UINT(VK_RIGHT), UINT(VK_DOWN), UINT(VK_RETURN)}) Tap(k);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 202);
  EXPECT_EQ(Messages(WM_INITMENUPOPUP, owner).size(), 2u);
  EXPECT_EQ(Messages(WM_EXITMENULOOP, owner).size(), 1u);
  // A grayed item cannot be chosen; its letter does nothing; Escape cancels.
  Tap('X');
  Tap(VK_ESCAPE);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 0);
  // The letter of an item chooses it; without TPM_RETURNCMD the owner gets WM_COMMAND.
  Tap('O');
  Log().clear();
  EXPECT_TRUE(TrackPopupMenu(file, 0, 200, 200, 0, owner, nullptr));
  Pump();
  auto commands = Messages(WM_COMMAND, owner);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 101);
  // Without input or display the menu is cancelled.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 0);
  DestroyMenu(file);
}

TEST_F(Menus, KeyboardWalkPassesOverDisabledItemsAndSeparators) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU file = SampleMenu();  // Open, Recent >, separator, Exit (grayed)
  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING | MF_GRAYED, 301, L"&Undo");
  AppendMenuW(edit, MF_STRING, 302, L"&Cut");
  AppendMenuW(edit, MF_STRING | MF_DISABLED, 303, L"C&opy");
  AppendMenuW(edit, MF_STRING, 304, L"&Paste");
  struct Case {
    HMENU menu;
    std::vector<UINT> keys;
    UINT chosen;
  };
  const Case cases[] = {
      {file, {VK_UP, VK_UP, VK_RETURN}, 101},    // up from nothing: Recent, then Open
      {file, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 101},  // Open, Recent, round to Open
      {edit, {VK_DOWN, VK_RETURN}, 302},
      {edit, {VK_DOWN, VK_DOWN, VK_RETURN}, 304},
      {edit, {VK_UP, VK_UP, VK_RETURN}, 302},
  };
  for (const Case& c : cases) {
    for (UINT k : c.keys) Tap(k);
    EXPECT_EQ(TrackPopupMenu(c.menu, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), BOOL(c.chosen));
    DestroyAll();
    owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  }
  DestroyMenu(file);
  DestroyMenu(edit);
}

TEST_F(Menus, TrackedMenuFollowsTheMouse) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU file = SampleMenu();
  // The first item sits one border pixel in from the corner, MENU_ITEM_HEIGHT high.
  Click(POINT{220, 201 + int(MENU_ITEM_HEIGHT) / 2});
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 101);
  Click(POINT{5, 5});  // outside
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 0);
  DestroyMenu(file);
}

TEST_F(Menus, PointingAtAnItemWithASubMenuOpensIt) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU file = SampleMenu();
  // The pointer on Recent opens it: Down and Return then choose in it (in
  // the first level they would choose Open).
  MoveMouse(POINT{220, 201 + int(MENU_ITEM_HEIGHT) + int(MENU_ITEM_HEIGHT) / 2});
  Tap(VK_DOWN);
  Tap(VK_RETURN);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 201);
  EXPECT_EQ(Messages(WM_INITMENUPOPUP, owner).size(), 2u) << "the sub-menu opened once";
  DestroyMenu(file);
}

TEST_F(Menus, SystemMenuAndMenuBar) {
  HWND frame = MakeTopLevel(L"frame", WS_OVERLAPPEDWINDOW);
  HMENU system = GetSystemMenu(frame, FALSE);
  EXPECT_EQ(GetMenuState(system, UINT(SC_CLOSE), MF_BYCOMMAND) & MF_DEFAULT, MF_DEFAULT);
  EXPECT_EQ(GetSystemMenu(frame, FALSE), system);
  RECT before;
  GetClientRect(frame, &before);
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, UINT_PTR(SampleMenu()), L"&File");
  EXPECT_TRUE(SetMenu(frame, bar));
  EXPECT_EQ(GetMenu(frame), bar);
  RECT after;
  GetClientRect(frame, &after);
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));  // the bar takes its row
  DestroyWindow(frame);
  EXPECT_FALSE(IsMenu(bar));  // a window's menu bar goes with it
  EXPECT_FALSE(IsMenu(system));
}

// A frame with a bar of File (Open, 101, first) and Edit (Undo grayed, Cut 302,
// Paste 303), and a point on each of the bar's items.
struct MenuBarFrame {
  HWND frame;
  POINT onFile, onEdit, client;
};
MenuBarFrame MakeMenuBarFrame() {
  HWND frame = MakeTopLevel(L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU edit = CreatePopupMenu();
  AppendMenuW(edit, MF_STRING | MF_GRAYED, 301, L"&Undo");
  AppendMenuW(edit, MF_STRING, 302, L"Cu&t");
  AppendMenuW(edit, MF_STRING, 303, L"&Paste");
  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, UINT_PTR(SampleMenu()), L"&File");
  AppendMenuW(bar, MF_POPUP, UINT_PTR(edit), L"&Edit");
  SetMenu(frame, bar);
  // The bar's row sits right above the client area; "Edit" follows "File", each padded by 8 pixels a side.
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT file{0, 0, 0, 0};
  DrawTextW(dc, L"&File", -1, &file, DT_SINGLELINE | DT_CALCRECT);
  DeleteDC(dc);
  const int row = client.y - GetSystemMetrics(SM_CYMENU) / 2;
  return MenuBarFrame{frame, POINT{client.x + 6, row}, POINT{client.x + file.right + 16 + 6, row}, client};
}

TEST_F(Menus, MenuBarWorksByMouseAltF10AndArrows) {
  const auto [frame, onFile, onEdit, client] = MakeMenuBarFrame();
  ASSERT_NE(GetMenu(frame), nullptr);
  EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(onEdit.x, onEdit.y)), HTMENU);
  EXPECT_EQ(SendMessageW(frame, WM_NCHITTEST, 0, MAKELPARAM(onEdit.x, client.y - GetSystemMetrics(SM_CYMENU) - 5)),
            HTCAPTION);
  struct Case {
    const char* name;
    bool clickEdit;
    std::vector<UINT> keys;
    UINT command;  // 0: none
  };
  const Case cases[] = {
      {"a click opens the menu on its first enabled item", true, {VK_RETURN}, 302},
      {"F10 selects the bar, Right moves along it, Down opens", false, {VK_F10, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, 303},
      {"Alt alone selects the bar; Right in an open menu goes to the next", false, {VK_MENU, VK_RETURN, VK_RIGHT, VK_RETURN}, 302},
      {"a letter on the selected bar opens its menu", false, {VK_F10, 'E', VK_UP, VK_RETURN}, 303},
      {"Left from the first menu wraps to the last", false, {VK_F10, VK_DOWN, VK_LEFT, VK_RETURN}, 302},
      {"Escape leaves the bar", false, {VK_F10, VK_ESCAPE, VK_RETURN}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    if (c.clickEdit) Click(onEdit);
    for (UINT k : c.keys) Tap(k);
    Pump();
    Pump();
    const auto commands = Messages(WM_COMMAND, frame);
    if (c.command == 0) {
      EXPECT_TRUE(commands.empty());
    } else {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
    }
    EXPECT_FALSE(Messages(WM_INITMENU, frame).empty() && c.command != 0);
  }
}

TEST_F(Menus, AnOpenBarMenuFollowsTheMouseAlongTheBar) {
  const auto [frame, onFile, onEdit, client] = MakeMenuBarFrame();
  (void)client;
  Log().clear();
  Click(onFile);     // File opens
  MoveMouse(onEdit);  // the mouse along the bar opens Edit in its place, on Cut
  Tap(VK_RETURN);
  Pump();
  Pump();
  const auto commands = Messages(WM_COMMAND, frame);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), 302);
}

}  // namespace

namespace {
std::vector<std::pair<HMENU, int>> g_subMenusOpened;
void RecordSubMenu(void*, HMENU sub, int level) { g_subMenusOpened.emplace_back(sub, level); }
}  // namespace

// The hook hears of each sub-menu the pop-up opens, by its level, whether
// or not the owner is notified; the menu tracked itself is not a sub-menu.
TEST_F(Menus, TheSubMenuHookHearsOfEachSubMenuOpenedEvenWithoutNotification) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU file = SampleMenu();
  HMENU recent = GetSubMenu(file, 1);
  ASSERT_NE(recent, nullptr);
  g_subMenusOpened.clear();
  const SubMenuOpenHook previous = SetSubMenuOpenHook(SubMenuOpenHook{&RecordSubMenu, nullptr});
  for (UINT k : {UINT(VK_DOWN), UINT(VK_DOWN), UINT(VK_RIGHT), UINT(VK_LEFT), UINT(VK_RIGHT), UINT(VK_RETURN)}) Tap(k);
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0, owner, nullptr), 201);
  EXPECT_EQ(SetSubMenuOpenHook(previous).open, &RecordSubMenu);
  EXPECT_TRUE(Messages(WM_INITMENUPOPUP, owner).empty());
  const std::vector<std::pair<HMENU, int>> expected = {{recent, 1}, {recent, 1}};
  EXPECT_EQ(g_subMenusOpened, expected);
  DestroyMenu(file);
}

namespace {

WNDPROC g_ownerProc = nullptr;

// Knows Q as the letter of the menu's first item, as an owner that draws
// its items itself does.
LRESULT AnswerMenuChar(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MENUCHAR) return LOWORD(wParam) == L'q' ? MAKELRESULT(0, MNC_EXECUTE) : 0;
  return CallWindowProcW(g_ownerProc, hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(Menus, ALetterNoItemHasIsAskedOfTheOwnerUnlessTheMenuTellsNothing) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  g_ownerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(owner, GWLP_WNDPROC, LONG_PTR(&AnswerMenuChar)));
  HMENU file = SampleMenu();
  Tap('Q');
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 200, 200, 0, owner, nullptr), 101);
  Tap('Q');
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0, owner, nullptr), 0);
  SetWindowLongPtrW(owner, GWLP_WNDPROC, LONG_PTR(g_ownerProc));
  DestroyMenu(file);
}
