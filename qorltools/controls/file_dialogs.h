// The open and save file dialogs and the shell's file icons, as the file
// layer asks for them.
//
// An installed answer hook stands for the user (a scripted or silent run);
// otherwise the dialogs show on the display, and without a display they
// answer as cancelled (false, the name unchanged).
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/file_dialog.h"
#include "platform/win32/windows_types.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/files/file_hooks.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/framework/shell_pidl.h"


// Stands for the user of a file dialog: saving tells which dialog; kinds
// holds the open (1) or save (2) bit beside the kinds of file types offered.
// Returning true means OK, name then holding the chosen file and class.
using FileDialogAnswer = bool (*)(bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                                  void* user);
// Installs the answer hook (null: none, every dialog is cancelled).
void fileSetDialogAnswer(FileDialogAnswer answer, void* user);

// The open-file dialog for the file types of kinds; true on OK with the
// chosen file and class in name, false when cancelled.
bool fileOpenFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter);
// The same with a title of the caller's in place of "Open".
bool fileOpenFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter,
                  const CXTString<wchar_t>& title);
// The save-file dialog; true when a name was chosen.
bool fileSaveFile(CWnd* parent, CFileNameSpec& name, unsigned int kinds, unsigned int classFilter, bool flag);

// The shell's icons of files and folders: qorltools/framework/shell_pidl.h.

// ---- The open and save dialog over the file-type registry ----

// Kind flags of file choice.
inline constexpr unsigned int FILEDLG_OPEN = 0x1;
inline constexpr unsigned int FILEDLG_SAVE = 0x2;
inline constexpr unsigned int FILEDLG_EVERY_TYPE = 0x200;
inline constexpr unsigned int FILEDLG_IMAGE = 0x1000;
inline constexpr unsigned int FILEDLG_3D = 0x4000;
inline constexpr unsigned int FILEDLG_VIDEO = 0x10000;
// The "Display only common file extensions" box of image dialogs.
inline constexpr int IDC_FILEDLG_COMMON_ONLY = 29;

// The name of the profile entry (section "settings") that remembers the
// type last chosen in a save dialog of these kinds, and its default class.
const wchar_t* fileLastTypeKey(unsigned int flags);
unsigned int fileLastTypeDefault(unsigned int flags);

// The open and save dialog whose filter lines are the registered types of
// the kinds asked for: one line per type ("description (*.a, *.b)" over
// "*.a;*.b") sorted by description, then in an open dialog over several
// types the all-types line (preselected) and "All files (*.*)". A save
// dialog preselects the type last chosen for its kind and completes a name
// typed without a registered extension with the selected type's main one.
class CCustomFileDialog : public CFileDialog {
  DECLARE_DYNAMIC(CCustomFileDialog)
 public:
  CCustomFileDialog(CWnd* parent, unsigned int flags, unsigned int classFilter, const wchar_t* defaultExtension,
                    const wchar_t* fileName, unsigned long dialogFlags);
  ~CCustomFileDialog() override;

  void Init(const wchar_t* fileName, unsigned int flags, unsigned int classFilter);
  void InitFilters();
  // The filter text with '|' separators; lineCount and the 1-based line to
  // preselect (0: none) come back.
  CXTString<wchar_t> GetFilters(unsigned int flags, unsigned int& lineCount, unsigned int& selectedLine,
                                unsigned int classFilter);
  INT_PTR DoModal() override;
  unsigned int GetCurrentFormatClass() const;
  unsigned int GetFileClass() const { return m_chosenClass; }
  unsigned int GetIndexFromFormat(unsigned int fileClass) const;
  bool ShouldFilterFiles() const;
  void FilterFiles();
  virtual BOOL IncludeFile(CXTString<wchar_t> path);
  void MakeNameUnique(bool on) { m_makeUnique = on ? 1 : 0; }
  // The dialog's caption in place of "Open" or "Save As" (empty: that one).
  void SetTitle(const CXTString<wchar_t>& title) {
    m_title = title;
    m_ofn.lpstrTitle = m_title.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_title);
  }
  static void SetDefaultExtension(unsigned int flags, const CXTString<wchar_t>& fileName);
  CXTString<wchar_t> GetNextPathNameW(POSITION& pos) const { return CXTString<wchar_t>(GetNextPathName(pos).c_str()); }

  // What the free functions look at after DoModal.
  bool IsRestart() const { return m_restart != 0; }
  bool WasNotShown() const { return m_notShown != 0; }
  const CXTString<wchar_t>& GetFilterText() const { return m_filterText; }
  const CXArray<unsigned int>& GetLineClasses() const { return m_lineClasses; }
  // The 1-based line of an extension (with its dot), 0 when no type has it.
  unsigned int GetExtensionLine(const CXTString<wchar_t>& extension) const;
  bool IsCommonOnly() const { return m_commonOnly != 0; }

  void OnHideRareExt();
  LRESULT OnRegisterMsg(WPARAM, LPARAM);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnFileNameOK() override;
  void OnTypeChange() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The class of a 1-based line; 0 past the type lines.
  unsigned int LineClass(unsigned int line) const;
  CXTString<wchar_t> TypedName() const;

  int m_filterPending = 0;
  unsigned int m_chosenClass = 0;
  unsigned int m_classFilter = 0;
  unsigned int m_kindFlags = 0;
  unsigned int m_lineCount = 0;
  CXArray<unsigned int> m_lineClasses;
  CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, int> m_extensionLines{23};
  CXTString<wchar_t> m_filterText;
  std::vector<wchar_t> m_filterBuffer;  // the text with NULs, as the dialog reads it
  CXTString<wchar_t> m_title;
  int m_isOpen = 0;
  int m_commonOnly = 0;
  int m_restart = 0;
  int m_notShown = 0;
  int m_makeUnique = 0;
  CCustomFileDialog* m_listOwner = nullptr;
  CXTString<wchar_t> m_restartFolder;
  std::wstring m_initialFolder;
};

// The registered message of the dialog ("CustomFileRegisterMsg").
extern const unsigned int WM_CUSTOMFILE_REGISTER_MSG;

// Shows the dialog until it closes for good: again after the common-types
// box restarted it, and once more with an empty name when the proposed
// name kept it from showing. IDOK or IDCANCEL.
INT_PTR fileRunFileDialog(CCustomFileDialog& dialog);

// Several files to open from the folder of path: files is emptied, then
// holds the chosen paths; their number, 0 when cancelled.
int fileOpenFiles(CWnd* parent, CXTString<wchar_t> path, CXArray<CXTString<wchar_t>, const CXTString<wchar_t>&>& files,
                  unsigned int flags, unsigned int classFilter);
