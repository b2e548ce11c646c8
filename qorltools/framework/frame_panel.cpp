/*
 * Puts a strip with a name and picture buttons along the top of a frame window and turns mouse
 * input on it into button pushes. The frame creates the strip and then its content in WM_CREATE,
 * and places both again on WM_SIZE. The strip asks its owner for the number, pictures and texts of
 * the buttons and reports pushes back through OnPushButton. Button rectangles are cached on first
 * use and dropped when the layout changes. Mouse capture carries the hover state: it is taken over
 * a button, and its loss, in WM_CAPTURECHANGED, is where a pressed button is reported.
 */
#include "qorltools/framework/frame_panel.h"

#include <algorithm>
#include <string>

#include "platform/win32/virtual_keys.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/resources/framework_resources.h"

IMPLEMENT_DYNAMIC(CNamedWindow, CWnd)
IMPLEMENT_DYNCREATE(CFramePanel, CFrameWnd)

namespace {

constexpr UINT kHelpHitTest = 0x0366;  // WM_HELPHITTEST
constexpr COLORREF kButtonKey = RGB(255, 0, 0);

// The high bit tells whether the button is down; the low bit is only a toggle. The state belongs
// to the message being handled, not to the moment of the call.
bool LeftButtonDown() { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; }

}  // namespace

// The strip.

BOOL CNamedWindow::Create(CFramePanel* owner, int width) {
  // Set before the window exists, because messages already arrive while it is being created.
  m_owner = owner;
  static const std::wstring registered = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  if (!CWnd::Create(registered.c_str(), L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, NAMEDWINDOW_HEIGHT), owner,
                    NAMEDWINDOW_ID))
    return FALSE;
  m_tooltip.Create(this, 1);
  m_tooltip.SetDelayTime(500);
  return TRUE;
}

int CNamedWindow::GetButtonState(int button) const {
  const int* state = m_buttonStates.Find(button);
  return state != nullptr ? *state : 0;
}

void CNamedWindow::LayOutButtons() {
  m_buttonRects.Clear();
  if (m_owner == nullptr || m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  int x = client.right;
  const int count = m_owner->GetButtonNbr();
  for (int i = 0; i < count; ++i) {
    CBitmap picture;
    CBitmap* bitmap = &picture;
    // The owner can fill the local bitmap or point to another one. A button without a picture gets
    // no rectangle, so it takes no space and cannot be hit.
    if (m_owner->LoadButtonBitmap(i, bitmap) == PANELBUTTON_NONE || bitmap == nullptr) continue;
    BITMAP info{};
    if (bitmap->GetSafeHandle() == nullptr || bitmap->GetBitmap(&info) == 0) continue;
    const int top = (client.Height() - info.bmHeight) / 2;
    // Buttons run from right to left with 2 pixels between them. In a client area of 200 by 20
    // with 12 by 12 pictures, button 0 spans x 186 to 198 and y 4 to 16, and button 1 spans x 172
    // to 184.
    const RECT r{x - info.bmWidth - 2, top, x - 2, top + info.bmHeight};
    m_buttonRects.Insert(i, r);
    x = r.left;
  }
}

CRect CNamedWindow::GetButtonRect(int button) {
  // An empty cache means no layout yet, so any caller may ask without laying out first.
  if (m_buttonRects.GetCount() == 0) LayOutButtons();
  const RECT* r = m_buttonRects.Find(button);
  return r != nullptr ? CRect(*r) : CRect();
}

int CNamedWindow::ButtonAt(CPoint point) {
  const int count = m_owner != nullptr ? m_owner->GetButtonNbr() : 0;
  for (int i = 0; i < count; ++i)
    if (GetButtonRect(i).PtInRect(point)) return i;
  return -1;
}

void CNamedWindow::InvalidateButton(int button) {
  if (button < 0 || m_hWnd == nullptr) return;
  CRect r = GetButtonRect(button);
  // Paint draws the frame 2 pixels outside the picture, so the same margin is invalidated;
  // otherwise parts of an old frame would stay.
  r.InflateRect(2, 2);
  InvalidateRect(&r, FALSE);
}

void CNamedWindow::Paint() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  CDC* dc = CDC::FromHandle(hdc);
  CRect client;
  GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  const int count = m_owner != nullptr ? m_owner->GetButtonNbr() : 0;
  int textRight = client.right;
  if (count > 0) {
    // The button with the highest index is the leftmost, so the name has to end before it.
    const CRect last = GetButtonRect(count - 1);
    if (!last.IsRectEmpty()) textRight = last.left;
  }
  std::wstring name;
  const int length = GetWindowTextLength();
  if (length > 0) {
    // GetWindowText also writes a terminator, so one extra unit is reserved and cut off again
    // afterwards.
    name.resize(size_t(length) + 1);
    GetWindowText(name.data(), length + 1);
    name.resize(size_t(length));
  }
  HGDIOBJ oldFont = dc->SelectObject(GetBoldFont()->GetSafeHandle());
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc->SetBkMode(TRANSPARENT);
  CRect text(client.left + 5, client.top, textRight - 5, client.bottom);
  dc->DrawText(name, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  for (int i = 0; i < count; ++i) {
    const CRect r = GetButtonRect(i);
    if (r.IsRectEmpty()) continue;
    CBitmap picture;
    CBitmap* bitmap = &picture;
    const unsigned kind = m_owner->LoadButtonBitmap(i, bitmap);
    if (kind == PANELBUTTON_NONE || bitmap == nullptr) continue;
    DrawTransparentCBitmap(dc, *bitmap, r.left, r.top, kButtonKey, 1.0f, -1, -1, kind == PANELBUTTON_ALPHA ? 1 : 0);
    // The button under the mouse shows the mouse state; the others show the state stored for them.
    const int state = i == m_hotButton ? m_mouseState : GetButtonState(i);
    CRect frame = r;
    frame.InflateRect(2, 2);
    if (state == NAMEDWINDOW_PRESSED)
      dc->Draw3dRect(&frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (state == NAMEDWINDOW_HOT)
      dc->Draw3dRect(&frame, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  EndPaint(m_hWnd, &ps);
}

// Only marks the button and takes the capture. The owner hears of the push when the capture is
// lost with the mouse button up.
void CNamedWindow::Press(int button) {
  const int old = m_hotButton;
  m_mouseState = NAMEDWINDOW_PRESSED;
  m_hotButton = button;
  if (GetCapture() != this) SetCapture();
  InvalidateButton(old);
  InvalidateButton(button);
}

LRESULT CNamedWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZEPARENT: {
      auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      if (layout == nullptr) return 0;
      RECT& r = layout->rect;
      ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, NAMEDWINDOW_HEIGHT, SWP_NOZORDER | SWP_NOACTIVATE);
      // Lowering the top takes the strip's height out of the rectangle the frame has left, so the
      // content is placed below it.
      r.top += NAMEDWINDOW_HEIGHT;
      return 0;
    }
    case WM_SIZE:
      // The buttons are aligned to the right edge, so a new width moves them all.
      m_buttonRects.Clear();
      break;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_MOUSEMOVE: {
      const int button = ButtonAt(CPoint(lParam));
      if (button >= 0) {
        const bool active = button == m_hotButton && (m_mouseState == NAMEDWINDOW_HOT || m_mouseState == NAMEDWINDOW_PRESSED);
        // Moves within the same button change nothing. Sliding from a pressed button to another
        // makes that one hot, not pressed, so letting go there pushes neither.
        if (!active) {
          const int old = m_hotButton;
          m_mouseState = NAMEDWINDOW_HOT;
          m_hotButton = button;
          if (m_owner != nullptr) {
            // Tool ids start at 0 with the first button.
            CXTString<wchar_t> title, body = m_owner->LoadButtonText(button);
            m_tooltip.SetText(unsigned(button), title, body);
          }
          // With the capture, moves outside the strip still arrive here, which is how leaving a
          // button at the edge is noticed.
          if (GetCapture() != this) SetCapture();
          InvalidateButton(old);
          InvalidateButton(button);
        }
      } else if (GetCapture() == this) {
        // Leads to WM_CAPTURECHANGED, which clears the hot button. If the mouse button is still
        // down, no push is reported, so sliding off cancels it.
        ReleaseCapture();
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int button = ButtonAt(CPoint(lParam));
      if (button >= 0) Press(button);
      return 0;
    }
    // The second press of a quick pair arrives as this message instead of WM_LBUTTONDOWN, so on a
    // button it has to press as well. Elsewhere the owner is told -1.
    case WM_LBUTTONDBLCLK: {
      const int button = ButtonAt(CPoint(lParam));
      if (button >= 0) {
        Press(button);
        return 0;
      }
      if (m_owner != nullptr) m_owner->OnPushButton(-1);
      m_hotButton = m_mouseState = NAMEDWINDOW_NO_BUTTON;
      if (GetCapture() == this) ReleaseCapture();
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == this) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: {
      const int hot = m_hotButton;
      // The capture is also lost when the pointer leaves or another window takes it; only a
      // pressed button with the mouse button up is a push.
      if (m_mouseState == NAMEDWINDOW_PRESSED && !LeftButtonDown()) {
        if (m_owner != nullptr) m_owner->OnPushButton(hot);
        m_buttonStates.Insert(hot, GetButtonState(hot) & ~NAMEDWINDOW_PRESSED);
      }
      if (m_mouseState != NAMEDWINDOW_NO_BUTTON) m_mouseState = 0;
      m_hotButton = NAMEDWINDOW_NO_BUTTON;
      InvalidateButton(hot);
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// The panel.

CFramePanel::~CFramePanel() = default;

// The index is ignored, so each button gets the same close picture unless the panel provides
// others. The caller's bitmap object takes over the loaded handle.
unsigned CFramePanel::LoadButtonBitmap(int, CBitmap*& bitmap) {
  if (bitmap == nullptr) return PANELBUTTON_NONE;
  bitmap->Attach(LoadBitmapW(xFrameworkResources(), MAKEINTRESOURCEW(IDB_PANEL_CLOSE)));
  return PANELBUTTON_TRANSPARENT;
}

CXTString<wchar_t> CFramePanel::LoadButtonText(int) {
  xFrameworkResources();
  return xLoadString(IDS_CLOSE_PANEL);
}

int CFramePanel::GetNameWndHeight() const {
  if (m_nameWnd.m_hWnd == nullptr) return 0;
  CRect r;
  m_nameWnd.GetWindowRect(&r);
  return r.Height();
}

void CFramePanel::SetName(const CXTString<wchar_t>& name) {
  if (m_nameWnd.m_hWnd == nullptr) return;
  m_nameWnd.SetWindowText(name);
  m_nameWnd.Invalidate();
}

void CFramePanel::SetButtonState(int button, int bits, bool set) {
  // Only the given bits change: setting 2 on state 1 gives 3, and clearing 2 again gives 1.
  const int state = set ? m_nameWnd.GetButtonState(button) | bits : m_nameWnd.GetButtonState(button) & ~bits;
  m_nameWnd.SetButtonState(button, state);
  if (state != 0) InvalidateButton(button);
}

void CFramePanel::InvalidateButton(int button) {
  if (button < 0 || m_nameWnd.m_hWnd == nullptr) return;
  m_nameWnd.InvalidateButton(button);
}

void CFramePanel::AddToolbar(CWnd* toolbar, int) {
  if (toolbar == nullptr || toolbar->m_hWnd == nullptr) return;
  toolbar->ShowWindow(SW_SHOWNOACTIVATE);
  // The message carries no real size; the WM_SIZE handler measures the window itself. Posting it
  // delays the new layout until the current work is done.
  PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void CFramePanel::RemoveToolbar(CWnd* toolbar) {
  if (toolbar == nullptr || toolbar->m_hWnd == nullptr) return;
  toolbar->ShowWindow(SW_HIDE);
  PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

int CFramePanel::UpdateWindowsPosition() {
  if (m_nameWnd.m_hWnd == nullptr || m_hWnd == nullptr || (GetStyle() & WS_VISIBLE) == 0) return 0;
  m_nameWnd.ForgetLayout();
  CRect client;
  GetClientRect(&client);
  m_nameWnd.SetWindowPos(nullptr, 0, 0, client.Width(), NAMEDWINDOW_HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_nameWnd.ForgetLayout();
  const int count = GetButtonNbr();
  int left = -1;
  if (count > 0) {
    const CRect last = m_nameWnd.GetButtonRect(count - 1);
    if (!last.IsRectEmpty()) left = last.left;
  }
  // Starts at the leftmost of the old and new button edges, so buttons that moved right leave
  // nothing behind: with 172 now and 150 before, it starts at 140. Without buttons, left is -1 and
  // the whole strip is repainted.
  CRect repaint(std::min(left, m_lastButtonsLeft) - 10, 0, client.right, NAMEDWINDOW_HEIGHT);
  m_nameWnd.InvalidateRect(&repaint, FALSE);
  m_lastButtonsLeft = left;
  return 1;
}

void CFramePanel::RecalcLayout(BOOL notify) {
  // The base class gives the content its full width first; the code below then trims that result.
  CFrameWnd::RecalcLayout(notify);
  // The content keeps 2 pixels free on the right.
  if (m_content == nullptr || m_content->m_hWnd == nullptr || m_hWnd == nullptr) return;
  CRect r;
  m_content->GetWindowRect(&r);
  ScreenToClient(&r);
  ::SetWindowPos(m_content->m_hWnd, HWND_BOTTOM, r.left, r.top, std::max(0, int(r.Width()) - 2), r.Height(), SWP_NOACTIVATE);
}

BOOL CFramePanel::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // A system colour serves as a class brush when given as its index plus one. The static string
  // keeps the class name valid after this method returns.
  static const std::wstring registered =
      AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1)));
  cs.lpszClass = registered.c_str();
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return TRUE;
}

LRESULT CFramePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // The base class reads this pointer as its own creation context, so it is cleared before the
      // message is passed on.
      if (cs != nullptr) cs->lpCreateParams = nullptr;
      if (CFrameWnd::WindowProc(message, wParam, lParam) == -1) return -1;
      if (!m_nameWnd.Create(this, cs != nullptr ? cs->cx : 0)) return -1;
      if (InitControl(int(AFX_IDW_PANE_FIRST), m_ownsContent) == 0) return -1;
      // InitControl may leave m_content unset; the child with the first pane id is then taken as
      // the content.
      if (m_content == nullptr) m_content = GetDlgItem(int(AFX_IDW_PANE_FIRST));
      UpdateWindowsPosition();
      return 0;
    }
    case WM_DESTROY:
      if (m_content != nullptr) {
        CWnd* content = m_content;
        // Cleared before the content is destroyed, so a layout during the teardown no longer
        // touches it. The object itself is deleted only if the panel owns it.
        m_content = nullptr;
        if (content->m_hWnd != nullptr) content->DestroyWindow();
        if (m_ownsContent != 0) delete content;
      }
      break;
    case WM_SIZE: {
      UpdateWindowsPosition();
      RecalcLayout();
      // Skips CFrameWnd, whose own handling of this message would lay out the frame a second time.
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      OnDraw(CDC::FromHandle(dc));
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    default:
      if (message == kHelpHitTest) return m_hWnd != nullptr && GetDlgCtrlID() != 0 ? GetDlgCtrlID() + 0x50000 : 0;
      break;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}
