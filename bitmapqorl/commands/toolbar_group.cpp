/*
 * Gives toolbar groups their popup of sub-commands and implements a floating toolbar that fades as
 * the cursor moves away. Show places the toolbar in a caption-less layered frame and starts a
 * timer. For a first period the opacity is left alone; after that each timer tick measures the
 * cursor's distance from the frame and steps the opacity to the matching value. The frame pointer,
 * show time, current and target opacity and the fading bit are the state these steps share.
 */
#include "bitmapqorl/commands/toolbar_group.h"

#include "platform/win32/gdi.h"

#include <algorithm>
#include <cstdlib>

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/kernel.h"
#include "qorltools/runtime/xthread.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_styles.h"
#include "platform/win32/window_timers.h"

// --- group commands ------------------------------------------------------------------

void CToolbarGroupCommand::OnInitAccess() {
  SetState(CS_PASSIVE, 1);
  CCommandAccess& access = GetAccess();
  // The access already holds these values when GetCommandInfo receives it, so keep this order.
  access.SetAccess(0, 0, ACCESS_NO_MENU | ACCESS_TOOLBAR | ACCESS_TOOLBAR_MENU | ACCESS_MENU_BUTTON);
  GetCommandInfo(access, m_info);
  // Comes after GetCommandInfo so that a group is always a simple command, whatever class was
  // filled in there.
  m_info.id.SetClass(COMMAND_SIMPLE);
}

int CToolbarGroupCommand::OnGetHelp(HelpInfo type, CXTString<wchar_t>& text) {
  // The help text comes from m_info, which OnInitAccess fills, so that has to run first.
  return GetCommandHelp(type, text, m_info.help, nullptr);
}

// Returns the picked command id, or 0 when there is no manager or frame, the menu cannot be
// created, or it ends up empty. Callers must treat 0 as no choice.
unsigned int CToolbarGroupCommand::TrackSubCommands(CPoint point, const unsigned int* ids, int count) {
  CCommandMgr* manager = GetCommandMgr();
  CCommandFrameWnd* frame = GetCommandFrameWnd();
  if (manager == nullptr || frame == nullptr) return 0;
  CCommandMenu menu(manager, true);
  if (!menu.CreatePopupMenu()) return 0;
  for (int i = 0; i < count; ++i) menu.InsertCommand(ids[i], 0xFFFFFFFFu, nullptr);
  // The menu's own count is tested, not the count argument, so nothing is tracked if no item was
  // inserted.
  const unsigned int picked = menu.GetMenuItemCount() > 0 ? menu.TrackPopupMenu(point, frame, 0, 0) : 0;
  menu.DestroyMenu();
  return picked;
}

// --- the caption-less frame ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CNoCaptionPaneFrameWnd, CMiniFrameWnd)

LRESULT CNoCaptionPaneFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Cleared before the base class handles WM_CREATE, which therefore already sees a frame without
  // a caption.
  if (message == WM_CREATE) m_captionHeight = 0;
  // The toolbar inside cannot be closed by the user.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) return 0;
  // Dropping WM_CLOSE leaves DestroyWindow as the way to end the frame; it sends no WM_CLOSE, so
  // the toolbar's destructor still works.
  if (message == WM_CLOSE) return 0;
  return CMiniFrameWnd::WindowProc(message, wParam, lParam);
}

// --- the transparent toolbar ---------------------------------------------------------

namespace {

constexpr DWORD kShowPeriod = 2500;
constexpr float kStep = 0.05f;
constexpr UINT kFadePeriod = 200;
// The frame style bit that goes with the layered style.
constexpr DWORD kFloatStyleBit = 0x200;

// Cut to 32 bits, but unsigned differences survive the wrap: from 0xFFFFFFF0 to 0x10 gives 32.
DWORD Ticks() { return DWORD(LayerTickCount()); }

}  // namespace

IMPLEMENT_DYNCREATE(CTransparentToolbar, CCustomToolbar)

void CNoCaptionPaneFrameWnd::SetLayeredAlpha(BYTE alpha) {
  // Remembered even without a window, where only the system call is skipped.
  m_alpha = alpha;
  if (m_hWnd != nullptr) ::SetLayeredWindowAttributes(m_hWnd, 0, alpha, LWA_ALPHA);
}

CTransparentToolbar::CTransparentToolbar() : CCustomToolbar(true) {
  SetCreationFlag(int(WS_VISIBLE | TOOLBAR_SIZE_DYNAMIC), false);
}

CTransparentToolbar::~CTransparentToolbar() {
  // Done here, while the object is still a CTransparentToolbar, so its WindowProc sees WM_DESTROY
  // and stops the timer. The toolbar is a child of the frame and goes first.
  if (m_hWnd != nullptr) DestroyWindow();
  // The frame may have gone already with the window that owned it (it
  // deletes itself then): it is reached through its handle.
  if (m_floatFrameWnd != nullptr && ::IsWindow(m_floatFrameWnd)) ::DestroyWindow(m_floatFrameWnd);
}

int CTransparentToolbar::InitToolbar(CWnd* parent, unsigned int id, int largeIcons) {
  return CCustomToolbar::InitToolbar(parent, id, largeIcons, CXTString<wchar_t>(), 0, true) ? 1 : 0;
}

// Full opacity inside the frame, then a linear fall to 0 at 100 pixels, using the larger of the
// horizontal and vertical distances. For a frame from (0,0) to (200,50) and the cursor at
// (230,90), dx is 30 and dy 40, so the result is 0.6.
float CTransparentToolbar::TargetOpacity(const CRect& frame, const CPoint& cursor) {
  if (frame.PtInRect(cursor)) return 1.0f;
  const int dx = cursor.x < frame.left ? frame.left - cursor.x : cursor.x >= frame.right ? cursor.x - frame.right : 0;
  const int dy = cursor.y < frame.top ? frame.top - cursor.y : cursor.y >= frame.bottom ? cursor.y - frame.bottom : 0;
  const int d = std::max(dx, dy);
  return d < 100 ? float(100 - d) / 100.0f : 0.0f;
}

void CTransparentToolbar::Show(const CPoint& point) {
  if (IsFloating() || m_hWnd == nullptr) return;
  // Starts the period during which UpdateTransparency returns early and the opacity is kept.
  m_showTime = Ticks();
  SetTimer(TRANSPARENT_TOOLBAR_TIMER, kFadePeriod);
  // Floated at the point in a caption-less frame owned by the toolbar's
  // parent; it does not dock.
  auto* frame = new CNoCaptionPaneFrameWnd;
  CWnd* owner = GetToolbarParent();
  const CRect at(point.x, point.y, point.x, point.y);
  if (!frame->CreateEx(WS_EX_TOOLWINDOW | WS_EX_LAYERED, nullptr, L"", WS_POPUP | kFloatStyleBit, at, owner, 0)) {
    delete frame;
    return;
  }
  m_floatFrame = frame;
  m_floatFrameWnd = frame->m_hWnd;
  // The flag is on only while the toolbar is reparented and moved, so code reached from those
  // calls can see it.
  SetFlags(int(TBF_FLOATING), true);
  ::SetParent(m_hWnd, frame->m_hWnd);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetFlags(int(TBF_FLOATING), false);
  OnFirstDisplay();
  // The layout comes before the measurement: the frame was created with no size and takes the
  // toolbar's size below.
  UpdatePanel();
  CRect r;
  GetWindowRect(&r);
  ::SetWindowPos(frame->m_hWnd, nullptr, point.x, point.y, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  // The alpha is set before the frame is shown, so it first appears at the right opacity.
  // SW_SHOWNA shows both windows without activating them.
  frame->SetLayeredAlpha(BYTE(m_opacity * 255.0f));
  ShowWindow(SW_SHOWNA);
  frame->ShowWindow(SW_SHOWNA);
}

int CTransparentToolbar::UpdateTransparency() {
  if (m_showTime != TRANSPARENT_NO_SHOW_TIME || m_floatFrame == nullptr) return 0;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  CRect r;
  m_floatFrame->GetWindowRect(&r);
  m_target = TargetOpacity(r, CPoint(cursor));
  return m_opacity != m_target ? 1 : 0;
}

void CTransparentToolbar::ApplyOpacity(float opacity) {
  if (m_floatFrame == nullptr) return;
  // The fraction is cut off: 0.5 gives 127, 1.0 gives 255.
  m_floatFrame->SetLayeredAlpha(BYTE(opacity * 255.0f));
  ::RedrawWindow(m_floatFrame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CTransparentToolbar::OnFadeTimer() {
  // The fading bit stops a nested call from starting a second fade while the loop below is
  // running.
  if ((m_state & TRANSPARENT_FADING) || m_floatFrame == nullptr || !m_floatFrame->IsWindowVisible()) return;
  m_state |= TRANSPARENT_FADING;
  if (m_showTime != TRANSPARENT_NO_SHOW_TIME && Ticks() - m_showTime > kShowPeriod) m_showTime = TRANSPARENT_NO_SHOW_TIME;
  UpdateTransparency();
  while (m_opacity != m_target) {
    const float step = m_target > m_opacity ? kStep : -kStep;
    const float next = m_opacity + step;
    // Stops before a step would reach or pass the target, which is then assigned exactly. Steps of
    // 0.05 are inexact in binary, so waiting for equality alone might never end the loop.
    if ((step > 0 && next >= m_target) || (step < 0 && next <= m_target)) break;
    m_opacity = next;
    ApplyOpacity(m_opacity);
    // The fade holds up the calling thread, and the target stays fixed meanwhile; a cursor that
    // moves is noticed at the next timer tick.
    CXThread::SleepCurrentThread(10);
  }
  m_opacity = m_target;
  ApplyOpacity(m_opacity);
  m_state &= ~TRANSPARENT_FADING;
}

LRESULT CTransparentToolbar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == TRANSPARENT_TOOLBAR_TIMER) {
    OnFadeTimer();
    return 0;
  }
  // The timer is stopped while the window handle is still valid, then the base class handles the
  // message as usual.
  if (message == WM_DESTROY) KillTimer(TRANSPARENT_TOOLBAR_TIMER);
  return CCustomToolbar::WindowProc(message, wParam, lParam);
}
