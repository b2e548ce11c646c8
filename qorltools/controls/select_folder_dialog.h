// The folder picker as its callers see it: a title, the folder it opens at
// and, after OK, the folder chosen.
//
// An installed answer hook stands for the user (a scripted or silent run):
// it receives the folder the picker opens at and returns true with the
// chosen folder for OK. Without a hook the picker answers as cancelled.
#pragma once

#include "platform/mfc/wnd.h"
#include "qorltools/runtime/xstring.h"

using FolderPickerAnswer = bool (*)(const CXTString<wchar_t>& initialFolder, CXTString<wchar_t>& chosen, void* user);
void SetFolderPickerAnswer(FolderPickerAnswer answer, void* user);

class CSelectFolderDlg {
 public:
  CSelectFolderDlg(const CXTString<wchar_t>& title, const CXTString<wchar_t>& initialFolder, CWnd* parent);
  virtual ~CSelectFolderDlg() = default;

  // IDOK with a folder chosen, IDCANCEL otherwise.
  virtual INT_PTR DoModal();
  const CXTString<wchar_t>& GetSelectedFolder() const { return m_selected; }
  const CXTString<wchar_t>& GetTitle() const { return m_title; }

 private:
  CXTString<wchar_t> m_title;
  CXTString<wchar_t> m_initial;
  CXTString<wchar_t> m_selected;
  CWnd* m_parent;
};
