/*
 * Three check boxes mirror three int members, which are packed into one options word. The
 * constructor unpacks the word from the profile, OnInitDialog shows the members in the boxes, and
 * OnOK reads the boxes back, stores the word and ends the dialog.
 */
#include "bitmapqorl/io2d/zpic_options_dialog.h"

#include "platform/win32/common_controls.h"
#include "platform/win32/dialog_manager.h"
#include "qorltools/services/app_profile.h"

namespace {

constexpr const wchar_t* kSection = L"io";
constexpr const wchar_t* kEntry = L"zpic";
constexpr int kDefaultOptions = 4;
constexpr DWORD kCheck = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// Static because the dialog keeps only a pointer to the template, which therefore has to outlive
// the constructor.
const DialogTemplate& LoadOptionsTemplate() {
  static const DialogTemplate dialog = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 0, 0, 0, 230, 84,
      L"Load ZPIC File", L"MS Shell Dlg", 8,
      {
          {kCheck, 0, 10, 10, 210, 12, IDC_ZPIC_CONVERT, WC_BUTTON,
           L"&Convert zpic file to qorl compressed format file ?"},
          {kCheck, 0, 10, 26, 210, 12, IDC_ZPIC_DELETE, WC_BUTTON, L"&Delete zpic file after conversion ?"},
          {kCheck, 0, 10, 42, 210, 12, IDC_ZPIC_NT, WC_BUTTON, L"&Windows NT zpic file format (Softimage NT)"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 170, 62, 50, 14, IDOK, WC_BUTTON, L"OK"},
      }};
  return dialog;
}

}  // namespace

ZPicLoadOptions::ZPicLoadOptions(CWnd* parent) : CDialog(IDD_ZPIC_LOAD_OPTIONS, parent) {
  m_lpDialogTemplate = &LoadOptionsTemplate();
  const int options = GetProfileOptions();
  // The word 5 unpacks to delete 1, convert 0 and byte order 1; these bit places have to match the
  // sum in OnOK.
  m_bDelete = options & 1;
  m_bConvert = (options >> 1) & 1;
  m_bNTByteOrder = (options >> 2) & 1;
}

int ZPicLoadOptions::GetProfileOptions() {
  const CApplicationProfile* profile = GetApplicationProfile();
  return profile != nullptr ? int(profile->GetProfileInt(kSection, kEntry, kDefaultOptions)) : kDefaultOptions;
}

// Without a profile nothing is stored, and the choice lives only in the dialog's members.
void ZPicLoadOptions::StoreProfileOptions(int options) {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileInt(kSection, kEntry, options);
}

BOOL ZPicLoadOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckDlgButton(IDC_ZPIC_CONVERT, m_bConvert ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ZPIC_DELETE, m_bDelete ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ZPIC_NT, m_bNTByteOrder ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void ZPicLoadOptions::OnOK() {
  m_bConvert = IsDlgButtonChecked(IDC_ZPIC_CONVERT) == BST_CHECKED;
  m_bDelete = IsDlgButtonChecked(IDC_ZPIC_DELETE) == BST_CHECKED;
  m_bNTByteOrder = IsDlgButtonChecked(IDC_ZPIC_NT) == BST_CHECKED;
  // The comparisons above leave exactly 0 or 1 in each member, so the terms cannot carry into each
  // other: delete and convert give 1 + 2 = 3.
  StoreProfileOptions(m_bDelete + 2 * m_bConvert + 4 * m_bNTByteOrder);
  EndDialog(IDOK);
}
