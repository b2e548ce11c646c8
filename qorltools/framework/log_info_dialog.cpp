#include "qorltools/framework/log_info_dialog.h"

#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CLogInfo, CDialog)

namespace {

void ShowLog(const CIoOptions::CLog& log, unsigned mask, CWnd* parent) {
  CLogInfo dialog(&log, mask, parent);
  dialog.DoModal();
}

// The options show their log in this dialog once the library is loaded.
const bool g_installed = [] {
  CIoOptions::SetLogDisplay(&ShowLog);
  return true;
}();

}  // namespace

CLogInfo::CLogInfo(const CIoOptions::CLog* log, unsigned mask, CWnd* parent)
    : CDialog(IDD_LOG_INFO, parent), m_log(log), m_mask(mask) {
  // The template is the library's own, whatever module is current.
  m_lpDialogTemplate = FindDialogResource(xFrameworkResources(), MAKEINTRESOURCEW(WORD(IDD_LOG_INFO)));
}

CLogInfo::~CLogInfo() = default;

CXTString<wchar_t> CLogInfo::LogText(const CIoOptions::CLog& log, unsigned mask) {
  CXTString<wchar_t> text;
  for (int i = 0; i < log.GetSize(); ++i)
    if ((static_cast<unsigned>(log[i].level) & mask) != 0) {
      text += log[i].text;
      text += L"\n";
    }
  return text;
}

BOOL CLogInfo::OnInitDialog() {
  CDialog::OnInitDialog();
  const CXTString<wchar_t> text = m_log != nullptr ? LogText(*m_log, m_mask) : CXTString<wchar_t>();
  ::SetDlgItemTextW(m_hWnd, IDC_LOG_TEXT, text);
  return TRUE;
}
