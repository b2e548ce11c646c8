#include "qorltools/framework/file_choice_dialogs.h"

#include <vector>

#include "platform/mfc/win_app.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CMultipleFilesDialog, CDialog)
IMPLEMENT_DYNAMIC(CSearchFileInfo, CDialog)

namespace {

const DialogTemplate* LibraryTemplate(UINT id) {
  return FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(id)));
}

}  // namespace

// ---- File choice ----

BEGIN_MESSAGE_MAP(CMultipleFilesDialog, CDialog)
  ON_BN_CLICKED(IDC_MULTIPLE_FILES_ALL, OnSelectall)
  ON_BN_CLICKED(IDC_MULTIPLE_FILES_NONE, OnUnselectall)
END_MESSAGE_MAP()

CMultipleFilesDialog::CMultipleFilesDialog(CWnd* parent) : CDialog(IDD_MULTIPLE_FILES, parent) {
  m_lpDialogTemplate = LibraryTemplate(IDD_MULTIPLE_FILES);
}

void CMultipleFilesDialog::SetFiles(CFileNameArrayW* chosen, CFileNameArrayW* files,
                                    const CXTString<wchar_t>& preselect) {
  m_chosen = chosen;
  m_files = files;
  m_preselect = preselect;
}

BOOL CMultipleFilesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, IDC_MULTIPLE_FILES_LIST);
  int preselected = -1;
  for (int i = 0; m_files != nullptr && i < m_files->GetSize(); ++i) {
    ::SendMessageW(list, LB_ADDSTRING, 0, LPARAM(static_cast<const wchar_t*>((*m_files)[i])));
    if ((*m_files)[i] == m_preselect) preselected = i;
  }
  if (preselected >= 0) ::SendMessageW(list, LB_SETSEL, TRUE, preselected);
  else OnSelectall();
  return TRUE;
}

void CMultipleFilesDialog::OnSelectall() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_MULTIPLE_FILES_LIST);
  const int count = int(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (count > 0) ::SendMessageW(list, LB_SELITEMRANGEEX, 0, count - 1);
}

void CMultipleFilesDialog::OnUnselectall() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_MULTIPLE_FILES_LIST);
  const int count = int(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  // A range from the last to the first clears it.
  if (count > 0) ::SendMessageW(list, LB_SELITEMRANGEEX, count - 1, 0);
}

void CMultipleFilesDialog::OnOK() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_MULTIPLE_FILES_LIST);
  const int count = int(::SendMessageW(list, LB_GETSELCOUNT, 0, 0));
  if (count > 0 && m_chosen != nullptr) {
    std::vector<int> selected(size_t(count), 0);
    const int got = int(::SendMessageW(list, LB_GETSELITEMS, WPARAM(count), LPARAM(selected.data())));
    for (int i = 0; i < got; ++i) {
      const int length = int(::SendMessageW(list, LB_GETTEXTLEN, WPARAM(selected[size_t(i)]), 0));
      if (length < 0) continue;
      std::vector<wchar_t> text(size_t(length) + 1, L'\0');
      ::SendMessageW(list, LB_GETTEXT, WPARAM(selected[size_t(i)]), LPARAM(text.data()));
      m_chosen->Add(CXTString<wchar_t>(text.data()));
    }
  }
  EndDialog(IDOK);
}

bool fileMultipleFilesDialog(CFileNameArrayW& chosen, CFileNameArrayW& files, const CXTString<wchar_t>& preselect) {
  CMultipleFilesDialog dialog(AfxGetMainWnd());
  dialog.SetFiles(&chosen, &files, preselect);
  dialog.DoModal();
  return chosen.GetSize() > 0;
}

namespace {

// The file layer's multiple-files dialog, on the display.
bool MultipleFilesOnDisplay(CFileNameArrayW& chosen, CFileNameArrayW& files, const CXTString<wchar_t>& preselect) {
  return IsDisplayOpen() && fileMultipleFilesDialog(chosen, files, preselect);
}

[[maybe_unused]] const bool g_multipleFilesInstalled = (fileSetMultipleFilesHook(&MultipleFilesOnDisplay), true);

}  // namespace

// ---- Search progress ----

CSearchFileInfo::CSearchFileInfo(CWnd* parent) : CDialog(IDD_SEARCH_FILES, parent) {
  m_lpDialogTemplate = LibraryTemplate(IDD_SEARCH_FILES);
}

CSearchFileInfo::~CSearchFileInfo() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CSearchFileInfo::SetSearchInformation(int blockInput, const CXTString<wchar_t>& title,
                                           const CXTString<wchar_t>& text, int mode) {
  m_blockInput = blockInput;
  m_title = title;
  m_text = text;
  m_mode = mode;
}

BOOL CSearchFileInfo::Create(CWnd* parent) { return CreateIndirect(m_lpDialogTemplate, parent); }

BOOL CSearchFileInfo::OnInitDialog() {
  CDialog::OnInitDialog();
  m_foreground = ::GetForegroundWindow();
  m_animation.Attach(::GetDlgItem(m_hWnd, IDC_SEARCH_ANIMATION));
  m_textControl.Attach(::GetDlgItem(m_hWnd, IDC_SEARCH_TEXT));
  // From the library's own module, which holds the clips.
  xRegisterSearchAnimations();
  const UINT clip = (m_mode & kAlternateAnimation) ? IDR_SEARCH_ANIMATION_ALT : IDR_SEARCH_ANIMATION;
  m_animation.SendMessage(ACM_OPENW, WPARAM(xFrameworkResources()), LPARAM(MAKEINTRESOURCEW(WORD(clip))));
  m_animation.Play(0, UINT(-1), UINT(-1));
  if (m_mode & kNoCancel) ::ShowWindow(::GetDlgItem(m_hWnd, IDCANCEL), SW_HIDE);
  if (!m_title.IsEmpty()) SetWindowText(std::wstring(static_cast<const wchar_t*>(m_title)));
  m_textControl.SetWindowText(std::wstring(static_cast<const wchar_t*>(m_text)));
  return TRUE;
}

void CSearchFileInfo::SetText(const CXTString<wchar_t>& text) {
  if (m_hWnd == nullptr) return;
  m_text = text;
  m_textControl.SetWindowText(std::wstring(static_cast<const wchar_t*>(m_text)));
}

void CSearchFileInfo::PumpMessages() {
  MSG msg;
  while (m_hWnd != nullptr && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(int(msg.wParam));
      return;
    }
    const bool ours = msg.hwnd == m_hWnd || ::IsChild(m_hWnd, msg.hwnd);
    const bool input = (msg.message >= 0x100 && msg.message <= 0x109) || (msg.message >= 0x200 && msg.message <= 0x20E);
    if (m_blockInput && input && !ours) continue;
    if (::IsDialogMessageW(m_hWnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void CSearchFileInfo::OnCancel() {
  Close();
  m_cancel = 1;
}

void CSearchFileInfo::Close() {
  m_cancel = 0;
  if (m_hWnd == nullptr) return;
  if (m_animation.m_hWnd != nullptr) {
    m_animation.Close();
    m_animation.Detach();
  }
  if (m_textControl.m_hWnd != nullptr) m_textControl.Detach();
  if (m_foreground != nullptr && ::IsWindow(m_foreground)) ::SetForegroundWindow(m_foreground);
  DestroyWindow();
}
