/*
 * Holds the dialog templates of the render preference pages, the information pages and the
 * smoothing angle dialog as C++ data. The first FindRenderTemplate call enters RenderResources,
 * which builds the English templates, derives the French ones from them with Translated and
 * registers one set for each language; later calls go straight to the lookup. French exists just
 * for the five information pages, so the preference pages and the angle dialog have English
 * templates only. A change to an English template also reaches its French copy, except for the
 * replaced texts.
 */
#include "3dqorl/resources/render_dialogs.h"

#include <initializer_list>
#include <utility>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/item_views.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"

namespace {

// The pages are child windows without WS_VISIBLE, so whoever hosts them shows them. DS_SETFONT
// makes the font name and size in each template count.
constexpr DWORD kPage = DS_SETFONT | WS_CHILD | WS_CAPTION;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// Fixed captions carry the shared id 0xFFFF, the conventional value for statics that code does not
// look up; labels with an id of their own can be addressed singly.
constexpr DWORD kLabel = kChild | SS_LEFT;

char g_renderModule;

// A copy of a template with another caption and other texts for some of
// its controls, given by their place in the template.
DialogTemplate Translated(const DialogTemplate& english, const wchar_t* caption,
                          std::initializer_list<std::pair<size_t, const wchar_t*>> texts) {
  // Copying first keeps the ids, styles and positions equal in both languages and leaves the
  // English template as it was.
  DialogTemplate copy = english;
  copy.title = caption;
  // Places count from 0 and include edits and buttons, not labels alone. A place past the end is
  // skipped silently, so a wrong number shows up as a text left in English or put on the wrong
  // control.
  for (const auto& [at, text] : texts)
    if (at < copy.items.size()) copy.items[at].text = text;
  return copy;
}

// The order inside matters: the French templates copy the English ones, and the sets take the
// addresses of both, so each must be built before its use. All are statics because the registered
// sets point at them after the return.
HINSTANCE RenderResources() {
  static const DialogTemplate general = {
      kPage, 0, 0, 0, 260, 250, L"General Preferences", L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 7, 7, 240, 10, 9103, WC_BUTTON, L"&Double-sided display"},
          {kCheck, 0, 7, 21, 240, 10, 9166, WC_BUTTON, L"&Use OpenGL2"},
          {kCheck, 0, 17, 35, 230, 10, 9165, WC_BUTTON, L"Semi-transparent &hidden objects"},
          {kCheck, 0, 7, 49, 240, 10, 9093, WC_BUTTON, L"Use te&xture alpha channel as transparency mask"},
          {kCheck, 0, 7, 63, 240, 10, 9156, WC_BUTTON, L"Use small &icons in toolbars"},
          {kLabel, 0, 7, 79, 120, 10, 0xFFFF, WC_STATIC, L"Patch subdivision level:"},
          {kEdit, 0, 130, 77, 30, 12, 9140, WC_EDIT, L""},
          {kCheck, 0, 7, 95, 240, 10, 9107, WC_BUTTON, L"U&se alternative mode"},
          {kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 17, 109, 60, 100, 9105, WC_COMBOBOX, L""},
          {kPush, 0, 87, 109, 70, 14, 9104, WC_BUTTON, L"D&efault mode"},
          {kEdit | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 17, 127, 236, 70, 9106, WC_EDIT, L""},
          {kEdit, 0, 7, 205, 190, 12, 9054, WC_EDIT, L""},
          {kPush, 0, 203, 204, 50, 14, 9053, WC_BUTTON, L"Browse..."},
      }};
  static const DialogTemplate colors = {
      kPage, 0, 0, 0, 260, 120, L"Colors && Lighting", L"MS Shell Dlg", 8,
      {
          {kLabel, 0, 7, 9, 120, 10, 0xFFFF, WC_STATIC, L"Wireframe color:"},
          {kPush, 0, 130, 7, 40, 14, 9168, WC_BUTTON, L""},
          {kLabel, 0, 7, 27, 120, 10, 0xFFFF, WC_STATIC, L"Selection color:"},
          {kPush, 0, 130, 25, 40, 14, 9154, WC_BUTTON, L""},
          {kLabel, 0, 7, 45, 120, 10, 0xFFFF, WC_STATIC, L"Background color:"},
          {kPush, 0, 130, 43, 40, 14, 9097, WC_BUTTON, L""},
          {kLabel, 0, 7, 63, 120, 10, 0xFFFF, WC_STATIC, L"Light color:"},
          {kPush, 0, 130, 61, 40, 14, 9108, WC_BUTTON, L""},
          {kCheck, 0, 7, 83, 240, 10, 9155, WC_BUTTON, L"Single spot lighting (fastest)"},
      }};
  static const DialogTemplate textures = {
      kPage, 0, 0, 0, 260, 110, L"Textures", L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 7, 7, 240, 10, 9102, WC_BUTTON, L"&Enable texturing"},
          {kCheck, 0, 17, 21, 160, 10, 9110, WC_BUTTON, L"&Use low resolution textures"},
          {kEdit, 0, 180, 19, 40, 12, 9109, WC_EDIT, L""},
          {kCheck, 0, 17, 35, 230, 10, 9141, WC_BUTTON, L"&Apply perspective correction"},
          {kCheck, 0, 17, 49, 230, 10, 9163, WC_BUTTON, L"U&se smoothed textures"},
      }};
  // The caption and the label 9144 are empty, so this template alone does not say which paths the
  // page lists. LBS_EXTENDEDSEL lets several entries be chosen at once, and LBS_NOTIFY reports
  // clicks to the page.
  static const DialogTemplate paths = {
      kPage, 0, 0, 0, 260, 160, L"", L"MS Shell Dlg", 8,
      {
          {kLabel, 0, 7, 7, 246, 20, 9144, WC_STATIC, L""},
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 7, 30, 246, 100, 9143,
           WC_LISTBOX, L""},
          {kPush, 0, 7, 136, 60, 14, 9142, WC_BUTTON, L"&Add path"},
          {kPush, 0, 73, 136, 60, 14, 9145, WC_BUTTON, L"&Remove path"},
      }};
  // The French copy finds its labels here by position: Name is 0, Diffuse 2 and Ambient 6, since
  // the Diffuse row has four controls. Adding, removing or moving an entry means renumbering the
  // list given to Translated for materialFrench.
  static const DialogTemplate material = {
      kPage, 0, 0, 0, 260, 230, L"Settings", L"MS Sans Serif", 8,
      {
          {kLabel, 0, 7, 9, 60, 10, 0xFFFF, WC_STATIC, L"Name:"},
          {kEdit, 0, 70, 7, 180, 12, 9116, WC_EDIT, L""},
          {kLabel, 0, 7, 27, 60, 10, 0xFFFF, WC_STATIC, L"Diffuse:"},
          {kEdit, 0, 70, 25, 40, 12, 9101, WC_EDIT, L""},
          {kLabel, 0, 115, 27, 90, 10, 9099, WC_STATIC, L""},
          {kPush, 0, 210, 25, 40, 12, 9100, WC_BUTTON, L""},
          {kLabel, 0, 7, 43, 60, 10, 0xFFFF, WC_STATIC, L"Ambient:"},
          {kEdit, 0, 70, 41, 40, 12, 9094, WC_EDIT, L""},
          {kLabel, 0, 115, 43, 90, 10, 9095, WC_STATIC, L""},
          {kPush, 0, 210, 41, 40, 12, 9096, WC_BUTTON, L""},
          {kLabel, 0, 7, 59, 60, 10, 0xFFFF, WC_STATIC, L"Specular:"},
          {kEdit, 0, 70, 57, 40, 12, 9162, WC_EDIT, L""},
          {kLabel, 0, 115, 59, 90, 10, 9160, WC_STATIC, L""},
          {kPush, 0, 210, 57, 40, 12, 9161, WC_BUTTON, L""},
          {kLabel, 0, 7, 75, 60, 10, 0xFFFF, WC_STATIC, L"Transparency:"},
          {kEdit, 0, 70, 73, 40, 12, 9164, WC_EDIT, L""},
          {kLabel, 0, 7, 91, 60, 10, 0xFFFF, WC_STATIC, L"Smooth angle:"},
          {kEdit, 0, 70, 89, 60, 12, 9159, WC_EDIT, L""},
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 107, 160, 60, 9111, WC_LISTBOX, L""},
          {kLabel, 0, 7, 173, 40, 10, 0xFFFF, WC_STATIC, L"Channel:"},
          {kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 50, 171, 117, 80, 9113, WC_COMBOBOX, L""},
          {kPush, 0, 175, 107, 75, 60, 9112, WC_BUTTON, L""},
          {kPush, 0, 7, 190, 70, 14, 9115, WC_BUTTON, L"&Modify file"},
          {kPush, 0, 83, 190, 70, 14, 9138, WC_BUTTON, L"&Open bitmap"},
      }};
  // ES_AUTOHSCROLL, taken over from kEdit, stops a multi-line edit from wrapping, so lines break
  // just where the text has line breaks.
  static const DialogTemplate additional = {
      kPage, 0, 0, 0, 260, 230, L"Additional data", L"MS Shell Dlg", 8,
      {
          {kEdit | ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL, 0, 7, 7, 246, 216, 9117, WC_EDIT, L""},
      }};
  // Report view shows its rows in columns, which a template cannot describe; code has to insert
  // them once the dialog exists.
  constexpr DWORD kList = kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT;
  // Ids need to be unique within one dialog only: 52 is a group box here and a label in
  // smoothAngle. Places 2, 3, 5 and 6 are the ones replaced in French.
  static const DialogTemplate nodeGeneral = {
      kPage, 0, 0, 0, 260, 230, L"Transformations", L"MS Shell Dlg", 8,
      {
          {kEdit, 0, 7, 7, 246, 12, 9123, WC_EDIT, L""},
          {kLabel, 0, 7, 23, 246, 10, 9125, WC_STATIC, L""},
          {kLabel, 0, 7, 35, 246, 10, 9127, WC_STATIC, L"Object type:"},
          {kChild | BS_GROUPBOX, 0, 4, 48, 252, 92, 41, WC_BUTTON, L"Transformation matrix"},
          {kList, 0, 10, 60, 240, 60, 9126, WC_LISTVIEW, L""},
          {kCheck, 0, 10, 124, 240, 10, 9124, WC_BUTTON, L"Matrix relative to the parent object"},
          {kChild | BS_GROUPBOX, 0, 4, 144, 252, 80, 52, WC_BUTTON, L"Bounding box"},
          {kList, 0, 10, 156, 240, 62, 9118, WC_LISTVIEW, L""},
      }};
  static const DialogTemplate nodeMaterials = {
      kPage, 0, 0, 0, 260, 230, L"Materials", L"MS Shell Dlg", 8,
      {
          {kList, 0, 7, 7, 246, 196, 9121, WC_LISTVIEW, L""},
          {kLabel, 0, 7, 210, 246, 10, 9122, WC_STATIC, L""},
      }};
  // With LVS_OWNERDATA the list keeps no rows of its own: the owner sets the row count and
  // supplies the texts when asked. LVS_SHOWSELALWAYS keeps the selection visible when the focus
  // moves to another control.
  static const DialogTemplate nodeChannels = {
      kPage, 0, 0, 0, 260, 230, L"Geometry", L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 7, 7, 246, 120, 9120, WC_COMBOBOX, L""},
          {kList | LVS_SHOWSELALWAYS | LVS_OWNERDATA, 0, 7, 25, 246, 198, 9119, WC_LISTVIEW, L""},
      }};
  // A popup of its own rather than a page, hence the styles spelled out instead of kPage. IDOK and
  // IDCANCEL are the ids the dialog manager sends for Enter and Esc, so these keys work like the
  // buttons.
  static const DialogTemplate smoothAngle = {
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 200, 62, L"Smooth Factor",
      L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, 0, 7, 7, 150, 16, 9157, TRACKBAR_CLASS, L""},
          {kLabel, 0, 162, 10, 31, 10, 52, WC_STATIC, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 86, 40, 50, 14, IDOK, WC_BUTTON, L"OK"},
          {kPush, 0, 143, 40, 50, 14, IDCANCEL, WC_BUTTON, L"Cancel"},
      }};
  // A template added above can be found only after it is also listed here with its id.
  static const ResourceSet set = {kEnglishUs,
                                  {},
                                  {},
                                  {},
                                  {{IDD_RENDER_GENERAL, &general},
                                   {IDD_RENDER_COLORS, &colors},
                                   {IDD_RENDER_TEXTURES, &textures},
                                   {IDD_RENDER_PATHS, &paths},
                                   {IDD_MATERIAL_SETTINGS, &material},
                                   {IDD_NODE_ADDITIONAL_DATA, &additional},
                                   {IDD_NODE_GENERAL, &nodeGeneral},
                                   {IDD_NODE_MATERIALS, &nodeMaterials},
                                   {IDD_NODE_CHANNELS, &nodeChannels},
                                   {IDD_SMOOTH_ANGLE, &smoothAngle}},
                                  {}};
  // The information sheets' pages in French.
  static const DialogTemplate materialFrench =
      Translated(material, L"Paramètres",
                 {{0, L"Nom :"}, {2, L"Diffuse :"}, {6, L"Ambiante :"}, {10, L"Spéculaire :"}, {14, L"Transparence :"},
                  {16, L"Angle de lissage :"}, {19, L"Canal :"}, {22, L"&Modifier le fichier"},
                  {23, L"&Ouvrir l'image"}});
  // Empty list: just the caption changes, as this page has no fixed text on its controls.
  static const DialogTemplate additionalFrench = Translated(additional, L"Données supplémentaires", {});
  static const DialogTemplate nodeGeneralFrench =
      Translated(nodeGeneral, L"Transformations",
                 {{2, L"Type d'objet :"}, {3, L"Matrice de transformation"}, {5, L"Matrice relative à l'objet parent"},
                  {6, L"Boîte englobante"}});
  static const DialogTemplate nodeMaterialsFrench = Translated(nodeMaterials, L"Matériaux", {});
  static const DialogTemplate nodeChannelsFrench = Translated(nodeChannels, L"Géométrie", {});
  static const ResourceSet frenchSet = {kFrench,
                                        {},
                                        {},
                                        {},
                                        {{IDD_MATERIAL_SETTINGS, &materialFrench},
                                         {IDD_NODE_ADDITIONAL_DATA, &additionalFrench},
                                         {IDD_NODE_GENERAL, &nodeGeneralFrench},
                                         {IDD_NODE_MATERIALS, &nodeMaterialsFrench},
                                         {IDD_NODE_CHANNELS, &nodeChannelsFrench}},
                                        {}};
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_renderModule), &set);
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_renderModule), &frenchSet);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_renderModule);
}

}  // namespace

const DialogTemplate* FindRenderTemplate(unsigned int id) {
  // Unlike FindPaneTemplate, no id is turned away first, so any call triggers the registration and
  // the lookup decides. The cast keeps the low 16 bits, enough for the ids 9174 to 9184 listed in
  // the set.
  return FindDialogResource(RenderResources(), MAKEINTRESOURCEW(static_cast<WORD>(id)));
}
