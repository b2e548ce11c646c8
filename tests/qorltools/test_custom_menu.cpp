// Custom menus, their image lists and the menu functions, on menus of the
// window layer; pop-ups are driven by scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc/control_classes.h"
#include "platform/win32/menus.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/runtime/string_utils.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// Titles of pop-ups: string resources of the library.
constexpr int kTitle = 5385;  // "Unknown file type"
// A second title, for nested pop-ups and for lookups that must fail.
constexpr int kOtherTitle = 5387;

// Expected titles come from the string resources instead of literals, so the tests do not depend
// on their wording.
std::wstring Title(int id) { return static_cast<const wchar_t*>(xLoadString(unsigned(id))); }

// The items of a menu as text: separators "-", pop-ups "[title]".
std::vector<std::wstring> Items(CMenu* menu) {
  std::vector<std::wstring> out;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    std::wstring text;
    menu->GetMenuString(UINT(i), text, MF_BYPOSITION);
    const UINT state = menu->GetMenuState(UINT(i), MF_BYPOSITION);
    // Sub-menus are tested first because GetMenuState packs their item count into the high byte of
    // the state. A pop-up with eight items would have 0x0800 set there, the same bit as
    // MF_SEPARATOR.
    if (::GetSubMenu(menu->m_hMenu, i) != nullptr)
      out.push_back(L"[" + text + L"]");
    else if ((state & MF_SEPARATOR) != 0)
      out.push_back((state & MF_OWNERDRAW) != 0 ? L"=" : L"-");
    else
      out.push_back(text);
  }
  return out;
}

// Fills a menu from a short description: "-" a separator, "=" an
// owner-drawn separator, anything else a string item with id 100 + index.
void Fill(CMenu* menu, const std::vector<std::wstring>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == L"-")
      menu->AppendMenu(MF_SEPARATOR);
    else if (items[i] == L"=")
      menu->AppendMenu(MF_SEPARATOR | MF_OWNERDRAW);
    else
      menu->AppendMenu(MF_STRING, 100 + i, items[i].c_str());
  }
}

// A COLORREF keeps red in its lowest byte, while a 32-bit pixel keeps blue there, so the channels
// are swapped and full alpha is added: RGB(255, 0, 0) becomes 0xFFFF0000. CreateBitmap copies the
// pixels, so the vector may go away. The argument is returned so that the call can stand inside an
// AppendMenuW call.
CBitmap* SolidBitmap(CBitmap& bitmap, COLORREF c, int size = 24) {
  std::vector<uint32_t> pixels(size_t(size * size), 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  bitmap.CreateBitmap(size, size, 1, 32, pixels.data());
  return &bitmap;
}

class CustomMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    normal = new CCustomToolbarImage(24);
    large = new CCustomToolbarImage(32);
    // The two lists are static state of CCustomMenu, shared by all its menus, so each test starts
    // with new ones. The fixture keeps its pointers to look into the lists and never deletes them
    // itself.
    CCustomMenu::SetCustomToolbarImage(normal, large);
  }
  void TearDown() override {
    // The shared lists are taken away before the windows go, and the final pump clears messages
    // that would otherwise reach the next test.
    CCustomMenu::SetCustomToolbarImage(nullptr, nullptr);
    DestroyAll();
    Pump();
  }
  CCustomToolbarImage* normal = nullptr;
  CCustomToolbarImage* large = nullptr;
};

TEST_F(CustomMenuTest, AddPopupMenuCountsSeparators) {
  struct Case {
    std::vector<std::wstring> items;
    int flags;
    int position;
  };
  // The place asked for is 2, counted without separators. In A - B - C that is C, at real position
  // 4, and the flag moves the pop-up in front of the separator at 3. A - B has just two counted
  // items, so the pop-up goes to the end, at 3.
  const Case cases[] = {
      {{L"A", L"-", L"B", L"-", L"C"}, ADDPOPUP_CREATE, 4},
      {{L"A", L"-", L"B", L"-", L"C"}, ADDPOPUP_CREATE | ADDPOPUP_BEFORE_SEPARATOR, 3},
      {{L"A", L"-", L"B"}, ADDPOPUP_CREATE, 3},
  };
  for (bool custom : {false, true}) {
    for (const Case& c : cases) {
      CCustomMenu customMenu;
      CMenu plainMenu;
      CMenu* menu = custom ? static_cast<CMenu*>(&customMenu) : &plainMenu;
      menu->CreatePopupMenu();
      Fill(menu, c.items);
      CMenu* popup = AddPopupMenu(menu, kTitle, 2, c.flags, 0);
      ASSERT_NE(popup, nullptr);
      // The start value is neither a valid position nor the -1 of a failed search, so a call that
      // forgets to write it is noticed.
      int position = -2;
      EXPECT_EQ(FindPopupMenu(menu, 0, kTitle, &position), popup);
      EXPECT_EQ(position, c.position) << custom;
      EXPECT_EQ(Items(menu)[size_t(c.position)], L"[" + Title(kTitle) + L"]");
      // The new pop-up follows the kind of its parent: a custom menu gets a custom object, a plain
      // one does not.
      EXPECT_EQ(custom, dynamic_cast<CCustomMenu*>(popup) != nullptr);
    }
  }
  // Without the creation bit the call only finds.
  CCustomMenu menu;
  menu.CreatePopupMenu();
  EXPECT_EQ(AddPopupMenu(&menu, kTitle, 1, 0, 0), nullptr);
  EXPECT_EQ(menu.GetMenuItemCount(), 0);
  EXPECT_EQ(AddPopupMenu(nullptr, kTitle, 1, ADDPOPUP_CREATE, 0), nullptr);
}

TEST_F(CustomMenuTest, PathsOfPopups) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  // The second argument of 1 makes the pop-up if it is missing; with 0 the call just searches.
  CMenu* first = FindPopupMenu(&menu, 1, kTitle, nullptr);
  ASSERT_NE(first, nullptr);
  CMenu* inner = FindPopupMenu(first, 1, kOtherTitle, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(FindPopupMenu(&menu, 1, kTitle, nullptr), first);  // found, not made again
  EXPECT_EQ(menu.GetMenuItemCount(), 1);
  // The path is a variable argument list that has to end in 0. An empty path gives the menu
  // itself, a positive entry names a title resource, and -1 picks the first pop-up. The menu has
  // one pop-up, so -2 finds none.
  EXPECT_EQ(FindPopup(&menu, 0, 0), &menu);
  EXPECT_EQ(FindPopup(&menu, 0, -1, 0), first);
  EXPECT_EQ(FindPopup(&menu, 0, kTitle, kOtherTitle, 0), inner);
  EXPECT_EQ(FindPopup(&menu, 0, kTitle, -1, 0), inner);
  EXPECT_EQ(FindPopup(&menu, 0, -2, 0), nullptr);
  EXPECT_EQ(FindPopup(&menu, 0, kOtherTitle, 0), nullptr);
  EXPECT_EQ(FindPopup(nullptr, 0, 0), nullptr);
  // The 7 shows that a failed search overwrites the position with -1.
  int position = 7;
  EXPECT_EQ(FindPopupMenu(&menu, 0, kOtherTitle, &position), nullptr);
  EXPECT_EQ(position, -1);

  ASSERT_TRUE(AddMenuSeparator(&menu, kTitle));
  EXPECT_EQ(Items(first), (std::vector<std::wstring>{L"[" + Title(kOtherTitle) + L"]", L"-"}));
  // The other title exists one level down, inside the first pop-up, and the search does not
  // descend to it.
  EXPECT_FALSE(AddMenuSeparator(&menu, kOtherTitle));
  // The separator is expected in the pop-up named by the path's first title, next to the one added
  // above, and not in the pop-up named by its last.
  ASSERT_TRUE(AddMenuSeparator2(&menu, kTitle, kOtherTitle, 0));
  EXPECT_EQ(Items(first), (std::vector<std::wstring>{L"[" + Title(kOtherTitle) + L"]", L"-", L"-"}));
  EXPECT_FALSE(AddMenuSeparator2(&menu, kOtherTitle, 0));
  EXPECT_FALSE(AddMenuSeparator2(&menu, 0));
}

TEST_F(CustomMenuTest, RemoveDuplicatedSeparator) {
  struct Case {
    std::vector<std::wstring> before, after;
  };
  // In the first case the two leading separators and the trailing one go, and the pair between A
  // and B shrinks to one. A menu of a single separator ends up empty.
  const Case cases[] = {
      {{L"-", L"-", L"A", L"-", L"-", L"B", L"-"}, {L"A", L"-", L"B"}},
      {{L"A", L"-", L"-", L"-"}, {L"A"}},
      {{L"=", L"A", L"=", L"=", L"B"}, {L"=", L"A", L"=", L"=", L"B"}},  // owner-drawn ones stay
      {{L"-"}, {}},
  };
  for (const Case& c : cases) {
    CCustomMenu menu;
    menu.CreatePopupMenu();
    Fill(&menu, c.before);
    menu.RemoveDuplicatedSeparator();
    EXPECT_EQ(Items(&menu), c.after);
  }
  // Custom sub-menus are cleaned too.
  CCustomMenu menu;
  menu.CreatePopupMenu();
  // The position of unsigned(-1) with MF_BYPOSITION appends at the end, so pop-ups inserted this
  // way stand in the order of the calls.
  CCustomMenu* sub = menu.InsertODPopupMenu(L"Sub", unsigned(-1), MF_BYPOSITION);
  ASSERT_NE(sub, nullptr);
  Fill(sub, {L"-", L"X", L"-"});
  menu.RemoveDuplicatedSeparator();
  EXPECT_EQ(Items(sub), (std::vector<std::wstring>{L"X"}));
}

TEST_F(CustomMenuTest, DeleteEmptyPopup) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  Fill(&menu, {L"A"});
  CCustomMenu* empty = menu.InsertODPopupMenu(L"Empty", unsigned(-1), MF_BYPOSITION);
  CCustomMenu* outer = menu.InsertODPopupMenu(L"Outer", unsigned(-1), MF_BYPOSITION);
  CCustomMenu* kept = menu.InsertODPopupMenu(L"Kept", unsigned(-1), MF_BYPOSITION);
  ASSERT_TRUE(empty != nullptr && outer != nullptr && kept != nullptr);
  outer->InsertODPopupMenu(L"Inner", unsigned(-1), MF_BYPOSITION);  // empty: its parent empties too
  // One item is enough to keep a pop-up.
  kept->AppendMenu(MF_STRING, 7, L"Item");
  menu.DeleteEmptyPopup();
  EXPECT_EQ(Items(&menu), (std::vector<std::wstring>{L"A", L"[Kept]"}));
}

TEST_F(CustomMenuTest, FindingItemsWalksEverySubMenu) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 10, L"first");
  CCustomMenu* sub = menu.InsertODPopupMenu(L"Sub", unsigned(-1), MF_BYPOSITION);
  sub->AppendMenu(MF_STRING, 11, L"other");
  sub->AppendMenu(MF_STRING, 10, L"inner");
  menu.AppendMenu(MF_STRING, 10, L"after");  // after the sub-menu: still found
  menu.AppendMenu(MF_STRING, 12, L"last");

  CXArray<CCustomMenu::MenuPosition> found;
  // Command 10 occurs three times. The walk enters a sub-menu where it stands, so the match inside
  // it comes between the two of the outer menu. The last one is at position 2, because the pop-up
  // itself takes position 1.
  ASSERT_EQ(menu.FindMenuOptions(10, found), 3u);
  EXPECT_EQ(found[0].menu, &menu);
  EXPECT_EQ(found[0].position, 0u);
  EXPECT_EQ(found[1].menu, sub);
  EXPECT_EQ(found[1].position, 1u);
  EXPECT_EQ(found[2].menu, &menu);
  EXPECT_EQ(found[2].position, 2u);
  // The call returns 1 for success, not the number of items, although all three are renamed. They
  // keep their command, as the id check below shows.
  ASSERT_EQ(menu.ModifyODMenu(10, L"renamed", nullptr), 1);
  EXPECT_EQ(Items(&menu), (std::vector<std::wstring>{L"renamed", L"[Sub]", L"renamed", L"last"}));
  EXPECT_EQ(Items(sub), (std::vector<std::wstring>{L"other", L"renamed"}));
  EXPECT_EQ(menu.GetMenuItemID(2), 10u);
  EXPECT_EQ(menu.ModifyODMenu(99, L"x", nullptr), 0);

  unsigned position = 0;
  // The last argument decides whether sub-menus are searched. With 0 the command is not found in
  // the outer menu, and the position becomes all ones, as it does for an unknown command.
  EXPECT_EQ(menu.FindMenuOption(11, position, 1), sub);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(menu.FindMenuOption(11, position, 0), nullptr);
  EXPECT_EQ(position, 0xFFFFFFFFu);
  EXPECT_EQ(menu.FindMenuOption(99, position, 1), nullptr);
  EXPECT_EQ(position, 0xFFFFFFFFu);

  CXArray<int> ids;
  // The pop-up has no entry of its own in the list; its two items appear in its place, which makes
  // five ids in depth-first order.
  EXPECT_EQ(menu.GetItemIDs(ids), 5);
  EXPECT_EQ(std::vector<int>(&ids[0], &ids[0] + ids.GetSize()), (std::vector<int>{10, 11, 10, 10, 12}));

  CXTString<wchar_t> text;
  // With flags of 0 the number is a command, looked up in sub-menus too. With MF_BYPOSITION below,
  // the 3 is a position in the outer menu, which holds "last".
  EXPECT_NE(menu.GetMenuText(11, text, 0), 0);
  EXPECT_STREQ(text, L"other");
  EXPECT_NE(menu.SetMenuText(11, L"changed", 0), 0);
  EXPECT_EQ(Items(sub)[0], L"changed");
  EXPECT_EQ(sub->GetMenuItemID(0), 11u);
  EXPECT_NE(menu.GetMenuText(3, text, MF_BYPOSITION), 0);
  EXPECT_STREQ(text, L"last");
  EXPECT_EQ(menu.GetMenuText(99, text, 0), 0);
  EXPECT_EQ(menu.SetMenuText(99, L"x", 0), 0);

  EXPECT_EQ(GetMenuPositionFromID(&menu, 12), 3);
  EXPECT_EQ(GetMenuPositionFromID(&menu, 99), -1);
  // A null menu answers 0, unlike the -1 for a command that is not there.
  EXPECT_EQ(GetMenuPositionFromID(nullptr, 12), 0);
}

TEST_F(CustomMenuTest, KeyboardShortcuts) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  Fill(&menu, {L"&File", L"-", L"&Edit", L"Fish && &Chips"});
  struct Case {
    unsigned ch;
    LRESULT want;
  };
  // The answers have the form WM_MENUCHAR expects: the position in the low word and MNC_EXECUTE in
  // the high word. Separators count as positions, so "&Edit" is 2. The high word also tells a
  // match at position 0, as for 'f', from the plain 0 of no match.
  const Case cases[] = {
      {'E', 2 | (LRESULT(MNC_EXECUTE) << 16)}, {'e', 2 | (LRESULT(MNC_EXECUTE) << 16)},
      {'f', 0 | (LRESULT(MNC_EXECUTE) << 16)}, {'C', 3 | (LRESULT(MNC_EXECUTE) << 16)},
      {'&', 3 | (LRESULT(MNC_EXECUTE) << 16)},  // the doubled ampersand matches too
      {'x', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CCustomMenu::FindKeyboardShortcut(c.ch, 0, &menu), c.want) << char(c.ch);
  CMenu plain;
  plain.CreatePopupMenu();
  Fill(&plain, {L"&Edit"});
  // A plain menu gives 0 even though the letter matches, since just custom menus are searched.
  EXPECT_EQ(CCustomMenu::FindKeyboardShortcut('E', 0, &plain), 0);
}

TEST_F(CustomMenuTest, ImagesByCommand) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  CBitmap red, green, blue, none;
  // One call puts the picture into both shared lists under its command. Images are numbered in the
  // order they arrive, so 21, 22 and 23 become 0, 1 and 2.
  ASSERT_NE(menu.AppendMenuW(MF_STRING, 21, L"red", SolidBitmap(red, RGB(255, 0, 0))), 0);
  menu.AppendMenuW(MF_STRING, 22, L"green", SolidBitmap(green, RGB(0, 255, 0)));
  menu.AppendMenuW(MF_STRING, 23, L"blue", SolidBitmap(blue, RGB(0, 0, 255)));
  for (CCustomToolbarImage* list : {normal, large}) {
    EXPECT_EQ(list->GetImage(21), 0);
    EXPECT_EQ(list->GetImage(23), 2);
    EXPECT_EQ(list->GetImageCount(), 3);
  }
  // The corner at 31, 31 lies outside the 24 pixel source, so finding blue there proves that the
  // picture was scaled and not just copied.
  EXPECT_EQ(ImageList_GetPixel(*large, 2, 31, 31), 0xFF0000FFu);  // blue, stretched to 32
  // An item whose bitmap object holds nothing is drawn by the menu, and its
  // command loses its image.
  menu.InsertMenuW(1, MF_BYPOSITION | MF_STRING, 22, L"again", &none);
  MENUITEMINFOW mii{};
  mii.cbSize = sizeof(mii);
  mii.fMask = MIIM_BITMAP;
  menu.AppendMenuW(MF_STRING, 21, L"no image", &none);
  // The item inserted at 1 pushed the others down, so the last one is at position 4.
  ASSERT_TRUE(menu.GetMenuItemInfo(4, &mii, TRUE));
  EXPECT_EQ(mii.hbmpItem, HBMMENU_CALLBACK);
  EXPECT_EQ(normal->GetImage(21), -1);
  EXPECT_EQ(normal->GetImage(22), -1);
  EXPECT_EQ(normal->GetImageCount(), 3);  // only marked
  // Compaction moves the survivor down.
  EXPECT_TRUE(normal->RemoveImage(99, true));
  EXPECT_EQ(normal->GetImageCount(), 1);
  EXPECT_EQ(normal->GetImage(23), 0);
  EXPECT_EQ(normal->GetCommandOfImage(0), 23);
  // The last image removed with compaction clears the list.
  EXPECT_TRUE(normal->RemoveImage(23, true));
  EXPECT_EQ(normal->GetImageCount(), 0);
  // Once the list is empty there is nothing to remove or compact, so the same call now fails.
  EXPECT_FALSE(normal->RemoveImage(23, true));
  // Removing one of three with compaction lowers the ones after it.
  EXPECT_TRUE(large->RemoveImage(22, true));
  EXPECT_EQ(large->GetImageCount(), 1);  // 21 had been marked before
  EXPECT_EQ(large->GetImage(23), 0);
  CCustomToolbarImage three(16);
  three.SetImage(1, &red);
  three.SetImage(2, &green);
  three.SetImage(3, &blue);
  // Setting an image for a known command reuses its slot, so the count stays at 3. Removing
  // command 2 then moves command 3 from slot 2 to slot 1.
  three.SetImage(2, &blue);  // replaced in place
  EXPECT_EQ(three.GetImageCount(), 3);
  EXPECT_TRUE(three.RemoveImage(2, true));
  EXPECT_EQ(three.GetImage(1), 0);
  EXPECT_EQ(three.GetImage(3), 1);
  EXPECT_EQ(three.GetImageCount(), 2);
}

TEST_F(CustomMenuTest, ImageListChoiceAndLargeMenus) {
  CCustomMenu menu;
  menu.CreatePopupMenu();
  CCustomMenu* sub = menu.InsertODPopupMenu(L"Sub", unsigned(-1), MF_BYPOSITION);
  EXPECT_EQ(menu.GetIconSize(), CSize(24, 24));
  // A change of size is passed down to the sub-menus. Setting the size a menu already has stops at
  // once, which is why the sub-menu changed by hand below keeps its own.
  menu.SetLargeMenu(true);
  EXPECT_TRUE(sub->IsLargeMenu());
  EXPECT_EQ(menu.GetIconSize(), CSize(32, 32));
  sub->SetLargeMenu(false);
  menu.SetLargeMenu(true);  // unchanged: does not descend
  EXPECT_FALSE(sub->IsLargeMenu());
  // With no normal list the large one serves both sizes. The fixture's two pointers no longer name
  // the current lists from here on, until the last line of the test puts new ones in both places.
  CCustomMenu::SetCustomToolbarImage(nullptr, new CCustomToolbarImage(32));
  EXPECT_EQ(CCustomMenu::GetImageList(false), CCustomMenu::GetImageList(true));
  // The new object takes its size from the parent passed in. It is not attached to a menu, so the
  // test deletes it.
  CCustomMenu* child = menu.CreateMenuObject(&menu);
  EXPECT_TRUE(child->IsLargeMenu());
  delete child;
  CCustomMenu::SetCustomToolbarImage(normal = new CCustomToolbarImage(24), large = new CCustomToolbarImage(32));
}

TEST_F(CustomMenuTest, PopupsLayTheirPicturesOutAtTheirMenusSize) {
  CCustomMenu::InitMFCMenu();
  CCustomMenu menu, plain;
  menu.CreatePopupMenu();
  plain.CreatePopupMenu();
  CBitmap red;
  // The cast picks the overload that takes a bitmap object, here with none given.
  menu.AppendMenuW(MF_STRING, 31, L"no picture", static_cast<CBitmap*>(nullptr));
  menu.AppendMenuW(MF_STRING, 32, L"red", SolidBitmap(red, RGB(255, 0, 0)));
  plain.AppendMenuW(MF_STRING, 33, L"plain", static_cast<CBitmap*>(nullptr));
  const struct {
    CCustomMenu* menu;
    bool large;
    // The picture column follows the size of the menu if at least one item has a picture. The
    // plain menu has none and stays at 16 for both settings.
    int side;
  } cases[] = {{&menu, false, 24}, {&menu, true, 32}, {&plain, false, 16}, {&plain, true, 16}};
  for (const auto& c : cases) {
    c.menu->SetLargeMenu(c.large);
    RECT column{};
    const RECT item = GetMenuItemBounds(c.menu->m_hMenu, 0, &column);
    const RECT second = GetMenuItemBounds(c.menu->m_hMenu, 1);
    EXPECT_EQ(column.right - column.left, c.side) << c.side;
    EXPECT_EQ(column.bottom - column.top, c.side) << c.side;
    // Every item of a menu with pictures is tall enough for one.
    EXPECT_EQ(item.bottom - item.top, std::max(int(MENU_ITEM_HEIGHT), c.side + 4)) << c.side;
    // The plain menu has a single item, so there is no second row to compare.
    if (c.menu == &menu) {
      EXPECT_EQ(second.top, item.bottom);
    }
  }
  EXPECT_EQ(GetMenuItemBounds(menu.m_hMenu, 7).bottom, 0) << "no such item";
}

TEST_F(CustomMenuTest, LoadedMenusOwnTheirSubMenus) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU recent = CreatePopupMenu();
  AppendMenuW(recent, MF_STRING, 0xC001, L"one");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), L"Recent");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
  auto* menu = new CCustomMenu;
  ASSERT_EQ(menu->LoadMenuW(bar), 1);
  // FromHandlePermanent does not create temporary wrappers, so a non-null answer proves that
  // loading made a lasting object for each nested menu.
  auto* fileObject = dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(file));
  ASSERT_NE(fileObject, nullptr);
  EXPECT_NE(dynamic_cast<CCustomMenu*>(CMenu::FromHandlePermanent(recent)), nullptr);
  EXPECT_EQ(CCustomMenu().LoadMenuW(static_cast<HMENU>(nullptr)), 0);
  // Deleting the outer object has to destroy the menu bar and the objects of both levels below it.
  // From here on the handles serve as lookup keys only.
  delete menu;
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_EQ(CMenu::FromHandlePermanent(file), nullptr);
  EXPECT_EQ(CMenu::FromHandlePermanent(recent), nullptr);
}

TEST_F(CustomMenuTest, TrackedPopups) {
  HWND owner = MakeTopLevel(L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Scripted keys go to the foreground window, so the owner must be in front before the pop-up
  // opens.
  SetForegroundWindow(owner);
  CWnd* wnd = CWnd::FromHandle(owner);
  CBitmap red;
  struct Case {
    std::vector<UINT> keys;
    unsigned flags;
    unsigned result;
    bool commandSent;
  };
  // With TPM_RETURNCMD the chosen command comes back as the result and no WM_COMMAND is sent.
  // Without it the result is just 1 and the command goes to the owner. Escape gives 0 either way.
  const Case cases[] = {
      {{VK_DOWN, VK_DOWN, VK_RETURN}, TPM_RETURNCMD, 0xC001, false},
      {{VK_DOWN, VK_RETURN}, 0, 1, true},
      {{VK_ESCAPE}, 0, 0, false},
      {{VK_ESCAPE}, TPM_RETURNCMD, 0, false},
  };
  for (const Case& c : cases) {
    CCustomMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenuW(MF_STRING, 0xC000, L"zero", SolidBitmap(red, RGB(255, 0, 0)));
    menu.AppendMenuW(MF_STRING, 0xC001, L"one", static_cast<CBitmap*>(nullptr));
    menu.AppendMenuW(MF_SEPARATOR, 0, nullptr, static_cast<CBitmap*>(nullptr));
    // TrackPopupMenu does not return until the pop-up closes, so its keys must be queued
    // beforehand.
    for (UINT key : c.keys) Tap(key);
    // Clearing the log here limits the counts below to the messages of this one pop-up.
    Log().clear();
    EXPECT_EQ(menu.TrackPopupMenu(CPoint(150, 150), wnd, c.flags, 0), c.result);
    // The command may still wait in the queue when the call returns, so it is pumped before the
    // log is read.
    Pump();
    const std::vector<Record> commands = Messages(WM_COMMAND, owner);
    EXPECT_EQ(commands.size(), c.commandSent ? 1u : 0u);
    if (c.commandSent && !commands.empty()) {
      EXPECT_EQ(LOWORD(commands[0].wParam), 0xC000);
    }
    EXPECT_EQ(Messages(WM_ENTERMENULOOP, owner).size(), 1u);
    EXPECT_EQ(Messages(WM_EXITMENULOOP, owner).size(), 1u);
    EXPECT_EQ(menu.GetMenuItemCount(), 2);  // the trailing separator went
    EXPECT_EQ(normal->GetImage(0xC000), 0);
    // The menu is destroyed explicitly because the image check has to come after that and before
    // the next case adds the picture again.
    menu.DestroyMenu();
    // A tracked pop-up drops the images of temporary commands.
    EXPECT_EQ(normal->GetImage(0xC000), -1);
    EXPECT_EQ(CCustomMenu::IsMenuUpdateLocked(), 0);
  }
}

TEST_F(CustomMenuTest, StringMatchOperators) {
  HWND top = MakeTopLevel(L"search", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 200, 25), CWnd::FromHandle(top), 4));
  SetForegroundWindow(top);
  struct Case {
    int downs;
    const wchar_t* text;
    int caret;
  };
  // The operator replaces the X at 5, and the caret normally ends behind it: " & " is three
  // characters, so 8. For the parentheses and quotes it lands between the pair instead, at 7,
  // ready for the enclosed words.
  const Case cases[] = {
      {1, L"table & leg", 8}, {2, L"table ^ leg", 8},   {3, L"table ! leg", 8},     {4, L"table () leg", 7},
      {5, L"table \"\" leg", 7}, {6, L"table*leg", 6}, {7, L"table?leg", 6},
  };
  for (const Case& c : cases) {
    edit.SetWindowText(L"tableXleg");
    // The selection covers just the X, so the checks also show that the text on both sides stays
    // as it was.
    edit.SetSel(5, 6);
    // As with the tracked pop-ups, the keys are queued first because the call blocks until the
    // menu closes.
    for (int i = 0; i < c.downs; ++i) Tap(VK_DOWN);
    Tap(VK_RETURN);
    EXPECT_TRUE(DisplayStringMatchMenu(&edit)) << c.downs;
    EXPECT_EQ(edit.GetWindowText(), c.text);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, c.caret) << c.downs;
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    Pump();
  }
  // Leaving the menu with Escape reports false and must not touch the text; a missing edit control
  // is refused in the same way.
  edit.SetWindowText(L"keep");
  Tap(VK_ESCAPE);
  EXPECT_FALSE(DisplayStringMatchMenu(&edit));
  EXPECT_EQ(edit.GetWindowText(), L"keep");
  EXPECT_FALSE(DisplayStringMatchMenu(nullptr));
  // The edit object is local to the test, so its window is destroyed here, before the object goes
  // out of scope and TearDown removes the rest.
  edit.DestroyWindow();
}

}  // namespace
