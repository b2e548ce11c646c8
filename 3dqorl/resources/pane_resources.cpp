/*
 * Describes the tree panes' dialogs, menus and pictures as C++ data and registers them under a
 * module handle that is just the address of a local char. Registration takes two routes with that
 * same key: the strings go in while this unit's globals are initialised, the dialogs, menus and
 * pictures on the first call of PaneResources. FindPaneTemplate goes through PaneResources, so a
 * lookup needs no earlier setup. The registered sets point at function statics, which must keep
 * their addresses for as long as the sets are in use.
 */
#include "3dqorl/resources/pane_resources.h"

#include <array>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/item_views.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// Only its address matters: it is unique in the process, so it can serve as a module key. The
// handle made from it must not be given to Windows calls that expect a loaded module.
char g_paneModule;

constexpr int kIcon = 16;

// A 16 x 16 picture: a frame of the dark colour around a field of the
// light one, with a diagonal of the dark colour when marked.
struct TreePicture {
  std::array<uint32_t, kIcon * kIcon> pixels{};
  TreePicture(uint32_t light, uint32_t dark, bool marked) {
    for (int y = 0; y < kIcon; ++y)
      for (int x = 0; x < kIcon; ++x) {
        const bool inside = x >= 2 && x <= 13 && y >= 2 && y <= 13;
        const bool edge = inside && (x == 2 || x == 13 || y == 2 || y == 13);
        uint32_t c = 0xFFFFFFFFu;
        // The frame wins over the field. With marked set, the pixels (3, 3) to (12, 12) turn dark
        // as well; the diagonal's ends at 2 and 13 already belong to the frame.
        if (inside) c = edge || (marked && x == y) ? dark : light;
        pixels[size_t(y * kIcon + x)] = c;
      }
  }
};

// Both filter panels share this layout, and just the label differs by language. Sizes are in
// dialog units: the tree starts at 20 and is 220 high, so it ends at the panel's height of 240,
// and the combo box ends at 140, two units before the button. The combo box's 120 includes its
// dropped list.
DialogTemplate FilterPanelTemplate(const wchar_t* label) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | WS_CHILD | WS_CLIPCHILDREN,
      0, 0, 0, 160, 240, L"", L"MS Shell Dlg", 8,
      {
          {kChild | SS_LEFT, 0, 4, 6, 30, 10, 30, WC_STATIC, label},
          {kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 36, 4, 104, 120, 9068, WC_COMBOBOX,
           L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 142, 4, 14, 12, 9061, WC_BUTTON, L">"},
          {kChild | WS_TABSTOP | WS_BORDER, 0, 0, 20, 160, 220, 9069, WC_TREEVIEW, L""},
      }};
}

// The texts are matched to commands by position, and the ids do not ascend: t[2] goes with 48027
// and t[3] with 48026. A translation must keep this order, and an array with too few texts still
// compiles, leaving null at the end. The nameless outer popup is a holder whose submenu has the
// real entries.
MenuResource ObjectMenu(const std::array<const wchar_t*, 14>& t) {
  return MenuResource{
      9187,
      {{MF_POPUP, 0, L"",
        {{MF_POPUP, 0, t[0],
          {{MF_STRING, 48025, t[1], {}},
           {MF_STRING, 48027, t[2], {}},
           {MF_STRING, 48026, t[3], {}},
           {MF_SEPARATOR, 0, nullptr, {}},
           {MF_STRING, 48021, t[4], {}},
           {MF_STRING, 48014, t[5], {}}}},
         {MF_POPUP, 0, t[6],
          {{MF_STRING, 48016, t[7], {}},
           {MF_STRING, 48018, t[8], {}},
           {MF_STRING, 48017, t[9], {}},
           {MF_SEPARATOR, 0, nullptr, {}},
           {MF_STRING, 48019, t[10], {}},
           {MF_STRING, 48023, t[11], {}}}},
         {MF_SEPARATOR, 0, nullptr, {}},
         {MF_STRING, 48020, t[12], {}},
         {MF_STRING, 48013, t[13], {}}}}}};
}

MenuResource MaterialMenu(const std::array<const wchar_t*, 4>& t) {
  return MenuResource{9186,
                      {{MF_POPUP, 0, t[0],
                        {{MF_STRING, 48012, t[1], {}}, {MF_STRING, 48009, t[2], {}}, {MF_STRING, 48011, t[3], {}}}}}};
}

// After the two titles the rows come in pairs: a command's label, then its description under the
// next id, as 9399 and 9400.
const XStringResource kPaneStrings[] = {
    {9487, L"Materials list", L"Liste des matériaux"},
    {9526, L"Objects list", L"Liste des objets"},
    {9399, L"Show &All", L"&Tout afficher"},
    {9400, L"Shows all the objects of the scene", L"Affiche tous les objets de la scène"},
    {9411, L"Show Sele&ction Only", L"N'afficher que la sé&lection"},
    {9412, L"Shows only the selected objects", L"N'affiche que les objets sélectionnés"},
    {9401, L"&Hide Selection", L"&Masquer la sélection"},
    {9402, L"Hide the selected objects", L"Masque les objets sélectionnés"},
    {9355, L"&Reshow Objects", L"&Réafficher les objets"},
    {9356, L"Restores previously shown objects", L"Rétablit les objets affichés auparavant"},
    {9348, L"Properties...", L"Propriétés..."},
    {9349, L"Displays the properties of the current selection", L"Affiche les propriétés de la sélection"},
    {9292, L"Show &All Materials", L"Afficher &tous les matériaux"},
    {9293, L"Show all scene materials", L"Affiche tous les matériaux de la scène"},
    {9290, L"&Hide All Materials", L"&Masquer tous les matériaux"},
    {9291, L"Hides all scene materials", L"Masque tous les matériaux de la scène"},
};

HINSTANCE Register() {
  static const DialogTemplate materials = FilterPanelTemplate(L"Filter:");
  static const DialogTemplate materialsFrench = FilterPanelTemplate(L"Filtre :");
  static const DialogTemplate objects = FilterPanelTemplate(L"Filter:");
  static const DialogTemplate objectsFrench = FilterPanelTemplate(L"Filtre :");
  static const TreePicture objectsIcon(0xFFB0D0F0u, 0xFF204060u, false);
  static const TreePicture filterIcon(0xFFFFFFFFu, 0xFF000000u, true);
  static const TreePicture materialsIcon(0xFFF0D0B0u, 0xFF604020u, false);
  static const TreePicture camera(0xFFD0D0D0u, 0xFF303030u, true);
  static const TreePicture curve(0xFFFFFFFFu, 0xFF008000u, true);
  static const TreePicture fallback(0xFFE0E0E0u, 0xFF808080u, false);
  static const TreePicture instance(0xFFC0E0C0u, 0xFF206020u, false);
  static const TreePicture material(0xFFF0C0C0u, 0xFF802020u, false);
  static const TreePicture object(0xFFC0C0F0u, 0xFF202080u, false);
  static const TreePicture textured(0xFFF0C0C0u, 0xFF802020u, true);
  static const std::vector<BitmapResource> bitmaps = {
      {9023, kIcon, kIcon, objectsIcon.pixels.data()},  {9024, kIcon, kIcon, filterIcon.pixels.data()},
      {9025, kIcon, kIcon, materialsIcon.pixels.data()}, {9038, kIcon, kIcon, camera.pixels.data()},
      {9039, kIcon, kIcon, curve.pixels.data()},         {9040, kIcon, kIcon, fallback.pixels.data()},
      {9041, kIcon, kIcon, instance.pixels.data()},      {9042, kIcon, kIcon, material.pixels.data()},
      {9043, kIcon, kIcon, object.pixels.data()},        {9044, kIcon, kIcon, textured.pixels.data()},
  };
  // The part after \t is display text at the item's right edge; it does not bind the key.
  static const ResourceSet english = {
      kEnglishUs,
      {},
      {ObjectMenu({L"&Selection", L"Select &All\tCtrl+A", L"Select &None\tCtrl+D", L"&Invert Selection\tCtrl+I",
                   L"&Expand Selection", L"&Collapse Selection", L"S&how / Hide", L"Show &All", L"Show &None",
                   L"&Invert Display State", L"Display &Selection", L"&Hide selection", L"E&xpand All",
                   L"Collapse &All"}),
       MaterialMenu({L"S&how / Hide", L"Show &All", L"Show &None", L"&Invert Display State"})},
      {},
      {{9169, &materials}, {9171, &objects}},
      bitmaps};
  // No pictures here: they hold no text and are listed in the English set alone.
  static const ResourceSet french = {
      kFrench,
      {},
      {ObjectMenu({L"&Sélection", L"&Tout sélectionner\tCtrl+A", L"&Rien sélectionner\tCtrl+D",
                   L"&Inverser la sélection\tCtrl+I", L"&Déplier la sélection", L"&Replier la sélection",
                   L"&Afficher / Masquer", L"&Tout afficher", L"&Rien afficher", L"&Inverser l'affichage",
                   L"Afficher la &sélection", L"&Masquer la sélection", L"Tout &déplier", L"Tout &replier"}),
       MaterialMenu({L"&Afficher / Masquer", L"&Tout afficher", L"&Rien afficher", L"&Inverser l'affichage"})},
      {},
      {{9169, &materialsFrench}, {9171, &objectsFrench}},
      {}};
  // A static's initialiser runs once, even when threads race on the first call, so repeated calls
  // do not register the sets twice.
  static const bool registered = [] {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&g_paneModule);
    RegisterResources(module, &english);
    RegisterResources(module, &french);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_paneModule);
}

// The row count comes from the array itself, so adding a string needs no other change here.
[[maybe_unused]] const bool g_strings = [] {
  xRegisterStringTable(&g_paneModule, kPaneStrings, sizeof kPaneStrings / sizeof kPaneStrings[0]);
  return true;
}();

}  // namespace

HINSTANCE PaneResources() { return Register(); }

const DialogTemplate* FindPaneTemplate(unsigned int id) {
  // Turns other ids away before the registration is touched; the two accepted ones fit in the WORD
  // below.
  if (id != IDD_MATERIAL_PANEL && id != IDD_OBJECT_PANEL) return nullptr;
  return FindDialogResource(PaneResources(), MAKEINTRESOURCEW(static_cast<WORD>(id)));
}
