/*
 * Finds the message-map entry that answers a command, notification or update and runs its handler,
 * and carries the outcome of an update to a menu item or control. DoUpdate passes the CCmdUI
 * itself through OnCmdMsg; the handler found there calls back into Enable, SetCheck or SetText,
 * and m_bEnableChanged then tells DoUpdate whether the enabled state was settled. Maps are walked
 * from the object's own class towards its bases, so a derived entry is tried first.
 */
#include "platform/mfc/cmd_target.h"

#include "platform/mfc/wnd.h"
#include "platform/win32/window_input.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The one entry is the terminator: its null handler ends a scan, as the null base link of map
  // ends the walk.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->handler != nullptr; ++e) {
      const UINT entryMessage = e->registered != nullptr ? *e->registered : e->nMessage;
      // A registered entry whose variable still holds 0 has no number yet, so 0 never matches.
      if (entryMessage != message || entryMessage == 0) continue;
      // Only 16 bits count: CN_UPDATE_COMMAND_UI (-1) compares as 0xFFFF.
      if (WORD(e->nCode) != WORD(code)) continue;
      if (id < e->nID || id > e->nLastID) continue;
      return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  UINT message = WM_COMMAND;
  UINT code = UINT(nCode);
  // An update's -1 would unpack as message 0xFFFF, so it skips the split. Otherwise the high word
  // is the message, with 0 meaning WM_COMMAND: MAKELONG(5, WM_NOTIFY) gives WM_NOTIFY with code 5.
  if (nCode != CN_UPDATE_COMMAND_UI) {
    message = HIWORD(UINT(nCode));
    code = LOWORD(UINT(nCode));
    if (message == 0) message = WM_COMMAND;
  }
  // Walk every entry that matches: a handler that declines (an _EX form
  // answering FALSE) lets the search go on.
  for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
       map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->handler != nullptr; ++e) {
      if (e->nMessage != message || WORD(e->nCode) != WORD(code) || nID < e->nID || nID > e->nLastID) continue;
      // A query stops at the first match without running it, so it can't tell whether an _EX
      // handler would decline.
      if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->handler = e->handler;
        return TRUE;
      }
      AfxMessageCall call;
      call.message = message;
      call.id = nID;
      call.code = nCode;
      call.extra = pExtra;
      if (e->handler(this, call)) return TRUE;
    }
  }
  return FALSE;
}

void CCmdTarget::BeginWaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }
void CCmdTarget::EndWaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }
void CCmdTarget::RestoreWaitCursor() { BeginWaitCursor(); }

void CCmdUI::Enable(BOOL on) {
  m_bEnableChanged = TRUE;
  if (m_pMenu != nullptr) {
    if (m_pSubMenu == nullptr)
      m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    return;
  }
  if (m_pOther == nullptr) return;
  // A control losing the focus as it is disabled hands it to the next one.
  if (!on && ::GetFocus() == m_pOther->m_hWnd) {
    CWnd* parent = m_pOther->GetParent();
    // The focus has to move before EnableWindow, or the keyboard would be left with a disabled
    // window.
    if (parent != nullptr) parent->SendMessage(WM_NEXTDLGCTL, 0, FALSE);
  }
  m_pOther->EnableWindow(on);
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu != nullptr) {
    if (m_pSubMenu == nullptr)
      m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  // Only buttons understand BM_SETCHECK, so the control is first asked for its kind.
  if (m_pOther != nullptr && (m_pOther->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
    m_pOther->SendMessage(BM_SETCHECK, WPARAM(check), 0);
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(LPCWSTR text) {
  if (text == nullptr) return;
  if (m_pMenu != nullptr) {
    if (m_pSubMenu != nullptr) return;
    // ModifyMenu replaces the item's flags as a whole, so the check and grey marks are read first
    // and handed back.
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & ~UINT(MF_POPUP | 0xFF00);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    return;
  }
  if (m_pOther != nullptr) m_pOther->SetWindowText(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (m_nID == 0 || target == nullptr) return TRUE;  // separators and the like
  m_bEnableChanged = FALSE;
  const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    // With info passed, OnCmdMsg only looks for a command handler, and its answer becomes the
    // enabled state.
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    // An element whose command nobody handles is disabled.
    Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return handled;
}
