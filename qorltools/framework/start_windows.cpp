/*
 * Shows two borderless top-most windows, centres them and gives them the mouse capture, so that a
 * click, a lost capture or a timer ends them. The about window only hides itself: its handlers
 * call HideWindow, and the message loop inside Show notices that and returns to the caller. The
 * splash has no loop of its own and depends on the program's messages; ShowSplashScreen makes it
 * on the heap, and the end of its window deletes the object through PostNcDestroy. c_pSplashWnd
 * holds the current splash, and the destructor clears it.
 */
#include "qorltools/framework/start_windows.h"

#include "platform/mfc/win_app.h"
#include "platform/win32/gdi.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/drawing_helpers.h"

namespace {

constexpr UINT kTitleString = 57344;  // the application's title
// Timer ids are counted per window, so both classes can use the same one.
constexpr UINT_PTR kTimer = 1;
constexpr UINT kSplashMilliseconds = 750;
constexpr COLORREF kPanel = RGB(247, 201, 45);
constexpr COLORREF kPanelShadow = RGB(123, 100, 20);

// A bitmap that is not loaded counts as 0 by 0.
SIZE BitmapSize(const CBitmap& bitmap) {
  BITMAP info{};
  if (bitmap.GetSafeHandle() == nullptr || bitmap.GetBitmap(&info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// --- the about window -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAboutWnd, CWnd)
ON_WM_PAINT()
KP_ON(WM_NCPAINT, self->OnNcPaint(); return true;)
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CAboutWnd::CAboutWnd(int textId, int bitmapId) : m_text(xLoadString(kTitleString)) {
  if (textId != -1) {
    m_text += L"\n\n";
    m_text += xLoadString(static_cast<unsigned>(textId));
  }
  LoadPicture(bitmapId);
}

CAboutWnd::~CAboutWnd() {
  // Done here, while the object is still a CAboutWnd and its message map still answers.
  if (m_hWnd != nullptr) DestroyWindow();
}

void CAboutWnd::LoadPicture(int bitmapId) {
  // A picture that cannot be loaded leaves the text panel.
  if (bitmapId != -1) m_bitmap.LoadBitmap(static_cast<UINT>(bitmapId));
}

void CAboutWnd::Show(int flag, int elapse) {
  m_showFlag = flag;
  m_elapse = elapse;
  const SIZE picture = BitmapSize(m_bitmap);
  const RECT r = HasBitmap() ? RECT{0, 0, picture.cx, picture.cy} : RECT{0, 0, 200, 100};
  // An existing window is shown again at the size it already has; r matters only when the window
  // is created.
  if (m_hWnd == nullptr &&
      !CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(CS_CLASSDC), L"", WS_POPUP, r, nullptr, 0))
    return;
  CenterWindow();
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  // With the capture, clicks over the thread's other windows arrive here too and hide the window.
  SetCapture();
  if (elapse != 0) SetTimer(kTimer, static_cast<UINT>(elapse), nullptr);
  // The window's own loop: every waiting message goes out, then the thread
  // waits for the next one, until the window is hidden or destroyed.
  while (m_hWnd != nullptr && IsWindowVisible()) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
        // The quit message ends this loop as well, so Show returns and the outer loop can receive
        // the reposted one.
        HideWindow();
        return;
      }
      // A message dispatched earlier in this loop may have destroyed the window, so the handle is
      // tested each time. A message that IsDialogMessageW has handled must not be dispatched
      // again.
      if (m_hWnd != nullptr && ::IsDialogMessageW(m_hWnd, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Checked again before waiting: if the last message hid the window, WaitMessage would block
    // until some unrelated message arrived.
    if (m_hWnd == nullptr || !IsWindowVisible()) break;
    ::WaitMessage();
  }
}

void CAboutWnd::Hide() { delete this; }

void CAboutWnd::ChangeBitmap(int bitmapId) {
  // The old picture goes first, so with -1 or a failed load HasBitmap turns false and the text
  // panel is painted.
  m_bitmap.DeleteObject();
  LoadPicture(bitmapId);
  if (m_hWnd != nullptr) DestroyWindow();
}

void CAboutWnd::HideWindow() {
  if (m_hWnd == nullptr) return;
  // Hidden before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED and so
  // comes back here through OnCaptureChanged. By then GetCapture no longer names this window, and
  // the second call ends without another release.
  ShowWindow(SW_HIDE);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CAboutWnd::OnPaint() {
  CPaintDC dc(this);
  if (HasBitmap()) {
    // Pixels of the key colour are left out; nothing else paints them.
    DrawTransparentCBitmap(&dc, m_bitmap, 0, 0, m_keyColor, 1.0f);
    return;
  }
  RECT client;
  GetClientRect(&client);
  HBRUSH panel = ::CreateSolidBrush(kPanel);
  ::FillRect(dc.m_hDC, &client, panel);
  ::DeleteObject(panel);
  dc.Draw3dRect(&client, RGB(255, 255, 255), kPanelShadow);
  ::SetBkMode(dc.m_hDC, TRANSPARENT);
  ::SetTextColor(dc.m_hDC, RGB(0, 0, 0));
  const UINT format = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
  // DT_CALCRECT draws nothing and changes the rectangle it is given, so it works on a copy. In a
  // client area 100 high, a text 40 high starts at (100 - 40) / 2 = 30.
  RECT measure = client;
  const int height = ::DrawTextW(dc.m_hDC, m_text, -1, &measure, format | DT_CALCRECT);
  RECT text = client;
  text.top = (client.bottom - client.top - height) / 2;
  ::DrawTextW(dc.m_hDC, m_text, -1, &text, format);
}

void CAboutWnd::OnTimer(UINT_PTR id) {
  // A window timer repeats until it is killed, and the window may be shown again later.
  KillTimer(id);
  HideWindow();
}

void CAboutWnd::OnLButtonDown(UINT, CPoint) { HideWindow(); }
void CAboutWnd::OnRButtonDown(UINT, CPoint) { HideWindow(); }

void CAboutWnd::OnCaptureChanged(CWnd*) {
  HideWindow();
  Default();
}

// --- the splash screen ----------------------------------------------------------------

int CSplashWnd::c_bShowSplashWnd = 0;
CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_CAPTURECHANGED()
KP_ON(WM_QUERYNEWPALETTE, c.result = self->OnQueryNewPalette(); return true;)
KP_ON(WM_PALETTECHANGED, self->OnPaletteChanged(CWnd::FromHandle(HWND(c.wParam))); return true;)
END_MESSAGE_MAP()

CSplashWnd::~CSplashWnd() {
  if (c_pSplashWnd == this) c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(int enable) { c_bShowSplashWnd = enable; }

void CSplashWnd::ShowSplashScreen(UINT bitmapId, int timer, CWnd* parent) {
  if (c_bShowSplashWnd == 0 || c_pSplashWnd != nullptr) return;
  auto* splash = new CSplashWnd;
  // Set before Create, so that a second call made while the window is being created returns at
  // once.
  c_pSplashWnd = splash;
  splash->m_bitmapId = bitmapId;
  splash->m_timer = timer;
  if (!splash->Create(parent)) {
    // Nothing shown, and no splash left behind.
    if (splash->m_hWnd != nullptr) splash->DestroyWindow();
    else delete splash;
    return;
  }
  splash->UpdateWindow();
}

void CSplashWnd::HideSplashScreen() {
  if (c_pSplashWnd != nullptr) c_pSplashWnd->DestroySplashScreen();
}

BOOL CSplashWnd::Create(CWnd* parent) {
  // Loaded before the window exists, since the picture gives the window its size.
  if (!m_bitmap.LoadBitmap(m_bitmapId)) return FALSE;
  const SIZE size = BitmapSize(m_bitmap);
  return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW)), L"",
                  WS_POPUP | WS_VISIBLE, RECT{0, 0, size.cx, size.cy}, parent, 0);
}

int CSplashWnd::OnCreate(CREATESTRUCTW* create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  OnQueryNewPalette();
  CenterWindow();
  // The timer value is only a switch: 5000 closes the splash after 750 ms just as 1 does, and 0
  // leaves it open until something else closes it.
  if (m_timer != 0) SetTimer(kTimer, kSplashMilliseconds, nullptr);
  SetCapture();
  return 0;
}

void CSplashWnd::OnPaint() {
  CPaintDC dc(this);
  const SIZE size = BitmapSize(m_bitmap);
  HDC memory = ::CreateCompatibleDC(dc.m_hDC);
  // The bitmap stays owned by m_bitmap; it is only lent to the memory DC and is taken out again
  // before that DC is deleted.
  HGDIOBJ old = ::SelectObject(memory, m_bitmap.GetSafeHandle());
  ::BitBlt(dc.m_hDC, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  RECT client;
  GetClientRect(&client);
  ::FrameRect(dc.m_hDC, &client, HBRUSH(::GetStockObject(BLACK_BRUSH)));
}

void CSplashWnd::OnTimer(UINT_PTR) { DestroySplashScreen(); }

void CSplashWnd::DestroySplashScreen() {
  if (m_hWnd != nullptr) DestroyWindow();  // the object goes with its last message
  // The object may already be deleted at this point, so nothing below may touch a member. The main
  // window is repainted at once where the splash covered it.
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->m_hWnd != nullptr) main->UpdateWindow();
}

// This makes the heap the only valid place for a splash.
void CSplashWnd::PostNcDestroy() { delete this; }
