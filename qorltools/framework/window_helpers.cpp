#include "qorltools/framework/window_helpers.h"

#include "platform/mfc/control_classes.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/win32/kernel.h"
#include "platform/win32/monitors.h"
#include "qorltools/framework/custom_menu.h"
#include "qorltools/resources/string_table.h"

// Redraw lock.

CLockWndRedraw::CLockWndRedraw(CWnd* wnd) : m_wnd(wnd), m_count(1) {
  if (m_wnd != nullptr) m_wnd->SendMessage(WM_SETREDRAW, FALSE, 0);
}

CLockWndRedraw::~CLockWndRedraw() {
  if (m_count == 1 && m_wnd != nullptr) m_wnd->SendMessage(WM_SETREDRAW, TRUE, 0);
}

void CLockWndRedraw::SetWnd(CWnd* wnd, bool lock) {
  if (wnd == nullptr) return;
  m_wnd = wnd;
  if (lock && m_count++ == 0) m_wnd->SendMessage(WM_SETREDRAW, FALSE, 0);
}

void CLockWndRedraw::Lock(bool lock, bool redraw) {
  if (m_wnd == nullptr) return;
  if (lock) {
    if (m_count++ == 0) m_wnd->SendMessage(WM_SETREDRAW, FALSE, 0);
    return;
  }
  if (m_count-- != 1) return;
  m_wnd->SendMessage(WM_SETREDRAW, TRUE, 0);
  if (redraw) m_wnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Windows.

void ActivateWindow(CWnd* wnd, int toggle, int show) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return;
  const DWORD own = GetCurrentThreadId();
  const DWORD other = GetWindowThreadProcessId(wnd->m_hWnd, nullptr);
  const bool attach = other != 0 && other != own;
  if (attach) AttachThreadInput(own, other, TRUE);
  const bool minimise = toggle != 0 ? GetForegroundWindow() == wnd->m_hWnd : show == 0;
  if (minimise)
    wnd->ShowWindow(SW_MINIMIZE);
  else if (wnd->IsIconic())
    wnd->ShowWindow(SW_RESTORE);
  else
    wnd->SetForegroundWindow();
  if (attach) AttachThreadInput(own, other, FALSE);
}

namespace {

BOOL TakeFirstVisible(HWND hwnd, LPARAM found) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// The next window of the climb of IsDescendant.
HWND ClimbStep(HWND hwnd) {
  if (CWnd* permanent = CWnd::FromHandlePermanent(hwnd)) {
    CWnd* next = permanent->GetOwner();
    return next != nullptr ? next->m_hWnd : nullptr;
  }
  if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0) return GetParent(hwnd);
  return GetWindow(hwnd, GW_OWNER);
}

CRect PrimaryScreen() { return CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

CRect WindowRect(CWnd* wnd) {
  CRect r;
  wnd->GetWindowRect(&r);
  return r;
}

// The colour the screen shows at a point: the pixel of the top-level
// window there, from its image.
COLORREF ScreenPixel(POINT pt) {
  HWND under = WindowFromPoint(pt);
  if (under == nullptr) return CLR_INVALID;
  HWND top = GetAncestor(under, GA_ROOT);
  if (top == nullptr) top = under;
  RECT r;
  GetWindowRect(top, &r);
  HDC dc = GetWindowDC(top);
  const COLORREF c = dc != nullptr ? GetPixel(dc, pt.x - r.left, pt.y - r.top) : CLR_INVALID;
  if (dc != nullptr) ReleaseDC(top, dc);
  return c;
}

}  // namespace

CWnd* FindMainThreadWindow(unsigned long threadId) {
  HWND found = nullptr;
  EnumThreadWindows(static_cast<DWORD>(threadId), &TakeFirstVisible, reinterpret_cast<LPARAM>(&found));
  if (found == nullptr) return nullptr;
  CWnd* wnd = CWnd::FromHandle(found);
  CWnd* owner = wnd->GetOwner();
  return owner != nullptr ? owner : wnd;
}

CWnd* FindWindowByClassName(const CXTString<wchar_t>& className) {
  return CWnd::FromHandle(FindWindowW(className, nullptr));
}

CWnd* GetCursorWnd(bool onlyWithLeftButton) {
  if (onlyWithLeftButton && !IsKeyDown(VK_LBUTTON, 0)) return nullptr;
  POINT pt;
  if (!GetCursorPos(&pt)) return nullptr;
  return CWnd::FromHandle(WindowFromPoint(pt));
}

COLORREF GetParentBackgroundColor(CWnd* wnd, COLORREF defaultColor) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return defaultColor;
  HWND parent = GetParent(wnd->m_hWnd);
  if (parent == nullptr) return defaultColor;
  HDC dc = GetDC(wnd->m_hWnd);
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(wnd->m_hWnd)));
  if (dc != nullptr) ReleaseDC(wnd->m_hWnd, dc);
  LOGBRUSH logBrush{};
  if (brush == nullptr || GetObjectW(brush, sizeof(logBrush), &logBrush) == 0) return defaultColor;
  return logBrush.lbColor;
}

CPoint GetViewportOffset(CWnd* wnd) {
  if (wnd == nullptr) return CPoint();
  const auto* view = dynamic_cast<const CScrollView*>(wnd);
  return view != nullptr ? view->GetScrollPosition() : CPoint();
}

CRect GetViewportRect(CWnd* wnd) {
  if (wnd == nullptr) return CRect();
  CRect r;
  wnd->GetClientRect(&r);
  const CPoint offset = GetViewportOffset(wnd);
  r.OffsetRect(offset.x, offset.y);
  return r;
}

bool IsDescendant(HWND ancestor, HWND wnd) {
  // The climb is bounded: an owner loop made by a caller ends it.
  for (int depth = 0; wnd != nullptr && depth < 10000; ++depth) {
    if (wnd == ancestor) return true;
    wnd = ClimbStep(wnd);
  }
  return false;
}

void SetWindowInDisplay(CWnd* wnd, int& x, int& y, unsigned int flags) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return;
  const CRect w = WindowRect(wnd);
  const bool caption = (wnd->GetStyle() & WS_CAPTION) == WS_CAPTION;
  if (caption || (flags & WID_TOPLEVEL) != 0) {
    if ((flags & WID_BOTTOMRIGHT) != 0) {
      x -= w.Width();
      y -= w.Height();
    }
    const CRect m = GetScreenRect(CRect(CPoint(x, y), w.Size()));
    if (x < m.left) x = m.left + 1;
    if (y < m.top) y = m.top + 1;
    const bool whole = (flags & WID_WHOLE) != 0;
    const int rightMargin = whole ? w.Width() + 10 : 40;
    const int bottomMargin = whole ? w.Height() + 10 : 40;
    if (x > m.right - rightMargin) x = m.right - rightMargin;
    if (y > m.bottom - bottomMargin) y = m.bottom - bottomMargin;
  } else {
    CRect around(CPoint(x, y), w.Size());
    if (CWnd* parent = wnd->GetParent())
      around = WindowRect(parent);
    else if (CWnd* active = CWnd::GetActiveWindow())
      around = WindowRect(active);
    const CRect m = GetScreenRect(around);
    x = m.left + (m.Width() - w.Width()) / 2;
    y = m.top + (m.Height() - w.Height()) / 2;
  }
  if ((flags & WID_MOVE) != 0) wnd->MoveWindow(x, y, w.Width(), w.Height(), TRUE);
}

bool PickColor(CWnd* wnd, COLORREF& color, int (*callback)(COLORREF& color, void* user), void* user) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return false;
  HWND holder = GetCapture();
  if (holder != nullptr && holder != wnd->m_hWnd) return false;
  SetCapture(wnd->m_hWnd);
  HCURSOR eyedropper = LoadCursorW(xGetQorlToolsResourceHandle(), MAKEINTRESOURCEW(5053));
  HCURSOR old = SetCursor(eyedropper != nullptr ? eyedropper : LoadCursorW(nullptr, IDC_CROSS));
  COLORREF working = color;
  MSG msg{};
  // The cursor where the message was made.
  const auto pick = [&] {
    const COLORREF c = ScreenPixel(msg.pt);
    if (c != CLR_INVALID) working = c;
    return callback != nullptr ? callback(working, user) : 1;
  };
  bool cancelled = false;
  while (GetCapture() == wnd->m_hWnd) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The application is closing: the quit message stays for the caller's loop.
      if (got == 0) PostQuitMessage(int(msg.wParam));
      cancelled = true;
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      if (pick() == 0) break;
    } else if (msg.message == WM_LBUTTONDOWN) {
      pick();
      break;
    } else if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) {
      cancelled = true;
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  SetCursor(old);
  if (GetCapture() == wnd->m_hWnd) ReleaseCapture();
  if (cancelled) return false;
  color = working;
  return true;
}

bool DisplayStringMatchMenu(CEdit* edit) {
  if (edit == nullptr || edit->m_hWnd == nullptr) return false;
  struct Operator {
    unsigned textId;  // 0: a separator
    unsigned command;
    const wchar_t* inserted;
  };
  static constexpr Operator kOperators[] = {
      {5309, 0xC000, L" & "},   {5312, 0xC001, L" ^ "}, {5308, 0xC002, L" ! "},
      {5313, 0xC003, L" () "},  {0, 0, nullptr},        {5311, 0xC004, L" \"\" "},
      {5314, 0xC005, L"*"},     {5310, 0xC006, L"?"},
  };
  CCustomMenu menu;
  if (!menu.CreatePopupMenu()) return false;
  for (const Operator& op : kOperators) {
    if (op.textId == 0)
      menu.AppendMenuW(MF_SEPARATOR, 0, nullptr, static_cast<CBitmap*>(nullptr));
    else
      menu.AppendMenuW(MF_STRING, op.command, xLoadString(op.textId), static_cast<CBitmap*>(nullptr));
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  CWnd* owner = FindMainThreadWindow(GetCurrentThreadId());
  if (owner == nullptr) owner = edit->GetTopLevelParent();
  const unsigned chosen = menu.TrackPopupMenu(CPoint(at), owner, TPM_NONOTIFY | TPM_RETURNCMD, 0);
  const Operator* op = nullptr;
  for (const Operator& candidate : kOperators)
    if (candidate.textId != 0 && candidate.command == chosen) op = &candidate;
  if (op == nullptr) return false;
  if (op->command == 0xC003 || op->command == 0xC004) {
    // The caret goes between the brackets or the quotes.
    int start = 0, end = 0;
    edit->GetSel(start, end);
    edit->ReplaceSel(op->inserted, TRUE);
    edit->SetSel(start + 2, start + 2);
    constexpr UINT kScrollCaret = 0x00B7;  // EM_SCROLLCARET
    edit->SendMessage(kScrollCaret, 0, 0);
  } else {
    edit->ReplaceSel(op->inserted, TRUE);
  }
  edit->SetFocus();
  menu.DestroyMenu();
  return true;
}

// Screens.

CRect GetScreenRect(const CRect& rect) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return PrimaryScreen();
  return CRect(info.rcMonitor);
}

CRect GetScreenRectFromMouse(const CPoint& pt) { return GetScreenRect(CRect(pt.x, pt.y, pt.x, pt.y)); }

CRect GetScreenRectFromWnd(CWnd* wnd) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return PrimaryScreen();
  CRect client;
  wnd->GetClientRect(&client);
  return GetScreenRect(client);
}

namespace {

BOOL UniteMonitor(HMONITOR, HDC, RECT* rect, LPARAM all) {
  auto* united = reinterpret_cast<CRect*>(all);
  const CRect before = *united;
  united->UnionRect(&before, rect);
  return TRUE;
}

}  // namespace

CRect GetVirtualScreenRect() {
  CRect all;
  if (!EnumDisplayMonitors(nullptr, nullptr, &UniteMonitor, reinterpret_cast<LPARAM>(&all))) return PrimaryScreen();
  return all;
}

int CheckMonitor(const CPoint& pt) { return MonitorFromPoint(pt, MONITOR_DEFAULTTONULL) != nullptr ? 1 : 0; }

bool CheckWindowScreen(CWnd* wnd, bool moveBack) {
  if (wnd == nullptr || wnd->m_hWnd == nullptr) return false;
  const CRect w = WindowRect(wnd);
  const CRect m = GetScreenRect(w);
  const bool off = w.left > m.right - 100 || w.right < m.left + 100 || w.top > m.bottom - 100 || w.bottom < m.top + 100;
  if (off && moveBack) {
    const int d = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXFRAME);
    wnd->SetWindowPos(nullptr, m.left + d, m.top + d, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  return off;
}

// Keyboard.

unsigned short CharToVKey(unsigned int ch, unsigned int flags) {
  if ((flags & CHARKEY_VKEY) != 0 || ch == 0 || (flags & CHARKEY_KEYPAD) == 0) return static_cast<unsigned short>(ch);
  switch (ch) {
    case '*': return VK_MULTIPLY;
    case '+': return VK_ADD;
    case '-': return VK_SUBTRACT;
    case '.': return VK_DECIMAL;
    case '/': return VK_DIVIDE;
    default: break;
  }
  if (ch < '0' || ch > '9') return static_cast<unsigned short>(ch);
  static constexpr unsigned short kShifted[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                                  VK_NUMPAD5, VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
  const unsigned digit = ch - '0';
  if ((flags & 0xF) == QORLKEY_SHIFT) return kShifted[digit];
  return static_cast<unsigned short>(VK_NUMPAD0 + digit);
}

unsigned short QorlKey2HotKey(unsigned int key, unsigned int modifiers) {
  return static_cast<unsigned short>(((modifiers << 8) & 0x7FF) | (key & 0xFF));
}

void HotKey2QorlKey(unsigned short value, unsigned int& key, unsigned int& modifiers) {
  key = value & 0xFFu;
  modifiers = 0;
  if ((value & 0x200) != 0) modifiers |= QORLKEY_CTRL;
  if ((value & 0x100) != 0) modifiers |= QORLKEY_SHIFT;
  if ((value & 0x400) != 0) modifiers |= QORLKEY_ALT;
}

void HotKey2RegisterKey(unsigned short value, unsigned char& key, unsigned char& modifiers) {
  key = static_cast<unsigned char>(value & 0xFF);
  modifiers = 0;
  if ((value & 0x400) != 0) modifiers |= 1;
  if ((value & 0x200) != 0) modifiers |= 2;
  if ((value & 0x100) != 0) modifiers |= 4;
}

namespace {

bool Down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Whether each requested modifier is down, by its left or its right key.
struct ModifierKeys {
  unsigned flag;
  int left;
  int right;
};
constexpr ModifierKeys kModifierKeys[] = {
    {QORLKEY_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {QORLKEY_CTRL, VK_LCONTROL, VK_RCONTROL},
    {QORLKEY_ALT, VK_LMENU, VK_RMENU},
};

}  // namespace

bool IsKeyDown(unsigned int vkey, unsigned int modifiers) {
  if (!Down(int(vkey))) return false;
  for (const ModifierKeys& m : kModifierKeys)
    if ((modifiers & m.flag) != 0 && !Down(m.left) && !Down(m.right)) return false;
  return true;
}

bool IsOneKeyDown(unsigned int modifiers) {
  for (const ModifierKeys& m : kModifierKeys)
    if ((modifiers & m.flag) != 0 && (Down(m.left) || Down(m.right))) return true;
  return false;
}
