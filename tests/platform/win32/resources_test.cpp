/*
 * Checks how resources are found by module and id, and how icons are built, read back and drawn.
 * The Resources fixture registers an English and a French set under one module handle; lookups
 * then depend on the calling thread's UI language, which the tests switch. The icon tests run
 * without the fixture and clean up after themselves. Sets, dialog template and pixels are handed
 * over by address, so they are constants or statics that outlive their registration.
 */
#include <gtest/gtest.h>

#include "platform/win32/gdi.h"
#include "platform/win32/kernel.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// The value serves only as a key: nothing is loaded at that address, and 0x7001 finds no icon
// below.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x7000)); }

// The button is centred: it starts at 25 and is 50 wide in a box of 100 units.
const DialogTemplate kAbout{WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 40, L"About", L"MS Shell Dlg", 8,
                            {{WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 25, 20, 50, 14, IDOK, WC_BUTTON, L"OK"}}};

// Ids differ by kind: strings 1 and 2, menu 100, accelerators 200, dialog 300. The tests ask for
// 99, 101 and 301 to see a failed lookup. Ctrl+O and F5 stand for commands 10 and 11.
const ResourceSet kEnglish{kEnglishUs,
                           {{1, L"Open"}, {2, L"Only in English"}},
                           {{100, {{MF_POPUP, 0, L"&File", {{MF_STRING, 10, L"&Open", {}}, {MF_SEPARATOR, 0, nullptr, {}}}}}}},
                           {{200, {{FVIRTKEY | FCONTROL, 'O', 10}, {FVIRTKEY, VK_F5, 11}}}},
                           {{300, &kAbout}},
                           {}};
// Leaves out string 2, so that a French thread has something to look up in the English set.
const ResourceSet kFrenchSet{kFrench, {{1, L"Ouvrir"}}, {}, {}, {}, {}};

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResources(Module(), &kEnglish);
    RegisterResources(Module(), &kFrenchSet);
  }
  void TearDown() override {
    // The language belongs to the thread and would otherwise stay French for the tests that
    // follow.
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
  // Room for four units means three characters and the terminator; the result is the length
  // copied, not the full 6.
  EXPECT_EQ(LoadStringW(Module(), 1, text, 4), 3);
  EXPECT_STREQ(text, L"Ouv");
  const wchar_t* direct = nullptr;
  // With size 0 the buffer argument is taken as the place for a pointer to the stored string, and
  // nothing is copied.
  EXPECT_EQ(LoadStringW(Module(), 1, reinterpret_cast<LPWSTR>(&direct), 0), 6);
  EXPECT_STREQ(direct, L"Ouvrir");
  // A missing id also empties the buffer, which still held "Ouv" from before.
  EXPECT_EQ(LoadStringW(Module(), 99, text, 32), 0);
  EXPECT_STREQ(text, L"");
}

TEST_F(Resources, MenusAcceleratorsAndDialogs) {
  HMENU bar = LoadMenuW(Module(), MAKEINTRESOURCEW(100));
  ASSERT_NE(bar, nullptr);
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  EXPECT_EQ(GetMenuItemID(file, 0), 10u);
  // Destroys the submenu too, so file must not be used after this.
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
  // Keys are offered to the table first. One that became a command must not be dispatched as well,
  // or the window would also see it as ordinary input.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!TranslateAcceleratorW(top, keys, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  const auto commands = Messages(WM_COMMAND, top);
  ASSERT_EQ(commands.size(), 2u);
  // The high word 1 marks a command from an accelerator; a menu choice would have 0.
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(10, 1));
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(11, 1));
  EXPECT_TRUE(DestroyAcceleratorTable(keys));
  EXPECT_FALSE(DestroyAcceleratorTable(keys));

  // Without a procedure nothing ends the dialog: when Enter and Escape change
  // nothing, the idle loop ends it with Cancel.
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(300), top, nullptr, 0), IDCANCEL);
  // A missing template gives -1, which cannot be mistaken for the id of a button.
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
  // WM_SETICON answers with the icon it replaces, here none.
  EXPECT_EQ(SendMessageW(top, WM_SETICON, ICON_BIG, LPARAM(icon)), 0);
  EXPECT_EQ(HICON(SendMessageW(top, WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(HICON(SendMessageW(top, WM_GETICON, ICON_SMALL, 0)), nullptr);
  // Null withdraws the module's icons. A handle loaded earlier then reads back as null, though the
  // caller still holds it.
  RegisterIcons(Module(), nullptr);
  EXPECT_EQ(LoadIconW(Module(), MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(GetIconPicture(icon), nullptr);
  DestroyAll();
}

// A 2 x 2 32-bit bitmap of top-down pixels.
HBITMAP Pixels2x2(const uint32_t (&p)[4]) {
  BITMAPINFO info{};
  // The negative height makes the rows run top-down, so p[0] is the top left pixel; a positive one
  // would swap the two rows.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SetDIBits(nullptr, b, 0, 2, p, &info, DIB_RGB_COLORS);
  return b;
}

std::vector<uint32_t> PixelsOf(HBITMAP b) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // The filler makes pixels that GetDIBits did not write stand out. A failed read gives an empty
  // vector, which no comparison with four pixels can match.
  std::vector<uint32_t> p(4, 0xDEADBEEFu);
  if (GetDIBits(nullptr, b, 0, 2, p.data(), &info, DIB_RGB_COLORS) != 2) p.clear();
  return p;
}

// Icons made from a colour bitmap and a mask: the picture takes the mask's
// transparency when the colours have no alpha, their alpha otherwise; the
// parts read back as given; drawn, a transparent pixel leaves the
// background.
TEST(Icons, MadeIconsKeepTheirPartsAndDrawWithTheirTransparency) {
  const uint32_t colours[4] = {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00FFFFFFu};  // no alpha
  // White in the mask means transparent, so only the top right pixel is.
  const uint32_t maskPixels[4] = {0, 0xFFFFFFu, 0, 0};
  HBITMAP colour = Pixels2x2(colours), mask = Pixels2x2(maskPixels);
  // FALSE makes a cursor, with its hot spot at (1, 0).
  ICONINFO info{FALSE, 1, 0, mask, colour};
  HICON cursor = CreateIconIndirect(&info);
  ASSERT_NE(cursor, nullptr);
  DeleteObject(colour), DeleteObject(mask);  // copied
  const BitmapResource* picture = GetIconPicture(cursor);
  ASSERT_NE(picture, nullptr);
  // Pixel 0 is 0x000000FF with mask 0, so it becomes opaque: 0xFF0000FF. Pixel 1 is masked and
  // keeps alpha 0.
  EXPECT_EQ((std::vector<uint32_t>(picture->pixels, picture->pixels + 4)),
            (std::vector<uint32_t>{0xFF0000FFu, 0x0000FF00u, 0xFFFF0000u, 0xFFFFFFFFu}));
  ICONINFO parts{};
  ASSERT_TRUE(GetIconInfo(cursor, &parts));
  EXPECT_FALSE(parts.fIcon);
  EXPECT_EQ(parts.xHotspot, 1u);
  EXPECT_EQ(PixelsOf(parts.hbmColor), (std::vector<uint32_t>(colours, colours + 4)));
  const std::vector<uint32_t> readMask = PixelsOf(parts.hbmMask);
  ASSERT_EQ(readMask.size(), 4u);
  // Only the colour bits are compared; the top byte of a mask pixel is left open.
  EXPECT_EQ(readMask[0] & 0xFFFFFFu, 0u);
  EXPECT_EQ(readMask[1] & 0xFFFFFFu, 0xFFFFFFu);
  // GetIconInfo hands out new bitmaps that the caller must delete.
  DeleteObject(parts.hbmColor), DeleteObject(parts.hbmMask);

  // Drawn onto grey: the transparent pixel stays grey.
  HBITMAP canvas = CreateCompatibleBitmap(nullptr, 4, 4);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  const RECT all{0, 0, 4, 4};
  HBRUSH grey = CreateSolidBrush(RGB(100, 100, 100));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  // The 2 x 2 picture covers (1, 1) to (2, 2); the hot spot does not shift it. Pixel 0x000000FF is
  // blue, since pixels keep blue in the low byte, while RGB() puts red there.
  EXPECT_TRUE(DrawIcon(dc, 1, 1, cursor));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(100, 100, 100));
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(100, 100, 100));
  // A bitmap should not be deleted while selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);

  // Colours with alpha keep it; no mask is needed.
  const uint32_t withAlpha[4] = {0x800000FFu, 0xFF00FF00u, 0x00FF0000u, 0xFFFFFFFFu};
  // One half-transparent and one fully transparent pixel: both alpha values must survive, as any
  // alpha at all means that the colours decide.
  colour = Pixels2x2(withAlpha);
  ICONINFO alphaInfo{TRUE, 0, 0, nullptr, colour};
  HICON icon = CreateIconIndirect(&alphaInfo);
  DeleteObject(colour);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(GetIconPicture(icon)->pixels[0], 0x800000FFu);
  EXPECT_EQ(GetIconPicture(icon)->pixels[2], 0x00FF0000u);

  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DestroyIcon(cursor));
  // Once destroyed, the handle is no longer recognised, and both ways of reading it fail.
  EXPECT_EQ(GetIconPicture(cursor), nullptr);
  EXPECT_FALSE(GetIconInfo(cursor, &parts));
  // With neither colours nor mask there is nothing to build from.
  ICONINFO empty{TRUE, 0, 0, nullptr, nullptr};
  EXPECT_EQ(CreateIconIndirect(&empty), nullptr);
}

}  // namespace
