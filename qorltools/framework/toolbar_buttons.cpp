/*
 * Creates the combo box or edit box that a toolbar button carries and keeps it fitted to the
 * button's place. CreateOn makes the control as a child of the toolbar with a provisional size;
 * OnMove then positions it from m_rect, which has to be set first, and does nothing while there is
 * no window.
 */
#include "qorltools/framework/toolbar_buttons.h"

#include <algorithm>

#include "qorltools/framework/dockable_pane.h"

IMPLEMENT_DYNCREATE(CMFCToolBarButton, CObject)
IMPLEMENT_DYNCREATE(CMFCToolBarComboBoxButton, CMFCToolBarButton)
IMPLEMENT_DYNCREATE(CMFCToolBarEditBoxButton, CMFCToolBarButton)

namespace {

// The default width of a control whose place has none.
constexpr int kDefaultControlWidth = 150;
// The height of a drop-down list's field and its list together.
constexpr int kComboListHeight = 200;

int FieldHeight(HWND wnd) {
  HDC dc = ::GetDC(wnd);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::ReleaseDC(wnd, dc);
  // Text height plus 8 pixels, at least 20: a height of 16 gives 24, one of 11 gives 20.
  return std::max<int>(int(metrics.tmHeight) + 8, 20);
}

}  // namespace

CMFCToolBarComboBoxButton::~CMFCToolBarComboBoxButton() {
  if (m_combo.m_hWnd != nullptr) m_combo.DestroyWindow();
}

bool CMFCToolBarComboBoxButton::CreateOn(CMFCToolBar& toolbar) {
  const int width = m_width > 0 ? m_width : kDefaultControlWidth;
  return m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | m_style, CRect(0, 0, width, kComboListHeight),
                        &toolbar, m_nID) != FALSE;
}

void CMFCToolBarComboBoxButton::OnMove() {
  if (m_combo.m_hWnd == nullptr) return;
  CRect field;
  m_combo.GetWindowRect(&field);
  // The window's own height is used but capped at one field; an empty rectangle falls back to the
  // field height.
  const int height = field.Height() > 0 ? std::min<int>(field.Height(), FieldHeight(m_combo.m_hWnd)) : FieldHeight(m_combo.m_hWnd);
  // With centring on, a field 22 high in a place 30 high moves down by 4; a field taller than its
  // place stays at the top.
  const int top = s_centerVert ? int(m_rect.top) + std::max(0, (m_rect.Height() - height) / 2) : int(m_rect.top);
  m_combo.SetWindowPos(nullptr, m_rect.left, top, std::max(0, m_rect.Width()), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

CMFCToolBarEditBoxButton::~CMFCToolBarEditBoxButton() {
  if (m_edit.m_hWnd != nullptr) m_edit.DestroyWindow();
}

bool CMFCToolBarEditBoxButton::CreateOn(CMFCToolBar& toolbar) {
  const int width = m_width > 0 ? m_width : kDefaultControlWidth;
  return m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | m_style, CRect(0, 0, width, 20), &toolbar, m_nID) !=
         FALSE;
}

void CMFCToolBarEditBoxButton::OnMove() {
  if (m_edit.m_hWnd == nullptr) return;
  // Never taller than the place, yet at least one pixel even when the place is empty. Unlike the
  // combo box, the edit is always centred.
  const int height = std::min<int>(FieldHeight(m_edit.m_hWnd), std::max<int>(m_rect.Height(), 1));
  const int top = int(m_rect.top) + std::max(0, (m_rect.Height() - height) / 2);
  m_edit.SetWindowPos(nullptr, m_rect.left, top, std::max(0, m_rect.Width()), height, SWP_NOZORDER | SWP_NOACTIVATE);
}
