// The dialog that offers a newer release: the upgrade's page in a web view,
// the new version in the caption and in a question line, "Download Update
// Silently" (1) or "Do Not Update" (2). It makes no request of its own
// beyond showing the page: the upgrade check gives it the version text and
// the page address, and starts the download when the user accepts; the
// installer runs only once its signature verifies.
#pragma once

#include "qorltools/framework/custom_static.h"
#include "qorltools/framework/web_page_view.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/framework/default_dialog.h"

inline constexpr UINT IDD_DOWNLOAD_UPGRADE = 5095;
inline constexpr int IDC_UPGRADE_QUESTION = 30;
inline constexpr int IDC_UPGRADE_BROWSER_PLACE = 5077;
inline constexpr int IDC_UPGRADE_BROWSER = 102;

class CDownloadUpgradeDlg : public CQorlDialog {
  DECLARE_DYNAMIC(CDownloadUpgradeDlg)
 public:
  CDownloadUpgradeDlg(const CXTString<wchar_t>& version, const CXTString<wchar_t>& pageAddress, CWnd* parent);
  ~CDownloadUpgradeDlg() override;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  CWebPageView* GetBrowser() { return m_browser.m_hWnd != nullptr ? &m_browser : nullptr; }

 private:
  CCustomData m_record;
  CWebPageView m_browser;
  CXTString<wchar_t> m_version;
  CXTString<wchar_t> m_pageAddress;
  CCustomStatic m_question;
};

// What the upgrade check runs (installed when the library loads): the
// dialog, modally; true when the user chose the download.
bool RunDownloadUpgradeDialog(CWnd* parent, const CXTString<wchar_t>& version, const CXTString<wchar_t>& pageAddress);
