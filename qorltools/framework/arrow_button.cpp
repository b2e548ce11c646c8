/*
 * Subclasses split buttons and turns a press on the arrow part into a WM_COMMAND to the parent in
 * place of a menu. OnShowMenu sends it while the button looks pressed, then restores the face;
 * OnPaint draws the arrow over the window's own painting. PostNcDestroy frees only the buttons
 * that SubclassSplitButton made.
 */
#include "qorltools/framework/arrow_button.h"

#include "platform/win32/gdi.h"

IMPLEMENT_DYNAMIC(CCustomArrowButton, CMFCMenuButton)

BEGIN_MESSAGE_MAP(CCustomArrowButton, CMFCMenuButton)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CCustomArrowButton::CCustomArrowButton() {
  m_bRightArrow = TRUE;
  m_bDefaultClick = TRUE;
}

CCustomArrowButton::~CCustomArrowButton() = default;

bool CCustomArrowButton::SubclassSplitButton(HWND button) {
  if (button == nullptr || CWnd::FromHandlePermanent(button) != nullptr) return false;
  auto* arrow = new CCustomArrowButton;
  if (!arrow->SubclassWindow(button)) {
    delete arrow;
    return false;
  }
  arrow->m_autoDelete = true;
  return true;
}

void CCustomArrowButton::PostNcDestroy() {
  if (m_autoDelete) delete this;
}

void CCustomArrowButton::OnLButtonDown(UINT flags, CPoint point) {
  m_pressFlags = flags;
  m_pressPoint = point;
  m_inMousePress = TRUE;
  CMFCMenuButton::OnLButtonDown(flags, point);
  m_inMousePress = FALSE;
}

void CCustomArrowButton::OnShowMenu() {
  // The parent handles the message before SendMessage returns, so a nested call ends here instead
  // of notifying it again.
  if (m_handlingArrow) return;
  m_handlingArrow = true;
  if (m_bStayPressed) SetState(TRUE);
  m_bMenuIsActive = TRUE;
  Invalidate(TRUE);
  const HWND self = m_hWnd;
  if (HWND parent = ::GetParent(self))
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), kArrowButtonNotification), LPARAM(self));
  // The parent may have destroyed the button meanwhile.
  if (::IsWindow(self) && m_hWnd == self) {
    SetState(FALSE);
    m_bMenuIsActive = FALSE;
    Invalidate(TRUE);
    UpdateWindow();
    if (::GetCapture() == self) ::ReleaseCapture();
  }
  m_handlingArrow = false;
}

void CCustomArrowButton::OnPaint() {
  // The subclassed window's own procedure paints first; otherwise the face would cover the
  // triangle.
  Default();
  // The arrow part: a small triangle pointing right, or down.
  const CRect arrow = GetArrowRect();
  HDC dc = ::GetDC(m_hWnd);
  HBRUSH brush = ::CreateSolidBrush(::GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    // Line i is one pixel thick and 7 - 2i long, so the lengths 7, 5, 3 and 1 narrow to a point.
    const RECT line = m_bRightArrow ? RECT{cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i}
                                    : RECT{cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i};
    ::FillRect(dc, &line, brush);
  }
  ::DeleteObject(brush);
  ::ReleaseDC(m_hWnd, dc);
}
