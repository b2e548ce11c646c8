#include "platform/mfc/bar_classes.h"

#include <vector>

#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"

IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)

// ---- CToolBarCtrl ----

void CToolBarCtrl::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (m_hWnd == nullptr || target == nullptr) return;
  CToolCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(GetButtonCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    TBBUTTON button{};
    if (!GetButton(int(state.m_nIndex), &button) || (button.fsStyle & BTNS_SEP) || button.idCommand == 0) continue;
    state.m_nID = UINT(button.idCommand);
    state.DoUpdate(target, disableIfNoHandler && DisablesWithoutHandler(state.m_nID));
  }
}

// ---- CStatusBarCtrl ----

std::wstring CStatusBarCtrl::GetText(int part, int* type) const {
  const int length = GetTextLength(part, type);
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessage(SB_GETTEXTW, WPARAM(part), LPARAM(text.data()));
  text.resize(size_t(length));
  return text;
}

int CStatusBarCtrl::GetTextLength(int part, int* type) const {
  const LRESULT r = SendMessage(SB_GETTEXTLENGTHW, WPARAM(part));
  if (type != nullptr) *type = int(HIWORD(r));
  return int(LOWORD(r));
}

BOOL CStatusBarCtrl::GetBorders(int& horizontal, int& vertical, int& spacing) const {
  int borders[3] = {0, 0, 0};
  const BOOL ok = BOOL(SendMessage(SB_GETBORDERS, 0, LPARAM(borders)));
  horizontal = borders[0], vertical = borders[1], spacing = borders[2];
  return ok;
}

// ---- CToolCmdUI ----

void CToolCmdUI::Enable(BOOL on) {
  m_bEnableChanged = TRUE;
  auto* bar = static_cast<CToolBarCtrl*>(m_pOther);
  TBBUTTON button{};
  if (bar == nullptr || !bar->GetButton(int(m_nIndex), &button)) return;
  BYTE state = on ? BYTE(button.fsState | TBSTATE_ENABLED) : BYTE(button.fsState & ~TBSTATE_ENABLED);
  // A disabled button is not left pressed.
  if (!on) state &= BYTE(~TBSTATE_PRESSED);
  if (state != button.fsState) bar->SetState(int(m_nID), state);
}

void CToolCmdUI::SetCheck(int check) {
  auto* bar = static_cast<CToolBarCtrl*>(m_pOther);
  TBBUTTON button{};
  if (bar == nullptr || !bar->GetButton(int(m_nIndex), &button)) return;
  BYTE state = BYTE(button.fsState & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
  if (check == 1) state |= TBSTATE_CHECKED;
  if (check == 2) state |= TBSTATE_INDETERMINATE;
  if (state != button.fsState) bar->SetState(int(m_nID), state);
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, owner, nullptr);
}

void CToolTipCtrl::FillInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id) {
  info = TTTOOLINFOW{};
  info.cbSize = sizeof(TTTOOLINFOW);
  info.hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
  info.uId = id;
  if (id == 0 && wnd != nullptr) {
    // A whole window is its own tool.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = UINT_PTR(wnd->m_hWnd);
    info.hwnd = ::GetParent(wnd->m_hWnd) != nullptr ? ::GetParent(wnd->m_hWnd) : wnd->m_hWnd;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  if (id != 0) info.uFlags |= TTF_SUBCLASS;
  if (rect != nullptr) info.rect = *rect;
  info.lpszText = const_cast<LPWSTR>(text);
  return BOOL(SendMessage(TTM_ADDTOOLW, 0, LPARAM(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, const RECT* rect, UINT_PTR id) {
  return AddTool(wnd, MAKEINTRESOURCEW(textId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  SendMessage(TTM_DELTOOLW, 0, LPARAM(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  info.lpszText = const_cast<LPWSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, LPARAM(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  if (rect != nullptr) info.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTW, 0, LPARAM(&info));
}

std::wstring CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR id) const {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  std::vector<wchar_t> buffer(1024, L'\0');
  info.lpszText = buffer.data();
  SendMessage(TTM_GETTEXTW, WPARAM(buffer.size()), LPARAM(&info));
  return buffer.data();
}

BOOL CToolTipCtrl::GetToolInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id) const {
  FillInfo(info, wnd, id);
  return BOOL(SendMessage(TTM_GETTOOLINFOW, 0, LPARAM(&info)));
}

BOOL CToolTipCtrl::HitTest(CWnd* wnd, CPoint point, TTTOOLINFOW* info) const {
  TTHITTESTINFOW hit{};
  hit.hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
  hit.pt = point;
  hit.ti.cbSize = sizeof(TTTOOLINFOW);
  const BOOL found = BOOL(SendMessage(TTM_HITTESTW, 0, LPARAM(&hit)));
  if (found && info != nullptr) *info = hit.ti;
  return found;
}

// ---- CToolBarCtrl ----

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, style, rect, parent, id)) return FALSE;
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return TRUE;
}

int CToolBarCtrl::AddBitmap(int count, HBITMAP bitmap) {
  TBADDBITMAP add{nullptr, UINT_PTR(bitmap)};
  return int(SendMessage(TB_ADDBITMAP, WPARAM(count), LPARAM(&add)));
}

std::wstring CToolBarCtrl::GetButtonText(UINT id) const {
  const LRESULT length = SendMessage(TB_GETBUTTONTEXTW, id, 0);
  if (length < 0) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessage(TB_GETBUTTONTEXTW, id, LPARAM(text.data()));
  text.resize(size_t(length));
  return text;
}
