#include "appplugins/max/plugin_strings.h"

#include <cstdint>

#include "platform/win32/controls.h"
#include "platform/win32/window_styles.h"

namespace maxplugin {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCustomButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCustomCheckButton = kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE;

// The utility's rollup page: 108 x 288 dialog units. The group boxes come
// last, below the controls they frame.
const DialogTemplate& UtilityPanelTemplate() {
  static const DialogTemplate dialog = {
      WS_CHILD | DS_SETFONT, 0, 0, 0, 108, 288, L"", L"MS Shell Dlg", 8,
      {
          {kChild | SS_BITMAP, 0, 4, 4, 100, 30, 30, WC_STATIC, L""},
          {kCustomButton, 0, 10, 50, 88, 14, 106, WC_BUTTON, L"Optimize selection"},
          {kCustomCheckButton, 0, 10, 66, 88, 14, 107, WC_BUTTON, L"Pick and optimize object"},
          {kCustomCheckButton, 0, 10, 82, 88, 14, 109, WC_BUTTON, L"Select and optimize objects"},
          {kCustomButton, 0, 10, 118, 88, 14, 105, WC_BUTTON, L"Batch optimization"},
          {kCustomButton, 0, 10, 134, 88, 14, 104, WC_BUTTON, L"Import scene"},
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 170, 92, 12, 102, WC_BUTTON, L"&Apply geometric modifier"},
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0, 10, 186, 92, 36, 110, WC_BUTTON,
           L"&Validate 3DS Max dialogs automatically during batch processing"},
          {kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 10, 228, 14, 14, 108, WC_BUTTON, L""},
          {kChild, 0, 28, 228, 74, 24, 41, WC_STATIC, L"&Use 3DS Max bitmaps directories"},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 29, 268, 50, 14, 103, WC_BUTTON, L"&Close"},
          {kChild | BS_GROUPBOX, 0, 4, 38, 100, 64, 52, WC_BUTTON, L"Optimize current scene"},
          {kChild | BS_GROUPBOX, 0, 4, 106, 100, 48, 63, WC_BUTTON, L"Optimize files"},
          {kChild | BS_GROUPBOX, 0, 4, 158, 100, 104, 64, WC_BUTTON, L"Options"},
      }};
  return dialog;
}

// Pictures of the panel: a banner in the product's blue fading to white and
// a folder sign.
const uint32_t* BannerPixels() {
  static uint32_t pixels[150 * 48];
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 150; ++x) {
      const auto fade = static_cast<uint32_t>(255 * x / 149);
      pixels[y * 150 + x] = 0xFF000000u | (255u << 0) | ((0x60u + fade * 0x9Fu / 255u) << 8) | ((0x20u + fade * 0xDFu / 255u) << 16);
    }
  return pixels;
}

const uint32_t* FolderPixels() {
  static uint32_t pixels[12 * 12];
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool tab = y < 3 && x < 5;
      const bool body = y >= 3 && y < 11 && x < 12;
      pixels[y * 12 + x] = tab || body ? 0xFF20B0F0u : 0xFFF0F0F0u;
    }
  return pixels;
}

// Built on first use: the loader reads them while the module starts.
const ResourceSet& UtilityStrings() {
  static const ResourceSet set{
    0x0409,
    {
        {IDS_NOTICE_MODIFIER, L" applied to the object "},
        {IDS_NOTICE_CANT_TRIANGULATE,
         L" can't work on triangular mesh. Tessarin can't optimize this object.<br><br>Use <b>Apply Modifier</b> "
         L"option to optimize this object."},
        {IDS_UTILITY_CATEGORY, L"Kelvane"},
        {IDS_UTILITY_CLASS_NAME, L"Tessarin"},
        {IDS_UTILITY_FOLDER_MISSING,
         L"%s folder is missing.\nTessarin is not correctly setup.\nPlease, reinstall the application."},
        {IDS_NOTICE_TOPOLOGY,
         L" depends on the topology<br>Unpredictable results can occurs.<br><br>Note: you should use <b>Apply "
         L"Modifier</b> option to optimize this object.<br><br>Do you want to optimize this object?"},
        {IDS_UTILITY_DESCRIPTION, L"Reduce the number of polygons in your scene"},
        {IDS_NOTICE_TRIANGULATED, L"The following objects will be triangulated (converted into mesh):<br><br>"},
        {IDS_NOTICE_THE_MODIFIER, L"The modifier "},
        {IDS_TITLE_TRIANGULATED, L"Triangulated nodes information"},
        {IDS_TITLE_TOPOLOGY, L"Modifier depends on topology"},
        {IDS_TITLE_CANT_TRIANGULATE, L"Base object can't be triangular mesh"},
        {IDS_NODE_MATERIAL, L"(Node material)"},
        {IDS_CLOSE_TOOL_WINDOWS,
         L"You should close 3DS Max dialogs (material editor, track view) before using batch optimization.<br>This "
         L"will improve performance for reading 3ds max scene."},
        {IDS_CONVERT_SCENE, L"Convert 3DS Max scene"},
        {IDS_SELECT_BUTTON, L"Optimize"},
        {IDS_PANEL_TITLE, L"Parameters"},
        {IDS_SELECT_TITLE, L"Select objects you want to optimize"},
        {IDS_PRODUCT_TITLE, L"Tessarin"},
    },
    {},
    {},
    {{111, &UtilityPanelTemplate()}},
    {{100, 150, 48, BannerPixels()}, {101, 12, 12, FolderPixels()}},
  };
  return set;
}

const ResourceSet& ModifierStrings() {
  static const ResourceSet set{
    0x0409,
    {
        {IDS_MODIFIER_CATEGORY, L"Kelvane"},
        {IDS_MODIFIER_FOLDER_MISSING,
         L"%s folder is missing.\nTessarin is not correctly setup.\nPlease, reinstall the application."},
        {IDS_MODIFIER_DESCRIPTION, L"Reduce the number of polygons of objects"},
    },
    {},
    {},
    {},
    {},
  };
  return set;
}

}  // namespace

const ResourceSet& PluginResources(PluginKind kind) {
  return kind == PluginKind::Utility ? UtilityStrings() : ModifierStrings();
}

unsigned int DescriptionStringId(PluginKind kind) {
  return kind == PluginKind::Utility ? IDS_UTILITY_DESCRIPTION : IDS_MODIFIER_DESCRIPTION;
}

unsigned int FolderMissingStringId(PluginKind kind) {
  return kind == PluginKind::Utility ? IDS_UTILITY_FOLDER_MISSING : IDS_MODIFIER_FOLDER_MISSING;
}

}  // namespace maxplugin
