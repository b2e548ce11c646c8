// The dialogs of an error report: the crash dialog, which says that a
// report was made, asks for an optional e-mail address and a description
// and offers to send the report, to continue (or exit), to show the bundle
// in the file manager or to look at the report's files; and the viewer of
// the report's files. Both run modally on the reporting thread. The library
// installs the crash dialog as the crash handler's dialog hook
// (crash_dialog_hook.h); it is shown only on a display.
#pragma once

#include "platform/mfc/dialog.h"
#include "qorltools/runtime/crash_dialog_hook.h"
#include "qorltools/runtime/xstring.h"

// Control ids of the crash dialog.
enum : UINT {
  IDD_CRASH = 5091,
  IDD_CRASH_INFO = 5092,
  IDC_CRASH_DESCRIPTION = 5021,
  IDC_CRASH_EMAIL = 5022,
  IDC_CRASH_DESCRIPTION_LABEL = 5020,
  IDC_CRASH_EMAIL_LABEL = 5023,
  IDC_CRASH_EXPLORE = 44004,
  IDC_CRASH_BANNER = 5019,
  IDC_CRASH_HEADLINE = 5026,
  IDC_CRASH_ICON = 5117,
  IDC_CRASH_SEND_TO = 41,
  IDC_CRASH_CONFIDENTIAL = 52,
  IDC_CRASH_PLEASE = 5073,
  IDC_CRASH_ANSWER = 66,
  IDC_CRASH_SHOW_CONTENT = 5027,
  IDC_CRASH_SHOW_BUNDLE = 5028,
  IDC_CRASH_THANKS = 68,
  // The viewer.
  IDC_CRASH_INFO_LIST = 5025,
  IDC_CRASH_INFO_NAME = 5029,
  IDC_CRASH_INFO_CONTENT = 5024,
};

// Bytes of a file the viewer shows at most.
inline constexpr unsigned kCrashViewerBytes = 32768;

// True for "" and for an address holding "@" whose last "." comes after
// its first "@".
bool CrashAddressAccepted(const CXTString<wchar_t>& address);
// "%d KB" of the file's size (bytes / 1024); "" when it is not found.
CXTString<wchar_t> CrashFileSizeText(const CXTString<wchar_t>& path);
// The first kCrashViewerBytes bytes of the file as text: UTF-16 after a
// 16-bit byte-order mark, else the ANSI code page; "" when it cannot be read.
CXTString<wchar_t> CrashFileContentText(const CXTString<wchar_t>& path);
// The type of a file as the file manager names it ("xml file").
CXTString<wchar_t> CrashFileTypeText(const CXTString<wchar_t>& path);
// Markup text (<b>, <a href="">) as it is shown: the tags left out.
CXTString<wchar_t> CrashPlainText(const CXTString<wchar_t>& markup);

// The base of the crash dialogs.
class CCrashBaseDlg : public CDialog {
 public:
  CCrashBaseDlg(unsigned flags, UINT idTemplate, CWnd* parent);
  ~CCrashBaseDlg() override;

  // The report's files (not owned) and bundle, given before DoModal.
  void SetFiles(const CrashReportFiles* files) { m_files = files; }
  void SetBundlePath(const CXTString<wchar_t>& bundle) { m_bundle = bundle; }
  void SetSupportAddress(const CXTString<wchar_t>& address) { m_supportAddress = address; }

  // After IDOK: what the user typed.
  const CXTString<wchar_t>& GetEmailAddress() const { return m_email; }
  const CXTString<wchar_t>& GetDescription() const { return m_description; }
  // The markup of the headline as shown (after UpdateHeadline).
  const CXTString<wchar_t>& GetHeadline() const { return m_headline; }

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  virtual void UpdateHeadline();

 protected:
  void OnExplore();
  void OnShowContent();
  void SetMarkup(UINT id, const CXTString<wchar_t>& markup);

  unsigned m_flags;
  CXTString<wchar_t> m_email;
  CXTString<wchar_t> m_description;
  CXTString<wchar_t> m_bundle;
  CXTString<wchar_t> m_supportAddress;
  CXTString<wchar_t> m_headline;
  const CrashReportFiles* m_files = nullptr;
  DECLARE_MESSAGE_MAP()
};

class CCrashDlg : public CCrashBaseDlg {
 public:
  explicit CCrashDlg(int flags, CWnd* parent = nullptr);

 protected:
  DECLARE_MESSAGE_MAP()
};

// The viewer of a report's files.
class CCrashInfoDlg : public CDialog {
 public:
  explicit CCrashInfoDlg(CWnd* parent = nullptr);
  void SetFiles(const CrashReportFiles* files) { m_files = files; }
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;

  // The row text of entry i: name, description, type and size, tab-separated.
  static CXTString<wchar_t> RowText(const CrashReportFile& file);

 protected:
  void OnSelectionChanged();
  void OnOpenFile();
  const CrashReportFiles* m_files = nullptr;
  DECLARE_MESSAGE_MAP()
};

// The crash dialog hook: on an open display, the crash dialog for the
// request; result -1 otherwise.
CrashDialogAnswer ShowCrashDialog(const CrashDialogRequest& request);
