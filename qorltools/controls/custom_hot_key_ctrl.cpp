#include "qorltools/controls/custom_hot_key_ctrl.h"

#include "platform/win32/window_input.h"

IMPLEMENT_DYNAMIC(CCustomHotKeyCtrl, CHotKeyCtrl)

namespace {

BYTE HeldModifiers() {
  BYTE modifiers = 0;
  if (::GetKeyState(VK_SHIFT) < 0) modifiers |= HOTKEYF_SHIFT;
  if (::GetKeyState(VK_CONTROL) < 0) modifiers |= HOTKEYF_CONTROL;
  if (::GetKeyState(VK_MENU) < 0) modifiers |= HOTKEYF_ALT;
  return modifiers;
}

int ValidBit(WPARAM key) {
  switch (key) {
    case VK_RETURN: return HOTKEY_VALID_ENTER;
    case VK_SPACE: return HOTKEY_VALID_SPACE;
    case VK_ESCAPE: return HOTKEY_VALID_ESCAPE;
    case VK_TAB: return HOTKEY_VALID_TAB;
    default: return 0;
  }
}

}  // namespace

CCustomHotKeyCtrl::~CCustomHotKeyCtrl() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CCustomHotKeyCtrl::SetKey(UINT virtualKey) { SetHotKey(WORD(virtualKey), HeldModifiers()); }

BOOL CCustomHotKeyCtrl::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd) {
    if (msg->wParam == VK_F12) return TRUE;
    const int bit = ValidBit(msg->wParam);
    if (bit != 0 && (m_validKeys & bit)) {
      SetKey(UINT(msg->wParam));
      if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), WORD(EN_CHANGE)), LPARAM(m_hWnd));
      return TRUE;
    }
  }
  return CHotKeyCtrl::PreTranslateMessage(msg);
}

LRESULT CCustomHotKeyCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) return 1;
  if (message == HKM_SETHOTKEY && !m_reentry) {
    const int current = int(CHotKeyCtrl::WindowProc(HKM_GETHOTKEY, 0, 0));
    if (LOBYTE(current) != 0) m_lastHotKey = current;
    const LRESULT result = CHotKeyCtrl::WindowProc(message, wParam, lParam);
    const int now = int(CHotKeyCtrl::WindowProc(HKM_GETHOTKEY, 0, 0));
    if (LOBYTE(now) != 0 || (HeldModifiers() != 0 && wParam != 0)) {
      if (LOBYTE(now) != 0) m_lastHotKey = now;
    } else {
      // A request that would leave the field empty brings the last key back.
      m_reentry = true;
      SendMessage(HKM_SETHOTKEY, WPARAM(m_lastHotKey));
      m_reentry = false;
    }
    return result;
  }
  return CHotKeyCtrl::WindowProc(message, wParam, lParam);
}
