// The settings combo box, the hot-key control and the position button,
// headless: item flags and records, the default choice with its check
// box, the context menu, the hot key that never empties, and the grid
// button's cells and drawing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/window_timers.h"
#include "qorltools/controls/custom_combo_box.h"
#include "qorltools/controls/custom_hot_key_ctrl.h"
#include "qorltools/controls/position_button.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/services/profile_utils.h"
#include "tests/qorltools/custom_tree_support.h"

namespace {

constexpr int kCheckId = 40;
constexpr int kComboId = 41;

class CommandParent : public treetest::ParentWnd {
 public:
  std::vector<std::pair<int, int>> commands;  // (id, code)
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // A control's notification carries its window handle in lParam, while menu and accelerator
    // commands carry zero and are not recorded. The message still goes on to the base class.
    if (message == WM_COMMAND && lParam != 0) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return treetest::ParentWnd::WindowProc(message, wParam, lParam);
  }
};

class TestCombo : public CCustomComboBox {
 public:
  using CCustomComboBox::ButtonVerifyData;
  using CCustomComboBox::OnRightClick;
  using CCustomComboBox::RunMenuCommand;
};

class SettingsControls : public ::testing::Test {
 protected:
  void SetUp() override {
    UseManualClock(20000);
    ASSERT_TRUE(parent.Make());
    ::SetForegroundWindow(parent.m_hWnd);
    // Three states are needed because the box also shows that the selection differs from the
    // default. It is made before any combo box, whose settings list refers to it by its id.
    ASSERT_TRUE(check.Create(L"Default", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, RECT{220, 10, 320, 30}, &parent, kCheckId));
  }
  void TearDown() override {
    // The controls go before their parent. The hot-key and button tests never create the combo
    // box, so this also runs on an object without a window.
    combo.DestroyWindow();
    check.DestroyWindow();
    parent.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    UseSystemClock();
  }
  // The default style has an edit box for the tests that type a text; those that only select pass
  // CBS_DROPDOWNLIST. CBS_HASSTRINGS makes the owner-drawn list keep its texts, so that they can
  // be searched and read back.
  void MakeCombo(DWORD type = CBS_DROPDOWN) {
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | type | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             RECT{10, 10, 210, 200}, &parent, kComboId));
  }
  void MakeSettings(int mode, const wchar_t* defaultChoice = L"Medium") {
    MakeCombo();
    CXArray<CXTString<wchar_t>> choices;
    // The tests rely on this order: Low is item 0, Medium 1 and High 2.
    for (const wchar_t* c : {L"Low", L"Medium", L"High"}) choices.Add(CXTString<wchar_t>(c));
    combo.SetSettingsList(nullptr, kCheckId, choices, defaultChoice, mode);
  }
  std::wstring Text() { return combo.GetWindowText(); }
  // Gives the index of the item marked as default, or -1 when there is none.
  int Default() { return combo.FindItem(0, COMBOITEM_DEFAULT); }

  CommandParent parent;
  CButton check;
  TestCombo combo;
};

TEST_F(SettingsControls, ItemRecordsCarryFlagsAndAlternateTexts) {
  MakeCombo(CBS_DROPDOWNLIST);
  for (const wchar_t* t : {L"a", L"b", L"c"}) combo.AddString(t);
  EXPECT_EQ(combo.FindItem(-1, COMBOITEM_BOLD), -1);
  combo.SetItemFlags(2, 1, COMBOITEM_BOLD | COMBOITEM_DEFAULT);
  combo.EnableItem(1, 0);
  EXPECT_EQ(combo.FindItem(-1, COMBOITEM_BOLD), 2);
  EXPECT_EQ(combo.FindItem(0, COMBOITEM_DISABLED), 1);
  // The search runs forward from the given index and does not wrap: item 1 is disabled, but a
  // search from 2 misses it.
  EXPECT_EQ(combo.FindItem(2, COMBOITEM_DISABLED), -1);
  EXPECT_EQ(combo.CreateItemData(3), nullptr) << "no such item";
  combo.SetAlternateString(0, L"first");
  EXPECT_EQ(combo.SelectItem(1), combo.GetCurSel()) << "a disabled item is not selected";
  EXPECT_EQ(combo.SelectItem(2), 2);
  // An index past the end leaves the selection alone and returns the current one, as a disabled
  // item does.
  EXPECT_EQ(combo.SelectItem(7), 2);
  combo.DeleteString(0);  // its record and alternate text go with it
  // The disabled item has moved from index 1 to 0 and its flag has moved with it.
  EXPECT_EQ(combo.FindItem(0, COMBOITEM_DISABLED), 0);
  combo.DeleteAllItems();
  EXPECT_EQ(combo.GetCount(), 0);
  // The text starts out filled so that the test can tell emptying it from leaving it untouched.
  CXTString<wchar_t> text(L"stale");
  GetComboItemText(&combo, 0, text);
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(SettingsControls, SelectingADisabledEntrySnapsBackToThePreviousOne) {
  MakeCombo(CBS_DROPDOWNLIST);
  for (const wchar_t* t : {L"a", L"b", L"c"}) combo.AddString(t);
  combo.EnableItem(1, 0);
  combo.SetCurSel(0);
  combo.SetFocus();
  // The key would move the selection from 0 to the disabled 1. It goes back to 0 and does not skip
  // on to 2; the second half checks the same upwards from 2.
  treetest::KeyWith(VK_DOWN);
  EXPECT_EQ(combo.GetCurSel(), 0);
  combo.SetCurSel(2);
  treetest::KeyWith(VK_UP);
  EXPECT_EQ(combo.GetCurSel(), 2);
}

TEST_F(SettingsControls, TheDefaultChoiceIsBoldSelectedAndChecked) {
  // The given spelling differs from the list's Medium only in case and still matches it. The edit
  // box shows the text as given, while GetDefaultSetting returns the spelling of the list.
  MakeSettings(0, L"medium");
  EXPECT_EQ(Default(), 1);
  EXPECT_EQ(combo.GetItemFlags(1), COMBOITEM_BOLD | COMBOITEM_DEFAULT);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_EQ(Text(), L"medium");
  CXTString<wchar_t> name;
  EXPECT_EQ(combo.GetDefaultSetting(name), 1);
  EXPECT_TRUE(name == L"Medium");
  // The window is destroyed so that the same object can create a new one with the other mode.
  combo.DestroyWindow();
  MakeSettings(COMBO_CASE_SENSITIVE, L"medium");
  EXPECT_EQ(Default(), -1) << "case counts";
  EXPECT_EQ(combo.GetStringIndex(L"medium"), -1);
  EXPECT_EQ(combo.GetStringIndex(L"Medium"), 1);
}

TEST_F(SettingsControls, TheCheckBoxRemovesTheDefaultOrMovesItToTheSelection) {
  MakeSettings(0);
  combo.SelectItem(1);
  // Called directly in place of a click on the check box. What it does depends on the selection: a
  // selected default is removed, and any other selected item becomes the default.
  combo.ButtonVerifyData(kCheckId, 0, &combo);
  EXPECT_EQ(Default(), -1) << "the default was selected: it goes";
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  combo.SelectItem(2);
  combo.ButtonVerifyData(kCheckId, 0, &combo);
  // No default was left at this point, so the selected item simply becomes it.
  EXPECT_EQ(Default(), 2);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  combo.SelectItem(0);
  EXPECT_EQ(check.GetCheck(), BST_INDETERMINATE) << "another choice than the default";
  combo.ButtonVerifyData(kCheckId, 0, &combo);
  EXPECT_EQ(Default(), 0) << "the default moves to the selection";
  combo.ButtonVerifyData(kCheckId + 1, 0, &combo);
  EXPECT_EQ(Default(), 0) << "another button changes nothing";
}

TEST_F(SettingsControls, TypedTextsAreAddedAndDeletedWithTheirNotifications) {
  MakeSettings(0);
  ::SetWindowTextW(combo.m_hWnd, L"Ultra");
  combo.RunMenuCommand(ID_COMBO_ADD);
  EXPECT_EQ(combo.GetCount(), 4);
  // Only the presence of the new entry is checked, not its position in the list.
  EXPECT_GE(combo.GetStringIndex(L"Ultra"), 0);
  ASSERT_FALSE(parent.commands.empty());
  EXPECT_EQ(parent.commands.back(), std::make_pair(kComboId, kComboChoiceAdded));
  // The edit box still holds Ultra, so that is the entry deleted; the text is cleared along with
  // it.
  combo.RunMenuCommand(ID_COMBO_DELETE);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(Text(), L"");
  EXPECT_EQ(parent.commands.back(), std::make_pair(kComboId, kComboChoiceDeleting));
}

TEST_F(SettingsControls, AnOwnerKeptListOnlyNotifiesItsParent) {
  MakeSettings(COMBO_OWNER_KEEPS_LIST);
  ::SetWindowTextW(combo.m_hWnd, L"Ultra");
  // Forgets the notifications of the setup, so that the size checked below counts the add command
  // alone.
  parent.commands.clear();
  combo.RunMenuCommand(ID_COMBO_ADD);
  EXPECT_EQ(combo.GetCount(), 3);
  ASSERT_EQ(parent.commands.size(), 1u);
  EXPECT_EQ(parent.commands[0].second, kComboChoiceAdded);
  combo.RunMenuCommand(ID_COMBO_SET_DEFAULT);
  // The parent did not add Ultra, so there is no item to mark. The result -1 also means that
  // Medium does not carry the mark.
  EXPECT_EQ(Default(), -1) << "a choice still missing is not marked";
}

TEST_F(SettingsControls, TheContextMenuOffersWhatTheTextAllows) {
  MakeSettings(0);
  ::SetWindowTextW(combo.m_hWnd, L"Ultra");
  // The keys are sent before the menu opens, because OnRightClick returns only after the menu has
  // closed and nothing could be pressed in between.
  wintest::Tap(VK_DOWN);
  wintest::Tap(VK_RETURN);
  combo.OnRightClick();  // the first item: "Add To List"
  EXPECT_GE(combo.GetStringIndex(L"Ultra"), 0);
  wintest::Tap(VK_DOWN);
  wintest::Tap(VK_RETURN);
  combo.OnRightClick();  // "Add To List" is greyed now: the first item taken is "Delete From List"
  EXPECT_EQ(combo.GetStringIndex(L"Ultra"), -1);
}

// ---- The hot-key control ----

class TestHotKey : public CCustomHotKeyCtrl {
 public:
  using CCustomHotKeyCtrl::SetValidKeys;
};

TEST_F(SettingsControls, ClearingTheHotKeyRestoresThePreviousKey) {
  TestHotKey hot;
  ASSERT_TRUE(hot.Create(WS_CHILD | WS_VISIBLE, RECT{10, 220, 200, 240}, &parent, 50));
  // Gives the control a key to fall back on: setting 0 next brings back Ctrl+K, while the plain J
  // set later replaces it as usual.
  hot.SetHotKey('K', HOTKEYF_CONTROL);
  hot.SetHotKey(0, 0);
  // The low byte is the key and the high byte the modifiers.
  EXPECT_EQ(hot.GetHotKey(), DWORD(MAKEWORD('K', HOTKEYF_CONTROL)));
  hot.SetHotKey('J', 0);
  EXPECT_EQ(hot.GetHotKey(), DWORD('J'));
  EXPECT_EQ(hot.SendMessage(WM_HELP), 1);
  hot.DestroyWindow();
}

TEST_F(SettingsControls, TheHotKeyCapturesOnlyItsValidKeys) {
  TestHotKey hot;
  ASSERT_TRUE(hot.Create(WS_CHILD | WS_VISIBLE, RECT{10, 220, 200, 240}, &parent, 50));
  struct Case {
    UINT key;
    BOOL swallowed;
    DWORD hotKey;
  };
  // The cases run in order on one control, so each expected hot key includes what came before. F12
  // is swallowed without being taken, Return and Tab are passed on, and Space stays the hot key
  // through the Tab case until Escape replaces it.
  const std::vector<Case> cases = {{VK_F12, TRUE, 0}, {VK_RETURN, FALSE, 0}, {VK_SPACE, TRUE, VK_SPACE},
                                   {VK_TAB, FALSE, VK_SPACE}, {VK_ESCAPE, TRUE, VK_ESCAPE}};
  for (const Case& c : cases) {
    MSG msg{hot.m_hWnd, WM_KEYDOWN, c.key, 0, 0, POINT{}};
    parent.commands.clear();
    // Walks from the control up to the parent as a message loop does; a true result means that the
    // key goes no further.
    EXPECT_EQ(CWnd::WalkPreTranslateTree(parent.m_hWnd, &msg), c.swallowed) << c.key;
    EXPECT_EQ(LOBYTE(hot.GetHotKey()), c.hotKey) << c.key;
    const bool notified = !parent.commands.empty() && parent.commands.back().second == EN_CHANGE;
    // A change is announced exactly when the pressed key became the hot key. For F12 the hot key
    // stays 0, so no notification is expected; for Space the two are equal.
    EXPECT_EQ(notified, c.hotKey == c.key) << c.key;
  }
  // Tab was passed on in the cases above; with this flag it is captured like the other valid keys.
  hot.SetValidKeys(HOTKEY_VALID_TAB);
  MSG tab{hot.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, POINT{}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(parent.m_hWnd, &tab));
  EXPECT_EQ(LOBYTE(hot.GetHotKey()), VK_TAB);
  hot.DestroyWindow();
}

// ---- The position button ----

TEST_F(SettingsControls, GridCellsBecomeAlignmentFlags) {
  struct Case {
    int columns, rows, x, y, flags;
  };
  // With two columns or rows the second one already counts as right or bottom, and the middle is
  // left out. A single one counts as left or top, as in the 1 x 3 grid, where row 1 is the middle.
  const std::vector<Case> cases = {
      {3, 3, 0, 0, POSITION_LEFT | POSITION_TOP},    {3, 3, 2, 2, POSITION_RIGHT | POSITION_BOTTOM},
      {3, 3, 1, 1, POSITION_CENTER | POSITION_MIDDLE}, {2, 2, 1, 1, POSITION_RIGHT | POSITION_BOTTOM},
      {2, 2, 0, 0, POSITION_LEFT | POSITION_TOP},    {1, 1, 0, 0, POSITION_LEFT | POSITION_TOP},
      {1, 3, 0, 1, POSITION_LEFT | POSITION_MIDDLE},
  };
  CPositionButton button;
  for (const Case& c : cases) {
    button.SetGrid(c.columns, c.rows);
    button.SetPosition(c.x, c.y);
    EXPECT_EQ(button.GetPosition(), c.flags) << c.columns << "x" << c.rows << " " << c.x << "," << c.y;
    // Both start at a value that no cell has, so a coordinate left unset would show.
    int x = -1, y = -1;
    button.GetPosition(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y));
  }
  EXPECT_EQ(CPositionButton::XYToAlignFlag(2, 0), POSITION_RIGHT | POSITION_TOP);
  button.SetGrid(4, 3);
  button.SetPosition(0, 0);
  // The same cell 0,0 gives LEFT and TOP in the 3 x 3, 2 x 2 and 1 x 1 grids above.
  EXPECT_EQ(button.GetPosition(), POSITION_LEFT | POSITION_MIDDLE) << "grids above 3 x 3 are not encoded";
}

TEST_F(SettingsControls, AClickInTheRightmostPixelsPicksTheRightColumn) {
  CPositionButton button;
  ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE, RECT{10, 250, 110, 350}, &parent, 60));
  // Owner drawing without the visual-style controls, custom drawing with them.
  EXPECT_EQ((button.GetStyle() & BS_TYPEMASK) == BS_OWNERDRAW, !IsXPCommonControls());
  // The button is 100 pixels wide and a third of that is 33 in whole pixels. 99 / 33 is 3, one
  // past the last column, so this pixel must still be counted as column 2.
  POINT p{99, 5};
  ::ClientToScreen(button.m_hWnd, &p);
  treetest::ClickWith(p);
  EXPECT_EQ(button.GetPosition(), POSITION_RIGHT | POSITION_TOP);
  // The same edge case for the rows: x 0 is the left column and y 99 must fall into the bottom
  // row.
  p = POINT{0, 99};
  ::ClientToScreen(button.m_hWnd, &p);
  treetest::ClickWith(p);
  EXPECT_EQ(button.GetPosition(), POSITION_LEFT | POSITION_BOTTOM);

  // The chosen cell is grey inside a white grid of dotted black lines.
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made compatible with the screen and not with dc, because a new memory context holds a
  // monochrome bitmap and the colours would be lost.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 100);
  // The previous bitmap is kept to be selected again at the end, as a bitmap should not be deleted
  // while a context holds it.
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  button.Draw(CDC::FromHandle(dc), CRect(0, 0, 100, 100));
  // The last click chose column 0 and row 2. With cells of about 33 pixels, 15,85 lies inside that
  // cell and 50,50 in the centre one.
  EXPECT_EQ(::GetPixel(dc, 15, 85), COLORREF(0xC0C0C0)) << "inside the chosen cell";
  EXPECT_EQ(::GetPixel(dc, 50, 50), RGB(255, 255, 255)) << "inside another cell";
  // The first vertical line runs at x 33. Two neighbouring pixels on it, y 11 and y 12, differ in
  // colour, which shows the dots.
  EXPECT_EQ(::GetPixel(dc, 33, 11), RGB(0, 0, 0)) << "a grid line";
  EXPECT_EQ(::GetPixel(dc, 33, 12), RGB(255, 255, 255)) << "dotted in a large button";
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  button.DestroyWindow();
}

}  // namespace
