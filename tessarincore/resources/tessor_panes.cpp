/*
 * Paints two small pictures in memory, builds one menu in two languages, and registers both under
 * a made-up module handle. The sole entry point forwards to a function whose static locals do the
 * work on the first call; later calls just return the same handle. The pixel arrays, the bitmap
 * table that points into them and the resource sets are all static, so the addresses handed over
 * stay valid after the call.
 */
#include "tessarincore/resources/tessor_panes.h"

#include <array>
#include <cstdint>

#include "platform/win32/menus.h"
#include "platform/win32/resources.h"

namespace {

// Only its address matters: it is the key for registration and, cast, the returned handle. The
// value is never read.
char g_paneModule;

constexpr int kSide = 16;
constexpr uint32_t kBlank = 0xFFFFFFFFu;  // the image lists' mask colour

// Four 16 x 16 state images side by side; the second is a closed padlock.
struct LockStates {
  std::array<uint32_t, 4 * kSide * kSide> pixels{};
  LockStates() {
    pixels.fill(kBlank);
    constexpr int left = kSide;  // the second image
    // Rows are 64 pixels wide because the four images share them. For example, set(3, 7, c) writes
    // index 7 * 64 + 16 + 3 = 467.
    auto set = [&](int x, int y, uint32_t c) { pixels[size_t(y * 4 * kSide + left + x)] = c; };
    constexpr uint32_t body = 0xFFC89B28u, shackle = 0xFF505050u, hole = 0xFF302000u;
    for (int y = 7; y <= 14; ++y)
      for (int x = 3; x <= 12; ++x) set(x, y, body);
    // Drawn after the body, so at row 7 the shackle's legs overwrite it in columns 5 and 10.
    for (int y = 2; y <= 7; ++y) {
      set(5, y, shackle);
      set(10, y, shackle);
    }
    for (int x = 5; x <= 10; ++x) set(x, 2, shackle);
    for (int y = 9; y <= 12; ++y) set(7, y, hole), set(8, y, hole);
  }
};

// The optimization pane's picture: a slider over a bar.
struct PanePicture {
  std::array<uint32_t, kSide * kSide> pixels{};
  PanePicture() {
    pixels.fill(kBlank);
    for (int x = 2; x <= 13; ++x) pixels[size_t(8 * kSide + x)] = 0xFF404040u;
    // The knob comes after the bar and covers its columns 9 to 11 at row 8.
    for (int y = 4; y <= 12; ++y)
      for (int x = 9; x <= 11; ++x) pixels[size_t(y * kSide + x)] = 0xFF2060C0u;
  }
};

// The texts are matched to commands by position, so each language must list them in this order:
// t[0] titles the submenu, t[1] to t[4] fill it, t[5] to t[7] follow it.
MenuResource ObjectMenu(const std::array<const wchar_t*, 8>& t) {
  return MenuResource{3136,
                      {{MF_POPUP, 0, L"",
                        {{MF_POPUP, 0, t[0],
                          {{MF_STRING, 43004, t[1], {}},
                           {MF_SEPARATOR, 0, nullptr, {}},
                           {MF_STRING, 43006, t[2], {}},
                           {MF_STRING, 43003, t[3], {}},
                           {MF_SEPARATOR, 0, nullptr, {}},
                           {MF_STRING, 43008, t[4], {}}}},
                         {MF_SEPARATOR, 0, nullptr, {}},
                         {MF_STRING, 43005, t[5], {}},
                         {MF_STRING, 43002, t[6], {}},
                         {MF_SEPARATOR, 0, nullptr, {}},
                         {MF_STRING, 43007, t[7], {}}}}}};
}

HINSTANCE Register() {
  static const LockStates locks;
  static const PanePicture pane;
  // Holds raw pointers into the two pictures above, which must therefore be built first.
  static const std::vector<BitmapResource> bitmaps = {
      {IDB_TESSOR_LOCK_STATES, 4 * kSide, kSide, locks.pixels.data()},
      {IDB_TESSOR_PANE, kSide, kSide, pane.pixels.data()},
  };
  static const ResourceSet english = {
      kEnglishUs,
      {},
      {ObjectMenu({L"&Selection", L"&Select Children\tAlt+Clic", L"&Expand", L"&Collapse", L"Unlock Optimization",
                   L"E&xpand All", L"Collapse &All", L"Unlock Optimization "})},
      {},
      {},
      bitmaps};
  // Carries the menu only; the bitmaps are listed in the English set alone.
  static const ResourceSet french = {
      kFrench,
      {},
      {ObjectMenu({L"&Sélection", L"Sélectionner les &enfants\tAlt+Clic", L"&Déplier", L"&Replier",
                   L"Déverrouiller l'optimisation", L"Tout &déplier", L"Tout &replier",
                   L"Déverrouiller l'optimisation "})},
      {},
      {},
      {}};
  // A static initialiser runs once, even with concurrent first calls, so neither set is registered
  // twice.
  static const bool registered = [] {
    RegisterResources(&g_paneModule, &english);
    RegisterResources(&g_paneModule, &french);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_paneModule);
}

}  // namespace

HINSTANCE TessorPaneModule() { return Register(); }
