/*
 * Builds the export options page in English and French and keeps both under a private module
 * handle. One layout function takes a struct of texts and returns the finished template, so both
 * languages share positions, styles and control ids. Find3DExportTemplate reaches the templates
 * through ExportResources, whose first call builds and registers them before any lookup can run.
 * The sheet's loose strings take another path: a namespace-scope initialiser registers them at
 * load, against the address of the same marker variable.
 */
#include "3dqorl/resources/export_dialogs.h"

#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"
#include "qorltools/resources/string_table.h"

namespace {

// This number has to match in both resource sets and in the lookup, or one language would not find
// its page.
constexpr unsigned int kExportPage = 9172;

// Filled by position from the two lists in ExportResources, so the order of the fields is a
// contract. Since they all have one type, two swapped texts still compile and just show up on the
// wrong controls. A text left off the end becomes a null pointer rather than an error.
struct ExportTexts {
  const wchar_t* title;
  const wchar_t* update;
  const wchar_t* points;
  const wchar_t* globalCoordinates;
  const wchar_t* faces;
  const wchar_t* keepFaces;
  const wchar_t* triangulateExceptQuads;
  const wchar_t* triangulate;
  const wchar_t* disconnect;
  const wchar_t* textures;
  const wchar_t* moveTextures;
  const wchar_t* browse;
  const wchar_t* note;
  const wchar_t* rename;
  const wchar_t* ignoreUV;
  const wchar_t* projections;
  const wchar_t* otherChannels;
  const wchar_t* ignoreColors;
  const wchar_t* ignoreNormals;
  const wchar_t* patches;
  const wchar_t* keepPatches;
  const wchar_t* subdivided;
  const wchar_t* unsubdivided;
  const wchar_t* others;
  const wchar_t* duplicate;
  const wchar_t* hidden;
  const wchar_t* report;
  const wchar_t* defaults;
};

// Lays the page out in dialog units, which scale with the font named here. Rows inside a group box
// are mostly 12 units apart, and each box ends a few units below its last row: the faces box
// starts at 58 and is 62 high, so it ends at 120, while its last row covers 105 to 115. The last
// box ends at 330 + 62 = 392, exactly the page height, so an added row means moving everything
// below it and raising that height too.
DialogTemplate ExportTemplate(const ExportTexts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  // The tab stop is part of this style because each check box is reached on its own, unlike the
  // radio buttons below.
  constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
  // Has neither WS_GROUP nor WS_TABSTOP: the first button of a set adds both at its row, and the
  // arrow keys move within the set. An automatic radio button clears the others of its group, and
  // a group runs from one WS_GROUP control to the next. That is why the check box after the faces
  // choices and the box after the patches choices carry WS_GROUP as well; without it the set would
  // run on into the controls that follow.
  constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
  constexpr DWORD kGroup = kChild | BS_GROUPBOX;
  return DialogTemplate{
      DS_SETFONT | WS_CHILD | WS_CAPTION,
      0, 0, 0, 300, 392, t.title, L"MS Shell Dlg", 8,
      {
          {kCheck | BS_MULTILINE, 0, 7, 5, 286, 20, 9092, WC_BUTTON, t.update},
          {kGroup, 0, 7, 28, 286, 26, 63, WC_BUTTON, t.points},
          {kCheck, 0, 14, 39, 270, 10, 9066, WC_BUTTON, t.globalCoordinates},
          {kGroup, 0, 7, 58, 286, 62, 41, WC_BUTTON, t.faces},
          {kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 69, 270, 10, 9082, WC_BUTTON, t.keepFaces},
          {kRadio, 0, 14, 81, 270, 10, 9083, WC_BUTTON, t.triangulateExceptQuads},
          {kRadio, 0, 14, 93, 270, 10, 9084, WC_BUTTON, t.triangulate},
          {kCheck | WS_GROUP, 0, 14, 105, 270, 10, 9081, WC_BUTTON, t.disconnect},
          {kGroup, 0, 7, 124, 286, 106, 30, WC_BUTTON, t.textures},
          {kCheck, 0, 14, 135, 270, 10, 9056, WC_BUTTON, t.moveTextures},
          {kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 24, 148, 206, 13, 9058, WC_EDIT, L""},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 234, 148, 50, 13, 9057, WC_BUTTON, t.browse},
          {kChild | SS_LEFT, 0, 24, 164, 260, 26, 64, WC_STATIC, t.note},
          {kCheck, 0, 24, 192, 260, 10, 9059, WC_BUTTON, t.rename},
          {kCheck, 0, 14, 204, 270, 10, 9063, WC_BUTTON, t.ignoreUV},
          {kCheck, 0, 14, 216, 270, 10, 9065, WC_BUTTON, t.projections},
          {kGroup, 0, 7, 234, 286, 38, 32, WC_BUTTON, t.otherChannels},
          {kCheck, 0, 14, 245, 270, 10, 9064, WC_BUTTON, t.ignoreColors},
          {kCheck, 0, 14, 257, 270, 10, 9062, WC_BUTTON, t.ignoreNormals},
          {kGroup, 0, 7, 276, 286, 50, 52, WC_BUTTON, t.patches},
          {kRadio | WS_GROUP | WS_TABSTOP, 0, 14, 287, 270, 10, 9087, WC_BUTTON, t.keepPatches},
          {kRadio, 0, 14, 299, 270, 10, 9088, WC_BUTTON, t.subdivided},
          {kRadio, 0, 14, 311, 270, 10, 9089, WC_BUTTON, t.unsubdivided},
          {kGroup | WS_GROUP, 0, 7, 330, 286, 62, 31, WC_BUTTON, t.others},
          {kCheck, 0, 14, 341, 270, 10, 9060, WC_BUTTON, t.duplicate},
          {kCheck, 0, 14, 353, 270, 10, 9086, WC_BUTTON, t.hidden},
          {kCheck, 0, 14, 365, 270, 10, 9091, WC_BUTTON, t.report},
          {kCheck, 0, 14, 377, 270, 10, 9090, WC_BUTTON, t.defaults},
      }};
}

// Each entry is an id, the English text and the French text. The title has one %s in both
// languages, at the front in English and at the end in French, so a caller can format either with
// the same single argument.
const XStringResource kExportStrings[] = {
    {IDS_EXPORT_SHEET_TITLE, L"%s Saving Settings", L"Paramètres d'enregistrement %s"},
    {IDS_EXPORT_THE_FILE, L"The file", L"Le fichier"},
    {IDS_EXPORT_COPY_TEXTURES_BESIDE, L"Copy textures to the exported scene folder",
     L"Copier les textures dans le dossier de la scène exportée"},
};

// Its address serves as the module handle: unique in the process and needing no real library
// behind it. The value stored in it is not used.
char g_exportModule;

// Everything here is a function-local static, built on the first call in the order written. The
// templates come before the sets that point at them, and the sets before the registration that
// hands out their addresses; static storage keeps those pointers valid after the function returns.
HINSTANCE ExportResources() {
  static const DialogTemplate english = ExportTemplate({
      L"Options",
      L"%s is updated from the original file in order to preserve as much 3d data as possible (animation, "
      L"materials...)",
      L"Points",
      L"Export global coordinates",
      L"Faces",
      L"&Keep faces",
      L"&Triangulate all except quadrangles",
      L"T&riangulate",
      L"Disconnect faces which have UVs or vertex colors discontinuities",
      L"Textures",
      L"Move textures to the selected folder",
      L"Browse...",
      L"<font color=\"red\"><b>Note:</b></font> This scene has <b>temporary</b> textures which will be deleted "
      L"when closing it.\n<b>Check the option</b> to have these textures in the saved version.",
      L"Rename files when name conflicts",
      L"Ignore UV coordinates",
      L"Export texture coordinates for planar, cylindrical, spherical projection",
      L"Other Channels",
      L"Ignore vertex colors",
      L"Ignore specified normals",
      L"Patches",
      L"Keep &patches",
      L"Convert patches to subdivided polygonal objects",
      L"Convert patches to unsubdivided polygonal objects",
      L"Others",
      L"&Duplicate objects with double-sided material faces",
      L"&Export hidden objects",
      L"Display conversion report",
      L"Reestablish default settings",
  });
  // Must list its texts in the same order as the English block. The letters after & are the
  // keyboard shortcuts and differ from one another within each language (K, T, R, P, D, E in
  // English and G, T, R, P, D, E here), which a new label should respect.
  static const DialogTemplate french = ExportTemplate({
      L"Options",
      L"%s est mis à jour à partir du fichier d'origine afin de préserver le plus possible de données 3D "
      L"(animation, matériaux...)",
      L"Points",
      L"Exporter les coordonnées globales",
      L"Faces",
      L"&Garder les faces",
      L"&Trianguler tout sauf les quadrangles",
      L"T&rianguler",
      L"Déconnecter les faces qui ont des discontinuités d'UV ou de couleurs de sommets",
      L"Textures",
      L"Déplacer les textures dans le dossier choisi",
      L"Parcourir...",
      L"<font color=\"red\"><b>Note :</b></font> Cette scène a des textures <b>temporaires</b> qui seront "
      L"supprimées à sa fermeture.\n<b>Cochez l'option</b> pour garder ces textures dans la version enregistrée.",
      L"Renommer les fichiers en cas de conflit de noms",
      L"Ignorer les coordonnées UV",
      L"Exporter les coordonnées de texture des projections planes, cylindriques et sphériques",
      L"Autres canaux",
      L"Ignorer les couleurs de sommets",
      L"Ignorer les normales spécifiées",
      L"Patches",
      L"Garder les &patches",
      L"Convertir les patches en objets polygonaux subdivisés",
      L"Convertir les patches en objets polygonaux non subdivisés",
      L"Autres",
      L"&Dupliquer les objets aux faces de matériau double face",
      L"&Exporter les objets cachés",
      L"Afficher le rapport de conversion",
      L"Rétablir les réglages par défaut",
  });
  // The set stores the address of the template, not the template itself, so it relies on the
  // static above.
  static const ResourceSet englishSet = {kEnglishUs, {}, {}, {}, {{kExportPage, &english}}, {}};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{kExportPage, &french}}, {}};
  // A static initialised by a lambda makes the registration happen once, however often the
  // function is called; concurrent first callers wait for it to finish.
  static const bool registered = [] {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&g_exportModule);
    RegisterResources(module, &englishSet);
    RegisterResources(module, &frenchSet);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_exportModule);
}

// The initialiser runs for its side effect and the bool exists just to trigger it. The table is
// defined earlier in this same source, so it is initialised by the time it is passed on.
[[maybe_unused]] const bool g_strings = [] {
  xRegisterStringTable(&g_exportModule, kExportStrings, sizeof kExportStrings / sizeof kExportStrings[0]);
  return true;
}();

}  // namespace

// Calling ExportResources as the argument ensures both languages are registered before the search.
// The id fits in the 16 bits that MAKEINTRESOURCEW can carry.
const DialogTemplate* Find3DExportTemplate() {
  return FindDialogResource(ExportResources(), MAKEINTRESOURCEW(static_cast<WORD>(kExportPage)));
}
