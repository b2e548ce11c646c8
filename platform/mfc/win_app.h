// The application object: CWinThread with its message loop and idle time,
// CWinApp with the application's names, profile, main window, command line
// and recent-file list.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/app_profile.h"
#include "platform/mfc/cmd_target.h"

class CWnd;

// Kinds of help request.
inline constexpr UINT HELP_CONTEXT = 0x0001;

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread() = default;
  ~CWinThread() override = default;
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance() { return m_exitCode; }
  // Runs the message loop until WM_QUIT; the exit code of ExitInstance.
  virtual int Run();
  // Idle work between messages; TRUE while more is wanted.
  virtual BOOL OnIdle(LONG count);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Takes and handles one message; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  DWORD m_nThreadID = 0;
  MSG m_msgCur{};

 protected:
  int m_exitCode = 0;
};

// What the command line asks for.
class CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand =
      FileNew;
  // One argument: a flag (after '-' or '/') or a parameter.
  virtual void ParseParam(const wchar_t* param, BOOL flag, BOOL last);
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  std::wstring m_strFileName;
  std::wstring m_strPrinterName;
};

// The most recently used files, newest first, kept in the profile under a
// section as "File1", "File2" ….
class CRecentFileList {
 public:
  CRecentFileList(UINT start, const wchar_t* section, const wchar_t* entryFormat, int size, int maxDisplayLength = 0);
  virtual ~CRecentFileList() = default;
  int GetSize() const { return m_nSize; }
  int GetCount() const { return int(m_files.size()); }
  const std::wstring& operator[](int index) const;
  // Puts a file first (names compare as the host compares file names).
  virtual void Add(const wchar_t* path);
  virtual void Remove(int index);
  virtual void ReadList(const CWinAppProfile& profile);
  virtual void WriteList(CWinAppProfile& profile) const;
  // Fills the menu item of the first command with the list (numbered items).
  virtual void UpdateMenu(CCmdUI* cmdUI);
  // The name shown for entry index: relative to the directory (which ends
  // with a separator) when it lies inside it; the file name alone when
  // longer than the display length (atLeastName). FALSE past the last.
  virtual BOOL GetDisplayName(std::wstring& name, int index, const wchar_t* directory, int directoryLength,
                              BOOL atLeastName = TRUE) const;

  UINT m_nStart;
  UINT m_nNumberStart = 0;      // the number shown before the first entry, less one
  std::wstring m_strOriginal;   // the text of the list's menu entry while the list is empty
  std::wstring m_strSectionName;
  std::wstring m_strEntryFormat;
  int m_nSize;
  int m_nMaxDisplayLength;

 private:
  std::vector<std::wstring> m_files;
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(const wchar_t* appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override { return TRUE; }
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;

  void SetRegistryKey(const wchar_t* company);
  UINT GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const {
    return m_profile.GetProfileInt(section, entry, defaultValue);
  }
  BOOL WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value) {
    return m_profile.WriteProfileInt(section, entry, value);
  }
  std::wstring GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue = L"") const {
    return m_profile.GetProfileString(section, entry, defaultValue);
  }
  BOOL WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value) {
    return m_profile.WriteProfileString(section, entry, value);
  }
  BOOL GetProfileBinary(const wchar_t* section, const wchar_t* entry, BYTE** data, UINT* bytes) const {
    return m_profile.GetProfileBinary(section, entry, data, bytes);
  }
  BOOL WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const BYTE* data, UINT bytes) {
    return m_profile.WriteProfileBinary(section, entry, data, bytes);
  }
  CWinAppProfile& Profile() { return m_profile; }

  // Splits a command line into arguments (quotes group, as the platform's
  // shell does) and hands each to info.
  void ParseCommandLine(CCommandLineInfo& info);
  static std::vector<std::wstring> SplitCommandLine(const wchar_t* line);
  // Reads the recent-file list (of maxFiles entries) from the profile.
  void LoadStdProfileSettings(UINT maxFiles = 4);
  virtual void AddToRecentFileList(const wchar_t* path);
  // Shows the help topic of data (HELP_CONTEXT: a topic id); the
  // application that has a help viewer answers it, the default shows
  // nothing.
  virtual void WinHelpInternal(DWORD_PTR data, UINT /*command*/ = HELP_CONTEXT) { ShowHelpTopic(data); }
  // The application's help viewer shows the topic (0: the help of the
  // active window); FALSE when the application has none or it could not.
  virtual BOOL ShowHelpTopic(DWORD_PTR /*topic*/) { return FALSE; }
  // The help file the help commands show, kept by the application.
  void SetHelpFilePath(const wchar_t* path) {
    m_helpFile = path != nullptr ? path : L"";
    m_pszHelpFilePath = m_helpFile.c_str();
  }

  const wchar_t* m_pszAppName = nullptr;
  const wchar_t* m_pszExeName = nullptr;
  const wchar_t* m_pszProfileName = nullptr;
  const wchar_t* m_pszRegistryKey = nullptr;
  const wchar_t* m_pszHelpFilePath = nullptr;
  HINSTANCE m_hInstance = nullptr;
  const wchar_t* m_lpCmdLine = L"";
  int m_nCmdShow = 1;
  CRecentFileList* m_pRecentFileList = nullptr;

 protected:
  CWinAppProfile m_profile;
  std::wstring m_appName, m_profileName, m_registryKey, m_helpFile;
  DECLARE_MESSAGE_MAP()
};

// The one application object, or null.
CWinApp* AfxGetApp();
// The active thread's main window: the application's.
CWnd* AfxGetMainWnd();
// Brings the visible frame windows of the calling thread but one up to
// date, as idle time does: each frame and its descendants get the idle
// command-update message.
void AfxUpdateFrameWindows(HWND except = nullptr);
