/*
 * Looks panels up in the hash map by id and acts on their panes. Changes that touch many panes run
 * inside WithFrameLocked and are followed by AdjustFrameLayout, so the frame is not painted and
 * laid out again for each pane. A panel goes in through InsertPanel, is docked by AttachPanelToWnd
 * once its window exists, and gets its callbacks at OnFirstDisplay. OnDestroy turns the callbacks
 * off and deletes all that is still registered.
 */
#include "qorltools/framework/frame_panels.h"

#include "qorltools/framework/custom_frame.h"
#include "qorltools/framework/window_helpers.h"

CCustomFramePanels::~CCustomFramePanels() = default;

bool CCustomFramePanels::IsPanelShown(unsigned panelId) const {
  const CCustomDockablePane* pane = GetPanelPane(panelId);
  return pane != nullptr && pane->IsPaneShown();
}

bool CCustomFramePanels::IsPanelActive(unsigned panelId) const {
  const CCustomDockablePane* pane = GetPanelPane(panelId);
  return pane != nullptr && pane->IsPaneActive();
}

void CCustomFramePanels::ActivatePanel(unsigned panelId) {
  CCustomDockablePane* pane = GetPanelPane(panelId);
  if (pane == nullptr) return;
  pane->ShowPane(TRUE, FALSE, TRUE);
  m_hiddenPanels.RemoveAll(false);
}

// Without a frame window, change still runs, only unlocked. The lock does not nest: an inner call
// would clear the flag and turn redraw on before the outer change had finished. The docking layout
// is left to the caller.
template <class F>
void CCustomFramePanels::WithFrameLocked(F change) {
  const bool window = m_frame != nullptr && m_frame->m_hWnd != nullptr;
  if (window) {
    m_frame->SendMessage(WM_SETREDRAW, FALSE);
    m_frame->SetCreationFlag(CFRAME_PANELS_CHANGING, true);
  }
  change();
  if (window) {
    m_frame->SetCreationFlag(CFRAME_PANELS_CHANGING, false);
    m_frame->SendMessage(WM_SETREDRAW, TRUE);
    m_frame->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  }
}

void CCustomFramePanels::AdjustFrameLayout() {
  if (m_frame != nullptr && m_frame->m_hWnd != nullptr) m_frame->AdjustDockingLayout();
}

void CCustomFramePanels::ShowAllPanels() {
  WithFrameLocked([this] {
    ForEachPanel([](unsigned, const DockPanelInfo& info) {
      if (info.pane == nullptr || info.pane->m_hWnd == nullptr) return;
      info.pane->ShowPane(TRUE, TRUE, FALSE);
      if (CMiniFrameWnd* mini = info.pane->GetParentMiniFrame()) CheckWindowScreen(mini, true);
    });
  });
  AdjustFrameLayout();
}

void CCustomFramePanels::HidePanels(bool hide) {
  if (hide) {
    // The list is rebuilt from what is shown now, so a second hide, finding nothing shown, leaves
    // it empty.
    m_hiddenPanels.RemoveAll(false);
    ForEachPanel([this](unsigned id, const DockPanelInfo& info) {
      if (info.pane != nullptr && info.pane->m_hWnd != nullptr && info.pane->IsPaneShown())
        m_hiddenPanels.Add(HiddenPanel{id, info.pane->IsPaneActive()});
    });
  }
  WithFrameLocked([this, hide] {
    for (int i = 0; i < m_hiddenPanels.GetSize(); ++i) {
      // Entries hold ids, not pointers, so a panel that has since left the registry or lost its
      // window is passed over.
      CCustomDockablePane* pane = GetPanelPane(m_hiddenPanels[i].panelId);
      if (pane == nullptr || pane->m_hWnd == nullptr) continue;
      if (hide)
        pane->ShowPane(FALSE, TRUE, FALSE);
      else
        pane->ShowPane(TRUE, TRUE, m_hiddenPanels[i].wasActive ? TRUE : FALSE);
    }
  });
  if (hide) {
    AdjustFrameLayout();
    return;
  }
  m_hiddenPanels.RemoveAll(false);
  AdjustFrameLayout();
  // A panel still hidden after the restore, such as one closed before the hide, makes this show
  // every panel. It also serves when the list was empty, for example after ActivatePanel.
  if (AreSomePanelsHidden()) ShowAllPanels();
}

bool CCustomFramePanels::AreSomePanelsHidden() const {
  bool hidden = false;
  ForEachPanel([&hidden](unsigned, const DockPanelInfo& info) {
    if (info.pane != nullptr && info.pane->m_hWnd != nullptr && !info.pane->IsPaneShown() && !info.pane->IsAutoHideMode())
      hidden = true;
  });
  return hidden;
}

void CCustomFramePanels::InsertPanel(unsigned panelId, CCustomDockablePane* pane, CDockControl* control) {
  if (pane != nullptr) pane->SetDockControl(control, false);
  m_panels.Insert(panelId, DockPanelInfo{pane, control});
}

CCustomDockablePane* CCustomFramePanels::GetPanelPane(unsigned panelId) const {
  const DockPanelInfo* info = m_panels.Find(panelId);
  return info != nullptr ? info->pane : nullptr;
}

CDockControl* CCustomFramePanels::GetPanelControl(unsigned panelId) const {
  const DockPanelInfo* info = m_panels.Find(panelId);
  return info != nullptr ? info->control : nullptr;
}

CWnd* CCustomFramePanels::GetPanelControlWnd(unsigned panelId) const {
  const CDockControl* control = GetPanelControl(panelId);
  return control != nullptr ? control->GetControl() : nullptr;
}

void CCustomFramePanels::SetDefaultPanel(int panelId, bool always) {
  m_defaultPanelId = panelId;
  if (always) m_flags |= FRAMEPANELS_ALWAYS_DEFAULT;
}

// The first panel docked becomes the anchor in m_tabGroupPane, even when intoTabGroup is false.
// With panels 1, 2 and 3 attached in turn into the tab group, 1 is docked by the manager, 2 is
// tabbed with it and their group becomes the anchor, and 3 joins that group. If tabbing yields no
// group, the panel is docked by the manager and the anchor stays.
void CCustomFramePanels::AttachPanelToWnd(unsigned panelId, bool intoTabGroup, unsigned dockSides) {
  CCustomDockablePane* pane = GetPanelPane(panelId);
  if (pane == nullptr || pane->m_hWnd == nullptr) return;
  pane->EnableDocking(dockSides);
  if (m_tabGroupPane != nullptr && intoTabGroup) {
    const CRect r = CCustomDockablePane::GetDefaultPaneRect(m_frame);
    CTabbedPane* group = pane->AttachToTabWnd(m_tabGroupPane, TRUE);
    if (group != nullptr) {
      pane->ShowPane(TRUE, TRUE, FALSE);
      const DWORD side = group->GetCurrentAlignment();
      // A group at the top or bottom is sized by its height, one at the left or right by its
      // width.
      group->SetDockedSize(side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM ? r.Height() : r.Width());
      group->SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      m_tabGroupPane = group;
      return;
    }
  }
  CDockingManager* manager = m_frame != nullptr ? CDockingManager::ForFrame(m_frame) : nullptr;
  if (manager != nullptr) manager->DockPane(pane);
  if (m_tabGroupPane == nullptr) m_tabGroupPane = pane;
}

void CCustomFramePanels::EnableCallbacks(bool on) {
  ForEachPanel([on](unsigned, const DockPanelInfo& info) {
    if (info.pane != nullptr) info.pane->EnableCallbacks(on);
  });
}

void CCustomFramePanels::OnFirstDisplay(bool layoutLoaded) {
  if ((m_flags & FRAMEPANELS_DISPLAYED) != 0) return;
  ForEachPanel([](unsigned, const DockPanelInfo& info) {
    if (info.pane != nullptr) info.pane->OnFirstDisplay();
  });
  // A loaded layout keeps its own active tab unless SetDefaultPanel was called with always. A
  // negative id finds no pane, so the flag alone selects nothing.
  if ((m_defaultPanelId != -1 && !layoutLoaded) || (m_flags & FRAMEPANELS_ALWAYS_DEFAULT) != 0) {
    CCustomDockablePane* pane = m_defaultPanelId >= 0 ? GetPanelPane(unsigned(m_defaultPanelId)) : nullptr;
    if (pane != nullptr && pane->m_hWnd != nullptr) {
      if (CTabbedPane* group = pane->GetParentTabbedPane()) group->SetActiveTab(group->FindTab(pane));
    }
  }
  m_flags |= FRAMEPANELS_DISPLAYED;
  EnableCallbacks(true);
}

void CCustomFramePanels::OnDestroy() {
  // Callbacks go off before the first window is destroyed, so closing panes do not report to
  // controls this loop has already deleted.
  EnableCallbacks(false);
  ForEachPanel([](unsigned, const DockPanelInfo& info) {
    if (info.pane != nullptr) info.pane->Destroy();
    delete info.control;
    delete info.pane;
  });
  m_panels.Clear();
  m_panels.InitHashTable(23);
  m_hiddenPanels.RemoveAll(false);
  m_tabGroupPane = nullptr;
}

BOOL CCustomFramePanels::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // A content window may pass the command back to the frame and so to this method; the same id is
  // then refused, which ends the recursion. Id 0 is the idle value, so it is refused when nothing
  // is being routed.
  if (id == m_routingCommand) return FALSE;
  m_routingCommand = id;
  BOOL handled = FALSE;
  for (unsigned pos = m_panels.GetFirst(); pos != kHashEndPosition && !handled;) {
    unsigned panelId = 0;
    DockPanelInfo info{};
    m_panels.GetNext(pos, panelId, info);
    CWnd* content = info.control != nullptr ? info.control->GetControl() : nullptr;
    if (content != nullptr && content->m_hWnd != nullptr && content->OnCmdMsg(id, code, extra, handlerInfo)) handled = TRUE;
  }
  m_routingCommand = 0;
  return handled;
}
