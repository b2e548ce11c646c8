/*
 * Hosts a panel's toolbar and content window inside a docking pane and tells the panel's
 * controller when the pane becomes active or inactive. Focus and show changes post a registered
 * message; when it arrives, the pane checks its visibility against its remembered flag bits and
 * calls the controller only on a change. Layout runs from the pane to its controller, which stacks
 * the content window under the toolbar. The toolbar reserves a button place for each embedded
 * control window and realigns those windows after the messages that can move or alter its buttons.
 */
#include "qorltools/framework/dockable_pane.h"

#include <algorithm>

#include "platform/win32/dialog_manager.h"
#include "qorltools/framework/window_helpers.h"

// IMPLEMENT_DYNAMIC gives type tests only. IMPLEMENT_DYNCREATE also lets the framework build an
// object from its runtime class, as it must for the tab group class that the pane names in
// WM_CREATE.
IMPLEMENT_DYNAMIC(CMFCToolBar, CToolBar)
IMPLEMENT_DYNCREATE(CCustomDockablePane, CDockablePane)
IMPLEMENT_DYNCREATE(CCustomTabbedPane, CTabbedPane)
IMPLEMENT_DYNCREATE(CCustomPaneDivider, CPaneDivider)
IMPLEMENT_DYNCREATE(CCustomPaneContainerManager, CPaneContainerManager)
IMPLEMENT_DYNCREATE(CCustomDockBar, CWnd)

UINT CustomDockRegisterMessage() {
  static const UINT message = RegisterWindowMessageW(L"CustomDockRegisterMsg");
  return message;
}

namespace {

// The pane that holds a content window: its parent, when that is a pane.
CCustomDockablePane* PaneOf(CWnd* control) {
  if (control == nullptr || control->m_hWnd == nullptr) return nullptr;
  CWnd* parent = control->GetParent();
  // Only the direct parent is looked at. A parent of another kind gives null, and IsPanelShown and
  // IsPanelActive then answer false.
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CCustomDockablePane)) ? static_cast<CCustomDockablePane*>(parent)
                                                                                     : nullptr;
}

}  // namespace

CSize CMFCToolBar::CalcFixedLayout(BOOL, BOOL) {
  CRect client;
  if (m_hWnd != nullptr) GetClientRect(&client);
  const DWORD button = GetButtonSize();
  // The high word of the button size is the height, so buttons 22 pixels high give a bar of 26.
  // Without a window the width is 0.
  return CSize(client.Width(), std::max<int>(HIWORD(button), 1) + 4);
}

CMFCToolBar::~CMFCToolBar() { RemoveControlButtons(); }

bool CMFCToolBar::InsertControlButton(CMFCToolBarButton* button, int index, int width) {
  // Ownership is taken before the first test, so each early return deletes the button and the
  // caller must not use it after a false result.
  std::unique_ptr<CMFCToolBarButton> owned(button);
  if (button == nullptr || m_hWnd == nullptr) return false;
  const int count = GetButtonCount();
  if (index < 0 || index > count) index = count;
  TBBUTTON place{};
  // The place is an enabled button without image or text; the control's own window covers it.
  place.iBitmap = I_IMAGENONE;
  place.idCommand = int(button->m_nID);
  place.fsState = TBSTATE_ENABLED;
  place.fsStyle = BTNS_BUTTON;
  place.iString = -1;
  if (!InsertButton(index, &place)) return false;
  // The place is inserted before the window is made, so a refused window must take its place out
  // again or an empty gap would stay in the bar.
  if (!button->CreateOn(*this)) {
    DeleteButton(index);
    return false;
  }
  // The button joins the list only once its window exists, so a layout pass during the insertion
  // does not touch it. SetControlWidth at the end gives it its first position. The raw pointer
  // stays valid because the list now owns the object.
  m_controlButtons.push_back(std::move(owned));
  // Without a width of its own the place is as wide as the window made.
  if (width <= 0) {
    if (CWnd* window = button->GetHwnd(); window != nullptr && window->m_hWnd != nullptr) {
      CRect made;
      window->GetWindowRect(&made);
      width = made.Width();
    }
  }
  SetControlWidth(button->m_nID, width);
  return true;
}

CMFCToolBarButton* CMFCToolBar::GetControlButton(UINT id) const {
  for (const auto& button : m_controlButtons)
    if (button->m_nID == id) return button.get();
  return nullptr;
}

void CMFCToolBar::SetControlWidth(UINT id, int width) {
  const int index = CommandToIndex(id);
  if (index < 0) return;
  TBBUTTONINFOW change{};
  change.cbSize = sizeof(change);
  change.dwMask = TBIF_SIZE | TBIF_BYINDEX;
  // The width field is 16 bits wide, so the value is clamped before the cast: -5 becomes 0 and
  // 70000 becomes 32767 instead of wrapping.
  change.cx = WORD(std::clamp(width, 0, 32767));
  SetButtonInfo(index, &change);
  MoveControlButtons();
}

void CMFCToolBar::MoveControlButtons() {
  if (m_hWnd == nullptr) return;
  for (const auto& button : m_controlButtons) {
    const int index = CommandToIndex(button->m_nID);
    CRect place;
    // A button that is missing, hidden or without a rectangle gets an empty place, and the empty
    // place is what hides its window below.
    if (index < 0 || !GetItemRect(index, &place) || IsButtonHidden(int(button->m_nID))) place = CRect(0, 0, 0, 0);
    if (CWnd* window = button->GetHwnd(); window != nullptr && window->m_hWnd != nullptr) {
      // SW_SHOWNA shows the window without activating it, so a layout pass does not take
      // activation from where the user is working.
      window->ShowWindow(place.IsRectEmpty() ? SW_HIDE : SW_SHOWNA);
      const BOOL enabled = index >= 0 && IsButtonEnabled(int(button->m_nID));
      // Both sides are reduced to bool before comparing, because BOOL values may differ and still
      // mean true. EnableWindow is called only on a real change.
      if ((window->IsWindowEnabled() != FALSE) != (enabled != FALSE)) window->EnableWindow(enabled);
    }
    button->SetRect(place);
    button->OnMove();
  }
}

void CMFCToolBar::RemoveControlButtons() { m_controlButtons.clear(); }

LRESULT CMFCToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
    case TB_INSERTBUTTONW:
    case TB_ADDBUTTONSW:
    case TB_DELETEBUTTON:
    case TB_HIDEBUTTON:
    case TB_SETBUTTONINFOW:
    case TB_SETBUTTONSIZE:
    case TB_SETBITMAPSIZE:
    case TB_SETINDENT:
    case TB_SETSTYLE:
    case TB_SETSTATE:
    case TB_ENABLEBUTTON: {
      // Whatever moves the buttons moves the controls' windows with them;
      // a control is enabled with its place.
      const LRESULT result = CToolBar::WindowProc(message, wParam, lParam);
      // This comes after the base class has handled the message, because the places are read back
      // from the control and would otherwise be the old ones.
      if (!m_controlButtons.empty()) MoveControlButtons();
      return result;
    }
    case WM_COMMAND:
      // A control's notification is the toolbar's command, for its owner.
      if (lParam != 0 && HWND(lParam) != m_hWnd && GetControlButton(LOWORD(wParam)) != nullptr) {
        CWnd* owner = GetOwner();
        // An owner that is the toolbar itself would send the command straight back into this
        // handler without end, so the parent takes its place.
        if (owner == nullptr || owner->m_hWnd == m_hWnd) owner = GetParent();
        if (owner != nullptr) ::SendMessageW(owner->m_hWnd, WM_COMMAND, wParam, lParam);
        return 0;
      }
      break;
    case WM_DESTROY: {
      const LRESULT result = CToolBar::WindowProc(message, wParam, lParam);
      // Windows sends WM_DESTROY to a parent before its children are destroyed, so the controls'
      // windows still exist when their buttons are released here.
      RemoveControlButtons();
      return result;
    }
    default:
      break;
  }
  return CToolBar::WindowProc(message, wParam, lParam);
}

// The content side.

CDockControl::~CDockControl() {
  // The toolbar is owned and goes with the controller. The content window is not; the pane's
  // Destroy ends it.
  if (m_toolbar != nullptr) {
    if (m_toolbar->m_hWnd != nullptr) m_toolbar->DestroyWindow();
    delete m_toolbar;
    m_toolbar = nullptr;
  }
}

// Works in the client area of the content window's parent. With a client area of 300 by 500 and a
// toolbar 26 high, the content starts at 26 and is 474 high; a pane lower than its toolbar gives
// the content height 0 rather than a negative one.
void CDockControl::AdjustLayout() {
  if (m_control == nullptr || m_control->m_hWnd == nullptr) return;
  CWnd* parent = m_control->GetParent();
  if (parent == nullptr) return;
  CRect client;
  parent->GetClientRect(&client);
  int top = client.top;
  if (m_toolbar != nullptr && m_toolbar->m_hWnd != nullptr) {
    const int height = m_toolbar->CalcFixedLayout(FALSE, TRUE).cy;
    m_toolbar->SetWindowPos(nullptr, client.left, top, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
    top += height;
  }
  m_control->SetWindowPos(nullptr, client.left, top, client.Width(), std::max(0, int(client.bottom) - top),
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CDockControl::IsPanelShown() {
  const CCustomDockablePane* pane = PaneOf(m_control);
  return pane != nullptr && pane->IsPaneShown();
}

bool CDockControl::IsPanelActive() {
  const CCustomDockablePane* pane = PaneOf(m_control);
  return pane != nullptr && pane->IsPaneActive();
}

bool CDockControl::HasFocus() const {
  if (m_control == nullptr || m_control->m_hWnd == nullptr) return false;
  const HWND focus = ::GetFocus();
  if (focus == nullptr) return false;
  const HWND parent = ::GetParent(m_control->m_hWnd);
  return focus == parent || focus == m_control->m_hWnd || ::IsChild(m_control->m_hWnd, focus);
}

// The pane.

CCustomDockablePane::CCustomDockablePane() {
  // This is a static member of CDockablePane, so setting it turns minimum sizes on for every
  // dockable pane in the process.
  m_bHandleMinSize = TRUE;
  m_abilities = AFX_DEFAULT_PANE_ABILITIES & ~AFX_CBRS_CLOSE;
}

CCustomDockablePane::~CCustomDockablePane() = default;

// The base class supplies the height; only the width is replaced by the pane's own minimum.
void CCustomDockablePane::GetMinSize(CSize& size) const {
  CDockablePane::GetMinSize(size);
  size.cx = m_minWidth;
}

void CCustomDockablePane::AdjustLayout() {
  if (m_dockControl != nullptr) m_dockControl->AdjustLayout();
}

// The pane and its base get the command first, then the parent frame, so commands raised in a
// panel can reach the frame's handlers.
BOOL CCustomDockablePane::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CDockablePane::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CFrameWnd* frame = m_hWnd != nullptr ? GetParentFrame() : nullptr;
  return frame != nullptr && frame->OnCmdMsg(id, code, extra, handlerInfo);
}

// The controller is not owned and must outlive its use here. Passing true only sets the callback
// bit and reports nothing yet, and passing false leaves a bit that is already set; EnableCallbacks
// does both the reporting and the clearing.
void CCustomDockablePane::SetDockControl(CDockControl* control, bool enableCallbacks) {
  m_dockControl = control;
  if (enableCallbacks) m_callbackFlags |= DOCKPANE_CALLBACKS;
}

void CCustomDockablePane::SetMinMaxWidth(unsigned minWidth, unsigned maxWidth) {
  m_minWidth = int(minWidth);
  m_maxWidth = int(maxWidth);
  m_bHandleMinSize = TRUE;
}

void CCustomDockablePane::SetTooltipText(unsigned toolId, const CXTString<wchar_t>& text, bool bold) {
  m_tooltip.SetText(toolId, text, bold ? 1 : 0);
}

bool CCustomDockablePane::IsPaneShown() const {
  if (m_hWnd == nullptr) return false;
  if (CTabbedPane* group = GetParentTabbedPane()) {
    CWnd* tabs = group->GetTabWnd();
    return tabs != nullptr && tabs->m_hWnd != nullptr && HasVisibleStyle(tabs) && HasVisibleStyle(group) && IsVisible();
  }
  return HasVisibleStyle(this);
}

// Stricter than IsPaneShown: in a tab group the pane must also be the selected tab, and an
// auto-hidden pane counts only while it is slid out.
bool CCustomDockablePane::IsPaneActive() const {
  if (m_hWnd == nullptr) return false;
  if (CTabbedPane* group = GetParentTabbedPane()) {
    CWnd* tabs = group->GetTabWnd();
    return tabs != nullptr && tabs->m_hWnd != nullptr && HasVisibleStyle(tabs) && HasVisibleStyle(group) && group->GetActiveTab() == this;
  }
  if (IsAutoHideMode()) return IsSlidOut() != 0;
  return HasVisibleStyle(this);
}

// Turns repeated state reports into single transitions. From flags 4, a first activation gives 7
// and calls OnActivatePanel(true), a second in a row does nothing, a deactivation gives 6, and the
// next activation passes false because the activated-once bit is never cleared.
void CCustomDockablePane::ChangeActivationFlag(bool active) {
  if ((m_callbackFlags & DOCKPANE_CALLBACKS) == 0) return;
  if (active && (m_callbackFlags & DOCKPANE_REPORTED_ACTIVE) == 0) {
    // The bit is set before the call, so a report arriving while the controller is still in
    // OnActivatePanel does not call it again.
    m_callbackFlags |= DOCKPANE_REPORTED_ACTIVE;
    const bool firstTime = (m_callbackFlags & DOCKPANE_ACTIVATED_ONCE) == 0;
    if (m_dockControl != nullptr) m_dockControl->OnActivatePanel(firstTime);
    m_callbackFlags |= DOCKPANE_ACTIVATED_ONCE;
  } else if (!active && (m_callbackFlags & DOCKPANE_REPORTED_ACTIVE) != 0) {
    m_callbackFlags &= ~DOCKPANE_REPORTED_ACTIVE;
    if (m_dockControl != nullptr) m_dockControl->OnDeactivatePanel();
  }
}

void CCustomDockablePane::EnableCallbacks(bool on) {
  if (on) {
    m_callbackFlags |= DOCKPANE_CALLBACKS;
    // Turning callbacks on reports a pane that is already active at once, without waiting for the
    // next focus or show change.
    ChangeActivationFlag(IsPaneActive());
  } else {
    // The closing deactivation must go out while the callback bit is still set, since
    // ChangeActivationFlag ignores everything without it.
    if ((m_callbackFlags & (DOCKPANE_CALLBACKS | DOCKPANE_REPORTED_ACTIVE)) == (DOCKPANE_CALLBACKS | DOCKPANE_REPORTED_ACTIVE))
      ChangeActivationFlag(false);
    m_callbackFlags &= ~DOCKPANE_CALLBACKS;
  }
}

void CCustomDockablePane::Destroy() {
  // Clearing the bit directly skips the deactivation report, so the controller is not called while
  // its pane is torn down.
  m_callbackFlags &= ~DOCKPANE_CALLBACKS;
  // A pane whose window has gone (with the small frame it floated in) took
  // its content window with it.
  if (m_dockControl != nullptr && m_hWnd != nullptr) {
    CWnd* control = m_dockControl->GetControl();
    if (control != nullptr && control->m_hWnd != nullptr) control->DestroyWindow();
  }
  // The controller is forgotten before the window goes, so layout calls made during destruction
  // find none.
  m_dockControl = nullptr;
  if (m_hWnd != nullptr) DestroyWindow();
}

CRect CCustomDockablePane::DefaultPaneRectOnMonitor(const CRect& monitor) {
  CRect r = monitor;
  // A monitor 1920 wide would give 384 and is held to 300; one 1280 wide gives 256.
  r.right = r.left + std::min(300, int(monitor.Width()) / 5);
  return r;
}

CRect CCustomDockablePane::GetDefaultPaneRect(CWnd* wnd) { return DefaultPaneRectOnMonitor(GetScreenRectFromWnd(wnd)); }

LRESULT CCustomDockablePane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message number is known only at run time, so it cannot be a case label and is
  // tested ahead of the switch.
  if (message == CustomDockRegisterMessage()) {
    // Visible within the frame: a tab of a hidden group is not.
    if (wParam == 1) ChangeActivationFlag(HasVisibleStyle(this) && (GetParentTabbedPane() == nullptr || HasVisibleStyle(GetParentTabbedPane())));
    return 0;
  }
  switch (message) {
    case WM_CREATE: {
      const LRESULT r = CDockablePane::WindowProc(message, wParam, lParam);
      if (r == -1) return r;
      // Set only after the base class has created the window; a failed creation has already
      // returned -1.
      m_pTabbedControlBarRTC = RUNTIME_CLASS(CCustomTabbedPane);
      m_tooltip.Create(this, 7);
      return r;
    }
    case WM_CONTEXTMENU:
      return 0;  // no menu: the panes stay as the program docked them
    case WM_SETFOCUS:
    case WM_SHOWWINDOW: {
      const LRESULT r = CDockablePane::WindowProc(message, wParam, lParam);
      PostMessage(CustomDockRegisterMessage(), 1, 0);
      return r;
    }
    default:
      break;
  }
  return CDockablePane::WindowProc(message, wParam, lParam);
}

void CCustomTabbedPane::GetMinSize(CSize& size) const {
  CTabbedPane::GetMinSize(size);
  size.cx = m_minWidth;
}

void CCustomPaneContainerManager::GetMinMaxOffset(CPaneDivider* divider, int& minOffset, int& maxOffset, int& step) {
  CPaneContainerManager::GetMinMaxOffset(divider, minOffset, maxOffset, step);
  CDockablePane* first = GetFirstVisiblePane(divider);
  if (first == nullptr || !first->IsKindOf(RUNTIME_CLASS(CCustomDockablePane)) || !CDockablePane::m_bHandleMinSize) return;
  const auto* pane = static_cast<CCustomDockablePane*>(first);
  // Equal minimum and maximum widths mean a fixed pane, so the divider's range shrinks to nothing.
  // The defaults of 200 and -1 differ, which leaves a pane resizable until SetMinMaxWidth is given
  // equal values.
  if (pane->GetMinWidth() == pane->GetMaxWidth()) maxOffset = minOffset;
}

BOOL CCustomOccManager::IsDialogMessage(CWnd* window, MSG* message) {
  if (window == nullptr || window->m_hWnd == nullptr) return FALSE;
  return IsDialogMessageW(window->m_hWnd, message);
}
