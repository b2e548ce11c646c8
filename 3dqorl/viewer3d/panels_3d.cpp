/*
 * Builds the viewer's side panes on demand and runs the shared behaviour of their trees and filter
 * boxes. C3DPanels makes a pane, puts a panel dialog in it and docks it; the dialog binds its tree
 * and registers it with the frame for scene events. Text typed in the filter box reaches the tree
 * through VerifyData and a timer, while a scene change reaches it through RequestDelayedUpdate and
 * a second timer. Both timers measure their wait from the one field m_pendingTime, so a new
 * request of either kind restarts the wait of both.
 */
#include "3dqorl/viewer3d/panels_3d.h"

#include "3dqorl/resources/command_pictures_3d.h"
#include "3dqorl/resources/pane_resources.h"
#include "3dqorl/scene/scene.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/material_tree.h"
#include "3dqorl/viewer3d/notes_pane.h"
#include "3dqorl/viewer3d/object_tree.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "platform/win32/menus.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_input.h"
#include "platform/win32/window_timers.h"
#include "qorltools/framework/window_helpers.h"
#include "qorltools/resources/string_table.h"

IMPLEMENT_DYNAMIC(C3DBaseTreeWnd, CCustomTree)
IMPLEMENT_DYNAMIC(C3DFilterPanel, CQorlDialog)

namespace {

// Child, visible, clipping siblings and children, aligned left, floating
// in a multi-pane frame.
constexpr DWORD kPaneStyle = 0x56001400;
constexpr DWORD kPaneTabs = 0x20;
// Float, auto-hide, resize, close.
constexpr DWORD kPaneAbilities = 15;
constexpr unsigned kDockAllSides = 0xF000;
// Objects per step of the typing delay, and the largest step that still
// filters while typing.
constexpr int kObjectsPerDelayStep = 5000;
// Steps 0 to 4 filter while typing, which covers scenes of up to 24999 objects.
constexpr int kLastTypingStep = 4;
// Tree styles of the hosted trees: buttons, lines, lines at the root,
// label editing, no drag and drop, the selection always shown.
constexpr DWORD kTreeStyles = 0x3F;

struct PanelInfo {
  unsigned id;
  unsigned icon;
  unsigned title;
};
// CreatePanel and SetTooltipPolling both walk this table, so a pane without a row here is neither
// created nor polled. PANEL3D_FILES has no row, and CreatePanel answers null for it.
constexpr PanelInfo kPanels[] = {
    {PANEL3D_MATERIALS, IDB_PANEL_MATERIALS, IDS_PANEL_MATERIALS},
    {PANEL3D_OBJECTS, IDB_PANEL_OBJECTS, IDS_PANEL_OBJECTS},
    {PANEL3D_NOTES, IDB_PANEL_NOTES, IDS_PANEL_NOTES},
};

// The small icon shown beside a pane's title: the picture of the command
// that shows the pane, at the shell's small-icon size.
HICON PaneIcon(unsigned int bitmap) {
  // The picture is looked up in the module set as the resource handle, so that is switched for the
  // one call and put back before returning, also when no icon was made.
  const HINSTANCE before = AfxGetResourceHandle();
  AfxSetResourceHandle(Command3DPictures());
  HICON icon =
      HIconFromResourceBitmap(bitmap, CSize(::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)));
  AfxSetResourceHandle(before);
  return icon;
}

}  // namespace

long long PanelTickCount() { return static_cast<long long>(LayerTickCount()); }

// ---- The panel set ----

C3DPanels::C3DPanels(C3DFrameViewer* frame) : CCustomFramePanels(frame), m_viewer(frame) {}

// The panes were given these handles without a copy being kept here, so the icons have to outlive
// the panes' use of them and are released only with the whole set.
C3DPanels::~C3DPanels() {
  for (HICON icon : m_icons) ::DestroyIcon(icon);
}

// Works in an order that can be undone: pane window, title and icon, content dialog, and only then
// the entry in the panel set. A failure on the way deletes what was made and leaves the set
// without the panel. Null is also the answer after success, so a caller that needs the new
// controller asks GetPanelControl afterwards.
CDockControl* C3DPanels::CreatePanel(unsigned panelId) {
  if (CDockControl* existing = GetPanelControl(panelId)) return existing;
  const PanelInfo* info = nullptr;
  for (const PanelInfo& p : kPanels)
    if (p.id == panelId) info = &p;
  if (info == nullptr || m_viewer == nullptr || m_viewer->m_hWnd == nullptr) return nullptr;
  auto* pane = new CCustomDockablePane;
  const CRect rect = CCustomDockablePane::GetDefaultPaneRect(m_viewer);
  if (!pane->Create(L"", m_viewer, rect, TRUE, kPanel3DPaneBaseId + panelId, kPaneStyle | kPaneTabs, kPaneAbilities)) {
    delete pane;
    return nullptr;
  }
  pane->SetWindowText(xLoadString(info->title));
  if (HICON icon = PaneIcon(info->icon)) {
    pane->SetIcon(icon, FALSE);
    // Kept even if the content dialog fails below; the icon is then released with the set.
    m_icons.push_back(icon);
  }
  // Two views of one object: content is its dialog side, used to create or delete it, and control
  // its docking side, used by the panel set. With multiple inheritance the two addresses can
  // differ, so neither may be cast blindly to the other.
  CQorlDialog* content = nullptr;
  CDockControl* control = nullptr;
  if (panelId == PANEL3D_NOTES) {
    auto* notes = new C3DNotePanel(pane, m_viewer);
    content = notes, control = notes;
  } else {
    // Any listed id other than notes and materials ends up as the object panel, so a new row in
    // kPanels also needs its own branch here. The casts give both arms of the choice a common
    // type.
    C3DFilterPanel* panel = panelId == PANEL3D_MATERIALS
                                ? static_cast<C3DFilterPanel*>(new C3DMaterialPanel(pane, m_viewer))
                                : static_cast<C3DFilterPanel*>(new C3DObjectPanel(pane, m_viewer));
    content = panel, control = panel;
  }
  if (!content->Create(content->m_nIDTemplate, pane)) {
    delete content;
    pane->DestroyWindow();
    delete pane;
    return nullptr;
  }
  InsertPanel(panelId, pane, control);
  AttachPanelToWnd(panelId, true, kDockAllSides);
  // A pane made while the frame is hidden starts without polling; the public overload switches it
  // on later.
  SetTooltipPolling(pane, m_viewer->IsWindowVisible() != FALSE);
  return nullptr;
}

void C3DPanels::SetTooltipPolling(CCustomDockablePane* pane, bool on) {
  CCustomToolTip& tip = pane->GetToolTip();
  // A tooltip without a window has nothing to hang a timer on.
  if (tip.m_hWnd == nullptr) return;
  if (on)
    tip.SetTimer(CTIP_POLL_TIMER, 500, nullptr);
  else
    tip.KillTimer(CTIP_POLL_TIMER);
}

void C3DPanels::SetTooltipPolling(bool on) {
  for (const PanelInfo& p : kPanels)
    if (CCustomDockablePane* pane = GetPanelPane(p.id)) SetTooltipPolling(pane, on);
}

// ---- The tree base ----

C3DBaseTreeWnd::C3DBaseTreeWnd(C3DFrameViewer* frame, uint32_t kindId)
    : CCustomTree(0), C3DCallbackWnd(kindId, 0), m_frame(frame) {}

// Takes back the registration made in C3DFilterPanel::OnInitDialog, so that the frame does not
// send events to a destroyed tree.
C3DBaseTreeWnd::~C3DBaseTreeWnd() {
  if (m_frame != nullptr) m_frame->AddCallbackWnd(this, false);
}

// The tree gets the first chance at a command; what it leaves unhandled goes to the parent frame,
// so frame commands also work from the tree.
BOOL C3DBaseTreeWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CCustomTree::OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  CFrameWnd* frame = GetParentFrame();
  return frame != nullptr ? frame->OnCmdMsg(id, code, extra, handlerInfo) : FALSE;
}

void C3DBaseTreeWnd::BeginCheckStateChange() {
  if (m_checkNesting == 0 && m_frame != nullptr) m_frame->LockWindow();
  ++m_checkNesting;
}

// With two nested batches the counter goes 1, 2, 1, 0: the first begin locks the frame, and only
// the last end applies the changes, unlocks and updates. An end without a begin is ignored, so the
// counter never drops below 0. The unlock comes before UpdateView, so the view is updated with
// redrawing allowed again.
void C3DBaseTreeWnd::EndCheckStateChange() {
  if (m_checkNesting <= 0) return;
  if (--m_checkNesting != 0) return;
  const unsigned int flags = DoCheckStateChange();
  if (m_frame != nullptr) {
    m_frame->UnlockWindow();
    m_frame->UpdateView(flags);
  }
}

int C3DBaseTreeWnd::AddPaneBitmap(unsigned int bitmapId) {
  HBITMAP bitmap = ::LoadBitmapW(PaneResources(), MAKEINTRESOURCEW(WORD(bitmapId)));
  if (bitmap == nullptr) return -1;
  const int index = m_itemImages.Add(bitmap, HBITMAP(nullptr));
  ::DeleteObject(bitmap);
  return index;
}

HTREEITEM C3DBaseTreeWnd::InsertRootItem(const CXTString<wchar_t>& text, LPARAM data, int icon, _TreeCheckState state) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  insert.item.pszText = const_cast<LPWSTR>(static_cast<const wchar_t*>(text));
  insert.item.lParam = data;
  insert.item.iImage = insert.item.iSelectedImage = icon;
  // A tree item keeps its state image index in bits 12 to 15, so check state 2 becomes 0x2000.
  insert.item.state = UINT(state) << 12;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  return InsertItem(&insert);
}

// Destroying a menu destroys its submenus too, so the popup is taken out of the loaded bar first.
// From then on it belongs to this method until the command menu has taken it over, and is
// destroyed here if that fails.
CCommandMenu* C3DBaseTreeWnd::LoadPaneMenu(unsigned int menuId) {
  HMENU loaded = ::LoadMenuW(PaneResources(), MAKEINTRESOURCEW(WORD(menuId)));
  if (loaded == nullptr) return nullptr;
  HMENU popup = ::GetSubMenu(loaded, 0);
  // The popup leaves its bar, which goes.
  if (popup != nullptr) ::RemoveMenu(loaded, 0, MF_BYPOSITION);
  ::DestroyMenu(loaded);
  if (popup == nullptr) return nullptr;
  auto* menu = new CCommandMenu(m_frame != nullptr ? m_frame->GetCommands() : nullptr, false);
  if (menu->LoadMenuW(popup) == 0) {
    ::DestroyMenu(popup);
    delete menu;
    return nullptr;
  }
  return menu;
}

// Takes over the menu in every case, so the pointer is dead after the call. Null gives 0, which
// lets a failed LoadPaneMenu be passed straight in.
UINT C3DBaseTreeWnd::TrackPaneMenu(CCommandMenu* menu, UINT flags) {
  if (menu == nullptr) return 0;
  CPoint at;
  ::GetCursorPos(&at);
  const UINT chosen = menu->TrackPopupMenu(at, this, flags, 0);
  menu->DestroyMenu();
  delete menu;
  return chosen;
}

// The base only notes that a filter is on, and CancelFilter clears the note; hiding items is left
// to the derived trees.
void C3DBaseTreeWnd::FilterTree(const CXTString<wchar_t>&) { m_filterActive = true; }

HTREEITEM C3DBaseTreeWnd::GetItemInfo(UINT* hitFlags) {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  UINT flags = 0;
  HTREEITEM item = HitTest(point, &flags);
  if (hitFlags != nullptr) *hitFlags = flags;
  return item;
}

void C3DBaseTreeWnd::RequestDelayedUpdate() {
  // A tree that was never given its panel tries its parent window instead; if that is no filter
  // panel, the request is dropped.
  C3DFilterPanel* panel = m_panel;
  if (panel == nullptr) panel = dynamic_cast<C3DFilterPanel*>(GetParent());
  if (panel != nullptr) panel->RefreshAfterDelay();
}

// ---- The filter panel ----

// ---- The pane's toolbar ----

bool C3DPaneControl::CreatePaneToolbar(unsigned int id) {
  CWnd* pane = m_control != nullptr ? m_control->GetParent() : nullptr;
  // The toolbar is a child of the pane and not of the content, so both are siblings that
  // AdjustLayout can stack.
  if (pane == nullptr || !m_paneToolbar.InitToolbar(pane, id, 0, CXTString<wchar_t>(), 0, true)) return false;
  AdjustLayout();
  return true;
}

void C3DPaneControl::AdjustLayout() {
  if (m_paneToolbar.m_hWnd == nullptr) {
    CDockControl::AdjustLayout();
    return;
  }
  if (m_control == nullptr || m_control->m_hWnd == nullptr) return;
  CWnd* parent = m_control->GetParent();
  if (parent == nullptr) return;
  CRect client;
  parent->GetClientRect(&client);
  // The buttons' height; the icons' with the button frame before the
  // first button is there.
  const int height = std::max(int(HIWORD(m_paneToolbar.GetButtonSize())), int(m_paneToolbar.GetIconsSize().cy) + 7);
  m_paneToolbar.SetWindowPos(nullptr, client.left, client.top, client.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
  // With a 300 high client area and a 23 high toolbar the content starts at 23 and is 277 high. In
  // a pane lower than the toolbar the height stops at 0 instead of going negative.
  const int top = int(client.top) + height;
  m_control->SetWindowPos(nullptr, client.left, top, client.Width(), std::max(0, int(client.bottom) - top),
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The filter panel ----

C3DFilterPanel::C3DFilterPanel(unsigned templateId, unsigned toolbarId, CCustomDockablePane* pane,
                               C3DFrameViewer* frame)
    : CQorlDialog(&m_values, templateId, pane), m_pane(pane), m_frame(frame), m_toolbarId(toolbarId) {
  // The dialog is its own docked content, so the toolbar and layout code of C3DPaneControl works
  // on this window and its parent pane.
  m_control = this;
  m_lpDialogTemplate = FindPaneTemplate(templateId);
}

C3DFilterPanel::~C3DFilterPanel() {
  // The window is destroyed only while it is still mapped to this object, and here rather than in
  // a base destructor, while the members bound to its controls still exist.
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

// Call this before the dialog window is created: DoDataExchange and OnInitDialog skip a null tree,
// so one hosted later would miss its styles and its registration with the frame.
void C3DFilterPanel::HostTree(C3DBaseTreeWnd* tree, unsigned int mode) {
  m_tree = tree;
  tree->SetFilterPanel(this);
  tree->SetMode(mode, 1, 1);
}

void C3DFilterPanel::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_FILTER_BOX, m_filterBox);
  DDX_Control(dx, IDC_FILTER_MENU, m_matchButton);
  if (m_tree != nullptr) DDX_Control(dx, IDC_FILTER_TREE, *m_tree);
}

BOOL C3DFilterPanel::OnInitDialog() {
  // The base class goes first because the lines below need the control windows that DoDataExchange
  // binds.
  CQorlDialog::OnInitDialog();
  SetResizableControls(1, IDC_FILTER_LABEL, 1, IDC_FILTER_BOX, 1, IDC_FILTER_TREE, 1, 0u);
  SetResizableControls(0, IDC_FILTER_TREE, 1, 0u);
  m_matchButton.SetTransparentBitmap(IDB_FILTER_MATCH_MENU, 0xFFFFFFul, 0x500);
  if (m_filterBox.m_hWnd != nullptr) m_filterBox.SetDroppedWidth(200);
  if (m_tree != nullptr) {
    if (m_tree->m_hWnd != nullptr) m_tree->ModifyStyle(0, kTreeStyles);
    if (m_frame != nullptr) m_frame->AddCallbackWnd(m_tree, true);
  }
  CreatePaneToolbar(m_toolbarId);
  return TRUE;
}

CXTString<wchar_t> C3DFilterPanel::GetFilterText() const {
  if (m_filterBox.m_hWnd == nullptr) return CXTString<wchar_t>();
  return CXTString<wchar_t>(m_filterBox.GetWindowText().c_str());
}

void C3DFilterPanel::ApplyFilter(const CXTString<wchar_t>& text) {
  m_applied = text;
  if (m_tree != nullptr) m_tree->FilterTree(text);
}

void C3DFilterPanel::StartDelayedFilter() {
  m_pendingTime = PanelTickCount();
  SetTimer(kFilterTypingTimer, kFilterTimerPeriod, nullptr);
}

// Compares the box with the text last applied, so notifications without a change cost nothing.
// Gaining or losing focus filters at once, while other notifications only restart the typing
// delay.
int C3DFilterPanel::VerifyData(unsigned id, unsigned notification) {
  GetDataFromDialog();
  if (!AreParamsValid()) return 0;
  if (id == IDC_FILTER_BOX) {
    const CXTString<wchar_t> text = GetFilterText();
    if (text != m_applied) {
      if (notification == CBN_SETFOCUS || notification == CBN_KILLFOCUS) {
        BeginWaitCursor();
        ApplyFilter(text);
        EndWaitCursor();
      } else {
        StartDelayedFilter();
      }
    }
  } else if (id == IDC_FILTER_MENU) {
    const HWND box = m_filterBox.m_hWnd;
    const HWND child = box != nullptr ? ::GetDlgItem(box, kComboEditId) : nullptr;
    CEdit edit;
    bool inserted = false;
    if (child != nullptr) {
      // The wrapper only borrows the combo box's edit control. Without the Detach its destructor
      // would destroy that window.
      edit.Attach(child);
      inserted = DisplayStringMatchMenu(&edit);
      edit.Detach();
    }
    if (inserted) {
      GetDataFromDialog();
      m_applied = GetFilterText();
      StartDelayedFilter();
    }
  }
  SetDataToDialog();
  return 1;
}

int C3DFilterPanel::GetObjectCount() const {
  C3DScene* scene = m_tree != nullptr ? m_tree->GetScene() : nullptr;
  return scene != nullptr ? scene->GetChildCount(nullptr, ~0u, 0, true) : 0;
}

void C3DFilterPanel::OnTimer(UINT_PTR id) {
  const long long now = PanelTickCount();
  if (id == kFilterTypingTimer) {
    if (m_pendingTime == 0) return;
    // The wait grows with the scene: 12000 objects give 2 steps and factor 3, so the filter runs
    // at the first tick more than 750 ms after the last change. From 25000 objects on the factor
    // is 0, and the first tick just stops the timer. Typed text then stays different from
    // m_applied, and VerifyData applies it when the box loses focus.
    const int steps = GetObjectCount() / kObjectsPerDelayStep;
    const long long factor = steps <= kLastTypingStep ? steps + 1 : 0;
    if (factor * kFilterTimerPeriod < now - m_pendingTime) {
      m_pendingTime = 0;
      if (factor != 0) {
        const CXTString<wchar_t> text = GetFilterText();
        if (m_tree != nullptr) m_tree->FilterTree(text);
        m_applied = text;
      }
      KillTimer(kFilterTypingTimer);
    }
  } else if (id == kFilterRefreshTimer) {
    // Each further scene change moves m_pendingTime forward, so a burst of changes ends in a
    // single rebuild once it has been quiet for more than 750 ms.
    if (now - m_pendingTime <= kFilterRefreshDelay) return;
    m_pendingTime = 0;
    if (m_tree != nullptr) m_tree->UpdateTree();
    KillTimer(kFilterRefreshTimer);
  }
}

void C3DFilterPanel::RefreshAfterDelay() {
  m_pendingTime = PanelTickCount();
  // Setting a timer that already runs replaces it, so repeated requests never pile up.
  if (m_hWnd != nullptr) SetTimer(kFilterRefreshTimer, kFilterTimerPeriod, nullptr);
}

// Handles its keys before the base class sees them, as a dialog would otherwise take Enter and
// Escape for OK and Cancel.
BOOL C3DFilterPanel::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    const HWND box = m_filterBox.m_hWnd;
    // The keyboard focus usually sits in the combo box's inner edit control, so its children count
    // as the box too.
    const bool inBox = box != nullptr && (msg->hwnd == box || ::IsChild(box, msg->hwnd));
    if (msg->wParam == VK_RETURN && inBox) {
      // Moving the focus out of the box raises CBN_KILLFOCUS, and VerifyData then applies the text
      // without waiting for the timer.
      SetFocus();
      return TRUE;
    }
    if (msg->wParam == VK_ESCAPE && inBox) {
      m_filterBox.SetWindowText(L"");
      // Reset before the focus moves to the frame, so that the loss of focus finds box and applied
      // text equal and does not filter again.
      m_applied = CXTString<wchar_t>();
      if (m_tree != nullptr) m_tree->CancelFilter();
      if (m_frame != nullptr && m_frame->m_hWnd != nullptr) m_frame->SetFocus();
      return TRUE;
    }
    if ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 && m_tree != nullptr) {
      switch (msg->wParam) {
        case 'A': m_tree->SelectAll(); return TRUE;
        case 'D': m_tree->SelectNone(); return TRUE;
        case 'I': m_tree->SelectInvert(); return TRUE;
        default: break;
      }
    }
  }
  return CQorlDialog::PreTranslateMessage(msg);
}

LRESULT C3DFilterPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every timer message ends here, and OnTimer ignores ids it does not know. A timer added to this
  // dialog has to be handled in OnTimer.
  if (message == WM_TIMER) {
    OnTimer(UINT_PTR(wParam));
    return 0;
  }
  return CQorlDialog::WindowProc(message, wParam, lParam);
}
