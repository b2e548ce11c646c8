// The class library's open and save dialog: a list of the folder shown (its
// folders first, then the files that match the selected filter, each group
// sorted by name without case), the file-name box (1152), the filter list
// (1136), and OK and Cancel. The filter is the usual text of pairs
// "description\0patterns\0...\0\0"; a folder opens with a double click,
// Enter or its name typed, ".." goes up. Beside the list stand the places
// (home, the desktop, the file system and the mounted volumes: a click
// shows one) and above it the Up button (the parent folder).
//
// Where the desktop's file chooser answers on the session bus (see
// desktop_file_chooser.h), DoModal asks it instead, with the same filters,
// folder and proposed name, and the layer's own dialog shows only when the
// chooser is not there or stops answering.
//
// Listing never follows a symbolic link: a link is shown by its own name
// and kind, and is followed only when the user opens it. Hidden entries
// (names beginning with a dot) are not shown.
//
// OK takes the typed name (in a multiple selection, several names in
// double quotes), appends the default extension to a name without one,
// checks OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and OFN_OVERWRITEPROMPT, then
// asks OnFileNameOK (non-zero refuses). The chosen files are in the file
// buffer as the common dialog leaves them: one full path, or the folder and
// then each name, separated by NULs and ended by two.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/dialog.h"
#include "platform/mfc/item_view_classes.h"

inline constexpr DWORD OFN_READONLY = 0x1;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x8;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
inline constexpr DWORD OFN_EXPLORER = 0x80000;
inline constexpr DWORD OFN_LONGNAMES = 0x200000;
inline constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x400000;
inline constexpr DWORD OFN_ENABLESIZING = 0x800000;

// Notifications the dialog sends itself (WM_NOTIFY, from the dialog's id 0).
inline constexpr UINT CDN_FIRST = UINT(-601);
inline constexpr UINT CDN_INCLUDEITEM = CDN_FIRST - 7;
// Extended error: the proposed name cannot be used, the dialog was not shown.
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;

// Controls of the dialog.
inline constexpr int IDC_FILE_FOLDER = 1091;
inline constexpr int IDC_FILE_LIST = 1121;
inline constexpr int IDC_FILE_TYPE = 1136;
inline constexpr int IDC_FILE_NAME = 1152;
inline constexpr int IDC_FILE_PLACES = 1184;
inline constexpr int IDC_FILE_UP = 40961;

// A place the dialog offers beside its list: a name and the folder it shows.
struct FileDialogPlace {
  std::wstring name;
  std::wstring path;
};
// The places of the dialog: the user's home, the desktop (when its folder
// exists), the file system's root, then each mounted volume a user opens
// (mounted under /media, /run/media, /mnt or the home folder, from a table
// in the form of /proc/self/mounts), named after its folder.
std::vector<FileDialogPlace> FileDialogPlaces(const char* mountTable = "/proc/self/mounts");

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  HWND hwndOwner = nullptr;
  const wchar_t* lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;  // 1-based; 0: the first
  wchar_t* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  const wchar_t* lpstrInitialDir = nullptr;
  const wchar_t* lpstrTitle = nullptr;
  DWORD Flags = 0;
  const wchar_t* lpstrDefExt = nullptr;
  // A template whose controls are added below the dialog's own (OFN_ENABLETEMPLATE).
  const DialogTemplate* lpTemplate = nullptr;
};

// The item of an include notification: the entry's index in the list.
struct OFNOTIFYEXW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN;
  void* psf;
  int item;
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL openFileDialog, const wchar_t* defExt = nullptr, const wchar_t* fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
                       CWnd* parent = nullptr);
  ~CFileDialog() override;

  // IDOK or IDCANCEL; IDCANCEL with GetLastError FNERR_INVALIDFILENAME when
  // the proposed name holds characters no file name may hold.
  INT_PTR DoModal() override;
  DWORD GetLastError() const { return m_lastError; }

  std::wstring GetPathName() const;
  std::wstring GetFileName() const;
  std::wstring GetFileExt() const;
  // The folder shown.
  const std::wstring& GetFolderPath() const { return m_folder; }
  POSITION GetStartPosition() const;
  std::wstring GetNextPathName(POSITION& pos) const;

  // The list of the folder, and the full path of one of its entries.
  HWND GetFileList() const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, IDC_FILE_LIST) : nullptr; }
  std::wstring GetItemPath(int item) const;
  // Shows another folder; false when it is not one.
  BOOL ChangeFolder(const std::wstring& folder);
  // The places listed beside the folder, in the list's order.
  const std::vector<FileDialogPlace>& GetPlaces() const { return m_places; }
  // True when the last DoModal was answered by the desktop's file chooser.
  bool WasAnsweredByDesktop() const { return m_byDesktop; }

  OPENFILENAMEW m_ofn;

 protected:
  // Non-zero refuses the name in the buffer.
  virtual BOOL OnFileNameOK() { return FALSE; }
  // The name box, the text of the control in the layer's dialog, the name
  // chosen in the desktop's chooser while OnFileNameOK looks at it.
  std::wstring GetNameText() const;
  void SetNameText(const std::wstring& text);
  // Takes the name now in the name box as if OK were pressed again: posted
  // to the layer's dialog, checked at once after the desktop's chooser.
  void AcceptNameText();
  virtual void OnTypeChange() {}
  virtual void OnFolderChange() {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // The dialog can be sized, no smaller than it opened: the list takes the
  // room, the rows below it and the buttons follow the edges.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  BOOL m_bOpenFileDialog;
  std::vector<wchar_t> m_fileBuffer;

 private:
  struct Entry {
    std::wstring name;
    bool folder;
    bool link;
  };
  void BuildTemplate();
  void FillFilters();
  void FitFilterList(HWND combo);
  void FillList();
  std::vector<std::wstring> Patterns() const;
  void OpenEntry(int item);
  void SelectionToName();
  bool StoreNames(const std::vector<std::wstring>& names);
  void FollowSize();
  void FillPlaces();
  // The folder and the name the dialog starts with.
  void StartFolderAndName(std::wstring& folder, std::wstring& name) const;
  // The desktop's chooser: 1 chosen, 0 cancelled, -1 not there.
  int RunDesktopChooser();

  std::wstring m_defExt, m_filter, m_title, m_folder;
  std::vector<Entry> m_entries;  // in the list's order, by each item's data
  DialogTemplate m_template;
  DWORD m_lastError = 0;
  SIZE m_openedWindow{0, 0}, m_openedClient{0, 0};
  std::vector<std::pair<HWND, RECT>> m_openedControls;  // where each control stood when the dialog opened
  std::vector<FileDialogPlace> m_places;
  bool m_byDesktop = false;
  // While the desktop's answer is checked: the chosen name, and whether
  // AcceptNameText asked for it to be taken.
  bool m_checkingDesktop = false, m_acceptAgain = false;
  std::wstring m_desktopName;
};
