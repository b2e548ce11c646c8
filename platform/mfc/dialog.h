// Dialogs of the application framework: CDialog made from a dialog
// template (a resource id or a template in memory), modal (DoModal) or
// modeless (Create), with OnInitDialog, OnOK and OnCancel, and CDialogEx
// with its background colour.
//
// DoModal disables the owner and runs the framework's modal loop, so that
// PreTranslateMessage of the dialog and its controls sees each message
// before the dialog keys do. OnInitDialog fills the controls through
// UpdateData(FALSE); OnOK reads them back with UpdateData(TRUE) and ends
// the dialog only when every field passed.
#pragma once

#include "platform/mfc/wnd.h"

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog() = default;
  explicit CDialog(UINT idTemplate, CWnd* parent = nullptr) : m_nIDTemplate(idTemplate), m_pParentWnd(parent) {}
  ~CDialog() override;

  // Modal: the value given to EndDialog, or -1 when the dialog could not be made.
  virtual INT_PTR DoModal();
  BOOL InitModalIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
  // Modeless.
  virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
  virtual BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
  using CWnd::Create;

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // ID_HELP (F1): the application's help for the dialog's template.
  void OnHelp();
  virtual void OnSetFont(CFont*) {}
  void EndDialog(int result);

  void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* control) {
    if (control != nullptr) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, WPARAM(control->m_hWnd), 1);
  }
  void SetDefID(UINT id) { ::SendMessageW(m_hWnd, DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return DWORD(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
  void MapDialogRect(RECT* rect) const { ::MapDialogRect(m_hWnd, rect); }
  const DialogTemplate* GetTemplate() const;

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  UINT m_nIDTemplate = 0;
  const DialogTemplate* m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;
  UINT m_nIDHelp = 0;

 protected:
  // Makes the window from the template; the framework's object is attached
  // before the first message.
  BOOL CreateFromTemplate(const DialogTemplate* dialog, HWND owner);
  bool m_modal = false;
  DECLARE_MESSAGE_MAP()
};

// Runs a modal window of the framework: disables the owner's top-level
// window, makes the window through `create` (which attaches it to wnd),
// shows it and runs messages until EndModalLoop; then enables the owner and
// destroys the window. The value given to EndModalLoop, -1 when the window
// could not be made.
int AfxRunModalWindow(CWnd* wnd, HWND owner, bool (*create)(CWnd* wnd, HWND owner, void* context), void* context);
// The owner a modal window of the framework takes: the top-level window of
// parent, or the main window.
HWND AfxModalOwner(CWnd* parent);

class CDialogEx : public CDialog {
  DECLARE_DYNAMIC(CDialogEx)
 public:
  CDialogEx() = default;
  explicit CDialogEx(UINT idTemplate, CWnd* parent = nullptr) : CDialog(idTemplate, parent) {}
  ~CDialogEx() override;
  void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
  COLORREF GetBackgroundColor() const { return m_backgroundColor; }

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  COLORREF m_backgroundColor = CLR_INVALID;
  HBRUSH m_backgroundBrush = nullptr;
};
