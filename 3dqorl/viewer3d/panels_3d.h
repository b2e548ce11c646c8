// What the viewer's tree panes share: the frame's panel set that creates
// the materials, objects and notes panels on demand, the base of the
// object and material trees (a tree control that follows the frame's
// events), and the dialog that hosts a tree under a filter box.
#pragma once

#include <cstdint>
#include <vector>

#include "3dqorl/viewer3d/callback_wnd.h"
#include "bitmapqorl/commands/command_menu.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "bitmapqorl/bitmaps/custom_button.h"
#include "platform/mfc/control_classes.h"
#include "platform/mfc/data_exchange.h"
#include "qorltools/controls/custom_tree.h"
#include "qorltools/framework/default_dialog.h"
#include "qorltools/framework/frame_panels.h"
#include "qorltools/files/custom_data.h"
#include "qorltools/runtime/xstring.h"

class C3DFrameViewer;
class C3DFilterPanel;

// The panels of the viewer frame.
enum : unsigned {
  PANEL3D_FILES = 0,
  PANEL3D_MATERIALS = 1,
  PANEL3D_OBJECTS = 2,
  PANEL3D_NOTES = 3,
};
// Window ids of the panes: this plus the panel id.
inline constexpr unsigned kPanel3DPaneBaseId = 59423;
// Controls of the filter panels.
inline constexpr unsigned IDC_FILTER_BOX = 9068;
inline constexpr unsigned IDC_FILTER_MENU = 9061;
inline constexpr unsigned IDC_FILTER_TREE = 9069;
inline constexpr unsigned IDC_FILTER_LABEL = 30;
// The filter panel's timers: the delayed filter while typing, the delayed
// rebuild after a scene change.
inline constexpr UINT_PTR kFilterTypingTimer = 789;
inline constexpr UINT_PTR kFilterRefreshTimer = 790;
inline constexpr UINT kFilterTimerPeriod = 250;
// The quiet time of the delayed rebuild.
inline constexpr long long kFilterRefreshDelay = 750;

// The layer's clock, in milliseconds: the clock the window timers run on.
long long PanelTickCount();

class C3DPanels : public CCustomFramePanels {
 public:
  explicit C3DPanels(C3DFrameViewer* frame);
  // The panes' icons go with the panel set.
  ~C3DPanels() override;
  // The docking controller of the panel when it exists; null otherwise,
  // also when this call created it.
  CDockControl* CreatePanel(unsigned panelId);
  C3DFrameViewer* GetViewer() const { return m_viewer; }
  // The panes' tooltips watch the controls under the cursor only while the
  // frame is shown: a hidden frame keeps no timer running.
  void SetTooltipPolling(bool on);

 private:
  void SetTooltipPolling(CCustomDockablePane* pane, bool on);

  C3DFrameViewer* m_viewer;
  std::vector<HICON> m_icons;
};

class C3DBaseTreeWnd : public CCustomTree, public C3DCallbackWnd {
  DECLARE_DYNAMIC(C3DBaseTreeWnd)
 public:
  C3DBaseTreeWnd(C3DFrameViewer* frame, uint32_t kindId);
  ~C3DBaseTreeWnd() override;

  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  // One batch of check-box changes: the frame's redraw is locked from the
  // outermost begin to the outermost end, which applies the changes and
  // updates the view once.
  void BeginCheckStateChange() override;
  void EndCheckStateChange() override;

  virtual void SelectAll() { CCustomTree::SelectAll(true); }
  virtual void SelectNone() { CCustomTree::SelectAll(false); }
  virtual void SelectInvert() { InvertSelection(); }
  virtual void UpdateTree() {}
  virtual void CancelFilter() { m_filterActive = false; }
  virtual void FilterTree(const CXTString<wchar_t>& text);
  // Applies the check-box changes of the batch; the view's update flags.
  virtual unsigned int DoCheckStateChange() = 0;

  void SceneChanged(C3DScene* scene, uint32_t kind, void* data) override = 0;

  // The item under the mouse cursor and its hit flags.
  HTREEITEM GetItemInfo(UINT* hitFlags);

  bool IsFilterActive() const { return m_filterActive; }
  int GetCheckStateNesting() const { return m_checkNesting; }
  C3DFrameViewer* GetFrame() const { return m_frame; }
  C3DScene* GetScene() const { return m_scene; }
  // The filter panel that hosts the tree, null when it stands alone.
  C3DFilterPanel* GetFilterPanel() const { return m_panel; }
  void SetFilterPanel(C3DFilterPanel* panel) { m_panel = panel; }

 protected:
  // Asks the hosting panel for its delayed rebuild.
  void RequestDelayedUpdate();
  // Appends a picture of the pane resources to the item images; its index,
  // -1 when it cannot be loaded.
  int AddPaneBitmap(unsigned int bitmapId);
  // Appends a root-level item with its data, icon and check state.
  HTREEITEM InsertRootItem(const CXTString<wchar_t>& text, LPARAM data, int icon, _TreeCheckState state);
  // A command menu of the frame's commands holding the first popup of a
  // menu of the pane resources; the caller destroys and deletes it.
  CCommandMenu* LoadPaneMenu(unsigned int menuId);
  // Tracks the menu at the cursor with the tree as owner, then destroys
  // and deletes it; the chosen id (flags with TPM_RETURNCMD), 0 for none.
  UINT TrackPaneMenu(CCommandMenu* menu, UINT flags);

  bool m_filterActive = false;
  int m_checkNesting = 0;
  C3DFrameViewer* m_frame;
  C3DScene* m_scene = nullptr;
  // Raised while the tree pushes its selection to the scene or pulls the
  // scene's into the tree.
  int m_selectionGuard = 0;
  C3DFilterPanel* m_panel = nullptr;
};

// The controller of a viewer pane whose commands have buttons on a
// small-icon toolbar across the top of the pane, above the content.
class C3DPaneControl : public CDockControl {
 public:
  CCustomToolbar& GetPaneToolbar() { return m_paneToolbar; }
  // The toolbar's fixed height, then the content below it.
  void AdjustLayout() override;

 protected:
  // The toolbar on the content's pane, docked at the top; false when its
  // window could not be made.
  bool CreatePaneToolbar(unsigned int id);

 private:
  CCustomToolbar m_paneToolbar;
};

class C3DFilterPanel : public CQorlDialog, public C3DPaneControl {
  DECLARE_DYNAMIC(C3DFilterPanel)
 public:
  // toolbarId: the id of the pane's toolbar.
  C3DFilterPanel(unsigned templateId, unsigned toolbarId, CCustomDockablePane* pane, C3DFrameViewer* frame);
  ~C3DFilterPanel() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int VerifyData(unsigned id, unsigned notification) override;

  // The trees' delayed rebuild after a scene change.
  void RefreshAfterDelay();
  // The timers' work, also reachable without a message loop.
  void OnTimer(UINT_PTR id);

  C3DBaseTreeWnd* GetTree() const { return m_tree; }
  CCustomDockablePane* GetPane() const { return m_pane; }
  C3DFrameViewer* GetViewer() const { return m_frame; }
  const CXTString<wchar_t>& GetAppliedFilter() const { return m_applied; }
  long long GetPendingTime() const { return m_pendingTime; }
  CComboBox& GetFilterBox() { return m_filterBox; }

 protected:
  // The panel hosts the tree, whose mode word is reset to mode.
  void HostTree(C3DBaseTreeWnd* tree, unsigned int mode);
  // Makes the text the applied filter and hands it to the tree.
  void ApplyFilter(const CXTString<wchar_t>& text);
  void StartDelayedFilter();
  CXTString<wchar_t> GetFilterText() const;
  // The number of objects of the tree's scene, every kind, the whole tree.
  int GetObjectCount() const;

  CCustomData m_values;
  CXTString<wchar_t> m_applied;
  CComboBox m_filterBox;
  CCustomButton m_matchButton;
  C3DBaseTreeWnd* m_tree = nullptr;
  CCustomDockablePane* m_pane;
  C3DFrameViewer* m_frame;
  long long m_pendingTime = 0;
  unsigned m_toolbarId;
};
