// Property sheets and pages: a sheet shows one page at a time under a tab
// control (or, in wizard mode, with Back, Next and Finish), with OK,
// Cancel and Apply. Pages are dialogs made from their templates when they
// are first shown.
//
// Leaving a page asks it (OnKillActive, its data validated); OK and Apply
// ask every page made so far to apply (OnApply) and stop at the first that
// refuses, showing it; Cancel asks the active page (OnQueryCancel) and then
// resets every page (OnReset). Apply is enabled while a page says it has
// changes (SetModified).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/dialog.h"

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;
inline constexpr int PSBTN_BACK = 0;
inline constexpr int PSBTN_NEXT = 1;
inline constexpr int PSBTN_FINISH = 2;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;
inline constexpr DWORD PSH_WIZARD = 0x00000020;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr DWORD PSH_HASHELP = 0x00000200;
inline constexpr DWORD PSP_HASHELP = 0x00000020;
// The ids of the sheet's own controls.
inline constexpr int AFX_IDC_TAB_CONTROL = 0x3020;

struct PROPSHEETHEADER {
  DWORD dwFlags = 0;
  UINT nStartPage = 0;
};
struct PROPSHEETPAGE {
  DWORD dwFlags = 0;
  const wchar_t* pszTitle = nullptr;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  CPropertyPage() = default;
  explicit CPropertyPage(UINT idTemplate, UINT idCaption = 0);
  CPropertyPage(const DialogTemplate* dialog, const wchar_t* caption);
  // A page destroyed before its sheet (a member of a derived sheet) leaves
  // the sheet's list, so the sheet never reaches it afterwards.
  ~CPropertyPage() override;

  // TRUE lets the page show (its controls are filled again after the first time).
  virtual BOOL OnSetActive();
  // TRUE lets the page go; the default validates its data.
  virtual BOOL OnKillActive();
  // TRUE when the page's changes were applied; the default calls OnOK.
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel() { return TRUE; }
  // 0: the next (previous) page; -1: stay; otherwise the template id of the page to go to.
  virtual LRESULT OnWizardBack() { return 0; }
  virtual LRESULT OnWizardNext() { return 0; }
  // TRUE ends the wizard.
  virtual BOOL OnWizardFinish() { return TRUE; }
  void OnOK() override {}
  void OnCancel() override {}
  // The sheet's loop takes the dialog keys for its pages.
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  void SetModified(BOOL changed = TRUE);
  BOOL IsModified() const { return m_bModified; }
  void CancelToClose();
  CPropertySheet* GetSheet() const { return m_pSheet; }
  const std::wstring& GetCaption() const { return m_strCaption; }

  PROPSHEETPAGE m_psp;

 protected:
  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bModified = FALSE;
  std::wstring m_strCaption;
  CPropertySheet* m_pSheet = nullptr;
  friend class CPropertySheet;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet() = default;
  explicit CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(UINT idCaption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return int(m_pages.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const { return GetPage(m_active); }
  int GetActiveIndex() const { return m_active; }
  // As the user would choose it: the active page may refuse to go.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  CWnd* GetTabControl() const { return GetDlgItem(AFX_IDC_TAB_CONTROL); }
  void SetTitle(const wchar_t* title) { m_strCaption = title != nullptr ? title : L""; if (m_hWnd) SetWindowText(m_strCaption); }
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(const wchar_t* text);
  void PressButton(int button);
  void EndDialog(int result);

  virtual INT_PTR DoModal();
  // Modeless.
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD exStyle = 0);
  using CWnd::Create;
  virtual BOOL OnInitDialog();

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  PROPSHEETHEADER m_psh;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // The sheet's own template: the page area, the tab control and the buttons.
  void BuildTemplate();
  // centred: the sheet opens centred on its owner (not for a sheet that
  // becomes a child of its owner).
  BOOL CreateSheetWindow(HWND owner, bool modal, bool centred = true);
  // Makes a page's window (hidden) inside the page area; FALSE when it cannot be made.
  BOOL MakePage(int index);
  // A second row of tabs and more: the sheet grows to keep its pages whole.
  void MakeRoomForTabRows();
  RECT PageRect() const;
  // Takes by pixels off the page area's height, and as many off the sheet's,
  // the controls below the area moving up.
  void ShrinkPageArea(int by);
  void ShowPage(int index);
  void UpdateButtons();
  // Applies every page made so far; FALSE (and that page shown) when one refuses.
  BOOL ApplyAll();
  void Finish(int result);

  std::vector<CPropertyPage*> m_pages;
  friend class CPropertyPage;
  std::wstring m_strCaption;
  int m_active = -1;
  DWORD m_wizardButtons = PSWIZB_BACK | PSWIZB_NEXT;
  std::wstring m_finishText;
  bool m_modal = false;
  bool m_closeOnly = false;
  std::unique_ptr<DialogTemplate> m_template;
};
