/*
 * Builds the main dialog in two languages, paints its picture and the program icon in memory, and
 * registers them with the string table under one module handle. Register does all of this on its
 * first call and afterwards only returns the handle. Both public functions go through it, so a
 * lookup cannot come before the registration.
 */
#include "tessarinapp/app_resources.h"

#include <array>
#include <cstdlib>
#include <vector>
#include <cstdint>

#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// Only the address matters: it serves as a unique module handle, and the value is never read.
char g_appModule;

const XStringResource kAppStrings[] = {
    {IDS_ABOUT_TESSARIN, L"About Tessarin...", L"A propos de Tessarin..."},
    {IDS_COMMAND_LINE_HELP, L"Help about command line switches",
     L"Aide sur les paramètres de la ligne de commande"},
};

struct Texts {
  const wchar_t* file;
  const wchar_t* batch;
  const wchar_t* options;
  const wchar_t* exit;
};

// Both languages share this layout, so a longer caption has to fit the same button width. The exit
// button carries IDOK and is the default button.
DialogTemplate MainDialog(const Texts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
      WS_EX_APPWINDOW,
      0, 0, 227, 215, L"Tessarin", L"MS Shell Dlg", 8,
      {
          {kChild | SS_BITMAP | SS_CENTERIMAGE, 0, 7, 7, 213, 105, IDC_MAIN_PICTURE, WC_STATIC, L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 63, 128, 100, 21, IDC_OPTIMIZE_FILE, WC_BUTTON, t.file},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 63, 156, 100, 21, IDC_BATCH, WC_BUTTON, t.batch},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 199, 50, 14, IDC_OPTIONS, WC_BUTTON, t.options},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 170, 199, 50, 14, IDOK, WC_BUTTON, t.exit},
      }};
}

// The dialog's picture: a band of the product's blue fading to white.
struct Picture {
  static constexpr int kWidth = 320, kHeight = 160;
  std::array<uint32_t, kWidth * kHeight> pixels{};
  Picture() {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // fade falls from 255 in the top row to 57 in the last (159 * 200 / 160 = 198), so the
        // colour runs from (64, 128, 255) to (213, 227, 255).
        const int fade = 255 - (y * 200) / kHeight;
        const uint32_t r = uint32_t(255 - fade * 3 / 4), g = uint32_t(255 - fade / 2), b = 255u;
        pixels[size_t(y * kWidth + x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
  }
};

// The program icon: the product's blue with a white triangle, a mesh's face.
struct Icon {
  static constexpr int kSide = 32;
  std::array<uint32_t, kSide * kSide> pixels{};
  Icon() {
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // The half width grows with each row: at y = 6 only x = 16 is white, at y = 25 the limit
        // is 19 * 13 / 10 = 24, which gives x = 4 to 28.
        const bool face = y >= 6 && y < 26 && 2 * std::abs(x - kSide / 2) <= (y - 6) * 13 / 10;
        pixels[size_t(y * kSide + x)] = face ? 0xFFFFFFFFu : 0xFF2F6FC8u;
      }
  }
};

// The registered objects are static because their addresses are handed over and must stay valid
// after the return.
HINSTANCE Register() {
  static const DialogTemplate english =
      MainDialog({L"Optimize a &File...", L"&Batch Optimization...", L"Options", L"E&xit"});
  static const DialogTemplate french =
      MainDialog({L"Optimiser un fichier...", L"Optimisation par &lot...", L"Options", L"&Quitter"});
  static const Picture picture;
  static const Icon icon;
  // Points into the pixels of icon, which therefore has to be declared first.
  static const std::vector<BitmapResource> icons = {{IDI_TESSARIN, Icon::kSide, Icon::kSide, icon.pixels.data()}};
  static const ResourceSet englishSet = {
      kEnglishUs, {}, {}, {}, {{IDD_TESSARIN_MAIN, &english}},
      {{IDB_TESSARIN_PICTURE, Picture::kWidth, Picture::kHeight, picture.pixels.data()}}};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{IDD_TESSARIN_MAIN, &french}}, {}};
  // The initializer of a static runs once, even with concurrent first calls, so nothing is
  // registered twice.
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_appModule), &englishSet);
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_appModule), &frenchSet);
    RegisterIcons(reinterpret_cast<HINSTANCE>(&g_appModule), &icons);
    xRegisterStringTable(reinterpret_cast<HINSTANCE>(&g_appModule), kAppStrings,
                         sizeof kAppStrings / sizeof kAppStrings[0]);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_appModule);
}

}  // namespace

HINSTANCE TessarinAppResources() { return Register(); }

const DialogTemplate* TessarinMainTemplate() {
  return FindDialogResource(TessarinAppResources(), MAKEINTRESOURCEW(WORD(IDD_TESSARIN_MAIN)));
}
