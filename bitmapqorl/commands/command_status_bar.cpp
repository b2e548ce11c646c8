/*
 * Draws the frame's status bar as a row of panes and fills them with help on the current command.
 * A timer calls OnHelpTimer, which waits out any hold and then lets UpdateHelp choose a text;
 * ShowCommandText and SetPaneText store it in m_panes, where Paint finds it. Mouse messages, a
 * second timer and file drags meet in UpdateOnMouseOverItem, which tracks the item under the
 * pointer and switches between the modes kept in m_flags. Init comes first, as it creates the
 * window and measures the line height.
 */
#include "bitmapqorl/commands/command_status_bar.h"

#include <algorithm>
#include <string>

#include "bitmapqorl/commands/command_frame.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "bitmapqorl/commands/qorl_command.h"
#include "platform/mfc/dc.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_styles.h"
#include "qorltools/framework/drawing_helpers.h"
#include "qorltools/runtime/string_utils.h"

namespace {

using String = CXTString<wchar_t>;

constexpr int kTextInset = 5;
constexpr int kVerticalInset = 2;

// With keepFirst the first line feed survives: "a\nb\nc" becomes "a\nb c", and without it "a b c".
String LineFeedsToSpaces(String text, bool keepFirst) {
  bool kept = !keepFirst;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] != L'\n') continue;
    if (!kept) {
      kept = true;
      continue;
    }
    text.SetAt(i, L' ');
  }
  return text;
}

String HelpOf(CQorlCommand* command, HelpInfo kind) {
  String text;
  if (command != nullptr) command->GetHelp(kind, text);
  return text;
}

}  // namespace

CCommandStatusBar::CCommandStatusBar(unsigned int flags) : m_flags(flags) {}

CCommandStatusBar::~CCommandStatusBar() {
  if (m_dropTarget != nullptr) {
    m_dropTarget->Revoke();
    delete m_dropTarget;
    m_dropTarget = nullptr;
  }
  // Done here, while this class's WindowProc still gets the messages, so that WM_DESTROY stops the
  // timers and closes the tooltip.
  if (m_hWnd != nullptr) DestroyWindow();
}

// --- creation ------------------------------------------------------------------------

bool CCommandStatusBar::CreateStatusBar(CCommandFrameWnd* frame, unsigned long style, unsigned int id) {
  // The window takes the child and visibility bits; the bar bits say where
  // it goes.
  const DWORD windowStyle = (DWORD(style) & (WS_CHILD | WS_VISIBLE)) | CCS_NOPARENTALIGN | CCS_NORESIZE;
  // The rectangle is empty because the height depends on the font, which Init measures later. The
  // two CCS_ bits keep the control from sizing or aligning itself, so PlaceInParent and
  // WM_SIZEPARENT decide its place.
  if (!Create(windowStyle, CRect(0, 0, 0, 0), frame, id)) return false;
  SetTimer(STATUSBAR_HELP_TIMER, STATUSBAR_HELP_PERIOD);
  return true;
}

// The window must exist before the font is measured and before the drop target and tooltip attach
// to it. After a failed OnInit the window is left in place, not destroyed here.
bool CCommandStatusBar::Init(CCommandFrameWnd* frame) {
  m_frame = frame;
  if (frame == nullptr || !CreateStatusBar(frame, STATUSBAR_STYLE, STATUSBAR_ID)) return false;
  if (!OnInit(frame)) return false;
  {
    CClientDC dc(this);
    CFont* font = GetNormalFont();
    CGdiObject* old = font != nullptr ? dc.SelectObject(font) : nullptr;
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(&metrics);
    if (old != nullptr) dc.SelectObject(old);
    m_lineHeight = int(metrics.tmHeight);
  }
  if (m_flags & SBF_TWO_LINES) m_lineHeight *= 2;
  if (m_flags & SBF_DROP_FILES) {
    m_dropTarget = new CCommandStatusBarDropTarget(this);
    m_dropTarget->Register(this);
  }
  if (m_flags & SBF_TOOLTIPS) {
    m_tooltip.Create(this, 0);
    m_tooltip.SetDelayTime(500);
  }
  TwoStateSwitch(SBF_HELP_BAR, LSM_KEEP);
  PlaceInParent();
  return true;
}

// The margins add 2 * 2 + 4 = 8 pixels, so a status bar height of 32 asks for 40. The width is a
// large filler; PlaceInParent and FitCommandText take just the height.
CSize CCommandStatusBar::CalcFixedLayout(BOOL, BOOL) {
  return CSize(32767, GetStatusBarHeight() + 2 * kVerticalInset + 4);
}

void CCommandStatusBar::PlaceInParent() {
  CWnd* parent = GetParent();
  if (parent == nullptr || m_hWnd == nullptr) return;
  CRect client;
  parent->GetClientRect(&client);
  const int height = CalcFixedLayout(TRUE, TRUE).cy;
  ::SetWindowPos(m_hWnd, nullptr, client.left, client.bottom - height, client.Width(), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

int CCommandStatusBar::VCenter(unsigned int height) const {
  CRect client;
  GetClientRect(&client);
  return int((unsigned(client.Height()) - height) / 2u) + client.top;
}

// --- panes ---------------------------------------------------------------------------

void CCommandStatusBar::SetIndicators(const unsigned int* ids, int count) {
  m_panes.clear();
  for (int i = 0; i < count; ++i) {
    Pane pane;
    pane.id = ids[i];
    pane.style = ids[i] == STATUSBAR_COMMAND_PANE ? SBPS_STRETCH : SBPS_NORMAL;
    m_panes.push_back(pane);
  }
  if (m_hWnd != nullptr) Invalidate();
}

void CCommandStatusBar::SetPaneInfo(int index, unsigned int id, unsigned int style, int width) {
  if (index < 0 || index >= int(m_panes.size())) return;
  m_panes[size_t(index)].id = id;
  m_panes[size_t(index)].style = style;
  m_panes[size_t(index)].width = width;
  if (m_hWnd != nullptr) Invalidate();
}

// With duplicate ids the first pane wins; -1 means none, which callers test before indexing.
int CCommandStatusBar::CommandToIndex(unsigned int id) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return int(i);
  return -1;
}

unsigned int CCommandStatusBar::GetPaneStyle(int index) const {
  return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].style : 0;
}

int CCommandStatusBar::GetPaneWidth(int index) const {
  return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].width : 0;
}

String CCommandStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < int(m_panes.size()) ? m_panes[size_t(index)].text : String();
}

void CCommandStatusBar::SetPaneText(int index, const CXTString<wchar_t>& text) {
  if (index < 0 || index >= int(m_panes.size())) return;
  m_panes[size_t(index)].text = text;
  if (m_hWnd == nullptr) return;
  if (m_panes[size_t(index)].id == STATUSBAR_COMMAND_PANE) FitCommandText();
  Invalidate();
}

// Makes a two-line bar taller when the command text wraps to more lines than fit. It measures at
// the pane's text width, resizes the window, then has the frame lay itself out again.
void CCommandStatusBar::FitCommandText() {
  if (m_hWnd == nullptr || (m_flags & SBF_TWO_LINES) == 0) return;
  const int index = CommandToIndex(STATUSBAR_COMMAND_PANE);
  if (index < 0) return;
  CRect client;
  GetClientRect(&client);
  // Wrapping depends on the width, so a height measured for another width is dropped.
  if (client.Width() != m_measuredWidth) m_textHeight = 0, m_measuredWidth = client.Width();
  const CRect pane = GetPaneRect(index);
  if (pane.Width() <= kTextInset || m_panes[size_t(index)].text.IsEmpty()) return;
  CClientDC dc(this);
  // As OnDrawPane draws it: a pixel above and below the lines.
  const int needed = DrawEnhancedText(&dc, m_panes[size_t(index)].text, 0, 0, pane.Width() - kTextInset, -1,
                                      ETEXT_MULTILINE | ETEXT_MEASURE, nullptr).cy + 2;
  // A text that fits doesn't shrink the bar, so while the width stays the same its height doesn't
  // jump with each help text.
  if (needed <= GetStatusBarHeight()) return;
  m_textHeight = needed;
  CRect own;
  GetWindowRect(&own);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, own.Width(), CalcFixedLayout(TRUE, TRUE).cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The resize comes first because the WM_SIZEPARENT handler reads the height from the window
  // itself.
  if (m_frame != nullptr && m_frame->m_hWnd != nullptr) m_frame->RecalcLayout();
}

// Adds up widths from the left. In a client 800 wide with fixed panes of 100 and 60, the stretch
// pane gets 640; if the fixed panes need more than the client it gets 0. An unknown index gives an
// empty rectangle.
CRect CCommandStatusBar::GetPaneRect(int index) const {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  int fixed = 0;
  for (const Pane& pane : m_panes)
    if (!(pane.style & SBPS_STRETCH)) fixed += pane.width;
  int x = client.left;
  for (int i = 0; i < int(m_panes.size()); ++i) {
    const Pane& pane = m_panes[size_t(i)];
    const int width = (pane.style & SBPS_STRETCH) ? std::max(0, client.Width() - fixed) : pane.width;
    if (i == index) return CRect(x, client.top, x + width, client.bottom);
    x += width;
  }
  return CRect();
}

// --- help ----------------------------------------------------------------------------

void CCommandStatusBar::ShowCommandText(const CXTString<wchar_t>& text) {
  const int index = CommandToIndex(STATUSBAR_COMMAND_PANE);
  // An empty text leaves the old one on show; ClearHelp therefore calls SetPaneText directly.
  if (index >= 0 && !text.IsEmpty()) SetPaneText(index, text);
}

void CCommandStatusBar::SetHelp(const CXTString<wchar_t>& text, int hold) {
  if (hold) m_holdTicks = STATUSBAR_HOLD_TICKS;
  ShowCommandText(text);
}

void CCommandStatusBar::ClearHelp() {
  m_holdTicks = 0;
  const int index = CommandToIndex(STATUSBAR_COMMAND_PANE);
  if (index >= 0) SetPaneText(index, String());
  UpdateHelp(static_cast<CQorlCommand*>(nullptr));
}

void CCommandStatusBar::SetInfo(const CXTString<wchar_t>& text) {
  const int index = CommandToIndex(STATUSBAR_INFO_PANE);
  if (index < 0 || m_panes[size_t(index)].text == text) return;
  m_panes[size_t(index)].text = text;
  if (text.IsEmpty()) {
    m_panes[size_t(index)].style = SBPS_NOBORDERS;
    m_panes[size_t(index)].width = 0;
  } else {
    m_panes[size_t(index)].style = SBPS_OWNERDRAW;
    // Measured in the bold font OnDrawPane uses. A text 70 pixels wide gets a pane of 80:
    // kTextInset on the left and 5 to spare on the right.
    m_panes[size_t(index)].width = ::GetTextLength(this, text, 0, 0, GetBoldFont()).cx + 10;
  }
  if (m_hWnd != nullptr) Invalidate();
}

// A modal dialog usually disables the frame, which makes this false. Another active window counts
// too if its parent frame is m_frame; when another program is active GetActiveWindow gives null
// and the answer is false.
bool CCommandStatusBar::FrameIsActive() const {
  if (m_frame == nullptr || m_frame->m_hWnd == nullptr || !m_frame->IsWindowEnabled()) return false;
  HWND active = ::GetActiveWindow();
  if (active == m_frame->m_hWnd) return true;
  CWnd* window = CWnd::FromHandlePermanent(active);
  return window != nullptr && window->GetParentFrame() == m_frame;
}

// Chooses the next help text; a null command means the frame's current one. The two-line bar
// builds a text with markup on each call, while the one-line bar steps through four kinds of help.
// m_tickCount counts calls and m_phase holds the place in the cycle for both.
void CCommandStatusBar::UpdateHelp(CQorlCommand* command) {
  if (!FrameIsActive()) return;
  if (command == nullptr) command = m_frame->GetCurrentCommand();
  const bool twoLines = (m_flags & SBF_TWO_LINES) != 0;
  if (command == nullptr) {
    String idle;
    m_frame->GetIdleMessage(idle);
    m_holdTicks = STATUSBAR_HOLD_TICKS;
    ShowCommandText(idle);
    if (!twoLines) ++m_tickCount;
    return;
  }
  if (twoLines) {
    // The phase flips at counts 0, 5, 10 and so on, so each of the two texts stays for five
    // counted calls.
    if (m_tickCount % 5 == 0) m_phase = m_phase == 0 ? 1 : 0;
    const String header = FormatString(L"<b>%s</b> - <b>%s</b>\n", static_cast<const wchar_t*>(CleanText(command->GetName())),
                                       static_cast<const wchar_t*>(command->GetKeyAccess()));
    String text;
    if (m_idleHelp.IsEmpty() || m_phase == 0) {
      SetInfo(HelpOf(command, HELP_INFO));
      const String hint = LineFeedsToSpaces(HelpOf(command, HELP_HINT), false);
      const String keys = LineFeedsToSpaces(HelpOf(command, HELP_KEYS), false);
      if (!hint.IsEmpty()) text = String(L"<i>") + hint + L"</i>\n";
      text += keys;
      // Two lines are filled either way: hint and keys take one each, and if one is missing the
      // header line takes its place. If both are missing the description follows the header.
      if (hint.IsEmpty() || keys.IsEmpty()) {
        text = header + text;
        if (hint.IsEmpty() && keys.IsEmpty()) text += HelpOf(command, HELP_DESCRIPTION);
      }
    } else {
      text = header + m_idleHelp;
    }
    ShowCommandText(text);
    ++m_tickCount;
    return;
  }
  // The text changes at counts 0, 10, 20 and so on; the calls between just count.
  if (m_tickCount % 10 != 0) {
    ++m_tickCount;
    return;
  }
  // Empty kinds are skipped: with m_phase 0, no hint and a keys text, the second try shows the
  // keys and m_phase ends at 2. Four tries visit each kind once, so the loop ends even if all are
  // empty.
  for (int tries = 0; tries < 4; ++tries) {
    String text;
    switch (m_phase) {
      case 0: text = HelpOf(command, HELP_HINT); break;
      case 1: text = HelpOf(command, HELP_KEYS); break;
      case 2: text = HelpOf(command, HELP_DESCRIPTION); break;
      default: m_frame->GetIdleMessage(text); break;
    }
    m_phase = (m_phase + 1) % 4;
    text = LineFeedsToSpaces(text, false);
    if (!text.IsEmpty()) {
      ShowCommandText(text);
      ++m_tickCount;
      return;
    }
  }
}

void CCommandStatusBar::UpdateHelp(HelpInfo kind) {
  CQorlCommand* command = m_frame != nullptr ? m_frame->GetCurrentCommand() : nullptr;
  if (command == nullptr) return;
  const String text = HelpOf(command, HELP_INFO);
  if (kind == HELP_INFO)
    SetInfo(text);
  else
    ShowCommandText(text);
}

void CCommandStatusBar::LockCommandText() {
  // Locks nest: just the first one stops the timer, and the last unlock restarts it.
  if (m_lockCount++ == 0 && m_hWnd != nullptr) KillTimer(STATUSBAR_HELP_TIMER);
}

void CCommandStatusBar::UnlockCommandText() {
  if (m_lockCount == 0) return;
  if (--m_lockCount == 0) {
    UpdateHelp(static_cast<CQorlCommand*>(nullptr));
    if (m_hWnd != nullptr) SetTimer(STATUSBAR_HELP_TIMER, STATUSBAR_HELP_PERIOD);
  }
}

void CCommandStatusBar::OnHelpTimer() {
  if (m_holdTicks > 0) {
    --m_holdTicks;
    return;
  }
  UpdateHelp(static_cast<CQorlCommand*>(nullptr));
}

// --- modes ---------------------------------------------------------------------------

bool CCommandStatusBar::TwoStateSwitch(int mode, LockStateMode lock) {
  // Unlocking comes before the lock test, so LSM_UNLOCK can switch the mode in the same call.
  if (lock == LSM_UNLOCK) m_flags &= ~unsigned(SBF_MODE_LOCKED);
  if (m_flags & SBF_MODE_LOCKED) return false;
  const unsigned int current = m_flags & SBF_MODES;
  // With no mode set the requested one is ignored and the bar starts as SBF_HELP_BAR.
  const unsigned int next = current != 0 ? (unsigned(mode) & SBF_MODES) : unsigned(SBF_HELP_BAR);
  if (next == current) return false;
  // Redrawing is off while the mode hook runs, so no half-changed state is painted. Turning it on
  // again doesn't repaint by itself, hence the Invalidate below.
  if (m_hWnd != nullptr) SendMessage(WM_SETREDRAW, FALSE);
  m_flags = (m_flags & ~unsigned(SBF_MODES)) | next;
  if (next == SBF_MOUSE_OVER_BAR)
    SetOnMouseOverBar();
  else if (next == SBF_HELP_BAR)
    SetHelpBar();
  if (m_hWnd != nullptr) {
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
  }
  if (lock == LSM_LOCK) m_flags |= SBF_MODE_LOCKED;
  return true;
}

// --- mouse ---------------------------------------------------------------------------

bool CCommandStatusBar::UpdateOnMouseOverItem(const CPoint& point, bool fromDrag) {
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) {
    if (m_mouseOverItem != -1) OnMouseOverItemChanged(m_mouseOverItem, false);
    m_mouseOverItem = -1;
    if (TwoStateSwitch(SBF_HELP_BAR, LSM_KEEP)) KillTimer(STATUSBAR_MOUSE_TIMER);
    return false;
  }
  // No WM_MOUSEMOVE arrives once the pointer has left the window; the timer polls the position so
  // that the branch above is reached.
  if (TwoStateSwitch(SBF_MOUSE_OVER_BAR, LSM_KEEP)) SetTimer(STATUSBAR_MOUSE_TIMER, STATUSBAR_MOUSE_PERIOD);
  // SBF_MOUSE_SEEN is set when the hook answers true; until then it is asked again on each call
  // inside the bar.
  if (!(m_flags & SBF_MOUSE_SEEN) && OnFirstTimeMouseOver(fromDrag)) m_flags |= SBF_MOUSE_SEEN;
  int item = -1;
  for (int i = 0; i < int(m_panes.size()) && item < 0; ++i)
    if (GetPaneRect(i).PtInRect(point)) item = GetSubItemID(i, point);
  if (item == m_mouseOverItem) return false;
  if (m_mouseOverItem != -1) OnMouseOverItemChanged(m_mouseOverItem, false);
  if (item != -1) {
    String title;
    String text;
    if ((m_flags & SBF_TOOLTIPS) && m_tooltip.m_hWnd != nullptr && GetTooltipText(unsigned(item), title, text))
      m_tooltip.SetText(unsigned(item), title, text);
    OnMouseOverItemChanged(item, true);
  }
  // Stored last, so during the calls above m_mouseOverItem still names the item being left.
  m_mouseOverItem = item;
  return true;
}

// --- messages ------------------------------------------------------------------------

LRESULT CCommandStatusBar::OnSetText(const wchar_t* text) {
  if (text == nullptr || *text == 0) return TRUE;
  const String shown = LineFeedsToSpaces(String(text), (m_flags & SBF_TWO_LINES) != 0);
  const int index = CommandToIndex(STATUSBAR_COMMAND_PANE);
  SetPaneText(index >= 0 ? index : 0, shown);
  return TRUE;
}

void CCommandStatusBar::OnDrawPane(CDC* dc, int index, const CRect& rect) {
  const Pane& pane = m_panes[size_t(index)];
  CRect text = rect;
  text.left += kTextInset;
  if (pane.id == STATUSBAR_INFO_PANE) {
    CGdiObject* old = dc->SelectObject(GetBoldFont());
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(std::wstring(static_cast<const wchar_t*>(pane.text)), &text, DT_WORDBREAK | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_VCENTER);
    if (old != nullptr) dc->SelectObject(old);
    return;
  }
  if (pane.id == STATUSBAR_COMMAND_PANE) {
    const bool twoLines = (m_flags & SBF_TWO_LINES) != 0;
    // UpdateHelp puts bold and italic tags in this text, so it needs DrawEnhancedText rather than
    // DrawText.
    DrawEnhancedText(dc, pane.text, text.left, text.top + 1, text.Width(), text.Height() - 2,
                     twoLines ? ETEXT_MULTILINE : 0, nullptr);
    return;
  }
  CGdiObject* old = dc->SelectObject(GetNormalFont());
  dc->SetBkMode(TRANSPARENT);
  dc->DrawText(std::wstring(static_cast<const wchar_t*>(pane.text)), &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  if (old != nullptr) dc->SelectObject(old);
}

void CCommandStatusBar::Paint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  ::FillRect(dc.m_hDC, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  CRect top = client;
  top.bottom = top.top + 1;
  ::FillRect(dc.m_hDC, &top, ::GetSysColorBrush(COLOR_BTNSHADOW));
  for (int i = 0; i < int(m_panes.size()); ++i) {
    const CRect r = GetPaneRect(i);
    if (r.Width() <= 0) continue;
    OnDrawPane(&dc, i, r);
  }
}

LRESULT CCommandStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased: Paint fills the whole client area, and erasing first
      // would flicker.
      return 1;
    case WM_SETTEXT:
      return OnSetText(reinterpret_cast<const wchar_t*>(lParam));
    case WM_TIMER:
      if (wParam == STATUSBAR_HELP_TIMER) {
        OnHelpTimer();
        return 0;
      }
      if (wParam == STATUSBAR_MOUSE_TIMER) {
        // WM_TIMER carries no position, so the cursor is read and converted to client coordinates,
        // which may lie outside the bar.
        POINT p{};
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        UpdateOnMouseOverItem(CPoint(p), false);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      UpdateOnMouseOverItem(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), false);
      break;
    case WM_LBUTTONDOWN:
      m_mouseDown = true;
      break;
    case WM_LBUTTONUP: {
      const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // Brings m_mouseOverItem up to date for the release point before OnItemClick gets it; it is
      // -1 over no item.
      UpdateOnMouseOverItem(point, false);
      const bool began = m_mouseDown;
      m_mouseDown = false;
      // A release counts as a click if the button went down on the bar; a press begun elsewhere
      // goes to the control.
      if (began && OnItemClick(m_mouseOverItem, point)) return 0;
      break;
    }
    case WM_SIZEPARENT: {
      // The frame's layout: the bar takes its height from the bottom of the
      // room left, so that the view and the panes end above it.
      auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      if (layout == nullptr) return 0;
      CRect own;
      GetWindowRect(&own);
      RECT& room = layout->rect;
      // In a room from 0 to 500 a bar 40 high lands at 460 and the room's bottom becomes 460. The
      // limit keeps the bar inside a room smaller than itself.
      const int height = std::min(own.Height(), int(room.bottom - room.top));
      ::MoveWindow(m_hWnd, room.left, room.bottom - height, room.right - room.left, height, TRUE);
      room.bottom -= height;
      return 0;
    }
    case WM_DESTROY:
      KillTimer(STATUSBAR_HELP_TIMER);
      KillTimer(STATUSBAR_MOUSE_TIMER);
      if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
      break;
    default:
      break;
  }
  return CStatusBarCtrl::WindowProc(message, wParam, lParam);
}

// --- dropped files -------------------------------------------------------------------

DROPEFFECT CCommandStatusBarDropTarget::OnDragEnter(CWnd* window, COleDataObject* data, DWORD keyState, CPoint point) {
  // A drag sends the bar no WM_MOUSEMOVE, so the target switches the mode itself.
  m_bar->TwoStateSwitch(SBF_MOUSE_OVER_BAR, CCommandStatusBar::LSM_KEEP);
  return CFileDropTarget::OnDragEnter(window, data, keyState, point);
}

void CCommandStatusBarDropTarget::OnDragLeave(CWnd* window) {
  m_bar->TwoStateSwitch(SBF_HELP_BAR, CCommandStatusBar::LSM_KEEP);
  CFileDropTarget::OnDragLeave(window);
}

int CCommandStatusBarDropTarget::DropFiles(CWnd*, CShellPathArray& paths, DROPEFFECT& effect, CPoint& point) {
  m_bar->UpdateOnMouseOverItem(point, true);
  const int item = m_bar->GetMouseOverItem();
  if (item < 0) return 0;
  unsigned long shown = effect;
  const bool taken = m_bar->OnDropFiles(item, paths, shown, point);
  effect = DROPEFFECT(shown);
  return taken ? 1 : 0;
}

BOOL CCommandStatusBarDropTarget::CanDrop(CWnd*, unsigned int dropTypes, DROPEFFECT& effect, CPoint& point) {
  m_bar->UpdateOnMouseOverItem(point, true);
  const int item = m_bar->GetMouseOverItem();
  // Refuses with effect unchanged when the lowest bit of dropTypes is clear or no item lies under
  // the pointer.
  if ((dropTypes & 0x1) == 0 || item < 0) return FALSE;
  unsigned long shown = effect;
  const bool can = m_bar->CanDropFiles(item, shown, point);
  effect = DROPEFFECT(shown);
  return can ? TRUE : FALSE;
}
