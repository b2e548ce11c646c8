// The two small dialogs of file searches: the choice among several found
// files (CMultipleFilesDialog, "Select files") and the modeless "Searching
// files..." window (CSearchFileInfo) that a long search keeps alive by
// pumping messages and polls for cancellation.
#pragma once

#include "platform/mfc/control_classes.h"
#include "platform/mfc/dialog.h"
#include "qorltools/framework/custom_static.h"
#include "qorltools/runtime/xarray.h"
#include "qorltools/runtime/xstring.h"

using CFileNameArrayW = CXArray<CXTString<wchar_t>>;

class CMultipleFilesDialog : public CDialog {
  DECLARE_DYNAMIC(CMultipleFilesDialog)
 public:
  explicit CMultipleFilesDialog(CWnd* parent);
  // chosen receives the ticked files (appended, not emptied); neither
  // array is owned.
  void SetFiles(CFileNameArrayW* chosen, CFileNameArrayW* files, const CXTString<wchar_t>& preselect);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSelectall();
  void OnUnselectall();

 private:
  CXTString<wchar_t> m_preselect;
  CFileNameArrayW* m_files = nullptr;
  CFileNameArrayW* m_chosen = nullptr;
  DECLARE_MESSAGE_MAP()
};

// Lets the user tick files among files, with the calling thread's main
// window as parent; whether chosen holds at least one entry afterwards.
bool fileMultipleFilesDialog(CFileNameArrayW& chosen, CFileNameArrayW& files, const CXTString<wchar_t>& preselect);

class CSearchFileInfo : public CDialog {
  DECLARE_DYNAMIC(CSearchFileInfo)
 public:
  // Mode bits.
  static constexpr int kAlternateAnimation = 0x2;
  static constexpr int kNoCancel = 0x100;

  explicit CSearchFileInfo(CWnd* parent = nullptr);
  ~CSearchFileInfo() override;

  // The values of the next opening.
  void SetSearchInformation(int blockInput, const CXTString<wchar_t>& title, const CXTString<wchar_t>& text,
                            int mode);
  // Opens the window (modeless) on the library's template.
  BOOL Create(CWnd* parent = nullptr);
  using CDialog::Create;
  void SetText(const CXTString<wchar_t>& text);
  // Takes every message waiting for the thread; with input blocked, keys and
  // mouse messages for windows outside this one are dropped.
  void PumpMessages();
  int UserCancel() const { return m_cancel; }
  void Close();

  BOOL OnInitDialog() override;
  void OnCancel() override;

 private:
  CAnimateCtrl m_animation;
  CCustomStatic m_textControl;
  HWND m_foreground = nullptr;
  int m_mode = 1;
  CXTString<wchar_t> m_title, m_text;
  int m_blockInput = 1;
  int m_cancel = 0;
};
