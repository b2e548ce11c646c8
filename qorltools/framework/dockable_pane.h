// The panes of the frames' panels and their content side.
//
// CCustomDockablePane: the pane of every panel; it keeps a minimum and
// maximum width, has a tooltip, cannot be closed by the user, and tells its
// CDockControl when it becomes active or inactive, once callbacks are on.
// CDockControl: owns the panel's toolbar, knows the content window and
// lays both out in the pane; programs derive their panel controllers from
// it. CCustomTabbedPane: the tab group made when panes are docked onto each
// other. CCustomPaneContainerManager: keeps a fixed-width pane from being
// resized by its divider.
#pragma once

#include "platform/mfc/bar_classes.h"
#include "qorltools/framework/custom_tooltip.h"
#include "qorltools/framework/dock_panes.h"
#include "qorltools/framework/toolbar_buttons.h"
#include "qorltools/runtime/xstring.h"

#include <memory>
#include <vector>

class CMFCToolBar;

// The registered message a pane posts itself after focus and show changes
// (wParam 1), so the activation report follows the settled state.
UINT CustomDockRegisterMessage();

using DOCKCONTROL_FLAGS = unsigned;

// A panel's toolbar: a control bar whose height is its fixed layout. It
// owns the buttons that hold windows of their own (combo boxes, edit
// boxes): each has a place of its width among the toolbar's buttons, and
// its window follows that place.
class CMFCToolBar : public CToolBar {
  DECLARE_DYNAMIC(CMFCToolBar)
 public:
  ~CMFCToolBar() override;
  // The horizontal layout, not stretched: the control's width and its
  // buttons' height.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

  // Puts button (taken over) at index (the end when past it or negative)
  // with a place width pixels wide (for 0 as wide as its window, or
  // the button size without one) and makes its
  // window; false, the button deleted, when either is refused.
  bool InsertControlButton(CMFCToolBarButton* button, int index, int width);
  // The window-holding button of id; null when none.
  CMFCToolBarButton* GetControlButton(UINT id) const;
  // The width of the place of id.
  void SetControlWidth(UINT id, int width);
  // Every window-holding button takes its place from the control's layout
  // and moves its window there; the window is shown and enabled with its
  // place.
  void MoveControlButtons();
  int GetControlButtonCount() const { return int(m_controlButtons.size()); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void RemoveControlButtons();
  std::vector<std::unique_ptr<CMFCToolBarButton>> m_controlButtons;
};

class CDockControl {
 public:
  explicit CDockControl(CWnd* control = nullptr) : m_control(control) {}
  CDockControl(const CDockControl&) = default;
  CDockControl& operator=(const CDockControl&) = default;
  virtual ~CDockControl();

  // The toolbar across the top of the pane's client area, the content
  // window below it.
  virtual void AdjustLayout();
  virtual bool IsPanelShown();
  virtual bool IsPanelActive();
  virtual void OnActivatePanel(bool /*firstTime*/) {}
  virtual void OnDeactivatePanel() {}

  CWnd* GetControl() const { return m_control; }
  CMFCToolBar* GetToolbar() const { return m_toolbar; }
  // Takes ownership; an earlier toolbar is not released.
  void SetToolbar(CMFCToolBar* toolbar) { m_toolbar = toolbar; }
  bool IsDockControlFlagSet(DOCKCONTROL_FLAGS flags) const { return (m_flags & flags) == flags; }
  void SetDockControlFlags(DOCKCONTROL_FLAGS flags, bool on) { m_flags = on ? m_flags | flags : m_flags & ~flags; }
  // The focus is on the content window's pane, the content window or one
  // of its children.
  bool HasFocus() const;

 protected:
  DOCKCONTROL_FLAGS m_flags = 0;
  CWnd* m_control = nullptr;
  CMFCToolBar* m_toolbar = nullptr;
};

// Callback bits of CCustomDockablePane.
inline constexpr unsigned DOCKPANE_REPORTED_ACTIVE = 1;
inline constexpr unsigned DOCKPANE_ACTIVATED_ONCE = 2;
inline constexpr unsigned DOCKPANE_CALLBACKS = 4;

class CCustomDockablePane : public CDockablePane {
  DECLARE_DYNCREATE(CCustomDockablePane)
 public:
  CCustomDockablePane();
  ~CCustomDockablePane() override;

  // Called once by the panel set at the frame's first display.
  virtual void OnFirstDisplay() {}

  BOOL CanAutoHide() const override { return TRUE; }
  BOOL CanBeAttached() const override { return TRUE; }
  BOOL CanBeClosed() const override { return FALSE; }
  BOOL CanAcceptPane(const CDockablePane*) const override { return TRUE; }
  BOOL CanBeResized() const override { return TRUE; }
  BOOL IsResizable() const override { return TRUE; }
  void GetMinSize(CSize& size) const override;
  void AdjustLayout() override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

  void SetDockControl(CDockControl* control, bool enableCallbacks);
  CDockControl* GetDockControl() const { return m_dockControl; }
  void SetMinMaxWidth(unsigned minWidth, unsigned maxWidth);
  int GetMinWidth() const { return m_minWidth; }
  int GetMaxWidth() const { return m_maxWidth; }
  void SetTooltipText(unsigned toolId, const CXTString<wchar_t>& text, bool bold);
  CCustomToolTip& GetToolTip() { return m_tooltip; }

  bool IsPaneShown() const;
  bool IsPaneActive() const;
  void ChangeActivationFlag(bool active);
  void EnableCallbacks(bool on);
  unsigned GetCallbackFlags() const { return m_callbackFlags; }
  // Ends the pane: callbacks off, the content window destroyed, the
  // controller forgotten, the window destroyed.
  void Destroy();

  // The monitor of the window, cut to a fifth of its width and at most 300
  // pixels, from its left edge.
  static CRect GetDefaultPaneRect(CWnd* wnd);
  static CRect DefaultPaneRectOnMonitor(const CRect& monitor);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CDockControl* m_dockControl = nullptr;
  unsigned m_callbackFlags = 0;
  int m_minWidth = 200;
  int m_maxWidth = -1;
  CCustomToolTip m_tooltip;
};

class CCustomTabbedPane : public CTabbedPane {
  DECLARE_DYNCREATE(CCustomTabbedPane)
 public:
  CCustomTabbedPane() : CTabbedPane(FALSE) {}
  BOOL CanAutoHide() const override { return TRUE; }
  BOOL CanBeAttached() const override { return TRUE; }
  BOOL CanBeClosed() const override { return FALSE; }
  BOOL CanBeResized() const override { return TRUE; }
  BOOL IsResizable() const override { return TRUE; }
  void GetMinSize(CSize& size) const override;
  int m_minWidth = 200;
};

class CCustomPaneDivider : public CPaneDivider {
  DECLARE_DYNCREATE(CCustomPaneDivider)
};

class CCustomPaneContainerManager : public CPaneContainerManager {
  DECLARE_DYNCREATE(CCustomPaneContainerManager)
 public:
  void GetMinMaxOffset(CPaneDivider* divider, int& minOffset, int& maxOffset, int& step) override;
};

// A dock bar with no behaviour of its own.
class CCustomDockBar : public CWnd {
  DECLARE_DYNCREATE(CCustomDockBar)
};

// The dialog-message handling of windows: no window of this system holds
// OLE controls, so every window gets the system's own.
class CCustomOccManager {
 public:
  virtual ~CCustomOccManager() = default;
  virtual BOOL IsDialogMessage(CWnd* window, MSG* message);
};
