/*
 * Builds the slicer dialog's template once per language from a single layout and registers both
 * under one module handle. FindSlicerTemplate goes through SlicerResources, so registration has
 * happened before the lookup runs. The layout is shared and only the texts differ, so a moved
 * control moves in both languages.
 */
#include "tessarincore/resources/slicer_dialog.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_styles.h"

namespace {

// The texts that differ by language. The X, Y and Z labels are the same in both and stand in the
// layout itself.
struct SlicerTexts {
  const wchar_t* caption;
  const wchar_t* automatic;
  const wchar_t* xyz;
  const wchar_t* ok;
  const wchar_t* cancel;
};

// 407 x 69 dialog units: the vertex limit on the first line, the three
// counts on the second, the buttons on the right.
DialogTemplate SlicerTemplate(const SlicerTexts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
  // UDS_AUTOBUDDY pairs a spin with the control created just before it, so each spin must directly
  // follow its edit in the list below. A control put between them would become the buddy instead.
  constexpr DWORD kSpin = kChild | UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT;
  // The two radio buttons form one group, although an edit and a spin stand between them: WS_GROUP
  // is set on the first and next on the "X:" label, which ends the group. Setting it on the second
  // button would let both be checked at once.
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 407, 69, t.caption, L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 7, 9, 250, 10, IDC_SLICER_AUTOMATIC, WC_BUTTON,
           t.automatic},
          {kEdit, 0, 262, 7, 64, 13, IDC_SLICER_VERTEX_LIMIT, WC_EDIT, L""},
          {kSpin, 0, 326, 7, 10, 13, IDC_SLICER_VERTEX_SPIN, UPDOWN_CLASS, L""},
          {kChild | BS_AUTORADIOBUTTON, 0, 7, 31, 150, 10, IDC_SLICER_XYZ, WC_BUTTON, t.xyz},
          {kChild | SS_RIGHT | WS_GROUP, 0, 160, 33, 10, 9, -1, WC_STATIC, L"X:"},
          {kEdit, 0, 172, 30, 34, 13, IDC_SLICER_X, WC_EDIT, L""},
          {kSpin, 0, 206, 30, 10, 13, IDC_SLICER_X_SPIN, UPDOWN_CLASS, L""},
          {kChild | SS_RIGHT, 0, 222, 33, 10, 9, -1, WC_STATIC, L"Y:"},
          {kEdit, 0, 234, 30, 34, 13, IDC_SLICER_Y, WC_EDIT, L""},
          {kSpin, 0, 268, 30, 10, 13, IDC_SLICER_Y_SPIN, UPDOWN_CLASS, L""},
          {kChild | SS_RIGHT, 0, 284, 33, 10, 9, -1, WC_STATIC, L"Z:"},
          {kEdit, 0, 296, 30, 34, 13, IDC_SLICER_Z, WC_EDIT, L""},
          {kSpin, 0, 330, 30, 10, 13, IDC_SLICER_Z_SPIN, UPDOWN_CLASS, L""},
          {kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 350, 7, 50, 14, IDOK, WC_BUTTON, t.ok},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 350, 25, 50, 14, IDCANCEL, WC_BUTTON, t.cancel},
      }};
}

// Its address is the handle under which both languages are registered.
char g_module;

HINSTANCE SlicerResources() {
  static const DialogTemplate english =
      SlicerTemplate({L"Slicer", L"Cut automatically by limiting the number of vertex by slice", L"Cut in X Y Z slices",
                      L"OK", L"Cancel"});
  static const DialogTemplate french =
      SlicerTemplate({L"Trancheur", L"Découper automatiquement en limitant le nombre de points par tranche",
                      L"Découper en X Y Z tranches", L"OK", L"Annuler"});
  // The sets keep the addresses of the templates, which are static for that reason. Both use the
  // same dialog number, so only the language tells them apart.
  static const ResourceSet englishSet = {kEnglishUs, {}, {}, {}, {{IDD_MR_SLICER, &english}}, {}};
  static const ResourceSet frenchSet = {kFrench, {}, {}, {}, {{IDD_MR_SLICER, &french}}, {}};
  static const bool registered = [] {
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &englishSet);
    RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &frenchSet);
    return true;
  }();
  (void)registered;
  return reinterpret_cast<HINSTANCE>(&g_module);
}

}  // namespace

const DialogTemplate* FindSlicerTemplate() {
  return FindDialogResource(SlicerResources(), MAKEINTRESOURCEW(static_cast<WORD>(IDD_MR_SLICER)));
}
