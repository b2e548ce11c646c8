#include "qorltools/framework/dock_panes.h"

#include <algorithm>
#include <string>
#include <cstring>

#include "platform/win32/monitors.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"

IMPLEMENT_DYNAMIC(CDockablePane, CWnd)
IMPLEMENT_DYNCREATE(CTabbedPane, CDockablePane)
IMPLEMENT_DYNCREATE(CPaneDivider, CWnd)
IMPLEMENT_DYNCREATE(CPaneContainerManager, CObject)

BOOL CDockablePane::m_bHandleMinSize = FALSE;

namespace {

constexpr wchar_t kLayoutEntry[] = L"DockingLayout";
constexpr UINT kLayoutWindowId = 0xE8FE;
constexpr uint32_t kLayoutVersion = 1;
constexpr uint32_t kMaxStoredPanes = 256;
constexpr size_t kHeaderBytes = 16, kRecordBytes = 36;
// The least width and height a stored layout leaves the frame's centre
// (its view): a layout that leaves less is not put back.
constexpr int kLeastCentre = 100;
constexpr UINT kCloseFloatFrame = WM_APP + 0x3F1;  // to a pane's small frame: its pane has gone
constexpr UINT kFloatFrameGone = WM_APP + 0x3F2;  // to a floating pane: its small frame has gone

enum : uint32_t { kStoredShown = 1, kStoredFloating = 2, kStoredAutoHide = 4, kStoredActiveTab = 8 };

std::map<HWND, CDockingManager*>& Managers() {
  static std::map<HWND, CDockingManager*> managers;
  return managers;
}

LPCWSTR PaneClass() {
  static const std::wstring registered = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
  const LPCWSTR name = registered.c_str();
  return name;
}

void Put32(std::vector<BYTE>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}
uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The layout window: takes the docked panes' room when the frame lays
// itself out, and takes the frame's docking manager with it when the frame
// goes.
class CDockLayoutWnd : public CWnd {
 public:
  explicit CDockLayoutWnd(CDockingManager* manager) : m_manager(manager) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZEPARENT && m_manager != nullptr) {
      auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
      if (layout != nullptr) m_manager->Layout(layout->rect);
      return 0;
    }
    if (message == WM_NCDESTROY) {
      CDockingManager* manager = m_manager;
      m_manager = nullptr;
      if (manager != nullptr) manager->ForgetLayoutWindow();
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      delete manager;
      return r;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { delete this; }
  void Forget() { m_manager = nullptr; }

 private:
  CDockingManager* m_manager;
};

// The small frame of a floating pane: the pane fills its client area.
class CPaneFrameWnd : public CMiniFrameWnd {
 public:
  CDockablePane* m_pane = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE && m_pane != nullptr && m_pane->m_hWnd != nullptr) {
      ::MoveWindow(m_pane->m_hWnd, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    }
    if (message == WM_CLOSE) return 0;  // panes come back through their owner
    if (message == kCloseFloatFrame) {
      DestroyWindow();
      return 0;
    }
    return CMiniFrameWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override { delete this; }
  // A frame that goes before its pane (its owner destroyed first, or the
  // pane moved out of it) tells the pane, which would otherwise keep its
  // address.
  ~CPaneFrameWnd() override {
    if (m_pane != nullptr && m_pane->m_hWnd != nullptr) ::SendMessageW(m_pane->m_hWnd, kFloatFrameGone, 0, 0);
  }
};

}  // namespace

// Panes.

CDockablePane::CDockablePane() = default;

CDockablePane::~CDockablePane() {
  if (m_manager != nullptr) m_manager->RemovePane(this);
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDockablePane::Create(LPCWSTR title, CWnd* parent, const RECT& rect, BOOL, UINT id, DWORD style,
                           DWORD abilities) {
  if (parent == nullptr) return FALSE;
  m_abilities = abilities;
  const DWORD windowStyle = (style & ~CBRS_ALIGN_ANY & ~0xFFFFu) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (!CWnd::Create(PaneClass(), title, windowStyle, rect, parent, id)) return FALSE;
  if ((style & CBRS_ALIGN_LEFT) != 0 || (style & CBRS_ALIGN_RIGHT) != 0) m_dockedSize = std::max(1, int(rect.right - rect.left));
  if ((style & CBRS_ALIGN_TOP) != 0 || (style & CBRS_ALIGN_BOTTOM) != 0) m_dockedSize = std::max(1, int(rect.bottom - rect.top));
  CWnd* frame = parent->IsFrameWnd() ? parent : parent->GetParentFrame();
  if (CDockingManager* manager = CDockingManager::ForFrame(frame)) manager->AddPane(this);
  return TRUE;
}

DWORD CDockablePane::GetCurrentAlignment() const {
  if (m_group != nullptr) return m_group->GetCurrentAlignment();
  return m_floatFrame != nullptr ? 0 : m_alignment;
}

void CDockablePane::SetAutoHideMode(BOOL on) {
  if (on && !CanAutoHide()) return;
  m_autoHide = on;
  m_slidOut = FALSE;
  if (m_hWnd != nullptr) ShowWindow(on ? SW_HIDE : SW_SHOW);
  if (m_manager != nullptr) m_manager->AdjustDockingLayout();
}

void CDockablePane::Slide(BOOL out) {
  if (!m_autoHide || m_hWnd == nullptr) return;
  m_slidOut = out;
  ShowWindow(out ? SW_SHOW : SW_HIDE);
  if (out) SetFocus();
}

BOOL CDockablePane::IsVisible() const {
  if (m_hWnd == nullptr) return FALSE;
  return m_group != nullptr ? m_tabShown : BOOL(HasVisibleStyle(this));
}

void CDockablePane::ShowPane(BOOL show, BOOL delay, BOOL activate) {
  if (m_hWnd == nullptr) return;
  if (m_group != nullptr) {
    CTabbedPane* group = m_group;
    const int index = group->FindTab(this);
    m_tabShown = show;
    if (show) {
      CDockablePane* active = group->GetActiveTab();
      if (activate || active == nullptr || !active->m_tabShown) group->SetActiveTab(index);
      group->CDockablePane::ShowPane(TRUE, delay, FALSE);
    } else if (index == group->GetActiveTabIndex()) {
      int next = -1;
      for (int i = 0; i < group->GetTabsNum() && next < 0; ++i)
        if (i != index && group->GetTab(i)->m_tabShown) next = i;
      if (next >= 0)
        group->SetActiveTab(next);
      else
        group->CDockablePane::ShowPane(FALSE, delay, FALSE);
    }
    if (group->GetTabWnd()->m_hWnd != nullptr) group->GetTabWnd()->Invalidate();
  } else {
    if (m_floatFrame != nullptr) m_floatFrame->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (m_autoHide) m_slidOut = show;
    ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (m_divider != nullptr && m_divider->m_hWnd != nullptr)
      m_divider->ShowWindow(show && !m_autoHide && m_alignment != 0 ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  if (show && activate) SetFocus();
  if (!delay && m_manager != nullptr) m_manager->AdjustDockingLayout();
}

CTabbedPane* CDockablePane::AttachToTabWnd(CDockablePane* target, BOOL setActive) {
  if (target == nullptr || target == this || !CanBeAttached() || !target->CanAcceptPane(this)) return nullptr;
  CTabbedPane* group = target->IsTabbedPane() ? static_cast<CTabbedPane*>(target) : target->m_group;
  if (group == nullptr) {
    const CRuntimeClass* cls = target->m_pTabbedControlBarRTC != nullptr ? target->m_pTabbedControlBarRTC : RUNTIME_CLASS(CTabbedPane);
    CObject* made = cls->CreateObject();
    group = made != nullptr && made->IsKindOf(RUNTIME_CLASS(CTabbedPane)) ? static_cast<CTabbedPane*>(made) : nullptr;
    if (group == nullptr) {
      delete made;
      return nullptr;
    }
    CWnd* frame = target->GetParent();
    CRect r;
    target->GetWindowRect(&r);
    if (frame != nullptr) frame->ScreenToClient(&r);
    if (!group->Create(L"", frame, r, FALSE, 0, WS_VISIBLE)) {
      delete group;
      return nullptr;
    }
    if (!group->IsAutoDestroy() && target->m_manager != nullptr) target->m_manager->AdoptGroup(group);
    group->EnableDocking(target->m_enabledAlignment);
    group->m_dockedSize = target->m_dockedSize;
    CDockingManager* manager = target->m_manager;
    if (manager != nullptr) {
      // The group takes the target's place in the docking order.
      const DWORD side = target->m_alignment;
      manager->UndockPane(target);
      if (side != 0) manager->DockPane(group, side);
    }
    group->AddTab(target, TRUE);
  }
  if (m_manager != nullptr) m_manager->UndockPane(this);
  LeaveFloatFrame(group);
  group->AddTab(this, setActive);
  if (group->m_manager != nullptr) group->m_manager->AdjustDockingLayout();
  return group;
}

void CDockablePane::LeaveFloatFrame(CWnd* parent) {
  if (m_floatFrame == nullptr) return;
  CMiniFrameWnd* frame = m_floatFrame;
  m_floatFrame = nullptr;
  static_cast<CPaneFrameWnd*>(frame)->m_pane = nullptr;
  SetParent(parent);
  frame->DestroyWindow();
}

BOOL CDockablePane::FloatPane(const CRect& screenRect) {
  if (m_hWnd == nullptr || !CanFloat() || m_group != nullptr) return FALSE;
  if (m_manager != nullptr) m_manager->UndockPane(this);
  auto* frame = new CPaneFrameWnd;
  CWnd* owner = m_manager != nullptr ? m_manager->GetFrame() : GetParent();
  if (!frame->CreateEx(WS_EX_TOOLWINDOW, nullptr, L"", WS_POPUP | WS_CAPTION | WS_THICKFRAME, screenRect, owner, 0)) {
    delete frame;
    return FALSE;
  }
  frame->m_pane = this;
  SetParent(frame);
  m_floatFrame = frame;
  CRect client;
  frame->GetClientRect(&client);
  MoveWindow(0, 0, client.Width(), client.Height());
  ShowWindow(SW_SHOWNOACTIVATE);
  frame->ShowWindow(SW_SHOWNOACTIVATE);
  if (m_manager != nullptr) m_manager->AdjustDockingLayout();
  return TRUE;
}

LRESULT CDockablePane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      AdjustLayout();
      return r;
    }
    case kFloatFrameGone:
      m_floatFrame = nullptr;
      return 0;
    case WM_DESTROY:
      if (m_divider != nullptr) {
        if (m_divider->m_hWnd != nullptr) m_divider->DestroyWindow();
        delete m_divider;
        m_divider = nullptr;
      }
      if (m_group != nullptr) m_group->RemoveTab(this);
      if (m_manager != nullptr) m_manager->RemovePane(this);
      if (m_floatFrame != nullptr) {
        // The small frame goes once the pane in it has gone.
        CMiniFrameWnd* frame = m_floatFrame;
        m_floatFrame = nullptr;
        static_cast<CPaneFrameWnd*>(frame)->m_pane = nullptr;
        frame->PostMessage(kCloseFloatFrame, 0, 0);
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Tab groups.

void CTabbedPane::PostNcDestroy() {
  if (m_autoDestroy) delete this;
}

CTabbedPane::~CTabbedPane() {
  for (CDockablePane* p : m_tabs) p->m_group = nullptr;
  m_tabs.clear();
  if (m_tabWnd.m_hWnd != nullptr) m_tabWnd.DestroyWindow();
}

// The tab strip forwards its clicks and paints through its group.
class CTabStripHook {
 public:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* group = reinterpret_cast<CTabbedPane*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (group != nullptr) {
      if (message == WM_PAINT) {
        group->PaintTabs();
        return 0;
      }
      if (message == WM_LBUTTONDOWN) {
        const CPoint p(lParam);
        for (int i = 0; i < group->GetTabsNum(); ++i)
          if (group->GetTabRect(i).PtInRect(p)) {
            group->SetActiveTab(i);
            group->GetActiveTab()->SetFocus();
            break;
          }
        return 0;
      }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

namespace {

LPCWSTR TabStripClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &CTabStripHook::Proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"QorlPaneTabStrip";
    return RegisterClassExW(&wc) != 0;
  }();
  return registered ? L"QorlPaneTabStrip" : nullptr;
}

}  // namespace

int CTabbedPane::FindTab(const CDockablePane* pane) const {
  const auto it = std::find(m_tabs.begin(), m_tabs.end(), pane);
  return it == m_tabs.end() ? -1 : int(it - m_tabs.begin());
}

void CTabbedPane::AddTab(CDockablePane* pane, BOOL setActive) {
  if (pane == nullptr || pane == this || FindTab(pane) >= 0 || m_hWnd == nullptr) return;
  if (m_tabWnd.m_hWnd == nullptr) {
    HWND strip = CreateWindowExW(0, TabStripClass(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, kTabHeight, m_hWnd, nullptr,
                                 nullptr, nullptr);
    if (strip != nullptr) {
      SetWindowLongPtrW(strip, GWLP_USERDATA, LONG_PTR(this));
      m_tabWnd.Attach(strip);
    }
  }
  if (pane->m_group != nullptr) pane->m_group->RemoveTab(pane);
  pane->m_group = this;
  pane->m_tabShown = TRUE;
  pane->m_alignment = 0;
  pane->SetParent(this);
  m_tabs.push_back(pane);
  if (setActive || m_active < 0)
    SetActiveTab(int(m_tabs.size()) - 1);
  else
    pane->ShowWindow(SW_HIDE);
  LayoutTabs();
}

void CTabbedPane::RemoveTab(CDockablePane* pane) {
  const int index = FindTab(pane);
  if (index < 0) return;
  m_tabs.erase(m_tabs.begin() + index);
  pane->m_group = nullptr;
  if (pane->m_hWnd != nullptr) {
    pane->ShowWindow(SW_HIDE);
    if (m_manager != nullptr) pane->SetParent(m_manager->GetFrame());
  }
  if (m_active >= int(m_tabs.size())) m_active = int(m_tabs.size()) - 1;
  if (index <= m_active && m_active > 0 && index != m_active) --m_active;
  if (m_active >= 0) SetActiveTab(m_active);
  if (m_tabWnd.m_hWnd != nullptr) m_tabWnd.Invalidate();
  // A group without tabs takes no room in the frame.
  if (m_tabs.empty() && m_hWnd != nullptr) {
    if (m_manager != nullptr) m_manager->UndockPane(this);
    ShowWindow(SW_HIDE);
  }
}

void CTabbedPane::SetActiveTab(int index) {
  if (index < 0 || index >= GetTabsNum()) return;
  m_active = index;
  for (int i = 0; i < GetTabsNum(); ++i)
    if (i != index && m_tabs[i]->m_hWnd != nullptr) m_tabs[i]->ShowWindow(SW_HIDE);
  LayoutTabs();
  if (m_tabs[index]->m_hWnd != nullptr) m_tabs[index]->ShowWindow(SW_SHOWNOACTIVATE);
  if (m_tabWnd.m_hWnd != nullptr) m_tabWnd.Invalidate();
}

void CTabbedPane::ShowPane(BOOL show, BOOL delay, BOOL activate) {
  CDockablePane::ShowPane(show, delay, FALSE);
  if (show && activate && GetActiveTab() != nullptr) GetActiveTab()->SetFocus();
}

CRect CTabbedPane::GetTabRect(int index) const {
  if (index < 0 || index >= GetTabsNum()) return CRect();
  CRect client;
  if (m_tabWnd.m_hWnd != nullptr) ::GetClientRect(m_tabWnd.m_hWnd, &client);
  const int width = std::max(1, int(client.Width()) / GetTabsNum());
  return CRect(index * width, 0, (index + 1) * width, kTabHeight);
}

void CTabbedPane::LayoutTabs() {
  if (m_hWnd == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const int contentHeight = std::max(0, int(client.Height()) - kTabHeight);
  if (m_tabWnd.m_hWnd != nullptr)
    ::SetWindowPos(m_tabWnd.m_hWnd, nullptr, 0, contentHeight, client.Width(), kTabHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  for (CDockablePane* p : m_tabs)
    if (p->m_hWnd != nullptr)
      ::SetWindowPos(p->m_hWnd, nullptr, 0, 0, client.Width(), contentHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CTabbedPane::PaintTabs() {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_tabWnd.m_hWnd, &ps);
  CDC* dc = CDC::FromHandle(hdc);
  CRect client;
  m_tabWnd.GetClientRect(&client);
  dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < GetTabsNum(); ++i) {
    CRect r = GetTabRect(i);
    if (i == m_active) dc->FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    dc->Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    std::wstring title;
    const int length = m_tabs[i]->GetWindowTextLength();
    if (length > 0) {
      title.resize(size_t(length) + 1);
      m_tabs[i]->GetWindowText(title.data(), length + 1);
      title.resize(size_t(length));
    }
    // The pane's small icon, when it has one, at the left of its tab.
    if (HICON icon = HICON(m_tabs[i]->SendMessage(WM_GETICON, ICON_SMALL, 0))) {
      const int side = GetSystemMetrics(SM_CYSMICON);
      DrawIcon(hdc, r.left + 3, r.top + std::max(0, (int(r.Height()) - side) / 2), icon);
      r.left += side + 4;
    }
    dc->DrawText(title, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  EndPaint(m_tabWnd.m_hWnd, &ps);
}

LRESULT CTabbedPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    const LRESULT r = CDockablePane::WindowProc(message, wParam, lParam);
    LayoutTabs();
    return r;
  }
  if (message == WM_DESTROY) {
    // The tabs go back to the frame; their owners destroy them.
    const std::vector<CDockablePane*> tabs = m_tabs;
    for (CDockablePane* p : tabs) RemoveTab(p);
  }
  return CDockablePane::WindowProc(message, wParam, lParam);
}

// Dividers.

BOOL CPaneDivider::Create(CDockablePane* pane, CWnd* frame) {
  m_pane = pane;
  static const std::wstring registered = AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE));
  const LPCWSTR cls = registered.c_str();
  return CWnd::Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kWidth), frame, 0);
}

BOOL CPaneDivider::IsHorizontal() const {
  const DWORD side = m_pane != nullptr ? m_pane->GetCurrentAlignment() : 0;
  return side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM;
}

int CPaneDivider::Move(int offset) {
  if (m_pane == nullptr || !m_pane->CanBeResized()) return 0;
  CDockingManager* manager = m_pane->GetDockingManager();
  int low = -m_pane->GetDockedSize() + 1, high = 1 << 20, step = 1;
  if (manager != nullptr && manager->GetContainerManager() != nullptr)
    manager->GetContainerManager()->GetMinMaxOffset(this, low, high, step);
  const int applied = std::clamp(offset, low, std::max(low, high));
  if (applied == 0) return 0;
  m_pane->SetDockedSize(m_pane->GetDockedSize() + applied);
  if (manager != nullptr) manager->AdjustDockingLayout();
  return applied;
}

LRESULT CPaneDivider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto along = [this](LPARAM packed) {
    CPoint p(packed);
    ClientToScreen(&p);
    return IsHorizontal() ? int(p.y) : int(p.x);
  };
  // Moving towards the frame's centre grows the pane.
  const auto growth = [this](int delta) {
    const DWORD side = m_pane != nullptr ? m_pane->GetCurrentAlignment() : 0;
    return side == CBRS_ALIGN_RIGHT || side == CBRS_ALIGN_BOTTOM ? -delta : delta;
  };
  switch (message) {
    case WM_SETCURSOR:
      ::SetCursor(LoadCursorW(nullptr, IsHorizontal() ? IDC_SIZENS : IDC_SIZEWE));
      return TRUE;
    case WM_LBUTTONDOWN:
      m_dragging = TRUE;
      m_dragStart = along(lParam);
      SetCapture();
      return 0;
    case WM_LBUTTONUP:
      if (m_dragging) {
        m_dragging = FALSE;
        const int delta = along(lParam) - m_dragStart;
        if (GetCapture() == this) ReleaseCapture();
        Move(growth(delta));
      }
      return 0;
    case WM_CAPTURECHANGED:
      m_dragging = FALSE;
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Container managers.

CDockablePane* CPaneContainerManager::GetFirstVisiblePane(CPaneDivider* divider) const {
  if (divider == nullptr) return nullptr;
  CDockablePane* pane = divider->GetPane();
  if (pane == nullptr) return nullptr;
  if (pane->IsTabbedPane()) {
    CDockablePane* tab = static_cast<CTabbedPane*>(pane)->GetActiveTab();
    if (tab != nullptr) return tab;
  }
  return pane;
}

void CPaneContainerManager::GetMinMaxOffset(CPaneDivider* divider, int& minOffset, int& maxOffset, int& step) {
  step = 1;
  CDockablePane* pane = divider != nullptr ? divider->GetPane() : nullptr;
  if (pane == nullptr) {
    minOffset = maxOffset = 0;
    return;
  }
  const int size = pane->GetDockedSize();
  CSize minimum(1, 1);
  if (CDockablePane::m_bHandleMinSize) GetFirstVisiblePane(divider)->GetMinSize(minimum);
  const bool across = divider->IsHorizontal();
  minOffset = std::min(0, int(across ? minimum.cy : minimum.cx) - size);
  // The frame keeps 50 pixels for its centre.
  int room = 1 << 20;
  if (CDockingManager* manager = pane->GetDockingManager()) {
    CRect client;
    manager->GetFrame()->GetClientRect(&client);
    room = (across ? client.Height() : client.Width()) - 50 - CPaneDivider::kWidth;
    for (CDockablePane* other : manager->GetPanes())
      if (other != pane && HasVisibleStyle(other) && !other->IsAutoHideMode() && other->GetCurrentAlignment() != 0 &&
          other->GetParentTabbedPane() == nullptr) {
        const DWORD side = other->GetCurrentAlignment();
        if ((side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM) == across)
          room -= other->GetDockedSize() + CPaneDivider::kWidth;
      }
  }
  maxOffset = std::max(minOffset, room - size);
}

// The docking manager.

CDockingManager::CDockingManager(CFrameWnd* frame) : m_frame(frame), m_containers(new CPaneContainerManager) {
  if (frame != nullptr && frame->m_hWnd != nullptr) {
    Managers()[frame->m_hWnd] = this;
    auto* layout = new CDockLayoutWnd(this);
    static const std::wstring registered = AfxRegisterWndClass(0);
  const LPCWSTR cls = registered.c_str();
    if (layout->Create(cls, L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), frame, kLayoutWindowId)) {
      ::SetWindowPos(layout->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      m_layoutWnd = layout;
    } else {
      delete layout;
    }
  }
}

CDockingManager::~CDockingManager() {
  for (auto it = Managers().begin(); it != Managers().end();)
    it = it->second == this ? Managers().erase(it) : std::next(it);
  for (CDockablePane* p : m_panes) p->m_manager = nullptr;
  for (CTabbedPane* group : m_groups) {
    group->m_manager = nullptr;
    if (group->m_hWnd != nullptr) group->DestroyWindow();
    delete group;
  }
  if (m_layoutWnd != nullptr && m_layoutWnd->m_hWnd != nullptr) {
    static_cast<CDockLayoutWnd*>(m_layoutWnd)->Forget();
    m_layoutWnd->DestroyWindow();
  }
}

CDockingManager* CDockingManager::ForFrame(CWnd* frame, bool create) {
  if (frame == nullptr || frame->m_hWnd == nullptr) return nullptr;
  const auto it = Managers().find(frame->m_hWnd);
  if (it != Managers().end()) return it->second;
  if (!create || !frame->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return nullptr;
  return new CDockingManager(static_cast<CFrameWnd*>(frame));
}

void CDockingManager::SetContainerManager(CPaneContainerManager* manager) {
  if (manager != nullptr) m_containers.reset(manager);
}

void CDockingManager::AddPane(CDockablePane* pane) {
  if (pane == nullptr || std::find(m_panes.begin(), m_panes.end(), pane) != m_panes.end()) return;
  pane->m_manager = this;
  m_panes.push_back(pane);
}

void CDockingManager::RemovePane(CDockablePane* pane) {
  m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
  if (pane != nullptr) pane->m_manager = nullptr;
}

CDockablePane* CDockingManager::FindPane(UINT id) const {
  for (CDockablePane* p : m_panes)
    if (p->m_hWnd != nullptr && UINT(p->GetDlgCtrlID()) == id) return p;
  return nullptr;
}

BOOL CDockingManager::DockPane(CDockablePane* pane, DWORD alignment) {
  if (pane == nullptr || pane->m_hWnd == nullptr || pane->m_group != nullptr) return FALSE;
  const DWORD allowed = pane->GetEnabledAlignment() & m_dockAlignment;
  if (alignment == 0) {
    for (DWORD side : {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM})
      if ((allowed & side) != 0) {
        alignment = side;
        break;
      }
  }
  if (alignment == 0 || (allowed & alignment) == 0) return FALSE;
  pane->LeaveFloatFrame(m_frame);
  AddPane(pane);
  // A pane docked again goes to the inner end of its side.
  m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), pane), m_panes.end());
  m_panes.push_back(pane);
  pane->m_alignment = alignment;
  if (pane->m_divider == nullptr) {
    auto* divider = new CPaneDivider;
    if (divider->Create(pane, m_frame))
      pane->m_divider = divider;
    else
      delete divider;
  }
  if (pane->m_divider != nullptr)
    pane->m_divider->ShowWindow(HasVisibleStyle(pane) && !pane->m_autoHide ? SW_SHOWNOACTIVATE : SW_HIDE);
  AdjustDockingLayout();
  return TRUE;
}

void CDockingManager::UndockPane(CDockablePane* pane) {
  if (pane == nullptr) return;
  pane->m_alignment = 0;
  if (pane->m_divider != nullptr && pane->m_divider->m_hWnd != nullptr) pane->m_divider->ShowWindow(SW_HIDE);
}

void CDockingManager::AdjustDockingLayout() {
  if (m_frame != nullptr && m_frame->m_hWnd != nullptr) m_frame->RecalcLayout();
}

void CDockingManager::KeepLayoutLast() {
  if (m_layoutWnd == nullptr || m_layoutWnd->m_hWnd == nullptr) return;
  if (::GetWindow(m_layoutWnd->m_hWnd, GW_HWNDNEXT) == nullptr) return;
  ::SetWindowPos(m_layoutWnd->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void CDockingManager::Layout(RECT& r) {
  for (DWORD side : {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM})
    for (CDockablePane* p : m_panes) {
      if (p->m_hWnd == nullptr || p->m_alignment != side || p->m_group != nullptr || p->m_floatFrame != nullptr ||
          p->m_autoHide || !HasVisibleStyle(p))
        continue;
      const int d = CPaneDivider::kWidth;
      const bool across = side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM;
      const int room = std::max(0, across ? int(r.bottom - r.top) - d : int(r.right - r.left) - d);
      const int size = std::clamp(p->m_dockedSize, 0, room);
      CRect pane, bar;
      switch (side) {
        case CBRS_ALIGN_LEFT:
          pane = CRect(r.left, r.top, r.left + size, r.bottom);
          bar = CRect(pane.right, r.top, pane.right + d, r.bottom);
          r.left = bar.right;
          break;
        case CBRS_ALIGN_RIGHT:
          pane = CRect(r.right - size, r.top, r.right, r.bottom);
          bar = CRect(pane.left - d, r.top, pane.left, r.bottom);
          r.right = bar.left;
          break;
        case CBRS_ALIGN_TOP:
          pane = CRect(r.left, r.top, r.right, r.top + size);
          bar = CRect(r.left, pane.bottom, r.right, pane.bottom + d);
          r.top = bar.bottom;
          break;
        default:
          pane = CRect(r.left, r.bottom - size, r.right, r.bottom);
          bar = CRect(r.left, pane.top - d, r.right, pane.top);
          r.bottom = bar.top;
          break;
      }
      ::SetWindowPos(p->m_hWnd, nullptr, pane.left, pane.top, pane.Width(), pane.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      if (p->m_divider != nullptr && p->m_divider->m_hWnd != nullptr) {
        ::SetWindowPos(p->m_divider->m_hWnd, nullptr, bar.left, bar.top, bar.Width(), bar.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      }
    }
}

std::vector<BYTE> CDockingManager::SerializeState() const {
  // The panes stored: every pane but the groups, each group's tabs in tab
  // order at the place of the group.
  struct Stored {
    CDockablePane* pane;
    CDockablePane* place;  // the pane or its group, which docks
    uint32_t groupId;
    bool activeTab;
  };
  std::vector<Stored> stored;
  for (CDockablePane* p : m_panes) {
    if (p->m_hWnd == nullptr) continue;
    if (p->IsTabbedPane()) {
      auto* group = static_cast<CTabbedPane*>(p);
      if (group->GetTabsNum() == 0) continue;
      const uint32_t first = uint32_t(group->GetTab(0)->GetDlgCtrlID());
      for (int i = 0; i < group->GetTabsNum(); ++i) stored.push_back({group->GetTab(i), group, first, i == group->GetActiveTabIndex()});
    } else if (p->m_group == nullptr) {
      stored.push_back({p, p, 0, false});
    }
  }
  if (stored.size() > kMaxStoredPanes) stored.resize(kMaxStoredPanes);
  std::vector<BYTE> out;
  Put32(out, kLayoutVersion);
  Put32(out, uint32_t(ScreenWidth()));
  Put32(out, uint32_t(ScreenHeight()));
  Put32(out, uint32_t(stored.size()));
  for (const Stored& s : stored) {
    CDockablePane* place = s.place;
    uint32_t flags = 0;
    const bool shown = place->m_floatFrame != nullptr ? HasVisibleStyle(place->m_floatFrame)
                                                      : HasVisibleStyle(place) || place->IsSlidOut();
    if (shown) flags |= kStoredShown;
    if (place->m_floatFrame != nullptr) flags |= kStoredFloating;
    if (place->m_autoHide) flags |= kStoredAutoHide;
    if (s.activeTab) flags |= kStoredActiveTab;
    Put32(out, uint32_t(s.pane->GetDlgCtrlID()));
    Put32(out, flags);
    Put32(out, place->m_floatFrame != nullptr ? 0 : place->m_alignment);
    Put32(out, uint32_t(place->m_dockedSize));
    Put32(out, s.groupId);
    CRect r;
    if (place->m_floatFrame != nullptr) place->m_floatFrame->GetWindowRect(&r);
    Put32(out, uint32_t(r.left));
    Put32(out, uint32_t(r.top));
    Put32(out, uint32_t(r.right));
    Put32(out, uint32_t(r.bottom));
  }
  return out;
}

BOOL CDockingManager::ApplyState(const BYTE* data, size_t size) {
  if (data == nullptr || size < kHeaderBytes || Get32(data) != kLayoutVersion) return FALSE;
  const uint32_t count = Get32(data + 12);
  if (count > kMaxStoredPanes || size != kHeaderBytes + size_t(count) * kRecordBytes) return FALSE;
  struct Record {
    UINT id;
    uint32_t flags, side, groupId;
    int dockedSize;
    CRect rect;
  };
  std::vector<Record> records;
  const CRect screen(0, 0, ScreenWidth(), ScreenHeight());
  for (uint32_t i = 0; i < count; ++i) {
    const BYTE* p = data + kHeaderBytes + size_t(i) * kRecordBytes;
    Record r{Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 16), int(Get32(p + 12)),
             CRect(int(Get32(p + 20)), int(Get32(p + 24)), int(Get32(p + 28)), int(Get32(p + 32)))};
    const bool floating = (r.flags & kStoredFloating) != 0;
    if (floating) {
      // A floating frame must lie on the screen as it is now.
      if (r.rect.IsRectEmpty() || r.rect.left < screen.left || r.rect.top < screen.top || r.rect.right > screen.right ||
          r.rect.bottom > screen.bottom)
        return FALSE;
    } else {
      if (r.side != CBRS_ALIGN_LEFT && r.side != CBRS_ALIGN_RIGHT && r.side != CBRS_ALIGN_TOP && r.side != CBRS_ALIGN_BOTTOM)
        return FALSE;
      const int extent = r.side == CBRS_ALIGN_LEFT || r.side == CBRS_ALIGN_RIGHT ? screen.Width() : screen.Height();
      if (r.dockedSize <= 0 || r.dockedSize >= extent) return FALSE;
    }
    records.push_back(r);
  }
  // The panes docked beside the centre leave it room in the frame (its
  // client area once shown, else the work area it opens in).
  CRect room = ScreenWorkArea();
  if (m_frame != nullptr && m_frame->m_hWnd != nullptr && m_frame->IsWindowVisible()) m_frame->GetClientRect(&room);
  int across = 0, along = 0;
  for (const Record& r : records) {
    const bool tab = r.groupId != 0 && r.groupId != r.id;
    if (tab || (r.flags & (kStoredShown | kStoredFloating | kStoredAutoHide)) != kStoredShown) continue;
    (r.side == CBRS_ALIGN_LEFT || r.side == CBRS_ALIGN_RIGHT ? across : along) += r.dockedSize + CPaneDivider::kWidth;
  }
  if (room.Width() - across < kLeastCentre || room.Height() - along < kLeastCentre) return FALSE;
  // Every stored pane leaves its group and its place first, so the layout
  // is rebuilt in the stored order.
  for (const Record& r : records) {
    CDockablePane* pane = FindPane(r.id);
    if (pane == nullptr) continue;
    if (pane->m_group != nullptr) pane->m_group->RemoveTab(pane);
  }
  for (const Record& r : records) {
    CDockablePane* pane = FindPane(r.id);
    if (pane == nullptr || pane->IsTabbedPane()) continue;
    CDockablePane* place = pane;
    if (r.groupId != 0 && r.groupId != r.id) {
      CDockablePane* first = FindPane(r.groupId);
      if (first != nullptr && first->m_group != nullptr) {
        CTabbedPane* group = first->m_group;
        if (pane->m_group != group)
          group->AddTab(pane, (r.flags & kStoredActiveTab) != 0);
        else if ((r.flags & kStoredActiveTab) != 0)
          group->SetActiveTab(group->FindTab(pane));
        continue;
      }
    }
    if (r.groupId == r.id) {
      // The first tab: the group is made again from it once a second tab
      // arrives; until then the pane stands alone.
      for (const Record& next : records)
        if (&next != &r && next.groupId == r.id) {
          CDockablePane* other = FindPane(next.id);
          if (other == nullptr || other == pane) continue;
          if (pane->m_alignment == 0 && (r.flags & kStoredFloating) == 0) DockPane(pane, r.side);
          CTabbedPane* group = other->AttachToTabWnd(pane, FALSE);
          if (group != nullptr) place = group;
          break;
        }
    }
    place->m_dockedSize = r.dockedSize;
    place->m_autoHide = (r.flags & kStoredAutoHide) != 0 && place->CanAutoHide();
    place->m_slidOut = FALSE;
    if ((r.flags & kStoredFloating) != 0) {
      if (place->m_floatFrame == nullptr) place->FloatPane(r.rect);
      else place->m_floatFrame->MoveWindow(r.rect);
    } else {
      DockPane(place, r.side);
    }
    place->ShowPane((r.flags & kStoredShown) != 0 && !place->m_autoHide, TRUE, FALSE);
    if ((r.flags & kStoredActiveTab) != 0 && pane->m_group != nullptr) pane->m_group->SetActiveTab(pane->m_group->FindTab(pane));
  }
  AdjustDockingLayout();
  return TRUE;
}

BOOL CDockingManager::SaveState(const wchar_t* section) const {
  std::vector<BYTE> bytes = SerializeState();
  return WriteProfileBinary(section, kLayoutEntry, bytes.data(), unsigned(bytes.size())) != 0;
}

BOOL CDockingManager::LoadState(const wchar_t* section) {
  void* data = nullptr;
  unsigned size = 0;
  if (GetProfileBinary(section, kLayoutEntry, &data, &size) == 0) return FALSE;
  const BOOL applied = ApplyState(static_cast<const BYTE*>(data), size);
  delete[] static_cast<BYTE*>(data);
  if (!applied) CleanState(section);  // a layout that cannot be used is not tried again
  return applied;
}

BOOL CDockingManager::StateExists(const wchar_t* section) const {
  void* data = nullptr;
  unsigned size = 0;
  if (GetProfileBinary(section, kLayoutEntry, &data, &size) == 0) return FALSE;
  delete[] static_cast<BYTE*>(data);
  return TRUE;
}

void CDockingManager::CleanState(const wchar_t* section) const {
  if (CApplicationProfile* profile = GetApplicationProfile()) profile->WriteProfileString(section, kLayoutEntry, nullptr);
}
