// The docking machinery of frames: dockable panes that sit along a frame's
// sides (or float in a small frame of their own, or hide at the side in
// auto-hide mode), tab groups that hold several panes in one place, the
// divider beside each docked pane that the user drags to resize it, the
// container manager that tells a divider how far it may move, and the
// docking manager of a frame that lays the panes out and keeps their layout
// in the application profile.
//
// Layout: the manager's layout window, a child of the frame at the bottom
// of the Z order, takes its room in the frame's RecalcLayout
// (WM_SIZEPARENT) after the bars: the docked panes of the left side, then of
// the right, top and bottom, each in docking order from the frame's edge
// inwards and followed by its divider; the view gets the rest.
//
// Stored form (binary entry "DockingLayout" of the layout's profile
// section, little-endian):
//   u32 version (1), u32 screen width, u32 screen height, u32 count (at
//   most 256), then per pane, in docking order with the tabs of a group
//   after one another, 36 bytes: u32 pane control id, u32 flags (1 shown,
//   2 floating, 4 auto-hide, 8 the active tab of its group), u32 docked
//   side (CBRS_ALIGN_*, 0 when floating), i32 docked size (width on the
//   left and right, height at the top and bottom), u32 the control id of
//   the first tab of its group (0 outside a group), and the i32 left, top,
//   right and bottom of the floating frame on the screen (0 when docked).
// A stored layout whose size does not match, whose count is out of range,
// or that no longer fits the screen (a floating frame off the screen, a
// docked size as wide as the screen) is refused and removed.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/frame_wnd.h"


// Pane abilities.
inline constexpr DWORD AFX_CBRS_FLOAT = 0x1;
inline constexpr DWORD AFX_CBRS_AUTOHIDE = 0x2;
inline constexpr DWORD AFX_CBRS_RESIZE = 0x4;
inline constexpr DWORD AFX_CBRS_CLOSE = 0x8;
inline constexpr DWORD AFX_DEFAULT_PANE_ABILITIES = AFX_CBRS_FLOAT | AFX_CBRS_AUTOHIDE | AFX_CBRS_RESIZE | AFX_CBRS_CLOSE;

class CDockingManager;
class CTabbedPane;
class CPaneDivider;

// Whether a window is marked visible itself, whatever its parents are (a
// pane of a frame not yet shown counts as shown).
inline bool HasVisibleStyle(const CWnd* wnd) {
  return wnd != nullptr && wnd->m_hWnd != nullptr && (wnd->GetStyle() & WS_VISIBLE) != 0;
}

class CDockablePane : public CWnd {
  DECLARE_DYNAMIC(CDockablePane)
 public:
  CDockablePane();
  ~CDockablePane() override;

  // A child of the frame, registered with the frame's docking manager
  // (made when the frame has none yet).
  virtual BOOL Create(LPCWSTR title, CWnd* parent, const RECT& rect, BOOL hasGripper, UINT id, DWORD style,
                      DWORD abilities = AFX_DEFAULT_PANE_ABILITIES);

  // What the user may do with the pane.
  virtual BOOL CanAutoHide() const { return (m_abilities & AFX_CBRS_AUTOHIDE) != 0; }
  virtual BOOL CanBeAttached() const { return TRUE; }
  virtual BOOL CanBeClosed() const { return (m_abilities & AFX_CBRS_CLOSE) != 0; }
  virtual BOOL CanAcceptPane(const CDockablePane*) const { return TRUE; }
  virtual BOOL CanBeResized() const { return (m_abilities & AFX_CBRS_RESIZE) != 0; }
  virtual BOOL CanFloat() const { return (m_abilities & AFX_CBRS_FLOAT) != 0; }
  virtual BOOL IsResizable() const { return TRUE; }
  // The smallest size the pane takes (honoured while m_bHandleMinSize).
  virtual void GetMinSize(CSize& size) const { size = CSize(32, 32); }
  // Lays the pane's content out in its client area.
  virtual void AdjustLayout() {}
  virtual BOOL IsTabbedPane() const { return FALSE; }

  void EnableDocking(DWORD alignment) { m_enabledAlignment = alignment & CBRS_ALIGN_ANY; }
  DWORD GetEnabledAlignment() const { return m_enabledAlignment; }
  // The side the pane (or its group) is docked on; 0 while floating.
  DWORD GetCurrentAlignment() const;
  int GetDockedSize() const { return m_dockedSize; }
  void SetDockedSize(int size) { m_dockedSize = size; }
  CTabbedPane* GetParentTabbedPane() const { return m_group; }
  CMiniFrameWnd* GetParentMiniFrame() const { return m_floatFrame; }
  BOOL IsFloating() const { return m_floatFrame != nullptr; }
  BOOL IsAutoHideMode() const { return m_autoHide; }
  BOOL IsSlidOut() const { return m_autoHide && m_slidOut; }
  void SetAutoHideMode(BOOL on);
  void Slide(BOOL out);
  CDockingManager* GetDockingManager() const { return m_manager; }
  CPaneDivider* GetDefaultDivider() const { return m_divider; }

  // Whether the pane is shown: for a tab, whether its tab is in its
  // group's strip (the active tab's window alone is visible).
  BOOL IsVisible() const;
  // Shows or hides the pane; activate gives it the focus (a tab becomes
  // the active one); delay leaves the frame's layout to a later
  // adjustment. A tab shown shows its group; the last tab hidden hides it.
  virtual void ShowPane(BOOL show, BOOL delay, BOOL activate);
  // Puts the pane into target's tab group (made from target when it has
  // none, of the class m_pTabbedControlBarRTC of target); the group.
  CTabbedPane* AttachToTabWnd(CDockablePane* target, BOOL setActive);
  // Floats the pane in a small frame at the screen rectangle.
  BOOL FloatPane(const CRect& screenRect);

  // The class that tab groups made from this pane are made of.
  const CRuntimeClass* m_pTabbedControlBarRTC = nullptr;
  // Process-wide: panes keep at least their minimum size.
  static BOOL m_bHandleMinSize;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  friend class CDockingManager;
  friend class CTabbedPane;
  // Takes the pane out of its small frame into parent, and closes the
  // frame; nothing when it does not float.
  void LeaveFloatFrame(CWnd* parent);
  DWORD m_abilities = AFX_DEFAULT_PANE_ABILITIES;
  DWORD m_enabledAlignment = 0;
  DWORD m_alignment = 0;  // docked side when docked directly on the frame
  int m_dockedSize = 200;
  CTabbedPane* m_group = nullptr;
  CMiniFrameWnd* m_floatFrame = nullptr;
  CDockingManager* m_manager = nullptr;
  CPaneDivider* m_divider = nullptr;
  BOOL m_autoHide = FALSE;
  BOOL m_slidOut = FALSE;
  BOOL m_tabShown = TRUE;
};

// A tab group: a pane that holds other panes, one shown at a time, with a
// strip of tab titles at its bottom.
class CTabbedPane : public CDockablePane {
  DECLARE_DYNCREATE(CTabbedPane)
 public:
  static constexpr int kTabHeight = 20;
  explicit CTabbedPane(BOOL autoDestroy = TRUE) : m_autoDestroy(autoDestroy) {}
  ~CTabbedPane() override;
  BOOL IsTabbedPane() const override { return TRUE; }

  void AddTab(CDockablePane* pane, BOOL setActive);
  // Takes the pane out of the group into the frame (hidden, undocked).
  void RemoveTab(CDockablePane* pane);
  int GetTabsNum() const { return int(m_tabs.size()); }
  CDockablePane* GetTab(int index) const { return index >= 0 && index < GetTabsNum() ? m_tabs[index] : nullptr; }
  int GetActiveTabIndex() const { return m_active; }
  CDockablePane* GetActiveTab() const { return GetTab(m_active); }
  void SetActiveTab(int index);
  int FindTab(const CDockablePane* pane) const;
  // The strip of tab titles.
  CWnd* GetTabWnd() { return &m_tabWnd; }
  CRect GetTabRect(int index) const;
  BOOL IsAutoDestroy() const { return m_autoDestroy; }
  void PostNcDestroy() override;
  void ShowPane(BOOL show, BOOL delay, BOOL activate) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LayoutTabs();
  void PaintTabs();
  std::vector<CDockablePane*> m_tabs;
  int m_active = -1;
  BOOL m_autoDestroy;
  CWnd m_tabWnd;
  friend class CTabStripHook;
};

// The bar beside a docked pane; dragging it resizes the pane.
class CPaneDivider : public CWnd {
  DECLARE_DYNCREATE(CPaneDivider)
 public:
  static constexpr int kWidth = 4;
  CPaneDivider() = default;
  BOOL Create(CDockablePane* pane, CWnd* frame);
  CDockablePane* GetPane() const { return m_pane; }
  // Moves the divider by offset pixels (positive grows the pane), kept in
  // the range the container manager gives; the offset applied.
  int Move(int offset);
  BOOL IsHorizontal() const;  // a bar across (top and bottom panes)

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CDockablePane* m_pane = nullptr;
  BOOL m_dragging = FALSE;
  int m_dragStart = 0;
};

// The manager of a frame's pane containers: how far a divider may move.
class CPaneContainerManager : public CObject {
  DECLARE_DYNCREATE(CPaneContainerManager)
 public:
  // Offsets relative to the divider's place; step 1. The pane keeps its
  // minimum size (with m_bHandleMinSize) and the frame keeps 50 pixels of
  // its centre.
  virtual void GetMinMaxOffset(CPaneDivider* divider, int& minOffset, int& maxOffset, int& step);
  virtual void SetResizeMode(int mode) { m_resizeMode = mode; }
  int GetResizeMode() const { return m_resizeMode; }
  // The first visible pane of the divider's container.
  CDockablePane* GetFirstVisiblePane(CPaneDivider* divider) const;

 private:
  int m_resizeMode = 0;
};

// The docking of one frame.
class CDockingManager {
 public:
  explicit CDockingManager(CFrameWnd* frame);
  ~CDockingManager();
  CDockingManager(const CDockingManager&) = delete;
  CDockingManager& operator=(const CDockingManager&) = delete;

  // The manager of a frame (made on first use; it goes with the frame).
  static CDockingManager* ForFrame(CWnd* frame, bool create = true);

  CFrameWnd* GetFrame() const { return m_frame; }
  void EnableDocking(DWORD alignment) { m_dockAlignment = alignment & CBRS_ALIGN_ANY; }
  void EnableAutoHidePanes(DWORD alignment) { m_autoHideAlignment = alignment & CBRS_ALIGN_ANY; }
  DWORD GetEnabledAlignment() const { return m_dockAlignment; }
  // Installs the container manager (owned from now on).
  void SetContainerManager(CPaneContainerManager* manager);
  CPaneContainerManager* GetContainerManager() const { return m_containers.get(); }

  void AddPane(CDockablePane* pane);
  void RemovePane(CDockablePane* pane);
  const std::vector<CDockablePane*>& GetPanes() const { return m_panes; }
  CDockablePane* FindPane(UINT id) const;
  // Docks the pane on the side (0: the first side that it and the frame
  // allow, in the order left, right, top, bottom); FALSE when none is.
  BOOL DockPane(CDockablePane* pane, DWORD alignment = 0);
  void UndockPane(CDockablePane* pane);
  // The frame lays itself out again.
  void AdjustDockingLayout();
  // Takes the docked panes' room from the layout rectangle.
  void Layout(RECT& rect);
  // Puts the layout window after the frame's other children, so that the
  // frame's bars take their room first and the panes the rest.
  void KeepLayoutLast();

  // The layout in the profile (see the head of this file).
  BOOL SaveState(const wchar_t* section) const;
  BOOL LoadState(const wchar_t* section);
  BOOL StateExists(const wchar_t* section) const;
  void CleanState(const wchar_t* section) const;
  // The stored form of the current layout, and its reading (FALSE, nothing
  // changed, for bytes that are not a layout that fits the screen).
  std::vector<BYTE> SerializeState() const;
  BOOL ApplyState(const BYTE* data, size_t size);

  // The layout window is going: the manager forgets it.
  void ForgetLayoutWindow() { m_layoutWnd = nullptr; }
  // A tab group the manager made and deletes at its end.
  void AdoptGroup(CTabbedPane* group) { m_groups.push_back(group); }

 private:
  CFrameWnd* m_frame;
  CWnd* m_layoutWnd = nullptr;
  DWORD m_dockAlignment = 0;
  DWORD m_autoHideAlignment = 0;
  std::unique_ptr<CPaneContainerManager> m_containers;
  std::vector<CDockablePane*> m_panes;  // in docking order
  std::vector<CTabbedPane*> m_groups;   // made here without automatic destruction
};
