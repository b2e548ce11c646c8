#include "bitmapqorl/commands/command_view.h"

#include "bitmapqorl/bitmaps/pixel_bitmaps.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/menu.h"
#include "platform/win32/window_messages.h"

IMPLEMENT_DYNCREATE(CCommandView, CScrollView)

CCommandView::~CCommandView() = default;

CCommandMgr* CCommandView::Manager() const { return m_frame != nullptr ? m_frame->GetCommands() : nullptr; }

void CCommandView::OnDraw(CDC* dc) {
  if (CCommandMgr* manager = Manager()) manager->OnDraw(dc);
}

BOOL CCommandView::OnEraseBkgnd(CDC* dc) {
  RECT clip{};
  dc->GetClipBox(&clip);
  dc->FillSolidRect(&clip, m_background);
  if (CCommandMgr* manager = Manager()) manager->OnEraseBkgnd(dc);
  return TRUE;
}

rgbBitmap* CCommandView::DrawInBitmap(const CSize& size) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  CDC memory;
  if (!memory.CreateCompatibleDC(nullptr)) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
  ::ReleaseDC(nullptr, screen);
  if (bitmap == nullptr) return nullptr;
  HGDIOBJ previous = memory.SelectObject(bitmap);
  OnDraw(&memory);
  memory.SelectObject(previous);
  Bitmap* converted = ConvertNTBitmap(BITMAP_RGB, bitmap);
  ::DeleteObject(bitmap);
  return converted != nullptr ? static_cast<rgbBitmap*>(*converted) : nullptr;
}

void CCommandView::SetVolatileCommand(CQorlCommand* command) {
  if (command != nullptr) {
    m_volatileRunning = 1;
    if (m_frame != nullptr) m_frame->RunCommand(command, RUN_VOLATILE, nullptr);
  } else if (m_volatileRunning != 0) {
    if (CCommandMgr* manager = Manager()) manager->CloseVolatileCommand();
    m_volatileRunning = 0;
  }
}

void CCommandView::ShowRightMenu(const CPoint& point) {
  CCommandMgr* manager = Manager();
  if (manager == nullptr) return;
  CCommandMenu menu(manager, true);
  if (!menu.CreatePopupMenu()) return;
  if (manager->FillRightMenu(&menu)) {
    POINT at = point;
    ClientToScreen(&at);
    const unsigned int chosen = menu.TrackPopupMenu(CPoint(at.x, at.y), this, TPM_RETURNCMD | TPM_NONOTIFY, 0);
    manager->DoRightMenu(chosen);
  }
  menu.DestroyMenu();
}

BOOL CCommandView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CCommandMgr* manager = Manager();
  const unsigned int keys = unsigned(wParam);
  const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
  const auto defaultProc = [&] {
    *result = DefWindowProc(message, wParam, lParam);
    return TRUE;
  };
  const bool menuOpen = m_frame != nullptr && m_frame->IsMenuOpen();
  if (manager == nullptr) {
    if (message == WM_ERASEBKGND) {
      *result = OnEraseBkgnd(CDC::FromHandle(HDC(wParam)));
      return TRUE;
    }
    return CScrollView::OnWndMsg(message, wParam, lParam, result);
  }
  switch (message) {
    case WM_LBUTTONDOWN:
      if (menuOpen) return *result = 0, TRUE;  // dropped while the menu is open
      manager->OnLButtonDown(keys, point);
      return defaultProc();
    case WM_MBUTTONDOWN:
      if (menuOpen) return *result = 0, TRUE;
      manager->OnMButtonDown(keys, point);
      return defaultProc();
    case WM_RBUTTONDOWN:
      if (menuOpen) return *result = 0, TRUE;
      manager->OnRButtonDown(keys, point);
      return defaultProc();
    case WM_LBUTTONUP:
      manager->OnLButtonUp(keys, point);
      return defaultProc();
    case WM_MBUTTONUP:
      manager->OnMButtonUp(keys, point);
      return defaultProc();
    case WM_LBUTTONDBLCLK:
      manager->OnLButtonDblClk(keys, point);
      return defaultProc();
    case WM_MBUTTONDBLCLK:
      manager->OnMButtonDblClk(keys, point);
      return defaultProc();
    case WM_RBUTTONDBLCLK:
      manager->OnRButtonDblClk(keys, point);
      return defaultProc();
    case WM_MOUSEMOVE:
      manager->OnMouseMove(keys, point);
      return defaultProc();
    case WM_RBUTTONUP:
      if (!manager->OnRButtonUp(keys, point) && manager->IsStaticClick()) ShowRightMenu(point);
      return defaultProc();
    case WM_MOUSEWHEEL:
      manager->OnMouseWheel(unsigned(GET_KEYSTATE_WPARAM(wParam)), short(GET_WHEEL_DELTA_WPARAM(wParam)), point);
      return CScrollView::OnWndMsg(message, wParam, lParam, result);
    case WM_MOUSEACTIVATE: {
      if (!CScrollView::OnWndMsg(message, wParam, lParam, result)) *result = DefWindowProc(message, wParam, lParam);
      CWnd* top = GetTopLevelParent();
      const bool foreground = top != nullptr && top->m_hWnd == ::GetForegroundWindow();
      if (!foreground && !manager->OnMouseActivate(int(HIWORD(lParam)))) *result = MA_ACTIVATEANDEAT;
      return TRUE;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && (m_frame == nullptr || !m_frame->IsInHelpMode())) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        if (manager->SetCursor(CPoint(cursor.x, cursor.y))) return *result = TRUE, TRUE;
      }
      return defaultProc();
    case WM_ERASEBKGND:
      *result = OnEraseBkgnd(CDC::FromHandle(HDC(wParam)));
      return TRUE;
    default:
      return CScrollView::OnWndMsg(message, wParam, lParam, result);
  }
}
