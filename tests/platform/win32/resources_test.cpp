#include <gtest/gtest.h>

#include "platform/win32/kernel.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x7000)); }

const DialogTemplate kAbout{WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 40, L"About", L"MS Shell Dlg", 8,
                            {{WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 25, 20, 50, 14, IDOK, WC_BUTTON, L"OK"}}};

const ResourceSet kEnglish{kEnglishUs,
                           {{1, L"Open"}, {2, L"Only in English"}},
                           {{100, {{MF_POPUP, 0, L"&File", {{MF_STRING, 10, L"&Open", {}}, {MF_SEPARATOR, 0, nullptr, {}}}}}}},
                           {{200, {{FVIRTKEY | FCONTROL, 'O', 10}, {FVIRTKEY, VK_F5, 11}}}},
                           {{300, &kAbout}},
                           {}};
const ResourceSet kFrenchSet{kFrench, {{1, L"Ouvrir"}}, {}, {}, {}, {}};

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResources(Module(), &kEnglish);
    RegisterResources(Module(), &kFrenchSet);
  }
  void TearDown() override {
    SetThreadUILanguage(kEnglishUs);
    UnregisterResources(Module());
    DestroyAll();
  }
};

TEST_F(Resources, StringsFollowTheThreadsLanguage) {
  wchar_t text[32];
  EXPECT_EQ(LoadStringW(Module(), 1, text, 32), 4);
  EXPECT_STREQ(text, L"Open");
  SetThreadUILanguage(kFrench);
  EXPECT_EQ(LoadStringW(Module(), 1, text, 32), 6);
  EXPECT_STREQ(text, L"Ouvrir");
  LoadStringW(Module(), 2, text, 32);
  EXPECT_STREQ(text, L"Only in English");  // English stands in for a missing string
  EXPECT_EQ(LoadStringW(Module(), 1, text, 4), 3);
  EXPECT_STREQ(text, L"Ouv");
  const wchar_t* direct = nullptr;
  EXPECT_EQ(LoadStringW(Module(), 1, reinterpret_cast<LPWSTR>(&direct), 0), 6);
  EXPECT_STREQ(direct, L"Ouvrir");
  EXPECT_EQ(LoadStringW(Module(), 99, text, 32), 0);
  EXPECT_STREQ(text, L"");
}

TEST_F(Resources, MenusAcceleratorsAndDialogs) {
  HMENU bar = LoadMenuW(Module(), MAKEINTRESOURCEW(100));
  ASSERT_NE(bar, nullptr);
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  EXPECT_EQ(GetMenuItemID(file, 0), 10u);
  DestroyMenu(bar);
  EXPECT_EQ(LoadMenuW(Module(), MAKEINTRESOURCEW(101)), nullptr);

  HWND top = MakeTopLevel(L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HACCEL keys = LoadAcceleratorsW(Module(), MAKEINTRESOURCEW(200));
  ASSERT_NE(keys, nullptr);
  Key(VK_CONTROL, true);
  Tap('O');
  Key(VK_CONTROL, false);
  Tap('O');  // without Ctrl: no command
  Tap(VK_F5);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!TranslateAcceleratorW(top, keys, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  const auto commands = Messages(WM_COMMAND, top);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(10, 1));
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(11, 1));
  EXPECT_TRUE(DestroyAcceleratorTable(keys));
  EXPECT_FALSE(DestroyAcceleratorTable(keys));

  // Without a procedure nothing ends the dialog: when Enter and Escape change
  // nothing, the idle loop ends it with Cancel.
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(300), top, nullptr, 0), IDCANCEL);
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(301), top, nullptr, 0), -1);
}

TEST(Icons, AnIconLoadsByModuleAndIdAndOnlyItsHandleReadsBack) {
  static const uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  static const std::vector<BitmapResource> icons = {{7, 2, 2, pixels}};
  RegisterIcons(Module(), &icons);
  const HICON icon = LoadIconW(Module(), MAKEINTRESOURCEW(7));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(Module(), MAKEINTRESOURCEW(7)), icon) << "shared";
  const BitmapResource* picture = GetIconPicture(icon);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->pixels[2], 0xFFFF0000u);
  EXPECT_EQ(LoadIconW(Module(), MAKEINTRESOURCEW(8)), nullptr);
  EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(uintptr_t(0x7001)), MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(LoadIconW(Module(), L"named"), nullptr);
  // A handle that is no loaded icon (a cursor, a stray value) is not read.
  EXPECT_EQ(GetIconPicture(LoadCursorW(nullptr, IDC_ARROW)), nullptr);
  EXPECT_EQ(GetIconPicture(reinterpret_cast<HICON>(uintptr_t(0x1234))), nullptr);
  // The window keeps its big and small icons apart.
  HWND top = MakeTopLevel();
  EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, LPARAM(icon)), 0);
  EXPECT_EQ(HICON(SendMessageW(top, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(HICON(SendMessageW(top, WM_GETICON, ICON_SMALL, 0)), nullptr);
  RegisterIcons(Module(), nullptr);
  EXPECT_EQ(LoadIconW(Module(), MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(GetIconPicture(icon), nullptr);
  DestroyAll();
}

}  // namespace
