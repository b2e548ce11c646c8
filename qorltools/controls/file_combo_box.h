// CFileComboBox: an editable, owner-drawn combo box for typing a path with
// completion. While the user types, its list shows the parent folder of the
// typed folder, the entries inside it, and sections of common paths that a
// derived class supplies; folders are drawn in a short form with the last
// name in bold. A chosen path is offered to a derived class, which may
// accept (and rewrite) or refuse it; otherwise the edit field shows the
// accepted file compacted to the control's width.
#pragma once

#include <vector>

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/item_view_classes.h"
#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

enum FILE_COMBO_MODE : int {
  FILE_COMBO_FILES_AND_FOLDERS = 1,
  FILE_COMBO_FOLDERS = 2,  // a folder chosen with Enter gets a trailing separator
};

// Section titles of the list.
inline constexpr UINT IDS_FILECOMBO_PARENT_FOLDER = 5217;
inline constexpr UINT IDS_FILECOMBO_SUB_FOLDERS = 5218;

class CFileComboBox : public CMFCFontComboBox {
  DECLARE_DYNCREATE(CFileComboBox)
 public:
  struct SectionInfo {
    int count = 0;
    bool limited = false;
  };

  CFileComboBox();
  ~CFileComboBox() override;
  CFileComboBox(const CFileComboBox&) = delete;
  CFileComboBox& operator=(const CFileComboBox&) = delete;

  // ---- Hooks of derived classes ----
  virtual bool OnFileChange(CXTString<wchar_t>& file) { (void)file; return true; }
  virtual bool OnGetCommonPaths(int index, CXArray<CXTString<wchar_t>>& paths, CXTString<wchar_t>& title,
                                bool& limited) {
    (void)index, (void)paths, (void)title, (void)limited;
    return false;
  }
  virtual int OnGetFavorites(CXArray<CXTString<wchar_t>>& paths) { (void)paths; return 0; }
  virtual CEdit* GetEditCtrl() const;

  void SetFile(const CXTString<wchar_t>& file);
  void SetMode(FILE_COMBO_MODE mode) { m_mode = mode; }
  FILE_COMBO_MODE GetMode() const { return m_mode; }
  void SetFocusOnEdit(bool);
  using CMFCFontComboBox::OnNotify;
  int OnNotify(int code);
  int OnKeydown(WPARAM key);
  CXTString<wchar_t> GetDisplayedDir(const CXTString<wchar_t>& path);

  const CXTString<wchar_t>& GetCommittedFile() const { return m_committed; }
  const CXTString<wchar_t>& GetCurrentPath() const { return m_current; }
  bool IsEditing() const { return m_editing; }
  int GetDroppedWidthBase() const { return m_droppedWidthBase; }
  bool IsSelSectionSeparator(int index) const { return index >= 0 && m_headers.IsFound(unsigned(index)) != 0; }
  // The registered message "FileComboBoxDifferSelection".
  static UINT DifferSelectionMessage();

  void DrawItem(DRAWITEMSTRUCT* item) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void GetEditText(CXTString<wchar_t>& text) const;
  void SetEditText(const CXTString<wchar_t>& text);
  DWORD GetSelectedText() const;
  void SetSelectedText(int first, int second);
  void UpdateDisplayedText(const CXTString<wchar_t>& path);
  void UpdateSize();
  void UpdateFileList(CXTString<wchar_t>& path);
  void UserChangeFile(const CXTString<wchar_t>& path);

 private:
  void GatherCommonPaths();
  void PostSelection(int first, int second);
  CXTString<wchar_t> ItemText(int index) const;
  int AddHeader(const CXTString<wchar_t>& title);
  // The next (step 1) or previous (step -1) item that is not a header,
  // wrapping; -1 when there is none.
  int StepOverHeaders(int from, int step) const;
  int TextWidth(const CXTString<wchar_t>& text);

  int m_capture = 0;
  bool m_editing = false;
  int m_droppedWidthBase = 200;
  int m_itemHeight = 0;
  int m_controlWidth = 0;
  FILE_COMBO_MODE m_mode = FILE_COMBO_FILES_AND_FOLDERS;
  CFont m_font;
  CXTString<wchar_t> m_committed;
  CXTString<wchar_t> m_current;
  CXArray<CXTString<wchar_t>> m_sectionTitles;
  CXArray<SectionInfo> m_sectionInfos;
  CHashTable<unsigned int> m_headers;
  CXArray<CXTString<wchar_t>> m_commonPaths;
  CBorrowedWnd<CEdit> m_edit;
};
