/*
 * Makes dialog windows from templates and runs them modally or modelessly. DoModal and the create
 * methods meet in CreateFromTemplate, which ties the object to its window; the modal way there
 * leads through AfxRunModalWindow, whose loop runs messages until the dialog is ended and then
 * returns m_nModalResult. OnOK and OnCancel lead to EndDialog, which stores that result. m_modal
 * decides whether PreTranslateMessage or the loop handles the dialog keys, so it is set before a
 * window is made.
 */
#include "platform/mfc/dialog.h"

#include "platform/mfc/win_app.h"
#include "platform/win32/resources.h"

namespace {

// The dialog's own procedure under the framework's: every message reaches
// the object first, so the defaults are the dialog manager's.
INT_PTR FrameworkDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CDialog::~CDialog() {
  // Destroys the window only while the handle map still names this object, so a handle that has
  // passed to another object is left alone.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

const DialogTemplate* CDialog::GetTemplate() const {
  // A template in memory wins over a resource id. Id 0 means that none was given, and the callers
  // take the null as failure.
  if (m_lpDialogTemplate != nullptr) return m_lpDialogTemplate;
  if (m_nIDTemplate == 0) return nullptr;
  return FindDialogResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(WORD(m_nIDTemplate)));
}

BOOL CDialog::InitModalIndirect(const DialogTemplate* dialog, CWnd* parent) {
  // Just the pointer is kept, so the template must stay alive until DoModal has returned.
  m_lpDialogTemplate = dialog;
  m_pParentWnd = parent;
  return dialog != nullptr;
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate* dialog, HWND owner) {
  if (dialog == nullptr || m_hWnd != nullptr) return FALSE;
  // The hook ties the window being created to this object, so it surrounds just this call. It is
  // removed before the result is looked at; left in place after a failure, it could catch an
  // unrelated window.
  HookWindowCreate(this);
  HWND hwnd = CreateDialogIndirectParamW(AfxGetResourceHandle(), dialog, owner, &FrameworkDialogProc, 0);
  UnhookWindowCreate();
  if (hwnd == nullptr) {
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent) {
  m_nIDTemplate = idTemplate;
  return CreateIndirect(GetTemplate(), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent) {
  m_pParentWnd = parent;
  m_modal = false;
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  return CreateFromTemplate(dialog, owner);
}

HWND AfxModalOwner(CWnd* parent) {
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  if (owner == nullptr) {
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr) owner = main->m_hWnd;
  }
  // Disabling a child window would leave the rest of its frame usable, so the top-level ancestor
  // is taken.
  return owner != nullptr ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

int AfxRunModalWindow(CWnd* wnd, HWND owner, bool (*create)(CWnd*, HWND, void*), void* context) {
  // Remembers whether this call did the disabling, so that an owner already disabled by an outer
  // modal window is not enabled when the inner one ends.
  const bool disabledOwner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabledOwner) ::EnableWindow(owner, FALSE);
  wnd->m_nModalResult = -1;
  // Set before create runs, because initialisation inside create can already end the window, and
  // setting the flag afterwards would undo that.
  wnd->m_nFlags |= CWnd::WF_CONTINUEMODAL;
  if (!create(wnd, owner, context) || wnd->m_hWnd == nullptr) {
    wnd->m_nFlags &= ~CWnd::WF_CONTINUEMODAL;
    if (disabledOwner) ::EnableWindow(owner, TRUE);
    return -1;
  }
  // Kept apart from m_hWnd, which may change when the window is destroyed inside the loop.
  const HWND hwnd = wnd->m_hWnd;
  // The window's initialisation may already have ended it.
  if (wnd->m_nFlags & CWnd::WF_CONTINUEMODAL) {
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    wnd->m_nFlags |= CWnd::WF_MODALLOOP;
    int idle = 0;
    while (wnd->ContinueModal() && ::IsWindow(hwnd)) {
      MSG msg;
      if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        INT_PTR ended = IDCANCEL;
        // With the queue empty, the wait may itself report an end. ContinueModal is asked again so
        // that a result given meanwhile is not overwritten.
        if (::WaitForModalDialogInput(hwnd, owner, &idle, &ended) && wnd->ContinueModal()) wnd->EndModalLoop(int(ended));
        continue;
      }
      if (::IsUserInputMessage(msg.message)) idle = 0;
      // The quit message has left the queue by now, so it is posted again for the outer loop, and
      // this window ends as cancelled.
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(int(msg.wParam));
        wnd->EndModalLoop(IDCANCEL);
        break;
      }
      if (CWnd::WalkPreTranslateTree(hwnd, &msg)) continue;
      if (!::IsDialogMessageW(hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    wnd->m_nFlags &= ~CWnd::WF_MODALLOOP;
  }
  wnd->m_nFlags &= ~CWnd::WF_CONTINUEMODAL;
  // The owner comes back before the window goes, so that it takes the activation.
  if (disabledOwner && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (::IsWindow(hwnd)) {
    ::ShowWindow(hwnd, SW_HIDE);
    ::DestroyWindow(hwnd);
  }
  return wnd->m_nModalResult;
}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialog = GetTemplate();
  if (dialog == nullptr || m_hWnd != nullptr) return -1;
  m_modal = true;
  // The lambda captures nothing, so it converts to the plain function pointer, and the template
  // travels through context. The const_cast merely fits the void pointer; the lambda restores the
  // const.
  const int result = AfxRunModalWindow(this, AfxModalOwner(m_pParentWnd), [](CWnd* wnd, HWND owner, void* context) {
    return static_cast<CDialog*>(wnd)->CreateFromTemplate(static_cast<const DialogTemplate*>(context), owner) != FALSE;
  }, const_cast<DialogTemplate*>(dialog));
  m_modal = false;
  return result;
}

void CDialog::EndDialog(int result) {
  // WF_CONTINUEMODAL alone is set while the window is still being made, so testing both flags also
  // covers a call from OnInitDialog.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(result);
  m_nModalResult = result;
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(HID_BASE_RESOURCE + (m_nIDHelp != 0 ? m_nIDHelp : m_nIDTemplate), HELP_CONTEXT);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return TRUE;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not control notifications) the dialog does not handle go on
  // to its owner and to the application.
  if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID == 0 || nID >= 0xF000) return FALSE;
  CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : GetParent();
  if (owner != nullptr && owner != this && owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  // A modeless dialog takes its keys here; the modal loop does it itself.
  if (m_modal || msg == nullptr) return FALSE;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  return ::IsDialogMessageW(m_hWnd, msg);
}

CDialogEx::~CDialogEx() {
  if (m_backgroundBrush != nullptr) ::DeleteObject(m_backgroundBrush);
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint) {
  if (m_backgroundBrush != nullptr) ::DeleteObject(m_backgroundBrush);
  // With CLR_INVALID the brush is null, and OnWndMsg then passes both background messages on to
  // CDialog.
  m_backgroundBrush = color == CLR_INVALID ? nullptr : ::CreateSolidBrush(color);
  m_backgroundColor = color;
  if (repaint && m_hWnd != nullptr) Invalidate();
}

BOOL CDialogEx::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_ERASEBKGND && m_backgroundBrush != nullptr) {
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    ::FillRect(HDC(wParam), &r, m_backgroundBrush);
    *result = TRUE;
    return TRUE;
  }
  if (message == WM_CTLCOLORDLG && m_backgroundBrush != nullptr) {
    *result = LRESULT(m_backgroundBrush);
    return TRUE;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}
