/*
 * Wraps the common controls for toolbars, status bars, tooltips and rebars, and docks control bars
 * around a frame. A bar's side is held in its CBRS_ALIGN bits and its place in a row number and an
 * offset. The frame's layout sends WM_SIZEPARENT to its bars, and TakeRoom cuts their space out of
 * the shared rectangle using CalcFixedLayout. Dragging a gripper ends in DropControlBar, which
 * picks a side and row for DockControlBar or hands over to FloatControlBar. Idle updates reach
 * buttons and panes through small CCmdUI classes that write back when a state changes.
 */
#include "platform/mfc/bar_classes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_position.h"
#include "platform/win32/window_styles.h"

IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CReBar, CControlBar)

// ---- CToolBarCtrl ----

void UpdateToolbarButtons(CWnd* bar, CCmdTarget* target, const std::function<bool(UINT)>& disables) {
  if (bar == nullptr || bar->m_hWnd == nullptr || target == nullptr) return;
  CToolCmdUI state;
  state.m_pOther = bar;
  // The count is taken once, before the loop. A handler that removes buttons meanwhile makes
  // TB_GETBUTTON fail for the indexes past the new end, and those are skipped.
  state.m_nIndexMax = UINT(bar->SendMessage(TB_BUTTONCOUNT));
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    TBBUTTON button{};
    if (!bar->SendMessage(TB_GETBUTTON, WPARAM(state.m_nIndex), LPARAM(&button)) || (button.fsStyle & BTNS_SEP) ||
        button.idCommand == 0)
      continue;
    state.m_nID = UINT(button.idCommand);
    state.DoUpdate(target, disables(state.m_nID) ? TRUE : FALSE);
  }
}

// ---- CStatusBarCtrl ----

std::wstring StatusBarText(HWND bar, int part, int* type) {
  const int length = StatusBarTextLength(bar, part, type);
  // SB_GETTEXTW writes a terminator after the text, so the buffer has one character more than the
  // length; the resize below drops it again.
  std::wstring text(size_t(length) + 1, L'\0');
  ::SendMessageW(bar, SB_GETTEXTW, WPARAM(part), LPARAM(text.data()));
  text.resize(size_t(length));
  return text;
}

int StatusBarTextLength(HWND bar, int part, int* type) {
  const LRESULT r = ::SendMessageW(bar, SB_GETTEXTLENGTHW, WPARAM(part), 0);
  // The reply packs two values: the length in the low word and the drawing type, such as
  // SBT_NOBORDERS, in the high word.
  if (type != nullptr) *type = int(HIWORD(r));
  return int(LOWORD(r));
}

BOOL StatusBarBorders(HWND bar, int& horizontal, int& vertical, int& spacing) {
  // The control fills the three integers in this order: horizontal border, vertical border, gap
  // between parts. They stay 0 if it does not answer.
  int borders[3] = {0, 0, 0};
  const BOOL ok = BOOL(::SendMessageW(bar, SB_GETBORDERS, 0, LPARAM(borders)));
  horizontal = borders[0], vertical = borders[1], spacing = borders[2];
  return ok;
}

// ---- CToolCmdUI ----

namespace {

// The button the update is about, read from its toolbar.
bool ButtonOf(const CWnd* bar, UINT index, TBBUTTON& button) {
  // Buttons are read by index but their state is set by command id, so m_nIndex and m_nID must
  // describe the same button when Enable or SetCheck runs.
  return bar != nullptr && bar->m_hWnd != nullptr && bar->SendMessage(TB_GETBUTTON, WPARAM(index), LPARAM(&button)) != 0;
}

void SetButtonState(CWnd* bar, UINT id, BYTE state) { bar->SendMessage(TB_SETSTATE, WPARAM(id), MAKELPARAM(state, 0)); }

}  // namespace

void CToolCmdUI::Enable(BOOL on) {
  // Set before the button is read, so the update counts as handled even when the button cannot be
  // found.
  m_bEnableChanged = TRUE;
  CWnd* bar = m_pOther;
  TBBUTTON button{};
  if (!ButtonOf(bar, m_nIndex, button)) return;
  BYTE state = on ? BYTE(button.fsState | TBSTATE_ENABLED) : BYTE(button.fsState & ~TBSTATE_ENABLED);
  // A disabled button is not left pressed.
  if (!on) state &= BYTE(~TBSTATE_PRESSED);
  // The message is sent only for a real change, which spares a redraw on each idle pass. An
  // enabled, pressed button (4 | 2 = 6) that is disabled goes to 0; disabling it again sends
  // nothing.
  if (state != button.fsState) SetButtonState(bar, m_nID, state);
}

void CToolCmdUI::SetCheck(int check) {
  CWnd* bar = m_pOther;
  TBBUTTON button{};
  if (!ButtonOf(bar, m_nIndex, button)) return;
  // Both marks are cleared first, so checked and indeterminate cannot be set together. 1 sets
  // checked, 2 indeterminate, and other values leave the button unmarked.
  BYTE state = BYTE(button.fsState & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
  if (check == 1) state |= TBSTATE_CHECKED;
  if (check == 2) state |= TBSTATE_INDETERMINATE;
  if (state != button.fsState) SetButtonState(bar, m_nID, state);
}

// ---- CToolTipCtrl ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, owner, nullptr);
}

// The control identifies a tool by hwnd and uId together. AddTool and the calls that later change,
// query or delete the tool build the pair here, so they must be given the same wnd and id to reach
// the same tool.
void CToolTipCtrl::FillInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id) {
  info = TTTOOLINFOW{};
  info.cbSize = sizeof(TTTOOLINFOW);
  info.hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
  info.uId = id;
  if (id == 0 && wnd != nullptr) {
    // A whole window is its own tool.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = UINT_PTR(wnd->m_hWnd);
    // With TTF_IDISHWND the window itself goes in uId and its parent in hwnd; a window without a
    // parent stands in for its own. A null wnd gets no flags and a null hwnd.
    info.hwnd = ::GetParent(wnd->m_hWnd) != nullptr ? ::GetParent(wnd->m_hWnd) : wnd->m_hWnd;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  // Tools with an id of their own are areas inside wnd. TTF_SUBCLASS lets the control watch the
  // window's mouse messages itself, so nobody has to relay them; FillInfo has already set it for
  // whole windows.
  if (id != 0) info.uFlags |= TTF_SUBCLASS;
  if (rect != nullptr) info.rect = *rect;
  info.lpszText = const_cast<LPWSTR>(text);
  return BOOL(SendMessage(TTM_ADDTOOLW, 0, LPARAM(&info)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, const RECT* rect, UINT_PTR id) {
  // The resource id travels in the low word of the text pointer; it is not an address and must not
  // be read as a string.
  return AddTool(wnd, MAKEINTRESOURCEW(textId), rect, id);
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  SendMessage(TTM_DELTOOLW, 0, LPARAM(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  info.lpszText = const_cast<LPWSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, LPARAM(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const RECT* rect) {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  // Without a rectangle the tool's area becomes the empty one left by FillInfo, not its former
  // area.
  if (rect != nullptr) info.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTW, 0, LPARAM(&info));
}

std::wstring CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR id) const {
  TTTOOLINFOW info;
  FillInfo(info, wnd, id);
  // The buffer is zeroed and its size is passed along, so the result ends at a terminator and
  // holds at most 1023 characters. An unknown tool gives an empty string.
  std::vector<wchar_t> buffer(1024, L'\0');
  info.lpszText = buffer.data();
  SendMessage(TTM_GETTEXTW, WPARAM(buffer.size()), LPARAM(&info));
  return buffer.data();
}

BOOL CToolTipCtrl::GetToolInfo(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR id) const {
  FillInfo(info, wnd, id);
  return BOOL(SendMessage(TTM_GETTOOLINFOW, 0, LPARAM(&info)));
}

BOOL CToolTipCtrl::HitTest(CWnd* wnd, CPoint point, TTTOOLINFOW* info) const {
  TTHITTESTINFOW hit{};
  hit.hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
  hit.pt = point;
  hit.ti.cbSize = sizeof(TTTOOLINFOW);
  const BOOL found = BOOL(SendMessage(TTM_HITTESTW, 0, LPARAM(&hit)));
  // The caller's structure is written on a hit only; after a miss it keeps its old contents.
  if (found && info != nullptr) *info = hit.ti;
  return found;
}

// ---- CToolBarCtrl ----

BOOL CToolBarCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, style, rect, parent, id)) return FALSE;
  // The control must learn the size of TBBUTTON before buttons or bitmaps are added, as it uses
  // that size to tell which version of the structure it is given.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return TRUE;
}

int ToolbarAddBitmap(HWND bar, int count, HBITMAP bitmap) {
  // With a null module handle the second field is taken as a bitmap handle rather than a resource
  // id. The result is the index of the first new image, or -1 on failure.
  TBADDBITMAP add{nullptr, UINT_PTR(bitmap)};
  return int(::SendMessageW(bar, TB_ADDBITMAP, WPARAM(count), LPARAM(&add)));
}

std::wstring ToolbarButtonText(HWND bar, UINT id) {
  // The first call has no buffer and returns the length, or -1 for an unknown id, which gives an
  // empty string here. Buttons are named by command id, not by index.
  const LRESULT length = ::SendMessageW(bar, TB_GETBUTTONTEXTW, id, 0);
  if (length < 0) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  ::SendMessageW(bar, TB_GETBUTTONTEXTW, id, LPARAM(text.data()));
  text.resize(size_t(length));
  return text;
}

// ---- CControlBar ----

CControlBar::~CControlBar() {
  // The field is emptied before the small frame is destroyed, because that frame's WM_DESTROY
  // handler sets the same field on the bars it holds. IsWindow covers a frame whose window has
  // already gone.
  CFrameWnd* floating = std::exchange(m_floatingFrame, nullptr);
  if (floating != nullptr && ::IsWindow(floating->m_hWnd)) floating->DestroyWindow();
}

CFrameWnd* CControlBar::GetDockingFrame() const {
  // The owner is asked first because a floating bar's parent is its small frame. FloatControlBar
  // and DockControlBar make the main frame the owner, so a bar finds its way back from either
  // place.
  CWnd* owner = GetOwner();
  if (owner != nullptr && owner->IsFrameWnd()) return static_cast<CFrameWnd*>(owner);
  return GetParentFrame();
}

// The plain bar has no layout of its own and reports its present window size, or 0 by 0 before it
// has a window. The toolbar, status bar and rebar work out theirs.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
  CRect r;
  if (m_hWnd != nullptr) GetWindowRect(&r);
  return CSize(r.Width(), r.Height());
}

namespace {

bool Horizontal(DWORD side) { return (side & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0; }

// The bars of a row: the shown, docked control bars among parent's
// children at the side and row, by their offsets.
std::vector<CControlBar*> RowOf(HWND parent, DWORD side, int row) {
  std::vector<CControlBar*> bars;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // Only windows with a permanent C++ object that is a control bar count, so views and other
    // children of the frame are passed over.
    auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c));
    if (bar == nullptr || !bar->IsVisible() || bar->IsFloating() || bar->GetDockRow() != row ||
        (bar->GetBarStyle() & CBRS_ALIGN_ANY) != side)
      continue;
    bars.push_back(bar);
  }
  // The sort is stable, so bars with equal offsets keep their window order and do not swap places
  // from one layout to the next.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const CControlBar* a, const CControlBar* b) { return a->GetDockOffset() < b->GetDockOffset(); });
  return bars;
}

}  // namespace

// Cuts a strip off one side of layout.rect and puts the bars of one row into it. What is left of
// the rectangle goes on to the next bar, so the order in which bars are asked decides which lies
// further out.
void CControlBar::TakeRoom(AFX_SIZEPARENTPARAMS& layout) {
  RECT& room = layout.rect;
  const DWORD side = m_dwStyle & CBRS_ALIGN_ANY;
  const bool horizontal = Horizontal(side);
  // A bar the frame did not dock takes a row of its own, stretched; the
  // bars of a docked row are laid out together, by the first one asked.
  std::vector<CControlBar*> row{this};
  if (m_dockRow >= 0) {
    // The first bar of a row places its neighbours too and stamps them with the pass number. When
    // their turn comes they return here; otherwise the row would take its strip once per bar. A
    // pass of 0 turns this check off.
    if (layout.pass != 0 && m_layoutPass == layout.pass) return;
    row = RowOf(::GetParent(m_hWnd), side, m_dockRow);
  }
  std::vector<CSize> sizes;
  int thickness = 0;
  for (CControlBar* bar : row) {
    sizes.push_back(bar->CalcFixedLayout(m_dockRow < 0 ? layout.bStretch : FALSE, horizontal ? TRUE : FALSE));
    // A row is as thick as its thickest bar. For a stretched bar the very large length from
    // CalcFixedLayout lies along the row and does not enter here.
    thickness = std::max(thickness, int(horizontal ? sizes.back().cy : sizes.back().cx));
  }
  CRect band(room);
  if (side & CBRS_ALIGN_TOP) {
    // The strip is limited to the room left. With room from 0 to 600 and a thickness of 28, a top
    // row gets 0 to 28 and the room then starts at 28; with 20 left it gets those 20.
    band.bottom = std::min(room.bottom, room.top + thickness);
    room.top = band.bottom;
  } else if (side & CBRS_ALIGN_BOTTOM) {
    band.top = std::max(room.top, room.bottom - thickness);
    room.bottom = band.top;
  } else if (side & CBRS_ALIGN_LEFT) {
    band.right = std::min(room.right, room.left + thickness);
    room.left = band.right;
  } else {
    band.left = std::max(room.left, room.right - thickness);
    room.right = band.left;
  }
  int along = horizontal ? band.left : band.top;
  const int end = horizontal ? band.right : band.bottom;
  for (size_t i = 0; i < row.size(); ++i) {
    CControlBar* bar = row[i];
    bar->m_layoutPass = layout.pass;
    // The offset is a wish: a bar starts there unless the one before it reaches further. Two bars
    // 100 and 80 wide at offsets 0 and 50 land at 0 to 100 and 100 to 180; with the second offset
    // at 150 it lands at 150 to 230.
    const int start = m_dockRow < 0 ? along : std::max(along, (horizontal ? band.left : band.top) + bar->m_dockOffset);
    const int length = m_dockRow < 0 ? end - start : std::min(int(horizontal ? sizes[i].cx : sizes[i].cy), end - start);
    // An offset beyond the end of the band makes the length negative; it is taken as 0, so the bar
    // gets no extent along the row.
    const CRect place = horizontal ? CRect(start, band.top, start + std::max(0, length), band.bottom)
                                   : CRect(band.left, start, band.right, start + std::max(0, length));
    ::SetWindowPos(bar->m_hWnd, nullptr, place.left, place.top, place.Width(), place.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    along = start + std::max(0, length);
  }
}

// Last means last in offset order among the visible bars of the row. Hiding a bar can therefore
// make its neighbour the last one.
bool CControlBar::IsLastInDockRow() const {
  if (m_hWnd == nullptr || m_dockRow < 0 || IsFloating() || (m_dwStyle & CBRS_ALIGN_ANY) == 0) return false;
  const std::vector<CControlBar*> row = RowOf(::GetParent(m_hWnd), m_dwStyle & CBRS_ALIGN_ANY, m_dockRow);
  return !row.empty() && row.back() == this;
}

CRect CControlBar::GetGripperRect() const {
  // An empty rectangle means no gripper. The mouse test then finds no point in it and painting
  // leaves the grip out.
  if ((m_dwStyle & CBRS_GRIPPER) == 0 || m_hWnd == nullptr) return CRect(0, 0, 0, 0);
  CRect client;
  GetClientRect(&client);
  // The grip lies along the left edge of the client area, whichever side the bar is docked on.
  client.right = std::min(client.right, LONG(kBarGripperWidth));
  return client;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZEPARENT:
      // Only a bar aligned to a side, docked and shown, takes room.
      if ((m_dwStyle & CBRS_ALIGN_ANY) == 0 || IsFloating() || !IsVisible()) break;
      // The rectangle belongs to the frame's layout and is changed in place through lParam.
      TakeRoom(*reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
      return 0;
    case WM_IDLEUPDATECMDUI:
      if (IsVisible()) {
        // wParam carries the flag that greys commands without a handler. Hidden bars are not
        // updated.
        if (CFrameWnd* frame = GetDockingFrame()) OnUpdateCmdUI(frame, BOOL(wParam));
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // The gripper drags the bar to another side, or out of the frame.
      const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // A press outside the gripper goes on to the control, so its buttons work as usual. One on
      // the gripper starts the drag and is kept from the control.
      if (!GetGripperRect().PtInRect(at) || GetDockingFrame() == nullptr) break;
      SetDragMode(TRUE);
      SetCapture();
      return 0;
    }
    case WM_LBUTTONUP:
      if (!m_dragging) break;
      // Drag mode ends before the capture is released, because ReleaseCapture sends
      // WM_CAPTURECHANGED at once and that case cancels a running drag.
      SetDragMode(FALSE);
      ::ReleaseCapture();
      if (CFrameWnd* frame = GetDockingFrame()) {
        // The coordinates are signed: with the mouse captured, a release left of or above the bar
        // gives negative values. They become screen coordinates because DropControlBar compares
        // them with the frame's window.
        CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ClientToScreen(&at);
        frame->DropControlBar(this, at);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (m_dragging) return 0;
      break;
    case WM_CAPTURECHANGED:
      // Another window has taken the capture, so the drag ends without moving the bar.
      if (m_dragging) SetDragMode(FALSE);
      break;
    case WM_PAINT: {
      // The control paints first and the grip goes on top through a DC of its own; the other way
      // round, the control's background could cover it.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      const CRect grip = GetGripperRect();
      if (!grip.IsRectEmpty()) {
        // Two raised lines along the bar's start.
        HDC dc = ::GetDC(m_hWnd);
        for (int i = 0; i < 2; ++i) {
          // The pairs start at x = 2 and x = 5: a light line one pixel wide with a dark one beside
          // it, 3 pixels short of the top and bottom.
          const int at = 2 + 3 * i;
          const RECT light{at, 3, at + 1, grip.bottom - 3};
          const RECT dark{at + 1, 3, at + 2, grip.bottom - 3};
          ::FillRect(dc, &light, ::GetSysColorBrush(COLOR_3DHIGHLIGHT));
          ::FillRect(dc, &dark, ::GetSysColorBrush(COLOR_3DSHADOW));
        }
        ::ReleaseDC(m_hWnd, dc);
      }
      return result;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- Docking ----

namespace {

// The small frame of a floating bar: closing it hides the bar with it.
class CFloatingBarFrame : public CMiniFrameWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      // The window is hidden, not destroyed, so the bar stays a child of it. SaveBarState reads
      // this frame's visible style to learn that the bar was closed.
      ShowWindow(SW_HIDE);
      return 0;
    }
    // A parent gets WM_DESTROY while its child windows still exist, so the walk can reach the bars
    // and clear their pointers to this frame.
    if (message == WM_DESTROY) {
      // Its bar goes with it and forgets it.
      for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
        if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c))) bar->SetFloatingFrame(nullptr);
    }
    return CMiniFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// The order matters: DockControlBar falls back to the first allowed side in it, and DropControlBar
// gives a tie in distance to the earlier one.
constexpr DWORD kSides[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};

// The sides a bar may dock on at a frame.
DWORD AllowedSides(const CControlBar* bar, DWORD frameSides) {
  // A bar that names no sides accepts those of the frame. If bar and frame have no side in common,
  // the frame's sides win, so the result is empty only when frameSides is.
  const DWORD sides = frameSides & (bar->GetEnabledAlignment() != 0 ? bar->GetEnabledAlignment() : CBRS_ALIGN_ANY);
  return sides != 0 ? sides : frameSides;
}

// Toolbars lay their buttons out along the side they dock on.
void Orient(CControlBar* bar, DWORD side) {
  wchar_t name[64] = {};
  ::GetClassNameW(bar->m_hWnd, name, 64);
  // The class name is compared because a bar of another kind does not share the toolbar's use of
  // CCS_VERT.
  if (std::wstring(name) != TOOLBARCLASSNAMEW) return;
  if (Horizontal(side)) bar->ModifyStyle(CCS_VERT, 0);
  else bar->ModifyStyle(0, CCS_VERT);
}

// While a stored bar state is put back, bars dock at the rows stored and
// the rows are numbered again once, after the last.
int gBarStateLoads = 0;

// Rows numbered from 0 at each side, in their order.
void RenumberRows(const std::vector<CControlBar*>& bars) {
  for (DWORD side : kSides) {
    std::vector<int> rows;
    for (const CControlBar* bar : bars)
      if (!bar->IsFloating() && (bar->GetBarStyle() & CBRS_ALIGN_ANY) == side && bar->GetDockRow() >= 0)
        rows.push_back(bar->GetDockRow());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (CControlBar* bar : bars)
      if (!bar->IsFloating() && (bar->GetBarStyle() & CBRS_ALIGN_ANY) == side && bar->GetDockRow() >= 0)
        bar->SetDockPlace(int(std::lower_bound(rows.begin(), rows.end(), bar->GetDockRow()) - rows.begin()),
                          bar->GetDockOffset());
  }
}

}  // namespace

// Returns floating bars as well as docked ones, so callers that want one kind must test
// IsFloating. A child bar with a negative row has not been docked and is left out.
std::vector<CControlBar*> CFrameWnd::GetDockedBars() const {
  std::vector<CControlBar*> bars;
  if (m_hWnd == nullptr) return bars;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
    if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c)); bar != nullptr && bar->GetDockRow() >= 0)
      bars.push_back(bar);
  // Floating bars sit in small frames this frame owns.
  for (HWND top = ::GetWindow(::GetDesktopWindow(), GW_CHILD); top != nullptr; top = ::GetWindow(top, GW_HWNDNEXT)) {
    // Small frames are top-level windows, not children, so they are found by walking the desktop's
    // children and comparing owners.
    if (::GetWindow(top, GW_OWNER) != m_hWnd) continue;
    for (HWND c = ::GetWindow(top, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
      if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c)); bar != nullptr && bar->IsFloating())
        bars.push_back(bar);
  }
  return bars;
}

// Moves a bar to a side, row and offset of this frame, from a floating frame or another parent if
// need be. A negative row asks for a new one past the last at that side.
void CFrameWnd::DockControlBar(CControlBar* bar, DWORD side, int row, int offset) {
  if (bar == nullptr || bar->m_hWnd == nullptr || m_hWnd == nullptr) return;
  const DWORD allowed = AllowedSides(bar, m_dockSides != 0 ? m_dockSides : CBRS_ALIGN_ANY);
  // The side must be a single allowed bit; side & (side - 1) is nonzero when several are set.
  // Anything else, 0 included, is replaced by the first allowed side.
  if ((side & allowed) == 0 || (side & (side - 1)) != 0) {
    side = 0;
    for (DWORD s : kSides)
      if (side == 0 && (allowed & s) != 0) side = s;
    if (side == 0) side = CBRS_ALIGN_TOP;
  }
  if (CFrameWnd* floating = bar->GetFloatingFrame()) {
    // The bar is moved out before the small frame is destroyed, since destroying a window destroys
    // its children too.
    bar->SetParent(this);
    bar->SetFloatingFrame(nullptr);
    floating->DestroyWindow();
  }
  if (::GetParent(bar->m_hWnd) != m_hWnd) bar->SetParent(this);
  bar->SetOwner(this);
  bar->SetBarStyle((bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | side);
  // The orientation is set after the side and before the layout, so that CalcFixedLayout measures
  // the toolbar in the direction it will have.
  Orient(bar, side);
  const std::vector<CControlBar*> bars = GetDockedBars();
  if (row < 0) {
    row = 0;
    for (const CControlBar* other : bars)
      if (other != bar && !other->IsFloating() && (other->GetBarStyle() & CBRS_ALIGN_ANY) == side)
        row = std::max(row, other->GetDockRow() + 1);
  }
  // Rows are held to 0 to 63 and offsets to 0 to 32767. LoadBarState treats stored rows outside
  // the same range as a request for a new row.
  bar->SetDockPlace(std::clamp(row, 0, 63), std::clamp(offset, 0, 32767));
  // Outside a load, a row number with a gap before it is closed up at once: row 5 beside a single
  // row 0 becomes row 1. During a load that would shift rows whose other bars are still to come.
  if (gBarStateLoads == 0) RenumberRows(GetDockedBars());
  bar->ShowWindow(SW_SHOWNA);
  if (gBarStateLoads == 0) RecalcLayout();
}

// Takes a bar out of the frame's layout into a small frame at a screen position. A bar that
// already floats keeps its small frame and is just moved and sized.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint screen) {
  if (bar == nullptr || bar->m_hWnd == nullptr || m_hWnd == nullptr) return;
  // A bar that was not docked before gets row 0 and offset 0, so a valid place is on record for
  // it.
  if (bar->GetDockRow() < 0) bar->SetDockPlace(0, 0);
  // A floating bar counts as aligned to the top, which gives it a horizontal layout; the floating
  // bit keeps it out of the docked rows.
  bar->SetBarStyle((bar->GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP | CBRS_FLOATING);
  Orient(bar, CBRS_ALIGN_TOP);
  const CSize size = bar->CalcFixedLayout(FALSE, TRUE);
  CFrameWnd* frame = bar->GetFloatingFrame();
  if (frame == nullptr) {
    auto* made = new CFloatingBarFrame;
    wchar_t title[256] = {};
    ::GetWindowTextW(bar->m_hWnd, title, 256);
    if (!made->Create(nullptr, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(0, 0, 100, 40), this)) {
      delete made;
      return;
    }
    frame = made;
    bar->SetFloatingFrame(frame);
    // The main frame is made the owner while the small frame becomes the parent. GetDockingFrame
    // relies on this to send updates and drops to the main frame.
    bar->SetOwner(this);
    bar->SetParent(frame);
  }
  // The size starts as the client area the bar needs, at least 1 by 1, and AdjustWindowRectEx
  // widens it by caption and borders.
  RECT outer{0, 0, std::max(1, int(size.cx)), std::max(1, int(size.cy))};
  ::AdjustWindowRectEx(&outer, DWORD(::GetWindowLongW(frame->m_hWnd, GWL_STYLE)), FALSE,
                       DWORD(::GetWindowLongW(frame->m_hWnd, GWL_EXSTYLE)));
  // The adjusted rectangle usually starts at negative coordinates, so the size is the difference
  // of its edges and not right and bottom alone.
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  // The small frame stays on the screen.
  const int x = std::clamp(int(screen.x), 0, std::max(0, ScreenWidth() - width));
  // The upper limit is kept at 0 or more because std::clamp needs its limits in order. A frame
  // larger than the screen is put at 0.
  const int y = std::clamp(int(screen.y), 0, std::max(0, ScreenHeight() - height));
  ::SetWindowPos(frame->m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(bar->m_hWnd, nullptr, 0, 0, int(size.cx), int(size.cy), SWP_NOZORDER | SWP_NOACTIVATE);
  bar->ShowWindow(SW_SHOWNA);
  frame->ShowWindow(SW_SHOWNA);
  RenumberRows(GetDockedBars());
  RecalcLayout();
}

void CFrameWnd::DropControlBar(CControlBar* bar, CPoint screen) {
  if (bar == nullptr || m_hWnd == nullptr) return;
  CRect window;
  GetWindowRect(&window);
  // A release outside the frame's window floats the bar; one inside it, over the caption or the
  // view as well, docks it.
  if (!window.PtInRect(screen)) {
    FloatControlBar(bar, screen);
    return;
  }
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // The nearest side the bar may dock on.
  const DWORD allowed = AllowedSides(bar, m_dockSides != 0 ? m_dockSides : CBRS_ALIGN_ANY);
  DWORD side = 0;
  int best = 0;
  for (DWORD s : kSides) {
    if ((allowed & s) == 0) continue;
    // Distances are measured from the client area's edges and may be negative: a point 10 pixels
    // above it, on the caption, gives -10 for the top and so beats the other sides.
    const int distance = s == CBRS_ALIGN_TOP      ? int(screen.y - client.top)
                         : s == CBRS_ALIGN_BOTTOM ? int(client.bottom - screen.y)
                         : s == CBRS_ALIGN_LEFT   ? int(screen.x - client.left)
                                                  : int(client.right - screen.x);
    if (side == 0 || distance < best) side = s, best = distance;
  }
  if (side == 0) return;
  // The row the point is in, counted from the side's edge; past the last a new one.
  std::vector<std::pair<int, int>> rows;  // row, thickness
  for (const CControlBar* other : GetDockedBars()) {
    if (other == bar || other->IsFloating() || (other->GetBarStyle() & CBRS_ALIGN_ANY) != side || !other->IsVisible())
      continue;
    CRect r;
    other->GetWindowRect(&r);
    // Thickness is measured across the row, and a row counts with its thickest visible bar, as it
    // does in TakeRoom.
    const int thick = Horizontal(side) ? r.Height() : r.Width();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& e) { return e.first == other->GetDockRow(); });
    if (found == rows.end()) rows.emplace_back(other->GetDockRow(), thick);
    else found->second = std::max(found->second, thick);
  }
  std::sort(rows.begin(), rows.end());
  int row = -1, depth = 0;
  for (const auto& [index, thick] : rows) {
    // With rows 0 and 1 each 28 thick, a point 40 deep is past the first (40 >= 28) and inside the
    // second (40 < 56), so row 1 is taken. At 70 no row matches, and the -1 left in row makes
    // DockControlBar open a new one.
    if (best < depth + thick) {
      row = index;
      break;
    }
    depth += thick;
  }
  const int along = Horizontal(side) ? int(screen.x - client.left) : int(screen.y - client.top);
  // Half the gripper's width is taken off so that the grip ends up about under the mouse; the
  // offset does not go below 0.
  DockControlBar(bar, side, row, std::max(0, along - kBarGripperWidth / 2));
}

namespace {

std::wstring BarEntry(const CControlBar* bar, const wchar_t* what) {
  // The control id keeps the bars apart: the row of the bar with id 7 is stored as "Bar7-Row".
  // Saving and loading must build the same names.
  return L"Bar" + std::to_wstring(bar->GetDlgCtrlID()) + L"-" + what;
}

}  // namespace

void CFrameWnd::SaveBarState(const wchar_t* section, CBarStateStore& store) const {
  for (const CControlBar* bar : GetDockedBars()) {
    // Entries are named after the control id, so a bar without a positive id has no name to be
    // stored under. Ids must also differ between the bars of a frame, or one bar's values
    // overwrite another's.
    if (bar->GetDlgCtrlID() <= 0) continue;
    const bool floating = bar->IsFloating();
    store.Set(section, BarEntry(bar, L"Side").c_str(), int(bar->GetBarStyle() & CBRS_ALIGN_ANY));
    store.Set(section, BarEntry(bar, L"Row").c_str(), bar->GetDockRow());
    store.Set(section, BarEntry(bar, L"Offset").c_str(), bar->GetDockOffset());
    store.Set(section, BarEntry(bar, L"Floating").c_str(), floating ? 1 : 0);
    CRect r;
    // The position matters for floating bars; docked ones store 0 for both X and Y.
    if (floating) bar->GetFloatingFrame()->GetWindowRect(&r);
    store.Set(section, BarEntry(bar, L"X").c_str(), int(r.left));
    store.Set(section, BarEntry(bar, L"Y").c_str(), int(r.top));
    // Closing a floating bar hides its small frame, so it is that frame's own style that tells
    // whether the bar is shown.
    const bool shown = floating ? (bar->GetFloatingFrame()->GetStyle() & WS_VISIBLE) != 0 : bar->IsVisible() != FALSE;
    store.Set(section, BarEntry(bar, L"Visible").c_str(), shown ? 1 : 0);
  }
}

BOOL CFrameWnd::LoadBarState(const wchar_t* section, CBarStateStore& store) {
  if (m_hWnd == nullptr) return FALSE;
  // Every control bar of the frame, docked or not yet.
  std::vector<CControlBar*> bars = GetDockedBars();
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT))
    if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(c));
        bar != nullptr && std::find(bars.begin(), bars.end(), bar) == bars.end())
      bars.push_back(bar);
  BOOL loaded = FALSE;
  // While this count is above 0, DockControlBar neither renumbers rows nor recalculates the
  // layout; both are done below after the last bar.
  ++gBarStateLoads;
  for (CControlBar* bar : bars) {
    if (bar->GetDlgCtrlID() <= 0) continue;
    const int side = store.Get(section, BarEntry(bar, L"Side").c_str(), -1);
    // The default of -1 is not one of the four sides, so a bar with nothing stored, or with a
    // damaged side, stays where it is.
    if (std::find(std::begin(kSides), std::end(kSides), DWORD(side)) == std::end(kSides)) continue;
    const int row = store.Get(section, BarEntry(bar, L"Row").c_str(), -1);
    const int offset = store.Get(section, BarEntry(bar, L"Offset").c_str(), 0);
    const bool visible = store.Get(section, BarEntry(bar, L"Visible").c_str(), 1) != 0;
    if (store.Get(section, BarEntry(bar, L"Floating").c_str(), 0) != 0) {
      const CPoint at(store.Get(section, BarEntry(bar, L"X").c_str(), 0), store.Get(section, BarEntry(bar, L"Y").c_str(), 0));
      FloatControlBar(bar, at);
      // Hiding comes after floating because FloatControlBar shows both the bar and its frame.
      if (!visible) bar->GetFloatingFrame()->ShowWindow(SW_HIDE);
    } else {
      // A row outside 0 to 63 is passed as -1, which puts the bar in a new row rather than in a
      // wrong one.
      DockControlBar(bar, DWORD(side), row < 0 || row > 63 ? -1 : row, offset);
      // DockControlBar shows the bar, so a bar stored as hidden is hidden again here, before the
      // layout below gives out room.
      if (!visible) bar->ShowWindow(SW_HIDE);
    }
    loaded = TRUE;
  }
  --gBarStateLoads;
  RenumberRows(GetDockedBars());
  if (loaded) RecalcLayout();
  return loaded;
}

// ---- CToolBar ----

BOOL CToolBar::CreateEx(CWnd* parent, DWORD controlStyle, DWORD style, CRect borders, UINT id) {
  // The style argument mixes two sets of bits: the bar's own CBRS bits are kept here, and
  // WindowPart supplies the bits for the window.
  m_dwStyle = style & CBRS_ALL;
  m_borders = borders;
  // The bar's frame lays it out: the control neither places nor sizes itself.
  const DWORD window = (WindowPart(style) & ~CBRS_GRIPPER) | (controlStyle & 0xFFFF) | CCS_NOPARENTALIGN |
                       CCS_NORESIZE | CCS_NODIVIDER;
  // The window starts empty; the frame's layout gives it its place and size later.
  if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, window, CRect(0, 0, 0, 0), parent, id)) return FALSE;
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // The buttons start after the gripper.
  if (m_dwStyle & CBRS_GRIPPER) SetIndent(kBarGripperWidth);
  return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT bitmapId) {
  HBITMAP strip = ::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(WORD(bitmapId)));
  if (strip == nullptr) return FALSE;
  BITMAP info{};
  ::GetObjectW(strip, sizeof(info), &info);
  // The number of images follows from the image width: a strip 160 wide with images of 16 holds
  // 10. SetSizes must therefore come before this call when the images have another width. At least
  // one image is assumed.
  const int width = std::max(1, int(m_imageSize.cx));
  const int added = AddBitmap(std::max(1, int(info.bmWidth) / width), strip);
  ::DeleteObject(strip);
  return added >= 0;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  while (GetButtonCount() > 0) DeleteButton(0);
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    button.iString = -1;
    // A zero id makes a separator, and a null array makes separators throughout, which
    // SetButtonInfo can turn into buttons later.
    if (ids == nullptr || ids[i] == 0) {
      button.fsStyle = BTNS_SEP;
    } else {
      button.idCommand = int(ids[i]);
      // Separators use up no image: ids 10, 0, 11 get images 0, none and 1. The strip must hold
      // its images in the order of the real buttons.
      button.iBitmap = image++;
      button.fsState = TBSTATE_ENABLED;
    }
    if (!AddButtons(1, &button)) return FALSE;
  }
  return TRUE;
}

UINT CToolBar::GetItemID(int index) const {
  TBBUTTON button{};
  // An index out of range gives 0, the same as a separator made by SetButtons.
  return GetButton(index, &button) ? UINT(button.idCommand) : 0;
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  TBBUTTON button{};
  if (!GetButton(index, &button)) {
    id = 0, style = 0, image = 0;
    return;
  }
  id = UINT(button.idCommand);
  // Style and state share one number, style in the low word and state in the high one: a check
  // button (2) that is enabled (4) gives 0x00040002.
  style = UINT(button.fsStyle) | (UINT(button.fsState) << 16);
  image = button.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  TBBUTTON button{};
  if (!GetButton(index, &button)) return;
  button.idCommand = int(id);
  button.fsStyle = BYTE(style & 0xFF);
  // A high word of 0 means the caller gave no state, and the button keeps the one it had. Passing
  // back what GetButtonInfo returned restores both.
  if ((style >> 16) != 0) button.fsState = BYTE(style >> 16);
  button.iBitmap = image;
  // The button is replaced by deleting it and inserting the changed copy at the same index, so the
  // buttons after it keep their indexes.
  DeleteButton(index);
  InsertButton(index, &button);
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  // Remembered for LoadBitmap, which divides the strip by this width.
  m_imageSize = image;
  SetBitmapSize(CSize(image));
  SetButtonSize(CSize(button));
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  SIZE buttons{0, 0};
  if (m_hWnd != nullptr) GetMaxSize(&buttons);
  const int across = int(m_borders.left + m_borders.right), down = int(m_borders.top + m_borders.bottom);
  // A stretched bar asks for 32767, more than a frame has, and leaves it to the layout to cut the
  // length down. The thickness is real: buttons 22 high with borders of 1 above and below give 24.
  if (horizontal) return CSize(stretch ? 32767 : int(buttons.cx) + across, int(buttons.cy) + down);
  return CSize(int(buttons.cx) + across, stretch ? 32767 : int(buttons.cy) + down);
}

// ---- CStatusBar ----

namespace {

// The update of one status bar pane: a disabled pane shows no text.
class CStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on = TRUE) override {
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(int(m_nIndex), id, style, width);
    const UINT next = on ? style & ~SBPS_DISABLED : style | SBPS_DISABLED;
    // SetPaneInfo lays out the parts again, so it is called only when the style has changed; idle
    // updates come often and mostly change nothing.
    if (next != style) bar->SetPaneInfo(int(m_nIndex), id, next, width);
  }
  void SetCheck(int check = 1) override {
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT id = 0, style = 0;
    int width = 0;
    bar->GetPaneInfo(int(m_nIndex), id, style, width);
    // A checked pane is marked with the pop-out style, which SetPaneText turns into the matching
    // drawing type.
    const UINT next = check != 0 ? style | SBPS_POPOUT : style & ~SBPS_POPOUT;
    if (next != style) bar->SetPaneInfo(int(m_nIndex), id, next, width);
  }
  void SetText(LPCWSTR text) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText(int(m_nIndex), text); }
};

// An indicator's text: its string resource, empty for none.
std::wstring IndicatorText(UINT id) {
  const wchar_t* s = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the string inside the resource
  // itself. That text need not end in a null, so it is copied by its length.
  const int length = id != 0 ? ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&s), 0) : 0;
  return length > 0 ? std::wstring(s, size_t(length)) : std::wstring();
}

}  // namespace

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  m_dwStyle = style & CBRS_ALL;
  // The frame places the bar: no grip, no placing of its own.
  const DWORD window = WindowPart(style) | CCS_NOPARENTALIGN | CCS_NORESIZE;
  return CWnd::Create(STATUSCLASSNAMEW, nullptr, window, CRect(0, 0, 0, 0), parent, id);
}

int CStatusBar::TextWidth(const std::wstring& text) const {
  HDC dc = ::GetDC(m_hWnd);
  // The text is measured in the bar's own font, as a new DC starts with the system font. The
  // former font is put back before the DC is released.
  HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(SendMessage(WM_GETFONT)));
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return int(size.cx);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (m_hWnd == nullptr) return FALSE;
  // The old panes are dropped altogether. A negative count gives no panes, and the loops below
  // then do nothing.
  m_panes.assign(size_t(std::max(0, count)), Pane{});
  for (int i = 0; i < count; ++i) {
    Pane& pane = m_panes[size_t(i)];
    pane.id = ids != nullptr ? ids[i] : 0;
    // The first pane takes the free width and has no border, as is usual for the message area. The
    // others are as wide as their indicator text.
    pane.style = i == 0 ? SBPS_STRETCH | SBPS_NOBORDERS : SBPS_NORMAL;
    pane.width = TextWidth(IndicatorText(pane.id));
  }
  // The control must have its parts before text is set, or text for the later panes would have
  // nowhere to go.
  UpdateParts();
  for (int i = 0; i < count; ++i)
    if (m_panes[size_t(i)].id != 0) SetPaneText(i, IndicatorText(m_panes[size_t(i)].id).c_str(), FALSE);
  return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const {
  // The first pane with the id wins; -1 means there is none.
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == id) return int(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && size_t(index) < m_panes.size() ? m_panes[size_t(index)].id : 0;
}

BOOL CStatusBar::SetPaneText(int index, LPCWSTR text, BOOL update) {
  if (index < 0 || size_t(index) >= m_panes.size()) return FALSE;
  const UINT style = m_panes[size_t(index)].style;
  // A disabled pane keeps its place and shows nothing.
  const LPCWSTR shown = (style & SBPS_DISABLED) != 0 || text == nullptr ? L"" : text;
  int type = 0;
  if (style & SBPS_NOBORDERS) type |= int(SBT_NOBORDERS);
  if (style & SBPS_POPOUT) type |= int(SBT_POPOUT);
  // Without update, text that is already shown is not sent again, which avoids flicker.
  if (!update && GetText(index) == shown) return TRUE;
  return SetText(shown, index, type);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  if (index < 0 || size_t(index) >= m_panes.size()) {
    id = 0, style = 0, width = 0;
    return;
  }
  const Pane& pane = m_panes[size_t(index)];
  id = pane.id, style = pane.style, width = pane.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || size_t(index) >= m_panes.size()) return;
  Pane& pane = m_panes[size_t(index)];
  // The change is worked out before the pane is overwritten, since it compares the new style with
  // the old one.
  const bool disabling = (style & SBPS_DISABLED) != (pane.style & SBPS_DISABLED);
  pane.id = id, pane.style = style, pane.width = width;
  UpdateParts();
  if (disabling && (style & SBPS_DISABLED)) SetPaneText(index, L"");
}

// Turns the pane widths into the right edges that SB_SETPARTS expects. With a client width of 400,
// no border, a gap of 2 and panes stretch, 30 and 40, the fixed panes take 30 + 8 + 2 + 40 + 8 + 2
// = 90. The stretching pane gets 310 and the edges are 310, 350 and -1.
void CStatusBar::UpdateParts() {
  if (m_hWnd == nullptr || m_panes.empty()) return;
  CRect client;
  GetClientRect(&client);
  int horizontal = 0, vertical = 0, spacing = 0;
  GetBorders(horizontal, vertical, spacing);
  constexpr int kPadding = 8;
  int fixed = 0;
  for (size_t i = 0; i < m_panes.size(); ++i)
    if ((m_panes[i].style & SBPS_STRETCH) == 0) fixed += m_panes[i].width + kPadding + spacing;
  // In a bar too narrow for its fixed panes the stretching pane shrinks to nothing, and the width
  // does not go negative.
  int stretch = std::max(0, client.Width() - fixed - horizontal);
  std::vector<int> rights;
  int x = horizontal;
  for (const Pane& pane : m_panes) {
    x += (pane.style & SBPS_STRETCH) ? stretch : pane.width + kPadding;
    rights.push_back(x);
    x += spacing;
    if (pane.style & SBPS_STRETCH) stretch = 0;  // only the first stretching pane takes the rest
  }
  rights.back() = -1;  // the last pane reaches the bar's end
  SetParts(int(rights.size()), rights.data());
}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL) {
  int horizontal = 0, vertical = 0, spacing = 0;
  if (m_hWnd != nullptr) GetBorders(horizontal, vertical, spacing);
  int width = 0;
  // The 8 is the same padding UpdateParts gives each pane; the two must change together or the bar
  // asks for a width its panes do not fit.
  for (const Pane& pane : m_panes)
    if ((pane.style & SBPS_STRETCH) == 0) width += pane.width + 8 + spacing;
  TEXTMETRICW metrics{};
  if (m_hWnd != nullptr) {
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(SendMessage(WM_GETFONT)));
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
  }
  // The height follows the font: a text height of 16 with a vertical border of 2 gives 16 + 4 + 4
  // = 24. Before there is a window the font part is 0.
  return CSize(stretch ? 32767 : width, int(metrics.tmHeight) + 2 * std::max(vertical, 2) + 4);
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler) {
  if (target == nullptr) return;
  CStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = UINT(m_panes.size());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = m_panes[state.m_nIndex].id;
    // Panes with id 0 belong to no command and are left alone, so text set on them from elsewhere
    // stays.
    if (state.m_nID != 0) state.DoUpdate(target, disableIfNoHandler);
  }
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CStatusBarCalls<CControlBar>::WindowProc(message, wParam, lParam);
  // The parts are stored as fixed pixel positions, so a new bar width needs new edges. The control
  // handles the message first.
  if (message == WM_SIZE) UpdateParts();
  return result;
}

// ---- CReBar ----

BOOL CReBar::Create(CWnd* parent, DWORD controlStyle, DWORD style, UINT id) {
  m_dwStyle = style & CBRS_ALL;
  const DWORD window = WindowPart(style) | (controlStyle & 0xFFFF) | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  return CWnd::Create(REBARCLASSNAMEW, nullptr, window, CRect(0, 0, 0, 0), parent, id);
}

BOOL CReBar::AddBar(CWnd* bar, LPCWSTR text, HBITMAP background, DWORD bandStyle) {
  if (m_hWnd == nullptr || bar == nullptr || bar->m_hWnd == nullptr) return FALSE;
  bar->SetParent(this);
  CSize size;
  if (auto* control = dynamic_cast<CControlBar*>(bar)) {
    // A control bar is asked for its wanted size, since its window may still be empty; toolbars
    // here are created 0 by 0. Other windows count with their present size.
    size = control->CalcFixedLayout(FALSE, IsHorizontal());
  } else {
    CRect r;
    bar->GetWindowRect(&r);
    size = CSize(r.Width(), r.Height());
  }
  REBARBANDINFOW band{};
  band.cbSize = sizeof(band);
  band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
  band.fStyle = bandStyle;
  band.hwndChild = bar->m_hWnd;
  // Band sizes run along and across the rebar, not in x and y, so a vertical rebar swaps them. A
  // bar 200 by 24 gives 200 along and 24 across when horizontal.
  band.cxMinChild = UINT(IsHorizontal() ? size.cx : size.cy);
  band.cyMinChild = UINT(IsHorizontal() ? size.cy : size.cx);
  band.cx = band.cxMinChild;
  if (text != nullptr) {
    // The control reads a field only if its mask bit is set, so text and background are announced
    // only when they were given.
    band.fMask |= RBBIM_TEXT;
    band.lpText = const_cast<LPWSTR>(text);
  }
  if (background != nullptr) {
    band.fMask |= RBBIM_BACKGROUND;
    band.hbmBack = background;
  }
  // An index of -1 appends the band after the existing ones.
  return InsertBand(UINT(-1), &band);
}

CSize CReBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  // The bar height is the thickness across the bands, so it serves as the height of a horizontal
  // rebar and as the width of a vertical one.
  const int height = m_hWnd != nullptr ? int(GetBarHeight()) : 0;
  if (horizontal) return CSize(stretch ? 32767 : client.Width(), height);
  return CSize(height, stretch ? 32767 : client.Height());
}
