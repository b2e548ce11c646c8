/*
 * Runs a thread's message loop with its idle work, and keeps the one application object with its
 * profile names, command line and recent-file list. Run makes idle passes while the queue is empty
 * and otherwise calls PumpMessage, which offers each message to the window objects before it is
 * translated and dispatched. On WM_QUIT the loop leaves through ExitInstance, where CWinApp writes
 * the recent files to the profile. SetRegistryKey belongs before LoadStdProfileSettings, because
 * the list is read through m_profile at once.
 */
#include "platform/mfc/win_app.h"

#include <cwctype>
#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/kernel.h"

namespace {
// Claimed by the first CWinApp constructed and cleared only by that object's destructor; a further
// CWinApp leaves it alone.
CWinApp* gApp = nullptr;
}  // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return gApp; }

CWnd* AfxGetMainWnd() { return gApp != nullptr ? gApp->GetMainWnd() : nullptr; }

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  // With no main window top is null, and the walk ends at the first window that is not a child.
  HWND top = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
  return CWnd::WalkPreTranslateTree(top, msg);
}

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) {
    // WM_QUIT carries the code given to PostQuitMessage in wParam; ExitInstance returns it from
    // m_exitCode.
    m_exitCode = int(m_msgCur.wParam);
    return FALSE;
  }
  // A key message used up here is never translated, so no WM_CHAR follows from it.
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

void AfxUpdateFrameWindows(HWND except) {
  // The handles are gathered first and the messages sent afterwards, since a handler may create or
  // destroy windows while an enumeration runs.
  std::vector<HWND> frames;
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->IsFrameWnd() && ::IsWindowVisible(hwnd))
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
        return TRUE;
      },
      LPARAM(&frames));
  for (HWND hwnd : frames) {
    // An update may close a frame: each is looked up again.
    CWnd* frame = hwnd != except && ::IsWindow(hwnd) ? CWnd::FromHandlePermanent(hwnd) : nullptr;
    if (frame == nullptr) continue;
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  }
}

// Works in two steps: count 0 updates the user interface and asks for another call, count 1 drops
// the temporary wrappers and answers FALSE. With a queue that stays empty, Run thus calls this
// twice and then waits.
BOOL CWinThread::OnIdle(LONG count) {
  if (count <= 0) {
    // The main window's controls and bars are brought up to date, then
    // those of the other frames.
    HWND main = nullptr;
    // If the main window is missing or hidden, main stays null and the sweep over the frames
    // leaves none out.
    if (m_pMainWnd != nullptr && ::IsWindow(m_pMainWnd->m_hWnd) && ::IsWindowVisible(m_pMainWnd->m_hWnd)) {
      main = m_pMainWnd->m_hWnd;
      m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    AfxUpdateFrameWindows(main);
    return TRUE;
  }
  // Temporary pointers from CWnd::FromHandle and CDC::FromHandle die here, so they must not be
  // stored across messages.
  AfxDeleteTempMap();
  return FALSE;
}

int CWinThread::Run() {
  LONG idleCount = 0;
  for (;;) {
    MSG peek;
    // PM_NOREMOVE leaves the message queued for PumpMessage; the peek only decides whether there
    // is time for idle work.
    while (!::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) break;
    }
    // WaitMessage sleeps until new input comes and ignores what a peek has already seen, so the
    // queue is checked again before waiting.
    if (!::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) ::WaitMessage();
    if (!PumpMessage()) return ExitInstance();
    idleCount = 0;
  }
}

CWinApp::CWinApp(const wchar_t* appName) {
  if (appName != nullptr) {
    m_appName = appName;
    // The public pointer looks into m_appName and holds only while that string is unchanged.
    m_pszAppName = m_appName.c_str();
  }
  if (gApp == nullptr) gApp = this;
  m_nThreadID = GetCurrentThreadId();
}

CWinApp::~CWinApp() {
  delete m_pRecentFileList;
  if (gApp == this) gApp = nullptr;
}

int CWinApp::ExitInstance() {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->WriteList(m_profile);
  return m_exitCode;
}

BOOL CWinApp::OnIdle(LONG count) { return CWinThread::OnIdle(count); }

void CWinApp::SetRegistryKey(const wchar_t* company) {
  m_registryKey = company != nullptr ? company : L"";
  m_pszRegistryKey = m_registryKey.c_str();
  // A name already set wins over the application name. After the first call the pointer is set, so
  // later calls keep the same profile name even if m_pszAppName changes.
  m_profileName = m_pszProfileName != nullptr ? m_pszProfileName : (m_pszAppName != nullptr ? m_pszAppName : L"");
  m_pszProfileName = m_profileName.c_str();
  m_profile.SetRegistryKey(m_pszRegistryKey);
  m_profile.SetProfileName(m_pszProfileName);
}

std::vector<std::wstring> CWinApp::SplitCommandLine(const wchar_t* line) {
  // Spaces separate arguments; double quotes group, with 2n backslashes
  // before a quote giving n and 2n+1 giving n and a literal quote.
  std::vector<std::wstring> out;
  if (line == nullptr) return out;
  const wchar_t* p = line;
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p == 0) break;
    std::wstring arg;
    bool quoted = false;
    // An unclosed quote runs to the end of the line, spaces included.
    while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
      size_t slashes = 0;
      while (*p == L'\\') ++slashes, ++p;
      if (*p == L'"') {
        // Two backslashes before a quote leave one backslash and the quote switches grouping;
        // three leave one backslash and a literal quote.
        arg.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          arg.push_back(L'"');
        } else if (quoted && p[1] == L'"') {
          // Inside a group a doubled quote is one literal quote and the group stays open: "a""b"
          // gives a"b.
          arg.push_back(L'"');
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        // Backslashes with no quote after them are plain text, so C:\dir\file passes unchanged.
        arg.append(slashes, L'\\');
        if (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) arg.push_back(*p++);
      }
    }
    // An argument written as "" is kept as an empty string.
    out.push_back(arg);
  }
  return out;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  const std::vector<std::wstring> args = SplitCommandLine(m_lpCmdLine);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    // The mark is stripped before the call: /p arrives as p with flag set. The line should hold
    // arguments only, as a program name in front would be taken for a file.
    const bool flag = !a.empty() && (a[0] == L'-' || a[0] == L'/');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL) {
  if (param == nullptr) return;
  std::wstring p = param;
  if (flag) {
    for (auto& c : p) c = wchar_t(std::towlower(wint_t(c)));
    if (p == L"embedding") m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
    else if (p == L"automation") m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
    else if (p == L"p") m_nShellCommand = FilePrint;
    else if (p == L"pt") m_nShellCommand = FilePrintTo;
    else if (p == L"dde") m_nShellCommand = FileDDE;
    else if (p == L"register" || p == L"regserver") m_nShellCommand = AppRegister;
    else if (p == L"unregister" || p == L"unregserver") m_nShellCommand = AppUnregister;
    // Unknown flags are ignored without an error.
    return;
  }
  if (m_strFileName.empty()) {
    m_strFileName = p;
    // Only the default command turns into an open; after /p the file keeps FilePrint. A second
    // parameter counts as the printer only once /pt has been seen.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) {
    m_strPrinterName = p;
  }
}

void CWinApp::LoadStdProfileSettings(UINT maxFiles) {
  // A list loaded earlier is dropped without being saved; a maxFiles of 0 leaves the application
  // with none.
  delete m_pRecentFileList;
  m_pRecentFileList = nullptr;
  if (maxFiles == 0) return;
  m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, L"Recent File List", L"File%d", int(std::min(maxFiles, 16u)));
  m_pRecentFileList->ReadList(m_profile);
}

void CWinApp::AddToRecentFileList(const wchar_t* path) {
  if (m_pRecentFileList != nullptr) m_pRecentFileList->Add(path);
}

CRecentFileList::CRecentFileList(UINT start, const wchar_t* section, const wchar_t* entryFormat, int size,
                                 int maxDisplayLength)
    : m_nStart(start),
      m_strSectionName(section != nullptr ? section : L""),
      m_strEntryFormat(entryFormat != nullptr ? entryFormat : L"File%d"),
      m_nSize(std::max(1, size)),
      m_nMaxDisplayLength(maxDisplayLength) {}

const std::wstring& CRecentFileList::operator[](int index) const {
  static const std::wstring empty;
  // The reference points into the list and goes stale when the list changes; an index out of range
  // gets the shared empty string.
  return index >= 0 && index < int(m_files.size()) ? m_files[size_t(index)] : empty;
}

void CRecentFileList::Add(const wchar_t* path) {
  if (path == nullptr || *path == 0) return;
  // Copied first, because path may point into an entry that the erase frees.
  const std::wstring file = path;
  // Removing the old entry moves a known file up instead of listing it twice: adding B to A, B, C
  // gives B, A, C.
  std::erase(m_files, file);
  m_files.insert(m_files.begin(), file);
  if (int(m_files.size()) > m_nSize) m_files.resize(size_t(m_nSize));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < int(m_files.size())) m_files.erase(m_files.begin() + index);
}

namespace {
// Puts n in place of each %d and copies other percent signs as they are, so the format never
// reaches a printf: File%d with 3 gives File3.
std::wstring EntryName(const std::wstring& format, int n) {
  std::wstring out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L'd') {
      out += std::to_wstring(n);
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}
}  // namespace

void CRecentFileList::ReadList(const CWinAppProfile& profile) {
  m_files.clear();
  for (int i = 1; i <= m_nSize; ++i) {
    const std::wstring file = profile.GetProfileString(m_strSectionName.c_str(), EntryName(m_strEntryFormat, i).c_str(), L"");
    // Empty slots are closed up: with only File1 and File3 stored, they become entries 0 and 1.
    if (!file.empty()) m_files.push_back(file);
  }
}

void CRecentFileList::WriteList(CWinAppProfile& profile) const {
  for (int i = 1; i <= m_nSize; ++i) {
    const std::wstring entry = EntryName(m_strEntryFormat, i);
    profile.WriteProfileString(m_strSectionName.c_str(), entry.c_str(),
                               i <= int(m_files.size()) ? m_files[size_t(i - 1)].c_str() : nullptr);
  }
}

BOOL CRecentFileList::GetDisplayName(std::wstring& name, int index, const wchar_t* directory, int directoryLength,
                                     BOOL atLeastName) const {
  if (index < 0 || size_t(index) >= m_files.size() || m_files[size_t(index)].empty()) return FALSE;
  const std::wstring& path = m_files[size_t(index)];
  name = path;
  if (directory != nullptr && directoryLength > 0 && path.size() > size_t(directoryLength) &&
      path.compare(0, size_t(directoryLength), directory, size_t(directoryLength)) == 0)
    name = path.substr(size_t(directoryLength));
  if (atLeastName && m_nMaxDisplayLength > 0 && int(name.size()) > m_nMaxDisplayLength) {
    const size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos) name = name.substr(slash + 1);
  }
  return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI) {
  if (cmdUI == nullptr) return;
  HMENU menu = cmdUI->m_pMenu != nullptr ? cmdUI->m_pMenu->m_hMenu : nullptr;
  if (menu == nullptr) {
    cmdUI->Enable(!m_files.empty());
    return;
  }
  // The items after the first command of the list go; the list takes its place.
  for (int i = 1; i < m_nSize; ++i) DeleteMenu(menu, m_nStart + UINT(i), MF_BYCOMMAND);
  if (m_files.empty()) {
    cmdUI->SetText(L"Recent File");
    cmdUI->Enable(FALSE);
    return;
  }
  // Entry i goes to position + i: with index 5 and three files they stand at 5, 6 and 7. The first
  // reuses the existing item, whose command is m_nStart.
  const UINT position = cmdUI->m_nIndex;
  for (int i = 0; i < int(m_files.size()); ++i) {
    std::wstring text = L"&" + std::to_wstring((i + 1) % 10) + L" " + m_files[size_t(i)];
    if (i == 0) {
      cmdUI->SetText(text.c_str());
      cmdUI->Enable(TRUE);
    } else {
      InsertMenuW(menu, position + UINT(i), MF_BYPOSITION | MF_STRING, m_nStart + UINT(i), text.c_str());
    }
  }
  // The insertions changed the number of items, so the bound kept in cmdUI is renewed.
  cmdUI->m_nIndexMax = UINT(GetMenuItemCount(menu));
}
