// CWnd: the framework's object of a window of the window tree.
//
// A CWnd made by Create/CreateEx, or attached to an existing window with
// SubclassWindow/SubclassDlgItem, is the window's permanent object: the
// window's procedure is replaced by the framework's, which hands every
// message to the object's WindowProc. WindowProc looks the message up in the
// object's message map (OnWndMsg) and passes what nothing handles to
// DefWindowProc, the window's own procedure from before. Commands and
// control notifications go through OnCommand and OnNotify, which first offer
// them back to the control that sent them (reflection, OnChildNotify) and
// then route them through OnCmdMsg.
//
// FromHandle gives a window without a permanent object a temporary one that
// lives until the thread's next idle time (AfxDeleteTempMap).
#pragma once

#include <string>

#include "platform/mfc/cmd_target.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/geometry_types.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialog_manager.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_timers.h"
#include "platform/win32/window_tree.h"

class CDataExchange;
class CFrameWnd;
class CScrollBar;

using HDROP = HANDLE;

// Flags of RunModalLoop: MLF_NOKICKIDLE sends no WM_KICKIDLE.
inline constexpr DWORD MLF_NOIDLEMSG = 0x0001;
inline constexpr DWORD MLF_NOKICKIDLE = 0x0002;
inline constexpr DWORD MLF_SHOWONIDLE = 0x0004;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys a window still attached (its object goes first).
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  bool operator==(const CWnd& o) const { return m_hWnd == o.m_hWnd; }

  // The permanent object of a window, or a temporary one; null for null.
  static CWnd* FromHandle(HWND hwnd);
  // The permanent object of a window, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Makes this the window's permanent object and sends its messages through
  // the framework; FALSE when the window has an object already.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Creation.
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU idOrMenu, void* param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, void* param = nullptr);
  virtual BOOL DestroyWindow();

  // Message handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A message of a child offered back to it; TRUE when it handled it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Offers the message being handled to the child's permanent object.
  static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // PreTranslateMessage of this window and its parents up to top.
  static BOOL WalkPreTranslateTree(HWND top, MSG* msg);
  virtual void PreSubclassWindow() {}
  virtual void PostNcDestroy() {}
  virtual BOOL ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }
  virtual void EndModalLoop(int result);
  // Runs messages until EndModalLoop; the result given to it.
  int RunModalLoop(DWORD flags = 0);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  // The message being handled on this thread.
  static const MSG* GetCurrentMessage();
  // The message being handled passed to DefWindowProc.
  LRESULT Default();
  virtual BOOL IsFrameWnd() const { return FALSE; }
  virtual void CalcWindowRect(RECT* clientRect, UINT adjustType = 0);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
  }
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
  }
  // Sends to every child (and, deep, their children).
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                BOOL permanentOnly = FALSE) const;
  // Brings the controls of a dialog-like window up to date through the
  // update handlers of target.
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

  // Tree and identity.
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent != nullptr ? parent->m_hWnd : nullptr)); }
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner) { m_hWndOwner = owner != nullptr ? owner->m_hWnd : nullptr; }
  CWnd* GetTopLevelParent() const;
  // The window a modal window should be owned by: the top-level window of
  // parent, else the main window (or its last active pop-up), else the
  // active window; null when there is none.
  static CWnd* GetSafeOwner(CWnd* parent = nullptr);
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  CWnd* GetWindow(UINT command) const { return FromHandle(::GetWindow(m_hWnd, command)); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
  CWnd* GetDescendantWindow(int id, BOOL permanentOnly = FALSE) const;
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int id) { return int(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)); }
  BOOL IsChild(const CWnd* wnd) const { return wnd != nullptr && ::IsChild(m_hWnd, wnd->m_hWnd); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* SetFocus() const { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
  CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
  static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

  // Text, styles, state.
  void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
  void SetWindowText(const std::wstring& text) { ::SetWindowTextW(m_hWnd, text.c_str()); }
  void GetWindowText(std::wstring& text) const;
  std::wstring GetWindowText() const;
  int GetWindowText(LPWSTR buffer, int size) const { return ::GetWindowTextW(m_hWnd, buffer, size); }
  int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
  DWORD GetStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  CFont* GetFont() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
  BOOL SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu != nullptr ? menu->m_hMenu : nullptr); }
  CMenu* GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
  HICON SetIcon(HICON icon, BOOL big) { return HICON(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, LPARAM(icon))); }
  void DragAcceptFiles(BOOL accept = TRUE) { ModifyStyleEx(accept ? 0 : WS_EX_ACCEPTFILES, accept ? WS_EX_ACCEPTFILES : 0); }

  // Position and painting.
  void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
  void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
  void ScreenToClient(POINT* p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(RECT* r) const;
  void ClientToScreen(POINT* p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(RECT* r) const;
  void MapWindowPoints(CWnd* to, POINT* p, UINT n) const { ::MapWindowPoints(m_hWnd, to != nullptr ? to->m_hWnd : nullptr, p, n); }
  void MapWindowPoints(CWnd* to, RECT* r) const { MapWindowPoints(to, reinterpret_cast<POINT*>(r), 2); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
  void MoveWindow(const RECT* r, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after != nullptr ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  BOOL GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void ValidateRect(const RECT* r) { ::ValidateRect(m_hWnd, r); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(const RECT* r = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
    return ::RedrawWindow(m_hWnd, r, region, flags);
  }
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

  // Dialog items.
  void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
  int GetDlgItemText(int id, std::wstring& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  // The checked button of a range, 0 when none is.
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
  }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control != nullptr ? control->m_hWnd : nullptr, previous));
  }
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK) const {
    return ::MessageBoxW(m_hWnd, text, caption, type);
  }
  // Exchanges the dialog data: to the controls (FALSE) or from them with
  // validation (TRUE); FALSE when a field failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange*) {}

  // Handlers of the window messages; each passes the message on by default.
  int OnCreate(CREATESTRUCTW*) { return int(Default()); }
  void OnDestroy() { Default(); }
  void OnNcDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnMove(int, int) { Default(); }
  void OnPaint() { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return BOOL(Default()); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnShowWindow(BOOL, UINT) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnEnable(BOOL) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnMButtonDown(UINT, CPoint) { Default(); }
  void OnMButtonUp(UINT, CPoint) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  BOOL OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
  void OnMouseLeave() { Default(); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnKeyUp(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  UINT OnGetDlgCode() { return UINT(Default()); }
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
  LRESULT OnNcHitTest(CPoint) { return Default(); }
  void OnContextMenu(CWnd*, CPoint) { Default(); }
  void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  void OnWindowPosChanging(WINDOWPOS*) { Default(); }
  void OnWindowPosChanged(WINDOWPOS*) { Default(); }
  void OnDropFiles(HDROP) { Default(); }
  BOOL OnHelpInfo(HELPINFO*) { return BOOL(Default()); }
  BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return BOOL(Default()); }
  void OnCaptureChanged(CWnd*) { Default(); }
  void OnSysColorChange() { Default(); }
  void OnSettingChange(UINT, LPCWSTR) { Default(); }
  void OnInitMenuPopup(HMENU, UINT, BOOL) { Default(); }
  void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
  void OnEnterIdle(UINT, CWnd*) { Default(); }
  // The owner-draw and colour messages are offered to the child first.
  void OnDrawItem(int, DRAWITEMSTRUCT*);
  void OnMeasureItem(int, MEASUREITEMSTRUCT*);
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT);
  void OnHScroll(UINT, UINT, CScrollBar*);
  void OnVScroll(UINT, UINT, CScrollBar*);
  void OnParentNotify(UINT, LPARAM) { Default(); }

  // Framework state bits (m_nFlags).
  static constexpr UINT WF_CONTINUEMODAL = 0x0002;
  static constexpr UINT WF_MODALLOOP = 0x0004;
  UINT m_nFlags = 0;
  int m_nModalResult = 0;

 protected:
  // The window's procedure before the framework's.
  WNDPROC m_pfnSuper = nullptr;
  HWND m_hWndOwner = nullptr;
  // Where the calling thread makes a window for a CWnd (the creation hook
  // attaches it as soon as the window exists).
  static void HookWindowCreate(CWnd* wnd);
  static BOOL UnhookWindowCreate();
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class CDialog;
  friend class CPropertySheet;
  DECLARE_MESSAGE_MAP()
};

// The framework's window procedure.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Deletes the calling thread's temporary window, menu and drawing objects.
void AfxDeleteTempMap();
void AfxDeleteTempMenus();
// The module whose resources the framework looks up (null: any).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();
// A class name registered for the framework's windows with these traits.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
inline constexpr const wchar_t* kAfxWndClass = L"AfxWnd";
inline constexpr const wchar_t* kAfxFrameClass = L"AfxFrameOrView";
// Message box owned by the application's main window.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = 0);

// Window message entries of the message maps.
#define KP_ON(msg, body) {UINT(msg), 0, 0, 0, nullptr, KP_HANDLER(body)},
#define KP_POINT CPoint(c.lParam)
#define ON_WM_CREATE() KP_ON(WM_CREATE, c.result = self->OnCreate(reinterpret_cast<CREATESTRUCTW*>(c.lParam)); return true;)
#define ON_WM_DESTROY() KP_ON(WM_DESTROY, self->OnDestroy(); return true;)
#define ON_WM_NCDESTROY() KP_ON(WM_NCDESTROY, self->OnNcDestroy(); return true;)
#define ON_WM_CLOSE() KP_ON(WM_CLOSE, self->OnClose(); return true;)
#define ON_WM_SIZE() KP_ON(WM_SIZE, self->OnSize(UINT(c.wParam), GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return true;)
#define ON_WM_MOVE() KP_ON(WM_MOVE, self->OnMove(GET_X_LPARAM(c.lParam), GET_Y_LPARAM(c.lParam)); return true;)
#define ON_WM_PAINT() KP_ON(WM_PAINT, self->OnPaint(); return true;)
#define ON_WM_ERASEBKGND() KP_ON(WM_ERASEBKGND, c.result = self->OnEraseBkgnd(CDC::FromHandle(HDC(c.wParam))); return true;)
#define ON_WM_TIMER() KP_ON(WM_TIMER, self->OnTimer(UINT_PTR(c.wParam)); return true;)
#define ON_WM_SHOWWINDOW() KP_ON(WM_SHOWWINDOW, self->OnShowWindow(BOOL(c.wParam), UINT(c.lParam)); return true;)
#define ON_WM_SETFOCUS() KP_ON(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(HWND(c.wParam))); return true;)
#define ON_WM_KILLFOCUS() KP_ON(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(HWND(c.wParam))); return true;)
#define ON_WM_ACTIVATE() \
  KP_ON(WM_ACTIVATE, self->OnActivate(LOWORD(c.wParam), CWnd::FromHandle(HWND(c.lParam)), HIWORD(c.wParam) != 0); return true;)
#define ON_WM_ENABLE() KP_ON(WM_ENABLE, self->OnEnable(BOOL(c.wParam)); return true;)
#define ON_WM_LBUTTONDOWN() KP_ON(WM_LBUTTONDOWN, self->OnLButtonDown(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_LBUTTONUP() KP_ON(WM_LBUTTONUP, self->OnLButtonUp(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_LBUTTONDBLCLK() KP_ON(WM_LBUTTONDBLCLK, self->OnLButtonDblClk(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_RBUTTONDOWN() KP_ON(WM_RBUTTONDOWN, self->OnRButtonDown(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_RBUTTONUP() KP_ON(WM_RBUTTONUP, self->OnRButtonUp(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_MBUTTONDOWN() KP_ON(WM_MBUTTONDOWN, self->OnMButtonDown(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_MBUTTONUP() KP_ON(WM_MBUTTONUP, self->OnMButtonUp(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_MOUSEMOVE() KP_ON(WM_MOUSEMOVE, self->OnMouseMove(UINT(c.wParam), KP_POINT); return true;)
#define ON_WM_MOUSEWHEEL()                                                                                \
  KP_ON(WM_MOUSEWHEEL, c.result = self->OnMouseWheel(GET_KEYSTATE_WPARAM(c.wParam),                      \
                                                     GET_WHEEL_DELTA_WPARAM(c.wParam), KP_POINT); return true;)
#define ON_WM_MOUSELEAVE() KP_ON(WM_MOUSELEAVE, self->OnMouseLeave(); return true;)
#define KP_KEY(msg, fn) \
  KP_ON(msg, self->fn(UINT(c.wParam), UINT(LOWORD(DWORD_PTR(c.lParam))), UINT(HIWORD(DWORD_PTR(c.lParam)))); return true;)
#define ON_WM_KEYDOWN() KP_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() KP_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() KP_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() KP_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSCOMMAND() KP_ON(WM_SYSCOMMAND, self->OnSysCommand(UINT(c.wParam), c.lParam); return true;)
#define ON_WM_GETDLGCODE() KP_ON(WM_GETDLGCODE, c.result = self->OnGetDlgCode(); return true;)
#define ON_WM_SETCURSOR()                                                                                   \
  KP_ON(WM_SETCURSOR, c.result = self->OnSetCursor(CWnd::FromHandle(HWND(c.wParam)), LOWORD(DWORD_PTR(c.lParam)), \
                                                   HIWORD(DWORD_PTR(c.lParam))); return true;)
#define ON_WM_NCHITTEST() KP_ON(WM_NCHITTEST, c.result = self->OnNcHitTest(KP_POINT); return true;)
#define ON_WM_CONTEXTMENU() KP_ON(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(HWND(c.wParam)), KP_POINT); return true;)
#define ON_WM_GETMINMAXINFO() KP_ON(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return true;)
#define ON_WM_WINDOWPOSCHANGING() KP_ON(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam)); return true;)
#define ON_WM_WINDOWPOSCHANGED() KP_ON(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return true;)
#define ON_WM_DROPFILES() KP_ON(WM_DROPFILES, self->OnDropFiles(HDROP(c.wParam)); return true;)
#define ON_WM_HELPINFO() KP_ON(WM_HELP, c.result = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(c.lParam)); return true;)
#define ON_WM_COPYDATA() \
  KP_ON(WM_COPYDATA, c.result = self->OnCopyData(CWnd::FromHandle(HWND(c.wParam)), reinterpret_cast<COPYDATASTRUCT*>(c.lParam)); return true;)
#define ON_WM_CAPTURECHANGED() KP_ON(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(HWND(c.lParam))); return true;)
#define ON_WM_SYSCOLORCHANGE() KP_ON(WM_SYSCOLORCHANGE, self->OnSysColorChange(); return true;)
#define ON_WM_SETTINGCHANGE() KP_ON(WM_SETTINGCHANGE, self->OnSettingChange(UINT(c.wParam), reinterpret_cast<LPCWSTR>(c.lParam)); return true;)
#define ON_WM_INITMENUPOPUP() \
  KP_ON(WM_INITMENUPOPUP, self->OnInitMenuPopup(HMENU(c.wParam), LOWORD(DWORD_PTR(c.lParam)), HIWORD(DWORD_PTR(c.lParam)) != 0); return true;)
#define ON_WM_MENUSELECT() \
  KP_ON(WM_MENUSELECT, self->OnMenuSelect(LOWORD(c.wParam), HIWORD(c.wParam), HMENU(c.lParam)); return true;)
#define ON_WM_ENTERIDLE() KP_ON(WM_ENTERIDLE, self->OnEnterIdle(UINT(c.wParam), CWnd::FromHandle(HWND(c.lParam))); return true;)
#define ON_WM_DRAWITEM() KP_ON(WM_DRAWITEM, self->OnDrawItem(int(c.wParam), reinterpret_cast<DRAWITEMSTRUCT*>(c.lParam)); c.result = TRUE; return true;)
#define ON_WM_MEASUREITEM() \
  KP_ON(WM_MEASUREITEM, self->OnMeasureItem(int(c.wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(c.lParam)); c.result = TRUE; return true;)
#define ON_WM_CTLCOLOR() \
  KP_ON(WM_CTLCOLOR, c.result = LRESULT(self->OnCtlColor(CDC::FromHandle(HDC(c.wParam)), CWnd::FromHandle(HWND(c.lParam)), UINT(c.id))); return true;)
#define ON_WM_HSCROLL() \
  KP_ON(WM_HSCROLL, self->OnHScroll(LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(HWND(c.lParam)))); return true;)
#define ON_WM_VSCROLL() \
  KP_ON(WM_VSCROLL, self->OnVScroll(LOWORD(c.wParam), HIWORD(c.wParam), reinterpret_cast<CScrollBar*>(CWnd::FromHandle(HWND(c.lParam)))); return true;)
#define ON_WM_PARENTNOTIFY() KP_ON(WM_PARENTNOTIFY, self->OnParentNotify(UINT(c.wParam), c.lParam); return true;)
// Reflected window messages, handled by the control itself.
#define ON_WM_CTLCOLOR_REFLECT() \
  KP_ON(WM_REFLECT_BASE + WM_CTLCOLOR, c.result = LRESULT(self->CtlColor(CDC::FromHandle(HDC(c.wParam)), UINT(c.id))); return c.result != 0;)
#define ON_WM_HSCROLL_REFLECT() KP_ON(WM_REFLECT_BASE + WM_HSCROLL, self->HScroll(LOWORD(c.wParam), HIWORD(c.wParam)); return true;)
#define ON_WM_VSCROLL_REFLECT() KP_ON(WM_REFLECT_BASE + WM_VSCROLL, self->VScroll(LOWORD(c.wParam), HIWORD(c.wParam)); return true;)
#define ON_WM_DRAWITEM_REFLECT() \
  KP_ON(WM_REFLECT_BASE + WM_DRAWITEM, self->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(c.lParam)); c.result = TRUE; return true;)
#define ON_WM_MEASUREITEM_REFLECT() \
  KP_ON(WM_REFLECT_BASE + WM_MEASUREITEM, self->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(c.lParam)); c.result = TRUE; return true;)
