/*
 * Draws a button window as a title with a horizontal line on each side and, on request, a toggle
 * picture at the right end. A window arrives through SubclassStatic or by creation, and
 * PreSubclassWindow makes it owner-drawn so that painting reaches DrawItem. DrawItem also records
 * the button rectangle, which OnLButtonDown and OnTimer use for their hit tests. A timer started
 * by a mouse move or by SetFlag follows the cursor and keeps the hot flag current. The two
 * pictures are shared, and g_instances decides when they are freed.
 */
#include "qorltools/framework/separator_ctrl.h"

#include <algorithm>
#include <vector>

#include "platform/win32/gdi.h"
#include "qorltools/resources/framework_resources.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/xstring.h"

namespace {

constexpr int kTextIndent = 16;
constexpr int kLineThickness = 2;
constexpr int kButtonSize = 14;
constexpr COLORREF kTransparent = RGB(255, 0, 0);
constexpr UINT kFollowPeriod = 200;
constexpr int kTitleLineHeight = 20;

// Shared by every separator; the last one destroyed frees them.
CBitmap g_pictures[2];
int g_instances = 0;

// Loads a picture at its first use. While the handle is null the next call tries again, which also
// brings the pictures back after the last separator freed them.
CBitmap& Picture(bool second) {
  CBitmap& picture = g_pictures[second ? 1 : 0];
  if (picture.GetSafeHandle() == nullptr)
    LoadDIBBitmap(picture, xFrameworkResources(), second ? IDB_SEPARATOR_BUTTON_ON : IDB_SEPARATOR_BUTTON);
  return picture;
}

void FillWith(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

// The window text with its markup.
CXTString<wchar_t> TitleOf(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::vector<wchar_t> text(size_t(length) + 1, L'\0');
  ::GetWindowTextW(hwnd, text.data(), length + 1);
  return CXTString<wchar_t>(text.data());
}

}  // namespace

IMPLEMENT_DYNCREATE(CSeparatorCtrl, CButton)

BEGIN_MESSAGE_MAP(CSeparatorCtrl, CButton)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CSeparatorCtrl::CSeparatorCtrl() { ++g_instances; }

CSeparatorCtrl::CSeparatorCtrl(bool autoDelete) : m_autoDelete(autoDelete) { ++g_instances; }

CSeparatorCtrl::~CSeparatorCtrl() {
  // The handle map is asked first, because the window is destroyed here only while it still
  // belongs to this object.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  if (--g_instances == 0)
    for (CBitmap& picture : g_pictures) picture.DeleteObject();
}

int CSeparatorCtrl::InstanceCount() { return g_instances; }

bool CSeparatorCtrl::PicturesLoaded() { return g_pictures[0].GetSafeHandle() != nullptr || g_pictures[1].GetSafeHandle() != nullptr; }

int CSeparatorCtrl::SubclassStatic(HWND hwnd) {
  if (hwnd == nullptr) return 0;
  // A window that already has an owner is not subclassed again; the answer is 1 when that owner is
  // a separator, else 0.
  if (CWnd* owner = FromHandlePermanent(hwnd)) return dynamic_cast<CSeparatorCtrl*>(owner) != nullptr;
  // Once subclassing succeeds the object lives as long as its window and PostNcDestroy frees it;
  // after a failure it has no window, so it is deleted here.
  auto* separator = new CSeparatorCtrl(true);
  if (!separator->SubclassWindow(hwnd)) {
    delete separator;
    return 0;
  }
  return 1;
}

void CSeparatorCtrl::PreSubclassWindow() {
  // The low three bits are cleared before the new type goes in: a group box has type 7, and 7 |
  // 0xB would give 0xF, while 0 | 0xB gives BS_OWNERDRAW. The window also moves below its siblings
  // in the Z order.
  const DWORD style = GetStyle();
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR((style & ~DWORD(0x7)) | BS_OWNERDRAW));
  ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
}

int CSeparatorCtrl::OnCreate(CREATESTRUCTW*) {
  const int result = int(Default());
  if (result != -1) PreSubclassWindow();
  return result;
}

void CSeparatorCtrl::PostNcDestroy() {
  // The object is gone after this line, so no caller may use it once the window is destroyed.
  if (m_autoDelete) delete this;
}

void CSeparatorCtrl::DrawItem(DRAWITEMSTRUCT* item) {
  if (item == nullptr) return;
  HDC dc = item->hDC;
  const RECT client = item->rcItem;
  const int width = client.right - client.left;
  // The title line is the top of a taller window (a group box keeps its
  // height until the layout places it at the line's height).
  const int titleHeight = std::min<int>(client.bottom - client.top, kTitleLineHeight);
  const DWORD style = GetStyle();
  const COLORREF color = ::GetSysColor((style & WS_DISABLED) != 0 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  const CXTString<wchar_t> title = TitleOf(m_hWnd);
  CDC* cdc = CDC::FromHandle(dc);
  HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(SendMessage(WM_GETFONT)));
  const CSize size = DrawEnhancedText(cdc, title, client.left + kTextIndent, client.top, width - 10, -1,
                                      ETEXT_MEASURE, nullptr);

  // BS_CENTER is the left and right bits together, so the mask tells all cases apart. With a width
  // of 200 and a text 60 wide, left is 70 when centred, 124 when right-aligned and 16 otherwise. A
  // text 14 high in a 20-pixel title line starts at 3.
  auto textRect = [&](SIZE s) {
    const DWORD align = style & BS_CENTER;
    const int left = align == BS_CENTER ? (width - s.cx) / 2 : (align == BS_RIGHT ? width - s.cx - kTextIndent : kTextIndent);
    const int top = (titleHeight - s.cy) / 2;
    return RECT{client.left + left, client.top + top, client.left + left + s.cx, client.top + top + s.cy};
  };
  const RECT at = textRect(size);
  HWND parent = ::GetParent(m_hWnd);
  // The parent may set colours in the context while it answers, so the background mode and text
  // colour are set after this call.
  HBRUSH brush = parent != nullptr ? HBRUSH(::SendMessageW(parent, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(m_hWnd)))
                                   : nullptr;
  if (brush != nullptr) {
    // A longer old text disappears under the rectangle of its size.
    const RECT fill = size.cx < m_lastTextSize.cx ? textRect(m_lastTextSize) : at;
    ::FillRect(dc, &fill, brush);
  } else {
    FillWith(dc, at, ::GetSysColor(COLOR_BTNFACE));
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, color);
  DrawEnhancedText(cdc, title, at.left, at.top, size.cx + kTextIndent, -1, 0, nullptr);

  // The lines run near the foot of the text: with the top at 3 and a height of 14, y is 11 and the
  // line covers rows 11 and 12.
  const int y = at.top + size.cy - 6;
  const bool hasButton = (m_flags & SEPARATOR_HAS_BUTTON) != 0;
  FillWith(dc, RECT{client.left, y, at.left - 4, y + kLineThickness}, color);
  // With a left-aligned text 60 wide, the text ends at 76 and the line starts at 79. It stops one
  // pixel before the button rectangle.
  const RECT right = hasButton ? RECT{client.left + size.cx + 19, y, client.right - 21, y + kLineThickness}
                               : RECT{at.right + 4, y, client.right, y + kLineThickness};
  FillWith(dc, right, color);
  if (hasButton) {
    DrawTransparentCBitmap(cdc, Picture((m_flags & SEPARATOR_BUTTON_ON) != 0), client.right - 17, client.top + 2,
                           kTransparent, (m_flags & SEPARATOR_HOT) != 0 ? 1.0f : 0.6f, kButtonSize, kButtonSize);
    m_buttonRect = RECT{client.right - 20, client.top + 2, client.right - 5, client.top + 17};
  }
  ::SelectObject(dc, oldFont);
  m_lastTextSize = CXSize(size);
}

void CSeparatorCtrl::StartFollowing() {
  // Mouse moves stop arriving once the cursor is outside the window, so leaving is noticed by
  // polling five times a second.
  SetTimer(kFollowTimer, kFollowPeriod);
  m_flags |= SEPARATOR_FOLLOWING;
}

void CSeparatorCtrl::StopFollowing() {
  KillTimer(kFollowTimer);
  m_flags &= ~unsigned(SEPARATOR_FOLLOWING);
}

void CSeparatorCtrl::SetFlag(unsigned flag, bool set) {
  // The test sees the flags as they were before this call, so giving a separator its button does
  // not start the timer by itself.
  if ((m_flags & SEPARATOR_HAS_BUTTON) != 0 && m_hWnd != nullptr) {
    const bool following = (m_flags & SEPARATOR_FOLLOWING) != 0;
    if (set && !following) StartFollowing();
    else if (!set && following) StopFollowing();
  }
  m_flags = set ? (m_flags | flag) : (m_flags & ~flag);
}

void CSeparatorCtrl::OnMouseMove(UINT, CPoint) {
  if ((m_flags & SEPARATOR_HAS_BUTTON) != 0 && (m_flags & SEPARATOR_FOLLOWING) == 0) StartFollowing();
}

void CSeparatorCtrl::OnLButtonDown(UINT, CPoint point) {
  if (!::PtInRect(&m_buttonRect, point)) return;
  SetFlag(SEPARATOR_BUTTON_ON, !IsFlagSet(SEPARATOR_BUTTON_ON));
  HDC dc = ::GetDC(m_hWnd);
  // The old picture is painted over here, since OnEraseBkgnd paints nothing and DrawItem fills
  // only the title's rectangle.
  FillWith(dc, m_buttonRect, ::GetSysColor(COLOR_BTNFACE));
  ::ReleaseDC(m_hWnd, dc);
  InvalidateRect(&m_buttonRect);
  // The message goes last: the parent may destroy the window while handling it, and an
  // auto-deleted object goes with it.
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), 0), LPARAM(m_hWnd));
}

void CSeparatorCtrl::OnTimer(UINT_PTR id) {
  if (id != kFollowTimer) {
    Default();
    return;
  }
  POINT cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  RECT client;
  GetClientRect(&client);
  // The tick that stops the timer still runs the test below, so the hot state is cleared after the
  // cursor has left.
  if (!::PtInRect(&client, cursor) && (m_flags & SEPARATOR_HAS_BUTTON) != 0) StopFollowing();
  const bool over = ::PtInRect(&m_buttonRect, cursor) != 0;
  if (over != ((m_flags & SEPARATOR_HOT) != 0)) {
    m_flags = over ? (m_flags | SEPARATOR_HOT) : (m_flags & ~unsigned(SEPARATOR_HOT));
    InvalidateRect(&m_buttonRect, TRUE);
  }
}

LRESULT CSeparatorCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETTEXT) return CButton::WindowProc(message, wParam, lParam);
  // Redrawing is off while the base class stores the text, so that it paints nothing of its own;
  // the whole separator is then redrawn at once.
  SendMessage(WM_SETREDRAW, FALSE);
  const LRESULT result = CButton::WindowProc(message, wParam, lParam);
  SendMessage(WM_SETREDRAW, TRUE);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  return result;
}
