#include "appplugins/max/plugin_strings.h"

#include <cstdint>
#include <cwchar>
#include <utility>

#include "platform/maxsdk/max_ui.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/menus.h"
#include "platform/win32/window_styles.h"

namespace maxplugin {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCustomButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCustomCheckButton = kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE;

// The text of a control in the language of the set being built.
using Translate = const wchar_t* (*)(const wchar_t* english);
const wchar_t* English(const wchar_t* text) { return text; }
const wchar_t* French(const wchar_t* text) {
  static const std::pair<const wchar_t*, const wchar_t*> table[] = {
      {L"Vertex %", L"Sommets %"},
      {L"Vertex Count", L"Nombre de sommets"},
      {L"Solo Mode", L"Mode solo"},
      {L"Progressive Optimization", L"Optimisation progressive"},
      {L"Auto Calculate", L"Calcul automatique"},
      {L"Calculate", L"Calculer"},
      {L"Keep Material Boundaries", L"Conserver les limites de mat\u00e9riaux"},
      {L"Keep Textures", L"Conserver les textures"},
      {L"Tolerance", L"Tol\u00e9rance"},
      {L"Keep &Vertex Colors", L"Conserver les couleurs de &sommets"},
      {L"Keep Normals", L"Conserver les normales"},
      {L"Threshold Angle", L"Angle seuil"},
      {L"Merge Vertices", L"Fusionner les sommets"},
      {L"Threshold", L"Seuil"},
      {L"Merge Faces", L"Fusionner les faces"},
      {L"Preserve Vertices", L"Pr\u00e9server les sommets"},
      {L"Invert", L"Inverser"},
      {L"Geometry", L"G\u00e9om\u00e9trie"},
      {L"Materials and UV", L"Mat\u00e9riaux et UV"},
      {L"Vertex Colors", L"Couleurs de sommets"},
      {L"Normals", L"Normales"},
      {L"Merge Tools", L"Outils de fusion"},
      {L"Sub-Object Selection", L"S\u00e9lection de sous-objets"},
      {L"Favor Compacts Faces", L"Favoriser les faces compactes"},
      {L"Prevent Flipped Normals", L"\u00c9viter les normales invers\u00e9es"},
      {L"&Stop Automatically", L"&Arr\u00eat automatique"},
      {L"&Lock Vertex Position", L"&Verrouiller la position des sommets"},
      {L"Help", L"Aide"},
      {L"&Check Update...", L"&V\u00e9rifier les mises \u00e0 jour..."},
      {L"C&ontact Technical Support...", L"C&ontacter le support technique..."},
      {L"&Kelvane Website...", L"Site &Kelvane..."},
      {L"&Help", L"&Aide"},
      {L"&About", L"\u00c0 &propos"},
      {L"Optimize selection", L"Optimiser la s\u00e9lection"},
      {L"Pick and optimize object", L"Choisir et optimiser un objet"},
      {L"Select and optimize objects", L"S\u00e9lectionner et optimiser"},
      {L"Batch optimization", L"Optimisation par lot"},
      {L"Import scene", L"Importer une sc\u00e8ne"},
      {L"&Apply geometric modifier", L"&Appliquer les modificateurs"},
      {L"&Validate 3DS Max dialogs automatically during batch processing",
       L"&Valider automatiquement les dialogues de 3DS Max pendant le traitement par lot"},
      {L"&Use 3DS Max bitmaps directories", L"&Utiliser les dossiers d'images de 3DS Max"},
      {L"&Close", L"&Fermer"},
      {L"Optimize current scene", L"Optimiser la sc\u00e8ne"},
      {L"Optimize files", L"Optimiser des fichiers"},
      {L"Options", L"Options"},
  };
  for (const auto& [en, fr] : table)
    if (std::wcscmp(en, text) == 0) return fr;
  return text;
}

// The utility's rollup page: 108 x 288 dialog units. The group boxes come
// last, below the controls they frame.
DialogTemplate UtilityPanelTemplate(Translate tr) {
  return {
      WS_CHILD | DS_SETFONT, 0, 0, 0, 108, 288, L"", L"MS Shell Dlg", 8,
      {
          {kChild | SS_BITMAP, 0, 4, 4, 100, 30, 30, WC_STATIC, L""},
          {kCustomButton, 0, 10, 50, 88, 14, 106, kCustButtonClass, tr(L"Optimize selection")},
          {kCustomCheckButton, 0, 10, 66, 88, 14, 107, kCustButtonClass, tr(L"Pick and optimize object")},
          {kCustomCheckButton, 0, 10, 82, 88, 14, 109, kCustButtonClass, tr(L"Select and optimize objects")},
          {kCustomButton, 0, 10, 118, 88, 14, 105, kCustButtonClass, tr(L"Batch optimization")},
          {kCustomButton, 0, 10, 134, 88, 14, 104, kCustButtonClass, tr(L"Import scene")},
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 170, 92, 12, 102, WC_BUTTON, tr(L"&Apply geometric modifier")},
          {kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0, 10, 186, 92, 36, 110, WC_BUTTON,
           tr(L"&Validate 3DS Max dialogs automatically during batch processing")},
          {kChild | WS_TABSTOP | BS_OWNERDRAW, 0, 10, 228, 14, 14, 108, WC_BUTTON, L""},
          {kChild, 0, 28, 228, 74, 24, 41, WC_STATIC, tr(L"&Use 3DS Max bitmaps directories")},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 29, 268, 50, 14, 103, WC_BUTTON, tr(L"&Close")},
          {kChild | BS_GROUPBOX, 0, 4, 38, 100, 64, 52, WC_BUTTON, tr(L"Optimize current scene")},
          {kChild | BS_GROUPBOX, 0, 4, 106, 100, 48, 63, WC_BUTTON, tr(L"Optimize files")},
          {kChild | BS_GROUPBOX, 0, 4, 158, 100, 104, 64, WC_BUTTON, tr(L"Options")},
      }};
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
  static const DialogTemplate panel = UtilityPanelTemplate(English);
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
    {{111, &panel}},
    {{100, 150, 48, BannerPixels()}, {101, 12, 12, FolderPixels()}},
  };
  return set;
}

// The utility's French resources; what they lack comes from the English.
const ResourceSet& UtilityFrenchStrings() {
  static const DialogTemplate panel = UtilityPanelTemplate(French);
  static const ResourceSet set{
    kFrench,
    {
        {IDS_NOTICE_MODIFIER, L" appliqu\u00e9 \u00e0 l'objet "},
        {IDS_NOTICE_CANT_TRIANGULATE,
         L" ne peut pas travailler sur un maillage triangul\u00e9. Tessarin ne peut pas optimiser cet objet.<br><br>"
         L"Utilisez l'option <b>Appliquer les modificateurs</b> pour optimiser cet objet."},
        {IDS_UTILITY_FOLDER_MISSING,
         L"Le dossier %s est manquant.\nTessarin n'est pas install\u00e9 correctement.\nVeuillez r\u00e9installer "
         L"l'application."},
        {IDS_NOTICE_TOPOLOGY,
         L" d\u00e9pend de la topologie<br>Les r\u00e9sultats peuvent \u00eatre impr\u00e9visibles.<br><br>Note : "
         L"utilisez l'option <b>Appliquer les modificateurs</b> pour optimiser cet objet.<br><br>Voulez-vous "
         L"optimiser cet objet ?"},
        {IDS_UTILITY_DESCRIPTION, L"R\u00e9duit le nombre de polygones de votre sc\u00e8ne"},
        {IDS_NOTICE_TRIANGULATED, L"Les objets suivants seront triangul\u00e9s (convertis en maillage) :<br><br>"},
        {IDS_NOTICE_THE_MODIFIER, L"Le modificateur "},
        {IDS_TITLE_TRIANGULATED, L"Information sur les objets triangul\u00e9s"},
        {IDS_TITLE_TOPOLOGY, L"Le modificateur d\u00e9pend de la topologie"},
        {IDS_TITLE_CANT_TRIANGULATE, L"L'objet de base ne peut pas \u00eatre un maillage triangul\u00e9"},
        {IDS_NODE_MATERIAL, L"(Mat\u00e9riau du noeud)"},
        {IDS_CLOSE_TOOL_WINDOWS,
         L"Vous devriez fermer les dialogues de 3DS Max (\u00e9diteur de mat\u00e9riaux, track view) avant "
         L"l'optimisation par lot.<br>La lecture des sc\u00e8nes 3ds max en sera plus rapide."},
        {IDS_CONVERT_SCENE, L"Conversion de la sc\u00e8ne 3DS Max"},
        {IDS_SELECT_BUTTON, L"Optimiser"},
        {IDS_PANEL_TITLE, L"Param\u00e8tres"},
        {IDS_SELECT_TITLE, L"S\u00e9lectionnez les objets \u00e0 optimiser"},
    },
    {},
    {},
    {{111, &panel}},
    {},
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

DialogTemplate LevelRollup(Translate tr) {
  return {
      kRollup, 0, 0, 0, 108, 147, L"", L"MS Shell Dlg", 8,
      {
          {kChild, 0, 4, 6, 40, 8, 144, WC_STATIC, tr(L"Vertex %")},
          {kEdit, 0, 46, 4, 44, 12, 109, WC_EDIT, L""},
          {kSpinner, 0, 92, 4, 10, 12, 110, UPDOWN_CLASS, L""},
          {kChild, 0, 4, 22, 40, 8, -1, WC_STATIC, tr(L"Vertex Count")},
          {kEdit, 0, 46, 20, 44, 12, 113, WC_EDIT, L""},
          {kSpinner, 0, 92, 20, 10, 12, 114, UPDOWN_CLASS, L""},
          {kCheck, 0, 4, 36, 100, 10, 116, WC_BUTTON, tr(L"Solo Mode")},
          {kChild | WS_TABSTOP | BS_AUTO3STATE, 0, 4, 51, 52, 10, 107, WC_BUTTON, tr(L"MagicTessor")},
          {kList, 0, 58, 49, 46, 60, 108, WC_COMBOBOX, L""},
          {kCheck, 0, 4, 66, 100, 10, 115, WC_BUTTON, tr(L"Progressive Optimization")},
          {kCheck, 0, 4, 80, 100, 10, 106, WC_BUTTON, tr(L"Auto Calculate")},
          {kCustomCheckButton, 0, 4, 94, 100, 14, 112, kCustButtonClass, tr(L"Calculate")},
          {kChild | SS_CENTER | WS_BORDER, 0, 0, 114, 107, 28, 111, WC_STATIC, L""},
      }};
}

DialogTemplate OptionsRollup(Translate tr) {
  return {
      kRollup, 0, 0, 0, 108, 374, L"", L"MS Shell Dlg", 8,
      {
          {kList, 0, 8, 14, 92, 60, 117, WC_COMBOBOX, L""},
          {kList, 0, 8, 30, 92, 60, 121, WC_COMBOBOX, L""},
          {kCheck, 0, 8, 62, 92, 10, 123, WC_BUTTON, tr(L"Keep Material Boundaries")},
          {kList, 0, 8, 74, 92, 60, 127, WC_COMBOBOX, L""},
          {kCheck, 0, 8, 92, 92, 10, 125, WC_BUTTON, tr(L"Keep Textures")},
          {kList, 0, 8, 104, 92, 60, 138, WC_COMBOBOX, L""},
          {kChild, 0, 8, 122, 40, 8, -1, WC_STATIC, tr(L"Tolerance")},
          {kEdit, 0, 50, 120, 40, 12, 139, WC_EDIT, L""},
          {kSpinner, 0, 90, 120, 10, 12, 140, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 152, 92, 10, 126, WC_BUTTON, tr(L"Keep &Vertex Colors")},
          {kList, 0, 8, 164, 92, 60, 141, WC_COMBOBOX, L""},
          {kChild, 0, 8, 182, 40, 8, -1, WC_STATIC, tr(L"Tolerance")},
          {kEdit, 0, 50, 180, 40, 12, 142, WC_EDIT, L""},
          {kSpinner, 0, 90, 180, 10, 12, 143, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 212, 92, 10, 124, WC_BUTTON, tr(L"Keep Normals")},
          {kList, 0, 8, 224, 92, 60, 134, WC_COMBOBOX, L""},
          {kChild, 0, 8, 242, 40, 8, -1, WC_STATIC, tr(L"Threshold Angle")},
          {kEdit, 0, 50, 240, 40, 12, 135, WC_EDIT, L""},
          {kSpinner, 0, 90, 240, 10, 12, 136, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 272, 92, 10, 131, WC_BUTTON, tr(L"Merge Vertices")},
          {kChild, 0, 8, 286, 40, 8, -1, WC_STATIC, tr(L"Threshold")},
          {kEdit, 0, 50, 284, 40, 12, 132, WC_EDIT, L""},
          {kSpinner, 0, 90, 284, 10, 12, 133, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 300, 92, 10, 128, WC_BUTTON, tr(L"Merge Faces")},
          {kChild, 0, 8, 314, 40, 8, -1, WC_STATIC, tr(L"Threshold Angle")},
          {kEdit, 0, 50, 312, 40, 12, 129, WC_EDIT, L""},
          {kSpinner, 0, 90, 312, 10, 12, 130, UPDOWN_CLASS, L""},
          {kCheck, 0, 8, 344, 92, 10, 137, WC_BUTTON, tr(L"Preserve Vertices")},
          {kCheck, 0, 18, 358, 82, 10, 122, WC_BUTTON, tr(L"Invert")},
          {kGroup, 0, 2, 2, 104, 46, -1, WC_BUTTON, tr(L"Geometry")},
          {kGroup, 0, 2, 50, 104, 88, -1, WC_BUTTON, tr(L"Materials and UV")},
          {kGroup, 0, 2, 140, 104, 58, -1, WC_BUTTON, tr(L"Vertex Colors")},
          {kGroup, 0, 2, 200, 104, 58, -1, WC_BUTTON, tr(L"Normals")},
          {kGroup, 0, 2, 260, 104, 70, -1, WC_BUTTON, tr(L"Merge Tools")},
          {kGroup, 0, 2, 332, 104, 40, -1, WC_BUTTON, tr(L"Sub-Object Selection")},
      }};
}

DialogTemplate SymmetryRollup(Translate tr) {
  return {
      kRollup, 0, 0, 0, 108, 34, L"", L"MS Shell Dlg", 8,
      {
          {kList, 0, 4, 2, 100, 60, 145, WC_COMBOBOX, L""},
          {kChild, 0, 4, 20, 44, 8, -1, WC_STATIC, tr(L"Tolerance")},
          {kEdit, 0, 50, 18, 42, 12, 146, WC_EDIT, L""},
          {kSpinner, 0, 92, 18, 10, 12, 147, UPDOWN_CLASS, L""},
      }};
}

DialogTemplate AdvancedRollup(Translate tr) {
  return {
      kRollup, 0, 0, 0, 108, 86, L"", L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 4, 4, 100, 10, 101, WC_BUTTON, tr(L"Favor Compacts Faces")},
          {kCheck, 0, 4, 18, 100, 10, 104, WC_BUTTON, tr(L"Prevent Flipped Normals")},
          {kCheck, 0, 4, 32, 100, 10, 102, WC_BUTTON, tr(L"&Stop Automatically")},
          {kCheck, 0, 4, 46, 100, 10, 103, WC_BUTTON, tr(L"&Lock Vertex Position")},
          {kCustomButton, 0, 4, 64, 100, 14, 105, kCustButtonClass, tr(L"Help")},
      }};
}

// Menu 152: the shell's help items.
MenuResource HelpMenu(Translate tr) {
  return {152,
          {{MF_POPUP,
            0,
            tr(L"Help"),
            {
                {0, 32804, tr(L"&Check Update..."), {}},
                {MF_SEPARATOR, 0, nullptr, {}},
                {0, 32808, tr(L"C&ontact Technical Support..."), {}},
                {0, 32806, tr(L"&Forum..."), {}},
                {0, 32805, tr(L"&Kelvane Website..."), {}},
                {MF_SEPARATOR, 0, nullptr, {}},
                {0, 32803, tr(L"&Help"), {}},
                {MF_SEPARATOR, 0, nullptr, {}},
                {0, 32801, tr(L"&About"), {}},
            }}}};
}

const ResourceSet& ModifierStrings() {
  static const DialogTemplate advanced = AdvancedRollup(English), level = LevelRollup(English),
                              options = OptionsRollup(English), symmetry = SymmetryRollup(English);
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
    {HelpMenu(English)},
    {},
    {{148, &advanced}, {149, &level}, {150, &options}, {151, &symmetry}},
    {},
  };
  return set;
}

// The modifier's French resources; what they lack comes from the English.
const ResourceSet& ModifierFrenchStrings() {
  static const DialogTemplate advanced = AdvancedRollup(French), level = LevelRollup(French),
                              options = OptionsRollup(French), symmetry = SymmetryRollup(French);
  static const ResourceSet set{
    kFrench,
    {
        {156, L"Param\u00e8tres avanc\u00e9s"},
        {IDS_MODIFIER_FOLDER_MISSING,
         L"Le dossier %s est manquant.\nTessarin n'est pas install\u00e9 correctement.\nVeuillez r\u00e9installer "
         L"l'application."},
        {IDS_MODIFIER_DESCRIPTION, L"R\u00e9duit le nombre de polygones des objets"},
        {164, L"Calcul MagicTessor\n\u00c9tape %d %c - \u00c9chap pour annuler"},
        {165, L"Calcul automatique"},
        {167, L"Ratio progressif"},
        {168, L"Mode solo"},
        {169, L"Calculer"},
        {170, L"Niveau d'optimisation"},
        {171, L"Sommets %"},
        {173, L"Nombre de sommets"},
        {174, L"Optimiser les bords|Prot\u00e9ger les bords|Exclure les bords"},
        {175, L"Ignorer les coins|Pr\u00e9server les coins|Prot\u00e9ger les coins|Exclure les coins"},
        {177, L"Faible|Moyenne|Pr\u00e9cise|Haute"},
        {178, L"Pr\u00e9server les mat\u00e9riaux|Prot\u00e9ger les mat\u00e9riaux|Exclure les mat\u00e9riaux"},
        {179, L"Pr\u00e9server les normales|Prot\u00e9ger les normales|Exclure les normales"},
        {180, L"Pas de sym\u00e9trie|Sym\u00e9trie XY|Sym\u00e9trie YZ|Sym\u00e9trie XZ"},
        {181, L"Pr\u00e9server les UV|Prot\u00e9ger les UV|Exclure les UV"},
        {182, L"Pr\u00e9server les CS|Prot\u00e9ger les CS|Exclure les CS"},
        {186, L"Statistiques (avant / apr\u00e8s)\nPoints : %d / %d\nFaces : %d / %d"},
        {197, L"Options d'optimisation"},
        {202, L"Optimisation annul\u00e9e"},
        {204, L"Calcul de l'optimisation"},
        {205, L"Optimisation invalide"},
        {206, L"Modificateur pr\u00eat"},
        {208, L"Param\u00e8tres de sym\u00e9trie"},
        {210, L"Voulez-vous quitter le mode solo et perdre les ratios propres \u00e0 chaque maillage et les "
              L"r\u00e9glages MagicTessor ?"},
        {211, L"Mode solo"},
        {216, L"Sommets %"},
        {217, L"% (divers)"},
    },
    {HelpMenu(French)},
    {},
    {{148, &advanced}, {149, &level}, {150, &options}, {151, &symmetry}},
    {},
  };
  return set;
}

}  // namespace

const ResourceSet* PluginFrenchResources(PluginKind kind) {
  return kind == PluginKind::Modifier ? &ModifierFrenchStrings() : &UtilityFrenchStrings();
}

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
