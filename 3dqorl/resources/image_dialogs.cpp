/*
 * Supplies the dialog for saving a scene as an image, in English and French, from a single layout.
 * Template combines an array of texts, indexed by an enum, with fixed positions and control ids.
 * ImageResources builds both versions on its first call and registers them under a private module
 * handle. FindSaveImageTemplate goes through that function, so a lookup cannot come before the
 * registration.
 */
#include "3dqorl/resources/image_dialogs.h"

#include <array>

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;
// For a drop-down list the height given in the template includes the opened list, which is why
// these rows say 100 although the closed box takes up a single line.
constexpr DWORD kList = kChild | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Shared by the labels and group boxes, which therefore cannot be told apart by id. A control that
// code has to find or change needs an id of its own.
constexpr WORD kNoId = 0xFFFF;

// The texts of one language, in the order the template uses them.
enum Text {
  // These values index the text array, so the order here and in both language lists must agree:
  // the fifth text lands in kImageGroup, which is 4. kTextCount stays last so that it equals the
  // number of texts, 15. A list that is too long fails to compile, but one that is too short
  // leaves null pointers at its end.
  kCaption, kRenderGroup, kRenderMode, kPointOfView, kImageGroup, kWidth, kHeight, kAntiAliased,
  kAnimationGroup, kAnimation, kMovement, kAmplitude, kImages, kOk, kCancel, kTextCount
};
using Texts = std::array<const wchar_t*, kTextCount>;

// The order of the rows is also the tab order, so a new control belongs where the keyboard should
// reach it. Coordinates are dialog units within 260 by 218; the group boxes span 7 to 253, leaving
// a margin of 7 on both sides. OK and Cancel use the standard ids, which the dialog manager ties
// to Enter and Escape.
DialogTemplate Template(const Texts& t) {
  return {DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
          0, 0, 0, 260, 218, t[kCaption], L"MS Shell Dlg", 8,
          {
              {kGroup, 0, 7, 5, 246, 64, kNoId, WC_BUTTON, t[kRenderGroup]},
              {kLabel, 0, 15, 20, 80, 10, kNoId, WC_STATIC, t[kRenderMode]},
              {kList, 0, 100, 18, 145, 100, 9078, WC_COMBOBOX, L""},
              {kLabel, 0, 15, 36, 80, 10, kNoId, WC_STATIC, t[kPointOfView]},
              {kList, 0, 100, 34, 145, 100, 9077, WC_COMBOBOX, L""},
              {kPush, 0, 100, 50, 40, 13, 9072, WC_BUTTON, L""},
              {kPush, 0, 144, 50, 14, 13, 9076, WC_BUTTON, L""},
              {kGroup, 0, 7, 73, 246, 50, kNoId, WC_BUTTON, t[kImageGroup]},
              {kLabel, 0, 15, 88, 80, 10, kNoId, WC_STATIC, t[kWidth]},
              {kEdit, 0, 100, 86, 45, 12, 9080, WC_EDIT, L""},
              {kLabel, 0, 15, 104, 80, 10, kNoId, WC_STATIC, t[kHeight]},
              {kEdit, 0, 100, 102, 45, 12, 9073, WC_EDIT, L""},
              {kCheck, 0, 155, 88, 92, 10, 9079, WC_BUTTON, t[kAntiAliased]},
              {kGroup, 0, 7, 127, 246, 66, kNoId, WC_BUTTON, t[kAnimationGroup]},
              {kCheck, 0, 15, 140, 120, 10, 9071, WC_BUTTON, t[kAnimation]},
              {kLabel, 0, 15, 156, 80, 10, kNoId, WC_STATIC, t[kMovement]},
              {kList, 0, 100, 154, 145, 100, 9075, WC_COMBOBOX, L""},
              {kLabel, 0, 15, 174, 80, 10, kNoId, WC_STATIC, t[kAmplitude]},
              {kEdit, 0, 100, 172, 35, 12, 9070, WC_EDIT, L""},
              {kLabel, 0, 145, 174, 60, 10, kNoId, WC_STATIC, t[kImages]},
              {kEdit, 0, 210, 172, 35, 12, 9074, WC_EDIT, L""},
              {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 146, 199, 50, 14, IDOK, WC_BUTTON, t[kOk]},
              {kPush, 0, 203, 199, 50, 14, IDCANCEL, WC_BUTTON, t[kCancel]},
          }};
}

// Used for its address alone, which identifies this set of resources as a module.
char g_imageModule;

// The statics depend on one another from top to bottom: templates, then sets holding their
// addresses, then the one-time registration. Later calls just return the handle.
HINSTANCE ImageResources() {
  static const DialogTemplate english = Template({
      L"Save Scene As Image", L"Render settings", L"Render mode", L"Point of view", L"Image settings",
      L"Image width", L"Image height", L"Anti-aliased image", L"Animation", L"Animation", L"Movement",
      L"Amplitude (in degree)", L"Images number", L"OK", L"Cancel"});
  // "Animation" appears twice in a row on purpose, once for the group box and once for the check
  // box inside it.
  static const DialogTemplate french = Template({
      L"Enregistrer la scène comme image", L"Paramètres du rendu", L"Mode de rendu", L"Point de vue",
      L"Paramètres de l'image", L"Largeur de l'image", L"Hauteur de l'image", L"Image anticrénelée", L"Animation",
      L"Animation", L"Mouvement", L"Amplitude (en degrés)", L"Nombre d'images", L"OK", L"Annuler"});
  static const ResourceSet englishSet = {kEnglishUs, {}, {}, {}, {{IDD_SAVE_SCENE_IMAGE, &english}}, {}};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{IDD_SAVE_SCENE_IMAGE, &french}}, {}};
  static const bool registered = [] {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&g_imageModule);
    RegisterResources(module, &englishSet);
    RegisterResources(module, &frenchSet);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_imageModule);
}

}  // namespace

// Both sets use the same dialog id, so the language decides which of them is returned.
const DialogTemplate* FindSaveImageTemplate() {
  return FindDialogResource(ImageResources(), MAKEINTRESOURCEW(static_cast<WORD>(IDD_SAVE_SCENE_IMAGE)));
}
