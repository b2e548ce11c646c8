/*
 * Runs a modal dialog that shows a web page and asks whether to download an update. A static
 * initialiser registers the entry function as the upgrade hook, so nothing here calls it directly.
 * The templates carry "%s" in the caption and the question, and OnInitDialog fills in the version
 * once the page view exists. If the view cannot be made the dialog ends at once, and the caller
 * sees the same result as a refusal.
 */
#include "qorltools/framework/upgrade_dialog.h"

#include "platform/mfc/data_exchange.h"
#include "platform/win32/controls.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/framework/added_dialogs.h"
#include "qorltools/services/online_upgrade.h"

IMPLEMENT_DYNAMIC(CDownloadUpgradeDlg, CQorlDialog)

namespace {

struct UpgradeTexts {
  const wchar_t* caption;
  const wchar_t* download;
  const wchar_t* skip;
  const wchar_t* question;
};

DialogTemplate UpgradeTemplate(const UpgradeTexts& t) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  return DialogTemplate{
      DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      0, 0, 0, 651, 420, t.caption, L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 457, 399, 187, 14, IDOK, WC_BUTTON, t.download},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 399, 113, 14, IDCANCEL, WC_BUTTON, t.skip},
          {kChild | SS_LEFT, 0, 7, 368, 637, 19, IDC_UPGRADE_QUESTION, WC_STATIC, t.question},
          {kChild | SS_LEFT, 0, 7, 7, 637, 353, IDC_UPGRADE_BROWSER_PLACE, WC_STATIC, L""},
      }};
}

// Built on the first call and kept as statics; the "%s" marks stay in the templates and are
// replaced in each dialog's window texts.
HINSTANCE UpgradeResources() {
  static const DialogTemplate english = UpgradeTemplate(
      {L"Update to %s", L"Download Update Silently", L"Do Not Update", L"Would you like to download %s update?"});
  static const DialogTemplate french =
      UpgradeTemplate({L"Mise \u00e0 jour vers %s", L"T\u00e9l\u00e9charger la mise \u00e0 jour en arri\u00e8re-plan",
                       L"Ne pas mettre \u00e0 jour", L"Voulez-vous t\u00e9l\u00e9charger la mise \u00e0 jour %s ?"});
  return AddFrameworkDialog(IDD_DOWNLOAD_UPGRADE, english, french);
}

// The upgrade check shows this dialog once the library is loaded.
const bool g_installed = [] {
  // Happens during static initialisation; the constant exists only so that this code runs.
  SetDownloadUpgradeDialogHook(&RunDownloadUpgradeDialog);
  return true;
}();

CXTString<wchar_t> WindowText(HWND hwnd) {
  // Room for the terminator is added for the call, then the string is cut to the number of
  // characters copied.
  std::wstring text(size_t(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(hwnd, text.data(), int(text.size()))));
  return CXTString<wchar_t>(text.c_str());
}

// The template's text used as a format with the version: "%s" takes it and
// "%%" is a percent sign; no other directive is read.
CXTString<wchar_t> WithVersion(const CXTString<wchar_t>& format, const CXTString<wchar_t>& version) {
  CXTString<wchar_t> out;
  const wchar_t* p = format;
  // Pairs are consumed from left to right: with version 2.1, "Update to %s" gives "Update to 2.1",
  // while "%%s" gives "%s". A percent sign at the end, or before another letter, is copied as it
  // stands, so a stray directive never reads an argument.
  for (int i = 0; i < format.GetLength(); ++i) {
    if (p[i] == L'%' && i + 1 < format.GetLength() && (p[i + 1] == L's' || p[i + 1] == L'%')) {
      if (p[i + 1] == L's') out += version;
      else out += L"%";
      ++i;
      continue;
    }
    const wchar_t c[2] = {p[i], 0};
    out += c;
  }
  return out;
}

}  // namespace

bool RunDownloadUpgradeDialog(CWnd* parent, const CXTString<wchar_t>& version, const CXTString<wchar_t>& pageAddress) {
  CDownloadUpgradeDlg dialog(version, pageAddress, parent);
  // Both the skip button and the -1 of a failed start count as no.
  return dialog.DoModal() == IDOK;
}

CDownloadUpgradeDlg::CDownloadUpgradeDlg(const CXTString<wchar_t>& version, const CXTString<wchar_t>& pageAddress,
                                         CWnd* parent)
    : CQorlDialog(&m_record, IDD_DOWNLOAD_UPGRADE, parent), m_version(version), m_pageAddress(pageAddress) {
  // The template is the library's own, whatever module is current.
  m_lpDialogTemplate = FindDialogResource(UpgradeResources(), MAKEINTRESOURCEW(WORD(IDD_DOWNLOAD_UPGRADE)));
}

CDownloadUpgradeDlg::~CDownloadUpgradeDlg() = default;

void CDownloadUpgradeDlg::DoDataExchange(CDataExchange* dx) {
  CQorlDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_UPGRADE_QUESTION, m_question);
}

BOOL CDownloadUpgradeDlg::OnInitDialog() {
  CQorlDialog::OnInitDialog();
  // The placeholder static fixes the page's position in the template. Its screen rectangle is
  // mapped to the dialog's client coordinates for the view, and the static is hidden so that it
  // does not lie under the page.
  HWND place = ::GetDlgItem(m_hWnd, IDC_UPGRADE_BROWSER_PLACE);
  RECT area{};
  const bool placed = place != nullptr;
  if (placed) {
    ::GetWindowRect(place, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    ::ShowWindow(place, SW_HIDE);
  }
  // Without the placeholder or a page view there is no dialog: the run
  // ends at once and counts as "Do Not Update".
  if (!placed || !m_browser.CreateView(this, area, IDC_UPGRADE_BROWSER)) {
    // Creation can fail after the window was made, so a half-made view is removed before the
    // dialog ends.
    if (m_browser.m_hWnd != nullptr) m_browser.DestroyWindow();
    EndDialog(-1);
    return FALSE;
  }
  m_browser.Navigate(m_pageAddress);
  if (CFont* bold = GetBoldFont()) ::SendMessageW(::GetDlgItem(m_hWnd, IDOK), WM_SETFONT, WPARAM(HFONT(*bold)), TRUE);
  SetWindowText(WithVersion(WindowText(m_hWnd), m_version));
  CXTString<wchar_t> question = WindowText(::GetDlgItem(m_hWnd, IDC_UPGRADE_QUESTION));
  // Trimmed before the version goes in, so only blanks of the template's own text are removed.
  question.TrimRight();
  SetText(IDC_UPGRADE_QUESTION, WithVersion(question, m_version));
  return TRUE;
}
