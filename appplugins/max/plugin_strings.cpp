#include "appplugins/max/plugin_strings.h"

#include <cstdint>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/menus.h"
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

// The modifier's rollups: 108 dialog units wide.
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kSpinner = kChild | UDS_ALIGNRIGHT;
constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
constexpr DWORD kRollup = WS_CHILD | DS_SETFONT;

const DialogTemplate& LevelRollup() {
  static const DialogTemplate dialog = {
      kRollup, 0, 0, 0, 108, 147, L"", L"MS Shell Dlg", 8,
      {
          {kChild, 0, 4, 6, 40, 8, 144, WC_STATIC, L"Vertex %"},
          {kEdit, 0, 46, 4, 44, 12, 109, WC_EDIT, L""},
          {kSpinner, 0, 92, 4, 10, 12, 110, UPDOWN_CLASS, L""},
          {kChild, 0, 4, 22, 40, 8, -1, WC_STATIC, L"Vertex Count"},
          {kEdit, 0, 46, 20, 44, 12, 113, WC_EDIT, L""},
          {kSpinner, 0, 92, 20, 10, 12, 114, UPDOWN_CLASS, L""},
          {kCheck, 0, 4, 36, 100, 10, 116, WC_BUTTON, L"Solo Mode"},
          {kChild | WS_TABSTOP | BS_AUTO3STATE, 0, 4, 51, 52, 10, 107, WC_BUTTON, L"MagicTessor"},
          {kList, 0, 58, 49, 46, 60, 108, WC_COMBOBOX, L""},
          {kCheck, 0, 4, 66, 100, 10, 115, WC_BUTTON, L"Progressive Optimization"},
          {kCheck, 0, 4, 80, 100, 10, 106, WC_BUTTON, L"Auto Calculate"},
          {kCustomCheckButton, 0, 4, 94, 100, 14, 112, WC_BUTTON, L"Calculate"},
          {kChild | SS_CENTER | WS_BORDER, 0, 0, 114, 107, 28, 111, WC_STATIC, L""},
      }};
  return dialog;
}

const DialogTemplate& OptionsRollup() {
  static const DialogTemplate dialog = {
      kRollup, 0, 0, 0, 108, 374, L"", L"MS Shell Dlg", 8,
      {
          {kList, 0, 8, 14, 92, 60, 117, WC_COMBOBOX, L""},
          {kList, 0, 8, 30, 92, 60, 121, WC_COMBOBOX, L""},
          {kCheck, 0, 8, 62, 92, 10, 123, WC_BUTTON, L"Keep Material Boundaries"},
          {kList, 0, 8, 74, 92, 60, 127, WC_COMBOBOX, L""},
          {kCheck, 0, 8, 92, 92, 10, 125, WC_BUTTON, L"Keep Textures"},
          {kList, 0, 8, 104, 92, 60, 138, WC_COMBOBOX, L""},
          {kChild, 0, 8, 122, 40, 8, -1, WC_STATIC, L"Tolerance"},
          {kEdit, 0, 50, 120, 40, 12, 139, WC_EDIT, L""},
          {kSpinner, 0, 90, 120, 10, 12, 140, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 152, 92, 10, 126, WC_BUTTON, L"Keep &Vertex Colors"},
          {kList, 0, 8, 164, 92, 60, 141, WC_COMBOBOX, L""},
          {kChild, 0, 8, 182, 40, 8, -1, WC_STATIC, L"Tolerance"},
          {kEdit, 0, 50, 180, 40, 12, 142, WC_EDIT, L""},
          {kSpinner, 0, 90, 180, 10, 12, 143, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 212, 92, 10, 124, WC_BUTTON, L"Keep Normals"},
          {kList, 0, 8, 224, 92, 60, 134, WC_COMBOBOX, L""},
          {kChild, 0, 8, 242, 40, 8, -1, WC_STATIC, L"Threshold Angle"},
          {kEdit, 0, 50, 240, 40, 12, 135, WC_EDIT, L""},
          {kSpinner, 0, 90, 240, 10, 12, 136, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 272, 92, 10, 131, WC_BUTTON, L"Merge Vertices"},
          {kChild, 0, 8, 286, 40, 8, -1, WC_STATIC, L"Threshold"},
          {kEdit, 0, 50, 284, 40, 12, 132, WC_EDIT, L""},
          {kSpinner, 0, 90, 284, 10, 12, 133, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 300, 92, 10, 128, WC_BUTTON, L"Merge Faces"},
          {kChild, 0, 8, 314, 40, 8, -1, WC_STATIC, L"Threshold Angle"},
          {kEdit, 0, 50, 312, 40, 12, 129, WC_EDIT, L""},
          {kSpinner, 0, 90, 312, 10, 12, 130, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 344, 92, 10, 137, WC_BUTTON, L"Preserve Vertices"},
          {kCheck, 0, 18, 358, 82, 10, 122, WC_BUTTON, L"Invert"},
          {kGroup, 0, 2, 2, 104, 46, -1, WC_BUTTON, L"Geometry"},
          {kGroup, 0, 2, 50, 104, 88, -1, WC_BUTTON, L"Materials and UV"},
          {kGroup, 0, 2, 140, 104, 58, -1, WC_BUTTON, L"Vertex Colors"},
          {kGroup, 0, 2, 200, 104, 58, -1, WC_BUTTON, L"Normals"},
          {kGroup, 0, 2, 260, 104, 70, -1, WC_BUTTON, L"Merge Tools"},
          {kGroup, 0, 2, 332, 104, 40, -1, WC_BUTTON, L"Sub-Object Selection"},
      }};
  return dialog;
}

const DialogTemplate& SymmetryRollup() {
  static const DialogTemplate dialog = {
      kRollup, 0, 0, 0, 108, 34, L"", L"MS Shell Dlg", 8,
      {
          {kList, 0, 4, 2, 100, 60, 145, WC_COMBOBOX, L""},
          {kChild, 0, 4, 20, 44, 8, -1, WC_STATIC, L"Tolerance"},
          {kEdit, 0, 50, 18, 42, 12, 146, WC_EDIT, L""},
          {kSpinner, 0, 92, 18, 10, 12, 147, UPDOWN_CLASS, L""},
      }};
  return dialog;
}

const DialogTemplate& AdvancedRollup() {
  static const DialogTemplate dialog = {
      kRollup, 0, 0, 0, 108, 86, L"", L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 4, 4, 100, 10, 101, WC_BUTTON, L"Favor Compacts Faces"},
          {kCheck, 0, 4, 18, 100, 10, 104, WC_BUTTON, L"Prevent Flipped Normals"},
          {kCheck, 0, 4, 32, 100, 10, 102, WC_BUTTON, L"&Stop Automatically"},
          {kCheck, 0, 4, 46, 100, 10, 103, WC_BUTTON, L"&Lock Vertex Position"},
          {kCustomButton, 0, 4, 64, 100, 14, 105, WC_BUTTON, L"Help"},
      }};
  return dialog;
}

const ResourceSet& ModifierStrings() {
  static const ResourceSet set{
    0x0409,
    {
        {153, L"Compact faces"},
        {154, L"Limit optimization"},
        {155, L"Lock vertices"},
        {156, L"Advanced Settings"},
        {157, L"Prevent flip"},
        {IDS_MODIFIER_CATEGORY, L"Kelvane"},
        {159, L"Tessarin"},
        {IDS_MODIFIER_FOLDER_MISSING,
         L"%s folder is missing.\nTessarin is not correctly setup.\nPlease, reinstall the application."},
        {IDS_MODIFIER_DESCRIPTION, L"Reduce the number of polygons of objects"},
        {164, L"Computing MagicTessor\nStep %d %c - ESC to cancel"},
        {165, L"Auto Calculate"},
        {166, L"MagicTessor"},
        {167, L"Progressive Ratio"},
        {168, L"Solo Mode"},
        {169, L"Calculate"},
        {170, L"Optimization level"},
        {171, L"Vertex %"},
        {173, L"Vertex Count"},
        {174, L"Tessor Borders|Protect Borders|Exclude Borders"},
        {175, L"Ignore Corners|Preserve Corners|Protect Corners|Exclude Corners"},
        {177, L"Low|Medium|Precise|High"},
        {178, L"Preserve Materials|Protect Materials|Exclude Materials"},
        {179, L"Preserve Normals|Protect Normals|Exclude Normals"},
        {180, L"No Symmetry|XY Symmetry|YZ Symmetry|XZ Symmetry"},
        {181, L"Preserve UV|Protect UV|Exclude UV"},
        {182, L"Preserve VC|Protect VC|Exclude VC"},
        {183, L"Invert selection"},
        {184, L"Preserve selection"},
        {186, L"Statistics (Before / After)\nPoints: %d / %d\nFaces: %d / %d"},
        {188, L"Corner Mode"},
        {189, L"Keep Material Boundaries"},
        {190, L"Keep Normals"},
        {191, L"Keep Textures"},
        {192, L"Keep Vertex Colors"},
        {193, L"Material Boundary mode"},
        {194, L"Normal Mode"},
        {195, L"Normal Threshold"},
        {196, L"Optimization Mode"},
        {197, L"Optimization Options"},
        {198, L"Tolerance UV"},
        {199, L"Tolerance VC"},
        {200, L"Mode UV"},
        {201, L"Mode VC"},
        {202, L"Optimization Canceled"},
        {204, L"Computing Optimization"},
        {205, L"Optimization Invalid"},
        {206, L"Modifier Ready"},
        {207, L"Mode Symmetry"},
        {208, L"Symmetry Settings"},
        {209, L"Symmetry Tolerance"},
        {210, L"Do you want to leave the solo mode and lost mesh specific ratio settings and MagicTessor related "
              L"settings?"},
        {211, L"Solo Mode"},
        {212, L"Merge Faces"},
        {213, L"Merges Faces Threshold"},
        {214, L"Merge Vertices"},
        {215, L"Merge Vertices Threshold"},
        {216, L"Vertex %"},
        {217, L"% (various)"},
    },
    {{152,
      {{MF_POPUP,
        0,
        L"Help",
        {
            {0, 32804, L"&Check Update...", {}},
            {MF_SEPARATOR, 0, nullptr, {}},
            {0, 32808, L"C&ontact Technical Support...", {}},
            {0, 32806, L"&Forum...", {}},
            {0, 32805, L"&Kelvane Website...", {}},
            {MF_SEPARATOR, 0, nullptr, {}},
            {0, 32803, L"&Help", {}},
            {MF_SEPARATOR, 0, nullptr, {}},
            {0, 32801, L"&About", {}},
        }}}}},
    {},
    {{148, &AdvancedRollup()}, {149, &LevelRollup()}, {150, &OptionsRollup()}, {151, &SymmetryRollup()}},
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
