/*
 * Implements the frame window, its document and the views, plus a scrolling view. Creation passes
 * a context down as the create parameter: the frame builds the view from it, and the view attaches
 * itself to the context's document. Commands go to the active view, then its document, the frame
 * and the application. The frame lays out its child bars and gives the room left to the pane, and
 * the view draws with the origin shifted by its scroll position. Lifetime is tied to windows: a
 * frame deletes itself after its window is gone, and an auto-deleting document goes with its last
 * view.
 */
#include "platform/mfc/frame_wnd.h"

#include <algorithm>

#include "platform/mfc/win_app.h"
#include "platform/win32/menus.h"

// The DYNCREATE classes can be made from their runtime class, which is how CreateView makes a
// view. CView and CScrollView carry only type information, so the class named in a context has to
// be a derived one that can be created.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_INITMENUPOPUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
  // Only the accelerator table is released here; the menu attached to the window is destroyed by
  // the system together with the window.
  if (m_hAccelTable != nullptr) DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // LoadFrame passes no class name, so its windows get this class; a name supplied by the caller
  // is kept.
  if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr,
                                                                   GetSysColorBrush(COLOR_3DFACE));
  return TRUE;
}

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, LPCWSTR menuName,
                       DWORD exStyle, CCreateContext* context) {
  HMENU menu = nullptr;
  if (menuName != nullptr) {
    menu = LoadMenuW(AfxGetResourceHandle(), menuName);
    if (menu == nullptr) return FALSE;
  }
  m_strTitle = title != nullptr ? title : L"";
  // With CW_USEDEFAULT as the left edge the size must be defaulted too: rectDefault has right 0,
  // and 0 minus CW_USEDEFAULT does not fit in an int.
  const bool useDefault = rect.left == CW_USEDEFAULT;
  if (!CreateEx(exStyle, className, title, style, rect.left, rect.top, useDefault ? CW_USEDEFAULT : rect.right - rect.left,
                useDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr, menu,
                context)) {
    // The menu belongs to the window only once creation succeeds, so on failure it is still the
    // caller's to destroy.
    if (menu != nullptr) DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

// One resource id names the title string, the menu and the accelerator table, and is kept as the
// help id. Only a failed window creation makes this return FALSE: a missing string gives an empty
// title, and a missing menu or table leaves its handle null.
BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDHelp = idResource;
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself. That text
  // need not end in a NUL, so the returned length must bound the copy.
  const int length = LoadStringW(AfxGetResourceHandle(), idResource, reinterpret_cast<LPWSTR>(&text), 0);
  std::wstring title = length > 0 ? std::wstring(text, size_t(length)) : std::wstring();
  // A document string keeps the frame title before its first '\n'.
  title = title.substr(0, title.find(L'\n'));
  const LPCWSTR name = MAKEINTRESOURCEW(WORD(idResource));
  HMENU menu = LoadMenuW(AfxGetResourceHandle(), name);
  // Set before the window exists, because handlers that run inside CreateEx may already read the
  // title.
  m_strTitle = title;
  // FWS_ADDTOTITLE is a class-library flag and not a window style, so it is taken out before the
  // system sees the style.
  if (!CreateEx(0, nullptr, title.c_str(), style & ~FWS_ADDTOTITLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                CW_USEDEFAULT, parent != nullptr ? parent->m_hWnd : nullptr, menu, context)) {
    if (menu != nullptr) DestroyMenu(menu);
    return FALSE;
  }
  m_hMenuDefault = menu;
  m_hAccelTable = LoadAcceleratorsW(AfxGetResourceHandle(), name);
  return TRUE;
}

int CFrameWnd::OnCreate(CREATESTRUCTW* cs) {
  // Returning -1 from WM_CREATE makes window creation fail, so a client that cannot be built also
  // makes Create or LoadFrame return FALSE.
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (!OnCreateClient(cs, context)) return -1;
  // CreateView makes the view with an empty rectangle; this layout gives it its first real size.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCTW*, CCreateContext* context) {
  if (context != nullptr && context->m_pNewViewClass != nullptr) {
    if (CreateView(context) == nullptr) return FALSE;
  }
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
  if (context == nullptr || context->m_pNewViewClass == nullptr) return nullptr;
  CObject* object = context->m_pNewViewClass->CreateObject();
  // The cast is allowed only after IsKindOf proves the object is a window. Anything else is
  // deleted below, where deleting null does nothing.
  CWnd* view = object != nullptr && object->IsKindOf(RUNTIME_CLASS(CWnd)) ? static_cast<CWnd*>(object) : nullptr;
  if (view == nullptr) {
    delete object;
    return nullptr;
  }
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, id, context)) {
    // A view that failed before its window existed is still ours to delete.
    if (view->m_hWnd == nullptr && !view->IsKindOf(RUNTIME_CLASS(CView))) delete view;
    return nullptr;
  }
  return view;
}

// Shares out the client area in two steps. Each visible child with an id from first to last is
// sent WM_SIZEPARENT with the same layout record, so a bar can cut its strip from rect before the
// next one sees it. The leftOver child then fills what remains.
void CFrameWnd::RepositionBars(UINT first, UINT last, UINT leftOver, RECT* clientRect) {
  static UINT passes = 0;
  AFX_SIZEPARENTPARAMS layout{};
  // The counter is shared by all frames and grows with each call, so a bar can tell a new layout
  // pass from the one before.
  layout.pass = ++passes;
  if (clientRect != nullptr) layout.rect = *clientRect; else ::GetClientRect(m_hWnd, &layout.rect);
  layout.bStretch = TRUE;
  HWND leftOverWindow = nullptr;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const UINT id = UINT(::GetDlgCtrlID(c));
    // The pane is only remembered here, wherever it stands in the Z order: placing it before the
    // last bar has answered would give it room that a later bar still takes.
    if (id == leftOver) leftOverWindow = c;
    else if (id >= first && id <= last && ::IsWindowVisible(c)) ::SendMessageW(c, WM_SIZEPARENT, 0, LPARAM(&layout));
  }
  if (leftOverWindow != nullptr) {
    // Bars may take more than there is. With left 120 and right 100 the width becomes 0 instead of
    // -20.
    const RECT& r = layout.rect;
    ::SetWindowPos(leftOverWindow, nullptr, r.left, r.top, std::max(0, int(r.right - r.left)),
                   std::max(0, int(r.bottom - r.top)), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CFrameWnd::RecalcLayout(BOOL) {
  // Moving children can lead back here through their size messages; the flag turns such a nested
  // call into a no-op.
  if (m_bInRecalcLayout || m_hWnd == nullptr) return;
  m_bInRecalcLayout = TRUE;
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnSize(UINT type, int, int) {
  Default();
  // A minimized frame has no useful client area, so the children keep their places until it is
  // restored.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* old) {
  // The frame hands the keyboard focus on to its active view, so returning to the window puts the
  // user back in the view. IsWindow guards against a view whose window is already gone.
  if (m_pViewActive != nullptr && ::IsWindow(m_pViewActive->m_hWnd)) m_pViewActive->SetFocus();
  else CWnd::OnSetFocus(old);
}

void CFrameWnd::ActivateFrame(int cmdShow) {
  // -1 means the caller has no preference: an iconic frame is restored, any other is shown as it
  // is.
  if (cmdShow == -1) cmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
  ShowWindow(cmdShow);
  if (IsWindowVisible()) BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL makeVisible) {
  CView* view = m_pViewActive;
  if (view == nullptr) {
    CWnd* pane = GetDescendantWindow(int(AFX_IDW_PANE_FIRST), TRUE);
    // Chosen without notification, since the views have not had their initial update yet.
    if (pane != nullptr && pane->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(pane), FALSE);
  }
  // The views get WM_INITIALUPDATE before the frame is titled and shown, so their first visible
  // painting comes after OnInitialUpdate.
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  OnUpdateFrameTitle(TRUE);
  if (makeVisible) ActivateFrame();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (view == old) return;
  // While the old view is told it is being left, the frame has no active view, so commands and
  // focus are not sent to a view that is on its way out. The new view is in place before its own
  // call, because that call may set the focus.
  m_pViewActive = nullptr;
  if (notify && old != nullptr) old->OnActivateView(FALSE, view, old);
  m_pViewActive = view;
  if (notify && view != nullptr) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
  return m_pViewActive != nullptr ? m_pViewActive->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The active view (and through it its document), the frame, the application.
  if (m_pViewActive != nullptr && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A command from a menu or an accelerator whose element is disabled is
  // dropped, as the user could not have chosen it.
  if (lParam == 0 && LOWORD(wParam) != 0 && m_bAutoMenuEnable) {
    // The probe goes through the same update handlers as a menu item but records only whether one
    // disabled the command. It starts enabled, so a command that nobody disables passes on.
    // Commands with a non-zero lParam come from controls and skip this test.
    struct Probe : CCmdUI {
      BOOL enabled = TRUE;
      void Enable(BOOL on) override { enabled = on, m_bEnableChanged = TRUE; }
      void SetCheck(int) override {}
      void SetText(LPCWSTR) override {}
    } probe;
    probe.m_nID = LOWORD(wParam);
    probe.DoUpdate(this, TRUE);
    if (!probe.enabled) return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CFrameWnd::OnInitMenuPopup(HMENU menu, UINT, BOOL sysMenu) {
  if (sysMenu || menu == nullptr) return;
  CCmdUI state;
  state.m_pMenu = CMenu::FromHandle(menu);
  const int count = GetMenuItemCount(menu);
  state.m_nIndexMax = UINT(std::max(0, count));
  // The one state object is reused for the whole menu, so the handlers see the index, the id and
  // the count of the item in hand.
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = GetMenuItemID(menu, int(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    if (state.m_nID == UINT(-1)) {
      // A sub-menu: its first item's command stands for it.
      HMENU sub = GetSubMenu(menu, int(state.m_nIndex));
      if (sub == nullptr) continue;
      state.m_nID = GetMenuItemID(sub, 0);
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
      state.m_pSubMenu = CMenu::FromHandle(sub);
      state.DoUpdate(this, FALSE);
      state.m_pSubMenu = nullptr;
      continue;
    }
    // Automatic disabling is limited to ids below 0xF000, the range where system commands begin.
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    // An update may have changed the item count (the recent-file list).
    const int now = GetMenuItemCount(menu);
    if (now >= 0 && UINT(now) != state.m_nIndexMax) {
      // Moves the index along with the items so that new ones are not updated again. At index 4 of
      // 10, growth to 13 gives index 7 of 13, and the loop goes on at 8. Shrinking works too, as
      // the unsigned sum wraps: 4 + (8 - 10) is 2.
      state.m_nIndex += UINT(now) - state.m_nIndexMax;
      state.m_nIndexMax = UINT(now);
    }
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  if (!::IsWindowVisible(m_hWnd)) return 0;
  // A title the frame's owner set itself stays.
  if (m_bIdleTitle) {
    // The flag is cleared first, so one request leads to one title update, at the first idle pass
    // with the frame visible.
    m_bIdleTitle = FALSE;
    OnUpdateFrameTitle(TRUE);
  }
  return 0;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  if (!addToTitle || m_strTitle.empty()) return;
  CDocument* doc = GetActiveDocument();
  std::wstring title = m_strTitle;
  // A document titled "Report" in a frame titled "Editor" gives "Report - Editor"; an untitled
  // document leaves just "Editor".
  if (doc != nullptr && !doc->GetTitle().empty()) title = doc->GetTitle() + L" - " + m_strTitle;
  // Compared first, so an unchanged title causes no needless repaint of the caption.
  if (GetWindowText() != title) SetWindowText(title);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  std::wstring text;
  // Text in lParam wins over a string id in wParam. When both are zero, or the id has no string,
  // the text stays empty and the bar is cleared.
  if (lParam != 0) {
    text = reinterpret_cast<LPCWSTR>(lParam);
  } else if (wParam != 0) {
    GetMessageString(UINT(wParam), text);
  }
  HWND bar = ::GetDlgItem(m_hWnd, int(AFX_IDW_STATUS_BAR));
  if (bar != nullptr) ::SetWindowTextW(bar, text.c_str());
  return 0;
}

bool CFrameWnd::GetMessageString(UINT id, std::wstring& text) const {
  text.clear();
  const wchar_t* s = nullptr;
  const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&s), 0);
  if (length <= 0) return false;
  text.assign(s, size_t(length));
  text = text.substr(0, text.find(L'\n'));  // the prompt, without the tip
  return true;
}

void CFrameWnd::SetMessageText(LPCWSTR text) { SendMessage(WM_SETMESSAGESTRING, 0, LPARAM(text)); }
void CFrameWnd::SetMessageText(UINT id) { SendMessage(WM_SETMESSAGESTRING, id, 0); }

// Returning TRUE means the message is used up and must not be dispatched. In help mode, Escape and
// a left click are taken; other messages go on to the accelerators as usual.
BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (m_bHelpMode) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      ExitHelpMode();
      return TRUE;
    }
    if (msg->message == WM_LBUTTONDOWN) {
      // The window clicked is asked for its help.
      POINT p{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
      ::ClientToScreen(msg->hwnd, &p);
      HWND target = ::WindowFromPoint(p);
      // The mode ends before any help is requested, so the next click is an ordinary one whatever
      // the handlers below do.
      ExitHelpMode();
      if (target == nullptr) return TRUE;
      const DWORD context = HelpContextAt(target, p);
      if (context >= HID_BASE_COMMAND && context < HID_BASE_COMMAND + 0x10000) {
        // A command's help: the frame knows the command behind its id.
        if (::SendMessageW(m_hWnd, WM_COMMANDHELP, 0, LPARAM(context - HID_BASE_COMMAND)) != 0) return TRUE;
      }
      // Also reached by a command's context that the frame did not answer with a non-zero result;
      // it is then looked up as a plain help context.
      if (context != 0) {
        if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(context, HELP_CONTEXT);
        return TRUE;
      }
      // No window up to the frame gave a context, so the clicked window itself gets WM_HELP, with
      // the point in screen coordinates.
      HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, ::GetDlgCtrlID(target), target, 0, p};
      ::SendMessageW(target, WM_HELP, 0, LPARAM(&info));
      return TRUE;
    }
  }
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable != nullptr &&
      TranslateAcceleratorW(m_hWnd, m_hAccelTable, msg))
    return TRUE;
  return FALSE;
}

// Returns the first non-zero context, or 0 if there is none. The point is converted again for each
// window, as each expects its own client coordinates. GetParent gives a popup's owner as well, so
// the walk can reach the frame from an owned window.
DWORD CFrameWnd::HelpContextAt(HWND target, POINT screen) const {
  // The window under the point first, then its parents up to the frame.
  for (HWND w = target; w != nullptr; w = ::GetParent(w)) {
    POINT client = screen;
    ::ScreenToClient(w, &client);
    const LRESULT context = ::SendMessageW(w, WM_HELPHITTEST, 0, MAKELPARAM(WORD(client.x), WORD(client.y)));
    if (context != 0) return DWORD(context);
    if (w == m_hWnd) break;
  }
  return 0;
}

void CFrameWnd::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(0, HELP_CONTEXT);
}

void CFrameWnd::OnContextHelp() {
  if (m_bHelpMode) return;
  m_bHelpMode = TRUE;
  ::SetCursor(LoadCursorW(nullptr, IDC_HELP));
}

void CFrameWnd::ExitHelpMode() {
  if (!m_bHelpMode) return;
  m_bHelpMode = FALSE;
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

namespace {
struct ModalScan {
  HWND frame;
  std::vector<HWND>* disabled;
};
// Enumeration callback for BeginModalState. It records just the windows it disables itself, so one
// that was already disabled stays so after EndModalState. Returning TRUE keeps the enumeration
// going.
BOOL DisableOwned(HWND hwnd, LPARAM param) {
  auto* scan = reinterpret_cast<ModalScan*>(param);
  if (hwnd != scan->frame && ::GetWindow(hwnd, GW_OWNER) == scan->frame && ::IsWindowEnabled(hwnd) &&
      ::IsWindowVisible(hwnd)) {
    ::EnableWindow(hwnd, FALSE);
    scan->disabled->push_back(hwnd);
  }
  return TRUE;
}
}  // namespace

void CFrameWnd::BeginModalState() {
  // Calls nest: only the first disables windows and only the matching last EndModalState enables
  // them. Two begins and one end leave the count at 1 and the windows disabled.
  if (m_cModalStack++ > 0) return;
  m_disabledByModalState.clear();
  ModalScan scan{m_hWnd, &m_disabledByModalState};
  ::EnumThreadWindows(::GetWindowThreadProcessId(m_hWnd, nullptr), &DisableOwned, LPARAM(&scan));
  // The frame is handled apart because the callback leaves it out, and is recorded only if it was
  // enabled before.
  if (::IsWindowEnabled(m_hWnd)) {
    ::EnableWindow(m_hWnd, FALSE);
    m_disabledByModalState.push_back(m_hWnd);
  }
}

void CFrameWnd::EndModalState() {
  // An end without a begin is ignored, which keeps the count from wrapping below zero.
  if (m_cModalStack == 0 || --m_cModalStack > 0) return;
  for (HWND hwnd : m_disabledByModalState)
    if (::IsWindow(hwnd)) ::EnableWindow(hwnd, TRUE);
  m_disabledByModalState.clear();
}

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // The document can refuse, for example when the user cancels the save prompt; the frame then
  // stays open.
  if (doc != nullptr && !doc->CanCloseFrame(this)) return;
  // Must stay the last step: destroying the window leads to PostNcDestroy, which deletes this
  // object.
  DestroyWindow();
}

void CFrameWnd::OnDestroy() {
  // A parent gets WM_DESTROY before its children, so the pointer is dropped while the view still
  // exists.
  m_pViewActive = nullptr;
  Default();
}

void CFrameWnd::PostNcDestroy() {
  // The main window's end is the end of the message loop.
  CWinApp* app = AfxGetApp();
  // The application's pointer is cleared before the object goes, so it does not point at a deleted
  // frame while the loop runs out.
  if (app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  // The frame must therefore have been made with new, and nothing may touch it after its window
  // has been destroyed.
  delete this;
}

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CMiniFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, title, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect,
                             CWnd* parent, UINT id, void* param) {
  m_strTitle = title != nullptr ? title : L"";
  // For a child window this parameter carries the control id; for any other style it would be
  // taken as a menu handle, so it is null and the id is not used.
  const HMENU idOrMenu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(UINT_PTR(id)) : nullptr;
  return CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW, className, title, style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->m_hWnd : nullptr,
                        idOrMenu, param);
}

// ---- Documents ----

CDocument::~CDocument() {
  // Cuts the back pointers so that a view outliving the document does not call RemoveView on it
  // from its destructor.
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  // Adding a view twice changes nothing, so each view is in the list once and gets one update per
  // round.
  if (view == nullptr || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) return;
  m_viewList.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  if (view == nullptr) return;
  std::erase(m_viewList, view);
  view->m_pDocument = nullptr;
  // The document may be deleted inside this call, so nothing after it may use a member. The view's
  // pointer is cleared beforehand for the same reason.
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // The loop runs over a copy, so an OnUpdate that changes m_viewList does not upset the
  // iteration; a view added meanwhile is not told in this round.
  const std::vector<CView*> views = m_viewList;
  for (CView* view : views)
    if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

BOOL CDocument::OnNewDocument() {
  // The modified flag is reset only after the contents are dropped, so a DeleteContents override
  // that sets it does not leave a new document marked as changed.
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCWSTR path) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return path != nullptr;
}

// The base version writes nothing: it refuses a null path and otherwise marks the document
// unmodified. Storing the data is up to an override.
BOOL CDocument::OnSaveDocument(LPCWSTR path) {
  if (path == nullptr) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Closing the frames removes the views; the last one deletes the document.
  const BOOL autoDelete = m_bAutoDelete;
  // Switched off during the loop, because each view that goes calls RemoveView, and the last one
  // would otherwise enter this function again and delete the document too early. The saved value
  // decides about the deletion at the end.
  m_bAutoDelete = FALSE;
  const std::vector<CView*> views = m_viewList;
  for (CView* view : views) {
    CFrameWnd* frame = view->GetParentFrame();
    if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

// TRUE means the caller may go on and close. That holds for an unmodified document, for No, and
// for Yes when the save succeeds; a failed save stops the closing just as Cancel does.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  std::wstring prompt = L"Save changes to " + (m_strTitle.empty() ? std::wstring(L"Untitled") : m_strTitle) + L"?";
  switch (AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return OnSaveDocument(m_strPathName.c_str());
    default: return TRUE;
  }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

void CDocument::SetTitle(LPCWSTR title) {
  m_strTitle = title != nullptr ? title : L"";
}

void CDocument::SetPathName(LPCWSTR path, BOOL addToRecent) {
  m_strPathName = path != nullptr ? path : L"";
  // Both kinds of separator count: "/home/docs/report.txt" gives the title "report.txt", and a
  // path without a separator is its own title.
  const size_t cut = m_strPathName.find_last_of(L"/\\");
  SetTitle((cut == std::wstring::npos ? m_strPathName : m_strPathName.substr(cut + 1)).c_str());
  if (addToRecent && AfxGetApp() != nullptr) AfxGetApp()->AddToRecentFileList(m_strPathName.c_str());
}

// ---- Views ----

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
  ON_WM_CREATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CView::~CView() {
  // Views leave their document here and not in OnDestroy. If this was the last one, the document
  // may delete itself during the call.
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs) {
  if (cs.lpszClass == nullptr)
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr, GetSysColorBrush(COLOR_WINDOW));
  return TRUE;
}

int CView::OnCreate(CREATESTRUCTW* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  // Attaching during WM_CREATE means the document is already reachable when WM_INITIALUPDATE
  // arrives.
  if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Done without notification, as the window being destroyed should not receive an activation
  // call.
  if (frame != nullptr && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  Default();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  // Comes before OnDraw so that a scrolling view can shift the origin; OnDraw then works in
  // document coordinates.
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activated, CView*) {
  // The focus test avoids setting it again when the view already has it.
  if (activate && activated == this && ::GetFocus() != m_hWnd) SetFocus();
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_INITIALUPDATE) {
    OnInitialUpdate();
    *result = 0;
    return TRUE;
  }
  if (message == WM_MOUSEACTIVATE) {
    // A click in a view makes it the frame's active view.
    CFrameWnd* frame = GetParentFrame();
    // The message still goes on to the base class, whose result decides how the click itself is
    // treated.
    if (frame != nullptr) frame->SetActiveView(this);
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// ---- Scroll views ----

void CScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line) {
  m_nMapMode = mapMode;
  m_totalLog = CSize(std::max<LONG>(0, total.cx), std::max<LONG>(0, total.cy));
  // Page and line default to a tenth and a hundredth of the total.
  m_pageDev = CSize(page.cx > 0 ? page.cx : m_totalLog.cx / 10, page.cy > 0 ? page.cy : m_totalLog.cy / 10);
  m_lineDev = CSize(line.cx > 0 ? line.cx : std::max<LONG>(1, m_pageDev.cx / 10),
                    line.cy > 0 ? line.cy : std::max<LONG>(1, m_pageDev.cy / 10));
  if (m_hWnd != nullptr) {
    UpdateBars();
    Invalidate(TRUE);
  }
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
  mapMode = m_nMapMode, total = m_totalLog, page = m_pageDev, line = m_lineDev;
}

CPoint CScrollView::GetScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

void CScrollView::UpdateBars() {
  // Showing or hiding a bar changes the client size and sends WM_SIZE, which leads back here; the
  // flag stops that recursion.
  if (m_bInsideUpdate || m_hWnd == nullptr) return;
  m_bInsideUpdate = TRUE;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const CPoint before = GetScrollPosition();
  const int bars[2] = {SB_HORZ, SB_VERT};
  const LONG total[2] = {m_totalLog.cx, m_totalLog.cy};
  const LONG view[2] = {client.right - client.left, client.bottom - client.top};
  for (int i = 0; i < 2; ++i) {
    const bool needed = total[i] > view[i];
    ::ShowScrollBar(m_hWnd, bars[i], needed);
    // The range is inclusive and the page counts against it: a total of 1000 in a view of 300
    // gives range 0 to 999, page 300 and a last position of 700. An axis that fits gets the range
    // 0 to 0, which brings its position back to 0.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, needed ? int(total[i]) - 1 : 0,
                    needed ? UINT(view[i]) : 0, 0, 0};
    ::SetScrollInfo(m_hWnd, bars[i], &info, TRUE);
  }
  const CPoint after = GetScrollPosition();
  // A new range can force the position down, as when the window grows at the end of the document.
  // The pixels are moved by the same amount so that they match the bars.
  if (!(after == before)) ::ScrollWindowEx(m_hWnd, before.x - after.x, before.y - after.y, nullptr, nullptr, nullptr,
                                           nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
  m_bInsideUpdate = FALSE;
}

void CScrollView::ScrollToPosition(POINT p) {
  const CPoint before = GetScrollPosition();
  ::SetScrollPos(m_hWnd, SB_HORZ, p.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, p.y, TRUE);
  // Read back because the bar limits what it is given; the contents move by the change that really
  // took place. Going from 0 to 40 shifts them by -40, that is, upwards.
  const CPoint after = GetScrollPosition();
  if (!(after == before))
    ::ScrollWindowEx(m_hWnd, before.x - after.x, before.y - after.y, nullptr, nullptr, nullptr, nullptr,
                     SW_INVALIDATE | SW_SCROLLCHILDREN);
}

BOOL CScrollView::OnScrollBy(CSize size, BOOL doScroll) {
  const CPoint before = GetScrollPosition();
  const CPoint target = before + size;
  // Without doScroll this only reports whether the requested position differs from the present
  // one, before any limit of the bars. With it, the result tells whether the view really moved.
  if (!doScroll) return target.x != before.x || target.y != before.y;
  ScrollToPosition(target);
  return !(GetScrollPosition() == before);
}

BOOL CScrollView::OnScroll(UINT code, UINT pos, BOOL doScroll) {
  // The low byte is the horizontal code, the high byte the vertical one (0xFF: none).
  const UINT horizontal = LOBYTE(code), vertical = HIBYTE(code);
  // One function serves both axes, since the horizontal codes have the same values as the vertical
  // ones (SB_LINELEFT equals SB_LINEUP). It returns a relative move, and 0 for codes such as
  // SB_ENDSCROLL.
  auto delta = [](UINT what, LONG line, LONG page, int now, int target, int max) -> int {
    switch (what) {
      case SB_LINEUP: return -line;
      case SB_LINEDOWN: return line;
      case SB_PAGEUP: return -page;
      case SB_PAGEDOWN: return page;
      case SB_TOP: return -now;
      // May aim past the last position: with a total of 1000 at position 200 the move is 800, and
      // ScrollToPosition settles for what the bar accepts.
      case SB_BOTTOM: return max - now;
      case SB_THUMBTRACK: case SB_THUMBPOSITION: return target - now;
      default: return 0;
    }
  };
  const CPoint now = GetScrollPosition();
  CSize move;
  if (horizontal != 0xFF) move.cx = delta(horizontal, m_lineDev.cx, m_pageDev.cx, now.x, int(pos), m_totalLog.cx);
  if (vertical != 0xFF) move.cy = delta(vertical, m_lineDev.cy, m_pageDev.cy, now.y, int(pos), m_totalLog.cy);
  return OnScrollBy(move, doScroll);
}

void CScrollView::OnPrepareDC(CDC* dc) {
  const CPoint p = GetScrollPosition();
  // At vertical position 200, document row 250 is drawn at client row 50.
  dc->SetViewportOrg(-p.x, -p.y);
}

BOOL CScrollView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SIZE:
      // The base class handles the new size first; the bars are then fitted to it.
      CView::OnWndMsg(message, wParam, lParam, result);
      UpdateBars();
      *result = 0;
      return TRUE;
    case WM_HSCROLL:
      if (lParam != 0) break;  // a scroll-bar control's own message
      OnScroll(MAKEWORD(LOWORD(wParam), 0xFF), HIWORD(wParam));
      *result = 0;
      return TRUE;
    case WM_VSCROLL:
      if (lParam != 0) break;
      OnScroll(MAKEWORD(0xFF, LOWORD(wParam)), HIWORD(wParam));
      *result = 0;
      return TRUE;
    case WM_MOUSEWHEEL: {
      // A handler in the message map comes first, and the built-in scrolling applies only if the
      // message was not taken.
      if (CView::OnWndMsg(message, wParam, lParam, result)) return TRUE;
      const int steps = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Three lines a notch, against the sign of the wheel: a delta of 120 with a line of 10 moves
      // by -30, towards the top, and -240 moves by 60.
      OnScrollBy(CSize(0, -steps * 3 * int(m_lineDev.cy)));
      *result = 1;
      return TRUE;
    }
    default: break;
  }
  return CView::OnWndMsg(message, wParam, lParam, result);
}
