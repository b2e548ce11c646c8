/*
 * Puts a crash report in front of the user and returns their choice, address and description.
 * Static initialization registers the callbacks with the crash handler; ShowCrashDialog then fills
 * a CCrashDlg from the request, runs it modally and reads the answer back from its members. From
 * that dialog the user can open the report's folder through the desktop, or a CCrashInfoDlg that
 * lists the same files and previews the selected one. Both dialogs borrow the request's file list
 * by pointer, so the request must outlive the modal loop. Markup in the texts is stripped before
 * display.
 */
#include "qorltools/framework/crash_dialogs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/common_controls.h"
#include "platform/win32/display.h"
#include "qorltools/files/stdio_file_ex.h"
#include "platform/mfc/file_dialog.h"
#include "qorltools/framework/message_box.h"
#include "qorltools/framework/notify_dialog.h"
#include "qorltools/framework/support_wizard.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_handler.h"
#include "qorltools/services/mail.h"

extern char** environ;

namespace {

// UpdateHeadline formats this text with one string, the application name, so it must hold exactly
// one %s and no other conversion; the same goes for kFilesHeadline.
const wchar_t kHeadline[] =
    L"<b>%s has encountered a problem and needs to close.  We are sorry for the inconvenience.</b>";
const wchar_t kFilesHeadline[] =
    L"<b>During last session, %s has encountered difficulties with some files. The analysis of these files "
    L"will allow us to improve the software.</b>";
const wchar_t kSendTo[] = L"We have created a report that you can send to us at";
const wchar_t kConfidential[] =
    L"This report <b>is strictly confidential</b> and it will be used for debugging purpose only. The only "
    L"purpose is to improve this software.";
const wchar_t kPlease[] =
    L"If you wish, please enter your email address and describe what you were doing if an error occurred.";
const wchar_t kPleaseNoMail[] =
    L"You can send us this report and describe us what you were doing if an error occurred.";
const wchar_t kAnswer[] = L"You'll received an <b>answer from our technical support</b> shortly.";
// The link tags are stripped before display; clicks arrive because the control has SS_NOTIFY, and
// the message map routes them to a handler.
const wchar_t kShowContent[] = L"<a href=\"\">Display report content</a>";
const wchar_t kShowBundle[] = L"<a href=\"\">Display zip file to send</a>";
const wchar_t kThanks[] = L"<b>Thanks for your help!</b>";
const wchar_t kInvalidAddress[] = L"Please enter a valid email address";

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The template is a function-local static, built on first use, because the dialog keeps a pointer
// to it in m_lpDialogTemplate. Labels left empty here, such as the headline, get their text in
// OnInitDialog.
const DialogTemplate& CrashTemplate() {
  static const DialogTemplate dialog = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 0, 0, 0, 320, 250, L"",
      L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 8, 127, 304, 12, IDC_CRASH_EMAIL, WC_EDIT, L""},
          {kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 8, 154, 304, 40,
           IDC_CRASH_DESCRIPTION, WC_EDIT, L""},
          {kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 176, 228, 64, 14, IDOK, WC_BUTTON, L"&Send Email"},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 92, 228, 80, 14, IDC_CRASH_EXPLORE, WC_BUTTON,
           L"&Display Report in Explorer"},
          {kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 248, 228, 64, 14, IDCANCEL, WC_BUTTON, L"&Continue"},
          {kChild | SS_WHITERECT, 0, 0, 0, 320, 40, IDC_CRASH_BANNER, WC_STATIC, L""},
          {kChild, 0, 36, 8, 276, 28, IDC_CRASH_HEADLINE, WC_STATIC, L""},
          {kChild | SS_ICON, 0, 8, 8, 20, 20, IDC_CRASH_ICON, WC_STATIC, L""},
          {kChild, 0, 8, 46, 304, 16, IDC_CRASH_SEND_TO, WC_STATIC, L""},
          {kChild, 0, 8, 64, 304, 16, IDC_CRASH_CONFIDENTIAL, WC_STATIC, L""},
          {kChild, 0, 8, 84, 304, 16, IDC_CRASH_PLEASE, WC_STATIC, kPlease},
          {kChild, 0, 8, 102, 304, 10, IDC_CRASH_ANSWER, WC_STATIC, L""},
          {kChild, 0, 8, 116, 304, 10, IDC_CRASH_EMAIL_LABEL, WC_STATIC, L"Your Email Address (optional):"},
          {kChild, 0, 8, 143, 304, 10, IDC_CRASH_DESCRIPTION_LABEL, WC_STATIC,
           L"Describe what you were doing when the error occurred (optional):"},
          {kChild | SS_NOTIFY, 0, 8, 200, 150, 10, IDC_CRASH_SHOW_CONTENT, WC_STATIC, L""},
          {kChild | SS_NOTIFY, 0, 8, 212, 150, 10, IDC_CRASH_SHOW_BUNDLE, WC_STATIC, L""},
          {kChild, 0, 170, 200, 142, 10, IDC_CRASH_THANKS, WC_STATIC, L""},
      }};
  return dialog;
}

// IDC_CRASH_DESCRIPTION is a label in this dialog and an edit field in CrashTemplate; ids are
// looked up per dialog, so the two do not clash.
const DialogTemplate& CrashInfoTemplate() {
  static const DialogTemplate dialog = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 0, 0, 0, 400, 260,
      L"Crash Report", L"MS Shell Dlg", 8,
      {
          {kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 8, 8, 384, 90, IDC_CRASH_INFO_LIST,
           WC_LISTBOX, L""},
          {kChild, 0, 8, 104, 50, 10, 30, WC_STATIC, L"Name:"},
          {kChild, 0, 60, 104, 332, 10, IDC_CRASH_INFO_NAME, WC_STATIC, L""},
          {kChild, 0, 8, 116, 50, 10, 41, WC_STATIC, L"Description:"},
          {kChild, 0, 60, 116, 332, 10, IDC_CRASH_DESCRIPTION, WC_STATIC, L""},
          {kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL, 0, 8, 130, 384,
           122, IDC_CRASH_INFO_CONTENT, WC_EDIT, L""},
      }};
  return dialog;
}

std::string NarrowPath(const CXTString<wchar_t>& path) {
  CXTString<char> host;
  if (!xConvertWideToHost(path, path.GetLength(), host)) return {};
  return std::string(static_cast<const char*>(host));
}

// Hands a path to the desktop's opener (a folder opens in the file manager,
// a file in its program), as its own argument: no shell reads it.
void OpenWithDesktop(const CXTString<wchar_t>& path) {
  if (path.IsEmpty()) return;
  const std::string target = NarrowPath(path);
  if (target.empty()) return;
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) == 0) waitpid(child, nullptr, WNOHANG);
}

// Keeps the trailing slash: "/tmp/r/a.zip" gives "/tmp/r/". The later of the two kinds of
// separator counts, and a path with neither gives the current folder.
CXTString<wchar_t> FolderOf(const CXTString<wchar_t>& path) {
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  return slash < 0 ? CXTString<wchar_t>(L".") : path.Left(slash + 1);
}

CXTString<wchar_t> NameOf(const CXTString<wchar_t>& path) {
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  return path.Mid(slash + 1);
}

RECT ChildRect(CWnd* dialog, UINT id) {
  RECT r{};
  if (CWnd* child = dialog->GetDlgItem(int(id))) {
    child->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
  }
  return r;
}

}  // namespace

bool CrashAddressAccepted(const CXTString<wchar_t>& address) {
  if (address.IsEmpty()) return true;
  const int at = address.Find(L'@');
  return at >= 0 && address.ReverseFind(L'.') > at;
}

// Whole kilobytes, rounded down: 1023 bytes give "0 KB". A file that cannot be opened gives an
// empty text.
CXTString<wchar_t> CrashFileSizeText(const CXTString<wchar_t>& path) {
  CXFile file(false);
  if (!file.Open(path, CXFile::modeRead | CXFile::typeBinary | CXFile::shareDenyNone)) return {};
  CXTString<wchar_t> text;
  text.Format(L"%d KB", int(file.GetLength() / 1024));
  return text;
}

// Reads at most kCrashViewerBytes from the start, which bounds the memory and time a huge log can
// take. An unreadable file gives an empty text.
CXTString<wchar_t> CrashFileContentText(const CXTString<wchar_t>& path) {
  CXFile file(false);
  if (!file.Open(path, CXFile::modeRead | CXFile::typeBinary | CXFile::shareDenyNone)) return {};
  std::vector<char> bytes(kCrashViewerBytes);
  const unsigned got = file.Read(bytes.data(), kCrashViewerBytes);
  file.Close();
  bool hasMark = false;
  const xStringEncoding encoding = CStdioFileEx::GetFileEncoding(path, hasMark);
  CXTString<wchar_t> text;
  if (encoding == xEncodingUtf16 || encoding == xEncodingUtf16Alt) {
    const unsigned skip = hasMark && got >= 2 ? 2 : 0;
    // UTF-16 comes in two-byte units, so an odd last byte is dropped: 7 bytes read with a 2-byte
    // mark leave 5, which the mask makes 4, or two units.
    return xFromUtf16LE(reinterpret_cast<const uint8_t*>(bytes.data()) + skip, int64_t((got - skip) & ~1u));
  }
  // The three-byte UTF-8 mark is skipped so that it does not appear as a character: of 10 bytes
  // with a mark, 7 are converted from offset 3. Encodings other than UTF-16 and UTF-8 are
  // converted as ANSI.
  const unsigned skip = encoding == xEncodingUtf8 && hasMark ? 3 : 0;
  if (!xConvertToWide(bytes.data() + skip, int64_t(got - skip),
                      encoding == xEncodingUtf8 ? xEncodingUtf8 : xEncodingAnsi, text))
    return {};
  return text;
}

// Uses the last extension in lower case: "Dump.LOG" gives "log file". Searching the name instead
// of the path keeps a dot in a folder name out of it; "README" and "a." give plain "file".
CXTString<wchar_t> CrashFileTypeText(const CXTString<wchar_t>& path) {
  const CXTString<wchar_t> name = NameOf(path);
  const int dot = name.ReverseFind(L'.');
  if (dot < 0 || dot + 1 >= name.GetLength()) return CXTString<wchar_t>(L"file");
  CXTString<wchar_t> type = name.Mid(dot + 1);
  type.MakeLower();
  type += L" file";
  return type;
}

// Drops everything from < to the next >. A > outside a tag is kept, so "a>b" stays as it is, but a
// < that is never closed swallows the rest of the text.
CXTString<wchar_t> CrashPlainText(const CXTString<wchar_t>& markup) {
  CXTString<wchar_t> plain;
  bool inTag = false;
  for (int i = 0; i < markup.GetLength(); ++i) {
    const wchar_t c = markup[i];
    if (c == L'<') inTag = true;
    else if (c == L'>' && inTag) inTag = false;
    else if (!inTag) plain += c;
  }
  return plain;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCrashBaseDlg, CDialog)
ON_BN_CLICKED(IDC_CRASH_EXPLORE, OnExplore)
ON_STN_CLICKED(IDC_CRASH_SHOW_BUNDLE, OnExplore)
ON_STN_CLICKED(IDC_CRASH_SHOW_CONTENT, OnShowContent)
END_MESSAGE_MAP()

CCrashBaseDlg::CCrashBaseDlg(unsigned flags, UINT idTemplate, CWnd* parent)
    : CDialog(idTemplate, parent), m_flags(flags) {
  m_lpDialogTemplate = &CrashTemplate();
}

CCrashBaseDlg::~CCrashBaseDlg() = default;

INT_PTR CCrashBaseDlg::DoModal() {
  // A hidden, top-most owner of no size brings the dialog up in front of
  // every window.
  CWnd owner;
  CWnd* parent = m_pParentWnd;
  if (owner.CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(CS_CLASSDC), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr))
    m_pParentWnd = &owner;
  const INT_PTR result = CDialog::DoModal();
  // owner is a local object, so m_pParentWnd must stop pointing at it before the method returns.
  m_pParentWnd = parent;
  if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
  return result;
}

void CCrashBaseDlg::SetMarkup(UINT id, const CXTString<wchar_t>& markup) {
  SetDlgItemText(int(id), CrashPlainText(markup));
}

BOOL CCrashBaseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_headline = kHeadline;
  // With CRASH_FLAG_EXIT the crash headline stays and the cancel button says Exit; without it the
  // files headline is used and the button keeps the template's Continue.
  if ((m_flags & CRASH_FLAG_EXIT) != 0) SetDlgItemText(IDCANCEL, L"&Exit");
  else m_headline = kFilesHeadline;

  CXTString<wchar_t> sendTo(kSendTo);
  if (!m_supportAddress.IsEmpty()) {
    sendTo += L" <b>";
    sendTo += m_supportAddress;
    sendTo += L"</b>";
  }
  sendTo += L".";
  SetMarkup(IDC_CRASH_SEND_TO, sendTo);
  SetMarkup(IDC_CRASH_CONFIDENTIAL, kConfidential);
  SetMarkup(IDC_CRASH_ANSWER, kAnswer);
  SetMarkup(IDC_CRASH_SHOW_CONTENT, kShowContent);
  SetMarkup(IDC_CRASH_SHOW_BUNDLE, kShowBundle);
  SetMarkup(IDC_CRASH_THANKS, kThanks);

  if (!CanSendMail()) {
    SetDlgItemText(IDC_CRASH_PLEASE, kPleaseNoMail);
    // The address and description go out of the layout: what lies below
    // them moves up and the dialog shrinks by their height.
    const RECT top = ChildRect(this, IDC_CRASH_EMAIL_LABEL);
    const RECT bottom = ChildRect(this, IDC_CRASH_DESCRIPTION);
    const RECT send = ChildRect(this, IDOK);
    // In the template's units the label starts at 116 and the description ends at 154 + 40 = 194,
    // so 78 goes: the first link moves from 200 to 122, the buttons from 228 to 150, and the
    // height drops from 250 to 172. The code does the same in pixels.
    const int removed = bottom.bottom - top.top;
    for (UINT id : {IDC_CRASH_EMAIL_LABEL, IDC_CRASH_EMAIL, IDC_CRASH_DESCRIPTION_LABEL, IDC_CRASH_DESCRIPTION})
      if (CWnd* child = GetDlgItem(int(id))) child->ShowWindow(SW_HIDE);
    if (CWnd* button = GetDlgItem(IDOK)) button->ShowWindow(SW_HIDE);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      RECT r{};
      ::GetWindowRect(child, &r);
      // The rectangles measured above are in client coordinates, and MoveWindow expects them for a
      // child, so r is converted before it is compared and moved.
      ScreenToClient(&r);
      if (r.top >= bottom.bottom && removed > 0)
        ::MoveWindow(child, r.left, r.top - removed, r.right - r.left, r.bottom - r.top, FALSE);
    }
    RECT self{};
    GetWindowRect(&self);
    if (removed > 0) MoveWindow(self.left, self.top, self.right - self.left, self.bottom - self.top - removed);
    // The explore button takes the send button's place at its right edge.
    const RECT explore = ChildRect(this, IDC_CRASH_EXPLORE);
    // Only the send button's right edge is used, which the vertical shift leaves alone: in
    // template units 176 + 64 = 240, so the 80 wide explore button moves from 92 to 160. explore
    // was measured after the loop, so its top is already shifted.
    if (CWnd* button = GetDlgItem(IDC_CRASH_EXPLORE))
      button->MoveWindow(send.right - (explore.right - explore.left), explore.top, explore.right - explore.left,
                         explore.bottom - explore.top);
  }

  // Centring comes after the shrinking because it depends on the final height.
  CenterWindow();
  SetWindowText(GetApplicationName(false));
  SetMarkup(IDC_CRASH_HEADLINE, m_headline);
  UpdateHeadline();
  return TRUE;
}

// Takes m_headline as the format and stores the result back in it, so the first call uses up the
// %s. A later change of text must assign a new format before calling this again.
void CCrashBaseDlg::UpdateHeadline() {
  CXTString<wchar_t> headline;
  headline.Format(m_headline, static_cast<const wchar_t*>(GetApplicationName(false)));
  m_headline = headline;
  SetMarkup(IDC_CRASH_HEADLINE, m_headline);
}

// Copies both fields into members because the controls are gone when ShowCrashDialog reads them
// after DoModal. A rejected address returns before EndDialog, so the dialog stays open for a
// correction.
void CCrashBaseDlg::OnOK() {
  std::wstring address, description;
  GetDlgItemText(IDC_CRASH_EMAIL, address);
  GetDlgItemText(IDC_CRASH_DESCRIPTION, description);
  m_email = address.c_str();
  m_description = description.c_str();
  if (!CrashAddressAccepted(m_email)) {
    CMessageBox(kInvalidAddress, MB_OK, 0);
    if (CWnd* field = GetDlgItem(IDC_CRASH_EMAIL)) GotoDlgCtrl(field);
    return;
  }
  EndDialog(IDOK);
}

void CCrashBaseDlg::OnExplore() { OpenWithDesktop(FolderOf(m_bundle)); }

void CCrashBaseDlg::OnShowContent() {
  CCrashInfoDlg viewer(this);
  viewer.SetFiles(m_files);
  viewer.DoModal();
}

BEGIN_MESSAGE_MAP(CCrashDlg, CCrashBaseDlg)
END_MESSAGE_MAP()

CCrashDlg::CCrashDlg(int flags, CWnd* parent) : CCrashBaseDlg(unsigned(flags), IDD_CRASH, parent) {}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CCrashInfoDlg, CDialog)
ON_LBN_SELCHANGE(IDC_CRASH_INFO_LIST, OnSelectionChanged)
ON_LBN_DBLCLK(IDC_CRASH_INFO_LIST, OnOpenFile)
END_MESSAGE_MAP()

CCrashInfoDlg::CCrashInfoDlg(CWnd* parent) : CDialog(IDD_CRASH_INFO, parent) {
  m_lpDialogTemplate = &CrashInfoTemplate();
}

INT_PTR CCrashInfoDlg::DoModal() { return CDialog::DoModal(); }

CXTString<wchar_t> CCrashInfoDlg::RowText(const CrashReportFile& file) {
  CXTString<wchar_t> row = NameOf(file.path);
  row += L"\t";
  row += file.description;
  row += L"\t";
  row += CrashFileTypeText(file.path);
  row += L"\t";
  row += CrashFileSizeText(file.path);
  return row;
}

BOOL CCrashInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CenterWindow();
  // The list box has no LBS_SORT style, so rows keep the order of m_files and a row number is an
  // index into it; both handlers below rely on that. Each temporary row text lives until the
  // synchronous send returns.
  if (m_files != nullptr)
    for (const CrashReportFile& file : *m_files)
      SendDlgItemMessage(IDC_CRASH_INFO_LIST, LB_ADDSTRING, 0, LPARAM(static_cast<const wchar_t*>(RowText(file))));
  if (m_files != nullptr && !m_files->empty()) {
    // Setting the selection by message does not raise LBN_SELCHANGE, so the handler is called
    // directly to fill the details.
    SendDlgItemMessage(IDC_CRASH_INFO_LIST, LB_SETCURSEL, 0, 0);
    OnSelectionChanged();
  }
  return TRUE;
}

void CCrashInfoDlg::OnSelectionChanged() {
  const LRESULT row = SendDlgItemMessage(IDC_CRASH_INFO_LIST, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when nothing is selected; it is tested before the cast to
  // size_t, which would turn -1 into a huge index.
  if (m_files == nullptr || row < 0 || size_t(row) >= m_files->size()) return;
  const CrashReportFile& file = (*m_files)[size_t(row)];
  SetDlgItemText(IDC_CRASH_INFO_NAME, file.path);
  SetDlgItemText(IDC_CRASH_DESCRIPTION, file.description);
  SetDlgItemText(IDC_CRASH_INFO_CONTENT, CrashFileContentText(file.path));
}

void CCrashInfoDlg::OnOpenFile() {
  const LRESULT row = SendDlgItemMessage(IDC_CRASH_INFO_LIST, LB_GETCURSEL, 0, 0);
  if (m_files != nullptr && row >= 0 && size_t(row) < m_files->size()) OpenWithDesktop((*m_files)[size_t(row)].path);
}

// ---------------------------------------------------------------------------

CrashDialogAnswer ShowCrashDialog(const CrashDialogRequest& request) {
  CrashDialogAnswer answer;
  // Without a display the answer goes back as constructed and no window is attempted.
  if (!IsDisplayOpen()) return answer;
  CCrashDlg dialog(int(request.flags), nullptr);
  dialog.SetFiles(&request.files);
  dialog.SetBundlePath(request.bundle);
  dialog.SetSupportAddress(request.supportAddress);
  answer.result = int(dialog.DoModal());
  if (answer.result == IDOK) {
    answer.address = dialog.GetEmailAddress();
    answer.description = dialog.GetDescription();
  }
  return answer;
}

namespace {

// The notification of a report that was not mailed, on the display.
void ShowUnsentNotification(const CXTString<wchar_t>& title, const CXTString<wchar_t>& text) {
  if (IsDisplayOpen()) CNotifyDlg::ShowDialog(1, 3001, title, text);
}

// The save dialog of a report's bundle: zip files, asking before a file is
// replaced.
bool ChooseReportTarget(const CXTString<wchar_t>& proposed, CXTString<wchar_t>& chosen) {
  if (!IsDisplayOpen()) return false;
  // FALSE as the first argument makes this a save dialog. A cancel returns before chosen is
  // assigned, so the caller's value is kept.
  CFileDialog dialog(FALSE, L"zip", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"Zip Files (*.zip)|*.zip||", nullptr);
  if (dialog.DoModal() != IDOK) return false;
  chosen = dialog.GetPathName().c_str();
  return !chosen.IsEmpty();
}

CXTString<wchar_t> ReportSupportAddress() { return CTechnicalSupport::GetSupportAddress(); }

// The lambda runs during static initialization, and the constant exists only to trigger it.
// Globals of other source files may not be constructed by then, so code added here must not depend
// on them.
[[maybe_unused]] const bool g_crashDialogInstalled = [] {
  xSetCrashDialogHook(&ShowCrashDialog);
  CrashReportHooks hooks;
  hooks.notify = &ShowUnsentNotification;
  hooks.chooseSaveTarget = &ChooseReportTarget;
  hooks.supportAddress = &ReportSupportAddress;
  xSetCrashReportHooks(hooks);
  return true;
}();

}  // namespace
