// CCustomHotKeyCtrl: a hot-key field that can also capture Enter, Space,
// Escape and Tab, and never becomes empty once it holds a key.
#pragma once

#include "platform/mfc/control_classes.h"

// Keys the field may capture besides the ordinary hot keys.
enum : int {
  HOTKEY_VALID_ENTER = 0x1,
  HOTKEY_VALID_SPACE = 0x2,
  HOTKEY_VALID_ESCAPE = 0x4,
  HOTKEY_VALID_TAB = 0x8,
};

class CCustomHotKeyCtrl : public CHotKeyCtrl {
  DECLARE_DYNAMIC(CCustomHotKeyCtrl)
 public:
  CCustomHotKeyCtrl() = default;
  ~CCustomHotKeyCtrl() override;
  CCustomHotKeyCtrl(const CCustomHotKeyCtrl&) = delete;
  CCustomHotKeyCtrl& operator=(const CCustomHotKeyCtrl&) = delete;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(HOTKEY_CLASS, nullptr, style, rect, parent, id);
  }
  int GetValidKeys() const { return m_validKeys; }
  int GetLastHotKey() const { return m_lastHotKey; }

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void SetValidKeys(int keys) { m_validKeys = keys; }
  // The key with the modifiers held now becomes the hot key.
  void SetKey(UINT virtualKey);

 private:
  int m_validKeys = HOTKEY_VALID_SPACE | HOTKEY_VALID_ESCAPE;
  bool m_reentry = false;
  int m_lastHotKey = 0;
};
