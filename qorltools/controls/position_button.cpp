/*
 * Draws a button as a grid with one marked cell and moves the mark to the cell where the mouse is
 * released. The choice is kept as one column bit and one row bit, translated to and from cell
 * indexes that depend on the grid size. Painting arrives by custom draw or, without XP common
 * controls, by owner draw, and both ways end in the same drawing routine.
 */
#include "qorltools/controls/position_button.h"

#include <algorithm>

#include "platform/win32/item_views.h"
#include "qorltools/services/profile_utils.h"

IMPLEMENT_DYNAMIC(CPositionButton, CButton)

namespace {

constexpr COLORREF kChosen = 0xC0C0C0;

// A grid line, solid or every other pixel.
void GridLine(HDC dc, int x0, int y0, int x1, int y1, bool dotted) {
  if (!dotted) {
    RECT r{x0, y0, std::max(x0 + 1, x1), std::max(y0 + 1, y1)};
    ::FillRect(dc, &r, HBRUSH(::GetStockObject(BLACK_BRUSH)));
    return;
  }
  // The step is 2 only along the line's length; across it the single pixel must still be visited.
  for (int x = x0; x < std::max(x0 + 1, x1); x += (x1 > x0 ? 2 : 1))
    for (int y = y0; y < std::max(y0 + 1, y1); y += (y1 > y0 ? 2 : 1)) ::SetPixel(dc, x, y, 0);
}

}  // namespace

CPositionButton::~CPositionButton() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

void CPositionButton::SetGrid(int columns, int rows) {
  m_columns = std::max(1, columns);
  m_rows = std::max(1, rows);
  if (m_hWnd != nullptr) Invalidate();
}

void CPositionButton::SetPosition(int flags) {
  m_position = flags;
  if (m_hWnd != nullptr) Invalidate();
}

void CPositionButton::SetPosition(int x, int y) {
  // Each axis has just three flag bits, so larger grids leave the position unchanged.
  if (m_columns > 3 || m_rows > 3) return;
  // In a 3 x 3 grid x = 2, y = 1 gives 0x4 | 0x10 = 0x14. With two columns the second takes the
  // right bit, not the centre one.
  const int column = m_columns == 1 ? POSITION_LEFT : (m_columns == 2 && x == 1) ? POSITION_RIGHT : (1 << x) & 0x7;
  const int row = m_rows == 1 ? POSITION_TOP : (m_rows == 2 && y == 1) ? POSITION_BOTTOM : (1 << (y + 3)) & 0x38;
  SetPosition(column | row);
}

void CPositionButton::GetPosition(int& x, int& y) const {
  // Shifting turns the bits 1, 2, 4 into 0, 1, 2; the limit then maps the right bit to index 1 in
  // a two-column grid.
  x = std::min((m_position >> 1) & 3, m_columns - 1);
  y = std::min((m_position >> 4) & 3, m_rows - 1);
}

void CPositionButton::GetPositionFromCursor(const CPoint& point, int& x, int& y) const {
  CRect client;
  GetClientRect(&client);
  const int w = client.Width() / m_columns, h = client.Height() / m_rows;
  // A release outside the button can give negative or large coordinates, which clamp to the edge
  // cells.
  x = w > 0 ? std::clamp(int(point.x) / w, 0, m_columns - 1) : 0;
  y = h > 0 ? std::clamp(int(point.y) / h, 0, m_rows - 1) : 0;
}

void CPositionButton::Draw(CDC* dc, const CRect& rect) {
  CRect r = rect;
  dc->FillSolidRect(&r, IsWindowEnabled() ? RGB(255, 255, 255) : kChosen);
  dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
  r.DeflateRect(1, 1);
  // At least 1, or the line loops below would not advance in a tiny rectangle.
  const int w = std::max(1, r.Width() / m_columns), h = std::max(1, r.Height() / m_rows);
  const bool dotted = r.Width() >= 32 && r.Height() >= 32;
  for (int x = r.left; x < r.right; x += w) GridLine(dc->m_hDC, x, r.top, x, r.bottom, dotted);
  for (int y = r.top; y < r.bottom; y += h) GridLine(dc->m_hDC, r.left, y, r.right, y, dotted);
  int cx = 0, cy = 0;
  GetPosition(cx, cy);
  CRect cell(r.left + cx * w, r.top + cy * h, r.left + (cx + 1) * w, r.top + (cy + 1) * h);
  cell.DeflateRect(1, 1);
  dc->FillSolidRect(&cell, kChosen);
}

void CPositionButton::DrawItem(DRAWITEMSTRUCT* item) {
  Draw(CDC::FromHandle(item->hDC), CRect(item->rcItem));
}

void CPositionButton::ChooseDrawing() {
  // The button type is a value, not separate flags, so the whole mask is cleared before owner draw
  // is set.
  if (!IsXPCommonControls()) ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CPositionButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  ChooseDrawing();
}

LRESULT CPositionButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const LRESULT result = CButton::WindowProc(message, wParam, lParam);
    ChooseDrawing();
    return result;
  }
  if (message == WM_LBUTTONUP) {
    int x = 0, y = 0;
    GetPositionFromCursor(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), x, y);
    // Set before the base class handles the release, so a click handler in the parent already
    // reads the new cell.
    SetPosition(x, y);
    UpdateWindow();
  }
  return CButton::WindowProc(message, wParam, lParam);
}

BOOL CPositionButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY && lParam != 0 && reinterpret_cast<const NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    Draw(CDC::FromHandle(cd->hdc), CRect(cd->rc));
    *result = CDRF_SKIPDEFAULT;
    return TRUE;
  }
  return CButton::OnChildNotify(message, wParam, lParam, result);
}
