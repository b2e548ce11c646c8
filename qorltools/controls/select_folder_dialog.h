// The folder picker "Browse": a shell folder tree, an editable path, an
// optional information text, an optional "&Include subdirectories" box and
// a "&New..." button that makes a folder under the selected one.
//
// Callers that only ask for one folder use the title and initial-folder
// constructor and GetSelectedFolder. An installed answer hook stands for
// the user (a scripted or silent run): it receives the folder the picker
// opens at and returns true with the chosen folder for OK; no window opens
// then.
#pragma once

#include "platform/mfc/dialog.h"
#include "qorltools/controls/shell_tree_ctrl.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

using FolderPickerAnswer = bool (*)(const CXTString<wchar_t>& initialFolder, CXTString<wchar_t>& chosen, void* user);
void SetFolderPickerAnswer(FolderPickerAnswer answer, void* user);

// Options of the picker.
enum : unsigned int {
  SELFOLDER_INFO = 0x1,
  SELFOLDER_TITLE = 0x2,
  SELFOLDER_RELATIVE = 0x4,
  SELFOLDER_SUBDIRS = 0x8,
  SELFOLDER_MULTIPLE = 0x10,
  SELFOLDER_SUBDIRS_CHECKED = 0x20,
  SELFOLDER_NEVER_ASK = 0x40,
};

class CSelectFolderDlg;

// The picker's tree: it tells the dialog of each new selection.
class CSelectFolderTree : public CShellTreeCtrl {
 public:
  CSelectFolderDlg* m_dialog = nullptr;
  int UserDeleteItem(HTREEITEM item) override;
  void SelectionChange(HTREEITEM item, int selected) override;
};

class CSelectFolderDlg : public CDialog {
  DECLARE_DYNAMIC(CSelectFolderDlg)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CSelectFolderDlg(CWnd* parent = nullptr, unsigned int flags = 0);
  CSelectFolderDlg(const CXTString<wchar_t>& title, const CXTString<wchar_t>& initialFolder, CWnd* parent);
  ~CSelectFolderDlg() override = default;

  void SetInfo(unsigned int stringId);
  void SetTitle(unsigned int stringId);
  void SetFolder(const CXTString<wchar_t>& path);
  CXTString<wchar_t> GetFolder() const { return m_path; }
  int AddSubDir() const { return m_subdirs; }
  // The chosen folders, expanded into their subfolders when asked; their
  // number.
  int GetFolders(CXArray<CXTString<wchar_t>>& folders) const;
  // folder and every folder below it, the last visited first; false when
  // the user stopped it.
  bool GetFolders(CXArray<CXTString<wchar_t>>& folders, CXTString<wchar_t>& folder) const;

  // IDOK with a folder chosen, IDCANCEL otherwise.
  INT_PTR DoModal() override;
  const CXTString<wchar_t>& GetSelectedFolder() const { return m_selected; }
  const CXTString<wchar_t>& GetTitle() const { return m_title; }
  CSelectFolderTree& GetTree() { return m_tree; }

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Follows the tree's selection.
  void TreeSelectionChange(HTREEITEM item);

 protected:
  void OnSelfolderNewFolder();
  void OnPathChange();
  void EnableSubdirs();
  CXTString<wchar_t> TypedPath() const;

  CSelectFolderTree m_tree;
  CXTString<wchar_t> m_info;
  CXTString<wchar_t> m_path;
  int m_subdirs = 0;
  CXArray<CXTString<wchar_t>> m_folders;
  unsigned int m_flags;
  CXTString<wchar_t> m_title;
  CXTString<wchar_t> m_selected;
  bool m_following = false;
};
