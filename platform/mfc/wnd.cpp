/*
 * Binds window handles to CWnd objects and carries window messages to the handlers of those
 * objects. A window property links a handle to its permanent object; other handles get temporary
 * wrappers that last until AfxDeleteTempMap. CreateEx sets a thread hook so that the object is
 * attached before the window's first message. AfxWndProc then records the message in the thread
 * state and calls WindowProc, which tries OnWndMsg and falls back to DefWindowProc. Default and
 * ReflectLastMsg read that recorded message, so they make sense only while a message is being
 * handled.
 */
#include "platform/mfc/wnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/mfc/data_exchange.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel.h"
#include "platform/win32/resources.h"

namespace {
// The last window that had its last call (WM_NCDESTROY) on this thread: a
// creation that fails tells by it whether its object is gone already.
thread_local const CWnd* g_finishedDuringCreate = nullptr;
}  // namespace

namespace {

// The property holds the CWnd pointer of a window with a permanent object; its presence is what
// tells permanent from temporary.
constexpr const wchar_t* kObjectProperty = L"KwinFrameworkObject";

// Kept per thread, as windows, hooks and messages belong to one. creating is set only while
// CreateEx waits for the hook to see its window; current is the message AfxWndProc is handling
// now.
struct ThreadState {
  CWnd* creating = nullptr;
  HHOOK hook = nullptr;
  int hookUsers = 0;
  MSG current{};
  std::unordered_map<HWND, std::unique_ptr<CWnd>> tempWindows;
  std::unordered_map<HDC, std::unique_ptr<CDC>> tempDCs;
};

ThreadState& State() {
  thread_local ThreadState state;
  return state;
}

HINSTANCE gResourceHandle = nullptr;

// Attaches the window being made to the CWnd that asked for it.
LRESULT CreationHook(int code, WPARAM wParam, LPARAM lParam) {
  ThreadState& state = State();
  if (code == HCBT_CREATEWND && state.creating != nullptr) {
    CWnd* wnd = state.creating;
    // Cleared before the subclassing, so that windows created from the object's own handlers are
    // not attached to it as well.
    state.creating = nullptr;
    const HWND hwnd = HWND(wParam);
    // The hook runs before the window gets WM_NCCREATE, so the object sees the creation messages
    // too.
    wnd->SubclassWindow(hwnd);
  }
  return CallNextHookEx(state.hook, code, wParam, lParam);
}

bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// Runs one map entry for a window message, with the current message in c.
bool RunEntry(CWnd* wnd, const AFX_MSGMAP_ENTRY* e, AfxMessageCall& c, LRESULT* result) {
  if (e == nullptr) return false;
  // A handler may decline by returning false; the result is then left untouched and the search for
  // a taker goes on.
  if (!e->handler(wnd, c)) return false;
  if (result != nullptr) *result = c.result;
  return true;
}

}  // namespace

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd() {
  // The test keeps temporary wrappers, and the CWnd(c) objects of the tree walks, from destroying
  // windows they do not own.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    // The object goes first: the window is destroyed without it.
    HWND hwnd = m_hWnd;
    // Taken off first, so that WM_DESTROY and WM_NCDESTROY go to the former procedure and not to
    // an object half destroyed.
    UnsubclassWindow();
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  return static_cast<CWnd*>(::GetPropW(hwnd, kObjectProperty));
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr || !::IsWindow(hwnd)) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hwnd)) return permanent;
  auto& temps = State().tempWindows;
  // The same handle gives the same wrapper until the map is cleared. Callers must not delete it or
  // keep it past that point.
  auto& slot = temps[hwnd];
  if (slot == nullptr) slot = std::make_unique<CWnd>();
  slot->m_hWnd = hwnd;
  return slot.get();
}

void AfxDeleteTempMap() {
  State().tempWindows.clear();
  State().tempDCs.clear();
  AfxDeleteTempMenus();
}

BOOL CWnd::Attach(HWND hwnd) {
  // A window has at most one permanent object; a second Attach fails and leaves the first in
  // place.
  if (hwnd == nullptr || !::IsWindow(hwnd) || FromHandlePermanent(hwnd) != nullptr) return FALSE;
  // Set before m_hWnd, so a failure leaves the object as it was.
  if (!::SetPropW(hwnd, kObjectProperty, this)) return FALSE;
  m_hWnd = hwnd;
  // Earlier temporary pointers for this window become invalid here; FromHandle finds the permanent
  // object from now on.
  State().tempWindows.erase(hwnd);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  // The property is removed only if it names this object, so detaching a temporary wrapper does
  // not cut off the permanent one.
  if (hwnd != nullptr && FromHandlePermanent(hwnd) == this) ::RemovePropW(hwnd, kObjectProperty);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Runs with m_hWnd already set but before the window procedure is replaced.
  PreSubclassWindow();
  const auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, LONG_PTR(&AfxWndProc)));
  // If the window already used AfxWndProc, storing it as the former procedure would make
  // DefWindowProc call back into the framework without end.
  if (old != &AfxWndProc) m_pfnSuper = old;
  if (m_pfnSuper == nullptr) m_pfnSuper = &::DefWindowProcW;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, int(id));
  return control != nullptr && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (m_pfnSuper != nullptr && ::IsWindow(m_hWnd))
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, LONG_PTR(m_pfnSuper));
  // Cleared so that a later SubclassWindow records the former procedure of its new window.
  m_pfnSuper = nullptr;
  return Detach();
}

void CWnd::HookWindowCreate(CWnd* wnd) {
  ThreadState& state = State();
  // Creations nest, for instance when a WM_CREATE handler makes child windows. They share one
  // hook: the first user installs it and the last removes it.
  if (state.hookUsers++ == 0)
    state.hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
  state.creating = wnd;
}

BOOL CWnd::UnhookWindowCreate() {
  ThreadState& state = State();
  if (--state.hookUsers == 0 && state.hook != nullptr) {
    UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
  }
  // Still set means that no window creation reached the hook, so nothing was attached.
  if (state.creating != nullptr) {
    state.creating = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  return TRUE;
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context) {
  // The rectangle becomes a position and a size, and the id travels in the menu argument, where
  // Windows expects it for child windows.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(UINT_PTR(id)), context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param) {
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(UINT_PTR(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, void* param) {
  if (m_hWnd != nullptr) return FALSE;  // one window per object
  CREATESTRUCTW cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = LONG(style);
  cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    // A refusal also gives the object its last call. It may delete itself there, so no member is
    // touched afterwards, and callers of such classes must not use the object after FALSE.
    PostNcDestroy();
    return FALSE;
  }
  HookWindowCreate(this);
  // Saved because this creation may run inside another one, whose own answer must survive.
  const CWnd* outer = g_finishedDuringCreate;
  g_finishedDuringCreate = nullptr;
  HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  UnhookWindowCreate();
  // Only the pointer values are compared, since the object may already be deleted.
  const bool finished = g_finishedDuringCreate == this;
  g_finishedDuringCreate = outer;
  if (hwnd == nullptr) {
    // A window that failed after it was attached has been through
    // WM_NCDESTROY already, and may have deleted itself there; one that
    // never was gets its last call here.
    if (finished) return FALSE;
    if (m_hWnd == nullptr) PostNcDestroy();
    m_hWnd = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  // WM_NCDESTROY arrives within this call: m_hWnd is cleared then, and the object may have deleted
  // itself by the time the call returns.
  return ::DestroyWindow(m_hWnd);
}

// The slot is reused for nested messages and restored after them, so a caller that needs the
// message for longer should copy it.
const MSG* CWnd::GetCurrentMessage() { return &State().current; }

// Repeats the recorded message with its original parameters; values a handler changed in its own
// arguments do not reach the default procedure.
LRESULT CWnd::Default() {
  const MSG& m = State().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT dummy = 0;
  if (result == nullptr) result = &dummy;
  // Commands and notifications skip the lookup by message below: OnCommand and OnNotify route them
  // by control id and code.
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) return FALSE;
    *result = 0;
    return OnNotify(wParam, lParam, result);
  }
  AfxMessageCall c;
  c.message = message, c.wParam = wParam, c.lParam = lParam;
  const AFX_MSGMAP* map = GetMessageMap();
  if (IsCtlColor(message)) {
    // The colour messages are consecutive, so the difference is the CTLCOLOR_ type:
    // WM_CTLCOLORSTATIC gives 6, which is CTLCOLOR_STATIC. All of them share one WM_CTLCOLOR map
    // entry.
    c.id = message - WM_CTLCOLORMSGBOX;
    if (RunEntry(this, AfxFindMessageEntry(map, WM_CTLCOLOR, 0, 0), c, result)) return TRUE;
    // No handler: the control may colour itself.
    HBRUSH brush = OnCtlColor(CDC::FromHandle(HDC(wParam)), FromHandle(HWND(lParam)), c.id);
    *result = LRESULT(brush);
    return TRUE;
  }
  if (RunEntry(this, AfxFindMessageEntry(map, message, 0, 0), c, result)) return TRUE;
  // Messages that belong to a child are offered to it when nothing here took them.
  switch (message) {
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // For a menu item hwndItem is a menu handle and not a window, so there is no child to ask.
      if (d != nullptr && d->CtlType != ODT_MENU && ReflectLastMsg(d->hwndItem, result)) return TRUE;
      return FALSE;
    }
    case WM_MEASUREITEM: {
      const auto* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      if (m != nullptr && m->CtlType != ODT_MENU) {
        // This message names the control only by id, so the child has to be searched for.
        CWnd* child = GetDescendantWindow(int(m->CtlID), TRUE);
        if (child != nullptr && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
      }
      return FALSE;
    }
    case WM_COMPAREITEM:
    case WM_DELETEITEM: {
      // Here wParam is the control's id, which GetDlgItem turns into its window.
      HWND child = ::GetDlgItem(m_hWnd, int(wParam));
      return child != nullptr && ReflectLastMsg(child, result);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // lParam is zero for the window's own scroll bars; only a scroll bar control has a window to
      // ask.
      return lParam != 0 && ReflectLastMsg(HWND(lParam), result);
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return ReflectLastMsg(HWND(lParam), result);
    default: return FALSE;
  }
}

void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* d) {
  // The arguments only help to find the child; what it receives is the message recorded by
  // AfxWndProc.
  if (d != nullptr && d->CtlType != ODT_MENU && ReflectLastMsg(d->hwndItem)) return;
  Default();
}

void CWnd::OnMeasureItem(int, MEASUREITEMSTRUCT* m) {
  if (m != nullptr && m->CtlType != ODT_MENU) {
    CWnd* child = GetDescendantWindow(int(m->CtlID), TRUE);
    const MSG& cur = State().current;
    LRESULT r = 0;
    if (child != nullptr && child->OnChildNotify(cur.message, cur.wParam, cur.lParam, &r)) return;
  }
  Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
  LRESULT r = 0;
  // The control's object chooses the brush first; without an answer from it the default procedure
  // supplies one.
  if (wnd != nullptr && ReflectLastMsg(wnd->m_hWnd, &r)) return HBRUSH(r);
  return HBRUSH(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
  if (bar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(bar)->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
  if (bar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(bar)->m_hWnd)) return;
  Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  HWND control = HWND(lParam);
  int code = HIWORD(wParam);
  if (control == nullptr) {
    if (id == 0) return FALSE;
    // Replaces the high word, which is 0 for a menu and 1 for an accelerator, so both reach the
    // same handler.
    code = CN_COMMAND;  // a menu item or an accelerator
  } else {
    // Asked before the id test, so a control with id 0 can still handle its own notification.
    if (ReflectLastMsg(control)) return TRUE;
    if (id == 0) return FALSE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND control = header->hwndFrom;
  if (control != nullptr && ReflectLastMsg(control, result)) return TRUE;
  const UINT id = UINT(header->idFrom);
  AFX_NOTIFY notify{result, header};
  // The low word holds the code and the high word WM_NOTIFY, which keeps these apart from
  // WM_COMMAND codes: NM_CLICK, -2, becomes 0xFFFE under 0x004E.
  return OnCmdMsg(id, int(MAKELONG(WORD(header->code), WORD(WM_NOTIFY))), &notify, nullptr);
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result) {
  // Only a permanent object can have handlers of its own; for other windows FALSE leaves the
  // message to the parent.
  CWnd* wnd = FromHandlePermanent(child);
  if (wnd == nullptr) return FALSE;
  const MSG& m = State().current;
  LRESULT dummy = 0;
  return wnd->OnChildNotify(m.message, m.wParam, m.lParam, result != nullptr ? result : &dummy);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      // Id 0 stands for the control itself, and the offset WM_REFLECT_BASE keeps its own entries
      // apart from those for the commands of its children.
      return OnCmdMsg(0, int(MAKELONG(WORD(code), WORD(WM_REFLECT_BASE + WM_COMMAND))), nullptr, nullptr);
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      AFX_NOTIFY notify{result, header};
      return OnCmdMsg(0, int(MAKELONG(WORD(header->code), WORD(WM_REFLECT_BASE + WM_NOTIFY))), &notify, nullptr);
    }
    default: break;
  }
  AfxMessageCall c;
  c.message = WM_REFLECT_BASE + message, c.wParam = wParam, c.lParam = lParam;
  UINT lookup = c.message;
  if (IsCtlColor(message)) {
    c.id = message - WM_CTLCOLORMSGBOX;
    // The lookup uses the shared colour entry, while c.message keeps the exact message.
    lookup = WM_REFLECT_BASE + WM_CTLCOLOR;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), lookup, 0, 0);
  return RunEntry(this, e, c, result) ? TRUE : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND top, MSG* msg) {
  // Goes from the target window up through its parents, so the innermost object gets the first
  // chance to take the message.
  for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
    CWnd* wnd = FromHandlePermanent(hwnd);
    if (wnd != nullptr && wnd->PreTranslateMessage(msg)) return TRUE;
    // Tested after the call, so top itself is still asked.
    if (hwnd == top) break;
    // GetParent gives the owner for a popup, so without this stop a dialog's messages would be
    // offered to the window behind it.
    if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  // The flag lets only the first call wake the loop. The empty message makes a waiting GetMessageW
  // return, so that the loop sees the cleared flag.
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
  }
}

namespace {

// Whether a message ends the idle time: not a repaint, nor the pointer
// reported again where it was.
bool EndsIdle(const MSG& msg, POINT& lastPointer) {
  // Idle updates may cause repaints; if those ended the idle time, updating and painting could
  // feed each other without end.
  if (msg.message == WM_PAINT) return false;
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    const POINT now = msg.pt;
    // Of two reports at (10, 10) the first ends the idle time and the second does not.
    if (now.x == lastPointer.x && now.y == lastPointer.y) return false;
    lastPointer = now;
  }
  return true;
}

}  // namespace

int CWnd::RunModalLoop(DWORD flags) {
  m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
  // Kept apart because m_hWnd becomes null when the window is destroyed, while the checks below
  // still need the handle.
  const HWND hwnd = m_hWnd;
  // Each time the queue runs dry the window is told (WM_KICKIDLE, the idle
  // count in lParam) until it answers 0: frames bring their bars up to
  // date then.
  bool idle = (flags & MLF_NOKICKIDLE) == 0;
  LONG idleCount = 0;
  POINT lastPointer{-1, -1};
  while (ContinueModal()) {
    MSG msg;
    while (idle && ::IsWindow(hwnd) && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (::SendMessageW(hwnd, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++) == 0) idle = false;
    }
    // The idle handler may have ended the loop or destroyed the window, and waiting for another
    // message would then hang.
    if (!ContinueModal() || !::IsWindow(hwnd)) break;
    // WM_QUIT is meant for the outer loop as well, so it is posted again before this one leaves.
    if (!::GetMessageW(&msg, nullptr, 0, 0)) {
      ::PostQuitMessage(int(msg.wParam));
      break;
    }
    // The window objects come first, then the dialog keys such as Tab and Enter, and only what is
    // left is dispatched.
    if (!WalkPreTranslateTree(hwnd, &msg)) {
      if (!::IsDialogMessageW(hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
    if (!::IsWindow(hwnd)) break;
    if ((flags & MLF_NOKICKIDLE) == 0 && EndsIdle(msg, lastPointer)) {
      idle = true;
      idleCount = 0;
    }
  }
  m_nFlags &= ~WF_MODALLOOP;
  return m_nModalResult;
}

void CWnd::CalcWindowRect(RECT* clientRect, UINT) {
  ::AdjustWindowRectEx(clientRect, GetStyle(), FALSE, GetExStyle());
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep,
                                    BOOL permanentOnly) const {
  // The children are listed before anything is sent, since a handler may destroy or reorder them;
  // each handle is then checked again.
  std::vector<HWND> children;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  for (HWND c : children) {
    if (!::IsWindow(c)) continue;
    if (!permanentOnly) {
      ::SendMessageW(c, message, wParam, lParam);
    } else if (CWnd* w = FromHandlePermanent(c)) {
      w->SendMessage(message, wParam, lParam);
    }
    // The descent also passes through windows without an object, as objects may sit deeper. The
    // short-lived CWnd does not own the window, so its end leaves the window alone.
    if (deep && ::IsWindow(c)) CWnd(c).SendMessageToDescendants(message, wParam, lParam, deep, permanentOnly);
  }
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  CCmdUI state;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    state.m_pOther = FromHandle(c);
    state.m_nID = UINT(::GetDlgCtrlID(c));
    // Labels commonly share the id -1, seen here in full or as 0xFFFF, so no command can be tied
    // to it.
    if (state.m_nID == 0 || state.m_nID == UINT(IDC_STATIC) || state.m_nID == 0xFFFF) continue;
    // A button without a handler keeps its state unless asked otherwise.
    const bool button = (::SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
    state.DoUpdate(target, disableIfNoHandler && button);
  }
}

CWnd* CWnd::GetOwner() const {
  if (m_hWndOwner != nullptr) return FromHandle(m_hWndOwner);
  return GetParent();
}

CWnd* CWnd::GetTopLevelParent() const {
  if (m_hWnd == nullptr) return nullptr;
  // GA_ROOT follows parents and not owners, so a popup counts as its own top level.
  return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}

CFrameWnd* CWnd::GetParentFrame() const {
  if (m_hWnd == nullptr) return nullptr;
  // Starts at the parent, so a frame does not find itself; GetTopLevelFrame relies on this to
  // climb.
  for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
    CWnd* w = FromHandlePermanent(h);
    if (w != nullptr && w->IsFrameWnd()) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  CFrameWnd* frame = IsFrameWnd() ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : GetParentFrame();
  while (frame != nullptr) {
    CFrameWnd* up = frame->GetParentFrame();
    if (up == nullptr) break;
    frame = up;
  }
  return frame;
}

CWnd* CWnd::GetDescendantWindow(int id, BOOL permanentOnly) const {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == id) {
      // With permanentOnly a matching window without an object is passed over, and the search goes
      // on below it and among its siblings.
      CWnd* w = permanentOnly ? FromHandlePermanent(c) : FromHandle(c);
      if (w != nullptr) return w;
    }
    CWnd* deeper = CWnd(c).GetDescendantWindow(id, permanentOnly);
    if (deeper != nullptr) return deeper;
  }
  return nullptr;
}

void CWnd::GetWindowText(std::wstring& text) const { text = GetWindowText(); }

std::wstring CWnd::GetWindowText() const {
  // One more than the length makes room for the terminating null, which the resize to the copied
  // count removes again.
  std::wstring text(size_t(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(m_hWnd, text.data(), int(text.size()))));
  return text;
}

int CWnd::GetDlgItemText(int id, std::wstring& text) const {
  HWND control = ::GetDlgItem(m_hWnd, id);
  text.clear();
  // A result of 0 means either no such control or an empty text.
  if (control == nullptr) return 0;
  text = CWnd::FromHandle(control)->GetWindowText();
  return int(text.size());
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  // Removal comes first, so a bit named in both ends up set: style 2, remove 3, add 1 gives 1.
  const DWORD style = GetStyle(), changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(changed));
  // Windows keeps frame data cached, so a changed border shows only with SWP_FRAMECHANGED in
  // flags; size, place and order stay as they are.
  if (flags != 0) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  const DWORD style = GetExStyle(), changed = (style & ~remove) | add;
  if (changed == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, LONG_PTR(changed));
  if (flags != 0) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

CFont* CWnd::GetFont() const {
  HFONT font = HFONT(SendMessage(WM_GETFONT, 0, 0));
  if (font == nullptr) return nullptr;
  // A wrapper that never deletes the window's font.
  thread_local std::unordered_map<HFONT, std::unique_ptr<CFont>> wrappers;
  // Not part of the temporary maps, so the pointer outlives idle time and stays the same for the
  // same font on this thread.
  auto& slot = wrappers[font];
  if (slot == nullptr) {
    slot = std::make_unique<CFont>();
    slot->m_hObject = font;
  }
  return slot.get();
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  // The window uses the font without owning it, so the CFont must live as long as the window shows
  // it. Null selects the system font.
  SendMessage(WM_SETFONT, WPARAM(font != nullptr ? font->m_hObject : nullptr), redraw);
}

// left and top, like right and bottom, lie side by side in a RECT, so each pair can be converted
// as a POINT.
void CWnd::ScreenToClient(RECT* r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}

void CWnd::ClientToScreen(RECT* r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r->right));
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT me;
  ::GetWindowRect(m_hWnd, &me);
  const SIZE size{me.right - me.left, me.bottom - me.top};
  POINT at{};
  if (GetStyle() & WS_CHILD) {
    RECT area;
    ::GetClientRect(::GetParent(m_hWnd), &area);
    // A child is placed in its parent's client coordinates: a width of 100 in an area of 400
    // starts at 150. Other windows use screen coordinates.
    at = POINT{area.left + (area.right - area.left - size.cx) / 2, area.top + (area.bottom - area.top - size.cy) / 2};
  } else {
    at = CentredOnOwner(alternateOwner != nullptr ? alternateOwner->m_hWnd : ::GetParent(m_hWnd), size);
  }
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::GetCheckedRadioButton(int first, int last) const {
  // Both ends are included and the ids must be consecutive; 0 means that none is checked.
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}

CDC* CWnd::GetDC() {
  // Each successful call needs a ReleaseDC. The wrapper is temporary, but clearing the map is not
  // what releases the handle in Windows.
  HDC dc = ::GetDC(m_hWnd);
  return dc != nullptr ? CDC::FromHandle(dc) : nullptr;
}

int CWnd::ReleaseDC(CDC* dc) {
  if (dc == nullptr) return 0;
  // Copied first, because the erase may free the very wrapper dc points to; the caller's pointer
  // is invalid afterwards.
  HDC h = dc->m_hDC;
  State().tempDCs.erase(h);
  return ::ReleaseDC(m_hWnd, h);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  if (m_hWnd == nullptr) return FALSE;
  CDataExchange dx(this, saveAndValidate);
  try {
    // A failed check leaves the exchange by throwing CUserException, so fields handled before it
    // may already have been transferred. Other exceptions pass through.
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (wnd == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  ThreadState& state = State();
  // The message being handled, put back however the handler ends.
  struct CurrentMessage {
    ThreadState& state;
    MSG saved;
    // A handler may send messages that come back into this function; restoring here lets Default
    // in the outer handler see its own message again, after an exception as well.
    ~CurrentMessage() { state.current = saved; }
  } current{state, state.current};
  state.current = MSG{hwnd, message, wParam, lParam, 0, POINT{}};
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (const CUserException&) {
    // The user has been told already; the message counts as handled.
    if (message == WM_CREATE) result = -1;
  }
  // The property is read again because a handler may have detached or deleted the object; the
  // comparison does not touch wnd.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
    // The window is gone: the object lets go of it and has its last say
    // (a frame deletes itself there).
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    // Noted before PostNcDestroy, after which wnd may no longer exist; CreateEx compares it to
    // learn whether its object is gone.
    g_finishedDuringCreate = wnd;
    wnd->PostNcDestroy();
  }
  return result;
}

HINSTANCE AfxGetResourceHandle() { return gResourceHandle; }
// The same handle also answers AfxGetInstanceHandle, so a change here reaches the windows CreateEx
// makes afterwards.
void AfxSetResourceHandle(HINSTANCE module) { gResourceHandle = module; }
HINSTANCE AfxGetInstanceHandle() { return gResourceHandle; }

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  // One class per set of traits, named after them.
  thread_local std::wstring name;
  wchar_t buffer[96];
  swprintf(buffer, 96, L"Afx:%x:%lx:%lx:%lx", classStyle, (unsigned long)(uintptr_t)cursor,
           (unsigned long)(uintptr_t)background, (unsigned long)(uintptr_t)icon);
  // CS_DBLCLKS alone gives Afx:8:0:0:0. The returned pointer refers to this one string per thread,
  // so the next call may change it; use it at once or copy it.
  name = buffer;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(nullptr, name.c_str(), &wc)) return name.c_str();
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof(wc);
  wc.style = classStyle;
  // The class itself has no framework procedure; SubclassWindow puts AfxWndProc in place for each
  // window during its creation.
  wc.lpfnWndProc = &::DefWindowProcW;
  wc.hCursor = cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name.c_str();
  RegisterClassExW(&wc);
  return name.c_str();
}

CWnd* CWnd::GetSafeOwner(CWnd* parent) {
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  if (owner == nullptr) {
    CWnd* main = AfxGetMainWnd();
    // A dialog already open over the main window is preferred, so that a new one appears above it.
    if (main != nullptr && ::IsWindow(main->m_hWnd)) owner = ::GetLastActivePopup(main->m_hWnd);
  }
  // A disabled or hidden window is no use as owner, so the active window takes its place; if there
  // is none, the result is null.
  if (owner == nullptr || !::IsWindowEnabled(owner) || !::IsWindowVisible(owner)) owner = ::GetActiveWindow();
  if (owner != nullptr) owner = ::GetAncestor(owner, GA_ROOT);
  return FromHandle(owner);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWinApp* app = AfxGetApp();
  CWnd* safeOwner = CWnd::GetSafeOwner(nullptr);
  HWND owner = safeOwner != nullptr ? safeOwner->m_hWnd : nullptr;
  LPCWSTR caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"";
  return ::MessageBoxW(owner, text, caption, type);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW stores a pointer to the resource text itself. That text
  // need not end in a null, so the copy goes by the returned length.
  const int length = LoadStringW(AfxGetResourceHandle(), stringId, reinterpret_cast<LPWSTR>(&text), 0);
  const std::wstring message = length > 0 ? std::wstring(text, size_t(length)) : std::wstring();
  return AfxMessageBox(message.c_str(), type, helpId);
}

// Drawing wrappers.
CDC* CDC::FromHandle(HDC dc) {
  if (dc == nullptr) return nullptr;
  // Shares the lifetime of the temporary windows: one wrapper for each handle until ReleaseDC or
  // AfxDeleteTempMap.
  auto& slot = State().tempDCs[dc];
  if (slot == nullptr) slot = std::make_unique<CDC>();
  slot->m_hDC = dc;
  return slot.get();
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (object == nullptr) return nullptr;
  HGDIOBJ old = ::SelectObject(m_hDC, object->m_hObject);
  (void)old;
  return nullptr;  // the previous object has no framework wrapper here
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  const COLORREF old = ::SetBkColor(m_hDC, color);
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, r, brush);
  ::DeleteObject(brush);
  ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
  const int w = r->right - r->left, h = r->bottom - r->top;
  FillSolidRect(r->left, r->top, w - 1, 1, topLeft);
  FillSolidRect(r->left, r->top, 1, h - 1, topLeft);
  FillSolidRect(r->right - 1, r->top, 1, h, bottomRight);
  FillSolidRect(r->left, r->bottom - 1, w, 1, bottomRight);
}

BOOL CBitmap::LoadBitmap(UINT id) {
  return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(WORD(id))));
}

// Belongs in a WM_PAINT handler, since BeginPaint also marks the area as painted; the destructor
// makes the matching EndPaint.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  m_hDC = nullptr;
}

// A null window gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd != nullptr ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() {
  ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

// The base constructor has taken a screen DC, which is given back before the window's DC, borders
// included, replaces it. The base destructor then releases that one with the m_hWnd set here.
CWindowDC::CWindowDC(CWnd* wnd) : CClientDC(nullptr) {
  m_hWnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
  ::ReleaseDC(nullptr, m_hDC);
  m_hDC = ::GetWindowDC(m_hWnd);
}
